// The UI tuning: blip scales, pings with their derived repeat time, event cues, facing arrows,
// army painter lists and the performance-test races.
#include <gtest/gtest.h>

#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "game/gamemod/mod/blueprintfolder.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "support/contentcapture.h"

namespace
{
const PropertyBagGroup* Group(const char* name)
{
    return PropertyBagGroupManager::Instance()->GetGroup(name);
}

TEST(UITuning, PingsCuesArrowsAndLists)
{
    testsupport::ContentCapture capture;
    testsupport::BlueprintFolder folder;
    folder.Write("RaceBPs/vendrake.attr", "race_bag = { race_id = 0 }");
    folder.Write("SBPs/line.attr",
                 "squad_loadout_ext = {}\nsquad_ui_ext = {}\nsquad_formation_ext = {}");
    folder.Write("ui/area_outlines/shapes/circle/ring.attr", "area_outline_circle_bag = {}");
    folder.Write("Tuning/tuning.attr", R"(ui = {
	blip_pixel_scale_x = 4,
	combat_ping = { blip_interval_2 = { num_shadows = 3, shadow_time_delta = 0.5, time_end = 2 },
	                blip_interval_0 = { time_end = 1 } },
	power_ping = { repeat_time = 7 },
	event_cues = { default_eventcue = { sound = "default" },
	               sniped = { ping_type = "Ui_Strong_ContinueBtn", lifetime = -1 } },
	move_facing_arrow = "ui\area_outlines\shapes\circle\ring",
	army_painter_unit_lists = { { units = { "sbps\line" } },
	                            { race = "racebps\vendrake", units = { "sbps\line", "sbps\gone" } } },
	perf_test_races = { 1, 2, 3, 4, 5, 6, 7, 8 },
	fx_rally_point_loop = "loop",
})");
    folder.Load();  // the tuning file lacks its other tables; the ui bag still reads
    const PropertyBagGroup* tuning = Group("tuning\\tuning");
    ASSERT_NE(tuning, nullptr);
    const auto* ui = Query<ModTuning::UIInfo>(*tuning);
    ASSERT_NE(ui, nullptr);

    EXPECT_EQ(ui->blipPixelScaleX, 0.25f);
    EXPECT_EQ(ui->blipPixelScaleY, 1.0f);
    // The repeat time comes from the shadows of blip 2.
    EXPECT_EQ(ui->GetPingInfo(1).repeatTime, 3.5f);
    EXPECT_TRUE(ui->GetPingInfo(1).scaleTexture);
    EXPECT_EQ(ui->GetPingInfo(2).repeatTime, 7.0f);
    EXPECT_FALSE(ui->GetPingInfo(0).scaleTexture);  // no table: the all-zero ping
    EXPECT_EQ(ui->GetPingInfo(46).repeatTime, 0.0f);
    EXPECT_EQ(ui->GetPingInfo(-3).blips[0].timeEnd, 0.0f);
    EXPECT_EQ(ModTuning::UIInfo::ParsePingType("ui_weak_commandbtn"), 12);
    EXPECT_EQ(ModTuning::UIInfo::ParsePingType(""), 46);

    EXPECT_EQ(ui->GetEventCue(10).sound, "default");  // no cue has id 10
    const ModTuning::UIInfo::EventCueInfo& sniped = ui->GetEventCue(32);
    EXPECT_EQ(sniped.pingType, 45);
    EXPECT_EQ(sniped.lifetime, -10.0f);
    EXPECT_EQ(ui->GetEventCue(3).lifetime, 200.0f);  // squad_complete with its defaults

    // A circle is no arrow: reported and cleared; a missing arrow is reported at load.
    EXPECT_EQ(ui->moveFacingArrow, nullptr);
    EXPECT_EQ(capture.Count("Invalid move_facing_arrow"), 1u);
    EXPECT_EQ(capture.Count("Missing weapon_facing_arrow"), 1u);

    ASSERT_EQ(ui->armyPainterUnitLists.size(), 1u);  // the entry without a race is skipped
    EXPECT_EQ(ui->armyPainterUnitLists.at(Group("racebps\\vendrake")->GetID()),
              (std::vector<const PropertyBagGroup*>{Group("sbps\\line")}));
    EXPECT_EQ(ui->perfTestRaces, (std::array<int32_t, 6>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(ui->fxRallyPointLoop, dca::GetKey("loop"));
    EXPECT_EQ(ui->scoreScalars[13], 0.5f);  // ter_power_gain_scalar
}
}  // namespace
