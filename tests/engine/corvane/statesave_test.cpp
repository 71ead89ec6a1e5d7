// A controller's running states and command queue in a save: save -> load -> save gives the
// same bytes and the same sync token, both controllers go on alike, and every bad chunk is
// refused with the controller unchanged.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/corvane/command/worldcommandsave.h"
#include "engine/corvane/controller/controllerbase.h"
#include "engine/corvane/state/basestate.h"
#include "engine/corvane/state/commandprioritizer.h"
#include "engine/corvane/worldcommand.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "engine/util/crc/crcblock.h"

namespace
{
using Bytes = std::vector<uint8_t>;

class SavingController : public ControllerBase
{
public:
    Type GetType() const override { return RT_Entity; }
    uint32_t GetID() const override { return 1; }
    BaseState* GetDefaultState() override { return QIState(0); }
};

struct ByIdPrioritizer : CommandPrioritizer
{
    BaseState* SelectState(ControllerBase& controller, const WorldCommand& command) override
    {
        return controller.QIState(static_cast<int32_t>(command.GetCommandID() % 10));
    }
};

class PlainState : public BaseState
{
public:
    PlainState(int32_t id, const char* name) : BaseState(id, name) {}
    using BaseState::AddInternalState;
};

// Idle (0); an outer state (4) that waits 3 ticks and then runs the inner state (2) nested until
// it ends; the inner state waits 4 ticks. Everything they keep is the core's.
struct Fixture
{
    Fixture()
    {
        controller.GetStateProcessor().SetPrioritizer(&prioritizer);
        auto* idle = new PlainState(0, "Idle");
        idle->AddInternalState(0, 0, BaseState::IK_Plain, nullptr, "IDLE");
        auto* outer = new PlainState(4, "Outer");
        outer->AddInternalState(
            5, 3, BaseState::IK_Timed,
            [](const BaseState::Event& e) { return e.type == BaseState::SEV_News ? 9 : -1; },
            "WAIT");
        outer->AddInternalState(
            9, 2, BaseState::IK_Nested,
            [](const BaseState::Event& e)
            { return e.type == BaseState::SEV_News && e.done ? BaseState::END_STATE : -1; },
            "INNER");
        auto* inner = new PlainState(2, "Inner");
        inner->AddInternalState(
            0, 4, BaseState::IK_Timed,
            [](const BaseState::Event& e)
            { return e.type == BaseState::SEV_News ? BaseState::END_STATE : -1; },
            "TIMED");
        controller.AddState(idle, true);
        controller.AddState(outer, true);
        controller.AddState(inner, true);
    }

    uint32_t Token() const
    {
        CRCBlock block;
        controller.GetSyncToken(block);
        return block.GetCRCValue();
    }

    Bytes Save() const
    {
        fs::RamStream stream;
        stream.Open(512);
        fs::Chunky chunky(stream);
        EXPECT_TRUE(controller.Save(chunky));
        return Bytes(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength());
    }

    bool Load(const Bytes& bytes)
    {
        fs::RamStream stream;
        stream.Attach(bytes.data(), bytes.size());
        fs::Chunky chunky(stream);
        return controller.Load(chunky);
    }

    SavingController controller;
    ByIdPrioritizer prioritizer;
};

WorldCommand Command(uint32_t id, WorldCommand::ProcessType type)
{
    WorldCommand command(id, type, 1000);
    command.AddReceiver(WorldCommandReceiver::RT_Entity, 1);
    command.AddReceiver(WorldCommandReceiver::RT_Squad, 7);
    const uint8_t payload[] = {5, 0, 0, 0, 42};
    EXPECT_TRUE(command.SetCustomDataRaw(5, payload, sizeof(payload)));
    command.SetReserved({1, 2, 3, 4});
    command.SetTrusted(false);
    return command;
}

TEST(StateSaveTest, RunningStatesAndTheQueueComeBackAndGoOnAlike)
{
    Fixture from;
    StateProcessor& processor = from.controller.GetStateProcessor();
    ASSERT_TRUE(processor.ProcessCommand(Command(4, WorldCommand::PT_Immediate)));
    from.controller.GetCommandQueue().Push(Command(14, WorldCommand::PT_Queued));
    from.controller.GetCommandQueue().Push(WorldCommand(20, WorldCommand::PT_Queued, 1001));
    for (int i = 0; i < 4; ++i)  // the wait runs out at the third, the inner state runs
    {
        processor.Update();
    }
    BaseState* inner = from.controller.QIState(2);
    ASSERT_TRUE(inner->IsActive());
    inner->SetBusy(true);
    const Bytes saved = from.Save();

    Fixture copy;
    ASSERT_TRUE(copy.Load(saved));
    EXPECT_EQ(copy.Save(), saved);
    EXPECT_EQ(copy.Token(), from.Token());
    ASSERT_NE(copy.controller.IsTopStateActive(4), nullptr);
    EXPECT_EQ(copy.controller.QIState(4)->GetActiveSubstate(), copy.controller.QIState(2));
    EXPECT_EQ(copy.controller.QIState(2)->GetTimerLeft(), inner->GetTimerLeft());
    EXPECT_TRUE(copy.controller.QIState(2)->IsBusy());
    const WorldCommand* current = copy.controller.GetCommandQueue().GetCurrentCommand();
    ASSERT_NE(current, nullptr);
    EXPECT_TRUE(current->IsSameCommand(Command(4, WorldCommand::PT_Immediate)));
    EXPECT_FALSE(current->IsTrusted());
    ASSERT_NE(copy.controller.QIState(4)->GetCommand(), nullptr);
    EXPECT_TRUE(copy.controller.QIState(4)->GetCommand()->IsSameCommand(*current));
    EXPECT_EQ(copy.controller.GetCommandQueue().GetQueuedCount(), 2u);

    // Both go on alike: the inner state ends, the outer one after it, the queued orders run.
    for (int i = 0; i < 20; ++i)
    {
        from.controller.GetStateProcessor().Update();
        copy.controller.GetStateProcessor().Update();
        ASSERT_EQ(copy.Token(), from.Token()) << "update " << i;
    }
    EXPECT_NE(copy.controller.IsTopStateActive(0), nullptr);  // idle at the end

    // A controller with nothing running and nothing queued writes no processor folder, and
    // loading it leaves a running state alone (an older save has none either).
    Fixture idle;
    const Bytes empty = idle.Save();
    EXPECT_LT(empty.size(), saved.size());
    ASSERT_TRUE(copy.Load(empty));
    EXPECT_NE(copy.controller.IsTopStateActive(0), nullptr);
}

// A state switched off is treated as missing: commands for it are refused, one running ends at
// once (its command dropped, the default state next), one nested ends its parent's wait. The
// switch survives a save; an older save keeps every state on.
TEST(StateSaveTest, AStateSwitchedOffIsMissingUntilSwitchedOnAgain)
{
    Fixture f;
    StateProcessor& processor = f.controller.GetStateProcessor();
    EXPECT_FALSE(f.controller.SetStateEnabled(7, false));  // no such state
    ASSERT_TRUE(processor.ProcessCommand(Command(4, WorldCommand::PT_Immediate)));
    BaseState* outer = f.controller.QIStateAny(4);
    ASSERT_TRUE(outer->IsActive());
    ASSERT_TRUE(f.controller.SetStateEnabled(4, false));
    EXPECT_FALSE(outer->IsActive());
    EXPECT_EQ(processor.GetCurrentState(), nullptr);
    EXPECT_EQ(f.controller.GetCommandQueue().GetCurrentCommand(), nullptr);
    EXPECT_EQ(f.controller.QIState(4), nullptr);
    EXPECT_FALSE(f.controller.IsStateEnabled(4));
    EXPECT_FALSE(processor.ProcessCommand(Command(4, WorldCommand::PT_Immediate)));
    processor.Update();
    EXPECT_NE(f.controller.IsTopStateActive(0), nullptr);

    // Kept through a save; a controller loading it has the state off too.
    const Bytes saved = f.Save();
    Fixture copy;
    ASSERT_TRUE(copy.Load(saved));
    EXPECT_FALSE(copy.controller.IsStateEnabled(4));
    EXPECT_TRUE(copy.controller.IsStateEnabled(2));
    EXPECT_EQ(copy.Save(), saved);
    // A save without the switches (an older one) keeps every state on.
    Fixture older;
    ASSERT_TRUE(copy.Load(older.Save()));
    EXPECT_TRUE(copy.controller.IsStateEnabled(4));

    // Switched on again it takes its command; switching off the nested state ends the wait.
    ASSERT_TRUE(f.controller.SetStateEnabled(4, true));
    ASSERT_TRUE(processor.ProcessCommand(Command(4, WorldCommand::PT_Immediate)));
    for (int i = 0; i < 4; ++i)
    {
        processor.Update();
    }
    BaseState* inner = f.controller.QIStateAny(2);
    ASSERT_TRUE(inner->IsActive());
    ASSERT_TRUE(f.controller.SetStateEnabled(2, false));
    EXPECT_FALSE(inner->IsActive());
    processor.Update();
    EXPECT_FALSE(outer->IsActive());
    processor.Update();
    EXPECT_NE(f.controller.IsTopStateActive(0), nullptr);
}

// The fields of a processor folder, written by hand so that each can be made wrong.
struct Written
{
    uint32_t folderVersion = 1;
    uint32_t stateVersion = 1;
    int32_t running = 4;
    uint32_t queuedCount = 1;
    std::function<void(fs::ByteStreamAdapter&)> queued = [](fs::ByteStreamAdapter& out)
    { WorldCommandSave::Write(out, Command(14, WorldCommand::PT_Queued)); };
    std::vector<int32_t> ids = {4};  // STID of each state
    int32_t savedID = 4;             // the id inside BSTA
    int32_t internal = 5;
    int32_t timer = 2;
};

Bytes Write(const Written& w)
{
    fs::RamStream stream;
    stream.Open(512);
    fs::Chunky chunky(stream);
    chunky.WriteFolderChunk("CTRL", 1);
    chunky.WriteFolderChunk("STPR", w.folderVersion);
    chunky.WriteDataChunk("SPRC", 1);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteInt32(w.running);
    out.WriteBool(false);
    out.WriteBool(false);
    out.WriteUInt32(w.queuedCount);
    for (uint32_t i = 0; i < w.queuedCount; ++i)
    {
        w.queued(out);
    }
    chunky.PopChunk();
    for (int32_t id : w.ids)
    {
        chunky.WriteFolderChunk("STAT", 1);
        chunky.WriteDataChunk("STID", 1);
        chunky.GetAdapter().WriteInt32(id);
        chunky.PopChunk();
        chunky.WriteDataChunk("BSTA", w.stateVersion);
        fs::ByteStreamAdapter& state = chunky.GetAdapter();
        state.WriteInt32(w.savedID);
        state.WriteInt32(w.internal);
        state.WriteInt32(w.timer);
        for (int i = 0; i < 5; ++i)
        {
            state.WriteBool(false);
        }
        chunky.PopChunk();
        chunky.PopChunk();
    }
    chunky.PopChunk();
    chunky.PopChunk();
    return Bytes(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength());
}

// A raw command whose fields the test chooses.
std::function<void(fs::ByteStreamAdapter&)> RawCommand(uint8_t processType, uint32_t receiverType,
                                                       uint8_t customType, uint32_t customLength)
{
    return [=](fs::ByteStreamAdapter& out)
    {
        out.WriteUInt32(14);
        out.WriteUInt8(processType);
        out.WriteUInt32(1000);
        out.WriteBool(true);
        out.WriteUInt32(0);
        out.WriteUInt32(1);
        out.WriteUInt32(receiverType);
        out.WriteUInt32(1);
        out.WriteUInt8(customType);
        out.WriteUInt32(customLength);
        for (uint32_t i = 0; i < customLength; ++i)
        {
            out.WriteUInt8(0);
        }
    };
}

TEST(StateSaveTest, BadChunksAreRefusedAndChangeNothing)
{
    const auto with = [](const std::function<void(Written&)>& change)
    {
        Written w;
        change(w);
        return Write(w);
    };
    const struct
    {
        const char* what;
        Bytes bytes;
        bool accepted;
    } cases[] = {
        {"as written", with([](Written&) {}), true},
        {"a processor folder of a later version", with([](Written& w) { w.folderVersion = 2; }),
         false},
        {"a state chunk of a later version", with([](Written& w) { w.stateVersion = 2; }), false},
        {"another state's id inside the chunk", with([](Written& w) { w.savedID = 2; }), false},
        {"an internal state not added", with([](Written& w) { w.internal = 7; }), false},
        {"a timer longer than the wait", with([](Written& w) { w.timer = 4; }), false},
        {"a negative timer", with([](Written& w) { w.timer = -1; }), false},
        {"a timer on a plain internal state",
         with(
             [](Written& w)
             {
                 w.internal = 9;
                 w.timer = 1;
             }),
         false},
        {"a state saved twice",
         with(
             [](Written& w) {
                 w.ids = {4, 4};
             }),
         false},
        {"more queued commands than a queue holds", with([](Written& w) { w.queuedCount = 65; }),
         false},
        {"a queued count beyond the bytes",
         with(
             [](Written& w)
             {
                 w.queuedCount = 1;
                 w.queued = [](fs::ByteStreamAdapter&) {};
             }),
         false},
        {"a process type the wire has not",
         with([](Written& w) { w.queued = RawCommand(2, 0, 0xFF, 0); }), false},
        {"a receiver of kind 4", with([](Written& w) { w.queued = RawCommand(0, 4, 0xFF, 0); }),
         false},
        {"no custom data with bytes",
         with([](Written& w) { w.queued = RawCommand(0, 0, 0xFF, 3); }), false},
        {"a state the controller lacks is skipped",
         with(
             [](Written& w)
             {
                 w.ids = {8};
                 w.savedID = 8;
             }),
         true},
    };
    for (const auto& c : cases)
    {
        Fixture target;
        target.controller.GetCommandQueue().Push(WorldCommand(33, WorldCommand::PT_Queued, 1000));
        target.controller.RefreshStateProcessingRequired();
        target.controller.GetStateProcessor().Update();  // idle runs
        const uint32_t before = target.Token();
        EXPECT_EQ(target.Load(c.bytes), c.accepted) << c.what;
        if (!c.accepted)
        {
            EXPECT_EQ(target.Token(), before) << c.what;
            EXPECT_NE(target.controller.IsTopStateActive(0), nullptr) << c.what;
        }
    }
    // The skipped state: nothing runs, the processor looks for work at its next update.
    Fixture skipped;
    Written w;
    w.ids = {8};
    w.savedID = 8;
    ASSERT_TRUE(skipped.Load(Write(w)));
    EXPECT_EQ(skipped.controller.GetStateProcessor().GetCurrentState(), nullptr);
    EXPECT_TRUE(skipped.controller.GetStateProcessor().IsProcessingRequired());
    EXPECT_EQ(skipped.controller.GetCommandQueue().GetQueuedCount(), 1u);

    // Every truncation of a real save is refused without a change.
    Fixture from;
    ASSERT_TRUE(
        from.controller.GetStateProcessor().ProcessCommand(Command(4, WorldCommand::PT_Immediate)));
    from.controller.GetCommandQueue().Push(Command(14, WorldCommand::PT_Queued));
    const Bytes saved = from.Save();
    for (size_t length = 0; length < saved.size(); ++length)
    {
        Fixture target;
        const uint32_t before = target.Token();
        const Bytes cut(saved.begin(), saved.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_FALSE(target.Load(cut)) << length;
        EXPECT_EQ(target.Token(), before) << length;
    }
}
}  // namespace

namespace
{
// A state that keeps a value of its own: its bytes ride in "BMEM" after the bookkeeping.
class KeepingState : public BaseState
{
public:
    KeepingState() : BaseState(4, "Keeping") { AddInternalState(0, 0, IK_Plain, nullptr, "RUN"); }
    std::vector<uint8_t> SaveMembers() const override
    {
        return IsActive() ? std::vector<uint8_t>{static_cast<uint8_t>(value), 0xAB}
                          : std::vector<uint8_t>{};
    }
    bool RestoreMembers(std::span<const uint8_t> bytes) override
    {
        if (bytes.size() != 2 || bytes[1] != 0xAB)
        {
            return false;
        }
        value = bytes[0];
        return true;
    }
    int32_t value = 0;
};

struct KeepingFixture
{
    KeepingFixture()
    {
        controller.GetStateProcessor().SetPrioritizer(&prioritizer);
        auto* idle = new PlainState(0, "Idle");
        idle->AddInternalState(0, 0, BaseState::IK_Plain, nullptr, "IDLE");
        controller.AddState(idle, true);
        controller.AddState(keeping, true);
    }
    SavingController controller;
    ByIdPrioritizer prioritizer;
    KeepingState* keeping = new KeepingState;
};

// A state whose last run others read: idle, its value is kept as long as it has one.
class IdleKeepingState : public BaseState
{
public:
    IdleKeepingState() : BaseState(5, "IdleKeeping")
    {
        AddInternalState(0, 0, IK_Plain, nullptr, "RUN");
    }
    bool KeepsMembersWhenIdle() const override { return true; }
    std::vector<uint8_t> SaveMembers() const override
    {
        return value != 0 ? std::vector<uint8_t>{static_cast<uint8_t>(value)}
                          : std::vector<uint8_t>{};
    }
    bool RestoreMembers(std::span<const uint8_t> bytes) override
    {
        if (bytes.size() != 1)
        {
            return false;
        }
        value = bytes[0];
        return true;
    }
    int32_t value = 0;
};

struct IdleKeepingFixture : KeepingFixture
{
    IdleKeepingFixture() { controller.AddState(idleKeeping, true); }
    IdleKeepingState* idleKeeping = new IdleKeepingState;
};

Bytes SaveController(const ControllerBase& controller)
{
    fs::RamStream stream;
    stream.Open(512);
    fs::Chunky chunky(stream);
    EXPECT_TRUE(controller.Save(chunky));
    return Bytes(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength());
}

bool LoadController(ControllerBase& controller, const Bytes& bytes)
{
    fs::RamStream stream;
    stream.Attach(bytes.data(), bytes.size());
    fs::Chunky chunky(stream);
    return controller.Load(chunky);
}
}  // namespace

// A running state's own members come back with it; bytes it refuses leave its value alone and
// the state still runs from its bookkeeping.
TEST(StateSaveTest, AStatesOwnMembersComeBackAndRefusedOnesAreLeftOut)
{
    KeepingFixture from;
    ASSERT_TRUE(
        from.controller.GetStateProcessor().ProcessCommand(Command(4, WorldCommand::PT_Immediate)));
    ASSERT_TRUE(from.keeping->IsActive());
    from.keeping->value = 7;
    const Bytes saved = SaveController(from.controller);

    KeepingFixture copy;
    ASSERT_TRUE(LoadController(copy.controller, saved));
    EXPECT_TRUE(copy.keeping->IsActive());
    EXPECT_EQ(copy.keeping->value, 7);
    EXPECT_EQ(SaveController(copy.controller), saved);

    // The marker byte changed: the state runs, its value is not taken.
    Bytes damaged = saved;
    const uint8_t members[] = {7, 0xAB};
    const auto at =
        std::search(damaged.begin(), damaged.end(), std::begin(members), std::end(members));
    ASSERT_NE(at, damaged.end());
    at[1] = 0xAC;
    KeepingFixture refused;
    ASSERT_TRUE(LoadController(refused.controller, damaged));
    EXPECT_TRUE(refused.keeping->IsActive());
    EXPECT_EQ(refused.keeping->value, 0);
}

// An idle state's kept members come back without the state running; a state that keeps
// nothing writes no record.
TEST(StateSaveTest, AnIdleStatesKeptMembersComeBackWithoutRunningIt)
{
    IdleKeepingFixture from;
    ASSERT_TRUE(
        from.controller.GetStateProcessor().ProcessCommand(Command(4, WorldCommand::PT_Immediate)));
    from.idleKeeping->value = 9;
    const Bytes saved = SaveController(from.controller);
    const std::string text(saved.begin(), saved.end());
    EXPECT_NE(text.find("SKEP"), std::string::npos);

    IdleKeepingFixture copy;
    ASSERT_TRUE(LoadController(copy.controller, saved));
    EXPECT_FALSE(copy.idleKeeping->IsActive());
    EXPECT_EQ(copy.idleKeeping->value, 9);
    EXPECT_TRUE(copy.keeping->IsActive());
    EXPECT_EQ(SaveController(copy.controller), saved);

    from.idleKeeping->value = 0;
    const Bytes none = SaveController(from.controller);
    EXPECT_EQ(std::string(none.begin(), none.end()).find("SKEP"), std::string::npos);
}
