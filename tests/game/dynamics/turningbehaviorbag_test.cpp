/*
 * Loads a turning bag from attribute text and checks the defaults, the limits put on numbers and
 * the place where the list of turns ends.
 */
#include "game/gamemod/simulation/propertybags/turningbehaviorbag.h"

#include <gtest/gtest.h>

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/attrtext.h"
#include "support/tracecapture.h"

namespace
{
// The tree is declared before the attributes that read from it and so outlives them.
void Read(const char* text, TurningBehaviorBag& bag)
{
    AttributeTree tree;
    AttrReadError error;
    EXPECT_TRUE(AttrText::Parse(text, tree, error));
    AttributesInterface attributes(tree, "turn_plan\\tank");
    const PropertyBagGroup group("turn_plan\\tank", "turn_plan\\tank", 3, 1);
    bag.Load(attributes, group);
}
}  // namespace

TEST(TurningBehaviorBag, EntriesInOrderUntilAnUnknownType)
{
    TurningBehaviorBag empty;
    // A text without settings leaves the bag's defaults and an empty list.
    Read("attrib 1\n", empty);
    EXPECT_EQ(empty.pivotBonusSeconds, -1.0f);
    EXPECT_EQ(empty.matchDirectionBonusSeconds, 5.0f);
    EXPECT_TRUE(empty.entries.empty());

    testsupport::TraceCapture trace;
    TurningBehaviorBag bag;
    Read(R"(attrib 1
pivot_bonus_seconds = 20
turn_plan = {
    { turn_type = "curve_turn", radius_multiplier = 9, max_distance_to_try = 40 },
    { turn_type = "reverse_pivot", radius_multiplier = 2, delay_bonus_seconds = -3 },
    { turn_type = "Curve_Turn" },
    { turn_type = "pivot" },
})",
         bag);
    EXPECT_EQ(bag.pivotBonusSeconds, 10.0f);  // held in -10..10
    // The lookup of a type name heeds case, so "Curve_Turn" is unknown and ends the list. The
    // valid pivot after it is lost too: four rows in the text, two entries in the bag.
    ASSERT_EQ(bag.entries.size(), 2u);
    EXPECT_EQ(bag.entries[0].turnType, 2);
    // 9 in the text is held to 5.
    EXPECT_EQ(bag.entries[0].radiusMultiplier, 5.0f);
    EXPECT_EQ(bag.entries[0].maxDistanceToTry, 40.0f);
    EXPECT_EQ(bag.entries[1].turnType, 6);
    EXPECT_EQ(bag.entries[1].radiusMultiplier, 0.0f);  // a reverse pivot turns on the spot
    EXPECT_EQ(bag.entries[1].delayBonusSeconds, -3.0f);
    EXPECT_EQ(trace.Count("Invalid turn type in TurningBehaviorBag \"Curve_Turn\"!"), 1u);
    EXPECT_EQ(TurningBehaviorBag::ParseTurnType("constant_radius"), 5);
}
