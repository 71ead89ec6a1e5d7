#pragma once

// The world manager: the scenario lists of the map folders, scanned once when it is created,
// the lookup of a scenario by its file name, the scenario description chunk of scenario files,
// the scenario file a match opens and the load of a match's world from it. One object, created
// by the "World Manager" step.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/filesystem/bytestreamproxy.h"
#include "game/gameengine/scenarioinfo.h"

class AmbientActionManager;
class EngineWorld;
class MarkerManager;

namespace fs
{
class Chunky;
}

class WorldManager
{
public:
    enum class ScenarioList
    {
        TestAndMultiplayer,  // "Data:Maps/Test/" then "Data:Maps/PvP/", multiplayer maps only
        Multiplayer,         // "Data:Maps/PvP/", multiplayer maps only
        Campaign,            // "Data:Maps/Campaign/"
        FreeForAll,          // "Data:Maps/FreeForAll/"
        Bastion,             // "Data:Maps/Bastion/"
        PerformanceTest,     // "Data:Simulation/Vesk/PerformanceTest/Maps/"
    };

    // The scenario description chunk of scenario files
    static constexpr uint32_t kDescriptionVersion = 2008;
    static constexpr uint32_t kWorldVersion = 2007;
    static constexpr uint32_t kPrecacheVersion = 1;
    static constexpr uint32_t kMarkerVersion = 2000;

    // Loader callbacks, each called only when bound. The pre-read one receives the container
    // and a stage (0 while a world loads, 1 in a test load); the post-read one the container,
    // the engine world and a stage (0 after the world data, 1 after the marker file).
    using PreReadCallback = std::function<void(fs::Chunky&, int32_t stage)>;
    using PostReadCallback = std::function<void(fs::Chunky&, EngineWorld&, int32_t stage)>;
    using ScenarioReadCallback = std::function<void(const ScenarioInfo&)>;

    // The one world manager, null before Create and after Destroy. Create scans the map
    // folders.
    static WorldManager* Instance();
    static void Create();
    static void Destroy();

    WorldManager();
    ~WorldManager();
    WorldManager(const WorldManager&) = delete;
    WorldManager& operator=(const WorldManager&) = delete;

    // Scenario lists (copied by value)
    void AddScenario(ScenarioList list, const ScenarioInfo& scenario);
    std::vector<ScenarioInfo> GetScenarios(ScenarioList list) const;
    std::vector<ScenarioInfo> GetBastionScenarios() const;
    // Each replaces the contents of `out`.
    void GetCampaignScenarios(std::vector<ScenarioInfo>& out) const;
    void GetPvPScenarios(std::vector<ScenarioInfo>& out) const;
    void GetTestScenarios(std::vector<ScenarioInfo>& out) const;
    void GetBastionScenarios(std::vector<ScenarioInfo>& out) const;
    void GetFreeForAllScenarios(std::vector<ScenarioInfo>& out) const;
    // Scans "Data:Maps/Campaign/" then "Data:Maps/PvP/" afresh into `out`, unfiltered and
    // unsorted.
    static void ScanCampaignAndPvPScenarios(std::vector<ScenarioInfo>& out);
    // Appends the scenarios of the folder (an aliased path ending in a separator) whose
    // header values read, in file-name order.
    static void ScanScenarioFolder(const std::string& folder, std::vector<ScenarioInfo>& out);

    // Lookups by file name (without folder and extension, ignoring case); the empty scenario
    // when none matches. Single player: the campaign list. Multiplayer: the survival list while
    // the survival mode is active, else the free-for-all list and then the multiplayer list.
    ScenarioInfo FindScenarioByFileName(std::string_view fileName, bool multiplayer) const;
    ScenarioInfo FindScenarioInList(ScenarioList list, std::string_view fileName) const;

    // Scenario files. The readers throw fs::Chunky::Exception (or the stream's exception) on
    // a missing or malformed chunk; `out` is then unchanged.
    static void WriteScenarioHeader(fs::Chunky& chunky, const ScenarioInfo& scenario);
    static void ReadScenarioHeader(fs::Chunky& chunky, ScenarioInfo& out);
    // Opens the scenario file when none is open; throws std::runtime_error when it cannot.
    void OpenScenarioFile(const ScenarioInfo& scenario);
    void CloseScenarioFile();
    bool IsScenarioFileOpen() const { return m_chunky != nullptr; }
    // Opens the scenario file and reads its description and precache section; the file stays
    // open for the world load. False (traced) when the file is missing or malformed.
    bool PreloadScenario(const ScenarioInfo& scenario);
    // The precache section PRCH: the reader takes it when it is the next chunk (the precache
    // list is left as it was otherwise) and throws on a malformed one; the writer writes the
    // world's section.
    static void ReadPrecache(fs::Chunky& chunky);
    static void WritePrecache(fs::Chunky& chunky, const EngineWorld& engineWorld);

    // Worlds. The loaders trace what failed and give null or false; a world that fails to load
    // is destroyed whole (g_World is then null).
    // The match's world; the callbacks are used for a saved game only. Traces
    // "GEWorld loading failed!" when there is none.
    std::unique_ptr<EngineWorld> LoadGameWorld(const ScenarioInfo& scenario,
                                               const PreReadCallback& pre = {},
                                               const PostReadCallback& post = {});
    // Opens the scenario file (or keeps the preloaded one), builds the world, reads the world
    // folder and the marker file, starts the ambient actions, closes the file.
    std::unique_ptr<EngineWorld> LoadWorld(const ScenarioInfo& scenario,
                                           const PreReadCallback& pre = {},
                                           const PostReadCallback& post = {});
    // The saved-game folder SVGM, found past what stands in front of it: the statistics
    // logger's internal statistics (when it held any; the logger traces their absence), the
    // modifier manager's data (read into and written from the mod's modifier manager; without
    // one, checked and passed over, or written empty), then the set-up's player map (kept by
    // the set-up for AssignPlayers). The reader throws on a missing or malformed folder.
    static void ReadSavedGameData(fs::Chunky& chunky);
    static void WriteSavedGameData(fs::Chunky& chunky);

    // Saved games (worldmanagersave.cpp)
    // The campaign's saved-game file "SAVE:<current save name>.sv"; "" when no save name is set.
    static std::string GetCampaignSavePath();
    // The file opened in `mode`; an empty stream without a save name or when it does not open.
    static fs::ByteStreamProxy OpenCampaignSaveFile(int32_t mode);
    // Removes the file; false without a save name, otherwise whether a file was there.
    static bool DeleteCampaignSaveFile();
    // Makes `record` the description of a saved game: file type 1, header version
    // SavedGames::kSaveVersion, dated now, the mission index given; `scriptPath` (or `path`) keeps
    // naming the scenario whose scripts run.
    static void MakeSaveGameInfo(ScenarioInfo& record, int32_t missionIndex);
    // Writes a saved game into `chunky`: SDSC (of a copy of `record` made a saved game), PRCH,
    // SVGM, and SCEN with the world data in mode 2, `pre` and `post` writing the caller's
    // chunks inside it. False when the container or the world cannot be written, traced with
    // `savePath`, the file the container writes.
    static bool SaveGame(const ScenarioInfo& record, fs::Chunky& chunky, EngineWorld& engineWorld,
                         const PreReadCallback& pre, const PostReadCallback& post,
                         const std::string& savePath);
    // A new game world inside a new engine world.
    static std::unique_ptr<EngineWorld> CreateGameWorld();
    // The world data's mode for a file type: 2 a saved game, 1 a world-builder file, 0 others.
    static int32_t GetWorldDataMode(int32_t fileType);
    // The world folder SCEN; the reader skips what stands in front of it. Both throw on a
    // malformed container.
    static void ReadScenarioWorld(fs::Chunky& chunky, const PreReadCallback& pre, int32_t fileType,
                                  const PostReadCallback& post, EngineWorld& engineWorld,
                                  bool hasWater);
    static void WriteScenarioWorld(int32_t fileType, fs::Chunky& chunky, const PreReadCallback& pre,
                                   const PostReadCallback& post, EngineWorld& engineWorld);
    // The marker file beside the scenario: the world's markers and its ambient actions (which
    // replace those it had); false (traced) when it is missing or malformed, which leaves the
    // world without ambient actions from the file.
    static bool LoadScenarioMarkers(const ScenarioInfo& scenario, const PostReadCallback& post,
                                    EngineWorld& engineWorld);
    // The marker file's folder MKRD: the markers, then the ambient actions. The reader enters
    // it and replaces the markers with those of the file (unchanged when it throws), leaving
    // the folder open for the ambient actions; the writer writes the folder whole (without
    // actions: none).
    static void ReadScenarioMarkers(fs::Chunky& chunky, MarkerManager& markers);
    static void WriteScenarioMarkers(fs::Chunky& chunky, const MarkerManager& markers,
                                     const AmbientActionManager* actions = nullptr);
    // The front end's reads: a scenario's description and world folder from a file of its own
    // (post receives the description read), and the world folder of an open container.
    static bool LoadScenario(const ScenarioInfo& scenario, const PreReadCallback& pre,
                             const ScenarioReadCallback& post);
    static bool TestLoadScenario(fs::Chunky& chunky, const PreReadCallback& pre);
    // Reads a saved game from the container without applying any of it: its description, the
    // application's data through `loadAppData` (skip set), and the rest of the world folder
    // and the file chunk by chunk. False when anything is missing or malformed, traced, with
    // the reason in `failure` when given.
    using AppDataReader = std::function<void(fs::Chunky&, bool skip)>;
    static bool TestLoadSave(fs::Chunky& chunky, const AppDataReader& loadAppData,
                             std::string* failure = nullptr);

private:
    static constexpr size_t kListCount = 6;

    void ScanAllLists();
    // Enters the world folder past the chunks in front of it; throws when there is none.
    static void ReadWorldFolder(fs::Chunky& chunky);
    // Opens the scenario file and runs `read` on it; an exception of either is traced and
    // closes the file (false).
    bool ReadScenarioFile(const ScenarioInfo& scenario, const std::function<void()>& read);
    const std::vector<ScenarioInfo>& List(ScenarioList list) const
    {
        return m_lists[static_cast<size_t>(list)];
    }

    std::array<std::vector<ScenarioInfo>, kListCount> m_lists;
    // The open scenario file
    fs::ByteStreamProxy m_stream;
    std::unique_ptr<fs::Chunky> m_chunky;
};
