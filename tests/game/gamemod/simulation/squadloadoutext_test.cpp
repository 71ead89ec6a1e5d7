/*
 * Drives a squad's loadout extension through a small simulated world: members join or leave a
 * squad, a recount event goes to the squad's controller, and the recorded maximum of each loadout
 * entry is read back. Adding members does not by itself move the maxima, so the tests send the
 * event before they expect new values. Later tests lay cost modifiers over the limits and pass the
 * record through a save and a load, into a squad of the same blueprint and into one with fewer
 * entries.
 */
#include "game/gamemod/simulation/extensions/squadloadoutext.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/tracecapture.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"
#include "game/gamemod/simulation/savebytes.h"
#include "game/gamemod/simulation/simworld.h"

namespace
{
class SquadLoadoutExtTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        rifleman = sim.blueprints.Make("rifleman", {});
        sergeant = sim.blueprints.Make("sergeant", {});
        squadBlueprint = sim.SquadBlueprint("squad");
        // The order counts: the rifleman is entry 0 and the sergeant entry 1, and the limits and
        // maxima are read by these indices.
        sim.blueprints.SetSquadLoadout(squadBlueprint, {{4, 4, rifleman}, {1, 1, sergeant}});
        squad = sim.world.CreateSquad(squadBlueprint, simtest::kPlayerA);
    }
    void Add(const PropertyBagGroup* blueprint, int count)
    {
        for (int i = 0; i < count; ++i)
        {
            squad->AddEntity(*sim.Spawn(blueprint, simtest::kPlayerA, 0.0f, 0.0f));
        }
    }
    void Recount() { squad->GetController()->SendEvent(SimEvent(SimEvent::SE_LoadoutRecount)); }
    // The lookup is made on each call, so it follows `squad` when a test puts another squad there.
    // The result is not checked, so the controller must have the extension.
    SquadLoadoutExt& Loadout() const
    {
        return *static_cast<SquadLoadoutExt*>(squad->GetController()->QI(SEXTID_Loadout));
    }
    simtest::SimWorld sim;
    const PropertyBagGroup* rifleman = nullptr;
    const PropertyBagGroup* sergeant = nullptr;
    const PropertyBagGroup* squadBlueprint = nullptr;
    Squad* squad = nullptr;
};

TEST_F(SquadLoadoutExtTest, RecordsTheLargestCounts)
{
    Add(rifleman, 4);
    // The stranger's blueprint is in neither entry, so the recount must give {4, 0} although five
    // members are present.
    Add(sim.blueprints.Make("stranger", {}), 1);
    EXPECT_EQ(Loadout().GetMaxLoadout(), (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(Loadout().GetTotalLoadoutLimit(), 0);
    Recount();
    EXPECT_EQ(Loadout().GetMaxLoadout(), (std::vector<int32_t>{4, 0}));
    for (int i = 0; i < 2; ++i)
    {
        // With two of the five members gone, at most three riflemen are left. Entry 0 must still
        // read 4 after the next recount, because a recorded maximum does not fall.
        squad->RemoveEntity(*sim.world.GetEntityFromID(squad->GetMemberIDs().front()));
    }
    Add(sergeant, 1);
    Recount();
    EXPECT_EQ(Loadout().GetLoadoutLimit(0), 4);
    EXPECT_EQ(Loadout().GetLoadoutLimit(1), 1);
    // Index 2 is one past the last entry and reads as 0.
    EXPECT_EQ(Loadout().GetLoadoutLimit(2), 0);
    EXPECT_EQ(Loadout().GetTotalLoadoutLimit(), 5);
    EXPECT_NE(Loadout().GetDebugString().find("0 : rifleman max:4\n"), std::string::npos);
}

// Leaders' entries take max_entity_loadout_leaders (20), the others
// max_entity_loadout_nonleaders (21): here twice the leaders and two more of the others.
class LoadoutModifiers final : public BlueprintCostModifiers
{
public:
    float ModifySquadValue(float value, const Squad*, uint32_t index) const override
    {
        return index == 20 ? 2.0f * value : index == 21 ? value + 2.0f : value;
    }
};

TEST_F(SquadLoadoutExtTest, ModifiedLimitsReplaceTheRecordedMaximaForGood)
{
    const PropertyBagGroup* captain = sim.blueprints.Make("captain", {"leader_ext"});
    sim.blueprints.SetSquadLoadout(squadBlueprint, {{4, 4, rifleman}, {1, 1, captain}});
    squad = sim.world.CreateSquad(squadBlueprint, simtest::kPlayerA);
    Add(rifleman, 2);
    Add(captain, 1);
    Recount();
    EXPECT_EQ(Loadout().GetLoadoutLimit(0), 2);
    EXPECT_EQ(Loadout().GetLoadoutLimit(1), 1);
    LoadoutModifiers modifiers;
    BlueprintCostModifiers::Install(&modifiers);
    // The modifier works on the blueprint's max, not on the recorded one: 4 + 2 = 6 for the
    // riflemen, where the recorded 2 would give 4. The captain is a leader and gets 2 * 1 = 2.
    EXPECT_EQ(Loadout().GetLoadoutLimit(0), 6);
    EXPECT_EQ(Loadout().GetLoadoutLimit(1), 2);
    BlueprintCostModifiers::Install(nullptr);
    // Once modified, the blueprint's max (never below the members present) stands.
    EXPECT_EQ(Loadout().GetLoadoutLimit(0), 4);
    EXPECT_EQ(Loadout().GetLoadoutLimit(1), 1);
    EXPECT_EQ(Loadout().GetTotalLoadoutLimit(), 5);
}

TEST_F(SquadLoadoutExtTest, SaveLoadSaveAndForeignCounts)
{
    Add(rifleman, 3);
    Recount();
    const std::vector<uint8_t> saved = simtest::SaveBytes(*squad->GetController());
    ASSERT_FALSE(saved.empty());
    Squad* copy = sim.world.CreateSquad(squadBlueprint, simtest::kPlayerA);
    ASSERT_TRUE(simtest::LoadBytes(*copy->GetController(), saved));
    EXPECT_EQ(
        static_cast<SquadLoadoutExt*>(copy->GetController()->QI(SEXTID_Loadout))->GetMaxLoadout(),
        (std::vector<int32_t>{3, 0}));
    // The second save also covers saved values that GetMaxLoadout does not show.
    EXPECT_EQ(simtest::SaveBytes(*copy->GetController()), saved);

    // A squad whose blueprint has one entry keeps its maxima and warns.
    const PropertyBagGroup* small = sim.SquadBlueprint("small");
    sim.blueprints.SetSquadLoadout(small, {{2, 2, rifleman}});
    Squad* other = sim.world.CreateSquad(small, simtest::kPlayerA);
    // The capture must stand before the load, which is when the warning is written.
    corvanetest::TraceCapture trace;
    ASSERT_TRUE(simtest::LoadBytes(*other->GetController(), saved));
    EXPECT_EQ(
        static_cast<SquadLoadoutExt*>(other->GetController()->QI(SEXTID_Loadout))->GetMaxLoadout(),
        (std::vector<int32_t>{0}));
    EXPECT_EQ(trace.Count("small: Saved loadout has 2 entries, the blueprint 1"), 1u);

    // A cut record fails.
    std::vector<uint8_t> cut(saved.begin(), saved.end() - 3);
    EXPECT_FALSE(simtest::LoadBytes(*copy->GetController(), cut));
}
}  // namespace
