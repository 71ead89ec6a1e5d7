// The world manager's scenario files: the description chunk, the open scenario file and the
// load of a match's world.
#include <limits>
#include <memory>
#include <stdexcept>

#include "engine/base/utf.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/filepath.h"
#include "game/dirt/flatterrain.h"
#include "game/dirt/terrain.h"
#include "game/gameengine/ambientactionmanager.h"
#include "game/gameengine/engineworld.h"
#include "game/gameengine/precachelist.h"
#include "game/gameengine/savedgames.h"
#include "game/gameengine/siminterfaceimp.h"
#include "game/gameengine/worlddata.h"
#include "game/gameengine/worldmanager.h"
#include "game/gamemod/contentmanagement/statlogging.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/modifiers/modifiermanager.h"

namespace
{
constexpr fs::ChunkId kDescriptionChunk("SDSC");
constexpr fs::ChunkId kPrecacheChunk("PRCH");
constexpr fs::ChunkId kWorldChunk("SCEN");
constexpr fs::ChunkId kSavedGameChunk("SVGM");
constexpr uint32_t kSavedGameVersion = SavedGames::kSaveVersion;
constexpr fs::ChunkId kModifiersChunk("MODM");
constexpr uint32_t kModifiersVersion = 2000;
constexpr fs::ChunkId kPlayerMapChunk("PMAP");
constexpr fs::ChunkId kMarkerChunk("MKRD");
// Upper limit handed to ReadString for the path, the music and the script path of a description.
constexpr size_t kFixedTextLength = 259;  // a 260-character field
// Size of a block that descriptions up to version 2005 carry after the path; it is read and
// dropped.
constexpr size_t kObsoleteBytes = 16;

// Ends the read of a description by throwing. LoadScenario, ReadScenarioFile and TestLoadSave
// catch it and turn it into a trace line and a false result.
[[noreturn]] void Refuse(const std::string& what)
{
    throw fs::Chunky::Exception("scenario description: " + what);
}
}  // namespace

// The chunk holds bare values without names or tags, so the order here has to match the newest
// path through ReadScenarioHeader. A field that is added, dropped or moved needs a higher
// kDescriptionVersion and a version test in the reader. The three display texts go out as
// localisation ids, not as resolved text.
void WorldManager::WriteScenarioHeader(fs::Chunky& chunky, const ScenarioInfo& scenario)
{
    chunky.WriteDataChunk(kDescriptionChunk, kDescriptionVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteUInt32(static_cast<uint32_t>(scenario.GetFileType()));
    out.WriteString(std::u16string_view(scenario.GetDate()));
    out.WriteString(std::string_view(scenario.GetModName()));
    out.WriteString(std::string_view(scenario.GetPath()));
    out.WriteString(std::u16string_view(scenario.GetNameLocID()));
    out.WriteString(std::u16string_view(scenario.GetShortNameLocID()));
    out.WriteString(std::u16string_view(scenario.GetDescriptionLocID()));
    out.WriteUInt32(static_cast<uint32_t>(scenario.GetMaxPlayers()));
    out.WriteUInt32(scenario.GetMapWidth());
    out.WriteUInt32(scenario.GetMapHeight());
    out.WriteString(std::string_view(scenario.GetMusic()));
    out.WriteUInt32(scenario.GetLiveID());
    out.WriteInt32(scenario.GetMissionIndex());
    out.WriteString(std::string_view(scenario.GetScriptPath()));
    chunky.PopChunk();
}

// Reads into a local record and copies it to `out` after the last field, so a description that
// throws half-way leaves the caller's record unchanged. The version decides which fields are
// present: version 2003, for example, has the extra text with its two numbers and the obsolete
// block, but not the single number before the names, nor the live id, mission index or script
// path.
void WorldManager::ReadScenarioHeader(fs::Chunky& chunky, ScenarioInfo& out)
{
    const uint32_t version =
        chunky.ReadDataChunk(kDescriptionChunk, kDescriptionVersion).GetVersion();
    // A newer description may hold fields this order of reads does not know, and a wrong order
    // would yield plausible but false values.
    if (version > kDescriptionVersion)
    {
        Refuse("unknown version " + std::to_string(version));
    }
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    ScenarioInfo read;
    std::string text;
    std::u16string wide;
    read.SetFileType(static_cast<int32_t>(in.ReadUInt32()));
    in.ReadString(wide, ScenarioInfo::kMaxWideTextLength);
    read.SetDate(wide);
    // Dropped fields of older descriptions still have to be read, because the reads that follow
    // start where the last one stopped.
    if (version <= 2003)
    {
        in.ReadString(wide, ScenarioInfo::kMaxWideTextLength);
        in.ReadUInt32();
        in.ReadUInt32();
    }
    in.ReadString(text, ScenarioInfo::kMaxModNameLength);
    read.SetModName(text);
    in.ReadString(text, kFixedTextLength);
    read.SetPath(text);
    if (version <= 2005)
    {
        char obsolete[kObsoleteBytes];
        in.ReadBytes(obsolete, sizeof(obsolete));
    }
    if (version < 2003)
    {
        in.ReadUInt32();
    }
    in.ReadString(wide, ScenarioInfo::kMaxWideTextLength);
    read.SetName(wide);
    in.ReadString(wide, ScenarioInfo::kMaxWideTextLength);
    read.SetShortName(wide);
    in.ReadString(wide, ScenarioInfo::kMaxWideTextLength);
    read.SetDescription(wide);
    const uint32_t players = in.ReadUInt32();
    // The count is stored unsigned but kept as int32_t. A stored 2147483648 is one above the
    // largest int32_t and would become negative in the cast below, so it is refused.
    if (players > static_cast<uint32_t>(std::numeric_limits<int32_t>::max()))
    {
        Refuse("player count " + std::to_string(players) + " out of range");
    }
    read.SetMaxPlayers(static_cast<int32_t>(players));
    const uint32_t width = in.ReadUInt32();
    const uint32_t height = in.ReadUInt32();
    read.SetMapSize(width, height);
    in.ReadString(text, kFixedTextLength);
    read.SetMusic(text);
    if (version >= 2005)
    {
        // Stored as 32 bits, kept as the low 16: a stored 65537 (0x10001) becomes 1. Descriptions
        // before version 2005 leave the record's default.
        read.SetLiveID(static_cast<uint16_t>(in.ReadUInt32() & 0xFFFFu));
    }
    if (version >= 2007)
    {
        read.SetMissionIndex(in.ReadInt32());
    }
    if (version >= 2008)
    {
        in.ReadString(text, kFixedTextLength);
        read.SetScriptPath(text);
    }
    // Keeps the version the file was written with, not the current one.
    read.SetHeaderVersion(version);
    chunky.PopChunk();
    out = read;
}

// Opens the file only when no container is open. An open one is kept with its read position,
// whichever scenario is passed in; that lets LoadWorld go on where PreloadScenario stopped. To
// start again from the front, or to turn to another scenario, CloseScenarioFile has to run first.
void WorldManager::OpenScenarioFile(const ScenarioInfo& scenario)
{
    if (m_chunky == nullptr)
    {
        fs::ByteStreamProxy stream = fs::FilePath::OpenStream(
            base::Utf16ToUtf8(scenario.GetFilePath()), fs::ByteStream::ModeRead);
        if (stream)
        {
            // The container is already null here; this lets go of a stream still held before the
            // new one takes its place.
            CloseScenarioFile();
            m_stream = stream;
            m_chunky = std::make_unique<fs::Chunky>(m_stream, fs::Chunky::kPlatformNative);
        }
    }
    // Still null only when the stream could not be opened. The exception is what ReadScenarioFile
    // turns into a false result.
    if (m_chunky == nullptr)
    {
        throw std::runtime_error("WorldManager::OpenScenarioFile -- Unable to open file!");
    }
}

// The container is destroyed before the stream it was built on. Calling this with nothing open is
// harmless, as LoadWorld and a failed ReadScenarioFile both rely on it to reset the members.
void WorldManager::CloseScenarioFile()
{
    m_chunky.reset();
    m_stream.Reset();
}

// Reads the description and the precache section and, on success, leaves the file open behind them
// for LoadWorld. A saved game reports success without being opened, since LoadWorld reads that
// file from its start.
bool WorldManager::PreloadScenario(const ScenarioInfo& scenario)
{
    if (scenario.GetFileType() == ScenarioInfo::kFileTypeSavedGame)
    {
        return true;
    }
    return ReadScenarioFile(scenario,
                            [this]
                            {
                                // Runs after the file has been opened, so a scenario that cannot
                                // be opened leaves the precache list as it was.
                                PrecacheList::ClearPrecacheBlueprints();
                                // The caller already has the description; it is read again just to
                                // check it and to move past its chunk.
                                ScenarioInfo scratch;
                                ReadScenarioHeader(*m_chunky, scratch);
                                ReadPrecache(*m_chunky);
                            });
}

// The section is optional. Peeking leaves the chunk in place, so when something else comes next
// the function returns without having moved the container.
void WorldManager::ReadPrecache(fs::Chunky& chunky)
{
    fs::Chunky::ChunkHeader next;
    if (!chunky.PeekNextChunk(next) || next.GetId() != kPrecacheChunk)
    {
        return;
    }
    const uint32_t version = chunky.ReadFolderChunk(kPrecacheChunk, kPrecacheVersion).GetVersion();
    if (version > kPrecacheVersion)
    {
        throw fs::Chunky::Exception("precache section of unknown version " +
                                    std::to_string(version));
    }
    // An empty section names nothing to precache.
    if (chunky.PeekNextChunk(next))
    {
        PrecacheList::ReadPrecacheData(chunky);
    }
    chunky.PopChunk();
}

void WorldManager::WritePrecache(fs::Chunky& chunky, const EngineWorld& engineWorld)
{
    chunky.WriteFolderChunk(kPrecacheChunk, kPrecacheVersion);
    PrecacheList::WritePrecacheData(chunky, engineWorld);
    chunky.PopChunk();
}

// The callbacks are passed on for a saved game only; a plain scenario is loaded without them, even
// when the caller supplied some. Null means the load failed.
std::unique_ptr<EngineWorld> WorldManager::LoadGameWorld(const ScenarioInfo& scenario,
                                                         const PreReadCallback& pre,
                                                         const PostReadCallback& post)
{
    const bool savedGame = scenario.GetFileType() == ScenarioInfo::kFileTypeSavedGame;
    std::unique_ptr<EngineWorld> engineWorld =
        savedGame ? LoadWorld(scenario, pre, post) : LoadWorld(scenario);
    if (engineWorld == nullptr)
    {
        dbTracef("GEWorld loading failed!");
    }
    return engineWorld;
}

// Builds the world in a fixed order: saved-game data, world folder, terrain, markers, ambient
// actions. The terrain has to be in place before the markers, because LoadScenarioMarkers builds
// the ambient action manager on it. A step that throws ends the load with null, but a missing or
// bad marker file does not, since that function catches its own errors and its result is not used
// here.
std::unique_ptr<EngineWorld> WorldManager::LoadWorld(const ScenarioInfo& scenario,
                                                     const PreReadCallback& pre,
                                                     const PostReadCallback& post)
{
    // A damaged save is refused before any of it is applied.
    std::string damage;
    if (scenario.GetFileType() == ScenarioInfo::kFileTypeSavedGame &&
        !SavedGames::VerifyChecksum(base::Utf16ToUtf8(scenario.GetFilePath()), damage))
    {
        dbTracef("GAME -- Unable to load scenario '%s': '%s'", scenario.GetPath().c_str(),
                 damage.c_str());
        return nullptr;
    }
    // Destroyed whole (game world included) when any step throws.
    std::unique_ptr<EngineWorld> engineWorld;
    const bool read =
        ReadScenarioFile(scenario,
                         [&]
                         {
                             engineWorld = CreateGameWorld();
                             if (scenario.GetFileType() == ScenarioInfo::kFileTypeSavedGame)
                             {
                                 // A saved game is not preloaded: its description and precache
                                 // section stand in front of the saved-game folder.
                                 ReadSavedGameData(*m_chunky);
                             }
                             ReadScenarioWorld(*m_chunky, pre, scenario.GetFileType(), post,
                                               *engineWorld, scenario.HasWaterData());
                             if (engineWorld->GetTerrain() == nullptr)
                             {
                                 // World data that brought no terrain gets a flat one of the size
                                 // given in the description, so the steps below have a terrain to
                                 // work with.
                                 engineWorld->InstallTerrain(Dirt::BuildFlatTerrain(
                                     scenario.GetMapWidth(), scenario.GetMapHeight()));
                             }
                             LoadScenarioMarkers(scenario, post, *engineWorld);
                             // LoadScenarioMarkers hands the actions over after reading them, so
                             // after a failed marker load there may be none to start.
                             if (AmbientActionManager* actions = engineWorld->GetAmbientActions())
                             {
                                 actions->StartAllActions();
                             }
                         });
    // ReadScenarioFile has closed the file by now. A half-read world may still sit in engineWorld
    // and is destroyed on this return.
    if (!read)
    {
        return nullptr;
    }
    // A successful ReadScenarioFile leaves the file open, so it is closed here; otherwise the next
    // load would go on in this container.
    CloseScenarioFile();
    return engineWorld;
}

// Reads the sections in the order WriteSavedGameData writes them: statistics if present,
// modifiers, then the player map if present. It has to run before ReadScenarioWorld, whose search
// for the world folder only goes forward.
void WorldManager::ReadSavedGameData(fs::Chunky& chunky)
{
    chunky.FindNextChunk(kSavedGameChunk);
    const uint32_t version =
        chunky.ReadFolderChunk(kSavedGameChunk, kSavedGameVersion).GetVersion();
    if (version > kSavedGameVersion)
    {
        throw fs::Chunky::Exception("saved-game folder of unknown version " +
                                    std::to_string(version));
    }
    // The statistics logger starts afresh, with the saved statistics when there are any.
    fs::Chunky::ChunkHeader next;
    StatLogging::Instance().LoadInternal(chunky);
    // The modifier manager's data; without a manager (no mod started) it is checked and
    // passed over.
    if (!chunky.PeekNextChunk(next) || !next.IsFolder() || next.GetId() != kModifiersChunk)
    {
        // WriteSavedGameData writes this folder even when there is no modifier manager, so unlike
        // its neighbours it may not be absent.
        throw fs::Chunky::Exception("saved game without its modifiers");
    }
    if (next.GetVersion() > kModifiersVersion)
    {
        throw fs::Chunky::Exception("saved modifiers of unknown version " +
                                    std::to_string(next.GetVersion()));
    }
    if (ModifierManager* modifiers = ModifierManager::Instance())
    {
        modifiers->Load(chunky);
    }
    else
    {
        chunky.SkipNextChunk();
    }
    // The set-up's player map, for the set-up to restore; without a set-up it is passed over.
    if (chunky.PeekNextChunk(next) && next.GetId() == kPlayerMapChunk)
    {
        ModSetup scratch;
        ModSetup* setup = ModSetup::Instance();
        (setup != nullptr ? *setup : scratch).LoadPlayerMap(chunky);
    }
    // Steps out of the saved-game folder, so that ReadWorldFolder searches among the chunks that
    // follow it.
    chunky.PopChunk();
}

void WorldManager::WriteSavedGameData(fs::Chunky& chunky)
{
    chunky.WriteFolderChunk(kSavedGameChunk, kSavedGameVersion);
    if (const StatLoggingInternal* statistics = StatLogging::Instance().GetInternal())
    {
        StatLogging::SaveInternal(*statistics, chunky);
    }
    if (const ModifierManager* modifiers = ModifierManager::Instance())
    {
        modifiers->Save(chunky);
    }
    else
    {
        // An empty folder stands in for the manager's data, because ReadSavedGameData refuses a
        // save without one.
        chunky.WriteFolderChunk(kModifiersChunk, kModifiersVersion);
        chunky.PopChunk();
    }
    if (const ModSetup* setup = ModSetup::Instance())
    {
        setup->SavePlayerMap(chunky);
    }
    chunky.PopChunk();
}

std::unique_ptr<EngineWorld> WorldManager::CreateGameWorld()
{
    // The game's entity and squad factories are not handed to the world yet; the core's stand in.
    return std::make_unique<EngineWorld>(CreateModWorld(&GetSimInterfaceImp()));
}

// Reader and writer both take the mode from here, so the file type settles it on both sides:
// SaveGame passes the saved-game type and writes mode 2, and a scenario of that type is read in
// mode 2.
int32_t WorldManager::GetWorldDataMode(int32_t fileType)
{
    switch (fileType)
    {
        case ScenarioInfo::kFileTypeSavedGame:
            return 2;
        case ScenarioInfo::kFileTypeWorldBuilder:
            return 1;
        default:
            return 0;
    }
}

// Inside the world folder the order is pre, world data, post, as in WriteScenarioWorld. `pre` has
// to consume exactly what its counterpart wrote: if it leaves another chunk in front, the peek
// below does not find the world data and it is passed over without an error.
void WorldManager::ReadScenarioWorld(fs::Chunky& chunky, const PreReadCallback& pre,
                                     int32_t fileType, const PostReadCallback& post,
                                     EngineWorld& engineWorld, bool hasWater)
{
    ReadWorldFolder(chunky);
    if (pre)
    {
        pre(chunky, 0);
    }
    // A world folder without world data loads the flat terrain of the map size.
    const int32_t mode = GetWorldDataMode(fileType);
    dbTracef("GAME -- Reading world data (mode %d, water %d)", mode, hasWater ? 1 : 0);
    fs::Chunky::ChunkHeader next;
    if (chunky.PeekNextChunk(next) && next.GetId() == fs::ChunkId("GEWD"))
    {
        WorldData::ReadWorldData(engineWorld, chunky, mode, hasWater);
    }
    if (post)
    {
        post(chunky, engineWorld, 0);
    }
    chunky.PopChunk();
}

// Counterpart of ReadScenarioWorld. The callbacks write inside the world folder, one before and
// one after the world data, and have to close the chunks they open so that the last PopChunk
// closes the folder itself.
void WorldManager::WriteScenarioWorld(int32_t fileType, fs::Chunky& chunky,
                                      const PreReadCallback& pre, const PostReadCallback& post,
                                      EngineWorld& engineWorld)
{
    chunky.WriteFolderChunk(kWorldChunk, kWorldVersion);
    if (pre)
    {
        pre(chunky, 0);
    }
    WorldData::WriteWorldData(chunky, engineWorld, GetWorldDataMode(fileType));
    if (post)
    {
        post(chunky, engineWorld, 0);
    }
    chunky.PopChunk();
}

// Uses a stream and container of its own, so the scenario file held in m_chunky keeps its
// position. Errors are traced and reported as false, and the world stays usable without markers.
bool WorldManager::LoadScenarioMarkers(const ScenarioInfo& scenario, const PostReadCallback& post,
                                       EngineWorld& engineWorld)
{
    // The suffix is added to the scenario's path: "maps/a" gives "maps/a.scenariomarker".
    const std::string path = scenario.GetPath() + ".scenariomarker";
    try
    {
        fs::ByteStreamProxy stream = fs::FilePath::OpenStream(path, fs::ByteStream::ModeRead);
        if (!stream)
        {
            throw std::runtime_error("unable to open the marker file");
        }
        fs::Chunky chunky(stream, fs::Chunky::kPlatformNative);
        // A world that is not the game's keeps no markers; its file is checked all the same.
        MarkerManager scratch;
        ModWorld* world = engineWorld.GetModWorld();
        // Leaves the marker folder open. The ambient actions and the callback's data are read from
        // inside the same folder, which is closed after them.
        ReadScenarioMarkers(chunky, world != nullptr ? world->GetMarkerManager() : scratch);
        auto actions = std::make_unique<AmbientActionManager>(engineWorld.GetTerrain());
        actions->Load(chunky);
        // Handed over after Load has succeeded, so a load that throws does not replace the actions
        // the world had.
        engineWorld.SetAmbientActions(std::move(actions));
        if (post)
        {
            // The 1 tells the callback that it is inside the marker folder; ReadScenarioWorld
            // passes 0.
            post(chunky, engineWorld, 1);
        }
        chunky.PopChunk();
        return true;
    }
    catch (const std::exception& error)
    {
        dbTracef("GAME -- Unable to load scenario markers '%s': '%s'", path.c_str(), error.what());
        return false;
    }
}

// Enters the marker folder and does not leave it; the caller reads what follows the markers and
// then calls PopChunk.
void WorldManager::ReadScenarioMarkers(fs::Chunky& chunky, MarkerManager& markers)
{
    const uint32_t version = chunky.ReadFolderChunk(kMarkerChunk, kMarkerVersion).GetVersion();
    if (version > kMarkerVersion)
    {
        throw fs::Chunky::Exception("marker folder of unknown version " + std::to_string(version));
    }
    markers.LoadMarkers(chunky, true);
}

// Writes the whole folder, including its end. Without actions an empty manager is saved, since
// LoadScenarioMarkers reads that part unconditionally.
void WorldManager::WriteScenarioMarkers(fs::Chunky& chunky, const MarkerManager& markers,
                                        const AmbientActionManager* actions)
{
    chunky.WriteFolderChunk(kMarkerChunk, kMarkerVersion);
    markers.SaveMarkers(chunky);
    if (actions != nullptr)
    {
        actions->Save(chunky);
    }
    else
    {
        AmbientActionManager(nullptr).Save(chunky);
    }
    chunky.PopChunk();
}

// Reads just the description and whatever `pre` takes from the world folder; no world is built and
// the world data stays unread. It opens the file separately and does not disturb the one held by
// OpenScenarioFile.
bool WorldManager::LoadScenario(const ScenarioInfo& scenario, const PreReadCallback& pre,
                                const ScenarioReadCallback& post)
{
    const std::string path = base::Utf16ToUtf8(scenario.GetFilePath());
    try
    {
        fs::ByteStreamProxy stream = fs::FilePath::OpenStream(path, fs::ByteStream::ModeRead);
        if (!stream)
        {
            throw std::runtime_error("unable to open the file");
        }
        fs::Chunky chunky(stream, fs::Chunky::kPlatformNative);
        ScenarioInfo read;
        ReadScenarioHeader(chunky, read);
        // The override is not part of the stored description, so it is carried over from the
        // caller's record before `post` sees the result.
        read.SetPathOverride(scenario.GetPathOverride());
        ReadWorldFolder(chunky);
        if (pre)
        {
            pre(chunky, 0);
        }
        chunky.PopChunk();
        if (post)
        {
            post(read);
        }
        return true;
    }
    catch (const std::exception& error)
    {
        dbTracef("GAME -- (worldmanager) Unable to load scenario '%s': '%s'", path.c_str(),
                 error.what());
        return false;
    }
}

// Works on a container the caller has opened, from its current position. `pre` gets 1 here, where
// the real loads pass 0.
bool WorldManager::TestLoadScenario(fs::Chunky& chunky, const PreReadCallback& pre)
{
    try
    {
        ReadWorldFolder(chunky);
        if (pre)
        {
            pre(chunky, 1);
        }
        chunky.PopChunk();
        return true;
    }
    catch (const std::exception& error)
    {
        // The container's stream carries no name.
        dbTracef("GAME -- (worldmanager) Unable to test load scenario '%s': '%s'", "container",
                 error.what());
        return false;
    }
}

// Enters the world folder and leaves it open; the caller closes it with PopChunk.
void WorldManager::ReadWorldFolder(fs::Chunky& chunky)
{
    // A saved game and a scenario with a precache section hold further chunks in front.
    chunky.FindNextChunk(kWorldChunk);
    const uint32_t version = chunky.ReadFolderChunk(kWorldChunk, kWorldVersion).GetVersion();
    if (version > kWorldVersion)
    {
        throw fs::Chunky::Exception("world folder of unknown version " + std::to_string(version));
    }
}

// Runs `read` on the open scenario file. Success leaves the file open for a later step; failure
// closes it, so the next attempt opens a fresh stream instead of going on from the middle of a
// broken read.
bool WorldManager::ReadScenarioFile(const ScenarioInfo& scenario, const std::function<void()>& read)
{
    try
    {
        OpenScenarioFile(scenario);
        read();
        return true;
    }
    catch (const std::exception& error)
    {
        dbTracef("GAME -- Unable to load scenario '%s': '%s'", scenario.GetPath().c_str(),
                 error.what());
        CloseScenarioFile();
        return false;
    }
}
