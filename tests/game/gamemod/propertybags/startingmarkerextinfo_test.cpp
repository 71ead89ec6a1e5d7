// The starting marker bag: its entity and squad records in file order, names no group has read
// as null, headings in radians, and the defaults.
#include "game/gamemod/simulation/propertybags/startingmarkerextinfo.h"

#include <gtest/gtest.h>

#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "game/gamemod/mod/blueprintfolder.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "support/contentcapture.h"

namespace
{
using testsupport::BlueprintFolder;
using testsupport::ContentCapture;

// Loads starting markers from blueprint text and checks how their spawn records survive names that
// lead nowhere. The first test reads the records back by position and by group pointer, with
// headings converted and an empty marker for the defaults. The second captures the content
// messages while loading and checks that each bad name is reported with its place. In both, Load
// still succeeds and the record stays in its list with a null pointer, so positions keep matching
// the text.
TEST(StartingMarkerBag, ReadsItsRecordsInOrder)
{
    BlueprintFolder folder;
    folder.Write("RaceBPs/vendrake.attr", "race_bag = { race_id = 0 }");
    folder.Write("SBPs/line.attr",
                 "squad_loadout_ext = {}\nsquad_ui_ext = {}\nsquad_formation_ext = {}");
    folder.Write("EBPs/yard.attr", "entity_blueprint_ext = { art_name = \"x\" }");
    folder.Write("EBPs/marker.attr", R"(entity_blueprint_ext = { art_name = "x" }
starting_marker_ext = {
	entities_to_spawn = {
		{ entity_to_spawn = "ebps\yard", race_to_spawn_entity_for = "racebps\vendrake",
		  heading = 90, player_owned = false },
		{ entity_to_spawn = "ebps\nothing", heading = 400 },
	},
	squads_to_spawn = {
		{ squad_to_spawn = "sbps\nothing", race_to_spawn_squad_for = "racebps\vendrake" },
		{ squad_to_spawn = "sbps\line", race_to_spawn_squad_for = "racebps\vendrake" },
	},
})");
    folder.Write("EBPs/plain.attr",
                 "entity_blueprint_ext = { art_name = \"x\" }\nstarting_marker_ext = {}");
    // Every file has to be written before this call, and the group pointers compared below are
    // looked up after it.
    ASSERT_TRUE(folder.Load());
    const PropertyBagGroupManager& groups = *PropertyBagGroupManager::Instance();
    const StartingMarkerExtInfo& marker =
        *QueryStartingMarkerExtInfo(*groups.GetGroup("ebps\\marker"));
    ASSERT_EQ(marker.entities.size(), 2u);
    EXPECT_EQ(marker.entities[0].entity, groups.GetGroup("ebps\\yard"));
    EXPECT_EQ(marker.entities[0].race, groups.GetGroup("racebps\\vendrake"));
    // 90 degrees is a quarter turn, pi / 2 = 1.5707964 radians.
    EXPECT_FLOAT_EQ(marker.entities[0].heading, 1.5707964f);
    EXPECT_FALSE(marker.entities[0].playerOwned);
    EXPECT_EQ(marker.entities[1].entity, nullptr);  // no such blueprint
    EXPECT_EQ(marker.entities[1].race, nullptr);
    // The limit applies in degrees before the conversion: 400 becomes 180, which is pi radians.
    // Unlimited, it would read about 6.98.
    EXPECT_FLOAT_EQ(marker.entities[1].heading, 3.1415927f);  // held to 180 degrees
    EXPECT_TRUE(marker.entities[1].playerOwned);
    ASSERT_EQ(marker.squads.size(), 2u);
    // The missing squad keeps its place as null, so the valid one stays at index 1. Dropping it
    // would shift the records after it.
    EXPECT_EQ(marker.squads[0].squad, nullptr);
    EXPECT_EQ(marker.squads[1].squad, groups.GetGroup("sbps\\line"));
    EXPECT_TRUE(marker.isPrimaryStartPoint);
    const StartingMarkerExtInfo& plain =
        *QueryStartingMarkerExtInfo(*groups.GetGroup("ebps\\plain"));
    EXPECT_TRUE(plain.entities.empty());
    EXPECT_TRUE(plain.squads.empty());
    EXPECT_TRUE(plain.isPrimaryStartPoint);
}

// A record whose race names no race blueprint would never place its units: the error names the
// file, the table and the record; a record without a race is left alone.
TEST(StartingMarkerBag, ARaceNameNoBlueprintHasIsReportedWithItsRecord)
{
    BlueprintFolder folder;
    folder.Write("RaceBPs/vendrake.attr", "race_bag = { race_id = 0 }");
    folder.Write("EBPs/yard.attr", "entity_blueprint_ext = { art_name = \"x\" }");
    folder.Write("EBPs/marker.attr", R"(entity_blueprint_ext = { art_name = "x" }
starting_marker_ext = {
	entities_to_spawn = {
		{ entity_to_spawn = "ebps\yard", race_to_spawn_entity_for = "racebps\vendrake" },
		{ entity_to_spawn = "ebps\yard", race_to_spawn_entity_for = "racebps\vendrak" },
		{ entity_to_spawn = "ebps\yard" },
	},
	squads_to_spawn = {
		{ squad_to_spawn = "sbps\line", race_to_spawn_squad_for = "racebps\ordovar" },
	},
})");
    // Created before Load, because the messages counted below are raised during loading.
    ContentCapture content;
    ASSERT_TRUE(folder.Load());
    // The two races, and the squad no blueprint has.
    EXPECT_EQ(content.Count("ebps\\marker"), 3u);
    // This message counts from 0 in brackets, while the two race messages below count records from
    // 1. Both squad messages therefore concern the same single record.
    EXPECT_EQ(
        content.Count("squads_to_spawn[0].squad_to_spawn: no blueprint is named 'sbps\\line'"), 1u);
    EXPECT_EQ(content.Count("starting_marker_ext.entities_to_spawn record 2: "
                            "race_to_spawn_entity_for 'racebps\\vendrak' names no race blueprint"),
              1u);
    EXPECT_EQ(content.Count("starting_marker_ext.squads_to_spawn record 1: "
                            "race_to_spawn_squad_for 'racebps\\ordovar' names no race blueprint"),
              1u);
    const StartingMarkerExtInfo& marker =
        *QueryStartingMarkerExtInfo(*PropertyBagGroupManager::Instance()->GetGroup("ebps\\marker"));
    ASSERT_EQ(marker.entities.size(), 3u);
    // Index 1 is the "record 2" of the message: the misspelt race is reported and left null, and
    // the record is kept.
    EXPECT_EQ(marker.entities[1].race, nullptr);
}
}  // namespace
