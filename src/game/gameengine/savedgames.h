#pragma once

// Saved games: the files "SAVE:<name>.sv" of the user's saved-games folder, the name of the
// current save, and the container the application's data rides in. Main thread.
//
// File layout (a Chunky container, all numbers little-endian):
//   folder "SCEN" version 2007
//     data "SHDR" version 1: save version (uint32), mission level (int32)
//     data "SDSC" version 2008: file type (int32), maximum players (int32), path (string),
//                               display name (wide string)
//     the application's data chunks (written by the first writer: "APPD")
//     the application's state chunks (written by the second writer: "APST")
// Strings carry a 32-bit length; paths are kept to ScenarioInfo::kMaxPathLength characters and
// display names to kMaxDisplayNameLength.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "game/gameengine/scenarioinfo.h"

namespace fs
{
class Chunky;
}

class SavedGames
{
public:
    static constexpr int32_t kFileTypeSavedGame = 1;
    static constexpr uint32_t kSaveVersion = 2001;
    static constexpr uint32_t kScenarioFolderVersion = 2007;
    static constexpr uint32_t kScenarioRecordVersion = 2008;
    static constexpr uint32_t kHeaderVersion = 1;
    static constexpr size_t kMaxDisplayNameLength = 255;
    static constexpr const char* kExtension = "sv";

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

    // Writes a saved game: to a temporary file that replaces the old save only once the new
    // one is complete, so a failed save leaves the previous one as it was. False (traced)
    // when the save could not be written.
    static bool WriteSave(const std::string& path, const ScenarioInfo& scenario,
                          int32_t missionLevel, const ChunkWriter& saveAppData,
                          const ChunkWriter& saveAppState);
    // Reads a saved game's scenario record and hands the reader (skip false) to `loadAppData`,
    // then the scenario to `setScenario`. False (traced, nothing set) when the file is missing
    // or malformed.
    static bool ReadSavedGame(const std::string& path, const ChunkReader& loadAppData,
                              const ScenarioSetter& setScenario);
    // The save version and mission level of a saved game's header; false when unreadable.
    static bool ReadHeader(const std::string& path, uint32_t& saveVersion, int32_t& missionLevel);
};
