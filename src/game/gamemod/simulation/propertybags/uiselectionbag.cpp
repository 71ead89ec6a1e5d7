/*
 * Loads the selection marker's look and shape from blueprint attributes. The visual is read first,
 * whatever the shape, so rectangle and arc array share the same fields.
 */
#include "game/gamemod/simulation/propertybags/uiselectionbag.h"

#include "engine/base/asciicase.h"
#include "engine/util/attrib/propreaders.h"

const PropertyBagKey UISelectionBag::kKey{"ui_selection_bag"};

namespace
{
void ReadSelectionVisual(AttributesInterface& attributes, SelectionVisual& visual)
{
    uint32_t packed = 0;
    prop::LoadColourWithDefault(attributes, "colour", 0xFF000000u, packed);
    // The packed value holds red in the lowest byte and alpha in the highest: 0xFF28C8FF gives r
    // 255, g 200, b 40, a 255.
    visual.colour =
        Math::Colour{static_cast<uint8_t>(packed), static_cast<uint8_t>(packed >> 8),
                     static_cast<uint8_t>(packed >> 16), static_cast<uint8_t>(packed >> 24)};
    std::string texture;
    prop::GetStringWithDefault(attributes, "texture", "", 255, texture);
    // The prefix is added even without a texture name, so the path is never empty. It takes 17 of
    // the 254 bytes, so a name beyond 237 is cut.
    visual.texturePath = "data:ui/textures/" + texture;
    CutUtf8(visual.texturePath, SelectionVisual::kMaxTexturePathLength);
    prop::GetFloatWithDefault(attributes, "scale", 1.0f, visual.scale);
    static constexpr std::array<float, 2> kNoOffset{};
    std::array<float, 2> offsetRate{};
    prop::LoadVector(attributes, "texture_offset_rate", offsetRate, kNoOffset);
    visual.textureOffsetRate = Math::Vector2f{offsetRate[0], offsetRate[1]};
    prop::GetFloatWithDefault(attributes, "thickness", 0.25f, visual.thickness);
}
}  // namespace

void UISelectionBag::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    prop::GetBoolWithDefault(attributes, "team_colourize", true, teamColourize);
    ReadSelectionVisual(attributes, visual);
    std::string type;
    prop::GetStringWithDefault(attributes, "type", "", 255, type);
    if (base::EqualsNoCase(type, "rectangle"))
    {
        shape = kShapeRectangle;
        return;
    }
    // Anything but a rectangle ends up as an arc array; a missing type does too, and is warned
    // about like a misspelt one.
    shape = kShapeArcArray;
    if (!base::EqualsNoCase(type, "arc_array"))
    {
        prop::Warning(attributes, "ui\\selection_bag %s has invalid type '%s'",
                      attributes.GetRelativeName().c_str(), type.c_str());
    }
}
