/*
 * Encodes and decodes a replay: a fixed-size header, then chunks describing the match, then framed
 * records of frames and events up to the end of the data. The parts follow one another without an
 * index, so they must be written and read in that order on the same stream. The frame count sits
 * in the first chunk, directly behind the header, so that it can be overwritten once the match is
 * over. Damage in the chunks throws and refuses the replay, while damage among the records only
 * ends it there, keeping the records before it.
 */
#include "game/game/src/gameobj/replay/replayfile.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "engine/base/bytereader.h"
#include "engine/base/bytewriter.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/bytestream.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/filepath.h"
#include "engine/filesystem/filestream.h"
#include "engine/localizer/localizer.h"
#include "engine/platform/time.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/gameobj/gamedatachecksum.h"
#include "game/gameengine/knownscenarios.h"
#include "game/gameengine/scenariorecordchunk.h"

namespace
{
[[noreturn]] void Refuse(const std::string& what)
{
    throw fs::Chunky::Exception("replay: " + what);
}

// Demands the exact version: an older chunk is refused just as a newer one is.
void CheckVersion(const fs::Chunky::ChunkHeader& header, uint32_t version)
{
    if (header.GetVersion() != version)
    {
        Refuse("chunk " + header.GetId().ToString() + " of unknown version " +
               std::to_string(header.GetVersion()));
    }
}

// The count is a fixed four-byte value, so writing this folder again takes the same room whatever
// the count. RewriteFrameCount depends on that; a field of varying size here would overwrite the
// scenario chunk behind it.
void WritePost(fs::Chunky& chunky, uint32_t frameCount)
{
    chunky.WriteFolderChunk("POST", ReplayFile::kPostVersion);
    chunky.WriteDataChunk("DATA", ReplayFile::kPostDataVersion);
    chunky.GetAdapter().WriteUInt32(frameCount);
    chunky.PopChunk();
    chunky.PopChunk();
}

// The "CAMP" chunk of a co-operative campaign replay, whole: its bytes are the campaign
// state's framed record, read by the campaign manager.
void ReadCampaignRecord(fs::Chunky& chunky, std::vector<uint8_t>& record)
{
    fs::Chunky::ChunkHeader next;
    // Peeking first lets a missing chunk be refused with a message that names the campaign state.
    if (!chunky.PeekNextChunk(next) || next.IsFolder() || !(next.GetId() == "CAMP"))
    {
        Refuse("a co-operative campaign replay without its campaign state (chunk CAMP)");
    }
    const fs::Chunky::ChunkHeader chunk =
        chunky.ReadDataChunk("CAMP", ReplayFile::kCampaignVersion);
    CheckVersion(chunk, ReplayFile::kCampaignVersion);
    // The size comes from the file, so it is bounded before the buffer is allocated. An empty
    // state is refused too, as WriteChunks does when writing.
    if (chunk.GetSize() == 0 || chunk.GetSize() > ReplayFile::kMaxCampaignRecordSize)
    {
        Refuse("a campaign state of " + std::to_string(chunk.GetSize()) + " bytes");
    }
    record.resize(chunk.GetSize());
    chunky.GetStream().ReadExact(record.data(), record.size());
    chunky.PopChunk();
}

// Frames a body as kind u32, body size u32, body. A kill event has 8 payload bytes, its body adds
// class id and count for 16, and the framed record is 8 + 16 = 24 bytes.
void AppendFramed(uint32_t kind, const std::vector<uint8_t>& body, std::vector<uint8_t>& out)
{
    base::ByteWriter writer(out);
    writer.WriteU32(kind);
    writer.WriteU32(static_cast<uint32_t>(body.size()));
    writer.WriteBytes(body);
}

// Decodes into a local entry and moves it out at the end, so `event` is unchanged when this
// throws.
void ReadEvent(const std::vector<uint8_t>& body, RecordedCommandEntry& event)
{
    base::ByteReader in(body);
    RecordedCommandEntry read;
    uint32_t count = 0;
    if (!in.ReadU32(read.classId) || !in.ReadU32(count))
    {
        throw fs::ByteStream::Exception("recorded event in a record of " +
                                        std::to_string(body.size()) + " bytes");
    }
    std::span<const uint8_t> payload;
    // The payload must fill the rest of the body exactly. In a body of 16 bytes, 8 remain after
    // the two fields, so a count of 7 or 9 is refused as well as one above the limit.
    if (count > ReplayFile::kMaxEventPayloadSize || count != in.GetRemaining() ||
        !in.Take(count, payload))
    {
        throw fs::ByteStream::Exception("recorded event of " + std::to_string(count) +
                                        " bytes in a record of " + std::to_string(body.size()));
    }
    read.payload.assign(payload.begin(), payload.end());
    event = std::move(read);
}
}  // namespace

// Gives the local date and time as text for the header, at most kDateTextLength units long. The
// format comes from the localizer; without that string, date and time are joined with a space.
std::u16string ReplayFile::MakeDateText(const Plat::Time::DateTime& now)
{
    Localizer::DateTime when;
    when.year = now.year;
    when.month = now.month;
    when.day = now.day;
    when.hour = now.hour;
    when.minute = now.minute;
    when.second = now.second;
    char16_t date[ReplayFile::kDateTextLength] = {};
    char16_t time[ReplayFile::kDateTextLength] = {};
    Localizer::GetLocalizedDate(when, date, ReplayFile::kDateTextLength);
    Localizer::GetLocalizedTime(when, time, ReplayFile::kDateTextLength);
    std::u16string text;
    LocString format;
    if (Localizer::GetString(format, ReplayFile::kDateTextId))
    {
        LocString formatted;
        Localizer::FormatText(formatted, ReplayFile::kDateTextId, date, time);
        text = formatted.GetText();
    }
    else
    {
        text = std::u16string(date) + u" " + time;
    }
    if (text.size() > ReplayFile::kDateTextLength)
    {
        text.resize(ReplayFile::kDateTextLength);
        // The cut can fall between the two units of a character outside the basic plane. A high
        // surrogate left at the end (0xD800 to 0xDBFF) is dropped, making the text one unit
        // shorter than the field.
        if (text.back() >= 0xD800 && text.back() <= 0xDBFF)
        {
            text.pop_back();  // never half a surrogate pair
        }
    }
    return text;
}

// Stamps the running build number and game data checksum, the values IsHeaderValid later compares
// with those of the reading game.
ReplayHeader ReplayFile::MakeHeader()
{
    ReplayHeader header;
    header.buildNumber = kBuildNumber;
    header.dataChecksum = GetGameDataChecksum();
    std::memcpy(header.tag, kTag, kTagSize);
    header.dateText = MakeDateText(Plat::Time::TimeNow());
    return header;
}

// Builds the header in memory and writes it in one piece, always kHeaderSize bytes, because the
// first chunk must start at exactly that offset.
void ReplayFile::WriteHeader(fs::ByteStream& stream, const ReplayHeader& header)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(kHeaderSize);
    base::ByteWriter writer(bytes);
    writer.WriteU32(header.buildNumber);
    writer.WriteU32(header.dataChecksum);
    writer.WriteU32(header.reserved);
    writer.WriteBytes({reinterpret_cast<const uint8_t*>(header.tag), kTagSize});
    // The date in its field of kDateTextLength units, cut or padded with zeros.
    writer.WriteUtf16Units(std::u16string_view(header.dateText).substr(0, kDateTextLength));
    // Fills the header up to its full size, counting from what has been written so far.
    writer.WriteZeros(kHeaderSize - writer.GetPosition());
    stream.WriteExact(bytes.data(), bytes.size());
}

// Returns false only for a short read, leaving `header` unchanged; whether the values are
// acceptable is IsHeaderValid's question. On success the stream stands at the first chunk.
bool ReplayFile::ReadHeader(fs::ByteStream& stream, ReplayHeader& header)
{
    uint8_t bytes[kHeaderSize];
    if (stream.Read(bytes, sizeof(bytes)) != sizeof(bytes))
    {
        return false;
    }
    base::ByteReader reader(bytes);
    ReplayHeader read;
    std::span<const uint8_t> tag;
    std::u16string date;
    reader.ReadU32(read.buildNumber);
    reader.ReadU32(read.dataChecksum);
    reader.ReadU32(read.reserved);
    reader.Take(kTagSize, tag);
    reader.ReadUtf16Units(kDateTextLength, date);
    std::copy(tag.begin(), tag.end(), read.tag);
    // A date that fills the whole field has no zero behind it; find then returns npos and substr
    // keeps all the units.
    read.dateText = date.substr(0, date.find(u'\0'));  // the padding left out
    header = std::move(read);
    return true;
}

// Build and data checksum must match exactly: a replay repeats commands from the scenario on, and
// a game with other rules or data could take them to another result.
bool ReplayFile::IsHeaderValid(const ReplayHeader& header)
{
    // Only the tag's first letter is compared: files whose tag differs in the rest are read.
    return header.buildNumber == kBuildNumber && header.reserved == 0 &&
           header.dataChecksum == GetGameDataChecksum() && header.tag[0] == kTag[0];
}

// Writes all that stands between the header and the first record. The stations and the campaign
// state go inside the INFO folder, after the description's own chunks, and ReadChunks relies on
// this order.
void ReplayFile::WriteChunks(fs::ByteStream& stream, uint32_t frameCount, const GameInfo& info,
                             const std::vector<uint8_t>& campaignRecord)
{
    const bool campaign = info.GetGameType() == GT_MULTIPLAYER_CAMPAIGN;
    // Checked before anything is written, so a refusal leaves the stream untouched. For other game
    // types the campaign record is ignored, whatever it holds.
    if (campaign && (campaignRecord.empty() || campaignRecord.size() > kMaxCampaignRecordSize))
    {
        Refuse("a co-operative campaign match needs its campaign state, " +
               std::to_string(campaignRecord.size()) + " bytes given");
    }
    fs::Chunky chunky(stream);
    WritePost(chunky, frameCount);
    ScenarioRecordChunk::Write(chunky, info.GetScenarioInfo());
    chunky.WriteFolderChunk("INFO", kInfoVersion);
    info.Write(chunky);
    // The description's own chunks leave out the stations; the commands of a multiplayer
    // match are checked against them.
    chunky.WriteDataChunk("ADDR", kStationsVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    // The count is stored although the description implies it, which lets ReadChunks notice a
    // mismatch. Two slots give 4 + 2 * 8 = 20 bytes.
    out.WriteUInt32(static_cast<uint32_t>(info.GetPlayerCount()));
    for (size_t i = 0; i < info.GetPlayerCount(); ++i)
    {
        out.WriteUInt64(info.GetPlayer(i).stationAddress);
    }
    chunky.PopChunk();
    // A co-operative campaign mission's scripts read the campaign state, which at playback
    // is gone or has moved on: the replay carries the state the mission was deployed with.
    if (campaign)
    {
        chunky.WriteDataChunk("CAMP", kCampaignVersion);
        chunky.GetStream().WriteExact(campaignRecord.data(), campaignRecord.size());
        chunky.PopChunk();
    }
    chunky.PopChunk();
}

// Overwrites the first chunk in place, leaving the scenario, description and records behind it
// alone. Nothing here seeks back to the end, so appending afterwards would need a seek first.
void ReplayFile::RewriteFrameCount(fs::ByteStream& stream, uint32_t frameCount)
{
    if (!stream.Seek(static_cast<int64_t>(kHeaderSize)))
    {
        throw fs::ByteStream::Exception("replay: cannot seek to the frame count");
    }
    fs::Chunky chunky(stream);
    WritePost(chunky, frameCount);
}

// Reads what WriteChunks wrote, from the stream position just behind the header. On any exception
// `info` is reset, while `frameCount` and `campaignRecord` keep their old values; a caller that
// needs its old `info` must pass a separate one.
void ReplayFile::ReadChunks(fs::ByteStream& stream, uint32_t& frameCount, GameInfo& info,
                            std::vector<uint8_t>* campaignRecord)
{
    fs::Chunky chunky(stream);
    try
    {
        CheckVersion(chunky.ReadFolderChunk("POST", kPostVersion), kPostVersion);
        CheckVersion(chunky.ReadDataChunk("DATA", kPostDataVersion), kPostDataVersion);
        const uint32_t frames = chunky.GetAdapter().ReadUInt32();
        chunky.PopChunk();
        chunky.PopChunk();

        ScenarioInfo scenario;
        ScenarioRecordChunk::Read(chunky, scenario);

        CheckVersion(chunky.ReadFolderChunk("INFO", kInfoVersion), kInfoVersion);
        // Has to come before the stations and the campaign state: the slot count and the game type
        // read here decide how those are handled.
        info.Read(chunky);
        CheckVersion(chunky.ReadDataChunk("ADDR", kStationsVersion), kStationsVersion);
        fs::ByteStreamAdapter& in = chunky.GetAdapter();
        const uint32_t stations = in.ReadUInt32();
        // The loop below uses this count to index the slots, so it must equal the description's.
        if (stations != info.GetPlayerCount())
        {
            Refuse(std::to_string(stations) + " station addresses for " +
                   std::to_string(info.GetPlayerCount()) + " slots");
        }
        for (size_t i = 0; i < stations; ++i)
        {
            info.GetPlayer(i).stationAddress = in.ReadUInt64();
        }
        chunky.PopChunk();
        // Stays empty for other game types, so the caller's record is then emptied rather than
        // left with an earlier campaign's state.
        std::vector<uint8_t> campaign;
        if (info.GetGameType() == GT_MULTIPLAYER_CAMPAIGN)
        {
            ReadCampaignRecord(chunky, campaign);
        }
        chunky.PopChunk();

        // The match gets the scenario this game knows, not the one described in the file; an empty
        // path means that none was found.
        ScenarioInfo known = FindKnownScenario(scenario);
        if (known.GetPath().empty())
        {
            Refuse("unknown scenario '" + scenario.GetPath() + "'");
        }
        // The match description may have given the map another scenario script; the match
        // loader checks the path before it runs anything.
        known.SetScriptPath(scenario.GetScriptPath());
        info.SetScenario(known);
        // The results are handed out only here, after every check has passed.
        frameCount = frames;
        if (campaignRecord != nullptr)
        {
            *campaignRecord = std::move(campaign);
        }
    }
    catch (...)
    {
        info.Reset();
        throw;
    }
}

// The body is encoded separately first, because its size has to stand in front of it.
void ReplayFile::AppendSyncCommandRecord(const SyncCommand& command, std::vector<uint8_t>& out)
{
    std::vector<uint8_t> body;
    GameMsgSyncCommand::StreamMessageOut(command, body);
    AppendFramed(ReplayRecord::kSyncCommand, body, out);
}

void ReplayFile::AppendEventRecord(uint32_t classId, const std::vector<uint8_t>& payload,
                                   std::vector<uint8_t>& out)
{
    // ReadEvent applies the same limit, so a larger event would end the replay when read. Throwing
    // here leaves `out` as it was.
    if (payload.size() > kMaxEventPayloadSize)
    {
        throw fs::ByteStream::Exception("recorded event of " + std::to_string(payload.size()) +
                                        " bytes, at most " + std::to_string(kMaxEventPayloadSize));
    }
    std::vector<uint8_t> body;
    body.reserve(kEventFixedSize + payload.size());
    base::ByteWriter writer(body);
    writer.WriteU32(classId);
    writer.WriteU32(static_cast<uint32_t>(payload.size()));
    writer.WriteBytes(payload);
    AppendFramed(ReplayRecord::kRecordedEvent, body, out);
}

// Encodes a decoded record again; any kind other than a sync command is written as an event.
void ReplayFile::AppendRecord(const ReplayRecord& record, std::vector<uint8_t>& out)
{
    if (record.kind == ReplayRecord::kSyncCommand)
    {
        AppendSyncCommandRecord(record.command, out);
    }
    else
    {
        AppendEventRecord(record.event.classId, record.event.payload, out);
    }
}

// Adds records to the end of the queue until the data ends or a record is unusable; those queued
// before that point stay. The queue is not cleared first.
void ReplayFile::ReadRecords(fs::ByteStream& stream, ReplayRecordQueue& records)
{
    uint32_t lastFrame = 0;
    for (;;)
    {
        auto record = std::make_unique<ReplayRecord>();
        if (ReadRecord(stream, *record) == ReadResult::kEnd)
        {
            return;
        }
        if (record->kind == ReplayRecord::kSyncCommand)
        {
            // Frames must count up from 1 without a gap or repeat, while events in between do not
            // move the count. Frame 1, frame 2, an event, then frame 4 gives three queued records,
            // and the rest is not read.
            if (record->command.frame != lastFrame + 1)
            {
                dbTracef("REC -- Frame %u does not follow frame %u, the replay ends there",
                         record->command.frame, lastFrame);
                return;
            }
            lastFrame = record->command.frame;
        }
        records.push_back(std::move(record));
    }
}

// Reads one framed record. kEnd stands for the plain end of the data as well as for a damaged
// record, and `record` may then be partly filled, so the caller must drop it.
ReplayFile::ReadResult ReplayFile::ReadRecord(fs::ByteStream& stream, ReplayRecord& record)
{
    // Taken before the header is read, so that the traces name the place where the record begins.
    const unsigned long long offset = stream.Tell();
    uint8_t head[kRecordHeaderSize];
    if (stream.Read(head, sizeof(head)) != sizeof(head))
    {
        return ReadResult::kEnd;
    }
    base::ByteReader fields(head);
    uint32_t kind = 0;
    uint32_t length = 0;
    fields.ReadU32(kind);
    fields.ReadU32(length);
    // The length is checked against both the limit and the bytes left before a buffer of that size
    // is made.
    if (length > kMaxRecordLength || length > stream.Remaining())
    {
        dbTracef("REC -- Record of %u bytes at offset %llu does not fit, the replay ends there",
                 length, offset);
        return ReadResult::kEnd;
    }
    // The whole body is taken off the stream before decoding, so a decoder cannot run on into the
    // next record.
    std::vector<uint8_t> body(length);
    if (stream.Read(body.data(), length) != length)
    {
        return ReadResult::kEnd;
    }
    switch (kind)
    {
        case ReplayRecord::kSyncCommand:
        {
            int type = GameMsgSyncCommand::kMessageType;
            try
            {
                if (!GameMsgSyncCommand::StreamMessageIn(body.data(), body.size(), record.command,
                                                         type))
                {
                    return ReadResult::kEnd;
                }
            }
            catch (const fs::ByteStream::Exception& error)
            {
                dbTracef(
                    "GameMsgSyncCommand::StreamMessageIn - Error reading - %s - message type "
                    "was %d",
                    error.what(), type);
                return ReadResult::kEnd;
            }
            record.kind = ReplayRecord::kSyncCommand;
            return ReadResult::kRecord;
        }
        case ReplayRecord::kRecordedEvent:
            try
            {
                ReadEvent(body, record.event);
            }
            catch (const fs::ByteStream::Exception& error)
            {
                dbTracef("REC -- Error reading GameObjCommand from stream -- %s", error.what());
                return ReadResult::kEnd;
            }
            record.kind = ReplayRecord::kRecordedEvent;
            return ReadResult::kRecord;
        // The length would allow skipping the record, but reading stops, so playback never runs
        // with something left out in the middle.
        default:
            dbTracef("REC -- Record of unknown kind %u at offset %llu, the replay ends there", kind,
                     offset);
            return ReadResult::kEnd;
    }
}

// Returns true only when every byte was written and, for a file stream, closing it succeeded too.
bool ReplayFile::WriteWholeFile(const std::string& path, const uint8_t* data, size_t size)
{
    fs::ByteStreamProxy file = fs::FilePath::OpenStream(path, fs::ByteStream::ModeWrite);
    if (!file.IsOpen())
    {
        return false;
    }
    bool good = file.Write(data, size) == size && !file.HasError();
    // Only a FileStream gets the explicit ending: Close after a good write, whose result then
    // decides, or Abandon after a bad one. For any other stream the write result stands.
    if (auto* disk = dynamic_cast<fs::FileStream*>(file.Get()))
    {
        if (good)
        {
            good = disk->Close();
        }
        else
        {
            disk->Abandon();
        }
    }
    return good;
}
