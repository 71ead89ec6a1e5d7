#pragma once

// The marker file of a model: "DATA:" + model name + ".marker", an attribute file in either
// form (docs/formats/marker.md). Its table "Markers" holds one table per marker with "name",
// "type", "subtype", the twelve transform values "transform_m<row><column>" (rows 0 to 3,
// columns 0 to 2: three rotation rows, then the position), "destructionLevel" and
// "fieldOfFire"; each marker is filed into a list of the MarkerExtInfo bag by its type.
//
// A model name with a ".." part, an absolute part (a leading separator, an alias or a drive),
// a control character, or one that makes the path longer than 259 bytes is refused with a
// content error, never cut. A file that exists but does not read gives a content error naming
// it; the bag then stays empty. Nothing here stops the program.

#include <string>
#include <string_view>

class AttributesInterface;
class AttributeTree;
class MarkerExtInfo;

// The longest path, in bytes, a marker file may have.
inline constexpr size_t kMaxMarkerPathLength = 259;

// Empties the bag's lists, then loads the model's marker file into it. `attributes` is the
// blueprint's: messages name it, and the file's checksum is added to it.
bool LoadMarkerFile(MarkerExtInfo& bag, AttributesInterface& attributes,
                    std::string_view modelName);
// False when the path is no file or the file does not read; otherwise reads the markers and
// adds the file's content checksum to `attributes`.
bool MarkerBinLoad(const std::string& path, AttributesInterface& attributes, MarkerExtInfo& bag);
// Files every marker of the tree into the bag; a marker missing a transform value is reported
// (naming the blueprint `relativeName`) and skipped. Always true.
bool ReadMarkers(const AttributeTree& markers, const std::string& relativeName, MarkerExtInfo& bag);
// The marker file's path for a model name, or false (with the reason) for a name refused.
bool MakeMarkerPath(std::string_view modelName, std::string& path, std::string& reason);
