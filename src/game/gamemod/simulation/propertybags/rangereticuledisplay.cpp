/*
 * Reads a range reticule from the current attribute table, numbers first and textures last.
 * Numbers and flags fall back to fixed defaults, whereas a texture is replaced only by a name that
 * is not empty. The caller must therefore have entered the right table and put any inherited
 * texture names in the reticule beforehand.
 */
#include "game/gamemod/simulation/propertybags/rangereticuledisplay.h"

#include <tuple>
#include <utility>

#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"

void ReadDisplayTexture(const AttributesInterface& attributes, const char* name, std::string& out)
{
    // Read into a local first, because the reader stores its "" default for an absent attribute
    // and would wipe the name in `out`.
    std::string texture;
    prop::GetStringWithDefault(attributes, name, "", RangeReticuleDisplay::kMaxTextureLength,
                               texture);
    if (!texture.empty())
    {
        out = std::move(texture);
    }
}

void ReadRangeReticuleDisplay(RangeReticuleDisplay& reticule, AttributesInterface& attributes)
{
    RangeReticuleDisplay& r = reticule;
    // Each entry holds key, default and target, and all must deduce to the same tuple type (const
    // char*, float, float*) for the braced list to compile. An integer field therefore cannot join
    // this list and is read below. The defaults repeat the member initialisers in the header, so
    // change both together.
    for (const auto& [key, fallback, out] :
         {std::tuple{"radius", 1.0f, &r.radius}, std::tuple{"radius_max", 1.0f, &r.radiusMax},
          std::tuple{"width", 0.5f, &r.width}, std::tuple{"height", 0.5f, &r.height},
          std::tuple{"rotation_rate", 0.0f, &r.rotationRate},
          std::tuple{"remain_strobe_time_on", 0.0f, &r.remainStrobeTimeOn},
          std::tuple{"remain_strobe_time_off", 0.0f, &r.remainStrobeTimeOff},
          std::tuple{"remain_strobe_alpha_off", 0.0f, &r.remainStrobeAlphaOff},
          std::tuple{"remain_strobe_alpha_on", 1.0f, &r.remainStrobeAlphaOn},
          std::tuple{"remain_delay_time", 0.0f, &r.remainDelayTime},
          std::tuple{"remain_tick_time", 0.0f, &r.remainTickTime},
          std::tuple{"directional_width", 0.5f, &r.directionalWidth},
          std::tuple{"directional_height", 0.5f, &r.directionalHeight},
          std::tuple{"directional_offset_left", 0.5f, &r.directionalOffsetLeft},
          std::tuple{"directional_offset_right", 0.5f, &r.directionalOffsetRight},
          std::tuple{"directional_offset_forward", 0.5f, &r.directionalOffsetForward},
          std::tuple{"directional_offset_left_max", 0.5f, &r.directionalOffsetLeftMax},
          std::tuple{"directional_offset_right_max", 0.5f, &r.directionalOffsetRightMax},
          std::tuple{"directional_offset_forward_max", 0.5f, &r.directionalOffsetForwardMax}})
    {
        prop::GetFloatWithDefault(attributes, key, fallback, *out);
    }
    prop::GetIntWithDefault(attributes, "pattern_repeat", 1, r.patternRepeat);
    prop::GetIntWithDefault(attributes, "remain_strobe_count", 0, r.remainStrobeCount);
    // Range 0 to 100, then the default 0.
    prop::GetIntWithDefault(attributes, "element_count1", 0, 100, 0, r.elementCount1);
    prop::GetIntWithDefault(attributes, "element_count2", 0, 100, 0, r.elementCount2);
    prop::GetBoolWithDefault(attributes, "directional", false, r.directional);

    // The order must match the Texture enum, since the index alone links key and slot: index 3
    // reads "texture2" into kTexture2.
    constexpr const char* kTextureKeys[RangeReticuleDisplay::kTextureCount] = {
        "texture1",           "texture1_min_range", "texture1_max_range", "texture2",
        "texture2_min_range", "texture2_max_range", "directional_texture"};
    for (size_t i = 0; i < RangeReticuleDisplay::kTextureCount; ++i)
    {
        ReadDisplayTexture(attributes, kTextureKeys[i], r.textures[i]);
    }
}
