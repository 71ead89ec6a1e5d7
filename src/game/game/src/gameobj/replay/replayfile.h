#pragma once

// The replay file (docs/formats/replay.md): an 84-byte header, then a chunk container with the
// frame count ("POST"), the scenario ("SDSC") and the match description with the slots'
// station addresses and, for a co-operative campaign, the campaign state ("INFO"), then records one
// after the other to the end of the file, each `kind` u32, `length` u32 and `length` bytes: kind 0
// a frame's sync command in the stream form of GameMsgSyncCommand, kind 1 a recorded event (class
// id u32, payload byte count u32, payload).
//
// Replays are shared between users, so everything read is checked: every length and count
// against the bytes that remain and against the limits below, the scenario against the
// scenarios the world manager knows, the frames of the commands against their order.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/time.h"
#include "game/game/src/gameobj/sync/gamemsgsynccommand.h"
#include "game/game/src/gameobj/sync/synchronizationinterface.h"

class GameInfo;

namespace fs
{
class ByteStream;
}

struct ReplayHeader
{
    uint32_t buildNumber = 0;
    uint32_t dataChecksum = 0;
    uint32_t reserved = 0;
    char tag[8] = {};
    std::u16string dateText;  // at most ReplayFile::kDateTextLength units, without the padding
};

// One decoded record of a replay.
struct ReplayRecord
{
    enum Kind : uint32_t
    {
        kSyncCommand = 0,
        kRecordedEvent = 1,
    };

    uint32_t kind = kSyncCommand;
    SyncCommand command;         // kind 0
    RecordedCommandEntry event;  // kind 1
};

using ReplayRecordQueue = std::deque<std::unique_ptr<ReplayRecord>>;

class ReplayFile
{
public:
    // Header
    static constexpr uint32_t kBuildNumber = 6123;
    static constexpr size_t kHeaderSize = 84;
    static constexpr size_t kTagSize = 8;
    static constexpr const char* kTag = "AFL2_REC";
    static constexpr size_t kDateTextLength = 32;
    static constexpr uint32_t kDateTextId = 61121;  // "%1% %2%": date, time
    // The localised date and the localised time of `now`, each formatted into 32 characters,
    // combined by the text kDateTextId (the date, a blank and the time without the string
    // tables), cut to kDateTextLength units without splitting a surrogate pair.
    static std::u16string MakeDateText(const Plat::Time::DateTime& now);

    // Chunks
    static constexpr uint32_t kPostVersion = 1;
    static constexpr uint32_t kPostDataVersion = 1;
    static constexpr uint32_t kInfoVersion = 1;
    static constexpr uint32_t kStationsVersion = 1;
    static constexpr uint32_t kCampaignVersion = 1;
    // The largest campaign state a replay carries (the campaign manager's save limit).
    static constexpr size_t kMaxCampaignRecordSize = 4u * 1024u * 1024u;

    // Records and their limits
    static constexpr size_t kRecordHeaderSize = 8;
    static constexpr uint32_t kMaxRecordLength = GameMsgSyncCommand::kMaxBodySize;
    static constexpr size_t kEventFixedSize = 8;
    static constexpr uint32_t kMaxEventPayloadSize = 8192 - kEventFixedSize;

    ReplayFile() = delete;

    // A header of this build with the current game-data checksum and the date and time now.
    static ReplayHeader MakeHeader();
    // Throws fs::ByteStream::Exception when the stream refuses the bytes.
    static void WriteHeader(fs::ByteStream& stream, const ReplayHeader& header);
    // False when fewer than kHeaderSize bytes could be read.
    static bool ReadHeader(fs::ByteStream& stream, ReplayHeader& header);
    // This build number, a reserved word of 0, the game-data checksum of now and the tag's
    // first letter.
    static bool IsHeaderValid(const ReplayHeader& header);

    // The chunks at the stream's position: "POST" with the frame count, "SDSC" and "INFO".
    // A co-operative campaign match (GT_MULTIPLAYER_CAMPAIGN) also carries `campaignRecord`,
    // the framed record of the deployed campaign state (CampaignManager::WriteStateRecord),
    // in the "CAMP" chunk of "INFO"; for that game type an empty record is refused, for the
    // others it is ignored. Throws the stream or chunk exception.
    static void WriteChunks(fs::ByteStream& stream, uint32_t frameCount, const GameInfo& info,
                            const std::vector<uint8_t>& campaignRecord = {});
    // Rewrites the frame count in place; the file keeps its size.
    static void RewriteFrameCount(fs::ByteStream& stream, uint32_t frameCount);
    // Reads what WriteChunks wrote into `info` (its scenario the world manager's own record);
    // throws the stream or chunk exception for a malformed or unknown description, `info`
    // then reset. A co-operative campaign replay without its "CAMP" chunk is refused; its
    // record goes to `campaignRecord` when given (emptied for the other game types). The
    // stream is left at the first record.
    static void ReadChunks(fs::ByteStream& stream, uint32_t& frameCount, GameInfo& info,
                           std::vector<uint8_t>* campaignRecord = nullptr);

    // Appends the encoded record to `out`; throws fs::ByteStream::Exception (`out` unchanged)
    // when the record exceeds the limits.
    static void AppendSyncCommandRecord(const SyncCommand& command, std::vector<uint8_t>& out);
    static void AppendEventRecord(uint32_t classId, const std::vector<uint8_t>& payload,
                                  std::vector<uint8_t>& out);
    static void AppendRecord(const ReplayRecord& record, std::vector<uint8_t>& out);

    // Reads the records from the stream's position until one cannot be read (traced), the
    // end of the file, or a command whose frame does not follow the previous one (the first
    // must be frame 1), appending them in file order.
    static void ReadRecords(fs::ByteStream& stream, ReplayRecordQueue& records);

    // Writes a whole replay to `path` through a temporary file that replaces the old one only
    // once all of it was written; false when that failed.
    static bool WriteWholeFile(const std::string& path, const uint8_t* data, size_t size);

private:
    enum class ReadResult
    {
        kRecord,
        kEnd,
    };
    static ReadResult ReadRecord(fs::ByteStream& stream, ReplayRecord& record);
};
