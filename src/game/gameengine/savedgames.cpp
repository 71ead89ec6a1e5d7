/*
 * Writes and reads saved games around the chunk work of the world manager. A save is built
 * completely in memory, gets its checksum appended and goes to the file in a single write, so that
 * every failure before the close can still abandon the file. Both readers verify the whole file
 * through a second stream before they parse the first one. Exceptions from the chunk code end here
 * as a false result. The current save name is shared state that only the removal of the current
 * save uses in this code.
 */
#include "game/gameengine/savedgames.h"

#include <exception>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/base/crc.h"
#include "engine/base/utf.h"
#include "engine/debug/format.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/filepath.h"
#include "engine/filesystem/filestream.h"
#include "engine/filesystem/ramstream.h"
#include "game/gameengine/worldmanager.h"

namespace
{
constexpr fs::ChunkId kSavedGameChunk("SVGM");
constexpr fs::ChunkId kChecksumChunk("SVCK");
constexpr uint32_t kChecksumVersion = 1;

// Process-wide; it stays set until SetCurrentSaveName replaces it.
std::string g_currentSaveName;

// The checks of VerifyChecksum over the file's bytes; throws the chunk exceptions.
void CheckChecksum(std::span<const uint8_t> bytes)
{
    fs::RamStream view;
    view.Attach(bytes.data(), bytes.size());
    fs::Chunky chunky(view);
    uint32_t saveVersion = 0;
    fs::Chunky::ChunkHeader next;
    for (;;)
    {
        // Between top-level chunks the stream stands where the next one starts.
        const uint64_t start = view.Tell();
        // The end of the file was reached without a checksum; the version check after the loop
        // decides whether that is acceptable.
        if (!chunky.PeekNextChunk(next))
        {
            break;
        }
        // Noted in passing, because the saved-game folder comes before the place where a missing
        // checksum is noticed.
        if (next.GetId() == kSavedGameChunk)
        {
            saveVersion = next.GetVersion();
        }
        if (next.GetId() != kChecksumChunk)
        {
            chunky.SkipNextChunk();
            continue;
        }
        const uint32_t version =
            chunky.ReadDataChunk(kChecksumChunk, kChecksumVersion).GetVersion();
        if (version != kChecksumVersion)
        {
            throw fs::Chunky::Exception("checksum of unknown version " + std::to_string(version));
        }
        const uint32_t stored = chunky.GetAdapter().ReadUInt32();
        chunky.PopChunk();
        // The checksum covers only what precedes it, so a chunk after it would go unchecked.
        if (chunky.PeekNextChunk(next))
        {
            throw fs::Chunky::Exception("chunks follow the checksum");
        }
        // Covers the bytes up to the start of the checksum chunk, leaving out its header and
        // value, as the writer does. If that chunk starts at offset 5000, bytes 0 to 4999 are
        // folded.
        const uint32_t computed = CRC32Update(0, bytes.data(), static_cast<size_t>(start));
        if (stored != computed)
        {
            throw fs::Chunky::Exception(db::Format(
                "its checksum %08X does not match its content (%08X)", stored, computed));
        }
        return;
    }
    // A save of version 2001 passes without a checksum, one of 2002 throws.
    if (saveVersion >= SavedGames::kFirstChecksumVersion)
    {
        throw fs::Chunky::Exception("its checksum is missing");
    }
}

// Reads the description at the front of a saved game; a file of the earlier layout (the
// world folder first) is refused by name.
void ReadDescription(fs::Chunky& chunky, ScenarioInfo& out)
{
    fs::Chunky::ChunkHeader first;
    // Only peeked at, so that ReadScenarioHeader still finds the description as the next chunk.
    if (chunky.PeekNextChunk(first) && first.GetId() == fs::ChunkId("SCEN"))
    {
        throw fs::Chunky::Exception(
            "a saved game of an earlier layout, which this version does not load");
    }
    WorldManager::ReadScenarioHeader(chunky, out);
    if (out.GetFileType() != ScenarioInfo::kFileTypeSavedGame)
    {
        throw fs::Chunky::Exception("the file is no saved game (file type " +
                                    std::to_string(out.GetFileType()) + ")");
    }
}
}  // namespace

void SavedGames::SetCurrentSaveName(std::string_view name)
{
    g_currentSaveName = name;
}

const std::string& SavedGames::GetCurrentSaveName()
{
    return g_currentSaveName;
}

std::string SavedGames::GetSavePath(std::string_view name)
{
    return "SAVE:" + std::string(name) + "." + kExtension;
}

bool SavedGames::Exists(std::string_view name)
{
    // The empty name is refused first, as it would otherwise be looked up as "SAVE:.sv".
    return !name.empty() && fs::FilePath::GetFileType(GetSavePath(name)) == fs::FileTypeFile;
}

bool SavedGames::RemoveMidMissionSave()
{
    // With no save name set, or no file of that name, the deletion is not attempted and the result
    // is false.
    return Exists(g_currentSaveName) && WorldManager::DeleteCampaignSaveFile();
}

void SavedGames::MarkAsSavedGame(ScenarioInfo& scenario)
{
    scenario.SetFileType(kFileTypeSavedGame);
}

bool SavedGames::WriteSave(const std::string& path, const ScenarioInfo& scenario,
                           EngineWorld& engineWorld, const ChunkWriter& saveAppData,
                           const ChunkWriter& saveAppState)
{
    fs::ByteStreamProxy stream = fs::FilePath::OpenStream(path, fs::ByteStream::ModeWrite);
    if (!stream)
    {
        dbTracef("GAME -- Unable to create the saved game '%s'", path.c_str());
        return false;
    }
    // Abandon and Close are called on the file stream itself. For another kind of stream the
    // pointer is null and both steps are skipped.
    auto* file = dynamic_cast<fs::FileStream*>(stream.Get());
    bool written = false;
    try
    {
        // Made in memory, so that the checksum of the finished chunks can follow them.
        fs::RamStream memory;
        if (!memory.Open(kSaveReserve))
        {
            throw fs::ByteStream::Exception("no memory for the save");
        }
        fs::Chunky chunky(memory);
        // The lambdas adapt the application's writers to the signatures the world manager calls,
        // dropping the extra arguments. They also let a caller pass an empty writer, since calling
        // an empty std::function throws.
        written = WorldManager::SaveGame(
            scenario, chunky, engineWorld,
            [&saveAppData](fs::Chunky& out, int32_t)
            {
                if (saveAppData)
                {
                    saveAppData(out);
                }
            },
            [&saveAppState](fs::Chunky& out, EngineWorld&, int32_t)
            {
                if (saveAppState)
                {
                    saveAppState(out);
                }
            },
            path);
        if (written)
        {
            // At this point the write position equals the size of the finished chunks, so the span
            // holds exactly the bytes the checksum must cover.
            WriteChecksum(chunky, {memory.GetBuffer(), static_cast<size_t>(memory.Tell())});
            // Taken after the checksum was appended; the earlier size would cut that chunk off the
            // file.
            const size_t length = memory.GetBufferLength();
            // A short write, a stream error and a failed flush all go through the handler below,
            // so that the file is abandoned and not closed.
            if (stream.Write(memory.GetBuffer(), length) != length || stream.HasError() ||
                !stream.Flush())
            {
                throw fs::ByteStream::Exception("the save could not be written");
            }
        }
    }
    catch (const std::exception& error)
    {
        dbTracef("GAME -- Unable to write the saved game '%s': %s", path.c_str(), error.what());
        written = false;
    }
    // Reached both when SaveGame answered false and when something threw. Abandoning must come
    // before the stream goes away, so that the incomplete file does not take the place of the old
    // save.
    if (!written)
    {
        if (file != nullptr)
        {
            file->Abandon();
        }
        return false;
    }
    // The save counts as written only when the close succeeds too.
    if (file != nullptr && !file->Close())
    {
        dbTracef("GAME -- Unable to finish the saved game '%s'", path.c_str());
        return false;
    }
    return true;
}

bool SavedGames::ReadSavedGame(const std::string& path, const ChunkReader& loadAppData,
                               const ScenarioSetter& setScenario)
{
    fs::ByteStreamProxy stream = fs::FilePath::OpenStream(path, fs::ByteStream::ModeRead);
    if (!stream)
    {
        dbTracef("GAME -- (worldmanager) Unable to load scenario '%s': '%s'", path.c_str(),
                 "the file does not open");
        return false;
    }
    ScenarioInfo scenario;
    std::string damage;
    // Checked before the application's reader runs, so a damaged file cannot hand it any data. The
    // check opens the path itself, which leaves this function's stream at its start.
    if (!VerifyChecksum(path, damage))
    {
        dbTracef("GAME -- (worldmanager) Unable to load scenario '%s': '%s'", path.c_str(),
                 damage.c_str());
        return false;
    }
    try
    {
        fs::Chunky chunky(stream);
        ReadDescription(chunky, scenario);
        // The application's data stands first in the world folder.
        if (!chunky.FindNextChunk(fs::ChunkId("SCEN")))
        {
            throw fs::Chunky::Exception("saved game without its world folder");
        }
        const uint32_t version =
            chunky.ReadFolderChunk("SCEN", kScenarioFolderVersion).GetVersion();
        if (version > kScenarioFolderVersion)
        {
            throw fs::Chunky::Exception("world folder of unknown version " +
                                        std::to_string(version));
        }
        // Reading ends with the application's data: the world folder is not closed and its world
        // data is not read here.
        if (loadAppData)
        {
            loadAppData(chunky, false);
        }
    }
    catch (const std::exception& error)
    {
        dbTracef("GAME -- (worldmanager) Unable to load scenario '%s': '%s'", path.c_str(),
                 error.what());
        return false;
    }
    // Set only after everything above succeeded. The setter is called outside the try block, so an
    // exception from it reaches the caller.
    scenario.SetPathOverride(base::Utf8ToUtf16(path));
    if (setScenario)
    {
        setScenario(scenario);
    }
    return true;
}

bool SavedGames::ReadHeader(const std::string& path, uint32_t& saveVersion, int32_t& missionLevel)
{
    fs::ByteStreamProxy stream = fs::FilePath::OpenStream(path, fs::ByteStream::ModeRead);
    std::string damage;
    if (!stream || !VerifyChecksum(path, damage))
    {
        return false;
    }
    try
    {
        fs::Chunky chunky(stream);
        ScenarioInfo scenario;
        ReadDescription(chunky, scenario);
        // The saved-game folder carries the save's version.
        fs::Chunky::ChunkHeader folder;
        if (!chunky.FindNextChunk(fs::ChunkId("SVGM"), &folder))
        {
            return false;
        }
        // Both results are assigned only here, after the last check, so a false return leaves the
        // caller's values unchanged.
        saveVersion = folder.GetVersion();
        missionLevel = scenario.GetMissionIndex();
    }
    catch (const std::exception&)
    {
        return false;
    }
    return true;
}

bool SavedGames::VerifyChecksum(const std::string& path, std::string& error)
{
    fs::ByteStreamProxy stream = fs::FilePath::OpenStream(path, fs::ByteStream::ModeRead);
    std::vector<uint8_t> bytes;
    if (!stream)
    {
        error = "the saved game '" + path + "' does not open";
        return false;
    }
    // The length is tested first, so an oversized file is never loaded into memory; exactly 1 GiB
    // is still accepted.
    if (stream.Length() > kMaxSaveBytes || !stream.Get()->ReadRemaining(bytes))
    {
        error = "the saved game '" + path + "' does not read (or is larger than 1 GiB)";
        return false;
    }
    std::string reason;
    if (!VerifyChecksum(bytes, reason))
    {
        error = "the saved game '" + path + "' is damaged: " + reason;
        return false;
    }
    return true;
}

void SavedGames::WriteChecksum(fs::Chunky& chunky, std::span<const uint8_t> written)
{
    // Folded first: `written` may lie in the buffer the chunk is written to.
    const uint32_t checksum = CRC32Update(0, written.data(), written.size());
    chunky.WriteDataChunk(kChecksumChunk, kChecksumVersion);
    chunky.GetAdapter().WriteUInt32(checksum);
    chunky.PopChunk();
}

bool SavedGames::VerifyChecksum(std::span<const uint8_t> bytes, std::string& reason)
{
    // The walk over the chunks parses their headers, so a broken container is reported as a reason
    // here just like a wrong checksum.
    try
    {
        CheckChecksum(bytes);
    }
    catch (const std::exception& failure)
    {
        reason = failure.what();
        return false;
    }
    return true;
}
