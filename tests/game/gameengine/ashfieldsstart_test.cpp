// Six players' starting units on the sample map ash_fields: every squad member stands where the
// pinned table says (float bit patterns), and two runs give the same checksums.
#include "support/ashfieldsstart.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <utility>

namespace
{
TEST(AshFieldsStart, SixPlayersStartingUnitsStandAtThePinnedPlaces)
{
    const testsupport::AshFieldsStart first = testsupport::RunAshFieldsStart(AFL2_SAMPLE_DATA, 20);
    ASSERT_TRUE(first.loaded);
    if (first.units != testsupport::AshFieldsPinnedUnits())
    {
        for (const testsupport::SpawnedUnit& unit : first.units)
        {
            std::printf("        {%uu, %uu, %uu, 0x%08Xu, 0x%08Xu},\n", unit.entity, unit.owner,
                        unit.squad, unit.xBits, unit.zBits);
        }
    }
    EXPECT_EQ(first.units, testsupport::AshFieldsPinnedUnits());
    EXPECT_EQ(first.squads, 15u);
    const testsupport::AshFieldsStart second = testsupport::RunAshFieldsStart(AFL2_SAMPLE_DATA, 20);
    EXPECT_EQ(second.checksums, first.checksums);
    EXPECT_EQ(second.units, first.units);
}

// The map's bytes follow its layout (ash_fields.layout.lua, 256 x 256): the ridge is blocked for
// land units but for its two gaps, the pond is too deep, the painted rocks carry the override
// bit, the field bunker (a static structure) bars the cells under it, and the cover bands lie
// beside the gaps.
TEST(AshFieldsStart, TheTerrainMapsFollowTheLayout)
{
    const testsupport::AshFieldsStart start = testsupport::RunAshFieldsStart(AFL2_SAMPLE_DATA, 0);
    ASSERT_TRUE(start.loaded);
    ASSERT_EQ(start.impassWidth, 256);
    ASSERT_EQ(start.impass.size(), 256u * 256u);
    EXPECT_TRUE(start.impassLoaded);
    EXPECT_TRUE(start.coverLoaded);
    // The cell of world (x, z) on the 256 x 256 map.
    const auto at = [](const std::vector<uint8_t>& cells, float x, float z)
    {
        const auto column = static_cast<size_t>(x + 128.0f);
        const auto row = static_cast<size_t>(z + 128.0f);
        return cells[row * 256 + column];
    };
    const auto landBlocked = [&](float x, float z) { return (at(start.impass, x, z) & 0x20) != 0; };
    // The ridge's southern and northern faces, between the gaps and beyond them.
    for (const float x : {-40.5f, 0.5f, 40.5f})
    {
        EXPECT_TRUE(landBlocked(x, 48.5f)) << x;
        EXPECT_TRUE(landBlocked(x, 55.5f)) << x;
    }
    // Through the gaps the ground stays open.
    for (const float x : {-25.5f, 24.5f})
    {
        for (const float z : {46.5f, 48.5f, 52.5f, 55.5f, 58.5f})
        {
            EXPECT_EQ(at(start.impass, x, z), 0x1E) << x << "," << z;
        }
    }
    EXPECT_EQ(at(start.impass, -36.5f, -50.5f), 0xBE);        // the pond
    EXPECT_EQ(at(start.impass, -20.5f, -20.5f), 0x1E);        // open plain
    EXPECT_EQ(at(start.impass, 48.5f, -48.5f) & 0x40, 0x40);  // painted rocks
    EXPECT_EQ(at(start.impass, -52.5f, 12.5f) & 0x68, 0x68);  // land, light crush, override
    EXPECT_EQ(at(start.impass, -127.5f, 0.5f), 0xBE);         // the border ring
    EXPECT_EQ(at(start.impass, 127.5f, 127.5f), 0xBE);
    EXPECT_EQ(at(start.impass, -100.5f, 100.5f), 0x1E);  // open land beyond the old edge
    // The field bunker at (34, 12), facing north: its 12 x 8 m box (its blueprint's simulation
    // box, half extents 6 and 4) bars land units from x 28 to 40 and z 8 to 16, corner to
    // corner; the land beside it is open.
    for (const float x : {28.5f, 34.5f, 39.5f})
    {
        for (const float z : {8.5f, 12.5f, 15.5f})
        {
            EXPECT_TRUE(landBlocked(x, z)) << x << "," << z;
        }
    }
    for (const auto& [x, z] :
         {std::pair{27.5f, 12.5f}, {40.5f, 12.5f}, {34.5f, 7.5f}, {34.5f, 16.5f}, {34.5f, 6.5f}})
    {
        EXPECT_EQ(at(start.impass, x, z), 0x1E) << x << "," << z;
    }
    // Cover: "type_cover" = tp_open 0, tp_light 1, tp_heavy 2.
    EXPECT_EQ(at(start.cover, -25.5f, 44.5f), 1);
    EXPECT_EQ(at(start.cover, 25.5f, 45.5f), 1);
    EXPECT_EQ(at(start.cover, 0.5f, 0.5f), 2);
    EXPECT_EQ(at(start.cover, 20.5f, -20.5f), 0);
    // The precise map agrees: nothing stands on the pond or the rocks.
    ASSERT_EQ(start.preciseLand.size(), start.impass.size());
    EXPECT_EQ(at(start.preciseLand, -36.5f, -50.5f), 0);
    EXPECT_EQ(at(start.preciseLand, 48.5f, -48.5f), 0);
    EXPECT_EQ(at(start.preciseLand, -20.5f, -20.5f), 7);
    EXPECT_EQ(at(start.preciseLand, 34.5f, 12.5f), 0);
}
}  // namespace
