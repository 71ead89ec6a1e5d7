// Six players' starting units on the sample map ash_fields: every squad member stands where the
// pinned table says (float bit patterns), and two runs give the same checksums.
#include "support/ashfieldsstart.h"

#include <gtest/gtest.h>

#include <cstdio>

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
}  // namespace
