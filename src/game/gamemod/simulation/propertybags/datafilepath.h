#pragma once

// The path of a file that belongs to a piece of art ("DATA:" + art name + extension: the marker
// file, the cover box file...), and the bag of a group that is still loading.
//
// An art name is refused, never cut, when it is empty, starts with a separator, holds a ':' (an
// alias or a drive), a control character or a ".." part, or makes the path longer than the
// caller's limit: such a name would read a file outside "DATA:" or another file than the one
// it names.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/util/attrib/attributetree.h"

// The path for the art name, or false with the reason for a name refused.
bool MakeArtFilePath(std::string_view artName, std::string_view extension, size_t maxPathLength,
                     std::string& path, std::string& reason);
// The bytes of the art's file (MakeArtFilePath's path, set on success); false with the reason
// for a name refused, a path that is no file or a file that cannot be read.
bool ReadArtFile(std::string_view artName, std::string_view extension, size_t maxPathLength,
                 std::string& path, std::vector<uint8_t>& bytes, std::string& error);
// An art file's bytes (attribute text or its binary form) as a tree; false with the reader's
// error, naming `relativeName`, for bytes that are neither.
bool ParseArtFileBytes(std::span<const uint8_t> bytes, const std::string& relativeName,
                       AttributeTree& tree, std::string& error);

// The group's bag of the kind while the group loads (kinds load in key order, so only those
// before the caller's are there), or null.
template <class Bag>
const Bag* FindLoadedBag(const PropertyBagGroup& group)
{
    for (size_t i = 0; i < group.GetBagCount(); ++i)
    {
        if (&group.GetBagKey(i) == &Bag::kKey)
        {
            return static_cast<const Bag*>(&group.GetBag(i));
        }
    }
    return nullptr;
}
