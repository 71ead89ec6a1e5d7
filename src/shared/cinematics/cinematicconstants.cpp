/*
 * Interns the names of the atmosphere parameters and builds, on first use, the table that gives
 * each parameter index its dictionary key and value range. The table's builder calls
 * GetCinematicKeys before it looks up a key itself, so the names are interned in the order of
 * kAtmosphereKeyNames whichever function is called first. Both results are function-local statics,
 * built once and then handed out by const reference.
 */
#include "shared/cinematics/cinematicconstants.h"

namespace NIS
{
// A position in this list is not always a parameter index: the two agree up to 19, but "Soldier
// Light Desaturation" is name 20 and parameter 23. Find a curve through its row in
// AtmosphereParameterTable, not through its place here.
const std::array<const char*, kAtmosphereKeyCount> kAtmosphereKeyNames = {
    "Sunlight Colour",
    "Sunlight Intensity",
    "Shadow Intensity",
    "Sunlight Inclination",
    "Sunlight Declination",
    "Sky Rotation",
    "Sky Scale",
    "Desaturation",
    "Exposure Low",
    "Exposure High",
    "Exposure Blur Threshold",
    "Fog Towards Start",
    "Fog Towards End",
    "Fog Away Start",
    "Fog Away End",
    "Ambient Light",
    "Soldier Light Colour",
    "Soldier Light Intensity",
    "Soldier Light Direction",
    "Soldier Light Time Of Day",
    "Soldier Light Desaturation",
    "Fog Gradient",
    "Water Reflection",
    "Key Value",
};

const CinematicKeys& GetCinematicKeys()
{
    // The language runs this initialiser once even when several threads arrive together; the
    // others wait until it is done.
    static const CinematicKeys keys = []
    {
        CinematicKeys made;
        Dictionary& dictionary = Dictionary::Instance();
        for (size_t i = 0; i < kAtmosphereKeyCount; ++i)
        {
            made.atmosphere[i] = dictionary.GetKey(kAtmosphereKeyNames[i]);
        }
        made.play = dictionary.GetKey("Play");
        return made;
    }();
    return keys;
}

const std::array<AtmosphereParameterRange, kAtmosphereParameterCount>& AtmosphereParameterTable()
{
    struct Row
    {
        const char* name;  // null: no curve from the table
        float minimum;
        float maximum;
    };
    // Index 15 is the ambient light, a float curve like the other light intensities.
    static constexpr std::array<Row, kAtmosphereParameterCount> kRows = {{
        {nullptr, 0.0f, 0.0f},
        {"Sunlight Intensity", 0.0f, 10.0f},
        {"Shadow Intensity", 0.0f, 1.0f},
        {"Sunlight Inclination", 0.0f, 360.0f},
        {"Sunlight Declination", 30.0f, 150.0f},
        {"Sky Rotation", 0.0f, 360.0f},
        {"Sky Scale", 0.0f, 100.0f},
        {"Desaturation", 0.0f, 1.0f},
        {"Exposure Low", 0.0f, 1.0f},
        {"Exposure High", 0.0f, 1.0f},
        {"Exposure Blur Threshold", 0.0f, 1.0f},
        {"Fog Towards Start", 0.0f, 2048.0f},
        {"Fog Towards End", 0.0f, 2048.0f},
        {"Fog Away Start", 0.0f, 2048.0f},
        {"Fog Away End", 0.0f, 2048.0f},
        {"Ambient Light", 0.0f, 10.0f},
        {nullptr, 0.0f, 0.0f},
        {"Soldier Light Intensity", 0.0f, 10.0f},
        {"Soldier Light Direction", 0.0f, 360.0f},
        {"Soldier Light Time Of Day", 0.0f, 150.0f},
        {nullptr, 0.0f, 0.0f},
        {nullptr, 0.0f, 0.0f},
        {nullptr, 0.0f, 0.0f},
        {"Soldier Light Desaturation", 0.0f, 1.0f},
    }};
    static const std::array<AtmosphereParameterRange, kAtmosphereParameterCount> table = []
    {
        // The parameter keys are interned first, in their own order.
        GetCinematicKeys();
        std::array<AtmosphereParameterRange, kAtmosphereParameterCount> made{};
        for (size_t i = 0; i < kAtmosphereParameterCount; ++i)
        {
            const Row& row = kRows[i];
            // A row without a name gets Key::INVALID and the range 0 to 0, so test the key before
            // using the range.
            made[i].key = row.name != nullptr ? Dictionary::Instance().GetKey(row.name)
                                              : Dictionary::Key::INVALID;
            made[i].minimum = row.minimum;
            made[i].maximum = row.maximum;
        }
        return made;
    }();
    return table;
}
}  // namespace NIS
