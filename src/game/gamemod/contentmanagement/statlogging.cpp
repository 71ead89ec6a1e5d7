#include "game/gamemod/contentmanagement/statlogging.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <utility>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/bytestreamadapter.h"
#include "engine/filesystem/chunky.h"
#include "game/gamemod/simulation/events/modgameevents.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/healthext.h"

namespace
{
constexpr fs::ChunkId kInternalChunk("STLI");
}  // namespace

namespace
{
constexpr fs::ChunkId kRecordsChunk("STLD");
constexpr uint32_t kRecordsVersion = 1;
constexpr uint32_t kFirstInternalVersion = 2001;  // an empty folder
// The least bytes of one saved death, production and tally (strings at their shortest).
constexpr uint64_t kDeathBytes = 4 + 4 + 4 + 4 + 4 + 16 + 4;
constexpr uint64_t kProductionBytes = 4 + 4 + 4;
constexpr uint64_t kTallyBytes = 4 * 8;

void WriteBlueprint(fs::ByteStreamAdapter& out, const PropertyBagGroup* blueprint)
{
    out.WriteString(blueprint != nullptr ? std::string_view(blueprint->GetFilename())
                                         : std::string_view());
}

// The loaded blueprint of a saved name; none for an empty name or one no longer loaded.
const PropertyBagGroup* ReadBlueprint(fs::ByteStreamAdapter& in)
{
    std::string name;
    in.ReadString(name);
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    return name.empty() || groups == nullptr ? nullptr : groups->GetGroup(name);
}
}  // namespace

void StatLoggingInternal::Save(fs::Chunky& chunky) const
{
    chunky.WriteFolderChunkName(kInternalChunk, StatLogging::kInternalVersion,
                                StatLogging::kInternalName);
    chunky.WriteDataChunk(kRecordsChunk, kRecordsVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteUInt32(startTick);
    out.WriteInt32(wargearDrops);
    out.WriteInt32(humanPlayers);
    out.WriteInt32(totalPlayers);
    out.WriteInt32(winStreak);
    out.WriteUInt32(static_cast<uint32_t>(deaths.size()));
    for (const StatLogDeathRecord& death : deaths)
    {
        out.WriteFloat(death.time);
        WriteBlueprint(out, death.victim);
        WriteBlueprint(out, death.killer);
        out.WriteUInt32(death.victimPlayerId);
        out.WriteUInt32(death.killerPlayerId);
        out.WriteFloat(death.victimX);
        out.WriteFloat(death.victimY);
        out.WriteFloat(death.killerX);
        out.WriteFloat(death.killerY);
        out.WriteInt32(death.killType);
    }
    out.WriteUInt32(static_cast<uint32_t>(productions.size()));
    for (const StatLogProductionRecord& production : productions)
    {
        out.WriteFloat(production.time);
        out.WriteUInt32(production.playerId);
        WriteBlueprint(out, production.blueprint);
    }
    out.WriteUInt32(static_cast<uint32_t>(tallies.size()));
    for (const auto& [playerId, tally] : tallies)
    {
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
    chunky.PopChunk();
}

void StatLoggingInternal::Load(fs::Chunky& chunky)
{
    const uint32_t version =
        chunky.ReadFolderChunk(kInternalChunk, StatLogging::kInternalVersion).GetVersion();
    if (version > StatLogging::kInternalVersion)
    {
        throw fs::Chunky::Exception("saved statistics of unknown version " +
                                    std::to_string(version));
    }
    // Read whole before anything changes: a damaged folder leaves the recorder as it was.
    StatLoggingInternal loaded;
    fs::Chunky::ChunkHeader next;
    if (version > kFirstInternalVersion && chunky.PeekNextChunk(next) && !next.IsFolder() &&
        next.GetId() == kRecordsChunk)
    {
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
    // Whatever a later build wrote besides is passed over.
    while (chunky.SkipNextChunk())
    {
    }
    chunky.PopChunk();
    *this = std::move(loaded);
}

StatLogging& StatLogging::Instance()
{
    static StatLogging logging;
    return logging;
}

void StatLogging::StartMatch()
{
    if (m_internal == nullptr)
    {
        m_internal = std::make_unique<StatLoggingInternal>();
    }
}

void StatLogging::Reset()
{
    DetachEvents();
    m_internal.reset();
    m_written.clear();
}

const char* StatLogging::GetPlayerResultName(int32_t result)
{
    static constexpr const char* kNames[] = {"PS_DISCONNECTED", "PS_ABORTED", "PS_OUTOFSYNC",
                                             "PS_KILLED",       "PS_KICKED",  "PS_WON",
                                             "PS_PLAYING",      "PS_CONCEDED"};
    return result >= 0 && result < static_cast<int32_t>(std::size(kNames)) ? kNames[result]
                                                                           : "unknown";
}

void StatLogging::AttachEvents(GameEventSys& events)
{
    DetachEvents();
    events.AddListener(&m_listener);
    m_events = &events;
}

void StatLogging::DetachEvents()
{
    // The event system may have gone with its match already.
    if (m_events != nullptr && GameEventSys::Instance() == m_events &&
        m_events->HasListener(&m_listener))
    {
        m_events->RemoveListener(&m_listener);
    }
    m_events = nullptr;
}

bool StatLogging::WriteRankedResult(uint64_t userId, int32_t statisticsIndex, int32_t result)
{
    if (m_internal == nullptr || statisticsIndex < 0 || statisticsIndex > 4)
    {
        return false;
    }
    m_written.push_back({userId, statisticsIndex, result});
    return true;
}

bool StatLogging::ReportCustomGameResult(uint64_t userId, int32_t result)
{
    if (m_internal == nullptr)
    {
        return false;
    }
    m_written.push_back({userId, -1, result});
    return true;
}

void StatLogging::EventListener::OnGameEvent(const GameEventSys::Event& event)
{
    StatLoggingInternal* internal = m_logging.GetInternal();
    if (internal == nullptr || g_World == nullptr)
    {
        return;
    }
    switch (event.code)
    {
        case GameEventSys::GE_EntityKilled:
        {
            const auto& killed = static_cast<const EntityKilledGameEvent&>(event);
            const Entity* victim = g_World->GetEntityFromID(killed.entityID);
            if (victim == nullptr)
            {
                return;
            }
            const Entity* killer =
                killed.killerID != 0 ? g_World->GetEntityFromID(killed.killerID) : nullptr;
            const HealthExt* health =
                victim->GetController() != nullptr
                    ? ExtensionCast<const HealthExt*>(victim->GetController()->QI(EXTID_Health))
                    : nullptr;
            const int32_t killType = health != nullptr && !health->GetDeathKinds().empty()
                                         ? health->GetDeathKinds().back()
                                         : 0;
            internal->AddDeathRecord(*victim, killer, killType, static_cast<int32_t>(killed.value));
            return;
        }
        case GameEventSys::GE_BuildSquadComplete:
        {
            const auto& built = static_cast<const ObjectsGameEvent&>(event);
            const Squad* squad = g_World->GetSquadFromID(built.secondID);
            if (squad != nullptr && event.player != nullptr)
            {
                internal->AddProductionRecord(event.player->GetID(), squad->GetBlueprint(), 0);
            }
            return;
        }
        case GameEventSys::GE_UpgradeComplete:
        {
            const auto& bought = static_cast<const UpgradeGameEvent&>(event);
            if (event.player != nullptr)
            {
                internal->AddProductionRecord(event.player->GetID(), bought.upgrade, 1);
            }
            return;
        }
        case GameEventSys::GE_WargearDropped:
            ++internal->wargearDrops;
            return;
        default:
            return;
    }
}

void StatLogging::StartMatchStatistics(World& world, bool freshStart)
{
    if (m_internal == nullptr)
    {
        m_internal = std::make_unique<StatLoggingInternal>();
    }
    m_internal->Start(world, freshStart);
}

void StatLogging::UpdateMatchStatistics(const World& world)
{
    if (m_internal != nullptr)
    {
        m_internal->Update(world);
    }
}

void StatLogging::OnGameOver(const World& world)
{
    if (m_internal != nullptr)
    {
        m_internal->OnGameOver(world);
    }
}

void StatLogging::StopMatchStatistics()
{
    if (m_internal != nullptr)
    {
        m_internal->Stop();
    }
}

void StatLogging::SaveMatchStatistics(fs::Chunky& chunky) const
{
    if (m_internal != nullptr)
    {
        m_internal->Save(chunky);
    }
}

const PlayerStatsEntry* StatLogging::FindPlayerEntry(uint32_t playerId) const
{
    return m_internal != nullptr ? std::as_const(*m_internal).FindPlayerEntry(playerId) : nullptr;
}

int32_t StatLogging::GetPlayerCount() const
{
    return m_internal != nullptr ? static_cast<int32_t>(m_internal->players.size()) : 0;
}

uint32_t StatLogging::GetPlayerIDAt(int32_t index) const
{
    if (m_internal == nullptr || index < 0 ||
        static_cast<size_t>(index) >= m_internal->players.size())
    {
        return 0;
    }
    return m_internal->players[static_cast<size_t>(index)].playerId;
}

int32_t StatLogging::GetTotalDuration() const
{
    return m_internal != nullptr ? m_internal->elapsedSeconds : -1;
}

int32_t StatLogging::GetElapsedSeconds() const
{
    return m_internal != nullptr ? m_internal->elapsedSeconds : 0;
}

namespace
{
// A counter of a player's entry; 0 without one.
template <typename Read>
auto EntryValue(const StatLogging& logging, uint32_t playerId, Read read)
{
    const PlayerStatsEntry* entry = logging.FindPlayerEntry(playerId);
    return entry != nullptr ? read(*entry) : decltype(read(*entry)){};
}

std::array<float, 4> ToArray(const ResourceAmount& amount)
{
    return {amount.requisition, amount.power, amount.popcap, amount.grakka};
}
}  // namespace

int32_t StatLogging::GetKillsTotal(uint32_t playerId) const
{
    return EntryValue(*this, playerId, [](const PlayerStatsEntry& e) { return e.kills; });
}

int32_t StatLogging::GetSoldiersKilled(uint32_t playerId) const
{
    return EntryValue(*this, playerId, [](const PlayerStatsEntry& e) { return e.infantryKilled; });
}

int32_t StatLogging::GetVehiclesKilled(uint32_t playerId) const
{
    return EntryValue(*this, playerId, [](const PlayerStatsEntry& e) { return e.vehiclesKilled; });
}

int32_t StatLogging::GetStructuresKilled(uint32_t playerId) const
{
    return EntryValue(*this, playerId,
                      [](const PlayerStatsEntry& e) { return e.structuresKilled; });
}

int32_t StatLogging::GetInfantryLost(uint32_t playerId) const
{
    return EntryValue(*this, playerId, [](const PlayerStatsEntry& e) { return e.infantryLost; });
}

int32_t StatLogging::GetVehiclesLost(uint32_t playerId) const
{
    return EntryValue(*this, playerId, [](const PlayerStatsEntry& e) { return e.vehiclesLost; });
}

int32_t StatLogging::GetBuildingsLost(uint32_t playerId) const
{
    return EntryValue(*this, playerId, [](const PlayerStatsEntry& e) { return e.structuresLost; });
}

int32_t StatLogging::GetTotalSquadsLost(uint32_t playerId) const
{
    return EntryValue(*this, playerId, [](const PlayerStatsEntry& e) { return e.squadsLost; });
}

int32_t StatLogging::GetInfantryProduced(uint32_t playerId) const
{
    return EntryValue(*this, playerId,
                      [](const PlayerStatsEntry& e) { return e.infantryProduced; });
}

int32_t StatLogging::GetVehiclesProduced(uint32_t playerId) const
{
    return EntryValue(*this, playerId,
                      [](const PlayerStatsEntry& e) { return e.vehiclesProduced; });
}

int32_t StatLogging::GetHeroEntity(uint32_t playerId) const
{
    const PlayerStatsEntry* entry = FindPlayerEntry(playerId);
    return entry != nullptr ? entry->heroEntity : -1;
}

std::array<float, 4> StatLogging::GetResGathered(uint32_t playerId) const
{
    return EntryValue(*this, playerId,
                      [](const PlayerStatsEntry& e) { return ToArray(e.resourcesGathered); });
}

std::array<float, 4> StatLogging::GetResSpent(uint32_t playerId) const
{
    return EntryValue(*this, playerId,
                      [](const PlayerStatsEntry& e) { return ToArray(e.resourcesSpent); });
}

namespace
{
// The unit entry of the player's squads of the squad blueprint with that index; null when the
// index names no squad blueprint or the player has no entry.
const UnitStatsEntry* UnitEntryOf(const StatLogging& logging, uint32_t playerId,
                                  uint32_t squadBlueprintIndex)
{
    constexpr int32_t kSquadGroupType = 1;
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    const PropertyBagGroup* blueprint =
        groups != nullptr ? groups->GetGroup(kSquadGroupType, squadBlueprintIndex) : nullptr;
    const PlayerStatsEntry* entry = logging.FindPlayerEntry(playerId);
    if (blueprint == nullptr || entry == nullptr)
    {
        return nullptr;
    }
    for (const UnitStatsEntry& unit : entry->units)
    {
        if (unit.blueprint == blueprint)
        {
            return &unit;
        }
    }
    return nullptr;
}

template <typename Read>
int32_t UnitValue(const StatLogging& logging, uint32_t playerId, uint32_t index, Read read)
{
    const UnitStatsEntry* unit = UnitEntryOf(logging, playerId, index);
    return unit != nullptr ? read(*unit) : 0;
}
}  // namespace

int32_t StatLogging::GetUnitTotalKills(uint32_t playerId, uint32_t squadBlueprintIndex) const
{
    return UnitValue(*this, playerId, squadBlueprintIndex,
                     [](const UnitStatsEntry& u) { return u.kills; });
}

int32_t StatLogging::GetUnitVehicleKills(uint32_t playerId, uint32_t squadBlueprintIndex) const
{
    return UnitValue(*this, playerId, squadBlueprintIndex,
                     [](const UnitStatsEntry& u) { return u.vehicleKills; });
}

int32_t StatLogging::GetUnitStructureKills(uint32_t playerId, uint32_t squadBlueprintIndex) const
{
    return UnitValue(*this, playerId, squadBlueprintIndex,
                     [](const UnitStatsEntry& u) { return u.structureKills; });
}

int32_t StatLogging::GetUnitSoldierKills(uint32_t playerId, uint32_t squadBlueprintIndex) const
{
    return UnitValue(*this, playerId, squadBlueprintIndex,
                     [](const UnitStatsEntry& u) { return u.infantryKills; });
}

int32_t StatLogging::CountHumanPlayers() const
{
    if (m_internal == nullptr)
    {
        return 0;
    }
    return static_cast<int32_t>(
        std::count_if(m_internal->players.begin(), m_internal->players.end(),
                      [](const PlayerStatsEntry& entry) { return entry.isComputer == 0; }));
}

int32_t StatLogging::GetPlayerResult(uint32_t playerId) const
{
    if (m_internal == nullptr)
    {
        return 1;
    }
    const PlayerStatsEntry* entry = FindPlayerEntry(playerId);
    switch (entry != nullptr ? entry->outcome : 8)
    {
        case 0:
            return 6;
        case 1:
            return 0;
        case 2:
            return 1;
        case 3:
            return 2;
        case 5:
            return 4;
        case 6:
            return 5;
        case 7:
            return 7;
        default:
            return 3;
    }
}

std::string StatLogging::DumpFramesToDisk(const std::string& name) const
{
    char seconds[16];
    std::snprintf(seconds, sizeof(seconds), "%05d", static_cast<int>(GetElapsedSeconds()));
    return "GameStats-" + name + "-" + seconds;
}

void StatLogging::SaveInternal(const StatLoggingInternal& internal, fs::Chunky& chunky)
{
    internal.Save(chunky);
}

void StatLogging::LoadInternal(fs::Chunky& chunky)
{
    m_internal = std::make_unique<StatLoggingInternal>();
    fs::Chunky::ChunkHeader next;
    if (chunky.PeekNextChunk(next) && next.IsFolder() && next.GetId() == kInternalChunk)
    {
        m_internal->Load(chunky);
        return;
    }
    dbTracef(
        "StatLogging failed because no information has been saved! Resetting stat logger to a "
        "fresh new instance.");
}
