#include "game/gamemodui/scriptedhudsummary.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// The side of the screen toward a point, from the centre, by the edge the line crosses.
TEST(ScriptedHudSummaryTest, CompassTowardNamesTheCrossedEdge)
{
    struct Case
    {
        float sx;
        float sy;
        const char* label;
    };
    const Case cases[] = {
        {0.5f, -1.0f, "n"},
        {2.0f, 0.5f, "e"},
        {-1.0f, 0.5f, "w"},
        {0.5f, 2.0f, "s"},
        {2.0f, -1.0f, "ne"},
        {-1.0f, -1.0f, "nw"},
        {2.0f, 2.0f, "se"},
        {-1.0f, 2.0f, "sw"},
        // The right edge crossed at 0.36 of its height: east alone; at 0.21: north-east.
        {1.2f, 0.3f, "e"},
        {1.2f, 0.1f, "ne"},
        // On the screen the label still names the way from the centre.
        {0.9f, 0.55f, "e"},
        {0.5f, 0.5f, ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_STREQ(ScriptedHudSummary::CompassToward(c.sx, c.sy), c.label)
            << c.sx << ", " << c.sy;
    }
}

TEST(ScriptedHudSummaryTest, NothingShownDescribesNothing)
{
    ScriptedHudSummary summary;
    EXPECT_EQ(summary.Describe(), "");
    summary.Record(ScriptedHudFrame{});
    EXPECT_EQ(summary.Describe(), "");
}

// The most objectives, tabs and warnings at once; the last arrow side and the last boss share
// seen while they showed (a frame without them keeps what was seen).
TEST(ScriptedHudSummaryTest, DescribesTheMostAndTheLastShown)
{
    ScriptedHudSummary summary;
    ScriptedHudFrame frame;
    frame.visibleObjectives = 1;
    summary.Record(frame);
    EXPECT_EQ(summary.Describe(),
              "1 objectives, no HUD arrow, no boss bar, 0 squad tabs, 0 win warnings");
    frame.visibleObjectives = 2;
    frame.arrow = "nw";
    frame.bossShare = 0.6f;
    frame.squadTabs = 2;
    frame.warnings = 1;
    summary.Record(frame);
    frame = ScriptedHudFrame{};
    frame.visibleObjectives = 1;
    frame.arrow = "e";
    frame.bossShare = 0.344f;
    summary.Record(frame);
    summary.Record(ScriptedHudFrame{});
    EXPECT_EQ(summary.Describe(),
              "2 objectives, HUD arrow \"e\", boss bar at 34 %, 2 squad tabs, 1 win warnings");
}
}  // namespace
