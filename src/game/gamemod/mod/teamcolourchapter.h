#pragma once

// The army painter's data: a paint (colour, specular colour and gloss, the material slots it
// applies to, its name) and a chapter (a named colour scheme of four paints by index into the
// paint list, a pattern and a badge, for the races that may field it).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct TeamColourInfo
{
    static constexpr size_t kMaxNameLength = 63;

    float teamColour[3] = {0.0f, 0.0f, 0.0f};    // red, green, blue, 0 to 255
    float teamSpecular[3] = {0.0f, 0.0f, 0.0f};  // red, green, blue, 0 to 255
    float teamGloss = 0.0f;                      // 0 to 1
    std::vector<int32_t> materialSlots;          // 0-based
    int32_t paintLocId = 0;
    std::string paintName;  // lower case, the paint's identity
    bool armyPainterVisibility = false;

    // (R << 24) | (G << 16) | (B << 8) of the truncated colour components.
    uint32_t ColourNumber() const;
    // (SR << 24) | (SG << 16) | (SB << 8) | truncated gloss x 255.
    uint32_t SpecularNumber() const;
};

struct Chapter
{
    static constexpr size_t kMaxPathLength = 255;
    static constexpr size_t kPaintSlots = 4;

    // Primary, secondary, tint, extra.
    std::array<int32_t, kPaintSlots> paintIndex{0, 0, 0, 0};
    int32_t pattern = 0;
    std::string badgePath;  // lower case
    std::u16string keyName;
    int32_t nameID = 0;
    std::vector<uint8_t> usableRaces;
    bool armyPainterVisibility = false;

    void SetUsableRace(uint8_t raceId) { usableRaces.assign(1, raceId); }

    friend bool operator==(const Chapter&, const Chapter&) = default;
};
