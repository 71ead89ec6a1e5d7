#pragma once

// How the UI draws a range reticule (the ring of an ability's range, a highlight around a
// selected object): its size, strobing, directional part and textures, read from the current
// table of a blueprint.
//
//   default_highlight_reticule = {
//       radius = 1, radius_max = 1, width = 0.5, height = 0.5, rotation_rate = 0,
//       pattern_repeat = 1, element_count1 = 0, element_count2 = 0,     -- 0..100
//       remain_strobe_count = 0, remain_strobe_time_on = 0, remain_strobe_time_off = 0,
//       remain_strobe_alpha_on = 1, remain_strobe_alpha_off = 0,
//       remain_delay_time = 0, remain_tick_time = 0,
//       directional = false, directional_width = 0.5, directional_height = 0.5, ...
//       texture1 = "ui/ring", texture2 = "", directional_texture = "",   -- empty keeps the name
//   }

#include <array>
#include <cstdint>
#include <string>

class AttributesInterface;

struct RangeReticuleDisplay
{
    static constexpr size_t kMaxTextureLength = 127;

    // Textures, in this order: texture1, its minimum and maximum range forms, texture2 with
    // its two, the directional texture.
    enum Texture : size_t
    {
        kTexture1,
        kTexture1MinRange,
        kTexture1MaxRange,
        kTexture2,
        kTexture2MinRange,
        kTexture2MaxRange,
        kDirectionalTexture,
        kTextureCount,
    };

    // Size and motion
    float radius = 1.0f;
    float radiusMax = 1.0f;
    float width = 0.5f;
    float height = 0.5f;
    float rotationRate = 0.0f;
    int32_t patternRepeat = 1;
    int32_t elementCount1 = 0;
    int32_t elementCount2 = 0;

    // Strobing while the reticule remains
    int32_t remainStrobeCount = 0;
    float remainStrobeTimeOn = 0.0f;
    float remainStrobeTimeOff = 0.0f;
    float remainStrobeAlphaOff = 0.0f;
    float remainStrobeAlphaOn = 1.0f;
    float remainDelayTime = 0.0f;
    float remainTickTime = 0.0f;

    // Directional part
    bool directional = false;
    float directionalWidth = 0.5f;
    float directionalHeight = 0.5f;
    float directionalOffsetLeft = 0.5f;
    float directionalOffsetRight = 0.5f;
    float directionalOffsetForward = 0.5f;
    float directionalOffsetLeftMax = 0.5f;
    float directionalOffsetRightMax = 0.5f;
    float directionalOffsetForwardMax = 0.5f;

    std::array<std::string, kTextureCount> textures;
};

// Reads the reticule from the current table; a texture attribute that is absent or empty keeps
// the name the reticule had.
void ReadRangeReticuleDisplay(RangeReticuleDisplay& reticule, AttributesInterface& attributes);
// Sets `out` to the texture named by the attribute `name` (cut to 127 characters) when that is
// not empty; otherwise `out` stays.
void ReadDisplayTexture(const AttributesInterface& attributes, const char* name, std::string& out);
