// The saved form of the match statistics (docs/formats/scenario.md, "STLI"): the folder "STLI" with
// the log's values ("STLS"), one folder per player ("STLP" in "STPL") with its counters
// ("STPD"), unit entries ("STLU" in "STUL") and blueprint uses ("STLP" data in "STPL"), the
// folder "STWE", and the records the end-of-match reports read ("STLD"). Chunks are told apart
// by kind and id together: "STPL" and "STLP" each name a folder and something else.

#include <string>
#include <utility>

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/filesystem/bytestreamadapter.h"
#include "engine/filesystem/chunky.h"
#include "game/gamemod/contentmanagement/statlogging.h"

namespace
{
constexpr fs::ChunkId kInternalChunk("STLI");
constexpr fs::ChunkId kValuesChunk("STLS");
// From this version on the chunk ends with the start tick; Load reads an older chunk without it.
constexpr uint32_t kValuesVersion = 2001;
constexpr fs::ChunkId kPlayersChunk("STPL");  // a folder of player folders
constexpr uint32_t kPlayersVersion = 2000;
constexpr fs::ChunkId kPlayerChunk("STLP");  // a player's folder
constexpr uint32_t kPlayerVersion = 2000;
constexpr fs::ChunkId kPlayerDataChunk("STPD");
// 2002: the counters; 2003 adds the costs and counts the derived scores need and the
// survival-mode values, so that a resumed match scores as the whole match.
constexpr uint32_t kPlayerDataVersion = 2003;
// The oldest counter layout LoadPlayerData accepts. Such a chunk ends after VisitCounters, so the
// later counters keep the values of a newly made entry.
constexpr uint32_t kPlayerDataFirstVersion = 2002;
constexpr fs::ChunkId kUnitsChunk("STUL");
constexpr uint32_t kUnitsVersion = 2000;
constexpr fs::ChunkId kUnitChunk("STLU");
constexpr uint32_t kUnitVersion = 2001;
constexpr fs::ChunkId kUsesChunk("STPL");  // inside a player's folder: its blueprint uses
constexpr uint32_t kUsesVersion = 2000;
constexpr fs::ChunkId kUseChunk("STLP");  // a data chunk
constexpr uint32_t kUseVersion = 2001;
constexpr fs::ChunkId kWavesChunk("STWE");
constexpr uint32_t kWavesVersion = 2001;
constexpr fs::ChunkId kRecordsChunk("STLD");
// LoadRecords accepts exactly this number, so raising it makes it refuse the records of earlier
// saves unless it learns to read both.
constexpr uint32_t kRecordsVersion = 1;
// The longest player name a saved game may hold.
constexpr size_t kMaxSavedNameLength = 255;
// The least bytes of one saved death, production and tally (strings at their shortest).
constexpr uint64_t kDeathBytes = 4 + 4 + 4 + 4 + 4 + 16 + 4;
// Time, player id and an empty blueprint name: 12 bytes.
constexpr uint64_t kProductionBytes = 4 + 4 + 4;
// Eight words: the player id, the score, three achievement values, two built counts and the
// result. A field added to the saved tally has to be counted here too.
constexpr uint64_t kTallyBytes = 4 * 8;

const char* const kUnsupported = "StatLoggingInternal::Load -- Unsupported chunk version!";

// Only peeks, so the chunk is still there to be opened afterwards. The folder flag is compared as
// well because the id alone does not identify a chunk; at the end of the enclosing data the answer
// is false.
bool IsNext(fs::Chunky& chunky, fs::ChunkId id, bool folder)
{
    fs::Chunky::ChunkHeader next;
    return chunky.PeekNextChunk(next) && next.GetId() == id && next.IsFolder() == folder;
}

// A pointer means nothing in another run, so the blueprint is saved by its file name. Null becomes
// the empty name, which ReadBlueprint turns back into null.
void WriteBlueprint(fs::ByteStreamAdapter& out, const PropertyBagGroup* blueprint)
{
    out.WriteString(blueprint != nullptr ? std::string_view(blueprint->GetFilename())
                                         : std::string_view());
}

// The loaded blueprint of a saved name; none for an empty name or one no longer loaded.
const PropertyBagGroup* ReadBlueprint(fs::ByteStreamAdapter& in)
{
    std::string name;
    // The name is taken from the stream before any test, so the fields after it stay in step even
    // when no blueprint is found.
    in.ReadString(name);
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    return name.empty() || groups == nullptr ? nullptr : groups->GetGroup(name);
}

// A 32-bit value, or a cost as four floats, written or read by one walk over the fields.
struct Writer
{
    fs::ByteStreamAdapter& out;
    void operator()(const int32_t& value) { out.WriteInt32(value); }
    void operator()(const ResourceAmount& cost)
    {
        // The number of kinds is part of the layout and is not stored: changing kKinds would shift
        // every field after a cost in existing saves.
        for (size_t kind = 0; kind < ResourceAmount::kKinds; ++kind)
        {
            out.WriteFloat(cost[kind]);
        }
    }
    void operator()(const bool& flag) { out.WriteBool(flag); }
    void operator()(const int64_t& value) { out.WriteInt64(value); }
};

// The mirror of Writer: each overload has to consume exactly what Writer's overload for the same
// type produced. The non-const references also keep a counter of another arithmetic type from
// being converted silently; it does not compile without an overload of its own.
struct Reader
{
    fs::ByteStreamAdapter& in;
    void operator()(int32_t& value) { value = in.ReadInt32(); }
    void operator()(ResourceAmount& cost)
    {
        for (size_t kind = 0; kind < ResourceAmount::kKinds; ++kind)
        {
            cost[kind] = in.ReadFloat();
        }
    }
    void operator()(bool& flag) { flag = in.ReadBool(); }
    void operator()(int64_t& value) { value = in.ReadInt64(); }
};

// The counters of the first layout, in their order.
template <typename Entry, typename Visit>
void VisitCounters(Entry& e, Visit&& visit)
{
    // The order of these calls is the file layout, as the chunk holds no field names. A counter
    // inserted after this one would receive the saved combatEntities of an older file and push all
    // later values one place on. New counters therefore belong behind a new version. Entry is
    // const when saving and mutable when loading, so one list serves both directions.
    visit(e.eliminationTime);
    visit(e.combatEntities);
    visit(e.peakCombatEntities);
    visit(e.squadsProduced);
    visit(e.entitiesProduced);
    visit(e.infantryProduced);
    visit(e.vehiclesProduced);
    visit(e.vehicleSquads);
    visit(e.peakVehicleSquads);
    visit(e.vehicleSquadsProduced);
    visit(e.infantrySquads);
    visit(e.peakInfantrySquads);
    visit(e.infantrySquadsProduced);
    visit(e.squadsLost);
    visit(e.event25Squads);
    visit(e.event25VehicleSquads);
    visit(e.event25InfantrySquads);
    visit(e.structuresOwned);
    visit(e.structuresBuilt);
    visit(e.constructionCost);
    visit(e.structuresLost);
    visit(e.vehiclesLost);
    visit(e.infantryLost);
    // The reserved fields are visited like the others because they hold places in the layout;
    // dropping one would move everything behind it.
    visit(e.reserved1);
    visit(e.reserved2);
    visit(e.playerUpgrades);
    visit(e.entityUpgrades);
    visit(e.squadUpgrades);
    visit(e.playerUpgradeCost);
    visit(e.entityUpgradeCost);
    visit(e.squadUpgradeCost);
    visit(e.kills);
    visit(e.infantryKilled);
    visit(e.vehiclesKilled);
    visit(e.structuresKilled);
    visit(e.mapExploredPercent);
    visit(e.abilitiesUsed);
    visit(e.reinforcements);
    visit(e.resourcesGathered);
    visit(e.resourcesSpent);
    visit(e.peakResources);
    // Element by element, with no count stored, so the length of reserved3 is fixed by the layout
    // as well.
    for (auto& value : e.reserved3)
    {
        visit(value);
    }
    visit(e.event51Count);
    visit(e.pointsChange2);
    visit(e.pointsSeized);
    visit(e.pointsLost);
    visit(e.pointsChange4);
    visit(e.event19Count);
    visit(e.event9ByPlayer);
    visit(e.event9ByEntity);
    visit(e.resourcesDonated);
    visit(e.targetEvents);
    visit(e.targetSquadEvents);
    visit(e.targetSpecialSquadEvents);
    visit(e.reserved4);
    visit(e.reserved5);
    visit(e.heroesLost);
    visit(e.heroLevel);
    visit(e.teamValue);
    visit(e.generatorsGained);
    visit(e.generatorsLost);
}

// What the second layout adds at the end.
template <typename Entry, typename Visit>
void VisitLaterCounters(Entry& e, Visit&& visit)
{
    // Visited straight after VisitCounters in the same chunk. LoadPlayerData calls this only for a
    // version that holds these fields; on saving they are written unconditionally.
    visit(e.productionCost);
    visit(e.reinforcementCost);
    visit(e.lossCost);
    visit(e.killCost);
    visit(e.heroesKilled);
    visit(e.alliedEvent14Count);
    visit(e.matesRevived);
    visit(e.wargearPurchased);
    visit(e.bastionScore);
    visit(e.bastionWave);
    visit(e.bastionFlawlessWave);
    visit(e.finalWaveCompleted);
    visit(e.finalWaveFlawless);
    visit(e.killStreak);
    visit(e.lastKillTime);
    visit(e.bestKillStreak);
    visit(e.hqOwned);
}

// Writes one player folder: first the data chunk, then the folder of units, then the folder of
// blueprint uses. Every chunk opened here is closed here, so the caller's players folder is again
// the open one on return.
void SavePlayer(fs::Chunky& chunky, const PlayerStatsEntry& entry)
{
    chunky.WriteFolderChunk(kPlayerChunk, kPlayerVersion);
    chunky.WriteDataChunk(kPlayerDataChunk, kPlayerDataVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    // These five fields precede the counters and are read back one by one in LoadPlayerData, which
    // must keep the same order and types.
    out.WriteUInt32(entry.playerId);
    out.WriteString(entry.GetName());
    out.WriteInt32(entry.outcome);
    out.WriteInt32(entry.heroEntity);
    out.WriteInt32(entry.isComputer);
    Writer writer{out};
    VisitCounters(entry, writer);
    VisitLaterCounters(entry, writer);
    // The data chunk has to be closed before the units folder starts, so that the two lie side by
    // side in the player's folder.
    chunky.PopChunk();

    chunky.WriteFolderChunk(kUnitsChunk, kUnitsVersion);
    for (const UnitStatsEntry& unit : entry.units)
    {
        chunky.WriteDataChunk(kUnitChunk, kUnitVersion);
        fs::ByteStreamAdapter& unitOut = chunky.GetAdapter();
        WriteBlueprint(unitOut, unit.blueprint);
        unitOut.WriteArray(unit.reserved.data(), unit.reserved.size());
        // Thirteen values with nothing to tell them apart but their position. The list of pointers
        // in LoadUnits must name the same fields in the same order.
        for (const int32_t value :
             {unit.produced, unit.squadsLost, unit.alive, unit.peakAlive, unit.kills,
              unit.vehicleKills, unit.structureKills, unit.infantryKills, unit.firstSeenTime,
              unit.reinforced, unit.upgraded, unit.targetEvents, unit.targetSquadEvents})
        {
            unitOut.WriteInt32(value);
        }
        chunky.PopChunk();
    }
    chunky.PopChunk();

    chunky.WriteFolderChunk(kUsesChunk, kUsesVersion);
    for (const BlueprintUseEntry& use : entry.blueprintUses)
    {
        chunky.WriteDataChunk(kUseChunk, kUseVersion);
        fs::ByteStreamAdapter& useOut = chunky.GetAdapter();
        // A use is saved even when its blueprint is null; it then carries an empty name.
        WriteBlueprint(useOut, use.blueprint);
        useOut.WriteInt32(use.uses);
        useOut.WriteInt32(use.firstUseTime);
        chunky.PopChunk();
    }
    chunky.PopChunk();
    // The pop before this one closed the uses folder; this one closes the player's folder opened
    // at the top.
    chunky.PopChunk();
}

// Enters the folder and reads each of its data chunks of that id (others are passed over).
template <typename Read>
void ReadDataChunks(fs::Chunky& chunky, fs::ChunkId folder, uint32_t folderVersion,
                    fs::ChunkId data, uint32_t dataVersion, Read read)
{
    chunky.ReadFolderChunk(folder, folderVersion);
    fs::Chunky::ChunkHeader next;
    // The peek fails at the end of the folder just entered, which ends the loop without a stored
    // count.
    while (chunky.PeekNextChunk(next))
    {
        // A folder is passed over even if its id matches, since the same id may name a folder in
        // one place and a data chunk in another.
        if (next.IsFolder() || next.GetId() != data)
        {
            chunky.SkipNextChunk();
            continue;
        }
        chunky.ReadDataChunk(data, dataVersion);
        // The callback gets only the adapter: opening and closing the chunk stays with this loop.
        read(chunky.GetAdapter());
        chunky.PopChunk();
    }
    chunky.PopChunk();
}

// Appends one unit per chunk, so the entry is expected to start without units. A unit whose
// blueprint is no longer loaded is kept, with its counters and a null blueprint.
void LoadUnits(fs::Chunky& chunky, PlayerStatsEntry& entry)
{
    ReadDataChunks(
        chunky, kUnitsChunk, kUnitsVersion, kUnitChunk, kUnitVersion,
        [&](fs::ByteStreamAdapter& in)
        {
            // The reference stays valid through the callback because nothing else is added to the
            // units until the next chunk.
            UnitStatsEntry& unit = entry.units.emplace_back();
            unit.blueprint = ReadBlueprint(in);
            in.ReadArray(unit.reserved.data(), unit.reserved.size());
            // Pointers rather than values, so that the loop fills the unit itself. The order is
            // that of the list in SavePlayer.
            for (int32_t* value : {&unit.produced, &unit.squadsLost, &unit.alive, &unit.peakAlive,
                                   &unit.kills, &unit.vehicleKills, &unit.structureKills,
                                   &unit.infantryKills, &unit.firstSeenTime, &unit.reinforced,
                                   &unit.upgraded, &unit.targetEvents, &unit.targetSquadEvents})
            {
                *value = in.ReadInt32();
            }
        });
}

// The ids here equal those of the players folder and a player's folder. What separates them is the
// level, as this runs inside a player's folder, and the kind, as a use is a data chunk.
void LoadUses(fs::Chunky& chunky, PlayerStatsEntry& entry)
{
    ReadDataChunks(chunky, kUsesChunk, kUsesVersion, kUseChunk, kUseVersion,
                   [&](fs::ByteStreamAdapter& in)
                   {
                       BlueprintUseEntry& use = entry.blueprintUses.emplace_back();
                       use.blueprint = ReadBlueprint(in);
                       use.uses = in.ReadInt32();
                       use.firstUseTime = in.ReadInt32();
                   });
}

void LoadPlayerData(fs::Chunky& chunky, PlayerStatsEntry& entry)
{
    const uint32_t version =
        chunky.ReadDataChunk(kPlayerDataChunk, kPlayerDataVersion).GetVersion();
    // Both bounds are inclusive: 2002 and 2003 pass, while 2001 and 2004 are refused before any
    // field is read.
    if (version < kPlayerDataFirstVersion || version > kPlayerDataVersion)
    {
        throw fs::Chunky::Exception(kUnsupported);
    }
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    entry.playerId = in.ReadUInt32();
    std::u16string name;
    in.ReadString(name);
    // Counted in UTF-16 units: a name of 255 is accepted, one of 256 ends the load. The check
    // comes before the name reaches the entry.
    if (name.size() > kMaxSavedNameLength)
    {
        throw fs::Chunky::Exception("StatLoggingInternal::Load -- player name too long");
    }
    entry.SetName(name);
    entry.outcome = in.ReadInt32();
    entry.heroEntity = in.ReadInt32();
    entry.isComputer = in.ReadInt32();
    Reader reader{in};
    VisitCounters(entry, reader);
    // The test uses the current version, not the number 2003. If the constant is raised, 2003
    // needs a condition of its own here, or files of that version would lose counters they do
    // hold.
    if (version >= kPlayerDataVersion)
    {
        VisitLaterCounters(entry, reader);
    }
    chunky.PopChunk();
}

// Fills an entry the caller has already added to its list. The parts are recognised by kind and
// id, so their order in the folder does not matter, and unknown ones are skipped.
void LoadPlayer(fs::Chunky& chunky, PlayerStatsEntry& entry)
{
    chunky.ReadFolderChunk(kPlayerChunk, kPlayerVersion);
    // Only the data chunk is required, because it carries the player's id and name. A player
    // without units or blueprint uses is valid and keeps empty lists.
    bool hasData = false;
    fs::Chunky::ChunkHeader next;
    while (chunky.PeekNextChunk(next))
    {
        if (!next.IsFolder() && next.GetId() == kPlayerDataChunk)
        {
            LoadPlayerData(chunky, entry);
            hasData = true;
        }
        else if (next.IsFolder() && next.GetId() == kUnitsChunk)
        {
            LoadUnits(chunky, entry);
        }
        else if (next.IsFolder() && next.GetId() == kUsesChunk)
        {
            LoadUses(chunky, entry);
        }
        else
        {
            chunky.SkipNextChunk();
        }
    }
    if (!hasData)
    {
        throw fs::Chunky::Exception("StatLoggingInternal::Load -- player without its data");
    }
    chunky.PopChunk();
}

// Writes a single data chunk: five single values, then deaths, productions and tallies, each list
// led by its count so that LoadRecords knows how many to read.
void SaveRecords(fs::Chunky& chunky, const StatLoggingInternal& log)
{
    chunky.WriteDataChunk(kRecordsChunk, kRecordsVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    // The start tick is also in the values chunk. Save writes this chunk later, so on loading such
    // a file this copy is the one that stays.
    out.WriteUInt32(log.startTick);
    out.WriteInt32(log.wargearDrops);
    out.WriteInt32(log.humanPlayers);
    out.WriteInt32(log.totalPlayers);
    out.WriteInt32(log.winStreak);
    out.WriteUInt32(static_cast<uint32_t>(log.deaths.size()));
    for (const StatLogDeathRecord& death : log.deaths)
    {
        out.WriteFloat(death.time);
        WriteBlueprint(out, death.victim);
        // The killer is null when nothing killed the entity; the empty name keeps its place in the
        // record.
        WriteBlueprint(out, death.killer);
        out.WriteUInt32(death.victimPlayerId);
        out.WriteUInt32(death.killerPlayerId);
        out.WriteFloat(death.victimX);
        out.WriteFloat(death.victimY);
        out.WriteFloat(death.killerX);
        out.WriteFloat(death.killerY);
        out.WriteInt32(death.killType);
    }
    out.WriteUInt32(static_cast<uint32_t>(log.productions.size()));
    for (const StatLogProductionRecord& production : log.productions)
    {
        out.WriteFloat(production.time);
        out.WriteUInt32(production.playerId);
        WriteBlueprint(out, production.blueprint);
    }
    out.WriteUInt32(static_cast<uint32_t>(log.tallies.size()));
    for (const auto& [playerId, tally] : log.tallies)
    {
        // The key of the map goes first, since loading needs it to find the tally that the next
        // seven values belong to.
        out.WriteUInt32(playerId);
        out.WriteInt32(tally.score);
        for (const int32_t value : tally.achievementValues)
        {
            out.WriteInt32(value);
        }
        for (const int32_t built : tally.built)
        {
            out.WriteInt32(built);
        }
        out.WriteInt32(tally.result);
    }
    chunky.PopChunk();
}

void LoadRecords(fs::Chunky& chunky, StatLoggingInternal& loaded)
{
    // An exact match, unlike the range accepted for player data: this chunk has one layout, and
    // any other version stops the whole load.
    if (chunky.ReadDataChunk(kRecordsChunk, kRecordsVersion).GetVersion() != kRecordsVersion)
    {
        throw fs::Chunky::Exception("saved statistics records of unknown version");
    }
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    loaded.startTick = in.ReadUInt32();
    loaded.wargearDrops = in.ReadInt32();
    loaded.humanPlayers = in.ReadInt32();
    loaded.totalPlayers = in.ReadInt32();
    loaded.winStreak = in.ReadInt32();
    // The count is read together with the least size of a record, here 40 bytes for a death with
    // both names empty. A change to the saved fields must be carried into that constant. The
    // resize makes default records, which the loop then fills in place.
    loaded.deaths.resize(chunky.ReadCount(kDeathBytes, "statistics deaths"));
    for (StatLogDeathRecord& death : loaded.deaths)
    {
        death.time = in.ReadFloat();
        death.victim = ReadBlueprint(in);
        death.killer = ReadBlueprint(in);
        death.victimPlayerId = in.ReadUInt32();
        death.killerPlayerId = in.ReadUInt32();
        death.victimX = in.ReadFloat();
        death.victimY = in.ReadFloat();
        death.killerX = in.ReadFloat();
        death.killerY = in.ReadFloat();
        death.killType = in.ReadInt32();
    }
    loaded.productions.resize(chunky.ReadCount(kProductionBytes, "statistics productions"));
    for (StatLogProductionRecord& production : loaded.productions)
    {
        production.time = in.ReadFloat();
        production.playerId = in.ReadUInt32();
        production.blueprint = ReadBlueprint(in);
    }
    const uint32_t tallies = chunky.ReadCount(kTallyBytes, "statistics tallies");
    for (uint32_t i = 0; i < tallies; ++i)
    {
        // The id is consumed first and selects the tally; the seven words after it are the score,
        // three achievement values, two built counts and the result.
        StatLogPlayerTally& tally = loaded.TallyOf(in.ReadUInt32());
        tally.score = in.ReadInt32();
        for (int32_t& value : tally.achievementValues)
        {
            value = in.ReadInt32();
        }
        for (int32_t& built : tally.built)
        {
            built = in.ReadInt32();
        }
        tally.result = in.ReadInt32();
    }
    chunky.PopChunk();
}
}  // namespace

// Leaves the stream where it is, so a caller can ask first and call Load afterwards. A data chunk
// with the same id does not count.
bool StatLoggingInternal::HasSavedData(fs::Chunky& chunky)
{
    return IsNext(chunky, kInternalChunk, true);
}

// Writes everything inside one folder and closes it again. The order of the parts is free for
// Load, except that the start tick comes from whichever part is read last.
void StatLoggingInternal::Save(fs::Chunky& chunky) const
{
    chunky.WriteFolderChunkName(kInternalChunk, kVersion, StatLogging::kInternalName);
    chunky.WriteDataChunk(kValuesChunk, kValuesVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteBool(cheatsUsed);
    out.WriteInt32(endKind);
    out.WriteInt32(firstEnemyContactTime);
    out.WriteInt32(elapsedSeconds);
    // Last in the chunk because older versions lack it: the four values before it are read the
    // same way for every version.
    out.WriteUInt32(startTick);
    chunky.PopChunk();

    chunky.WriteFolderChunk(kPlayersChunk, kPlayersVersion);
    for (const PlayerStatsEntry& entry : players)
    {
        SavePlayer(chunky, entry);
    }
    chunky.PopChunk();

    // Written as an empty folder; Load passes over it.
    chunky.WriteFolderChunk(kWavesChunk, kWavesVersion);
    chunky.PopChunk();

    SaveRecords(chunky, *this);
    chunky.PopChunk();
}

// Reads a saved log into a separate object and takes it over at the end. Failures are reported by
// exception, and chunks may come in any order.
void StatLoggingInternal::Load(fs::Chunky& chunky)
{
    fs::Chunky::ChunkHeader next;
    // The header is peeked again because HasSavedData keeps its own copy. The version is thus
    // checked before the folder is opened; both bounds are inclusive.
    if (!HasSavedData(chunky) || !chunky.PeekNextChunk(next) ||
        next.GetVersion() < kOldestVersion || next.GetVersion() > kVersion)
    {
        throw fs::Chunky::Exception(kUnsupported);
    }
    chunky.ReadFolderChunk(kInternalChunk, kVersion);
    // Read whole before anything changes: a damaged folder leaves the log as it was.
    StatLoggingInternal loaded;
    // The loop over the players reuses this header variable. That does no harm, as it is filled
    // anew by the peek before each test here.
    while (chunky.PeekNextChunk(next))
    {
        if (!next.IsFolder() && next.GetId() == kValuesChunk)
        {
            const uint32_t version =
                chunky.ReadDataChunk(kValuesChunk, kValuesVersion).GetVersion();
            fs::ByteStreamAdapter& in = chunky.GetAdapter();
            loaded.cheatsUsed = in.ReadBool();
            loaded.endKind = in.ReadInt32();
            loaded.firstEnemyContactTime = in.ReadInt32();
            loaded.elapsedSeconds = in.ReadInt32();
            // In an older chunk the start tick is not present and must not be read; the value then
            // comes from the records chunk, if there is one, or stays at its default.
            if (version >= kValuesVersion)
            {
                loaded.startTick = in.ReadUInt32();
            }
            chunky.PopChunk();
        }
        else if (next.IsFolder() && next.GetId() == kPlayersChunk)
        {
            chunky.ReadFolderChunk(kPlayersChunk, kPlayersVersion);
            while (chunky.PeekNextChunk(next))
            {
                if (next.IsFolder() && next.GetId() == kPlayerChunk)
                {
                    // The new entry is filled through a reference into the list, which holds
                    // because LoadPlayer adds nothing to the list itself. If it throws, the
                    // half-read entry goes away with the temporary log.
                    LoadPlayer(chunky, loaded.players.emplace_back());
                }
                else
                {
                    chunky.SkipNextChunk();
                }
            }
            chunky.PopChunk();
        }
        else if (!next.IsFolder() && next.GetId() == kRecordsChunk)
        {
            LoadRecords(chunky, loaded);
        }
        else
        {
            // "STWE" (its words serve no statistic) and whatever a later build wrote.
            chunky.SkipNextChunk();
        }
    }
    // Closes the outer folder while the old log is still in place; it is replaced only after all
    // reading is done.
    chunky.PopChunk();
    *this = std::move(loaded);
}
