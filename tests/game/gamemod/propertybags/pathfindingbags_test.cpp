/*
 * Feeds short attribute texts to four simulation property bags and checks the fields that loading
 * derives from them. Each text is parsed into a tree and handed from there to the bag's own Load,
 * so parsing, defaults, clamping and unit conversion are tested together. Expected times and
 * slopes are computed with the engine's own converters, so they follow its tick rate. No blueprint
 * database is created, so fields that name other blueprints stay unresolved.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "engine/base/crc.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/simconversions.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/attrtext.h"
#include "game/gamemod/simulation/propertybags/impassextinfo.h"
#include "game/gamemod/simulation/propertybags/movetypebag.h"
#include "game/gamemod/simulation/propertybags/passtypebag.h"
#include "game/gamemod/simulation/propertybags/pathfindinginfo.h"
#include "support/contentcapture.h"

namespace
{
// Puts the format's header line before text and loads the bag from the root of the tree, so the
// texts name their keys without an enclosing table. A failed ASSERT_TRUE leaves just this helper:
// the caller goes on with a bag that was not loaded.
template <class Bag>
void Read(Bag& bag, const std::string& text)
{
    AttributeTree tree;
    AttrReadError error;
    ASSERT_TRUE(AttrText::Parse(("attrib 1\n" + text).c_str(), tree, error));
    AttributesInterface attributes(tree, "test");
    const PropertyBagGroup group("test\\bag", "test\\bag", 0, 1);
    bag.Load(attributes, group);
}

int32_t Ticks(float seconds)
{
    return SecondsToTicks()(seconds);
}

TEST(PassTypeBagTest, FlagsAndChecksum)
{
    PassTypeBag land;
    Read(land, "");
    EXPECT_TRUE(land.land);
    EXPECT_FALSE(land.jumper);
    PassTypeBag none;
    Read(none, "land = false\n");
    // With land switched off all five flags are false, so the checksum must equal that of five
    // zero bytes started from 0. One more flag byte in the checksum would change this value.
    const std::array<uint8_t, 5> zeros{};
    EXPECT_EQ(none.GetChecksum(), CRC32Update(0, zeros.data(), zeros.size()));
    EXPECT_EQ(none.GetChecksum(), 0xC622F71Du);  // the standard CRC-32 of five zero bytes
    PassTypeBag crusher;
    Read(crusher, "heavy_crushing = true\n");
    EXPECT_NE(crusher.GetChecksum(), land.GetChecksum());
}

TEST(MoveTypeBagTest, PacesTicksAndSquares)
{
    struct Case
    {
        const char* name;
        int32_t pace;
    };
    // Matching ignores case, and text other than slow, medium or fast ends as P_VeryFast instead
    // of giving an error value.
    const Case paces[] = {
        {"SLOW", MoveTypeBag::P_Slow},        {"medium", MoveTypeBag::P_Medium},
        {"Fast", MoveTypeBag::P_Fast},        {"veryslow", MoveTypeBag::P_VeryFast},
        {"stopped", MoveTypeBag::P_VeryFast}, {"sprint", MoveTypeBag::P_VeryFast},
        {"", MoveTypeBag::P_VeryFast}};
    for (const Case& c : paces)
    {
        EXPECT_EQ(MoveTypeBag::ParsePace(c.name), c.pace) << c.name;
    }
    MoveTypeBag defaults;
    Read(defaults, "");
    EXPECT_EQ(defaults.paceToLeapfrog, MoveTypeBag::P_VeryFast);
    EXPECT_EQ(defaults.betweenLeapfrogsMinTicks, Ticks(0.5f));
    EXPECT_EQ(defaults.holdAtMoveStartMinTicks, Ticks(0.125f));
    EXPECT_EQ(defaults.noLeapfrogWithinRadiusSquared, 64.0f);
    EXPECT_TRUE(defaults.actionsOnSet.empty());

    MoveTypeBag read;
    // The values are chosen to hit the limits: a minimum of 2 seconds against a maximum of 1, 9
    // elements where at most 4 may leapfrog, and 50 seconds where the hold is cut to at most 10.
    // The radius 10 is stored squared, as 100.
    Read(read,
         "pace_to_leapfrog = \"SLOW\"\nsecs_between_leapfrogs_min = 2\n"
         "secs_between_leapfrogs_max = 1\nno_leapfrog_within_radius_of_target = 10\n"
         "max_elements_leapfrogging_simultaneously = 9\nsecs_to_hold_on_cover_spot_min = 50\n");
    EXPECT_EQ(read.paceToLeapfrog, MoveTypeBag::P_Slow);
    EXPECT_EQ(read.betweenLeapfrogsMinTicks, Ticks(2.0f));
    EXPECT_EQ(read.betweenLeapfrogsMaxTicks, Ticks(2.0f));  // raised to the minimum
    EXPECT_EQ(read.noLeapfrogWithinRadiusSquared, 100.0f);
    EXPECT_LE(read.maxElementsLeapfrogging, 4);
    EXPECT_LE(read.holdOnCoverSpotMinTicks, Ticks(10.0f));
    // The text gives no maximum for this hold, yet it must not end below the minimum that was
    // read.
    EXPECT_EQ(read.holdOnCoverSpotMaxTicks, read.holdOnCoverSpotMinTicks);
}

TEST(PathfindingInfoTest, DefaultsAndDerivedValues)
{
    ModTuning::PathfindingInfo defaults;
    Read(defaults, "");
    EXPECT_EQ(defaults.landUnitMaxWaterDepth, 0.5f);
    EXPECT_EQ(defaults.waterUnitMinWaterDepth, 0.4f);
    EXPECT_EQ(defaults.buildingMaxWaterDepth, 0.0f);
    EXPECT_EQ(defaults.maxSlopeForNonClimbers, DegreesToSlope()(34.0f));
    EXPECT_EQ(defaults.delayAfterEvacuate, 8);
    EXPECT_EQ(defaults.staggerBetweenSquadsInAGroup, 15);
    EXPECT_EQ(defaults.delayAfterMoveStart, 0);
    EXPECT_EQ(defaults.radiusToStaggerWithinSquared, 400.0f);
    EXPECT_EQ(defaults.evacuateActionRightOfWayPriority, 5);
    EXPECT_EQ(defaults.retreatingRightOfWayPriorityOverride, -1);
    // No blueprint database: every move and pass type names none.
    EXPECT_EQ(defaults.moveTypes[ModTuning::PathfindingInfo::MT_Retreat], -1);
    EXPECT_EQ(defaults.defaultPassType, -1);

    ModTuning::PathfindingInfo read;
    Read(read,
         "max_slope_for_non_climbers = 120\nland_unit_max_water_depth = 2\n"
         "radius_to_stagger_within = 3\ntime_to_delay_after_evacuate = 1.5\n"
         "posture_ticks = 4\n");
    EXPECT_EQ(read.maxSlopeForNonClimbers, DegreesToSlope()(89.0f));  // clamped
    EXPECT_EQ(read.landUnitMaxWaterDepth, 2.0f);
    EXPECT_EQ(read.radiusToStaggerWithinSquared, 9.0f);
    EXPECT_EQ(read.delayAfterEvacuate, Ticks(1.5f));
    float posture = 0.0f;
    EXPECT_TRUE(read.GetValueTable().Find("posture_ticks", posture));  // still by name
    EXPECT_EQ(posture, 4.0f);
}

TEST(ImpassExtInfoTest, FlagsDefaultToSetAndNoneIsWarned)
{
    struct Case
    {
        const char* text;
        uint8_t flags;
        bool warned;
    };
    // The default 0xBE is the bits 0x80, 0x20, 0x10, 0x08, 0x04 and 0x02. Clearing jumper and
    // cant_build removes 0x90 and leaves 0x2E; clearing land, light_crush and medium_crush removes
    // 0x2C and leaves 0x92. The warning comes when no bit is left.
    const Case cases[] = {
        {"", 0xBE, false},
        {"jumper = false\ncant_build = false\n", 0x2E, false},
        {"land = false\nlight_crush = false\nmedium_crush = false\n", 0x92, false},
        {"land = false\nlight_crush = false\nmedium_crush = false\nheavy_crush = false\n"
         "cant_build = false\njumper = false\n",
         0x00, true},
    };
    for (const Case& c : cases)
    {
        // A fresh capture for each case, made before the load, keeps the warnings of earlier cases
        // out of the count.
        testsupport::ContentCapture capture;
        ImpassExtInfo bag;
        Read(bag, c.text);
        EXPECT_EQ(bag.flags, c.flags) << c.text;
        EXPECT_EQ(capture.Count("'impass_ext' has no impass flags!"), c.warned ? 1u : 0u) << c.text;
    }
    EXPECT_EQ(ImpassExtInfo::kAbsentFlags, 0x3E);
}
}  // namespace
