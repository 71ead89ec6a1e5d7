/*
 * Keeps the statistics of the running match and answers queries about them through one
 * process-wide object. Game events reach the nested listener, which looks up the entities or
 * squads involved and turns them into records of the recorder held in m_internal; the world's
 * start, step, game-over and stop calls are forwarded to the same recorder. The read accessors go
 * through FindPlayerEntry and fall back to a default when there is no recorder or no entry. Ranked
 * and custom results are collected apart from that, in m_written, but are accepted just while a
 * recorder exists. A saved game is restored by loading before StartMatchStatistics is called
 * without a fresh start, so that the loaded recorder is kept.
 */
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

StatLogging& StatLogging::Instance()
{
    // Built on the first call and shared by later ones; the language makes this initialization
    // happen once even if threads race for it.
    static StatLogging logging;
    return logging;
}

void StatLogging::StartMatch()
{
    // An existing recorder is kept with its contents, so a second call changes nothing. The
    // recorder is just created here; StartMatchStatistics is what starts it.
    if (m_internal == nullptr)
    {
        m_internal = std::make_unique<StatLoggingInternal>();
    }
}

void StatLogging::Reset()
{
    // The listener leaves the event system before the recorder goes. The written results are
    // dropped too, so they have to be read before the reset.
    DetachEvents();
    m_internal.reset();
    m_written.clear();
}

const char* StatLogging::GetPlayerResultName(int32_t result)
{
    // Indexed by the PlayerResult value, so the order must follow that enum: 5 gives "PS_WON". The
    // range is tested before the array is read, which makes -1 or 8 come out as "unknown".
    static constexpr const char* kNames[] = {"PS_DISCONNECTED", "PS_ABORTED", "PS_OUTOFSYNC",
                                             "PS_KILLED",       "PS_KICKED",  "PS_WON",
                                             "PS_PLAYING",      "PS_CONCEDED"};
    return result >= 0 && result < static_cast<int32_t>(std::size(kNames)) ? kNames[result]
                                                                           : "unknown";
}

void StatLogging::AttachEvents(GameEventSys& events)
{
    // Leaving first keeps the listener registered at most once, also when the same event system is
    // attached again; a double registration would count each death and production twice.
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
        // Reached after the stored pointer was compared with the live instance, before anything is
        // called through it. A new event system could occupy the old one's address, hence the
        // HasListener test as well.
        m_events->RemoveListener(&m_listener);
    }
    // Cleared even when nothing was removed, so a pointer to a vanished event system is not kept.
    m_events = nullptr;
}

bool StatLogging::WriteRankedResult(uint64_t userId, int32_t statisticsIndex, int32_t result)
{
    if (m_internal == nullptr || statisticsIndex < 0 || statisticsIndex > 4)
    {
        return false;
    }
    // Results are appended without looking for an earlier one: reporting the same user and index
    // twice leaves two records. The result value itself is stored unchecked.
    m_written.push_back({userId, statisticsIndex, result});
    return true;
}

bool StatLogging::ReportCustomGameResult(uint64_t userId, int32_t result)
{
    if (m_internal == nullptr)
    {
        return false;
    }
    // The index -1 lies outside the ranked range 0 to 4 and so tells a custom game's record from a
    // ranked one.
    m_written.push_back({userId, -1, result});
    return true;
}

void StatLogging::EventListener::OnGameEvent(const GameEventSys::Event& event)
{
    // Fetched anew for each event because the recorder can be replaced while the listener stays
    // attached, by a fresh start or by a load.
    StatLoggingInternal* internal = m_logging.GetInternal();
    if (internal == nullptr || g_World == nullptr)
    {
        return;
    }
    switch (event.code)
    {
        case GameEventSys::GE_EntityKilled:
        {
            // The event code decides the concrete event type, so each static_cast in this switch
            // is valid just under its own case label.
            const auto& killed = static_cast<const EntityKilledGameEvent&>(event);
            // The event carries ids, not pointers. A victim that can no longer be found leaves the
            // death unrecorded, since its record is built from the entity.
            const Entity* victim = g_World->GetEntityFromID(killed.entityID);
            if (victim == nullptr)
            {
                return;
            }
            // A killer id of 0 means there is none. That and a killer who is already gone both
            // pass null, and the death is still recorded for the victim.
            const Entity* killer =
                killed.killerID != 0 ? g_World->GetEntityFromID(killed.killerID) : nullptr;
            const HealthExt* health =
                victim->GetController() != nullptr
                    ? ExtensionCast<const HealthExt*>(victim->GetController()->QI(EXTID_Health))
                    : nullptr;
            // The most recent death kind is used: a list of 2, 7 gives 7. A victim without
            // controller, health extension or death kinds gives 0.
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
                // The last argument separates the two kinds of production: 0 for a squad here, 1
                // for an upgrade below. A squad that no longer exists has no blueprint to record
                // and is skipped.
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
            // Counted for the match as a whole; the event's player is not looked at.
            ++internal->wargearDrops;
            return;
        default:
            return;
    }
}

void StatLogging::StartMatchStatistics(World& world, bool freshStart)
{
    // A fresh start meets an empty logger: one left recording from another match is replaced.
    if (m_internal == nullptr ||
        (freshStart && m_internal->state != StatLoggingInternal::SL_Created))
    {
        // Reusing a recorder that is still in SL_Created lets one made by StartMatch serve the
        // fresh start. Without a fresh start an existing recorder stays whatever its state, which
        // preserves loaded statistics. Replacing it invalidates entry pointers obtained earlier.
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
    // Without a recorder the chunky is left untouched.
    if (m_internal != nullptr)
    {
        m_internal->Save(chunky);
    }
}

const PlayerStatsEntry* StatLogging::FindPlayerEntry(uint32_t playerId) const
{
    // Constness of the unique_ptr does not extend to what it points to, so as_const is needed to
    // select the const lookup. The returned entry belongs to the recorder and must not be kept
    // across a reset, load or fresh start.
    return m_internal != nullptr ? std::as_const(*m_internal).FindPlayerEntry(playerId) : nullptr;
}

int32_t StatLogging::GetPlayerCount() const
{
    return m_internal != nullptr ? static_cast<int32_t>(m_internal->players.size()) : 0;
}

uint32_t StatLogging::GetPlayerIDAt(int32_t index) const
{
    // The negative test has to come before the cast: -1 converted to size_t would become a huge
    // number.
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
    // The empty braces produce a zero of whatever type the reader returns, so the same helper
    // serves the int32_t counters and ResourceAmount.
    return entry != nullptr ? read(*entry) : decltype(read(*entry)){};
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
    // Does not use EntryValue because a missing entry is reported as -1 here, not 0.
    return entry != nullptr ? entry->heroEntity : -1;
}

ResourceAmount StatLogging::GetResGathered(uint32_t playerId) const
{
    return EntryValue(*this, playerId,
                      [](const PlayerStatsEntry& e) { return e.resourcesGathered; });
}

ResourceAmount StatLogging::GetResSpent(uint32_t playerId) const
{
    return EntryValue(*this, playerId, [](const PlayerStatsEntry& e) { return e.resourcesSpent; });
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
    // The index is first resolved to a blueprint and the player to an entry; failing either ends
    // the search with null.
    const PlayerStatsEntry* entry = logging.FindPlayerEntry(playerId);
    if (blueprint == nullptr || entry == nullptr)
    {
        return nullptr;
    }
    for (const UnitStatsEntry& unit : entry->units)
    {
        // Blueprints are compared by address, so a unit entry matches when it refers to the very
        // object the group manager returns. The first match wins.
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
    // An unknown index, a player without entry and a squad type the player has no record of all
    // read as 0; callers cannot tell them apart from a unit without kills.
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
        // The same number as PS_ABORTED, whereas a recorder without an entry for the player leads
        // to 3 below.
        return 1;
    }
    const PlayerStatsEntry* entry = FindPlayerEntry(playerId);
    // Translates the recorder's outcome numbers, which are ordered differently, into values that
    // match PlayerResult: outcome 0 becomes 6 (PS_PLAYING) and 6 becomes 5 (PS_WON). A missing
    // entry is given 8, which has no case and so ends in the default.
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
            // Outcome 4 lands here along with unlisted values and the missing entry; 3 is the
            // value of PS_KILLED.
            return 3;
    }
}

std::string StatLogging::DumpFramesToDisk(const std::string& name) const
{
    char seconds[16];
    // Five is a minimum width: 75 seconds give "00075", 123456 keep all six digits. The buffer
    // holds any 32-bit value with its sign and terminator. With the name "final", 75 seconds yield
    // "GameStats-final-00075".
    std::snprintf(seconds, sizeof(seconds), "%05d", static_cast<int>(GetElapsedSeconds()));
    return "GameStats-" + name + "-" + seconds;
}

void StatLogging::SaveInternal(const StatLoggingInternal& internal, fs::Chunky& chunky)
{
    // Static, so it can save a recorder that this object does not own.
    internal.Save(chunky);
}

void StatLogging::LoadInternal(fs::Chunky& chunky)
{
    // The new recorder replaces the current one only once it loaded: a refused folder throws
    // and leaves the match's recorder (and its observers) as they were.
    auto loaded = std::make_unique<StatLoggingInternal>();
    if (StatLoggingInternal::HasSavedData(chunky))
    {
        loaded->Load(chunky);
        // Moving the pointer in destroys the previous recorder. An attached listener keeps
        // working, as it asks for the recorder at each event.
        m_internal = std::move(loaded);
        return;
    }
    // Absent data is not treated as an error: the old recorder is still replaced, so records from
    // before the load do not carry over into the restored game.
    m_internal = std::move(loaded);
    dbTracef(
        "StatLogging failed because no information has been saved! Resetting stat logger to a "
        "fresh new instance.");
}
