#pragma once

// Saved games: the files "SAVE:<name>.sv" of the user's saved-games folder, the name of the
// current save, and the container the application's data rides in. Main thread.
//
// File layout (a Chunky container; docs/formats/scenario.md): the description "SDSC" of the
// saved game, the precache section "PRCH", the saved-game folder "SVGM" and the world folder
// "SCEN" (world data in saved-game mode), which holds the application's data chunks ("APPD",
// written before the world data) and state chunks ("APST", written after it), and from version
// 2002 the checksum "SVCK": the CRC-32 of every byte of the file before it. The world manager
// writes and reads the file's chunks; this class keeps the file and its name, and writes and
// checks the checksum. Saves of version 2001 (without a checksum) load as before; saves of the
// earlier layout (a bare "SCEN" with a "SHDR" header) are refused.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "game/gameengine/scenarioinfo.h"

class EngineWorld;
namespace fs
{
class Chunky;
}

class SavedGames
{
public:
    static constexpr int32_t kFileTypeSavedGame = 1;
    // The version of the saved-game folder "SVGM" and of the description's header: 2002 adds
    // the checksum.
    static constexpr uint32_t kSaveVersion = 2002;
    static constexpr uint32_t kFirstChecksumVersion = 2002;
    static constexpr uint32_t kScenarioFolderVersion = 2007;
    static constexpr const char* kExtension = "sv";
    // A save is made in memory first (this much reserved), and is read whole to check it.
    static constexpr size_t kSaveReserve = size_t{1} << 20;
    static constexpr uint64_t kMaxSaveBytes = uint64_t{1} << 30;

    // Writers and readers of the application's chunks. A reader's `skip` asks it to read past
    // the data without applying it. They throw the stream or chunk exceptions on bad data.
    using ChunkWriter = std::function<void(fs::Chunky& chunky)>;
    using ChunkReader = std::function<void(fs::Chunky& chunky, bool skip)>;
    using ScenarioSetter = std::function<void(const ScenarioInfo& scenario)>;

    SavedGames() = delete;

    // The current save name ("" when none is set).
    static void SetCurrentSaveName(std::string_view name);
    static const std::string& GetCurrentSaveName();
    // "SAVE:<name>.sv".
    static std::string GetSavePath(std::string_view name);

    // False for an empty name; otherwise whether the save exists as a file.
    static bool Exists(std::string_view name);
    // Removes the current save's file; true when a file was there and is gone.
    static bool RemoveMidMissionSave();

    // Marks a scenario record as a saved game.
    static void MarkAsSavedGame(ScenarioInfo& scenario);

    // Writes a saved game of `engineWorld` described by `scenario` (see
    // WorldManager::MakeSaveGameInfo): to a temporary file that replaces the old save only once
    // the new one is complete, so a failed save leaves the previous one as it was. False
    // (traced) when the save could not be written.
    static bool WriteSave(const std::string& path, const ScenarioInfo& scenario,
                          EngineWorld& engineWorld, const ChunkWriter& saveAppData,
                          const ChunkWriter& saveAppState);
    // Reads a saved game's description and hands the reader (skip false) to `loadAppData`,
    // then the description, its path override naming the file, to `setScenario`. False
    // (traced, nothing set) when the file is missing, of the earlier layout or malformed.
    static bool ReadSavedGame(const std::string& path, const ChunkReader& loadAppData,
                              const ScenarioSetter& setScenario);
    // The save's version (that of its saved-game folder) and the mission index of its
    // description; false when unreadable or damaged (VerifyChecksum).
    static bool ReadHeader(const std::string& path, uint32_t& saveVersion, int32_t& missionLevel);
    // Whether the file's checksum matches its content: false, with the reason naming the file,
    // when the file does not read, its checksum differs, is missing from a save of version 2002
    // or later, or is followed by other chunks. A save without a checksum of an older version
    // passes (its chunks are checked as they are read).
    static bool VerifyChecksum(const std::string& path, std::string& error);
    // Writes the checksum chunk over `written`, the bytes of the container before it: the last
    // top-level chunk of a save. `written` may be the buffer of the stream written to.
    static void WriteChecksum(fs::Chunky& chunky, std::span<const uint8_t> written);
    // The same check over a file's bytes; the reason does not name a file.
    static bool VerifyChecksum(std::span<const uint8_t> bytes, std::string& reason);
};
