/*
 * Records a match into a memory buffer that reaches the disk in one write at Close, and reads
 * replay files back into a queue of records for playback. Recording goes from StartRecording
 * through OpenForWrite and the record methods to StopRecording; playback goes from OpenForRead
 * through repeated PopRecord calls. The shared state is guarded by m_mutex. Some public methods
 * call others while they hold it, RecordCommand and StopRecording for instance, so the mutex has
 * to be recursive.
 */
#include "game/game/src/gameobj/replay/gamerecorder.h"

#include <mutex>

#include "engine/corvane/worldcommand.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/filepath.h"
#include "engine/filesystem/ramstream.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/gameobj/replay/recordedcmd.h"
#include "game/game/src/gameobj/replay/worldcommandcodec.h"
#include "game/gamemod/campaign/campaignmanager.h"

namespace
{
// Every frame record carries the number of commands sent before it, which the frames before it
// must hold. Drops the first frame that disagrees (a damaged or patched replay) and every record
// after it; returns the frames kept. An item that does not decode counts no commands: the
// playback refuses it when it runs.
uint32_t KeepConsistentFrames(ReplayRecordQueue& records)
{
    // If the first two frames hold 2 and 3 commands, the frames must say 0, 2 and 5 in turn. A
    // second frame that says 4 is dropped with all that follows, and 1 is returned.
    uint64_t commandsBefore = 0;
    uint32_t frames = 0;
    for (auto at = records.begin(); at != records.end(); ++at)
    {
        const ReplayRecord& record = **at;
        // Other records are neither checked nor counted, but they are erased as well when they
        // come after a bad frame.
        if (record.kind != ReplayRecord::kSyncCommand)
        {
            continue;
        }
        if (record.command.totalCommands != commandsBefore)
        {
            dbTracef(
                "REC -- Frame %u of the replay says %u commands were sent before it, its "
                "records hold %llu: the records end before it",
                record.command.frame, record.command.totalCommands,
                static_cast<unsigned long long>(commandsBefore));
            // The erase ends the life of the record the trace above reads and invalidates the
            // iterator, so it comes after the trace and the loop is left at once.
            records.erase(at, records.end());
            break;
        }
        for (const StationCommands& item : record.command.items)
        {
            std::vector<std::unique_ptr<WorldCommand>> commands;
            if (WorldCommandCodec::DecodeItem(item.bytes, commands))
            {
                // Only a decoded item adds to the sum. If the next frame's total includes the
                // commands of one that failed, the two disagree and the queue is cut there.
                commandsBefore += commands.size();
            }
        }
        ++frames;
    }
    return frames;
}
// A replay carries any state record the campaign manager writes.
static_assert(ReplayFile::kMaxCampaignRecordSize == CampaignManager::kMaxSaveFileSize);

// The framed record of the campaign manager's current state; empty without one. Throws
// fs::ByteStream::Exception when it cannot be written.
std::vector<uint8_t> CurrentCampaignRecord()
{
    const CampaignManager* manager = CampaignManager::Instance();
    const CampaignState* state = manager != nullptr ? manager->GetCurrentState() : nullptr;
    // No state is not an error: the replay is then written with an empty campaign record, which
    // OpenForRead takes as none.
    if (state == nullptr)
    {
        return {};
    }
    return CampaignManager::MakeStateRecord(*state);
}

// The campaign state a co-operative campaign replay carries, read by the campaign manager
// (created when there is none); null when it is refused, a manager created for it then gone.
std::unique_ptr<CampaignState> ReadReplayCampaignState(const std::vector<uint8_t>& bytes)
{
    // Remembered so that a refusal removes only a manager made here and leaves one that existed
    // before in place.
    const bool created = !CampaignManager::Exists();
    if (created)
    {
        CampaignManager::Create();
    }
    fs::RamStream record;
    record.Attach(bytes.data(), bytes.size());
    std::unique_ptr<CampaignState> state =
        CampaignManager::Instance()->ReadStateRecord(record, false);
    if (state == nullptr && created)
    {
        CampaignManager::Destroy();
    }
    return state;
}
}  // namespace

GameRecorder::GameRecorder() = default;

GameRecorder::~GameRecorder() = default;

bool GameRecorder::OpenForWrite(const std::string& path, const GameInfo& info)
{
    std::lock_guard lock(m_mutex);
    if (m_recording)
    {
        dbTracef("REC -- Already recording to %s", m_path.c_str());
        return false;
    }
    if (!m_buffer.Open(kInitialBufferSize, fs::ByteStream::ModeWrite))
    {
        dbTracef("REC -- No memory for a recording of %zu bytes, the match is not recorded",
                 kInitialBufferSize);
        return false;
    }
    try
    {
        // The campaign state's record throws when it cannot be written, as the chunks do.
        std::vector<uint8_t> campaign;
        if (info.GetGameType() == GT_MULTIPLAYER_CAMPAIGN)
        {
            campaign = CurrentCampaignRecord();
        }
        ReplayFile::WriteHeader(m_buffer, ReplayFile::MakeHeader());
        // The frame count is not known yet, so 0 is written and Close puts the real number in its
        // place.
        ReplayFile::WriteChunks(m_buffer, 0, info, campaign);
    }
    catch (const fs::ByteStream::Exception& error)
    {
        // A replay without its description cannot be played: nothing is recorded.
        dbTracef("REC -- Error saving game info -- %s", error.what());
        // Closing the buffer with m_recording still false lets a later OpenForWrite start afresh.
        m_buffer.Close();
        return false;
    }
    m_path = path;
    // The two flags differ after a failure: m_recording says there is a buffer that Close must
    // still save, m_appending says that more records are accepted.
    m_recording = true;
    m_appending = true;
    m_frameCount = 0;
    return true;
}

void GameRecorder::RecordSyncCommand(const SyncCommand& command)
{
    std::lock_guard lock(m_mutex);
    if (!m_appending)
    {
        return;
    }
    std::vector<uint8_t> record;
    try
    {
        // Encoded into a local vector first, so an exception halfway leaves the recording buffer
        // as it was.
        ReplayFile::AppendSyncCommandRecord(command, record);
    }
    catch (const fs::ByteStream::Exception& error)
    {
        dbTracef("GameMsgSyncCommand::StreamMessageOut - error, cannot write [%s].", error.what());
        // A lost frame ends the recording, because the command totals in later frames would no
        // longer add up in KeepConsistentFrames. A lost event is merely dropped in
        // AddRecordedEvent.
        StopAppending("the next frame cannot be encoded");
        return;
    }
    // Counts only frames that are completely in the buffer, since Close writes this number into
    // the replay.
    if (AppendToRecording(record))
    {
        ++m_frameCount;
    }
}

bool GameRecorder::AddRecordedEvent(uint32_t classId, const std::vector<uint8_t>& payload)
{
    std::lock_guard lock(m_mutex);
    if (!m_appending)
    {
        return false;
    }
    std::vector<uint8_t> record;
    try
    {
        ReplayFile::AppendEventRecord(classId, payload, record);
    }
    catch (const fs::ByteStream::Exception& error)
    {
        dbTracef("REC -- Error writing gameobj command -- %s", error.what());
        return false;
    }
    return AppendToRecording(record);
}

bool GameRecorder::RecordCommand(const RecordedCmd& event)
{
    std::lock_guard lock(m_mutex);
    if (!m_appending)
    {
        return false;
    }
    std::vector<uint8_t> payload;
    try
    {
        payload = event.WritePayload();
    }
    catch (const fs::ByteStream::Exception& error)
    {
        dbTracef("REC -- Error writing RecordedCmd -- %s", error.what());
        return false;
    }
    // Takes the mutex a second time on the same thread, which relies on it being recursive.
    return AddRecordedEvent(event.GetClassId(), payload);
}

// Takes no lock itself: the caller must hold m_mutex. A failed seek or a short write stops all
// further appending.
bool GameRecorder::AppendToRecording(const std::vector<uint8_t>& bytes)
{
    if (!m_buffer.Seek(0, fs::ByteStream::SeekOrigin::End) ||
        m_buffer.Write(bytes.data(), bytes.size()) != bytes.size())
    {
        StopAppending("the recording buffer cannot grow");
        return false;
    }
    return true;
}

void GameRecorder::StopAppending(const char* why)
{
    dbTracef("REC -- Recording stopped after frame %u: %s; the replay ends there", m_frameCount,
             why);
    // Leaves m_recording set, so Close still writes the replay up to this point.
    m_appending = false;
}

bool GameRecorder::Close()
{
    std::lock_guard lock(m_mutex);
    if (!m_recording)
    {
        return false;
    }
    bool written = false;
    try
    {
        // Must come before the file is written. If it throws, written stays false and no file is
        // written.
        ReplayFile::RewriteFrameCount(m_buffer, m_frameCount);
        written =
            ReplayFile::WriteWholeFile(m_path, m_buffer.GetBuffer(), m_buffer.GetBufferLength());
    }
    catch (const fs::ByteStream::Exception& error)
    {
        dbTracef("REC -- Error finishing the recording -- %s", error.what());
    }
    if (!written)
    {
        dbTracef("Failure writing record game to disk");
    }
    // The state is reset even when writing failed, so the recording cannot be saved by a second
    // call. m_frameCount is kept and GetFrameCount still answers until the next recording starts.
    m_path.clear();
    m_buffer.Close();
    m_recording = false;
    m_appending = false;
    return written;
}

bool GameRecorder::IsRecording() const
{
    std::lock_guard lock(m_mutex);
    return m_recording;
}

uint32_t GameRecorder::GetFrameCount() const
{
    std::lock_guard lock(m_mutex);
    return m_frameCount;
}

bool GameRecorder::StartRecording(const GameInfo& info, uint32_t startTick)
{
    if (!info.IsRecording())
    {
        return false;
    }
    // Only a match that starts at tick 0 is recorded; for example, one resumed at tick 300 is
    // refused here.
    if (startTick != 0)
    {
        dbTracef("GAME -- Not recording: the match continues a saved game at tick %u", startTick);
        return false;
    }
    if (!OpenForWrite(kTempReplayPath, info))
    {
        return false;
    }
    dbTracef("GAME -- Recording game");
    return true;
}

void GameRecorder::StopRecording(uint32_t gameType)
{
    std::lock_guard lock(m_mutex);
    // Only playback drops the queued records, while an open recording is closed for any game type.
    // A failed save shows up in the trace alone, as the result of Close is not passed on.
    if (gameType == GT_PLAYBACK)
    {
        ClearRecords();
    }
    if (m_recording)
    {
        Close();
    }
}

// Returns the frame count stated in the file, not the number of usable frames, which
// GetReadFrameCount gives. Every refusal returns 0.
uint32_t GameRecorder::OpenForRead(const std::string& path, GameInfo& info)
{
    std::lock_guard lock(m_mutex);
    if (m_recording)
    {
        dbTracef("REC -- Cannot read %s while a match is recorded", path.c_str());
        return 0;
    }
    fs::ByteStreamProxy file = fs::FilePath::OpenStream(path, fs::ByteStream::ModeRead);
    if (!file.IsOpen())
    {
        dbTracef("REC -- Error opening file %s for read", path.c_str());
        return 0;
    }
    // Everything is read into locals first, so a refused file leaves the earlier queue and the
    // caller's info unchanged.
    ReplayHeader header;
    GameInfo read;
    uint32_t frameCount = 0;
    std::vector<uint8_t> campaign;
    try
    {
        if (!ReplayFile::ReadHeader(file, header) || !ReplayFile::IsHeaderValid(header))
        {
            dbTracef("REC -- Invalid playback file %s", path.c_str());
            return 0;
        }
        ReplayFile::ReadChunks(file, frameCount, read, &campaign);
    }
    catch (const fs::ByteStream::Exception& error)
    {
        dbTracef("REC -- Invalid playback file %s", path.c_str());
        dbTracef("REC -- %s", error.what());
        return 0;
    }
    std::unique_ptr<CampaignState> campaignState;
    if (!campaign.empty())
    {
        campaignState = ReadReplayCampaignState(campaign);
        if (campaignState == nullptr)
        {
            dbTracef("REC -- Invalid playback file %s", path.c_str());
            dbTracef("REC -- The campaign state of the co-operative campaign replay is refused");
            return 0;
        }
    }
    ReplayRecordQueue records;
    ReplayFile::ReadRecords(file, records);
    const uint32_t readFrames = KeepConsistentFrames(records);
    // A file that states 1000 frames but has 940 consistent ones is still played. It is marked
    // incomplete, and 1000 is returned.
    if (readFrames < frameCount)
    {
        dbTracef("REC -- The replay %s is incomplete: its records hold %u of its %u frames",
                 path.c_str(), readFrames, frameCount);
    }

    // Has to come before the assignments, because it also resets m_playing and m_checksumLag.
    ClearRecords();
    m_records = std::move(records);
    m_readFrames = readFrames;
    m_replayIncomplete = readFrames < frameCount;
    m_checksumLag =
        (read.GetGameType() & GameInfo::kMultiplayerTypes) != 0 ? kMultiplayerChecksumLag : 0;
    m_playing = true;
    info = read;
    if (campaignState != nullptr)
    {
        // The mission's scripts read this state through the campaign manager, as when it was
        // recorded.
        CampaignManager::Instance()->SetLoadedState(std::move(campaignState), path.c_str());
    }
    return frameCount;
}

uint32_t GameRecorder::GetReadFrameCount() const
{
    std::lock_guard lock(m_mutex);
    return m_readFrames;
}

bool GameRecorder::IsReplayIncomplete() const
{
    std::lock_guard lock(m_mutex);
    return m_replayIncomplete;
}

bool GameRecorder::IsPlaying() const
{
    std::lock_guard lock(m_mutex);
    return m_playing;
}

// Counts the queued records of every kind, not frames, and goes down with each PopRecord.
size_t GameRecorder::GetRecordCount() const
{
    std::lock_guard lock(m_mutex);
    return m_records.size();
}

// The caller becomes the owner of the record. Null means the queue is empty; m_playing stays set
// until ClearRecords.
std::unique_ptr<ReplayRecord> GameRecorder::PopRecord()
{
    std::lock_guard lock(m_mutex);
    if (m_records.empty())
    {
        return nullptr;
    }
    std::unique_ptr<ReplayRecord> record = std::move(m_records.front());
    m_records.pop_front();
    return record;
}

// Leaves m_readFrames and m_replayIncomplete alone, so both can still be asked for after playback
// has stopped.
void GameRecorder::ClearRecords()
{
    std::lock_guard lock(m_mutex);
    m_records.clear();
    m_playing = false;
    m_checksumLag = 0;
}

int32_t GameRecorder::GetChecksumLag() const
{
    std::lock_guard lock(m_mutex);
    return m_checksumLag;
}
