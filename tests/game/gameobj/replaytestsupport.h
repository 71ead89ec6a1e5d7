#pragma once

// Fixtures of the replay tests: a scratch "playback:" folder, a world manager that knows the
// test scenario, a fixed game-data checksum, a virtual clock for the dates, and recording and
// playing a match on the test world through the simulation controller.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/crcblockmanager.h"
#include "engine/corvane/testworld.h"
#include "engine/filesystem/filepath.h"
#include "engine/filesystem/ramstream.h"
#include "engine/platform/clock.h"
#include "engine/platform/time.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/gameobj/gamedatachecksum.h"
#include "game/game/src/gameobj/replay/gamerecorder.h"
#include "game/game/src/gameobj/replay/recordedcmd.h"
#include "game/game/src/gameobj/replay/replayfile.h"
#include "game/game/src/gameobj/replay/worldcommandcodec.h"
#include "game/game/src/gameobj/simulationcontroller.h"
#include "game/game/src/gameobj/sync/playbacksynchronization.h"
#include "game/gameengine/worldmanager.h"
#include "game/gameobj/simulationtestsupport.h"

namespace replaytest
{
constexpr uint32_t kDataChecksum = 0x5EED0001;
constexpr uint32_t kOtherDataChecksum = 0x5EED0002;
constexpr const char* kScenarioPath = "Data:Maps/PvP/ashen_ridge";
constexpr uint32_t kFirst = Player::Base_PlayerID;
constexpr uint64_t kStationA = 0xA1A1A1A1000000A1ull;
constexpr uint64_t kStationB = 0xB2B2B2B2000000B2ull;
constexpr int64_t kCalendarStart = 1700000000;  // a fixed calendar time for the dates

inline uint32_t g_dataChecksum = kDataChecksum;
inline uint32_t TestDataChecksum()
{
    return g_dataChecksum;
}

inline ScenarioInfo TestScenario()
{
    ScenarioInfo scenario;
    scenario.SetPath(kScenarioPath);
    scenario.SetFileType(1);
    scenario.SetMaxPlayers(2);
    scenario.SetName(u"Ashen Ridge");
    return scenario;
}

// A description with one slot per entry: (kind, station, player id).
inline GameInfo MakeGameInfo(uint32_t gameType, const std::vector<simtest::Slot>& slots,
                             uint32_t seed = 1234)
{
    GameInfo info;
    info.SetGameType(gameType);
    info.SetRandomSeed(seed);
    info.SetScenario(TestScenario());
    info.SetSessionName(u"Recorded match");
    info.SetPlayerCount(slots.size());
    for (size_t i = 0; i < slots.size(); ++i)
    {
        GameInfo::PlayerInfo& player = info.GetPlayer(i);
        player.kind = slots[i].kind;
        player.stationAddress = slots[i].station;
        player.playerId = slots[i].playerId;
        player.name = u"Player " + std::u16string(1, static_cast<char16_t>(u'A' + i));
        player.team = static_cast<uint32_t>(i);
        player.raceName = "ordovars";
        player.raceId = 3;
        player.userId = 7000 + i;
    }
    return info;
}

inline GameInfo SinglePlayerInfo()
{
    return MakeGameInfo(GT_SINGLEPLAYER_SKIRMISH,
                        {{GameInfo::LocalHuman, 0, 1000}, {GameInfo::LocalComputer, 0, 1001}});
}

inline GameInfo MultiplayerInfo()
{
    return MakeGameInfo(GT_MULTIPLAYER_SKIRMISH, {{GameInfo::LocalHuman, kStationA, 1000},
                                                  {GameInfo::RemoteHuman, kStationB, 1001}});
}

inline std::vector<uint8_t> Encoded(uint32_t playerId, int32_t amount)
{
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(WorldCommandCodec::Encode(
        *corvanetest::MakePlayerCommand(corvanetest::kAddValue, playerId, amount), bytes));
    return bytes;
}

// A lock-step strategy of two stations: each frame carries one item per station with the
// commands scripted for it, and the checksum of the frame `lag` + 1 before it (none for the
// first frames), as a peer-to-peer match does with lag 4.
class TwoStationSync : public simtest::ScriptedSync
{
public:
    explicit TwoStationSync(int lag) : m_lag(lag) {}

    bool SendSyncCommand(const SyncCommand& command) override
    {
        m_due.push_back(command.frame);
        return true;
    }
    bool GetSyncCommand(SyncCommand& command) override
    {
        if (m_due.empty())
        {
            return false;
        }
        command = SyncCommand();
        command.frame = m_due.front();
        command.totalCommands = m_sentCommands;
        m_due.pop_front();
        for (const uint64_t station : {kStationA, kStationB})
        {
            StationCommands item;
            item.station = station;
            auto at = script.find({command.frame, station});
            if (at != script.end())
            {
                item.bytes = at->second;
                ++m_sentCommands;  // one scripted command per item
            }
            command.items.push_back(item);
        }
        const uint32_t back = static_cast<uint32_t>(m_lag) + 1;
        command.checksum = command.frame >= back && command.frame - back < pushed.size()
                               ? pushed[command.frame - back]
                               : 0;
        taken.push_back(command);
        return true;
    }

    // Encoded commands by (frame, station).
    std::map<std::pair<uint32_t, uint64_t>, std::vector<uint8_t>> script;
    std::vector<SyncCommand> taken;

private:
    int m_lag;
    std::deque<uint32_t> m_due;
    uint32_t m_sentCommands = 0;  // the commands of the frames taken so far, both stations'
};

// What a recorded match did.
struct Recording
{
    std::vector<SyncCommand> frames;  // as executed
    std::vector<uint32_t> pushed;     // the initial checksum, then one per frame
    std::vector<int32_t> values;      // the players' values at the end
};

// The events recorded before a frame of RecordSinglePlayer.
struct ScheduledEvent
{
    uint32_t beforeFrame;
    std::unique_ptr<RecordedCmd> event;
};

// Records `frames` frames of a single-player match with the echo strategy: a command for one
// of the two players every third frame, and the scheduled events just before their frames.
inline Recording RecordSinglePlayer(GameRecorder& recorder, const GameInfo& info, int frames,
                                    const std::vector<ScheduledEvent>& events = {})
{
    corvanetest::TestWorld world(2);
    world.SetRandomSeed(info.GetRandomSeed());
    simtest::TestSession session;
    session.gameInfo = info;
    auto spy = std::make_unique<simtest::SpyEcho>();
    simtest::SpyEcho& echo = *spy;
    SimulationController controller(std::move(spy), &recorder, session);
    for (int frame = 1; frame <= frames; ++frame)
    {
        for (const ScheduledEvent& scheduled : events)
        {
            if (scheduled.beforeFrame == static_cast<uint32_t>(frame))
            {
                recorder.RecordCommand(*scheduled.event);
            }
        }
        if (frame % 3 == 1)
        {
            controller.DoCommand(
                corvanetest::MakePlayerCommand(corvanetest::kAddValue, kFirst + frame % 2, frame));
        }
        EXPECT_EQ(controller.Simulate(true), 1);
    }
    Recording recording;
    recording.frames = echo.taken;
    recording.pushed = echo.pushed;
    recording.values = {world.GetTestPlayer(kFirst)->value, world.GetTestPlayer(kFirst + 1)->value};
    return recording;
}

// Records `frames` frames of a two-station match whose frames carry the checksum of lag + 1
// frames before: each station commands its own player on some frames.
inline Recording RecordTwoStations(GameRecorder& recorder, const GameInfo& info, int frames,
                                   int lag)
{
    corvanetest::TestWorld world(2);
    world.SetRandomSeed(info.GetRandomSeed());
    simtest::TestSession session;
    session.gameInfo = info;
    auto sync = std::make_unique<TwoStationSync>(lag);
    TwoStationSync& strategy = *sync;
    for (uint32_t frame = 2; frame <= static_cast<uint32_t>(frames); frame += 3)
    {
        strategy.script[{frame, kStationA}] = Encoded(kFirst, static_cast<int32_t>(frame));
        strategy.script[{frame + 1, kStationB}] =
            Encoded(kFirst + 1, 100 + static_cast<int32_t>(frame));
    }
    SimulationController controller(std::move(sync), &recorder, session);
    for (int frame = 1; frame <= frames; ++frame)
    {
        EXPECT_EQ(controller.Simulate(true), 1);
    }
    Recording recording;
    recording.frames = strategy.taken;
    recording.pushed = strategy.pushed;
    recording.values = {world.GetTestPlayer(kFirst)->value, world.GetTestPlayer(kFirst + 1)->value};
    return recording;
}

// What playing a replay did.
struct Playback
{
    uint32_t frames = 0;           // frames executed
    std::vector<uint32_t> pushed;  // as the strategy saw them
    std::vector<int32_t> errorFrames;
    std::vector<uint32_t> recordedClasses;  // recorded events handed to the session
    std::vector<int32_t> values;
    int replayEnded = 0;
};

// Plays the replay the recorder has read, with `info` the description it read, until the
// replay ends (at most `limit` frames).
inline Playback Play(GameRecorder& recorder, const GameInfo& info, int limit = 1000)
{
    corvanetest::TestWorld world(2);
    world.SetRandomSeed(info.GetRandomSeed());
    simtest::TestSession session;
    session.gameInfo = info;
    session.gameInfo.SetGameType(GT_PLAYBACK);
    SimulationController controller(std::make_unique<PlaybackSynchronization>(recorder), nullptr,
                                    session);
    Playback result;
    for (int i = 0; i < limit && session.replayEnded == 0; ++i)
    {
        result.frames += static_cast<uint32_t>(controller.Simulate(true));
    }
    for (const SyncErrorRecord& error : session.syncErrors)
    {
        result.errorFrames.push_back(error.frame);
    }
    result.recordedClasses = session.recorded;
    result.values = {world.GetTestPlayer(kFirst)->value, world.GetTestPlayer(kFirst + 1)->value};
    result.replayEnded = session.replayEnded;
    return result;
}

inline std::vector<uint8_t> ReadFileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFileBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Parses a whole replay held in memory: false when its header or chunks are refused.
struct ParsedReplay
{
    ReplayHeader header;
    uint32_t frameCount = 0;
    uint64_t firstRecord = 0;
    GameInfo info;
    ReplayRecordQueue records;
};

inline bool Parse(const std::vector<uint8_t>& bytes, ParsedReplay& out)
{
    fs::RamStream stream;
    stream.Attach(bytes.data(), bytes.size());
    try
    {
        if (!ReplayFile::ReadHeader(stream, out.header) || !ReplayFile::IsHeaderValid(out.header))
        {
            return false;
        }
        ReplayFile::ReadChunks(stream, out.frameCount, out.info);
    }
    catch (const fs::ByteStream::Exception&)
    {
        return false;
    }
    out.firstRecord = stream.Tell();
    ReplayFile::ReadRecords(stream, out.records);
    return true;
}

// A replay of `info` with these records, as the recorder writes it.
inline std::vector<uint8_t> BuildReplay(const GameInfo& info, uint32_t frameCount,
                                        const std::vector<ReplayRecord>& records)
{
    fs::RamStream stream;
    EXPECT_TRUE(stream.Open(4096));
    ReplayFile::WriteHeader(stream, ReplayFile::MakeHeader());
    ReplayFile::WriteChunks(stream, frameCount, info);
    std::vector<uint8_t> bytes(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength());
    for (const ReplayRecord& record : records)
    {
        ReplayFile::AppendRecord(record, bytes);
    }
    return bytes;
}

inline ReplayRecord FrameRecord(uint32_t frame, std::vector<StationCommands> items = {})
{
    ReplayRecord record;
    record.kind = ReplayRecord::kSyncCommand;
    record.command.frame = frame;
    record.command.items = std::move(items);
    return record;
}

inline ReplayRecord EventRecord(uint32_t classId, std::vector<uint8_t> payload)
{
    ReplayRecord record;
    record.kind = ReplayRecord::kRecordedEvent;
    record.event.classId = classId;
    record.event.payload = std::move(payload);
    return record;
}

// The scratch folder behind "playback:", the known scenario, the fixed game-data checksum and
// a virtual clock.
class ReplayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static int s_serial = 0;
        m_folder = std::filesystem::temp_directory_path() /
                   ("afl2_replay_" + std::to_string(::getpid()) + "_" + std::to_string(++s_serial));
        std::filesystem::remove_all(m_folder);
        std::filesystem::create_directories(m_folder);
        ASSERT_TRUE(fs::FilePath::AddAlias("playback", "hd", m_folder.string(), 100));
        WorldManager::Create();
        WorldManager::Instance()->AddScenario(WorldManager::ScenarioList::Multiplayer,
                                              TestScenario());
        g_dataChecksum = kDataChecksum;
        SetGameDataChecksumSource(&TestDataChecksum);
        m_clock.SetCalendarSeconds(kCalendarStart);
        Plat::Time::SetClock(&m_clock);
        CRCBlockManager::Initialize();
    }

    void TearDown() override
    {
        CRCBlockManager::Shutdown();
        Plat::Time::SetClock(nullptr);
        SetGameDataChecksumSource(nullptr);
        WorldManager::Destroy();
        fs::FilePath::RemoveAlias("playback");
        std::filesystem::remove_all(m_folder);
    }

    std::filesystem::path Disk(const std::string& name) const { return m_folder / name; }

    // Records a single-player match to "playback:temp.rec".
    Recording RecordTemp(int frames, const GameInfo& info = SinglePlayerInfo(),
                         const std::vector<ScheduledEvent>& events = {})
    {
        EXPECT_TRUE(m_recorder.OpenForWrite(GameRecorder::kTempReplayPath, info));
        Recording recording = RecordSinglePlayer(m_recorder, info, frames, events);
        EXPECT_TRUE(m_recorder.Close());
        return recording;
    }

    std::filesystem::path m_folder;
    Plat::VirtualClock m_clock;
    GameRecorder m_recorder;
};
}  // namespace replaytest
