/*
 * Checks the atmosphere parameter table against the key dictionary. The first test fills the table
 * and then looks at the values the dictionary gave the parameter keys, which must rise in the
 * order of kAtmosphereKeyNames. The second compares the key and range of each row with a
 * written-out list. Both use the one Dictionary instance, so what ran before them matters to the
 * order check.
 */
#include "shared/cinematics/cinematicconstants.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Runs first in this program: filling the table interns the parameter keys, in their order,
// before it reads them.
TEST(CinematicConstants, TheParameterKeysAreInternedInTheirOrderBeforeTheTable)
{
    // Must come before GetCinematicKeys, because the test is about what filling the table does by
    // itself.
    const auto& table = NIS::AtmosphereParameterTable();
    const NIS::CinematicKeys& keys = NIS::GetCinematicKeys();
    for (size_t i = 0; i < NIS::kAtmosphereKeyCount; ++i)
    {
        // Index 0 needs a valid key as well, although row 0 of the table has none.
        ASSERT_TRUE(keys.atmosphere[i].IsValid()) << i;
        EXPECT_STREQ(Dictionary::Instance().GetString(keys.atmosphere[i]),
                     NIS::kAtmosphereKeyNames[i]);
        if (i > 0)
        {
            EXPECT_LT(keys.atmosphere[i - 1].GetValue(), keys.atmosphere[i].GetValue())
                << NIS::kAtmosphereKeyNames[i];
        }
    }
    EXPECT_LT(keys.atmosphere.back().GetValue(), keys.play.GetValue());
    EXPECT_STREQ(Dictionary::Instance().GetString(keys.play), "Play");
    EXPECT_EQ(table[1].key, keys.atmosphere[1]);
}

TEST(CinematicConstants, EveryRowHasItsKeyAndRange)
{
    // The indices run from 0 to 23 without a gap, so together with the size check no table row
    // goes untested. A row without a key must have the range 0 to 0.
    const struct
    {
        size_t index;
        const char* name;  // null: no key
        float minimum;
        float maximum;
    } rows[] = {
        {0, nullptr, 0, 0},
        {1, "Sunlight Intensity", 0, 10},
        {2, "Shadow Intensity", 0, 1},
        {3, "Sunlight Inclination", 0, 360},
        {4, "Sunlight Declination", 30, 150},
        {5, "Sky Rotation", 0, 360},
        {6, "Sky Scale", 0, 100},
        {7, "Desaturation", 0, 1},
        {8, "Exposure Low", 0, 1},
        {9, "Exposure High", 0, 1},
        {10, "Exposure Blur Threshold", 0, 1},
        {11, "Fog Towards Start", 0, 2048},
        {12, "Fog Towards End", 0, 2048},
        {13, "Fog Away Start", 0, 2048},
        {14, "Fog Away End", 0, 2048},
        {15, "Ambient Light", 0, 10},
        {16, nullptr, 0, 0},
        {17, "Soldier Light Intensity", 0, 10},
        {18, "Soldier Light Direction", 0, 360},
        {19, "Soldier Light Time Of Day", 0, 150},
        {20, nullptr, 0, 0},
        {21, nullptr, 0, 0},
        {22, nullptr, 0, 0},
        {23, "Soldier Light Desaturation", 0, 1},
    };
    const auto& table = NIS::AtmosphereParameterTable();
    ASSERT_EQ(std::size(rows), table.size());
    for (const auto& row : rows)
    {
        const NIS::AtmosphereParameterRange& range = table[row.index];
        if (row.name == nullptr)
        {
            EXPECT_EQ(range.key, Dictionary::Key::INVALID) << row.index;
        }
        else
        {
            // The key is looked up by its text, so the row is checked against the dictionary and
            // not against GetCinematicKeys.
            Dictionary::Key expected;
            ASSERT_TRUE(Dictionary::Instance().FindKey(row.name, expected)) << row.name;
            EXPECT_EQ(range.key, expected) << row.index;
        }
        // Exact comparison works because these whole numbers have exact float values.
        EXPECT_EQ(range.minimum, row.minimum) << row.index;
        EXPECT_EQ(range.maximum, row.maximum) << row.index;
    }
}
}  // namespace
