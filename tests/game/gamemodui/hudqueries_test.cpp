#include "game/gamemodui/hudqueries.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "game/gamemod/simulation/propertybags/uiinfo.h"

namespace
{
// Colour codes against the tuning's sets (local, enemy, ally, neutral, team0..team5): ally and
// enemy swap places, codes outside 0 to 9 are neutral.
TEST(HUDQueries, ColourCodesPickTheirEntryOfTheGroup)
{
    ModTuning::UIInfo tuning;
    for (size_t group = 0; group < tuning.teamColours.size(); ++group)
    {
        for (size_t entry = 0; entry < tuning.teamColours[group].size(); ++entry)
        {
            Math::Colour& colour = tuning.teamColours[group][entry];
            colour.blue = static_cast<uint8_t>(entry);
            colour.green = static_cast<uint8_t>(group);
            colour.alpha = 0xFF;
        }
    }
    struct Case
    {
        int32_t code;
        uint32_t entry;
    } cases[] = {{0, 0}, {1, 2}, {2, 1}, {3, 3}, {4, 4}, {9, 9}, {10, 3}, {-1, 3}, {1000, 3}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(HUDQueries::GetColourByCode(&tuning, ModTuning::UIInfo::kUI, c.code),
                  0xFF000000u | (ModTuning::UIInfo::kUI << 8) | c.entry)
            << c.code;
        EXPECT_EQ(HUDQueries::GetColourByCode(&tuning, ModTuning::UIInfo::kMap, c.code),
                  0xFF000000u | (ModTuning::UIInfo::kMap << 8) | c.entry)
            << c.code;
    }
}

// Without a tuning: local blue, ally yellow, enemy red, the rest white.
TEST(HUDQueries, WithoutATuningTheDefaultsServe)
{
    struct Case
    {
        int32_t code;
        uint32_t colour;
    } cases[] = {{0, 0xFF0000FFu}, {1, 0xFFFFFF00u}, {2, 0xFFFF0000u},
                 {3, 0xFFFFFFFFu}, {7, 0xFFFFFFFFu}, {12, 0xFFFFFFFFu}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(HUDQueries::GetColourByCode(nullptr, ModTuning::UIInfo::kUI, c.code), c.colour)
            << c.code;
    }
    // No mod loaded: the program's own call gives the defaults.
    EXPECT_EQ(GetUIColourByCode(0), 0xFF0000FFu);
}
}  // namespace
