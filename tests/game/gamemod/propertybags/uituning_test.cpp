// The UI tuning: blip scales, pings with their derived repeat time, event cues, facing arrows,
// army painter lists, the performance-test races, highlight reticules and decorator modifiers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/attrtext.h"
#include "game/gamemod/mod/blueprintfolder.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/rangereticuledisplay.h"
#include "support/contentcapture.h"

namespace
{
// These tests feed small attribute texts to the UI and victory-point tuning readers and compare
// the stored fields with the values, defaults and fallbacks expected. The first two write
// blueprint files into a folder, load them all, and look the groups up in the manager singleton by
// lower-case, backslash-separated name. The last two parse a text in memory and call the reader
// directly, which lets them start from a prefilled object or check the table depth left behind.
// Messages are counted through a capture object that has to exist before the load.
const PropertyBagGroup* Group(const char* name)
{
    return PropertyBagGroupManager::Instance()->GetGroup(name);
}

TEST(UITuning, PingsCuesArrowsAndLists)
{
    // Declared ahead of the load because the arrow messages counted below are logged while the
    // bags load.
    testsupport::ContentCapture capture;
    testsupport::BlueprintFolder folder;
    // The race, squad and outline files exist so that references from the tuning can resolve. The
    // unit "sbps\gone" has no file on purpose.
    folder.Write("RaceBPs/vendrake.attr", "race_bag = { race_id = 0 }");
    folder.Write("SBPs/line.attr",
                 "squad_loadout_ext = {}\nsquad_ui_ext = {}\nsquad_formation_ext = {}");
    folder.Write("ui/area_outlines/shapes/circle/ring.attr", "area_outline_circle_bag = {}");
    // Blip 2 ends at 2 and its 3 shadows follow 0.5 apart, so the derived repeat time is 2 + 3 *
    // 0.5 = 3.5. That is later than the 1 of blip 0. The power ping has no blips and gives its
    // repeat time outright.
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

    // The file holds pixels per unit and the bag keeps the reciprocal: 1 / 4 = 0.25. The y scale
    // is absent and stays 1.
    EXPECT_EQ(ui->blipPixelScaleX, 0.25f);
    EXPECT_EQ(ui->blipPixelScaleY, 1.0f);
    // The repeat time comes from the shadows of blip 2.
    EXPECT_EQ(ui->GetPingInfo(1).repeatTime, 3.5f);
    EXPECT_TRUE(ui->GetPingInfo(1).scaleTexture);
    EXPECT_EQ(ui->GetPingInfo(2).repeatTime, 7.0f);
    EXPECT_FALSE(ui->GetPingInfo(0).scaleTexture);  // no table: the all-zero ping
    // Indices 46 and -3 answer with a zeroed ping like a type without a table, so a lookup by
    // index needs no check by the caller.
    EXPECT_EQ(ui->GetPingInfo(46).repeatTime, 0.0f);
    EXPECT_EQ(ui->GetPingInfo(-3).blips[0].timeEnd, 0.0f);
    EXPECT_EQ(ModTuning::UIInfo::ParsePingType("ui_weak_commandbtn"), 12);
    EXPECT_EQ(ModTuning::UIInfo::ParsePingType(""), 46);

    // An id without a cue of its own falls back to default_eventcue, recognised here by its sound.
    EXPECT_EQ(ui->GetEventCue(10).sound, "default");  // no cue has id 10
    const ModTuning::UIInfo::EventCueInfo& sniped = ui->GetEventCue(32);
    EXPECT_EQ(sniped.pingType, 45);
    // Lifetimes are scaled by ten on reading, and a negative one is scaled too, not clamped: -1
    // becomes -10.
    EXPECT_EQ(sniped.lifetime, -10.0f);
    EXPECT_EQ(ui->GetEventCue(3).lifetime, 200.0f);  // squad_complete with its defaults

    // A circle is no arrow: reported and cleared; a missing arrow is reported at load.
    EXPECT_EQ(ui->moveFacingArrow, nullptr);
    // The count is exact, so a reference reported twice would fail as well as one not reported.
    EXPECT_EQ(capture.Count("Invalid move_facing_arrow"), 1u);
    EXPECT_EQ(capture.Count("Missing weapon_facing_arrow"), 1u);

    // The map is keyed by the race group's ID. Of the two units listed for this race only the one
    // with a blueprint is kept; the unresolved name leaves no null entry behind.
    ASSERT_EQ(ui->armyPainterUnitLists.size(), 1u);  // the entry without a race is skipped
    EXPECT_EQ(ui->armyPainterUnitLists.at(Group("racebps\\vendrake")->GetID()),
              (std::vector<const PropertyBagGroup*>{Group("sbps\\line")}));
    // Eight races are listed and the array holds six: the first six stay in order and the rest are
    // dropped.
    EXPECT_EQ(ui->perfTestRaces, (std::array<int32_t, 6>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(ui->fxRallyPointLoop, dca::GetKey("loop"));
    // The tuning text gives no score scalars, so this is the built-in default.
    EXPECT_EQ(ui->scoreScalars[13], 0.5f);  // ter_power_gain_scalar
}
// Covers two nested readers: the reticule, where given keys mix with defaults, and the decorator
// modifiers, which are sorted from one mixed table into a list per modifier family.
TEST(UITuning, HighlightReticulesAndDecoratorModifiers)
{
    testsupport::BlueprintFolder folder;
    folder.Write("Tuning/tuning.attr", R"(ui = {
	default_highlight_reticule = { radius = 3, element_count1 = 7, directional = true,
		texture1 = "ui/ring", texture2 = "", directional_offset_left_max = 2 },
	decorator_modifiers = {
		melee_dmg_dealt_modifiers = {
			<modifiers\weapon_modifiers\damage_melee_weapon_modifier> {},
			<modifiers\weapon_modifiers\no_such_modifier> {},
			<modifiers\entity_modifiers\received_damage_melee_modifier> {},
		},
		ranged_dmg_received_modifiers = {
			<modifiers\entity_modifiers\received_damage_ranged_modifier> {},
		},
	},
})");
    folder.Load();
    const auto* ui = Query<ModTuning::UIInfo>(*Group("tuning\\tuning"));
    ASSERT_NE(ui, nullptr);

    const RangeReticuleDisplay& reticule = ui->defaultHighlightReticule;
    EXPECT_EQ(reticule.radius, 3.0f);
    // The maximum is not raised to match the radius: it keeps its default 1 even though the radius
    // read is 3.
    EXPECT_EQ(reticule.radiusMax, 1.0f);
    EXPECT_EQ(reticule.width, 0.5f);
    EXPECT_EQ(reticule.elementCount1, 7);
    EXPECT_EQ(reticule.patternRepeat, 1);
    EXPECT_TRUE(reticule.directional);
    EXPECT_EQ(reticule.directionalOffsetLeftMax, 2.0f);
    EXPECT_EQ(reticule.directionalOffsetRight, 0.5f);
    EXPECT_EQ(reticule.remainStrobeAlphaOn, 1.0f);
    EXPECT_EQ(reticule.textures[RangeReticuleDisplay::kTexture1], "ui/ring");
    EXPECT_TRUE(reticule.textures[RangeReticuleDisplay::kTexture2].empty());
    // Without its table the objective reticule keeps the defaults.
    EXPECT_EQ(ui->objectiveHighlightReticule.radius, 1.0f);
    EXPECT_FALSE(ui->objectiveHighlightReticule.directional);

    // Kind indices by family: entity 0, weapon 3; the unknown name is skipped.
    using Lists = ModTuning::UIInfo::DecoratorModifiers;
    // Each element is the list of one family and holds modifier indices within that family. The
    // file mixes weapon and entity modifiers in one table, so the reader has to split them by
    // family.
    Lists meleeDealt;
    meleeDealt[0] = {19};  // received_damage_melee_modifier
    meleeDealt[3] = {14};  // damage_melee_weapon_modifier
    Lists rangedReceived;
    rangedReceived[0] = {20};  // received_damage_ranged_modifier
    EXPECT_EQ(ui->decoratorModifiers[ModTuning::UIInfo::kMeleeDamageDealt], meleeDealt);
    // A direction without a table in the file has empty lists and takes nothing from its
    // neighbours.
    EXPECT_EQ(ui->decoratorModifiers[ModTuning::UIInfo::kMeleeDamageReceived], Lists{});
    EXPECT_EQ(ui->decoratorModifiers[ModTuning::UIInfo::kRangedDamageReceived], rangedReceived);
}

TEST(UITuning, AReticuleTextureLeftEmptyKeepsTheNameItHad)
{
    AttributeTree tree;
    AttrReadError error;
    ASSERT_TRUE(
        AttrText::Parse("attrib 1\nr = { texture1 = \"\", texture2 = \"ui/new\" }", tree, error));
    AttributesInterface attributes(tree, "test");
    // The reader takes its keys from the table currently entered, so "r" must be entered first.
    attributes.EnterTable("r");
    RangeReticuleDisplay reticule;
    // Both slots start with an old name, so a slot that was kept can be told from one that was
    // overwritten.
    reticule.textures[RangeReticuleDisplay::kTexture1] = "ui/old";
    reticule.textures[RangeReticuleDisplay::kTexture2] = "ui/old";
    ReadRangeReticuleDisplay(reticule, attributes);
    EXPECT_EQ(reticule.textures[RangeReticuleDisplay::kTexture1], "ui/old");
    EXPECT_EQ(reticule.textures[RangeReticuleDisplay::kTexture2], "ui/new");
}

// The victory-point ticker values: read in order, a non-number as the default, the default
// alone for an absent or empty list, and at most 64 kept.
TEST(VictoryPointTuning, TickerOptionValues)
{
    std::string many = "ticker_option_values = {";
    // Each value equals its place in the list, so the last one kept shows both how many were kept
    // and from which end.
    for (int i = 1; i <= 70; ++i)
    {
        many += std::to_string(i) + ",";
    }
    many += "}";
    struct Case
    {
        std::string body;
        std::vector<float> values;
    };
    // In the first row the string falls back to 500 in its own place, so the indices of its
    // neighbours do not shift.
    const Case cases[] = {
        {"ticker_option_values = { 100, 250, \"x\" }", {100.0f, 250.0f, 500.0f}},
        {"ticker_option_values = {}", {500.0f}},
        {"", {500.0f}},
        {"ticker_option_values = 7", {500.0f}},
    };
    testsupport::ContentCapture capture;  // the warnings
    // Wraps the body in a table, loads a fresh bag from it and returns the values. The group is
    // made by hand because Load wants one; no database is involved.
    const auto read = [](const std::string& body)
    {
        AttributeTree tree;
        AttrReadError error;
        EXPECT_TRUE(AttrText::Parse("attrib 1\nbag = {\n" + body + "\n}\n", tree, error))
            << error.message;
        AttributesInterface attributes(tree, "tuning\\tuning");
        attributes.EnterTable("bag");
        ModTuning::VictoryPoint bag;
        PropertyBagGroup group("tuning\\tuning", "tuning\\tuning", 7, 1);
        bag.Load(attributes, group);
        // Load must leave every table it enters, also when the key is absent or a plain number. A
        // table left open would make later reads look in the wrong place.
        EXPECT_EQ(attributes.GetDepth(), 1u) << body;
        return bag.tickerOptionValues;
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(read(c.body), c.values) << c.body;
    }
    const std::vector<float> kept = read(many);
    ASSERT_EQ(kept.size(), ModTuning::VictoryPoint::kMaxTickerValues);
    EXPECT_EQ(kept.back(), 64.0f);
    ModTuning::VictoryPoint bag;
    // Out-of-range indices give the first entry of the list, here 100, and not the default 500.
    bag.tickerOptionValues = {100.0f, 250.0f};
    EXPECT_EQ(bag.GetTickerOptionValue(1), 250.0f);
    EXPECT_EQ(bag.GetTickerOptionValue(3), 100.0f);
    EXPECT_EQ(bag.GetTickerOptionValue(-1), 100.0f);
}
}  // namespace
