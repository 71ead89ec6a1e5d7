/*
 * Lists the saved replays for the front end and turns the recorder's temporary replay into a named
 * copy. Reading the header and chunks is the gate for the rest: listing, naming and copying start
 * there and use the match description it fills, and copying also needs the record position it
 * returns. A save closes a running recording, derives a free name from the scenario and the clock,
 * then rebuilds the replay in memory and writes it out in one go. Failures are reported as false
 * or as an entry left out of the list.
 */
#include "game/game/src/gameobj/replay/replaylist.h"

#include "engine/base/asciicase.h"
#include "engine/debug/format.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/filepath.h"
#include "engine/filesystem/ramstream.h"
#include "engine/platform/time.h"
#include "game/game/src/gameobj/gamedatachecksum.h"
#include "game/game/src/gameobj/replay/gamerecorder.h"
#include "game/game/src/gameobj/replay/replayfile.h"

namespace
{
constexpr size_t kMaxPathLength = 259;  // of the 260-character path buffer
// Leaves room for the rest of the path: the alias (9), date and time with their dots (20) and the
// extension (4) add 33 characters, so the longest path is 233, under the limit of 259.
constexpr size_t kMaxPlainNameLength = 200;

// Expects a slot that still holds its defaults, because for an open player only the team is
// written and the kind stays GameInfo::Open from the default.
void FillSlot(ReplayListEntry::Slot& slot, const GameInfo::PlayerInfo& player)
{
    slot.team = player.team;
    if (player.kind == GameInfo::Open)
    {
        return;  // an open slot has only its team and the empty name
    }
    slot.name = player.name;
    slot.kind = player.kind;
    slot.raceName = player.raceName;
    slot.userId = player.userId;
    slot.onlineLevel = player.onlineLevel;
    slot.colours = player.colours;
    slot.raceId = player.raceId;
}
}  // namespace

bool ReadReplayHeader(const std::string& path, GameInfo& info, uint32_t& frameCount,
                      uint64_t& firstRecord, uint32_t* buildNumber, uint32_t* dataChecksum,
                      std::u16string* dateText, std::vector<uint8_t>* campaignRecord)
{
    info.Reset();
    frameCount = 0;
    firstRecord = 0;
    fs::ByteStreamProxy file = fs::FilePath::OpenStream(path, fs::ByteStream::ModeRead);
    if (!file.IsOpen())
    {
        return false;
    }
    ReplayHeader header;
    if (!ReplayFile::ReadHeader(file, header))
    {
        return false;
    }
    // The optional header values are handed out before the validity check, so a caller can still
    // see the build and checksum of a replay that is refused.
    if (buildNumber != nullptr)
    {
        *buildNumber = header.buildNumber;
    }
    if (dataChecksum != nullptr)
    {
        *dataChecksum = header.dataChecksum;
    }
    if (dateText != nullptr)
    {
        *dateText = header.dateText;
    }
    if (!ReplayFile::IsHeaderValid(header))
    {
        return false;
    }
    // Read into a local, so the caller's frameCount stays 0 when a later chunk throws.
    uint32_t frames = 0;
    try
    {
        ReplayFile::ReadChunks(file, frames, info, campaignRecord);
    }
    catch (const fs::ByteStream::Exception&)
    {
        // ReadChunks resets info before it throws, so no half-read description reaches the caller.
        return false;
    }
    frameCount = frames;
    // ReadChunks stops right behind the chunks, so this is where a later stream on the same file
    // has to seek to find the records.
    firstRecord = file.Tell();
    return true;
}

// Looks at the header alone. A replay with a good header but an unknown scenario or broken chunks
// gets the empty string here, although ReadReplayHeader refuses it.
std::string ExplainReplayRefusal(const std::string& path)
{
    fs::ByteStreamProxy file = fs::FilePath::OpenStream(path, fs::ByteStream::ModeRead);
    ReplayHeader header;
    if (!file.IsOpen() || !ReplayFile::ReadHeader(file, header))
    {
        return "the file is no replay or is cut short";
    }
    if (header.buildNumber != ReplayFile::kBuildNumber)
    {
        return db::Format("the replay was recorded by build %u, this is build %u",
                          header.buildNumber, ReplayFile::kBuildNumber);
    }
    if (header.dataChecksum != GetGameDataChecksum())
    {
        return db::Format(
            "the replay was recorded with other game data (its data checksum %08X, this "
            "game's %08X)",
            header.dataChecksum, GetGameDataChecksum());
    }
    // Build number and checksum have already matched, so what can still fail here is the reserved
    // word or the tag.
    if (!ReplayFile::IsHeaderValid(header))
    {
        return "the replay's header is damaged";
    }
    return std::string();
}

bool IsSavedReplayPath(std::string_view path)
{
    constexpr std::string_view kAlias = "playback:";
    constexpr std::string_view kExtension = ".rec";
    // The name needs at least one character before its extension: "playback:.rec" has 13
    // characters and is refused, "playback:a.rec" has 14 and goes on. This also keeps the suffix
    // substr below in range.
    if (path.size() <= kAlias.size() + kExtension.size() ||
        !base::EqualsNoCase(path.substr(0, kAlias.size()), kAlias))
    {
        return false;
    }
    const std::string_view name = path.substr(kAlias.size());
    return fs::FilePath::IsPlainFileName(name) &&
           base::EqualsNoCase(name.substr(name.size() - kExtension.size()), kExtension) &&
           !fs::FilePath::ArePathsEqual(path, GameRecorder::kTempReplayPath);
}

void BuildReplayList(std::vector<ReplayListEntry>& list)
{
    list.clear();
    const fs::FilePath::FileSet files = fs::FilePath::FindFiles("playback:*.rec", false);
    for (const std::string& path : files.GetFullPaths())
    {
        // The wildcard also matches the recorder's own temporary file, so each path is filtered
        // before it is opened.
        if (!IsSavedReplayPath(path))
        {
            continue;
        }
        GameInfo info;
        uint32_t frameCount = 0;
        uint64_t firstRecord = 0;
        ReplayListEntry entry;
        if (!ReadReplayHeader(path, info, frameCount, firstRecord, &entry.buildNumber,
                              &entry.dataChecksum, &entry.dateText))
        {
            dbTracef("GAME -- Error reading header for recorded game %s", path.c_str());
            continue;
        }
        entry.sessionName = info.GetSessionName();
        entry.filePath = path;
        entry.scenario = info.GetScenarioInfo();
        entry.playerCount = static_cast<int32_t>(info.GetPlayerCount());
        // Bounded by the slot array as well as the player count; slots beyond the players keep
        // their defaults.
        for (size_t i = 0; i < info.GetPlayerCount() && i < entry.slots.size(); ++i)
        {
            FillSlot(entry.slots[i], info.GetPlayer(i));
        }
        list.push_back(std::move(entry));
    }
}

// Works byte by byte, so a character encoded in several bytes becomes several underscores. Dots
// are replaced too: "My Map.1" gives "My_Map_1".
std::string MakePlainFileName(std::string_view name)
{
    std::string plain;
    for (const char c : name.substr(0, kMaxPlainNameLength))
    {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '_';
        plain.push_back(keep ? c : '_');
    }
    // Each input byte yields one character, so the result is empty only for an empty name; a name
    // of nothing but odd characters becomes underscores.
    return plain.empty() ? std::string("replay") : plain;
}

bool MakeReplayFileName(const std::string& source, std::string& out)
{
    GameInfo info;
    uint32_t frameCount = 0;
    uint64_t firstRecord = 0;
    if (!ReadReplayHeader(source, info, frameCount, firstRecord))
    {
        return false;
    }
    const std::string scenario = MakePlainFileName(info.GetScenarioInfo().GetFileName());
    const Plat::Time::DateTime now = Plat::Time::TimeNow();
    char name[kMaxPathLength + 1];
    const size_t length =
        db::FormatTo(name, sizeof(name), "%s.%04d-%02d-%02d.%02d-%02d-%02d%s", scenario.c_str(),
                     now.year, now.month, now.day, now.hour, now.minute, now.second, ".rec");
    std::string path = std::string("playback:") + std::string(name, length);
    // A name that fills the buffer cannot be told from one that was cut off, so it is refused. The
    // path is tested separately because the alias adds 9 characters.
    if (length + 1 >= sizeof(name) || path.size() > kMaxPathLength)
    {
        return false;
    }
    // Opening for reading serves as the existence test. The name resolves to seconds, so a second
    // save of the same scenario within one second ends here.
    if (fs::FilePath::OpenStream(path, fs::ByteStream::ModeRead).IsOpen())
    {
        return false;  // the name is taken
    }
    out = std::move(path);
    return true;
}

bool CopyReplay(const std::string& source, const std::string& destination, std::u16string_view name)
{
    GameInfo info;
    uint32_t frameCount = 0;
    uint64_t firstRecord = 0;
    std::vector<uint8_t> campaign;  // a co-operative campaign's state goes with the copy
    if (!ReadReplayHeader(source, info, frameCount, firstRecord, nullptr, nullptr, nullptr,
                          &campaign))
    {
        return false;
    }
    ReplayRecordQueue records;
    {
        // Opened again because ReadReplayHeader keeps its stream to itself. The block destroys
        // this stream before the destination is written.
        fs::ByteStreamProxy file = fs::FilePath::OpenStream(source, fs::ByteStream::ModeRead);
        if (!file.IsOpen() || !file.Seek(static_cast<int64_t>(firstRecord)))
        {
            return false;
        }
        ReplayFile::ReadRecords(file, records);
    }
    // Has to precede WriteChunks, which stores the session name as part of the description.
    info.SetSessionName(name);

    // The copy is built in memory, so a record that fails to encode leaves the destination
    // untouched.
    fs::RamStream copy;
    if (!copy.Open(GameRecorder::kInitialBufferSize, fs::ByteStream::ModeWrite))
    {
        return false;
    }
    try
    {
        ReplayFile::WriteHeader(copy, ReplayFile::MakeHeader());
        ReplayFile::WriteChunks(copy, frameCount, info, campaign);
        std::vector<uint8_t> bytes;
        for (const std::unique_ptr<ReplayRecord>& record : records)
        {
            // AppendRecord adds to the buffer; without the clear each write would repeat the
            // records before it.
            bytes.clear();
            ReplayFile::AppendRecord(*record, bytes);
            copy.WriteExact(bytes.data(), bytes.size());
        }
    }
    catch (const fs::ByteStream::Exception& error)
    {
        dbTracef("REC -- Error copying the replay %s -- %s", source.c_str(), error.what());
        return false;
    }
    return ReplayFile::WriteWholeFile(destination, copy.GetBuffer(), copy.GetBufferLength());
}

bool SaveReplay(GameRecorder& recorder, std::u16string_view name, const std::string* removePath,
                std::string& outPath)
{
    outPath.clear();
    if (recorder.IsRecording())
    {
        recorder.Close();
    }
    // Removal comes before naming, so a name held by the removed file already counts as free.
    if (removePath != nullptr && !fs::FilePath::RemoveFile(*removePath))
    {
        return false;
    }
    std::string path;
    if (!MakeReplayFileName(GameRecorder::kTempReplayPath, path) ||
        !CopyReplay(GameRecorder::kTempReplayPath, path, name))
    {
        return false;
    }
    // Set only once the copy is written, so a non-empty outPath names a finished file.
    outPath = std::move(path);
    return true;
}
