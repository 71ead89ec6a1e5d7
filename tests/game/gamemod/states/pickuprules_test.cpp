// The squad pickup state: a squad walks to a dropped weapon, its leader takes it and the item's
// grant makes a member wear it; an item in reach starts the pickup at once; an item taken by
// another squad ends the state; the hand-over distance is the two sizes added.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/combatblueprints.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/extensions/squadformationext.h"
#include "game/gamemod/simulation/extensions/squadwargearext.h"
#include "game/gamemod/simulation/extensions/wargeardropext.h"
#include "game/gamemod/simulation/extensions/wargearext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/formationbag.h"
#include "game/gamemod/simulation/propertybags/wargear.h"
#include "game/gamemod/simulation/propertybags/wargeardropextinfo.h"
#include "game/gamemod/simulation/propertybags/wargearextinfo.h"
#include "game/gamemod/simulation/queries/squadleaderqueries.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemod/simulation/states/squadstatepickup.h"

namespace
{
// The item's grant: the receiving squad equips it.
class EquipKitAction final : public ActionInfo
{
public:
    // Reads no attributes; the fixture sets the kit directly.
    bool Load(AttributesInterface&) override { return true; }
    // Works on the target's squad and ignores the owner. A squad without the wargear extension is
    // passed over, and null is returned because nothing is left to run after the equip.
    std::unique_ptr<Action> Execute(const ConstOwnerPointer&, const Target& target,
                                    const ActionExecuteContext&) const override
    {
        if (SquadWargearExt* list = QuerySquadWargearExt(target.GetSquad()))
        {
            list->Equip(kit);
        }
        return nullptr;
    }
    // Not owned. The fixture points it at a group that it keeps alive itself.
    const PropertyBagGroup* kit = nullptr;
};

class PickupTest : public ::testing::Test
{
protected:
    PickupTest()
    {
        sim.world.GetCollisionSystem().SetPlayArea(256.0f, 256.0f);
        const PropertyBagGroup* flamer = weapons.Make("weapons\\flamer", 30.0f, 5, 40.0f);
        auto group = std::make_unique<PropertyBagGroup>("wargear\\flamer", "wargear\\flamer",
                                                        Wargear::kGroupType, 1);
        auto bag = std::make_unique<Wargear>();
        bag->kind = kWargearWeapon;
        bag->weapons = {flamer};
        bag->leaderEquipType = kWargearNoLeader;
        // The links run both ways: the grant points at the kit, and the kit's bag lists the grant.
        // Both belong to the fixture, so neither may be replaced while the world is in use.
        grant.kit = group.get();
        bag->onGrantEntityActions = {&grant};
        group->AddBag(Wargear::kKey, std::move(bag));
        group->SetLoadComplete();
        // Taken before the owner moves into the vector. The group itself stays at its address,
        // even when the vector grows.
        flamerKit = group.get();
        wargearGroups.push_back(std::move(group));
        soldier = simtest::MakeCombatUnit(sim.blueprints, "soldier", 100.0f,
                                          {{simtest::TestWeaponBlueprints::Entry(flamer)}}, nullptr,
                                          {"wargear_ext", "moving_ext"});
        sim.blueprints.SetValue(soldier, "moving_ext", "speed_max", 5.0f);
        // The helpers hand out const blueprints, so the const is cast away to add the bag, before
        // any entity is spawned from the blueprint.
        const_cast<PropertyBagGroup&>(*soldier).AddBag(WargearExtInfo::kKey,
                                                       std::make_unique<WargearExtInfo>());
        dropBlueprint = sim.blueprints.Make("ebps/wargear_drop", {"wargear_drop_ext"});
        const_cast<PropertyBagGroup&>(*dropBlueprint)
            .AddBag(WargearDropExtInfo::kKey, std::make_unique<WargearDropExtInfo>());
        squadBlueprint = sim.SquadBlueprint("sbps/soldiers");
    }

    Entity* Drop(float x, float z)
    {
        Entity* drop = sim.Spawn(dropBlueprint, Player::InvalidID, x, z);
        // The drop belongs to no player and holds nothing until this call, so the kit is set
        // before any squad is sent to it.
        WargearDropExt::Of(*drop)->SetWargear(flamerKit);
        return drop;
    }
    void Pickup(const Squad& squad, const Entity& item)
    {
        std::unique_ptr<WorldCommand> order = WorldDoCommandSquad(
            SCMD_Pickup, false, sim.world.GetPlayerFromID(squad.GetOwnerID()), squad);
        Target target;
        target.SetEntity(item);
        // The target must be packed before the order is issued. On failure ASSERT leaves this
        // helper without issuing it, and the calling test goes on.
        ASSERT_TRUE(SetCommandSingleTargetData(*order, target));
        sim.world.DoCommand(*order);
    }
    static const SquadStatePickup* PickupState(const Squad& squad)
    {
        // Finds the state by its id, whether or not the squad is running it. The tests pair it
        // with RunningState where they need to know that the pickup is under way.
        return dynamic_cast<const SquadStatePickup*>(squad.GetController()->QIState(SSID_Pickup));
    }
    static int32_t RunningState(const Squad& squad)
    {
        const BaseState* state = squad.GetController()->GetStateProcessor().GetCurrentState();
        // -1 stands for a squad with no current state, so a check that the pickup has ended also
        // passes for an idle squad.
        return state != nullptr ? state->GetStateID() : -1;
    }
    bool Wears(const Squad& squad) const
    {
        for (uint32_t id : squad.GetMemberIDs())
        {
            // One wearer is enough. The extension is used without a null check, which holds
            // because each squad here is made of the soldier blueprint with its wargear_ext.
            if (WargearExt::Of(*sim.world.GetEntityFromID(id))->IsWearing(flamerKit))
            {
                return true;
            }
        }
        return false;
    }

    // Members are destroyed in reverse order, so the world below goes first, while the grant, the
    // groups and the weapons it refers to still exist.
    EquipKitAction grant;
    std::vector<std::unique_ptr<PropertyBagGroup>> wargearGroups;
    simtest::TestWeaponBlueprints weapons;
    simtest::SimWorld sim;
    const PropertyBagGroup* flamerKit = nullptr;
    const PropertyBagGroup* soldier = nullptr;
    const PropertyBagGroup* dropBlueprint = nullptr;
    const PropertyBagGroup* squadBlueprint = nullptr;
};

TEST_F(PickupTest, ASquadWalksToADroppedWeaponAndAMemberWearsIt)
{
    Squad* squad = sim.SpawnSquad(squadBlueprint, soldier, simtest::kPlayerA, 3, 0.0f, 0.0f);
    Entity* drop = Drop(0.0f, 60.0f);
    const uint32_t dropID = drop->GetID();
    Pickup(*squad, *drop);
    sim.world.Simulate();
    EXPECT_EQ(RunningState(*squad), SSID_Pickup);
    EXPECT_EQ(PickupState(*squad)->GetCurrentState(), SquadStatePickup::STATE_MOVE);
    const WargearDropExt& carried = *WargearDropExt::Of(*drop);
    // At 5 units a second and ten ticks a second, 60 units take about 120 ticks, so 400 leaves
    // ample room. The loop ends as soon as the drop is empty.
    for (int i = 0; i < 400 && carried.GetWargear() != nullptr; ++i)
    {
        sim.world.Simulate();
    }
    EXPECT_EQ(carried.GetWargear(), nullptr) << "taken";
    EXPECT_EQ(sim.world.GetEntityFromID(dropID), drop) << "a lifetime of 0: it stays";
    // Two separate results: the squad's list has the kit, and a member actually wears it.
    EXPECT_TRUE(QuerySquadWargearExt(squad)->HasWargear(flamerKit));
    EXPECT_TRUE(Wears(*squad));
    // The state gets one more tick after the hand-over to end itself.
    sim.world.Simulate();
    EXPECT_NE(RunningState(*squad), SSID_Pickup);
}

TEST_F(PickupTest, AnItemInReachStartsThePickupAndOneTakenByAnotherSquadEndsIt)
{
    Squad* first = sim.SpawnSquad(squadBlueprint, soldier, simtest::kPlayerA, 2, 0.0f, 0.0f);
    Squad* second = sim.SpawnSquad(squadBlueprint, soldier, simtest::kPlayerA, 2, 0.0f, 50.0f);
    // Halfway between the squads, about 25 from each. That counts as in reach, so both start in
    // STATE_PICKUP, while the tests with an item 50 or 60 away start in STATE_MOVE.
    Entity* drop = Drop(0.0f, 25.0f);
    Pickup(*first, *drop);
    Pickup(*second, *drop);
    sim.world.Simulate();
    EXPECT_EQ(PickupState(*first)->GetCurrentState(), SquadStatePickup::STATE_PICKUP);
    EXPECT_EQ(PickupState(*second)->GetCurrentState(), SquadStatePickup::STATE_PICKUP);
    // The other squad takes it first.
    WargearDropExt::Of(*drop)->Pickup(nullptr,
                                      sim.world.GetEntityFromID(second->GetMemberIDs()[0]));
    sim.world.Simulate();
    sim.world.Simulate();
    EXPECT_NE(RunningState(*first), SSID_Pickup);
    EXPECT_FALSE(QuerySquadWargearExt(first)->HasWargear(flamerKit));
    EXPECT_TRUE(QuerySquadWargearExt(second)->HasWargear(flamerKit));
}

TEST_F(PickupTest, TheSquadsFormationFacesTheItemAndLaysItsSpotsAroundIt)
{
    Squad* squad = sim.SpawnSquad(squadBlueprint, soldier, simtest::kPlayerA, 3, 0.0f, 0.0f);
    SquadFormationExt* formation = SquadFormationExt::OfSquad(squad);
    ASSERT_NE(formation, nullptr);
    auto wedge = std::make_unique<PropertyBagGroup>("formation\\wedge", "formation\\wedge",
                                                    BGT_Formation, 1);
    wedge->AddBag(FormationBag::kKey, std::make_unique<FormationBag>());
    wedge->SetLoadComplete();
    // Forcing the wedge makes the formation known in advance, so the group found for the area can
    // be compared with it.
    formation->SetForcedFormation(wedge.get());
    const PropertyBagGroup* wedgeGroup = wedge.get();
    wargearGroups.push_back(std::move(wedge));  // outlives the world
    // The members stand spread out, so the squad's own position is measured here; an offset from
    // the spawn point would give another heading.
    const Math::Vector3f from = GetSquadPosition(*squad);
    // 50 away along (0.6, 0.8): the squad walks there first.
    Entity* drop = Drop(from.x + 30.0f, from.z + 40.0f);
    // No tick is simulated after the order, so the checks below see what entering the state has
    // set up by itself.
    Pickup(*squad, *drop);
    const SquadStatePickup* state = PickupState(*squad);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->GetCurrentState(), SquadStatePickup::STATE_MOVE);
    EXPECT_NEAR(formation->GetHeading().x, 0.6f, 1e-5f);
    // The heading is two-dimensional and its y is the world's z: 40 / 50 = 0.8, as x is 30 / 50 =
    // 0.6.
    EXPECT_NEAR(formation->GetHeading().y, 0.8f, 1e-5f);
    const PropertyBagGroup* chosen = formation->GetFormationGroupForArea({from.x, from.z});
    ASSERT_EQ(chosen, wedgeGroup);
    EXPECT_EQ(state->GetFormation().GetFormationGroup(), chosen);
    // The destination is the item itself, not a copy of its position.
    EXPECT_EQ(state->GetFormation().GetDestination().GetEntity(), drop);
    EXPECT_NEAR(state->GetFormation().GetHeading().x, 0.6f, 1e-5f);
}

TEST(PickupRulesTest, TheLeaderTakesTheItemWithinTheTwoSizesAdded)
{
    // Height does not count: the root of 0.09 + 0.16 is 0.5, whatever the 9 in the middle.
    EXPECT_FLOAT_EQ(SquadStatePickup::HorizontalSize({0.3f, 9.0f, 0.4f}), 0.5f);
    struct Case
    {
        float distance;
        bool takes;
    } cases[] = {{1.4f, true}, {1.5f, true}, {1.6f, false}};
    for (const Case& c : cases)
    {
        // The sizes add up to 0.5 + 1.0 = 1.5, and a distance of exactly 1.5 still takes the item.
        // The positions differ by 5 in height, which must be ignored: counted in, even the 1.4
        // case would be about 5.2 away and fail.
        EXPECT_EQ(SquadStatePickup::IsWithinHandOver({0.0f, 5.0f, 0.0f}, 0.5f,
                                                     {c.distance, 0.0f, 0.0f}, 1.0f),
                  c.takes)
            << c.distance;
    }
}
}  // namespace
