#include "game/gamemod/simulation/states/stategarrison.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/gamemod/simulation/dynamics/straightlinedynamics.h"
#include "game/gamemod/simulation/extensions/holdableext.h"
#include "game/gamemod/simulation/hold/holdslot.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "holdworld.h"

namespace
{
using holdtest::Marker;
using G = StateGarrison;

struct StateGarrisonTest : holdtest::HoldWorld, ::testing::Test
{
    // A bunker with two windows (activation 5 ticks, approach 3) and a squad of one loaded into
    // it; the member sits in limbo or at a window after a few ticks.
    void LoadOne(int32_t activation = 5,
                 std::vector<SlotMarker> markers = {Marker(0, -1.0f, 3.0f), Marker(1, 1.0f, 3.0f)})
    {
        bunker = Bunker(std::move(markers), "bunker",
                        [activation](HoldExtInfo& i) { i.activationTime = activation; });
        squad = MakeSquad(1);
        member = Member(squad, 0);
        GetEntityHoldExt(bunker)->LoadSquadImmediately(*squad, false, false);
        garrison = G::Of(member);
        ASSERT_NE(garrison, nullptr);
    }
    GarrisonLoadData LoadData() const
    {
        GarrisonLoadData data;
        data.hold.SetEntity(*bunker);
        data.pointA = {0.0f, 0.0f, 3.0f};
        data.pointB = {0.0f, 0.0f, 6.0f};
        data.destination = {0.0f, 0.0f, 12.0f};
        return data;
    }
    SlotData Slot(int32_t id) const
    {
        SlotData data;
        data.target.SetEntity(*bunker);
        data.slotID = id;
        return data;
    }
    // The internal states passed at tick ends, each once in a row.
    std::vector<int32_t> Trace(int ticks)
    {
        std::vector<int32_t> states;
        for (int i = 0; i < ticks; ++i)
        {
            Step();
            const int32_t now = garrison->GetCurrentState();
            if (states.empty() || states.back() != now)
            {
                states.push_back(now);
            }
        }
        return states;
    }

    Entity* bunker = nullptr;
    Squad* squad = nullptr;
    Entity* member = nullptr;
    G* garrison = nullptr;
};

TEST_F(StateGarrisonTest, APayloadOfKind22Or23IsTakenWhateverTheCommand)
{
    LoadOne();
    std::unique_ptr<WorldCommand> stop = WorldDoCommandEntity(CMD_Stop, false, nullptr, *member);
    EXPECT_FALSE(garrison->AcceptsCommand(stop.get()));
    ASSERT_TRUE(PackCustomData(*stop, Slot(0)));
    EXPECT_TRUE(garrison->AcceptsCommand(stop.get())) << "the payload kind decides";
    std::unique_ptr<WorldCommand> load = WorldDoCommandEntity(CMD_Load, false, nullptr, *member);
    ASSERT_TRUE(PackCustomData(*load, LoadData()));
    EXPECT_FALSE(garrison->AcceptsCommand(load.get())) << "already in that hold";
    EXPECT_FALSE(garrison->AcceptsCommand(nullptr));
}

TEST_F(StateGarrisonTest, ALoadForAMemberInsideKeepsItsSlotAndTakesTheNewValues)
{
    LoadOne();
    Step(15);
    ASSERT_EQ(garrison->GetLastKnownState(), G::STATE_INSLOT);
    const HoldSlot* seat = garrison->GetCurrentSlot();
    ASSERT_NE(seat, nullptr);
    GarrisonLoadData data = LoadData();
    data.ticks = 7;
    EXPECT_TRUE(garrison->HandleLoadCommand(data, CMD_Load));
    EXPECT_EQ(garrison->GetCurrentSlot(), seat);
    EXPECT_EQ(garrison->GetLastKnownState(), G::STATE_INSLOT);
    EXPECT_EQ(garrison->GetTicksLeft(), 7);
    EXPECT_FLOAT_EQ(garrison->GetMoveTo().z, 12.0f);
    // A hold that is gone or not spawned changes nothing.
    GarrisonLoadData nowhere;
    EXPECT_FALSE(garrison->HandleLoadCommand(nowhere, CMD_Load));
    EXPECT_EQ(garrison->GetTicksLeft(), 7);
}

TEST_F(StateGarrisonTest, SlotOrders)
{
    LoadOne();
    Step(15);
    const int32_t seat = garrison->GetCurrentSlot()->GetSlotID();
    const int32_t other = 1 - seat;
    struct Case
    {
        const char* what;
        uint32_t command;
        int32_t slot;
        bool disableFirst;
        int32_t next;     // -1 none
        int32_t current;  // -1 none
    };
    const Case cases[] = {
        {"to the other window", CMD_MoveToSlot, other, false, other, seat},
        {"to its own window clears the pending one", CMD_MoveToSlot, seat, false, -1, seat},
        {"again to the other", CMD_MoveToSlot, other, false, other, seat},
        {"an unknown slot clears it", CMD_MoveToSlot, 9, false, -1, seat},
        {"a disabled slot is refused", CMD_MoveToSlot, other, true, -1, seat},
        // A slot that is disabled ejects its occupants: moving away from it still lets go.
        {"away from its own window once disabled", CMD_MoveAwayFromSlot, seat, true, -1, -1},
        {"away from its own window", CMD_MoveAwayFromSlot, seat, false, -1, -1},
    };
    for (const Case& c : cases)
    {
        if (c.disableFirst)
        {
            GetEntityHoldExt(bunker)->GetHold().GetSlots().FindSlot(c.slot)->DisableFor(50);
        }
        EXPECT_TRUE(garrison->HandleSlotCommand(Slot(c.slot), c.command)) << c.what;
        const HoldSlot* next = garrison->GetNextSlot();
        const HoldSlot* current = garrison->GetCurrentSlot();
        EXPECT_EQ(next != nullptr ? next->GetSlotID() : -1, c.next) << c.what;
        EXPECT_EQ(current != nullptr ? current->GetSlotID() : -1, c.current) << c.what;
        EXPECT_EQ(garrison->GetCombatSlotID(), c.slot) << c.what;
    }
}

TEST_F(StateGarrisonTest, AnUnloadFromASlotGoesOutThroughLimbo)
{
    LoadOne();
    Step(15);
    ASSERT_EQ(garrison->GetLastKnownState(), G::STATE_INSLOT);
    GarrisonLoadData data = LoadData();
    data.ticks = 2;
    Order(member, CMD_Unload, data);
    const std::vector<int32_t> states = Trace(60);
    const std::vector<int32_t> expected = {G::STATE_MOVEFROMSLOT, G::STATE_LIMBO, G::STATE_UNLOAD,
                                           G::STATE_UNLOADING, G::STATE_MOVE};
    ASSERT_GE(states.size(), expected.size());
    EXPECT_EQ(std::vector<int32_t>(states.begin(), states.begin() + 5), expected);
}

TEST_F(StateGarrisonTest, ATeleportUnloadWaitsInsideOneUpdate)
{
    LoadOne(5, {Marker(0, 0.0f, -3.0f, true)});  // an entrance only: the member stays in limbo
    Step(3);
    ASSERT_EQ(garrison->GetLastKnownState(), G::STATE_LIMBO);
    GarrisonLoadData data = LoadData();
    data.useTeleport = true;
    Order(member, CMD_Unload, data);
    std::vector<int32_t> states = Trace(6);
    ASSERT_GE(states.size(), 3u);
    EXPECT_EQ(states[0], G::STATE_UNLOAD);
    EXPECT_EQ(states[1], G::STATE_UNLOADING);
    EXPECT_EQ(states[2], G::STATE_MOVE);
    // Teleported to the destination, not walked from point A.
    EXPECT_NEAR(member->GetPosition().x, 0.0f, 1.0f);
    EXPECT_NEAR(member->GetPosition().z, 12.0f, 1.0f);
}

TEST_F(StateGarrisonTest, TheLoadWaitRunsItsTicksAndAZeroWaitCarriesInOnTheFirstUpdate)
{
    // A member outside walks to the destination, waits and is carried in. STATE_LOAD has its
    // first update in the tick the walk ends, so it is seen at the end of `wait` ticks; a zero
    // wait goes on to STATE_LOADING on that first update, within the tick.
    struct Case
    {
        int32_t wait;
        std::vector<int32_t> states;  // the tick ends up to the carrying in, each once in a row
    };
    const Case cases[] = {{0, {G::STATE_MOVE, G::STATE_LOADING}},
                          {1, {G::STATE_MOVE, G::STATE_LOAD, G::STATE_LOADING}},
                          {4, {G::STATE_MOVE, G::STATE_LOAD, G::STATE_LOADING}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.wait);
        const float x = 20.0f * static_cast<float>(c.wait);
        bunker =
            Bunker({Marker(0, 0.0f, -3.0f, true)}, "bunker" + std::to_string(c.wait), nullptr, x);
        squad = MakeSquad(1, x + 4.0f);
        member = Member(squad, 0);
        garrison = G::Of(member);
        GarrisonLoadData data;
        data.hold.SetEntity(*bunker);
        data.pointA = bunker->GetPosition();
        data.destination = bunker->GetPosition() + Math::Vector3f{0.0f, 0.0f, 5.0f};
        data.ticks = c.wait;
        Order(member, CMD_Load, data);
        ASSERT_TRUE(garrison->IsActive());
        std::vector<int32_t> states;
        int32_t inLoad = 0;
        for (int tick = 0; tick < 300 && (states.empty() || states.back() != G::STATE_LOADING);
             ++tick)
        {
            Step();
            const int32_t now = garrison->GetCurrentState();
            inLoad += now == G::STATE_LOAD ? 1 : 0;
            if (states.empty() || states.back() != now)
            {
                states.push_back(now);
            }
        }
        EXPECT_EQ(inLoad, c.wait);
        EXPECT_EQ(states, c.states);
    }
}

TEST_F(StateGarrisonTest, LimboHidesTheMemberAndTheApproachLastsAtLeastOneTick)
{
    // The only window is disabled, so the member waits in limbo until it opens.
    LoadOne(0, {Marker(0, 0.0f, 3.0f)});
    HoldSlot& window = *GetEntityHoldExt(bunker)->GetHold().GetSlots().FindSlot(0);
    window.DisableFor(100);
    GetHoldableExt(member)->ClearSlot();
    Step(2);
    ASSERT_EQ(garrison->GetCurrentState(), G::STATE_LIMBO);
    EXPECT_FALSE(member->HasEntityFlag(Entity::EF_Visible)) << "flag 0x04 cleared in limbo";
    window.SetState(HoldSlot::SS_Enabled);
    int32_t approachTicks = -1;
    for (int i = 0; i < 5 && approachTicks < 0; ++i)
    {
        const int32_t before = static_cast<int32_t>(sim.world.GetTick());
        Step();
        if (garrison->GetCurrentState() == G::STATE_MOVETOSLOT)
        {
            approachTicks = garrison->GetOverride().GetEndTick() - before;
            EXPECT_TRUE(member->HasEntityFlag(Entity::EF_Visible)) << "set again leaving limbo";
        }
    }
    EXPECT_EQ(approachTicks, 1) << "activation 0 still takes one tick";
    Step(2);
    EXPECT_EQ(garrison->GetLastKnownState(), G::STATE_INSLOT);
}
}  // namespace

namespace
{
TEST_F(StateGarrisonTest, ASavedGarrisonReadsBackToTheSameBytesAndRefusesAShortRecord)
{
    LoadOne(5, {holdtest::Marker(0, 0.0f, -3.0f, true)});
    Step(3);
    ASSERT_EQ(garrison->GetCurrentState(), G::STATE_LIMBO);
    const std::vector<uint8_t> saved = garrison->SaveMembers();
    ASSERT_FALSE(saved.empty());
    const G::LoadOperation operation = static_cast<G::LoadOperation>(garrison->GetLoadOperation());
    EXPECT_FALSE(garrison->RestoreMembers(std::span<const uint8_t>(saved).first(saved.size() - 1)));
    EXPECT_TRUE(garrison->RestoreMembers(saved));
    EXPECT_EQ(garrison->SaveMembers(), saved);
    EXPECT_EQ(garrison->GetLoadOperation(), operation);
    EXPECT_EQ(garrison->GetHold(), bunker);
    // A loaded member's dynamics hold no override yet: it goes back in at once, before the
    // dynamics' first step would move the member as if it were free.
    StraightLineDynamics::OfMover(*member->GetController())->SetDynamicsOverride(nullptr);
    ASSERT_FALSE(garrison->HasGarrisonOverrideInstalled());
    garrison->OnRestored();
    EXPECT_TRUE(garrison->HasGarrisonOverrideInstalled()) << "limbo keeps its override";
}
}  // namespace

namespace
{
TEST_F(StateGarrisonTest, AMemberPutOutOfTheHoldIsLetGoByItsGarrisonState)
{
    LoadOne(5, {holdtest::Marker(0, 0.0f, -3.0f, true)});
    Step(3);
    ASSERT_EQ(garrison->GetCurrentState(), G::STATE_LIMBO);
    ASSERT_FALSE(member->HasEntityFlag(Entity::EF_Visible));
    GetEntityHoldExt(bunker)->EjectAll(bunker->GetPosition());  // out at once, no walk
    Step(2);
    EXPECT_FALSE(garrison->IsActive());
    EXPECT_EQ(garrison->GetHold(), nullptr);
    EXPECT_EQ(garrison->GetLastKnownState(), G::STATE_MOVE);
    EXPECT_TRUE(member->HasEntityFlag(Entity::EF_Visible));
    EXPECT_FALSE(garrison->HasGarrisonOverrideInstalled());
}
}  // namespace

namespace
{
// An instant load of a squad orders each member inside itself: by the time the hold has the
// squad, every member's garrison state runs in limbo in that hold, before any step.
TEST_F(StateGarrisonTest, AnInstantLoadPutsEveryMemberInLimboBeforeAnyStep)
{
    bunker = Bunker({Marker(0, -1.0f, 3.0f)}, "bunker");
    squad = MakeSquad(3);
    GetEntityHoldExt(bunker)->LoadSquadImmediately(*squad, false, false);
    ASSERT_TRUE(GetEntityHoldExt(bunker)->IsSquadHeld(*squad));
    for (uint32_t id : squad->GetMemberIDs())
    {
        const G* state = G::Of(sim.world.GetEntityFromID(id));
        ASSERT_NE(state, nullptr);
        EXPECT_TRUE(state->IsActive()) << id;
        EXPECT_EQ(state->GetCurrentState(), G::STATE_LIMBO) << id;
        EXPECT_EQ(state->GetHold(), bunker) << id;
    }
}
}  // namespace
