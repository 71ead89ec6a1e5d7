// The shared base of the game's states: ids and names, the sync-token frame, the sibling query,
// the command hand-over and the first internal state.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>

#include "engine/corvane/command/singletargetdata.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/worldcommand.h"
#include "engine/util/crc/crcblock.h"
#include "engine/util/crc/crcentry.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemod/simulation/states/modentitystate.h"
#include "game/gamemod/simulation/states/modsquadcommandprioritizer.h"
#include "game/gamemod/simulation/states/modsquadstate.h"
#include "game/gamemod/simulation/states/squadstatemove.h"
#include "game/gamemod/simulation/states/squadstateweapontransition.h"
#include "game/gamemod/simulation/states/stateids.h"
#include "game/gamemod/simulation/states/statejump.h"

namespace
{
using simtest::kPlayerA;

// A squad state without values of its own, starting where the test says, recording what it is
// handed.
class ProbeSquadState : public ModSquadState
{
public:
    explicit ProbeSquadState(SquadController& controller)
        : ModSquadState(controller, 90, "ProbeSquadState")
    {
        // The ids 0 and 4 leave a gap, so a test can tell an internal state's id from its position
        // in the list.
        AddInternalState(0, 0, IK_Plain, nullptr, "FIRST");
        AddInternalState(4, 0, IK_Plain, nullptr, "LATER");
    }
    int32_t Begin(const WorldCommand* command) override
    {
        // The command's id doubles as the id of the internal state to start in: command 4 starts
        // in LATER, while command 9 names a state that was never added. No command means no start.
        return command == nullptr ? NO_TRANSITION : static_cast<int32_t>(command->GetCommandID());
    }
    bool HandleCommand(const WorldCommand& command, bool queued) override
    {
        // Keeps what arrived and answers true, so a test can check both that the command was
        // passed on and that this answer came back to the caller.
        handled = command.GetCommandID();
        wasQueued = queued;
        return true;
    }
    uint32_t handled = 0;
    bool wasQueued = false;
};

uint32_t Token(const BaseState& state)
{
    // A fresh block for each call keeps one state's entries out of another's value, so two tokens
    // can be compared directly.
    CRCBlock block;
    state.GetSyncToken(block);
    return block.GetCRCValue();
}

// The frame by hand: the class-name section around the core part and `values`.
template <typename Values>
uint32_t FramedToken(const BaseState& state, Values values)
{
    CRCBlock block;
    PushCRCSection(block, keyedCRCEntry::s_dictionary.GetKey(state.GetName()));
    // The qualified call skips virtual dispatch and writes the core part alone. A plain call would
    // run the state's own override and put a second frame inside this one. The order of push,
    // core, values and pop matters too, since the result is compared with the state's own token.
    state.BaseState::GetSyncToken(block);
    values(block);
    PopCRCSection(block);
    return block.GetCRCValue();
}

TEST(ModStates, IdsNameTheirClassesOnce)
{
    // Both tables go into one set, where a name used twice is kept once. A repeat within a table
    // or across the two leaves the set smaller than the sum of the table sizes.
    std::set<std::string> names(kEntityStateClassNames.begin(), kEntityStateClassNames.end());
    names.insert(kSquadStateClassNames.begin(), kSquadStateClassNames.end());
    EXPECT_EQ(names.size(), kEntityStateClassNames.size() + kSquadStateClassNames.size());

    simtest::SimWorld sim;
    const PropertyBagGroup* walker = sim.blueprints.Make("walker", {"moving_ext"});
    Squad* squad = sim.SpawnSquad(sim.SquadBlueprint("s"), walker, kPlayerA, 1, 0.0f, 0.0f);
    ASSERT_NE(squad, nullptr);
    SquadController& controller = *squad->GetController();
    // The state's id is also its index into the table of class names, so reordering either one
    // without the other breaks this match.
    for (int32_t id : {SSID_Move, SSID_WeaponTransition})
    {
        const BaseState* state = controller.QIState(id);
        ASSERT_NE(state, nullptr) << id;
        EXPECT_STREQ(state->GetName(), kSquadStateClassNames[static_cast<size_t>(id)]);
    }
    // The jump state is built here directly on the controller of the squad's first member, so its
    // name and id can be checked without making the entity jump.
    StateJump jump(*sim.world.GetEntityFromID(squad->GetMemberIDs().front())->GetController());
    EXPECT_STREQ(jump.GetName(), kEntityStateClassNames[ESID_Jump]);
    EXPECT_EQ(jump.GetStateID(), ESID_Jump);

    // A sibling the controller lacks (no capture bag, so no capture state) is null.
    auto* move = static_cast<ModState*>(controller.QIState(SSID_Move));
    EXPECT_EQ(move->QIState(SSID_Capture), nullptr);
    // The sibling query must give the very object the controller holds, so the pointers are
    // compared and not just the names.
    EXPECT_EQ(move->QIState(SSID_WeaponTransition), controller.QIState(SSID_WeaponTransition));
}

TEST(ModStates, TheSyncTokenIsTheClassSectionAroundTheCoreAndTheValues)
{
    simtest::SimWorld sim;
    Squad* squad = sim.world.CreateSquad(sim.SquadBlueprint("s"), kPlayerA);
    SquadController& controller = *squad->GetController();

    // The probe is built on the squad's controller but lives on the test's stack, so it is driven
    // by direct calls and not through the controller.
    ProbeSquadState probe(controller);
    const auto none = [](CRCBlock&) {};
    EXPECT_EQ(Token(probe), FramedToken(probe, none));  // no values: push, core, pop
    CRCBlock block;
    probe.GetSyncToken(block);
    const CRCEntry* first = block.GetEntryList().GetFirst();
    const CRCEntry* last = first;
    // Walks to the final entry of the list. The null check covers an empty list, where both
    // pointers stay null and the assertion on the section below ends the test.
    while (last != nullptr && last->GetNext() != nullptr)
    {
        last = last->GetNext();
    }
    const auto* section = dynamic_cast<const pushCRCEntry*>(first);
    ASSERT_NE(section, nullptr);
    EXPECT_STREQ(section->GetName(), "ProbeSquadState");
    EXPECT_NE(dynamic_cast<const popCRCEntry*>(last), nullptr);
    EXPECT_NE(last, first);

    const auto& transition =
        *static_cast<SquadStateWeaponTransition*>(controller.QIState(SSID_WeaponTransition));
    // This state adds no values of its own, so the frame with an empty middle part must match it
    // exactly. A value added to its token later has to be written in this comparison as well.
    EXPECT_EQ(Token(transition), FramedToken(transition, none));
}

TEST(ModStates, BeginChoosesTheFirstInternalStateAndCommandsReachHandleCommand)
{
    simtest::SimWorld sim;
    Squad* squad = sim.world.CreateSquad(sim.SquadBlueprint("s"), kPlayerA);
    ProbeSquadState probe(*squad->GetController());

    probe.Enter(nullptr);  // Begin answers NO_TRANSITION: the state does not start
    EXPECT_FALSE(probe.IsActive());
    // The id 4 is chosen to match the LATER internal state, since the probe's Begin returns the
    // command id as it is.
    const WorldCommand later(4, WorldCommand::PT_Immediate, kPlayerA);
    probe.Enter(&later);
    EXPECT_EQ(probe.GetCurrentState(), 4);
    std::string text;
    probe.AppendDebugString(text);
    EXPECT_EQ(text, "ProbeSquadState (LATER)");
    // A transition takes the id of an internal state and changes the current one only if that id
    // was added: 0 is accepted, 7 is refused.
    EXPECT_TRUE(probe.ProcessTransition(0));
    EXPECT_EQ(probe.GetCurrentState(), 0);
    EXPECT_FALSE(probe.ProcessTransition(7));  // not an internal state
    const WorldCommand unknown(9, WorldCommand::PT_Immediate, kPlayerA);
    // The probe is still active in internal state 0 here, so it is left first and the next Enter
    // starts from an inactive state.
    probe.Exit();
    probe.Enter(&unknown);  // an id that was never added: the state ends at once
    EXPECT_FALSE(probe.IsActive());

    const struct
    {
        WorldCommand::ProcessType type;
        bool queued;
    } cases[] = {{WorldCommand::PT_Immediate, false}, {WorldCommand::PT_Queued, true}};
    // The probe is inactive by now, yet commands still reach HandleCommand. The immediate case
    // runs first and leaves the flag false, so the queued case has to turn it to true.
    for (const auto& c : cases)
    {
        EXPECT_TRUE(probe.ProcessCommand(WorldCommand(SCMD_Move, c.type, kPlayerA)));
        EXPECT_EQ(probe.handled, static_cast<uint32_t>(SCMD_Move));
        EXPECT_EQ(probe.wasQueued, c.queued);
    }
    // The base proposes nothing and rebuilds no command.
    EXPECT_EQ(probe.ReissueCommand(), nullptr);
    EXPECT_EQ(probe.DefaultCommand(nullptr, {}), 0u);
    EXPECT_FALSE(probe.AcceptsCommand(nullptr));
}
// The squad prioritiser: a flush drops the queue and reaches no state, player commands never
// reach a state, and a squad takes a state of its own accord only while none runs.
TEST(ModStates, TheSquadPrioritizerRoutesFlushAndPlayerCommands)
{
    simtest::SimWorld sim;
    const PropertyBagGroup* walker = sim.blueprints.Make("walker", {"moving_ext"});
    Squad* squad = sim.SpawnSquad(sim.SquadBlueprint("s"), walker, kPlayerA, 2, 0.0f, 0.0f);
    SquadController& controller = *squad->GetController();
    const ModSquadCommandPrioritizer& prioritizer = ModSquadCommandPrioritizer::Instance();
    // Checked before any command is given, while the squad runs no state; the same call must
    // answer false once the move has started.
    EXPECT_TRUE(prioritizer.CanTakeNewState(controller));

    WorldCommand move(SCMD_Move, WorldCommand::PT_Immediate, kPlayerA);
    // The command needs its receiver and its written target before it goes to the world, as the
    // receiver is what leads it to this squad.
    move.AddReceiver(WorldCommandReceiver::RT_Squad, squad->GetID());
    Target target;
    target.SetPosition({20.0f, 0.0f, 0.0f});
    ASSERT_TRUE(SingleTargetData(target).Write(move));
    sim.world.DoCommand(move);
    ASSERT_NE(controller.IsTopStateActive(SSID_Move), nullptr);
    EXPECT_FALSE(prioritizer.CanTakeNewState(controller));
    WorldCommandQueue& queue = controller.GetCommandQueue();
    // Pushed straight into the queue while the first move is running, so two commands wait behind
    // the current one and the flush has something to drop.
    queue.Push(move);
    queue.Push(move);

    StateProcessor& processor = controller.GetStateProcessor();
    // The refused command must leave the two waiting moves alone, which shows that the later drop
    // to 0 comes from the flush.
    EXPECT_FALSE(processor.ProcessCommand(WorldCommand(85, WorldCommand::PT_Immediate, kPlayerA)));
    EXPECT_EQ(queue.GetQueuedCount(), 2u);
    EXPECT_TRUE(processor.ProcessCommand(
        WorldCommand(SCMD_FlushQueue, WorldCommand::PT_Immediate, kPlayerA)));
    EXPECT_EQ(queue.GetQueuedCount(), 0u);
    // The flush clears only what waits. The running move stays the top state and its command stays
    // current, so the squad does not stop.
    EXPECT_NE(controller.IsTopStateActive(SSID_Move), nullptr);
    ASSERT_NE(queue.GetCurrentCommand(), nullptr);
    EXPECT_EQ(queue.GetCurrentCommand()->GetCommandID(), static_cast<uint32_t>(SCMD_Move));
    EXPECT_EQ(queue.GetInflightCommand(), nullptr);  // nothing waits after the flush
}
}  // namespace
