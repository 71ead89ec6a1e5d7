// The command sender: one command replaces the queue (behind an unload for a held squad), sends
// are at least ten ticks apart, a pause holds them back, and a stop goes only to an entity or a
// squad.

#include "game/gamemod/ai/aicommandsender.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "aitestsupport.h"
#include "game/gamemod/ai/aicommand.h"
#include "game/gamemod/simulation/extensions/squadholdableext.h"
#include "game/gamemod/simulation/modcommandids.h"

namespace
{
// A command whose answers the test sets; it counts its sends.
class FakeCommand final : public AICommand
{
public:
    int32_t GetCommandType() const override { return AICT_SquadStop; }
    const char* GetName() const override { return "FakeCommand"; }
    // Execute submits nothing and leaves started alone, so to the sender the command stays
    // unstarted and falls due again once the spacing allows.
    void Execute(CommandProxy&, const ConstOwnerPointer&) override { ++sends; }
    bool HasStarted(const ConstOwnerPointer&) override { return started; }
    bool IsComplete(const ConstOwnerPointer&) override { return complete; }
    // As the stop it stands for: an order a held squad is unloaded for.
    bool GetKindFlag(const ConstOwnerPointer&) const override { return true; }

    int sends = 0;
    bool started = false;
    bool complete = false;
};

// The sender is given this object's address, so the test declares it before the sender and it
// outlives it. Flipping the flag takes effect at the next update.
class Pause final : public AICommandSenderImp::PauseCommandSendingPred
{
public:
    bool IsPaused() const override { return paused; }
    bool paused = false;
};

class AICommandSenderTest : public ::testing::Test
{
protected:
    // The raw pointer is taken before the move, because the sender owns the command afterwards.
    // Read it just while the command is still queued: a later Add replaces the command.
    FakeCommand* Add(AICommandSenderImp& sender)
    {
        auto command = std::make_unique<FakeCommand>();
        FakeCommand* added = command.get();
        sender.AddCommand(std::move(command));
        return added;
    }
    void SetTick(uint32_t tick) { w.sim.world.SetTick(tick); }

    aitest::CommandWorld w;
    // Built from w, so it has to stay declared after it.
    Squad* squad = w.MakeSquad(2);
};

TEST_F(AICommandSenderTest, SendsAreTenTicksApartAndANewCommandGoesAtOnce)
{
    struct Case
    {
        uint32_t later;
        int sends;
    };
    // The command first goes out at 200. At 209 the gap is nine ticks and nothing is sent; at 210
    // it is ten and the still unstarted command goes again; an update at 200 adds no second send.
    for (const Case& c : {Case{9, 1}, Case{10, 2}, Case{0, 1}})
    {
        SCOPED_TRACE(c.later);
        AICommandSenderImp sender(ConstOwnerPointer(squad), w.proxy);
        SetTick(200);
        FakeCommand* command = Add(sender);
        EXPECT_EQ(command->sends, 1) << "added: sent in the same step";
        SetTick(200 + c.later);
        sender.Update();
        EXPECT_EQ(command->sends, c.sends);
        EXPECT_EQ(sender.GetLastSendTick(), c.sends == 2 ? 200 + c.later : 200u);
    }
    AICommandSenderImp sender(ConstOwnerPointer(squad), w.proxy);
    SetTick(300);
    EXPECT_EQ(Add(sender)->sends, 1);
    // Still tick 300, a gap of zero: the spacing holds back repeats from Update, not the first
    // send of a newly added command.
    EXPECT_EQ(Add(sender)->sends, 1) << "right after a send, the new one goes too";
    EXPECT_EQ(sender.GetQueuedCount(), 1u) << "it replaced the first";
}

TEST_F(AICommandSenderTest, OnlyTheFirstIncompleteCommandThatHasNotStartedIsSent)
{
    AICommandSenderImp sender(ConstOwnerPointer(squad), w.proxy);
    auto command = std::make_unique<FakeCommand>();
    FakeCommand* fake = command.get();
    // Set before the command is handed over, because AddCommand would otherwise send it in the
    // same step.
    fake->started = true;
    sender.AddCommand(std::move(command));
    EXPECT_EQ(fake->sends, 0) << "under way";
    fake->started = false;
    fake->complete = true;
    SetTick(150);
    sender.Update();
    EXPECT_EQ(fake->sends, 0) << "complete";
    EXPECT_EQ(sender.GetLastCommand(), fake) << "a complete command stays queued";
    // The sender owned the command, so fake is compared above but not read after this call.
    sender.ClearCommands(false);
    EXPECT_EQ(sender.GetLastCommand(), nullptr);
    EXPECT_TRUE(w.submitted.commands.empty()) << "no stop asked";
}

TEST_F(AICommandSenderTest, APausedSenderKeepsItsCommandForTheStepAfterThePause)
{
    Pause pause;
    pause.paused = true;
    AICommandSenderImp sender(ConstOwnerPointer(squad), w.proxy);
    sender.SetPausePredicate(&pause);
    FakeCommand* command = Add(sender);
    SetTick(130);
    sender.Update();
    EXPECT_EQ(command->sends, 0);
    pause.paused = false;
    // One tick after the paused update. Had that update counted as a send, the spacing would hold
    // the command back until 140.
    SetTick(131);
    sender.Update();
    EXPECT_EQ(command->sends, 1);
    EXPECT_EQ(sender.GetLastCommand(), command);
}

TEST_F(AICommandSenderTest, AHeldSquadIsUnloadedFirstWhenTheSenderSaysSo)
{
    Entity* bunker = w.FourSlotBunker();
    SquadHoldableExt* holdable = GetSquadHoldableExtMutable(squad);
    ASSERT_NE(holdable, nullptr);
    for (bool unloadFirst : {false, true})
    {
        SCOPED_TRACE(unloadFirst);
        // The hold is written straight into the extension, so no load order has to run first.
        holdable->SetHold(bunker->GetID(), SquadHoldableExt::HS_Held);
        AICommandSenderImp sender(ConstOwnerPointer(squad), w.proxy);
        sender.SetUnloadFirst(unloadFirst);
        SetTick(400);
        FakeCommand* command = Add(sender);
        EXPECT_EQ(sender.GetQueuedCount(), unloadFirst ? 2u : 1u);
        EXPECT_EQ(command->sends, unloadFirst ? 0 : 1) << "the unload goes first";
        // Ending the hold finishes the unload sent at 400, and 410 is ten ticks later, so the
        // command gets its first send. Without the unload it already went at 400 and, never
        // started, goes a second time.
        holdable->SetHold(0, SquadHoldableExt::HS_None);
        SetTick(410);
        sender.Update();
        EXPECT_EQ(command->sends, unloadFirst ? 1 : 2) << "out of the hold: the command follows";
    }
    SetTick(500);
    AICommandSenderImp sender(ConstOwnerPointer(squad), w.proxy);
    sender.SetUnloadFirst(true);
    Add(sender);
    EXPECT_EQ(sender.GetQueuedCount(), 1u) << "no unload for a squad in no hold";
}

TEST_F(AICommandSenderTest, AStopGoesToAnEntityOrASquadButNeverToAPlayer)
{
    struct Case
    {
        const char* name;
        ConstOwnerPointer owner;
        std::vector<uint32_t> codes;
    };
    Entity* member = w.Member(squad, 0);
    const Case cases[] = {
        {"squad", ConstOwnerPointer(squad), {SCMD_Stop}},
        {"entity", ConstOwnerPointer(member), {CMD_Stop}},
        {"player", ConstOwnerPointer(w.Me()), {}},
        {"nothing", ConstOwnerPointer(), {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The cases share one world, so the stops of the case before must not be counted here.
        w.submitted.commands.clear();
        AICommandSenderImp sender(c.owner, w.proxy);
        auto command = std::make_unique<FakeCommand>();
        // A complete command stays queued without being sent, which leaves ClearCommands a queue
        // to empty. The codes that follow can then come from the stop alone.
        command->complete = true;
        sender.AddCommand(std::move(command));
        sender.ClearCommands(true);
        EXPECT_EQ(sender.GetQueuedCount(), 0u);
        EXPECT_EQ(w.submitted.Codes(), c.codes);
        for (const auto& stop : w.submitted.commands)
        {
            // The stop is issued in the name of the player who owns the squad. For the owners that
            // get no stop this loop has nothing to check.
            EXPECT_EQ(stop->GetPlayerID(), simtest::kPlayerA);
        }
    }
}
}  // namespace
