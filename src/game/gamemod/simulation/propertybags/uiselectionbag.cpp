#include "game/gamemod/simulation/propertybags/uiselectionbag.h"

#include "engine/base/asciicase.h"
#include "engine/util/attrib/propreaders.h"

const PropertyBagKey UISelectionBag::kKey{"ui_selection_bag"};

namespace
{
void ReadSelectionVisual(AttributesInterface& attributes, SelectionVisual& visual)
{
    prop::LoadColourWithDefault(attributes, "colour", 0xFF000000u, visual.colour);
    std::string texture;
    prop::GetStringWithDefault(attributes, "texture", "", 255, texture);
    visual.texturePath = "data:ui/textures/" + texture;
    CutUtf8(visual.texturePath, SelectionVisual::kMaxTexturePathLength);
    prop::GetFloatWithDefault(attributes, "scale", 1.0f, visual.scale);
    static constexpr std::array<float, 2> kNoOffset{};
    prop::LoadVector(attributes, "texture_offset_rate", visual.textureOffsetRate, kNoOffset);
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
    shape = kShapeArcArray;
    if (!base::EqualsNoCase(type, "arc_array"))
    {
        prop::Warning(attributes, "ui\\selection_bag %s has invalid type '%s'",
                      attributes.GetRelativeName().c_str(), type.c_str());
    }
}
