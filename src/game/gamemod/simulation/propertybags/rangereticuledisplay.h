#pragma once

// How the user interface draws a range reticule: its radii, element sizes, strobing and the
// textures of the minimum, maximum and directional parts. Abilities, constructions and melee
// read one from their blueprint tables.
//
//   ui_reticule = { radius = 12, radius_max = 30, texture1 = "ui/reticules/ring",
//                   directional = true, directional_texture = "ui/reticules/arrow" },

#include <cstdint>
#include <string>

class AttributesInterface;

struct RangeReticuleDisplay
{
    static constexpr size_t kMaxTextureLength = 127;

    float radius = 1.0f;
    float radiusMax = 1.0f;
    float width = 0.5f;
    float height = 0.5f;
    float rotationRate = 0.0f;
    float remainStrobeTimeOn = 0.0f;
    float remainStrobeTimeOff = 0.0f;
    float remainStrobeAlphaOff = 0.0f;
    float remainStrobeAlphaOn = 1.0f;
    float remainDelayTime = 0.0f;
    float remainTickTime = 0.0f;
    float directionalWidth = 0.5f;
    float directionalHeight = 0.5f;
    float directionalOffsetLeft = 0.5f;
    float directionalOffsetRight = 0.5f;
    float directionalOffsetForward = 0.5f;
    float directionalOffsetLeftMax = 0.5f;
    float directionalOffsetRightMax = 0.5f;
    float directionalOffsetForwardMax = 0.5f;
    int32_t patternRepeat = 1;
    int32_t remainStrobeCount = 0;
    int32_t elementCount1 = 0;
    int32_t elementCount2 = 0;
    bool directional = false;

    std::string texture1;
    std::string texture1MinRange;
    std::string texture1MaxRange;
    std::string texture2;
    std::string texture2MinRange;
    std::string texture2MaxRange;
    std::string directionalTexture;
};

// Reads the reticule from the current table. A texture attribute that is empty or missing
// keeps the name the reticule had.
void ReadRangeReticuleDisplay(RangeReticuleDisplay& reticule,
                              const AttributesInterface& attributes);
// Sets `out` to the texture named by the attribute `name` (cut to 127 characters) when that is
// not empty; otherwise `out` stays.
void ReadDisplayTexture(const AttributesInterface& attributes, const char* name, std::string& out);
