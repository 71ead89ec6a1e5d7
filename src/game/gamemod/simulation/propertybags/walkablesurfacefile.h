#pragma once

// The walkable surface file of an object's art: "DATA:" + art name + ".walkablesurface", an
// attribute file in either form (docs/formats/walkablesurface.md). Its table
// "walkable_surface" lists the parts units can walk on, each a table in file order: "offset"
// x and z (-1000 .. 1000, default 0), the part's centre in the object's frame; "size" x and z
// (0.05 .. 256, default 1), its half extents across and along the object; "height" (-100 ..
// 100, default 0), its top above the object's position; "lost_at" (1 .. 4, default 3), the
// damage level from which the part is gone (4: never). Values outside their range are clamped
// with a warning.
//
// The art name is refused as datafilepath.h says. A file that cannot be opened, does not read,
// has no table "walkable_surface", a part that is no table or more than
// WalkableSurfaceSystem::kMaxParts parts fails the read, which leaves the model as it was.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/corvane/collision/walkablesurfacesystem.h"

class AttributesInterface;

// The longest path, in bytes, a walkable surface file may have.
inline constexpr size_t kMaxWalkableSurfacePathLength = 255;

using WalkableSurfaceModel = std::vector<WalkableSurfaceSystem::ModelPart>;

// The file's path for an art name, or false (with the reason) for a name refused.
bool MakeWalkableSurfacePath(std::string_view artName, std::string& path, std::string& reason);
// Reads the file's bytes; `relativeName` names the file in warnings. On success the model and
// the content checksum of the file's tree are set; otherwise `error` says why and nothing else
// is written.
bool ReadWalkableSurfaceBytes(std::span<const uint8_t> bytes, const std::string& relativeName,
                              WalkableSurfaceModel& model, uint32_t& checksum, std::string& error);
// Reads the walkable surface file of the art into `model`, adding the file's checksum to the
// blueprint's `attributes`; false, with `error` set and the model untouched, when it does not.
bool LoadWalkableSurfaceFile(std::string_view artName, AttributesInterface& attributes,
                             WalkableSurfaceModel& model, std::string& error);
