// ModWorld's part of a map or saved game and the building checksum that guards the saved
// pathfinding maps. Layout in docs/formats/gameworld.md.

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "engine/base/crc.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "engine/platform/options.h"
#include "engine/util/logfile.h"
#include "game/gamemod/mod/luagameeventrulesystem.h"
#include "game/gamemod/mod/mecommandimp.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modterraindeformation.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/terrainactorqueue.h"
#include "game/gamemod/mod/vesk.h"
#include "game/gamemod/mod/worldfow.h"
#include "game/gamemod/simulation/extensions/modifiercontainer.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/nis/simtriggerschedule.h"

namespace
{
// Both checksum chunks, "MSBC" and "MSCR", carry this version and are read through
// ReadExactDataChunk, so raising it makes every map written with the old number fail to load with
// an exception.
constexpr uint32_t kChecksumVersion = 2008;
// 5: the running actions ("ACTW").
constexpr uint32_t kSaveVersion = 8;
constexpr uint32_t kCheatFlagsVersion = 1;
constexpr uint32_t kTerrainActionIDVersion = 1;
// A bit of the "MCHT" flags word. The loader refuses a word with any other bit set, so a new
// switch needs its own constant, a place in that mask test and a way for older saves to be told
// apart.
constexpr uint32_t kCheatAllWeaponsAttackGround = 0x1;
constexpr uint32_t kDeferredVersion = 1;
constexpr uint32_t kAppliedModifiersVersion = 1;
constexpr uint32_t kObjectivesVersion = 1;
constexpr uint32_t kCommandVersion = 1;
constexpr uint32_t kRulesVersion = 1;
// Also the size the deferred-load stream is opened with in LoadSaveFolder.
constexpr size_t kCopyPiece = 4096;

// The next chunk must be this data chunk of exactly this version.
fs::Chunky::ChunkHeader ReadExactDataChunk(fs::Chunky& chunky, fs::ChunkId id, uint32_t version)
{
    fs::Chunky::ChunkHeader header = chunky.ReadDataChunk(id, version);
    // The header can come back with another version than the one asked for, so equality is tested
    // here; older and newer versions both end in the exception.
    if (header.GetVersion() != version)
    {
        throw fs::Chunky::Exception(id.ToString() + ": unknown version " +
                                    std::to_string(header.GetVersion()));
    }
    return header;
}

// Leaves the reader just behind the chunk, which the strictly sequential reading in OnLoad and
// LoadPathfindingMaps relies on.
uint32_t ReadChecksumChunk(fs::Chunky& chunky, fs::ChunkId id)
{
    ReadExactDataChunk(chunky, id, kChecksumVersion);
    const uint32_t value = chunky.GetAdapter().ReadUInt32();
    chunky.PopChunk();
    return value;
}

void WriteChecksumChunk(fs::Chunky& chunky, fs::ChunkId id, uint32_t value)
{
    chunky.WriteDataChunk(id, kChecksumVersion);
    chunky.GetAdapter().WriteUInt32(value);
    chunky.PopChunk();
}

// Passes over the next chunk when it has this id.
void SkipChunkIf(fs::Chunky& chunky, fs::ChunkId id)
{
    fs::Chunky::ChunkHeader next;
    // Peeking does not consume the chunk, so a different chunk, or the end of the folder, leaves
    // the reader where it was. Only the id is compared, not whether the chunk is a folder or data.
    if (chunky.PeekNextChunk(next) && next.GetId() == id)
    {
        chunky.SkipNextChunk();
    }
}

// Copies every chunk left in the reader's current folder, with its id, version, name and
// contents, into the writer's current folder; data in pieces of at most kCopyPiece bytes.
void CopyChunks(fs::Chunky& from, fs::Chunky& to)
{
    fs::Chunky::ChunkHeader next;
    while (from.PeekNextChunk(next))
    {
        if (next.IsFolder())
        {
            // The chunk is opened with the version it was just peeked with, so the copy takes over
            // chunks of whatever version without judging them; that check is left to whoever reads
            // the copy.
            from.ReadFolderChunk(next.GetId(), next.GetVersion());
            to.WriteFolderChunkName(next.GetId(), next.GetVersion(), next.GetName());
            // The inner call ends when this folder has no chunk left. Both sides are then popped
            // once below, which keeps reader and writer at the same depth.
            CopyChunks(from, to);
        }
        else
        {
            from.ReadDataChunk(next.GetId(), next.GetVersion());
            to.WriteDataChunk(next.GetId(), next.GetVersion(), next.GetMinReaderVersion(),
                              next.GetName());
            std::array<uint8_t, kCopyPiece> piece;
            fs::ByteStream& in = from.GetStream();
            // A chunk of 10000 bytes goes over in pieces of 4096, 4096 and 1808; an empty one
            // skips the loop and is still written with its header.
            while (in.Remaining() > 0)
            {
                const size_t size =
                    static_cast<size_t>(std::min<uint64_t>(in.Remaining(), kCopyPiece));
                in.ReadExact(piece.data(), size);
                to.GetAdapter().WriteBytes(piece.data(), size);
            }
        }
        from.PopChunk();
        to.PopChunk();
    }
}

// Saves of version 2 hold an empty chunk for each rule system: read through.
void ReadOldRuleSystem(fs::Chunky& chunky)
{
    ReadExactDataChunk(chunky, "LGRS", kRulesVersion);
    chunky.PopChunk();
}

// A rule system's "GERS" folder; a world without one (the mission editor) writes an empty one
// of a system of its own, and reads into one that is dropped.
void WriteRuleSystem(fs::Chunky& chunky, const LuaGameEventRuleSystem* rules)
{
    if (rules != nullptr)
    {
        rules->SaveRules(chunky);
        return;
    }
    // The temporary system keeps the layout fixed: the loader expects two rule folders in a row,
    // scenario then global, whether or not the saving world had them.
    LuaGameEventRuleSystem().SaveRules(chunky);
}

void ReadRuleSystem(fs::Chunky& chunky, LuaGameEventRuleSystem* rules)
{
    if (rules != nullptr)
    {
        rules->LoadRules(chunky);
        return;
    }
    // Loading into a temporary still moves the reader past the folder, so the next read meets the
    // right chunk.
    LuaGameEventRuleSystem().LoadRules(chunky);
}

// The impass flags byte of an impass_ext bag.
uint32_t ImpassFlags(const ImpassExtInfo& bag)
{
    return bag.flags;
}

uint32_t FloatBits(float value)
{
    // Copying the bytes gives the exact bit pattern without breaking the aliasing rules; the log
    // prints it because two floats that look alike in decimal can still differ in the checksum.
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// Folds n bytes without counting them; the caller advances the count.
void Update(CRC& state, const void* data, size_t size)
{
    state.crc = CRC32Update(state.crc, data, size);
}

void AddValue(CRC& state, uint32_t value)
{
    CRC::AddUInt32(&value, state);
}

// The building checksum's log; closed unless "LogBuildingCRC" is given.
class BuildingLog
{
public:
    // Holds a reference to the running checksum, not a copy, so that each Post shows the value of
    // that moment. The CRC must outlive the log, hence it is declared first in ComputeBuildingCRC.
    explicit BuildingLog(const CRC& state) : m_state(state)
    {
        // Without the option the file stays unopened, IsOpen is false and Post does nothing; the
        // checksum itself is the same either way.
        if (!Plat::Options::Exist("LogBuildingCRC"))
        {
            return;
        }
        const ModSetup* setup = ModSetup::Instance();
        const std::string scenario =
            setup != nullptr ? setup->GetRecord().scenarioFileName : std::string();
        const std::string name = "BuildingCRC." + ModWorld::MakeBuildingCRCLogName(scenario);
        if (m_file.CreateLog(name.c_str(), "txt", LogFile::kNoDateStamp))
        {
            m_file.puts("Building CRC Log\n");
            m_file.printf("Initial CRC: %x\n", 0u);
        }
    }
    bool IsOpen() const { return m_file.IsOpened(); }
    LogFile& File() { return m_file; }
    void Post(const char* indent)
    {
        if (IsOpen())
        {
            m_file.printf("%sPostCRC: %x #: %u\n", indent, m_state.crc, m_state.byteCount);
        }
    }

private:
    const CRC& m_state;
    LogFile m_file;
};
}  // namespace

void ModWorld::OnSave(fs::Chunky& chunky, bool isSaveGame) const
{
    // The chunks carry no index and OnLoad reads them one after the other, so the order of writing
    // here is part of the format: checksum, impass, cover, can-build, can-shoot, passability
    // checksum, pathfinder, commands and then the save folder.
    WriteChecksumChunk(chunky, "MSBC", ComputeBuildingCRC());
    GetImpassMap().Save(chunky);
    GetTerrainCoverMap().Save(chunky);
    GetCanBuildMap().Save(chunky);
    GetCanShootMap().Save(chunky);
    WriteChecksumChunk(chunky, "MSCR", ComputePassabilityCRC());
    if (const Pathfinder* pathfinder = GetPathfinder())
    {
        pathfinder->Save(chunky);
    }
    else
    {
        // A world without a pathfinder writes the maps of a temporary one over its impass map, so
        // the pathfinding part of the file is there in both cases.
        Pathfinder(GetImpassMap()).Save(chunky);
    }
    // The commands placed on entities; a saved game keeps only the animator ones (the health
    // set in a scenario is the entity's saved health by then).
    m_meCommands->WriteEntityCommands(chunky, isSaveGame
                                                  ? MECommand::MECommandImp::SaveGameCommandIDs()
                                                  : MECommand::MECommandImp::ScenarioCommandIDs());
    // A plain map ends here. OnLoad then finds no "SAVE" folder and leaves the match state alone.
    if (!isSaveGame)
    {
        return;
    }

    chunky.WriteFolderChunk("SAVE", kSaveVersion);
    if (m_fogGrid != nullptr)
    {
        m_fogGrid->Save(chunky);
    }
    // This folder is not interpreted by LoadSaveFolder but copied to memory whole; LoadDeferred
    // reads it later. Both branches below therefore have to produce the same contents, a "MOBJ"
    // folder.
    chunky.WriteFolderChunk("DLAY", kDeferredVersion);
    if (m_deferredLoad != nullptr)
    {
        // Loaded but not yet read back: the saved objectives go out as they came in.
        m_deferredLoad->Seek(0);
        // The pending stream is only read here and stays owned by the world. LoadDeferred rewinds
        // it itself, so a save made before that call does not use it up.
        fs::Chunky pending(*m_deferredLoad);
        CopyChunks(pending, chunky);
    }
    else
    {
        chunky.WriteFolderChunk("MOBJ", kObjectivesVersion);
        m_objectives.Save(chunky);
        chunky.PopChunk();
    }
    chunky.PopChunk();
    WriteRuleSystem(chunky, m_scenarioRules.get());
    WriteRuleSystem(chunky, m_globalRules.get());
    // An optional chunk: the loader peeks for "VRUL" and goes on without it when it is absent.
    if (m_vesk != nullptr)
    {
        m_vesk->SaveRules(chunky);
    }
    m_teamResources.Save(chunky);
    SaveAppliedModifiers(chunky);
    if (const ModTerrainDeformation* deformation = ModTerrainDeformation::Instance())
    {
        deformation->Save(chunky, m_terrainDeformation, m_loadedBaseHeights);
    }
    m_explosions.Save(chunky);
    m_actions.Save(chunky);
    // The match-wide cheat switches that came by command.
    chunky.WriteDataChunk("MCHT", kCheatFlagsVersion);
    chunky.GetAdapter().WriteUInt32(m_allWeaponsAttackGround ? kCheatAllWeaponsAttackGround : 0u);
    chunky.PopChunk();
    // The next id of a terrain action the simulation starts: running actions keep theirs.
    chunky.WriteDataChunk("MTAI", kTerrainActionIDVersion);
    chunky.GetAdapter().WriteUInt32(m_nextTerrainActionID);
    chunky.PopChunk();
    // The cinematics' trigger schedule.
    m_nisSchedule->Save(chunky);
    // Closes the "SAVE" folder opened above. A part added before this line needs a higher
    // kSaveVersion and a matching version test at the same place in LoadSaveFolder.
    chunky.PopChunk();
}

void ModWorld::SaveAppliedModifiers(fs::Chunky& chunky) const
{
    chunky.WriteDataChunk("AMDL", kAppliedModifiersVersion);
    // Peeked rather than drawn, so saving does not use up an id and a const world can be saved.
    chunky.GetAdapter().WriteUInt32(PeekNextModifierApplicationID());
    m_appliedModifiers.Save(chunky);
    chunky.PopChunk();
}

void ModWorld::LoadAppliedModifiers(fs::Chunky& chunky)
{
    fs::Chunky::ChunkHeader next;
    // A save without this chunk is accepted: no modifiers are read, the id counter stays as it is,
    // and the chunk found instead is left for the next reader.
    if (!chunky.PeekNextChunk(next) || next.IsFolder() || next.GetId() != fs::ChunkId("AMDL"))
    {
        return;
    }
    if (chunky.ReadDataChunk("AMDL", kAppliedModifiersVersion).GetVersion() !=
        kAppliedModifiersVersion)
    {
        throw fs::Chunky::Exception("AMDL: unknown version");
    }
    const uint32_t nextApplication = chunky.GetAdapter().ReadUInt32();
    m_appliedModifiers.Load(chunky);
    chunky.PopChunk();
    // Done after the records are loaded so that the saved counter has the last word, and the next
    // application continues the numbering of the saved match.
    ResetModifierApplicationIDs(nextApplication);
}

void ModWorld::OnLoad(fs::Chunky& chunky)
{
    // Only remembered here; the comparison with the world's entities is made in
    // CheckPathfindingMaps.
    m_savedBuildingCRC = ReadChecksumChunk(chunky, "MSBC");
    // Starts out as true and is withdrawn by LoadPathfindingMaps when it has to generate the
    // pathfinding, or by CheckPathfindingMaps when the building checksum differs.
    m_savedMapsValid = true;

    ImpassMap& impass = GetImpassMap();
    if (Plat::Options::Exist("force_path_regen"))
    {
        // The saved impass chunk may stand under either spelling of the id, so both are tried; it
        // has to be passed over, or the cover map's load would meet it.
        SkipChunkIf(chunky, "IMPS");
        SkipChunkIf(chunky, "imps");
        RegenerateImpassMap(false);
    }
    else
    {
        impass.Load(chunky, GetPlayableWidth(), GetPlayableLength());
        if (!impass.IsBuilt())
        {
            RegenerateImpassMap();
        }
    }
    // IsBuilt tells whether there is a map at all, IsLoaded whether it came from the file. A map
    // that had to be generated may differ from the one the saved pathfinding was made from, so
    // this decides whether that pathfinding is used.
    const bool impassGenerated = !impass.IsLoaded();

    TerrainCoverMap& cover = GetTerrainCoverMap();
    // The cover map is checked against the impass map's width and height, so the impass map must
    // be settled first, loaded or generated.
    cover.Load(chunky, static_cast<uint32_t>(impass.GetWidth()),
               static_cast<uint32_t>(impass.GetHeight()));
    const bool coverGenerated = !cover.IsLoaded();
    if (coverGenerated)
    {
        SkipChunkIf(chunky, "TCVR");  // one of a version not read
        dbTracef(
            "Generating an empty Terrain Cover Map.  THIS SHOULD ONLY HAPPEN IN "
            "RIZAZUDARARE!  RESAVE THE MAP IF YOU SEE THIS IN GAME!");
        cover.CreateEmpty(static_cast<uint32_t>(impass.GetWidth()),
                          static_cast<uint32_t>(impass.GetHeight()));
    }
    GetCanBuildMap().Load(chunky, impass);
    // A missing can-build or can-shoot map is derived from the impass map and, unlike a generated
    // impass or cover map, does not keep the saved pathfinding from being loaded.
    if (!GetCanBuildMap().IsBuilt())
    {
        GetCanBuildMap().BuildFromImpassMap(impass);
    }
    GetCanShootMap().Load(chunky, impass);
    if (!GetCanShootMap().IsBuilt())
    {
        GetCanShootMap().BuildFromImpassMap(impass);
    }
    // The members are taken out before the maps are installed and then handed on by move;
    // LoadPathfindingMaps either restores them or forgets them, depending on whether the saved
    // maps could be used.
    PathfindingMembers members = TakePathfindingMembers();
    InstallPathfindingMaps();
    LoadPathfindingMaps(chunky, impassGenerated || coverGenerated, std::move(members));

    fs::Chunky::ChunkHeader next;
    if (chunky.PeekNextChunk(next) && next.IsFolder() && next.GetId() == fs::ChunkId("MCOM"))
    {
        m_meCommands->ReadEntityCommands(chunky);
    }
    else
    {
        // Worlds written before the interface kept commands hold an empty data chunk here.
        const bool gameForm = chunky.PeekNextChunk(next) && next.GetId() == fs::ChunkId("MECG");
        ReadExactDataChunk(chunky, gameForm ? "MECG" : "MECM", kCommandVersion);
        chunky.PopChunk();
    }

    // The peek runs first and fills the header that the other conditions test. A "SAVE" folder of
    // version 0 is left unread.
    if (chunky.PeekNextChunk(next) && next.IsFolder() && next.GetId() == fs::ChunkId("SAVE") &&
        next.GetVersion() != 0)
    {
        LoadSaveFolder(chunky);
    }
}

void ModWorld::LoadPathfindingMaps(fs::Chunky& chunky, bool mapsGenerated,
                                   PathfindingMembers members)
{
    // Read even when the maps were generated and the value is not needed, because the chunk stands
    // before the pathfinder's.
    const uint32_t savedPassabilityCRC = ReadChecksumChunk(chunky, "MSCR");
    bool loaded = false;
    if (mapsGenerated)
    {
        dbTracef(
            "WARNING: Pathfinding maps (Precise and Sector) are not being loaded because "
            "Impass or Cover map was generated instead of loaded.");
    }
    else if (savedPassabilityCRC == ComputePassabilityCRC())
    {
        // Load can still report failure, in which case the maps are generated just as on a
        // checksum mismatch.
        loaded = GetPathfinder()->Load(chunky);
    }
    else
    {
        dbTracef(
            "WARNING: Pathfinding maps (Precise and Sector) are not being loaded because "
            "pass_types have changed.");
    }
    if (loaded)
    {
        // The loaded maps hold the entities that were in pathfinding when they were saved.
        RestorePathfindingMembers(std::move(members));
        InstallGroundMovementMaps();
    }
    else
    {
        // When Load was not tried, the saved maps are still the next chunk and must be passed over
        // before the commands can be read.
        SkipChunkIf(chunky, "PFDR");
        ForgetPathfindingMembers(std::move(members));
        GeneratePathfinding();
        // Has a later effect: CheckPathfindingMaps skips the checksum comparison and also
        // regenerates an impass map that came from the file.
        m_savedMapsValid = false;
    }
}

void ModWorld::LoadSaveFolder(fs::Chunky& chunky)
{
    // The folder's version decides which parts follow: version 1 has no rule chunks, 2 two empty
    // ones, 3 the rule systems, 4 adds the explosions, 5 the actions, 6 the cheat switches, 7 the
    // terrain action id and 8 the cinematics' triggers.
    const fs::Chunky::ChunkHeader save = chunky.ReadFolderChunk("SAVE", kSaveVersion);
    if (save.GetVersion() > kSaveVersion)
    {
        throw fs::Chunky::Exception("SAVE: unknown version " + std::to_string(save.GetVersion()));
    }
    if (m_fogGrid == nullptr && GetTerrain() != nullptr)
    {
        // Created on demand, since the saved fog needs a grid to be read into.
        m_fogGrid = std::make_unique<WorldFOW>(*GetTerrain(), GetCollisionSystem());
    }
    if (m_fogGrid != nullptr)
    {
        m_fogGrid->Load(chunky);
    }
    else
    {
        SkipChunkIf(chunky, "WFOW");  // a world without terrain has no fog grid
    }

    const fs::Chunky::ChunkHeader deferred = chunky.ReadFolderChunk("DLAY", kDeferredVersion);
    if (deferred.GetVersion() != kDeferredVersion)
    {
        throw fs::Chunky::Exception("DLAY: unknown version");
    }
    auto stream = std::make_unique<fs::RamStream>();
    if (!stream->Open(kCopyPiece))
    {
        throw fs::Chunky::Exception("DLAY: no memory for the deferred load");
    }
    {
        // The inner scope ends the writer before the stream it refers to is moved into the member.
        fs::Chunky copy(*stream);
        CopyChunks(chunky, copy);
    }
    chunky.PopChunk();
    m_deferredLoad = std::move(stream);

    if (save.GetVersion() == 2)
    {
        ReadOldRuleSystem(chunky);
        ReadOldRuleSystem(chunky);
    }
    else if (save.GetVersion() > 2)
    {
        ReadRuleSystem(chunky, m_scenarioRules.get());
        ReadRuleSystem(chunky, m_globalRules.get());
        fs::Chunky::ChunkHeader next;
        // Looked at before reading because the chunk may be missing. Without a m_vesk to take it,
        // it is skipped so that the team resources are next in line.
        if (chunky.PeekNextChunk(next) && !next.IsFolder() && next.GetId() == fs::ChunkId("VRUL"))
        {
            if (m_vesk != nullptr)
            {
                m_vesk->LoadRules(chunky);
            }
            else
            {
                chunky.SkipNextChunk();
            }
        }
    }
    m_teamResources.Load(chunky);
    LoadAppliedModifiers(chunky);
    ModTerrainDeformation* deformation = ModTerrainDeformation::Instance();
    // Covers both a missing deformation object and a Load that returns false; if the chunk has
    // already been consumed, the skip finds another id and does nothing.
    if (deformation == nullptr || !deformation->Load(chunky, m_terrainDeformation))
    {
        SkipChunkIf(chunky, "TDFM");
    }
    if (save.GetVersion() >= 4)
    {
        m_explosions.Load(chunky);
    }
    if (save.GetVersion() >= 5)
    {
        m_actions.Load(chunky);
    }
    // A save before the cheat switches were kept has them off.
    bool allWeaponsAttackGround = false;
    // From here on values go into locals with the defaults of older saves. A version 6 save, for
    // example, reads its cheat switches but keeps the base terrain action id and an empty trigger
    // schedule.
    if (save.GetVersion() >= 6)
    {
        const fs::Chunky::ChunkHeader cheats = chunky.ReadDataChunk("MCHT", kCheatFlagsVersion);
        if (cheats.GetVersion() != kCheatFlagsVersion)
        {
            throw fs::Chunky::Exception("MCHT: unknown version " +
                                        std::to_string(cheats.GetVersion()));
        }
        const uint32_t flags = chunky.GetAdapter().ReadUInt32();
        // With flags 0x3 the mask leaves 0x2, a switch this code does not know, and the load fails
        // instead of dropping it silently.
        if ((flags & ~kCheatAllWeaponsAttackGround) != 0)
        {
            throw fs::Chunky::Exception("MCHT: unknown cheat switches");
        }
        allWeaponsAttackGround = (flags & kCheatAllWeaponsAttackGround) != 0;
        chunky.PopChunk();
    }
    // A save before the terrain action ids were kept starts them afresh.
    uint32_t nextTerrainActionID = TerrainActorQueue::kSimulationIDBase;
    if (save.GetVersion() >= 7)
    {
        ReadExactDataChunk(chunky, "MTAI", kTerrainActionIDVersion);
        nextTerrainActionID = chunky.GetAdapter().ReadUInt32();
        // Ids from kSimulationIDBase upward belong to the actions the simulation starts; a counter
        // below it would hand out ids outside that range.
        if (nextTerrainActionID < TerrainActorQueue::kSimulationIDBase)
        {
            throw fs::Chunky::Exception("MTAI: a terrain action id below the simulation's range");
        }
        chunky.PopChunk();
    }
    // A save before the cinematics' triggers were kept has none running.
    NIS::SimTriggerSchedule schedule(GetTickRate());
    if (save.GetVersion() >= 8)
    {
        schedule.Load(chunky);
    }
    // The three values are set only after all of them were read, so an exception in one of these
    // chunks leaves these members unchanged. The parts loaded further up are already in place by
    // then.
    m_allWeaponsAttackGround = allWeaponsAttackGround;
    m_nextTerrainActionID = nextTerrainActionID;
    *m_nisSchedule = std::move(schedule);
    chunky.PopChunk();
}

void ModWorld::LoadDeferred()
{
    // The rule systems have nothing to finish yet.
    std::unique_ptr<fs::RamStream> stream = std::move(m_deferredLoad);
    // The move above has emptied the member, so a second call returns here, and a later OnSave
    // writes m_objectives directly instead of the pending copy.
    if (stream == nullptr)
    {
        return;
    }
    // The stream was last written by LoadSaveFolder or read by OnSave, so its position cannot be
    // relied on.
    stream->Seek(0);
    fs::Chunky chunky(*stream);
    const fs::Chunky::ChunkHeader objectives = chunky.ReadFolderChunk("MOBJ", kObjectivesVersion);
    if (objectives.GetVersion() != kObjectivesVersion)
    {
        throw fs::Chunky::Exception("MOBJ: unknown version");
    }
    // A folder without the manager (written before objectives were saved) keeps none.
    fs::Chunky::ChunkHeader next;
    if (chunky.PeekNextChunk(next) && next.IsFolder() && next.GetId() == fs::ChunkId("OMAN"))
    {
        m_objectives.Load(chunky);
    }
    chunky.PopChunk();
}

void ModWorld::CheckPathfindingMaps()
{
    // The checksum is computed only while the saved maps still count as valid; once they do not,
    // the outcome is settled and the walk over all entities is spared.
    if (m_savedMapsValid && ComputeBuildingCRC() != m_savedBuildingCRC)
    {
        m_savedMapsValid = false;
    }
    ImpassMap& impass = GetImpassMap();
    bool regenerated = false;
    // Three cases call for a new impass map: there is none, it is out of date, or it came from a
    // file whose buildings or pathfinding no longer match this world.
    if (!impass.IsBuilt() || !impass.IsCurrent() || (!m_savedMapsValid && impass.IsLoaded()))
    {
        RegenerateImpassMap();
        InstallPathfindingMaps();
        regenerated = true;
    }
    // The saved checksum vouches for a single call. On a later one an impass map that still counts
    // as loaded is regenerated.
    m_savedMapsValid = false;
    bool changed = regenerated;
    if (!GetTerrainCoverMap().IsBuilt())
    {
        GetTerrainCoverMap().CreateEmpty(static_cast<uint32_t>(impass.GetWidth()),
                                         static_cast<uint32_t>(impass.GetHeight()));
        changed = true;
    }
    // Both this map and the can-shoot map are derived from the impass map, so a regenerated impass
    // map makes them stale even when they are built. The cover map above is only filled in when
    // missing.
    if (!GetCanBuildMap().IsBuilt() || regenerated)
    {
        GetCanBuildMap().BuildFromImpassMap(impass);
        changed = true;
    }
    if (!GetCanShootMap().IsBuilt() || regenerated)
    {
        GetCanShootMap().BuildFromImpassMap(impass);
        changed = true;
    }
    // Comes last because the pathfinding is built over the maps settled above; with none of them
    // changed, the present one is kept.
    if (changed && GetPathfinder() != nullptr)
    {
        GeneratePathfinding();
    }
}

// "maps/my map.v2.sgb" loses its folder, then its last extension, and "my map.v2" becomes
// "my_map_v2". An empty name stays empty.
std::string ModWorld::MakeBuildingCRCLogName(std::string_view scenarioFileName)
{
    const size_t slash = scenarioFileName.find_last_of("/\\:");
    std::string_view base =
        slash == std::string_view::npos ? scenarioFileName : scenarioFileName.substr(slash + 1);
    const size_t dot = base.find_last_of('.');
    // A dot in first place does not start an extension, so ".sgb" is kept whole and becomes
    // "_sgb".
    if (dot != std::string_view::npos && dot > 0)
    {
        base = base.substr(0, dot);
    }
    std::string name(base);
    for (char& c : name)
    {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '_' || c == '-';
        c = plain ? c : '_';
    }
    return name;
}

uint32_t ModWorld::ComputeBuildingCRC() const
{
    CRC state;
    BuildingLog log(state);
    // The checksum depends on the order of what is folded in, so the walk goes by id: the same
    // entities then give the same value at saving and at checking.
    for (const Entity* entity : GetEntitiesInIdOrder())
    {
        const PropertyBagGroup* blueprint = entity->GetBlueprint();
        const ImpassExtInfo* impass =
            blueprint != nullptr ? QueryImpassExtInfo(*blueprint) : nullptr;
        const WalkableSurfaceExtInfo* walkable =
            blueprint != nullptr ? QueryWalkableSurfaceExtInfo(*blueprint) : nullptr;
        // Entities with neither bag leave no trace in the checksum, even if they have a
        // line-of-sight bag, so adding or moving them keeps the saved maps valid.
        if (impass == nullptr && walkable == nullptr)
        {
            if (log.IsOpen())
            {
                log.File().printf("\nID %u skipped\n", entity->GetID());
            }
            continue;
        }
        // The blueprint cannot be null here, as one of the two bags above was found through it.
        const LineOfSightExtInfo* sight = QueryLineOfSightExtInfo(*blueprint);
        if (log.IsOpen())
        {
            log.File().printf("\nID: %u\nBP: %s\n", entity->GetID(),
                              blueprint->GetFilename().c_str());
        }
        AddValue(state, entity->GetID());
        log.Post("    ");

        if (impass != nullptr)
        {
            const uint32_t flags = ImpassFlags(*impass);
            // The floats are folded in by their bytes, so the smallest change of position or
            // heading gives another checksum. The height is left out of this block and enters only
            // with the shot-blocking box.
            const float values[6] = {entity->GetPosition().x,
                                     entity->GetPosition().z,
                                     1.0f,  // entities carry no scale: the unit scale
                                     1.0f,
                                     entity->GetHeading().x,
                                     entity->GetHeading().z};
            if (log.IsOpen())
            {
                log.File().printf(
                    "    Imp: %x Pos: %f,%f Scale: %f,%f Hd: %f,%f PosHex: %x,%x ScHex: %x,%x "
                    "HdHex: %x,%x\n",
                    flags, static_cast<double>(values[0]), static_cast<double>(values[1]),
                    static_cast<double>(values[2]), static_cast<double>(values[3]),
                    static_cast<double>(values[4]), static_cast<double>(values[5]),
                    FloatBits(values[0]), FloatBits(values[1]), FloatBits(values[2]),
                    FloatBits(values[3]), FloatBits(values[4]), FloatBits(values[5]));
            }
            AddValue(state, flags);
            Update(state, &values[0], 8);
            Update(state, &values[2], 8);
            Update(state, &values[4], 8);
            // Update does not count, so the three pairs of 8 bytes are added by hand. The count
            // shows up in the log only; the returned checksum does not contain it.
            state.byteCount += 24;
            log.Post("    ");
            // Asked only for entities with an impass bag. A blueprint without a health bag folds
            // in nothing here, not a zero.
            if (const HealthExtInfo* health = QueryHealthExtInfo(*blueprint))
            {
                const uint32_t remove = health->removeFromPathfindingOnDeath ? 1u : 0u;
                if (log.IsOpen())
                {
                    log.File().printf("    RemOnDth: %u\n", remove);
                }
                AddValue(state, remove);
                log.Post("    ");
            }
        }

        if (sight != nullptr)
        {
            const uint32_t blocking = sight->isShotBlocking ? 1u : 0u;
            if (log.IsOpen())
            {
                log.File().printf("    Shot Blocking: %u\n", blocking);
            }
            AddValue(state, blocking);
            // The shot-blocking box: its centre, its half extents and its axes (the entity's
            // heading, the up axis and their cross product).
            const Math::Vector3f& position = entity->GetPosition();
            const Math::Vector3f& size = entity->GetSize();
            const Math::Vector3f& heading = entity->GetHeading();
            const float centre[3] = {position.x, position.y, position.z};
            const float extents[3] = {size.x, size.y, size.z};
            // A heading of (1, 0, 0) gives the rows (0, 0, -1), (0, 1, 0) and (1, 0, 0). The box
            // is folded in whether or not the blueprint blocks shots.
            const float axes[9] = {heading.z, 0.0f,      -heading.x, 0.0f,     1.0f,
                                   0.0f,      heading.x, 0.0f,       heading.z};
            Update(state, centre, sizeof(centre));
            Update(state, extents, sizeof(extents));
            Update(state, axes, sizeof(axes));
            // Three floats of centre, three of extents and nine of axes: 12 + 12 + 36 bytes.
            state.byteCount += 60;
            log.Post("    ");
        }

        if (walkable != nullptr)
        {
            const uint32_t edges = walkable->impassableEdges ? 1u : 0u;
            const auto coverType = static_cast<uint32_t>(walkable->coverType);
            if (log.IsOpen())
            {
                log.File().printf("    ImpEdge: %u Cov: %u\n", edges, coverType);
            }
            AddValue(state, edges);
            AddValue(state, coverType);
            // The walkable model's parts, each offset, half extents, height and the level
            // it is lost at.
            for (const WalkableSurfaceSystem::ModelPart& part : walkable->model)
            {
                const float values[5] = {part.offset.x, part.offset.y, part.halfExtents.x,
                                         part.halfExtents.y, part.height};
                // The parts are folded in the order the model lists them, so reordering them in
                // the blueprint changes the checksum as well.
                Update(state, values, sizeof(values));
                state.byteCount += static_cast<uint32_t>(sizeof(values));
                AddValue(state, static_cast<uint32_t>(part.lostAtLevel));
            }
            log.Post("    ");
        }
    }
    if (log.IsOpen())
    {
        log.File().printf("\nCRC: %x #: %u\n\n", state.crc, state.byteCount);
        log.File().Close();
    }
    return state.crc;
}
