/*
 * Feeds a recorded match back one frame at a time and compares its checksums with those computed
 * here. GetSyncCommand pulls records from the stream, parks events in m_recorded until a frame's
 * command turns up, and checks that command before returning it. GetRecordedCommands has to follow
 * in the same frame, or the parked events are handed out together with the next frame's.
 * PushChecksum fills the window that later commands are checked against.
 */
#include "game/game/src/gameobj/sync/playbacksynchronization.h"

#include <memory>

#include "engine/debug/trace.h"
#include "game/game/src/gameobj/replay/gamerecorder.h"

// A negative lag counts as 0, so the window of lag + 1 checksums holds at least one.
PlaybackSynchronization::PlaybackSynchronization(PlaybackStream& stream)
    : SynchronizationInterface(kPlayback),
      m_checksumLag(stream.GetChecksumLag() > 0 ? stream.GetChecksumLag() : 0),
      m_stream(stream)
{
}

PlaybackSynchronization::~PlaybackSynchronization() = default;

bool PlaybackSynchronization::GetSyncErrors(std::vector<SyncErrorRecord>& errors) const
{
    errors = m_syncErrors;
    return !errors.empty();
}

bool PlaybackSynchronization::ClearSyncErrors()
{
    m_syncErrors.clear();
    return true;
}

bool PlaybackSynchronization::GetSyncCommand(SyncCommand& command)
{
    for (;;)
    {
        std::unique_ptr<ReplayRecord> record = m_stream.PopRecord();
        if (record == nullptr)
        {
            // Events after the last frame belong to no frame: the replay ends before them.
            m_recorded.clear();
            dbTracef("PlaybackSynchronization::GetSyncCommand - info, recorded game finished.");
            return false;
        }
        if (record->kind == ReplayRecord::kSyncCommand && record->command.frame <= m_resumeTick)
        {
            // A frame the saved game had simulated already, with the events before it.
            m_recorded.clear();
            continue;
        }
        if (record->kind == ReplayRecord::kSyncCommand)
        {
            command = std::move(record->command);
            CheckChecksum(command);
            return true;
        }
        m_recorded.push_back(std::move(record->event));
    }
}

void PlaybackSynchronization::CheckChecksum(const SyncCommand& command)
{
    // Until the window is full, its front is not the frame this command refers to, so nothing is
    // compared or counted.
    if (m_checksums.size() != static_cast<size_t>(m_checksumLag) + 1)
    {
        return;
    }
    ++m_comparedChecksums;
    if (command.checksum == m_checksums.front())
    {
        return;
    }
    // The command of frame N carries the checksum of frame N - 1 - lag.
    SyncErrorRecord error;
    // With a lag of 4, the command of frame 10 meets a window holding frames 5 to 9, and the front
    // is frame 10 - 1 - 4 = 5.
    error.frame = static_cast<int32_t>(command.frame) - 1 - m_checksumLag;
    m_syncErrors.push_back(error);
    dbTracef("REC -- SyncCmd Checksum Error - Frame=%d  sync->checksum=%08Xm_nextChecksum=%08X",
             static_cast<int>(command.frame), command.checksum, m_checksums.front());
}

bool PlaybackSynchronization::GetRecordedCommands(std::vector<RecordedCommandEntry>& entries)
{
    if (m_recorded.empty())
    {
        return false;
    }
    entries = std::move(m_recorded);
    // A moved-from vector has unspecified contents; clearing it ensures no event is handed out
    // twice.
    m_recorded.clear();
    return true;
}

void PlaybackSynchronization::PushChecksum(uint32_t checksum)
{
    if (m_checksums.size() > static_cast<size_t>(m_checksumLag))
    {
        m_checksums.pop_front();
    }
    m_checksums.push_back(checksum);
}

bool PlaybackSynchronization::SendSyncCommand(const SyncCommand& /*command*/)
{
    return true;
}

void PlaybackSynchronization::ResumeAtTick(uint32_t tick)
{
    m_resumeTick = tick;
    // Checksums from before the load would shift the window. With a lag of 0 and tick 100, the
    // next push is for frame 100 and the command of frame 101 is compared with it.
    m_checksums.clear();
}

uint32_t PlaybackSynchronization::GetPeerCount() const
{
    return 0;
}
