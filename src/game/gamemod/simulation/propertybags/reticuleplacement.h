#pragma once

// How the user interface draws the placement of a targeted ability: the arrow and the dots
// that lead to the target, their textures for valid and invalid places, and how they strobe
// on confirmation and while they remain.
//
//   ui_reticule_placement = { arrow_texture = "ui/reticules/arrow", dot_count = 12,
//                             confirm_num_strobes = 2 },

#include <cstdint>
#include <string>

class AttributesInterface;

struct ReticulePlacement
{
    std::string arrowTexture;
    std::string dotTexture;
    std::string arrowTextureInvalid;
    std::string dotTextureInvalid;
    float arrowWidth = 0.5f;
    float arrowHeight = 0.5f;
    float dotWidth = 0.5f;
    float dotHeight = 0.5f;
    float dotCentreWidth = 0.5f;
    float dotCentreHeight = 0.5f;
    float dotSpacing = 1.0f;
    float dotRadius = 10.0f;
    float confirmTimeStrobeOn = 0.0f;
    float confirmTimeStrobeOff = 0.0f;
    float confirmAlphaStrobeOn = 1.0f;
    float confirmAlphaStrobeOff = 0.0f;
    float delayTime = 0.0f;
    float remainTimeStrobeOn = 0.0f;
    float remainTimeStrobeOff = 0.0f;
    float remainAlphaStrobeOn = 1.0f;
    float remainAlphaStrobeOff = 0.0f;
    int32_t dotCount = 16;
    int32_t confirmNumStrobes = 0;
    int32_t remainNumStrobes = 0;
    int32_t rangeAlpha = 128;  // 0..255
};

// Reads the placement from the current table; an empty texture keeps the name it had.
void ReadReticulePlacement(ReticulePlacement& placement, const AttributesInterface& attributes);
