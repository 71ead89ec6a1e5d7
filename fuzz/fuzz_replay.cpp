// Fuzz target: the replay reader over arbitrary file bytes, as replays arrive from other
// users. A refused header or description must leave the description reset; the records read
// must keep the reader's limits and frame order, encode again within the writer's limits and
// read back the same; recorded events and the playback strategy must take them without a
// crash.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/filesystem/ramstream.h"
#include "fuzzcheck.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/gameobj/gamedatachecksum.h"
#include "game/game/src/gameobj/replay/gamerecorder.h"
#include "game/game/src/gameobj/replay/recordedcmd.h"
#include "game/game/src/gameobj/replay/replayfile.h"
#include "game/game/src/gameobj/sync/playbacksynchronization.h"
#include "game/gameengine/worldmanager.h"

namespace
{
// The game-data checksum and the scenario of the seeds.
constexpr uint32_t kSeedDataChecksum = 0x5EED0001;

using fuzzsupport::Check;

// Handed to the engine as a function pointer, so each query gets the same constant and the result
// for an input does not depend on data files on disk.
uint32_t SeedDataChecksum()
{
    return kSeedDataChecksum;
}

void SetUpOnce()
{
    // The fuzzer calls the entry point many times in one process. The initializer of a
    // function-local static runs on the first call only, so the world manager is created and the
    // scenario added once, and both are shared by later inputs.
    static const bool done = []
    {
        SetGameDataChecksumSource(&SeedDataChecksum);
        WorldManager::Create();
        ScenarioInfo scenario;
        scenario.SetPath("Data:Maps/PvP/ashen_ridge");
        scenario.SetFileType(1);
        scenario.SetMaxPlayers(2);
        WorldManager::Instance()->AddScenario(WorldManager::ScenarioList::Multiplayer, scenario);
        return true;
    }();
    (void)done;
}

// Discards what a recorded event asks for, so that executing one exercises the handling of its
// payload without needing a game.
class IgnoreEvents : public RecordedCommandTarget
{
public:
    void KillPlayer(uint32_t, uint32_t) override {}
    void AddChatLine(const ChatLine&) override {}
};

// Feeds playback from a queue it holds by reference: the queue must outlive the stream, and
// popping empties the caller's own queue.
class QueueStream : public PlaybackStream
{
public:
    explicit QueueStream(ReplayRecordQueue& records, int32_t lag) : m_records(records), m_lag(lag)
    {
    }
    std::unique_ptr<ReplayRecord> PopRecord() override
    {
        if (m_records.empty())
        {
            return nullptr;
        }
        // Ownership has to move out first, because pop_front destroys the element and would delete
        // the record with it.
        std::unique_ptr<ReplayRecord> record = std::move(m_records.front());
        m_records.pop_front();
        return record;
    }
    void ClearRecords() override { m_records.clear(); }
    int32_t GetChecksumLag() const override { return m_lag; }

private:
    ReplayRecordQueue& m_records;
    int32_t m_lag;
};

// Joins the records back to back with no header or description before them, so the result can go
// straight to ReadRecords.
std::vector<uint8_t> Encode(const ReplayRecordQueue& records)
{
    std::vector<uint8_t> bytes;
    for (const std::unique_ptr<ReplayRecord>& record : records)
    {
        ReplayFile::AppendRecord(*record, bytes);
    }
    return bytes;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SetUpOnce();
    fs::RamStream stream;
    Check(stream.Attach(data, size));
    ReplayHeader header;
    if (!ReplayFile::ReadHeader(stream, header))
    {
        // A failed header read is accepted only for input shorter than a header; with enough bytes
        // the read must succeed, and bad content is left to IsHeaderValid.
        Check(size < ReplayFile::kHeaderSize);
        return 0;
    }
    Check(header.dateText.size() <= ReplayFile::kDateTextLength);
    if (!ReplayFile::IsHeaderValid(header))
    {
        return 0;
    }
    GameInfo info;
    uint32_t frameCount = 0;
    try
    {
        // Continues where the header ended, and ReadRecords follows on the same stream, so the
        // order of the three reads matters. Any exception type other than the one caught escapes
        // and fails the input.
        ReplayFile::ReadChunks(stream, frameCount, info);
    }
    catch (const fs::ByteStream::Exception&)
    {
        Check(info.GetPlayerCount() == 0 && info.GetScenarioInfo().GetPath().empty());
        return 0;
    }
    Check(!info.GetScenarioInfo().GetPath().empty());
    Check(info.GetPlayerCount() <= GameInfo::kMaxPlayers);

    ReplayRecordQueue records;
    ReplayFile::ReadRecords(stream, records);
    uint32_t frame = 0;
    IgnoreEvents target;
    for (const std::unique_ptr<ReplayRecord>& record : records)
    {
        if (record->kind == ReplayRecord::kSyncCommand)
        {
            // The increment comes before the comparison, so the first sync command must carry
            // frame 1, the next 2; a gap or repeat fails. Events leave the count alone.
            Check(record->command.frame == ++frame);
            Check(record->command.items.size() <= GameMsgSyncCommand::kMaxItems);
        }
        else
        {
            Check(record->kind == ReplayRecord::kRecordedEvent);
            Check(record->event.payload.size() <= ReplayFile::kMaxEventPayloadSize);
            ExecuteRecordedCommand(record->event, target);
        }
    }

    // What was read writes again and reads back the same.
    const std::vector<uint8_t> encoded = Encode(records);
    fs::RamStream again;
    Check(again.Attach(encoded.data(), encoded.size()));
    ReplayRecordQueue reread;
    ReplayFile::ReadRecords(again, reread);
    Check(reread.size() == records.size());
    // Comparing encodings covers the contents of each record without a field-by-field comparison.
    Check(Encode(reread) == encoded);

    // The playback strategy takes every frame.
    const int32_t lag = (info.GetGameType() & GameInfo::kMultiplayerTypes) != 0 ? 4 : 0;
    // Playback consumes the reread queue, so its comparisons with the first reading have to come
    // before this.
    QueueStream source(reread, lag);
    PlaybackSynchronization playback(source);
    // One value goes in before the first command is requested, then one after each: for three
    // commands, 1, then 1, 2, 3.
    playback.PushChecksum(1);
    SyncCommand command;
    std::vector<RecordedCommandEntry> events;
    uint32_t taken = 0;
    while (playback.GetSyncCommand(command))
    {
        playback.GetRecordedCommands(events);
        playback.PushChecksum(command.frame);
        ++taken;
    }
    // Here frame still holds the number of sync commands read, so three commands with events
    // between them must give exactly three turns of the loop.
    Check(taken == frame);
    return 0;
}
