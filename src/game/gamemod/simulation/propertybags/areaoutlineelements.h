#pragma once

// The parts the area outline blueprints share: an element repeated along the outline and the
// list of textures the elements index.
//
//   element_list = { { count = 12, size_width = 0.5, size_height = 0.5, texture_index = 0 } },
//   texture_list = { "outline_dash" },   -- each becomes "DATA:ui/textures/outline_dash"

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/corvane/propertysystem/propertybag.h"

class AttributesInterface;

struct AreaOutlineElement
{
    int32_t count = 1;
    float sizeWidth = 0.5f;
    float sizeHeight = 0.5f;
    int32_t textureIndex = 0;
};

using AreaOutlineElementList = PropertyBagVector<AreaOutlineElement>;
using AreaOutlineTextureList = PropertyBagVector<std::string>;

// Empties the list and reads the elements of the table `tableName` in order.
void ReadAreaOutlineElements(AreaOutlineElementList& list, AttributesInterface& attributes,
                             std::string_view tableName);
// Reads "texture_list", each path cut to 127 bytes.
void ReadAreaOutlineTextures(AreaOutlineTextureList& list, AttributesInterface& attributes);
// The checks of one list: a content error per failed check. `listName` is empty for the
// circle's single list, which words its messages without it.
void ValidateAreaOutlineElements(const AreaOutlineElementList& list, size_t textureCount,
                                 const char* fileName, std::string_view listName);
