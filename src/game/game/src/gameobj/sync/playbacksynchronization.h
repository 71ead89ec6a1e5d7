#pragma once

// The strategy of watching a replay. Its frames are the recorded sync commands, taken in order
// from the recorder; the recorded events found before a frame's command are handed out with
// that frame. It repeats the recording machine's checksum check: each recorded command
// carries the checksum the recording machine had for an earlier frame (the frame before it in
// a single-player game, five frames before in a multiplayer one: the checksum lag plus one),
// which must equal the checksum this machine computed for that frame. A difference becomes a
// sync error naming the frame whose checksum was compared.
//
// A replay may also be played over a world loaded from a saved game of the recorded match:
// the frames up to the saved tick (and the events recorded before them) are passed over, and
// the checksum the loaded world gives for the saved tick is the first one compared.

#include <deque>

#include "game/game/src/gameobj/sync/synchronizationinterface.h"

class PlaybackStream;

class PlaybackSynchronization : public SynchronizationInterface
{
public:
    // `stream`: the recorder holding the replay's records (not owned).
    explicit PlaybackSynchronization(PlaybackStream& stream);
    ~PlaybackSynchronization() override;

    bool GetSyncErrors(std::vector<SyncErrorRecord>& errors) const override;
    bool ClearSyncErrors() override;
    bool GetSyncCommand(SyncCommand& command) override;
    bool GetRecordedCommands(std::vector<RecordedCommandEntry>& entries) override;
    void PushChecksum(uint32_t checksum) override;
    // Drops the command: the replay's frames are the recorded ones.
    bool SendSyncCommand(const SyncCommand& command) override;
    uint32_t GetPeerCount() const override;
    void ResumeAtTick(uint32_t tick) override;

    int32_t GetChecksumLag() const { return m_checksumLag; }
    // Recorded checksums compared with this machine's so far.
    uint32_t GetComparedChecksums() const { return m_comparedChecksums; }
    // The saved tick the replay resumed at; 0 when it played from the start.
    uint32_t GetResumeTick() const { return m_resumeTick; }

private:
    void CheckChecksum(const SyncCommand& command);

    std::deque<uint32_t> m_checksums;  // the last checksumLag + 1 pushed, oldest first
    int32_t m_checksumLag;
    uint32_t m_resumeTick = 0;  // recorded frames up to this one are passed over
    uint32_t m_comparedChecksums = 0;
    PlaybackStream& m_stream;
    std::vector<SyncErrorRecord> m_syncErrors;
    std::vector<RecordedCommandEntry> m_recorded;  // found and not yet handed out
};
