#pragma once

// How the in-game UI draws the selection marker under a unit ("ui_selection_bag", group type
// 20, required): a textured rectangle or an array of arcs.
//
//   ui_selection_bag = {
//       type = "arc_array",                      -- or "rectangle"
//       colour = { r = 255, g = 200, b = 40, a = 255 },
//       texture = "selection_arc", scale = 1, thickness = 0.25,
//       texture_offset_rate = { x = 0, y = 0.5 },
//       team_colourize = true,
//   }

#include <array>
#include <cstdint>
#include <string>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"
#include "engine/math/colour.h"
#include "engine/math/vector.h"

struct SelectionVisual
{
    static constexpr size_t kMaxTexturePathLength = 254;

    Math::Colour colour{0, 0, 0, 255};  // opaque black unless the blueprint says
    std::string texturePath;            // "data:ui/textures/" and the texture's name
    float scale = 1.0f;
    Math::Vector2f textureOffsetRate;
    float thickness = 0.25f;
};

class UISelectionBag final : public PropertyBagTemplate<UISelectionBag, BGT_UISelection, true>
{
public:
    static const PropertyBagKey kKey;
    static constexpr int32_t kShapeArcArray = 0;
    static constexpr int32_t kShapeRectangle = 1;

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;

    int32_t shape = kShapeArcArray;
    SelectionVisual visual;
    bool teamColourize = true;
};
