// The blueprint hint lists of the hint point manager, as the tech tree reads them.

#include "game/gamemodui/hintpointmanager.h"

#include <gtest/gtest.h>

#include "engine/corvane/propertysystem/propertybaggroup.h"

namespace
{
// Fills two lists, checks lookups by type and blueprint together, then checks refused input and
// removal. Steps build on each other, so their order matters.
TEST(HintPointManagerTest, BlueprintHintsAreKeptPerTypeUntilRemoved)
{
    PropertyBagGroup rifles("rifles", "rifles", 1, 901);
    PropertyBagGroup grenades("grenades", "grenades", 5, 902);
    // The instance is shared, so entries left here could reach later tests in the same process.
    HintPointManager& hints = HintPointManager::Instance();
    hints.SetBlueprintHint(2, &rifles, 5.0f);
    // Zero seconds does not drop the entry: the first case below still expects it to be held.
    hints.SetBlueprintHint(2, &rifles, 0.0f);  // the same entry, new seconds
    hints.SetBlueprintHint(1, &grenades, 0.0f);
    struct Case
    {
        const char* name;
        int32_t type;
        const PropertyBagGroup* blueprint;
        bool held;
    };
    // Types -1 and 3 lie just outside the range 0 to 2, so they probe both bounds.
    const Case cases[] = {
        {"the squad in list 2", 2, &rifles, true},
        {"not in list 1", 1, &rifles, false},
        {"the upgrade in list 1", 1, &grenades, true},
        {"a type below the lists", -1, &rifles, false},
        {"a type above the lists", 3, &rifles, false},
        {"no blueprint", 2, nullptr, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(hints.HasBlueprintHint(c.type, c.blueprint), c.held);
    }
    // Types outside the lists and null blueprints are refused.
    hints.SetBlueprintHint(3, &rifles, 1.0f);
    // Type 0 is within range, which leaves the null blueprint as the reason for refusal.
    hints.SetBlueprintHint(0, nullptr, 1.0f);
    EXPECT_FALSE(hints.HasBlueprintHint(3, &rifles));
    EXPECT_FALSE(hints.HasBlueprintHint(0, nullptr));

    hints.RemoveBlueprintHint(2, &rifles);
    hints.RemoveBlueprintHint(2, &rifles);  // no entry: nothing
    // An out-of-range type must be ignored on removal too, as it is on setting.
    hints.RemoveBlueprintHint(7, &rifles);
    EXPECT_FALSE(hints.HasBlueprintHint(2, &rifles));
    EXPECT_TRUE(hints.HasBlueprintHint(1, &grenades)) << "only the named list loses it";
    // Takes out the last entry this test added.
    hints.RemoveBlueprintHint(1, &grenades);
}
}  // namespace
