// Replay size and playback speed.
//
// BM_ReplayBytesPerMinute: the bytes one minute of replay takes (600 frames at 10 per second)
// for 2 and 8 stations, idle (every station's item empty, as a lock-step frame carries them) and
// with two commands per second per player; bytes_per_minute is the figure (goal: at most
// 80 KB a minute for 8 idle stations). The time is that of encoding the minute.
//
// BM_PlaybackFramesPerSecond: a recorded two-player match played back through the playback
// strategy and the simulation controller on a small world whose players draw from the random
// stream each step, checksums compared every frame; frames_per_second is the figure.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/player.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/util/crc/synccheck.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/gameobj/replay/gamerecorder.h"
#include "game/game/src/gameobj/replay/replayfile.h"
#include "game/game/src/gameobj/replay/worldcommandcodec.h"
#include "game/game/src/gameobj/simulationcontroller.h"
#include "game/game/src/gameobj/simulationsession.h"
#include "game/game/src/gameobj/sync/echosynchronization.h"
#include "game/game/src/gameobj/sync/playbacksynchronization.h"
#include "game/game/src/gameobj/sync/synccommandrecorder.h"

namespace
{
// Sets both the length of the encoded minute and the length of the match that is recorded for
// playback.
constexpr uint32_t kFramesPerMinute = 600;
constexpr uint32_t kAddValue = 1;

// A typical order: one receiver and an 8-byte payload.
std::unique_ptr<WorldCommand> MakeOrder(uint32_t playerId, int32_t amount)
{
    auto command = std::make_unique<WorldCommand>(kAddValue, WorldCommand::PT_Immediate, playerId);
    // The issuing player is also the receiver, so an order changes only that player's own value.
    command->AddReceiver(WorldCommandReceiver::RT_Player, playerId);
    const int32_t data[2] = {amount, amount};
    command->SetCustomDataRaw(7, data, sizeof(data));
    return command;
}

void BM_ReplayBytesPerMinute(benchmark::State& state)
{
    const auto stations = static_cast<uint32_t>(state.range(0));
    const auto commandsPerSecond = static_cast<uint32_t>(state.range(1));
    std::vector<SyncCommand> frames(kFramesPerMinute);
    // Building the frames stays outside the timed loop, so only their encoding is measured.
    for (uint32_t f = 0; f < kFramesPerMinute; ++f)
    {
        SyncCommand& frame = frames[f];
        frame.frame = f + 1;
        // The factor is odd and unsigned arithmetic wraps, so all 600 frames get different
        // checksums.
        frame.checksum = 0x9E3779B9u * (f + 1);
        for (uint32_t s = 0; s < stations; ++s)
        {
            StationCommands item;
            item.station = 0x0110000100000000ull + s;
            // Spread the commands of each player evenly over the frames of a second.
            for (uint32_t c = 0; c < commandsPerSecond; ++c)
            {
                // Shifting by s staggers the stations so that they don't all send in the same
                // frame. With 2 commands per second the right side is 0 and 5: station 0 sends at
                // f = 0, 5, 10 and station 1 at f = 4, 9, 14, which makes 120 orders each in the
                // minute. With 0 commands the loop body never runs, so the division by zero is
                // never reached.
                if ((f + s) % 10 == c * 10 / commandsPerSecond)
                {
                    WorldCommandCodec::Encode(
                        *MakeOrder(Player::Base_PlayerID + s, static_cast<int32_t>(f)), item.bytes);
                }
            }
            frame.items.push_back(std::move(item));
        }
    }
    size_t bytes = 0;
    std::vector<uint8_t> out;
    for (auto _ : state)
    {
        // Clearing keeps the capacity, so later iterations encode into memory that is already
        // allocated.
        out.clear();
        for (const SyncCommand& frame : frames)
        {
            ReplayFile::AppendSyncCommandRecord(frame, out);
        }
        // Assigned, not summed: the counter stays the size of one minute however many iterations
        // run.
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes_per_minute"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ReplayBytesPerMinute)
    ->ArgNames({"stations", "commands_per_s"})
    ->Args({2, 0})
    ->Args({2, 2})
    ->Args({8, 0})
    ->Args({8, 2});

class BenchPlayer : public Player
{
public:
    explicit BenchPlayer(uint32_t id) : Player(id) {}

    // Adds the first four payload bytes to the player's value; MakeOrder puts the amount there. A
    // shorter payload adds 0 and is still accepted. The memcpy avoids reading an int32_t through a
    // pointer that may not be aligned for it.
    bool AcceptCommand(const WorldCommand& command) override
    {
        int32_t amount = 0;
        if (command.GetCustomData().size() >= sizeof(amount))
        {
            std::memcpy(&amount, command.GetCustomData().data(), sizeof(amount));
        }
        value += amount;
        return true;
    }
    // Puts value into the player's checksum data, so a lost order or a different random draw shows
    // up as a mismatch during playback. The key is looked up once, on the first call.
    void GetSyncToken(CRCBlock& block) const override
    {
        static const Dictionary::Key s_value = keyedCRCEntry::s_dictionary.GetKey("Value");
        Player::GetSyncToken(block);
        AddCRCValue(block, s_value, value);
    }

    int32_t value = 0;
};

class BenchWorld : public World
{
public:
    BenchWorld()
    {
        // The fixed seed gives the recording world and each playback world the same random
        // sequence; without it their values would drift apart from the first step.
        SetRandomSeed(1234);
        AddPlayer(std::make_unique<BenchPlayer>(Player::Base_PlayerID));
        AddPlayer(std::make_unique<BenchPlayer>(Player::Base_PlayerID + 1));
    }
    void OnSimulate() override
    {
        // The players share one random stream, so the order of the draws is part of the result and
        // must stay the same in both runs. The cast relies on the constructor adding only
        // BenchPlayer objects.
        for (size_t i = 0; i < GetPlayerCount(); ++i)
        {
            static_cast<BenchPlayer*>(GetPlayerAt(i))->value +=
                static_cast<int32_t>(GetRandMax(100, FourLetterID("BNCH")));
        }
    }
};

class BenchSession : public SimulationSession
{
public:
    BenchSession()
    {
        gameInfo.SetGameType(GT_SINGLEPLAYER_SKIRMISH);
        gameInfo.SetPlayerCount(2);
        for (size_t i = 0; i < 2; ++i)
        {
            gameInfo.GetPlayer(i).kind = i == 0 ? GameInfo::LocalHuman : GameInfo::LocalComputer;
            // These ids must match those of the players BenchWorld adds.
            gameInfo.GetPlayer(i).playerId = static_cast<int32_t>(Player::Base_PlayerID + i);
        }
    }
    const GameInfo& GetGameInfo() const override { return gameInfo; }
    void ExecuteRecordedCommand(const RecordedCommandEntry&) override {}
    void OnSyncErrors(const std::vector<SyncErrorRecord>& errors) override
    {
        // One call can deliver several errors, so the list's size is added.
        syncErrors += errors.size();
    }
    void SchedulePeerForDestruction(uint64_t, uint32_t) override {}
    // The playback loop has no other exit than this flag.
    void OnReplayEnded() override { ended = true; }
    std::string GetWorldCommandName(uint32_t) const override { return "CMD"; }

    GameInfo gameInfo;
    size_t syncErrors = 0;
    bool ended = false;
};

class FrameCapture : public SyncCommandRecorder
{
public:
    void RecordSyncCommand(const SyncCommand& command) override { frames.push_back(command); }
    std::vector<SyncCommand> frames;
};

// Holds its own copy of the recorded frames, because playback consumes the queue while the same
// recording serves every iteration.
class QueueStream : public PlaybackStream
{
public:
    explicit QueueStream(const std::vector<SyncCommand>& frames)
    {
        for (const SyncCommand& frame : frames)
        {
            auto record = std::make_unique<ReplayRecord>();
            record->command = frame;
            m_records.push_back(std::move(record));
        }
    }
    // Hands the oldest record to the caller, who then owns it; null means that none is left.
    std::unique_ptr<ReplayRecord> PopRecord() override
    {
        if (m_records.empty())
        {
            return nullptr;
        }
        std::unique_ptr<ReplayRecord> record = std::move(m_records.front());
        m_records.pop_front();
        return record;
    }
    void ClearRecords() override { m_records.clear(); }
    int32_t GetChecksumLag() const override { return 0; }

private:
    ReplayRecordQueue m_records;
};

// A match of `frames` frames with two commands per second per player.
std::vector<SyncCommand> RecordMatch(uint32_t frames)
{
    BenchWorld world;
    BenchSession session;
    FrameCapture capture;
    SimulationController controller(std::make_unique<EchoSynchronization>(), &capture, session);
    for (uint32_t f = 0; f < frames; ++f)
    {
        // At 10 frames per second, every fifth frame gives two orders per second: 600 frames make
        // 120 per player. They are handed over before Simulate so that they are pending when the
        // step runs.
        if (f % 5 == 0)
        {
            controller.DoCommand(MakeOrder(Player::Base_PlayerID, static_cast<int32_t>(f)));
            controller.DoCommand(MakeOrder(Player::Base_PlayerID + 1, static_cast<int32_t>(f)));
        }
        controller.Simulate(true);
    }
    return capture.frames;
}

void BM_PlaybackFramesPerSecond(benchmark::State& state)
{
    // Recorded once, before the timed loop.
    const std::vector<SyncCommand> recorded = RecordMatch(kFramesPerMinute);
    size_t frames = 0;
    size_t errors = 0;
    for (auto _ : state)
    {
        // Keeps building the world and copying the recording out of the measured time.
        state.PauseTiming();
        auto world = std::make_unique<BenchWorld>();
        BenchSession session;
        session.gameInfo.SetGameType(GT_PLAYBACK);
        QueueStream stream(recorded);
        // Declared last, so it is destroyed before the stream and session it was given. The null
        // recorder means playback records nothing.
        SimulationController controller(std::make_unique<PlaybackSynchronization>(stream), nullptr,
                                        session);
        state.ResumeTiming();
        while (!session.ended)
        {
            // Counts what Simulate returns, not the number of calls.
            frames += static_cast<size_t>(controller.Simulate(true));
        }
        errors += session.syncErrors;
    }
    if (errors != 0)
    {
        // One error in any iteration marks the whole run as failed, since the speed of a diverged
        // playback would not be comparable.
        state.SkipWithError("the playback diverged");
    }
    // kIsRate divides the total by the measured time: 6,000 frames in 0.5 s are reported as
    // 12,000.
    state.counters["frames_per_second"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PlaybackFramesPerSecond)->Unit(benchmark::kMillisecond);
}  // namespace
