#include "game/gamemod/simulation/propertybags/rangereticuledisplay.h"

#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"

void ReadDisplayTexture(const AttributesInterface& attributes, const char* name, std::string& out)
{
    std::string texture;
    prop::GetStringWithDefault(attributes, name, "", RangeReticuleDisplay::kMaxTextureLength,
                               texture);
    if (!texture.empty())
    {
        out = std::move(texture);
    }
}

void ReadRangeReticuleDisplay(RangeReticuleDisplay& reticule, const AttributesInterface& attributes)
{
    struct FloatField
    {
        const char* name;
        float defaultValue;
        float RangeReticuleDisplay::*field;
    };
    static constexpr FloatField kFloats[] = {
        {"radius", 1.0f, &RangeReticuleDisplay::radius},
        {"radius_max", 1.0f, &RangeReticuleDisplay::radiusMax},
        {"width", 0.5f, &RangeReticuleDisplay::width},
        {"height", 0.5f, &RangeReticuleDisplay::height},
        {"rotation_rate", 0.0f, &RangeReticuleDisplay::rotationRate},
        {"remain_strobe_time_on", 0.0f, &RangeReticuleDisplay::remainStrobeTimeOn},
        {"remain_strobe_time_off", 0.0f, &RangeReticuleDisplay::remainStrobeTimeOff},
        {"remain_strobe_alpha_off", 0.0f, &RangeReticuleDisplay::remainStrobeAlphaOff},
        {"remain_strobe_alpha_on", 1.0f, &RangeReticuleDisplay::remainStrobeAlphaOn},
        {"remain_delay_time", 0.0f, &RangeReticuleDisplay::remainDelayTime},
        {"remain_tick_time", 0.0f, &RangeReticuleDisplay::remainTickTime},
        {"directional_width", 0.5f, &RangeReticuleDisplay::directionalWidth},
        {"directional_height", 0.5f, &RangeReticuleDisplay::directionalHeight},
        {"directional_offset_left", 0.5f, &RangeReticuleDisplay::directionalOffsetLeft},
        {"directional_offset_right", 0.5f, &RangeReticuleDisplay::directionalOffsetRight},
        {"directional_offset_forward", 0.5f, &RangeReticuleDisplay::directionalOffsetForward},
        {"directional_offset_left_max", 0.5f, &RangeReticuleDisplay::directionalOffsetLeftMax},
        {"directional_offset_right_max", 0.5f, &RangeReticuleDisplay::directionalOffsetRightMax},
        {"directional_offset_forward_max", 0.5f,
         &RangeReticuleDisplay::directionalOffsetForwardMax},
    };
    for (const FloatField& f : kFloats)
    {
        prop::GetFloatWithDefault(attributes, f.name, f.defaultValue, reticule.*f.field);
    }
    prop::GetIntWithDefault(attributes, "pattern_repeat", 1, reticule.patternRepeat);
    prop::GetIntWithDefault(attributes, "remain_strobe_count", 0, reticule.remainStrobeCount);
    prop::GetIntWithDefault(attributes, "element_count1", 0, 100, 0, reticule.elementCount1);
    prop::GetIntWithDefault(attributes, "element_count2", 0, 100, 0, reticule.elementCount2);
    prop::GetBoolWithDefault(attributes, "directional", false, reticule.directional);
    ReadDisplayTexture(attributes, "texture1", reticule.texture1);
    ReadDisplayTexture(attributes, "texture1_min_range", reticule.texture1MinRange);
    ReadDisplayTexture(attributes, "texture1_max_range", reticule.texture1MaxRange);
    ReadDisplayTexture(attributes, "texture2", reticule.texture2);
    ReadDisplayTexture(attributes, "texture2_min_range", reticule.texture2MinRange);
    ReadDisplayTexture(attributes, "texture2_max_range", reticule.texture2MaxRange);
    ReadDisplayTexture(attributes, "directional_texture", reticule.directionalTexture);
}
