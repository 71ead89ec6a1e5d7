#pragma once

// The application's one replay recorder and reader (owned by the application object). While a
// match is recorded it appends every executed frame's sync command and every recorded event
// (a player killed outside the command stream, a chat line) to a replay held in memory, and
// writes the file once when recording ends. To play a replay it reads the file whole into a
// queue of records from which the playback strategy takes them. The file format is
// ReplayFile's.
//
// A frame is never left out: each frame's record is written whole, however large, or the
// recording stops there with a trace, so a replay always holds one record per frame up to
// where it ends.
//
// Threads: the simulation step (on the main thread or a job worker) records frames while the
// chat records its lines on the main thread; one lock guards every operation.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/filesystem/ramstream.h"
#include "engine/platform/recursivemutex.h"
#include "game/game/src/gameobj/replay/replayfile.h"
#include "game/game/src/gameobj/sync/synccommandrecorder.h"

class GameInfo;
class RecordedCmd;

// The source of replay records the playback strategy reads.
class PlaybackStream
{
public:
    virtual ~PlaybackStream() = default;

    // The oldest queued record, removed from the queue; null when the queue is empty.
    virtual std::unique_ptr<ReplayRecord> PopRecord() = 0;
    // Frees every queued record; clears the playing state and the checksum lag.
    virtual void ClearRecords() = 0;
    // 0 for a replay of a single-player game type, 4 for a multiplayer one.
    virtual int32_t GetChecksumLag() const = 0;
};

class GameRecorder : public PlaybackStream, public SyncCommandRecorder
{
public:
    static constexpr const char* kTempReplayPath = "playback:temp.rec";
    static constexpr size_t kInitialBufferSize = 0x40000;
    static constexpr int32_t kMultiplayerChecksumLag = 4;

    GameRecorder();
    ~GameRecorder() override;
    GameRecorder(const GameRecorder&) = delete;
    GameRecorder& operator=(const GameRecorder&) = delete;

    // Recording
    // Starts recording a match of `info` to `path` (written at Close). False (traced, not
    // recording) when the memory for the replay cannot be had or the description cannot be
    // written.
    bool OpenForWrite(const std::string& path, const GameInfo& info);
    // SyncCommandRecorder: appends the frame's record.
    void RecordSyncCommand(const SyncCommand& command) override;
    // Appends a recorded-event record; false when not recording or it cannot be encoded.
    bool AddRecordedEvent(uint32_t classId, const std::vector<uint8_t>& payload);
    // Serialises the event and adds it when recording; false when not recorded (traced
    // "REC -- Error writing RecordedCmd -- %s" when it could not be serialised).
    bool RecordCommand(const RecordedCmd& event);
    // Ends recording: rewrites the frame count and writes the file. False when not recording
    // or the file could not be written ("Failure writing record game to disk").
    bool Close();
    bool IsRecording() const;
    // The frames recorded so far.
    uint32_t GetFrameCount() const;

    // The session's start and end of a match. A match is recorded when its description asks
    // for it and it starts from the scenario (`startTick` 0): a replay plays from the
    // scenario, so a match continued from a saved game is not recorded. Records to
    // kTempReplayPath, traced "GAME -- Recording game".
    bool StartRecording(const GameInfo& info, uint32_t startTick);
    // For a replay game (game type playback) clears the records; then closes a recording.
    void StopRecording(uint32_t gameType);

    // Playing
    // Reads the replay at `path` whole. Returns the recorded frame count ("POST") when the
    // file is a valid replay, `info` then holding its match description; else 0 (traced, `info`
    // and the queue unchanged). Refused while recording. The records end before the first
    // frame whose count of commands sent before it disagrees with the frames read; a replay
    // whose records end before its frame count is incomplete (traced) and plays what it has.
    uint32_t OpenForRead(const std::string& path, GameInfo& info);
    bool IsPlaying() const;
    size_t GetRecordCount() const;
    // Of the replay opened last: the frames its records hold, and whether that is fewer than
    // its frame count.
    uint32_t GetReadFrameCount() const;
    bool IsReplayIncomplete() const;

    // PlaybackStream
    std::unique_ptr<ReplayRecord> PopRecord() override;
    void ClearRecords() override;
    int32_t GetChecksumLag() const override;

private:
    // Appends a whole encoded record to the recording; stops the recording when it cannot.
    bool AppendToRecording(const std::vector<uint8_t>& bytes);
    void StopAppending(const char* why);

    mutable Plat::RecursiveMutex m_mutex;  // guards everything below
    ReplayRecordQueue m_records;
    bool m_playing = false;
    bool m_recording = false;
    int32_t m_checksumLag = 0;
    uint32_t m_readFrames = 0;        // frame records of the replay opened last
    bool m_replayIncomplete = false;  // it holds fewer than its frame count
    fs::RamStream m_buffer;           // the replay being recorded
    bool m_appending = false;         // records still go into the buffer
    std::string m_path;               // where the recording is written
    uint32_t m_frameCount = 0;        // frames in the buffer
};
