// Letting squads out of holds: a bunker lets the squads of the ordering player out one at a time
// with its pauses; a transport squad orders its vehicle to unload once per unload, absorbs only a
// repeated unload order and can be stopped mid-unload.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

#include "engine/corvane/command/customdatarecord.h"
#include "engine/corvane/command/singletargetdata.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/state/savedmembers.h"
#include "game/gamemod/simulation/extensions/holdableext.h"
#include "game/gamemod/simulation/extensions/squadholdableext.h"
#include "game/gamemod/simulation/hold/holdslot.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/savebytes.h"
#include "game/gamemod/simulation/states/squadstateholdunload.h"
#include "game/gamemod/simulation/states/squadstateunload.h"
#include "game/gamemod/simulation/states/stateholdunload.h"
#include "holdworld.h"

namespace
{
using simtest::kAllyOfA;
using simtest::kPlayerA;

struct HoldUnloadTest : holdtest::HoldWorld, ::testing::Test
{
    void Hold(Entity* hold, Squad* squad)
    {
        GetEntityHoldExt(hold)->LoadSquadImmediately(*squad, false, true);
    }
    // CMD_UnloadSquads to the hold from the player, with a single target when given.
    void UnloadOrder(Entity* hold, uint32_t player, const Target* target = nullptr)
    {
        WorldCommand command(CMD_UnloadSquads, WorldCommand::PT_Immediate, player);
        command.AddReceiver(WorldCommandReceiver::RT_Entity, hold->GetID());
        if (target != nullptr)
        {
            ASSERT_TRUE(SingleTargetData(*target).Write(command));
        }
        sim.world.DoCommand(command);
    }
    void SquadCommand(Squad* squad, uint32_t commandID, const Target* target = nullptr)
    {
        WorldCommand command(commandID, WorldCommand::PT_Immediate, squad->GetOwnerID());
        command.AddReceiver(WorldCommandReceiver::RT_Squad, squad->GetID());
        if (target != nullptr)
        {
            ASSERT_TRUE(SingleTargetData(*target).Write(command));
        }
        sim.world.DoCommand(command);
    }
    static StateHoldUnload* UnloadOf(Entity* hold)
    {
        return dynamic_cast<StateHoldUnload*>(hold->GetController()->QIState(ESID_HoldUnload));
    }
    static bool IsHeld(Entity* hold, Squad* squad)
    {
        return GetEntityHoldExt(hold)->GetHold().IsSquadHeld(squad);
    }
    static int32_t SquadStateOf(Squad* squad)
    {
        const BaseState* state = squad->GetController()->GetStateProcessor().GetCurrentState();
        return state != nullptr ? state->GetStateID() : -1;
    }
    static const UnloadData& PayloadOf(Squad* squad)
    {
        return dynamic_cast<const SquadStateUnload*>(
                   squad->GetController()->QIState(SquadStateUnload::kStateID))
            ->GetPayload();
    }
    // Steps until the squad's own unload has ended (at most `ticks`).
    void StepWhileUnloading(Squad* squad, int ticks)
    {
        for (int tick = 0; tick < ticks && SquadStateOf(squad) == SquadStateUnload::kStateID;
             ++tick)
        {
            Step();
        }
    }
    // A vehicle hold (no posture, no structure) and a transport squad of one of them.
    Squad* Transport(float x, float z)
    {
        const PropertyBagGroup* truck =
            sim.blueprints.Make("ebps\\truck", {"hold_ext", "moving_ext", "health_ext"});
        sim.blueprints.SetValue(truck, "moving_ext", "speed_max", 5.0f);
        sim.blueprints.SetValue(truck, "moving_ext", "rotation_rate", 3.0f);
        auto info = std::make_unique<HoldExtInfo>();
        info->acceptableTypes.push_back(0);
        info->revertOwnership = false;
        info->numSlots = 12;
        holdtest::Mutable(truck).AddBag(HoldExtInfo::kKey, std::move(info));
        auto health = std::make_unique<HealthExtInfo>();
        health->hitpoints = 300.0f;
        // The maximum hit points are read through the blueprint access: both carry them.
        sim.blueprints.SetValue(truck, "health_ext", "hitpoints", health->hitpoints);
        holdtest::Mutable(truck).AddBag(HealthExtInfo::kKey, std::move(health));
        return sim.SpawnSquad(sim.SquadBlueprint("sbps\\truck"), truck, kPlayerA, 1, x, z);
    }
};

TEST_F(HoldUnloadTest, TheBunkerLetsItsSquadsOutOneAtATimeWithAPausePerEntity)
{
    Entity* bunker = Bunker({holdtest::Marker(0, 0.0f, -3.0f, true)}, "bunker",
                            [](HoldExtInfo& info) { info.numSlots = 12; });
    Squad* five = MakeSquad(5, 10.0f);
    Squad* two = MakeSquad(2, 20.0f);
    Hold(bunker, five);
    Hold(bunker, two);
    ASSERT_TRUE(IsHeld(bunker, five) && IsHeld(bunker, two));
    Step();  // held since before this tick: ready to leave

    UnloadOrder(bunker, kPlayerA);
    StateHoldUnload* state = UnloadOf(bunker);
    ASSERT_NE(state, nullptr);
    ASSERT_TRUE(state->IsActive());
    EXPECT_FALSE(IsHeld(bunker, five)) << "the first squad leaves as the state begins";
    EXPECT_TRUE(IsHeld(bunker, two));
    EXPECT_EQ(state->GetSquadsToUnload().size(), 2u);
    EXPECT_EQ(state->GetWaitingSquads(), std::vector<uint32_t>{two->GetID()});
    EXPECT_EQ(state->GetTicksToWait(), 30) << "6 per entity of the squad of five";
    EXPECT_TRUE(GetEntityHoldExt(bunker)->GetHold().GetCombatHold().AreAllMembersLeaving(*two))
        << "the waiting squad's members are marked leaving at once";

    // A second order while the unload runs is refused and changes nothing.
    UnloadOrder(bunker, kPlayerA);
    EXPECT_TRUE(state->IsActive());
    EXPECT_EQ(state->GetTicksToWait(), 30);
    EXPECT_EQ(state->GetWaitingSquads().size(), 1u);

    Step(29);
    EXPECT_TRUE(IsHeld(bunker, two)) << "29 ticks after the squad of five";
    Step();
    EXPECT_FALSE(IsHeld(bunker, two)) << "30 ticks after it";
    EXPECT_EQ(state->GetTicksToWait(), 12);
    Step();
    EXPECT_FALSE(state->IsActive()) << "nobody left to wait for";
}

// Loading, each member remembers the entrance nearest its squad; the way out takes the first
// member's (which it forgets), and a squad that remembers none leaves by the first entrance.
TEST_F(HoldUnloadTest, ASquadLeavesByTheEntranceItCameInBy)
{
    Entity* bunker =
        Bunker({holdtest::Marker(0, 0.0f, -3.0f, true), holdtest::Marker(1, 1.0f, 0.0f),
                holdtest::Marker(2, 0.0f, 3.0f, true)},
               "bunker",
               [](HoldExtInfo& info)
               {
                   info.numSlots = 12;
                   info.numSquadSlots = 4;
                   info.thresholdSize = 2.0f;
               });
    struct Case
    {
        const char* name;
        float z;
        bool loads;
        int32_t door;
    };
    const Case cases[] = {
        {"from behind", -20.0f, true, 0},
        {"from the front", 20.0f, true, 2},
        {"never loaded", 20.0f, false, 0},
    };
    for (const Case& c : cases)
    {
        Squad* squad = sim.SpawnSquad(squadBlueprint, soldier, kPlayerA, 2, 0.5f, c.z);
        if (c.loads)
        {
            HoldOf(bunker).AddLoadingSquad(*squad);
        }
        for (size_t i = 0; i < 2; ++i)
        {
            EXPECT_EQ(GetHoldableExt(Member(squad, i))->HasTargetSlot(), c.loads) << c.name;
        }
        const HoldSlot& door = *Slots(bunker).FindSlot(c.door);
        Math::Vector2f out;
        door.GetFacing(out);
        const UnloadData path = GetEntityHoldExt(bunker)->ComputeUnloadPath(*squad, 1, 1.0f, false);
        EXPECT_NEAR(path.pointB.x, door.GetPosition().x + out.x, 1e-4f) << c.name;
        EXPECT_NEAR(path.pointB.z, door.GetPosition().z + out.y, 1e-4f) << c.name;
        EXPECT_FALSE(GetHoldableExt(Member(squad, 0))->HasTargetSlot()) << c.name;
        EXPECT_EQ(GetHoldableExt(Member(squad, 1))->HasTargetSlot(), c.loads) << c.name;
        if (c.loads)
        {
            // The remembered entrance goes into the saved game and comes back.
            EntityController& keeper = *Member(squad, 1)->GetController();
            const std::vector<uint8_t> bytes = simtest::SaveBytes(keeper);
            ASSERT_NE(GetHoldableExt(Member(squad, 1))->TakeTargetSlot(), nullptr);
            ASSERT_TRUE(simtest::LoadBytes(keeper, bytes));
            EXPECT_EQ(GetHoldableExt(Member(squad, 1))->TakeTargetSlot(), &door);
            ASSERT_TRUE(simtest::LoadBytes(keeper, bytes));
            EXPECT_EQ(simtest::SaveBytes(keeper), bytes);
            HoldOf(bunker).RemoveLoadingSquad(*squad);
        }
    }
}

TEST_F(HoldUnloadTest, OrdersThatNameNothingTheHoldHoldsForThePlayerUnloadNothing)
{
    Entity* bunker = FourSlotBunker();
    Squad* squad = MakeSquad(3);
    Step();
    UnloadOrder(bunker, kPlayerA);
    EXPECT_FALSE(UnloadOf(bunker)->IsActive()) << "an empty hold refuses the order";

    Hold(bunker, squad);
    Step();
    Target other;
    other.SetSquad(*MakeSquad(1, 30.0f));
    UnloadOrder(bunker, kPlayerA, &other);
    EXPECT_FALSE(UnloadOf(bunker)->IsActive()) << "a squad the hold does not hold";

    // Player A's squad named by its ally: taken, but nothing of the ally's is inside.
    Target named;
    named.SetSquad(*squad);
    UnloadOrder(bunker, kAllyOfA, &named);
    StateHoldUnload* state = UnloadOf(bunker);
    ASSERT_TRUE(state->IsActive());
    EXPECT_TRUE(state->GetWaitingSquads().empty());
    Step();
    EXPECT_FALSE(state->IsActive());
    EXPECT_TRUE(IsHeld(bunker, squad)) << "another player's squad stays inside";
}

TEST_F(HoldUnloadTest, TheUnloadStateSavesAndLoadsItsListsByteForByte)
{
    Entity* bunker = Bunker({holdtest::Marker(0, 0.0f, -3.0f, true)}, "bunker",
                            [](HoldExtInfo& info) { info.numSlots = 12; });
    Squad* one = MakeSquad(2, 10.0f);
    Squad* other = MakeSquad(2, 20.0f);
    Hold(bunker, one);
    Hold(bunker, other);
    Step();
    UnloadOrder(bunker, kPlayerA);
    StateHoldUnload* state = UnloadOf(bunker);
    const std::vector<uint8_t> saved = state->SaveMembers();
    ASSERT_FALSE(saved.empty());
    StateHoldUnload copy(*bunker->GetController());
    ASSERT_TRUE(copy.RestoreMembers(saved));
    EXPECT_EQ(copy.GetWaitingSquads(), state->GetWaitingSquads());
    EXPECT_EQ(copy.GetTicksToWait(), state->GetTicksToWait());
    // Truncated or padded bytes are refused and change nothing.
    std::vector<uint8_t> shorter(saved.begin(), saved.end() - 1);
    std::vector<uint8_t> longer = saved;
    longer.push_back(0);
    StateHoldUnload fresh(*bunker->GetController());
    EXPECT_FALSE(fresh.RestoreMembers(shorter));
    EXPECT_FALSE(fresh.RestoreMembers(longer));
    EXPECT_TRUE(fresh.GetWaitingSquads().empty());
    EXPECT_EQ(fresh.GetTicksToWait(), 0);
}

TEST_F(HoldUnloadTest, ATransportOrdersItsVehicleOnceAndCanBeStoppedMidUnload)
{
    Squad* transport = Transport(0.0f, 0.0f);
    Entity* truck = Member(transport, 0);
    Squad* first = MakeSquad(3, 10.0f);
    Squad* second = MakeSquad(3, 20.0f);
    Hold(truck, first);
    Hold(truck, second);
    ASSERT_TRUE(IsHeld(truck, first) && IsHeld(truck, second));
    Step();

    SquadCommand(transport, SCMD_UnloadSquads);
    ASSERT_EQ(SquadStateOf(transport), SquadStateHoldUnload::kStateID);
    const auto* squadState = dynamic_cast<const SquadStateHoldUnload*>(
        transport->GetController()->QIState(SquadStateHoldUnload::kStateID));
    for (int tick = 0; tick < 10 && IsHeld(truck, first); ++tick)
    {
        Step();
    }
    ASSERT_FALSE(IsHeld(truck, first));
    EXPECT_TRUE(IsHeld(truck, second));
    // A vehicle that is a squad member, neither posture nor structure, pauses 10 ticks after
    // any squad, whatever its size.
    EXPECT_GE(UnloadOf(truck)->GetTicksToWait(), 9);
    EXPECT_LE(UnloadOf(truck)->GetTicksToWait(), 10);

    // A repeated unload order is absorbed; the vehicle is not ordered again.
    SquadCommand(transport, SCMD_UnloadSquads);
    EXPECT_EQ(SquadStateOf(transport), SquadStateHoldUnload::kStateID);
    Step(3);
    EXPECT_EQ(squadState->GetHoldUnloadState().GetOrderCount(), 1u)
        << "one order while the vehicle's own unload runs";
    EXPECT_TRUE(IsHeld(truck, second));

    // A stop order takes its normal path.
    SquadCommand(transport, SCMD_Stop);
    EXPECT_NE(SquadStateOf(transport), SquadStateHoldUnload::kStateID);
    EXPECT_FALSE(squadState->IsActive());
}

TEST_F(HoldUnloadTest, ATransportWithoutPassengersOfThePlayerRefusesOrFinishesAtOnce)
{
    Squad* transport = Transport(0.0f, 0.0f);
    SquadCommand(transport, SCMD_UnloadSquads);
    EXPECT_NE(SquadStateOf(transport), SquadStateHoldUnload::kStateID)
        << "a transport holding nobody takes no unload order";

    Entity* truck = Member(transport, 0);
    Squad* passengers = MakeSquad(2, 10.0f);
    Hold(truck, passengers);
    Step();
    // Position targets naming nobody of the transport's player in particular: the position
    // alone, so every squad of the ordering player; an ally's order finds nothing of its own.
    WorldCommand command(SCMD_UnloadSquads, WorldCommand::PT_Immediate, kAllyOfA);
    command.AddReceiver(WorldCommandReceiver::RT_Squad, transport->GetID());
    Target there;
    there.SetPosition({5.0f, 0.0f, 5.0f});
    ASSERT_TRUE(SingleTargetData(there).Write(command));
    sim.world.DoCommand(command);
    const auto* squadState = dynamic_cast<const SquadStateHoldUnload*>(
        transport->GetController()->QIState(SquadStateHoldUnload::kStateID));
    for (int tick = 0; tick < 200 && squadState->IsActive(); ++tick)
    {
        Step();
    }
    EXPECT_FALSE(squadState->IsActive());
    EXPECT_EQ(squadState->GetHoldUnloadState().GetOrderCount(), 0u) << "no member claimed";
    EXPECT_TRUE(IsHeld(truck, passengers));
}

// A squad the hold lets out is ordered out by the hold itself: from the inner side of the first
// entrance's threshold to its outer side and 6 beyond, one member per "unload_seconds"; it walks
// out there and its hold is cleared. A squad its own player orders out runs that order as given
// and gets no second one from the hold.
TEST_F(HoldUnloadTest, TheHoldOrdersTheSquadsItLetsOutThroughItsFirstEntrance)
{
    Entity* bunker =
        Bunker({holdtest::Marker(1, -1.5f, -3.0f), holdtest::Marker(0, 0.0f, 3.0f, true)}, "bunker",
               [](HoldExtInfo& info)
               {
                   info.thresholdSize = 2.0f;
                   info.unloadTime = 4;
               });
    Squad* squad = MakeSquad(3);
    Hold(bunker, squad);
    Step();
    UnloadOrder(bunker, kPlayerA);
    ASSERT_EQ(SquadStateOf(squad), SquadStateUnload::kStateID);
    EXPECT_FALSE(IsHeld(bunker, squad));
    EXPECT_EQ(GetSquadHoldableExt(squad)->GetHoldableState(), SquadHoldableExt::HS_Unloading);
    const HoldSlot* entrance = nullptr;
    for (const auto& slot : GetEntityHoldExt(bunker)->GetHold().GetSlots().GetSlots())
    {
        entrance =
            entrance == nullptr && slot->GetType() == HoldSlot::ST_Entrance ? slot.get() : entrance;
    }
    ASSERT_NE(entrance, nullptr);
    const Math::Vector3f p = entrance->GetPosition();
    Math::Vector2f d;
    entrance->GetFacing(d);
    const UnloadData payload = PayloadOf(squad);
    const float along[] = {-1.0f, 1.0f, 7.0f};  // point A, point B, destination
    const Math::Vector3f* points[] = {&payload.pointA, &payload.pointB, &payload.destination};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(points[i]->x, p.x + d.x * along[i], 1e-4f) << i;
        EXPECT_NEAR(points[i]->z, p.z + d.y * along[i], 1e-4f) << i;
    }
    EXPECT_EQ(payload.staggerTicks, 4);
    EXPECT_FALSE(payload.instant) << "a building's squads walk out of its door";
    StepWhileUnloading(squad, 400);
    EXPECT_NE(SquadStateOf(squad), SquadStateUnload::kStateID);
    EXPECT_FALSE(GetSquadHoldableExt(squad)->HasHoldEntity());
    for (uint32_t id : squad->GetMemberIDs())
    {
        // Carried across the threshold (this world's plain movers walk no further).
        const Math::Vector3f at = sim.world.GetEntityFromID(id)->GetPosition();
        EXPECT_GT((at.x - p.x) * d.x + (at.z - p.z) * d.y, 0.5f) << "out of the door: " << id;
    }

    // Ordered out by its player: the player's way, not the hold's.
    Squad* other = MakeSquad(2, 20.0f);
    Hold(bunker, other);
    Step();
    UnloadData own;
    own.pointA = {0.0f, 0.0f, 1.0f};
    own.pointB = {0.0f, 0.0f, 4.0f};
    own.destination = {0.0f, 0.0f, 12.0f};
    WorldCommand command(SCMD_Unload, WorldCommand::PT_Immediate, kPlayerA);
    command.AddReceiver(WorldCommandReceiver::RT_Squad, other->GetID());
    ASSERT_TRUE(PackCustomData(command, own));
    sim.world.DoCommand(command);
    ASSERT_EQ(SquadStateOf(other), SquadStateUnload::kStateID);
    EXPECT_FALSE(IsHeld(bunker, other)) << "let out as its order starts";
    EXPECT_EQ(PayloadOf(other).destination.z, 12.0f);
    StepWhileUnloading(other, 400);
    EXPECT_NE(SquadStateOf(other), SquadStateUnload::kStateID);
    EXPECT_FALSE(GetSquadHoldableExt(other)->HasHoldEntity());
}

// A transport's squads go out at once: the hold's order teleports them past its side.
TEST_F(HoldUnloadTest, ATransportsSquadsAreOrderedOutAtOnce)
{
    Squad* transport = Transport(0.0f, 0.0f);
    Entity* truck = Member(transport, 0);
    Squad* passengers = MakeSquad(2, 10.0f);
    Hold(truck, passengers);
    Step();
    SquadCommand(transport, SCMD_UnloadSquads);
    for (int tick = 0; tick < 10 && SquadStateOf(passengers) != SquadStateUnload::kStateID; ++tick)
    {
        Step();
    }
    ASSERT_EQ(SquadStateOf(passengers), SquadStateUnload::kStateID);
    const UnloadData payload = PayloadOf(passengers);
    EXPECT_TRUE(payload.instant);
    EXPECT_NEAR(payload.destination.x, truck->GetPosition().x + 6.0f, 1e-4f)
        << "without an entrance: from the hold along +x";
    StepWhileUnloading(passengers, 200);
    for (uint32_t id : passengers->GetMemberIDs())
    {
        EXPECT_GT(sim.world.GetEntityFromID(id)->GetPosition().x, truck->GetPosition().x + 3.0f);
    }
}
}  // namespace
