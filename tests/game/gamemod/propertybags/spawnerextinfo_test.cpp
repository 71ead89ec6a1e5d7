// The spawner bag: both squad tables keep only entries naming squad blueprints, the delay in
// ticks, the defaults, and a transport vehicle that does not exist warns once and is left out.
#include "game/gamemod/simulation/propertybags/spawnerextinfo.h"

#include <gtest/gtest.h>

#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "game/gamemod/mod/blueprintfolder.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "support/contentcapture.h"

namespace
{
// Writes two squad blueprints and two spawner entities as text, loads them, and compares the
// spawner bags with what the text should give. The yard fills in both tables, the vehicle, the
// delay and the flags, with one missing squad name in each table. The gate gives just a missing
// vehicle and an overlong delay, so its other fields show the defaults. The content capture is
// created before Load because the vehicle warning is counted from what loading reports.
TEST(SpawnerBag, ReadsItsTablesAndLeavesOutWhatDoesNotExist)
{
    testsupport::BlueprintFolder folder;
    folder.Write("SBPs/line.attr",
                 "squad_loadout_ext = {}\nsquad_ui_ext = {}\nsquad_formation_ext = {}");
    folder.Write("SBPs/truck.attr",
                 "squad_loadout_ext = {}\nsquad_ui_ext = {}\nsquad_formation_ext = {}");
    folder.Write("EBPs/yard.attr", R"(entity_blueprint_ext = { art_name = "x" }
spawner_ext = {
	squad_table = { "sbps\line", "sbps\nothing", "sbps\line" },
	reinforce_table = { "sbps\nothing", "sbps\truck" },
	transport_vehicle = "sbps\truck",
	post_spawn_delay = 2.5,
	reinforce_radius = 12,
	spawn_at_map_entry_point = true,
	use_common_rally_point = true,
})");
    folder.Write("EBPs/gate.attr", R"(entity_blueprint_ext = { art_name = "x" }
spawner_ext = { transport_vehicle = "sbps\boat", post_spawn_delay = 500 })");
    testsupport::ContentCapture content;
    ASSERT_TRUE(folder.Load());
    const PropertyBagGroupManager& groups = *PropertyBagGroupManager::Instance();
    // Looked up after Load, since the expectations below compare group pointers, not names.
    const PropertyBagGroup* line = groups.GetGroup("sbps\\line");
    const PropertyBagGroup* truck = groups.GetGroup("sbps\\truck");
    const SpawnerExtInfo& yard = *QuerySpawnerExtInfo(*groups.GetGroup("ebps\\yard"));
    // Three entries give two: the missing name is dropped without leaving a null, and the repeated
    // squad stays twice.
    EXPECT_EQ(yard.squadTable, (std::vector<const PropertyBagGroup*>{line, line}));
    EXPECT_EQ(yard.reinforceTable, (std::vector<const PropertyBagGroup*>{truck}));
    EXPECT_EQ(yard.transportVehicle, truck);
    EXPECT_EQ(yard.postSpawnDelay, 25);  // ten ticks a second
    EXPECT_FLOAT_EQ(yard.reinforceRadius, 12.0f);
    EXPECT_TRUE(yard.spawnAtMapEntryPoint);
    EXPECT_TRUE(yard.useCommonRallyPoint);

    const SpawnerExtInfo& gate = *QuerySpawnerExtInfo(*groups.GetGroup("ebps\\gate"));
    EXPECT_EQ(gate.transportVehicle, nullptr);
    EXPECT_EQ(content.Count("Warning: Could not load transport vehicle pbg ref-sbp(sbps\\boat)"),
              1u);
    EXPECT_TRUE(gate.squadTable.empty());
    EXPECT_FALSE(gate.spawnAtMapEntryPoint);
    EXPECT_FALSE(gate.useCommonRallyPoint);
    // 500 seconds would be 5000 ticks; the cap of 100 seconds leaves 100 * 10 = 1000.
    EXPECT_EQ(gate.postSpawnDelay, 1000);  // held to 100 seconds
    EXPECT_EQ(gate.reinforceRadius, 0.0f);
}
}  // namespace
