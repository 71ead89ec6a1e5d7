/*
 * Keeps the records of a match: it finds per-player entries and appends kills, events, deaths and
 * productions, stamped with the seconds since startTick. The Add methods read live entities once
 * and store ids, blueprints and positions, so a record does not need its entity afterwards. They
 * return references into the member vectors, which hold only until the next append to the same
 * vector. Deaths and productions also feed the per-player tallies.
 */
#include "game/gamemod/contentmanagement/statlogging.h"

#include <limits>
#include <utility>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/world.h"

namespace
{
// Turns the engine's no-owner id into 0, the records' value for no player. AddDeathRecord depends
// on this when it tests the killer's id against 0.
uint32_t PlayerIdOf(const Entity& entity)
{
    return entity.GetOwnerID() == Player::InvalidID ? 0u : entity.GetOwnerID();
}
}  // namespace

StatLoggingInternal::StatLoggingInternal() = default;

// The bases are constructed afresh instead of being copied, and m_events and m_observed keep their
// empty defaults.
StatLoggingInternal::StatLoggingInternal(const StatLoggingInternal& other)
    : GameEventSys::Listener(), IModPlayerObserver()
{
    CopyRecords(other);
}

// The target keeps its own m_events and m_observed, so an attached log stays attached when it
// takes over the records of another.
StatLoggingInternal& StatLoggingInternal::operator=(const StatLoggingInternal& other)
{
    if (this != &other)
    {
        CopyRecords(other);
    }
    return *this;
}

StatLoggingInternal::~StatLoggingInternal()
{
    Detach();
}

// Everything but the attachments: a copy joins no event system and observes no player.
void StatLoggingInternal::CopyRecords(const StatLoggingInternal& other)
{
    // Copied member by member: a data member added to the class must be added here too, or copies
    // silently lose it.
    state = other.state;
    endKind = other.endKind;
    elapsedSeconds = other.elapsedSeconds;
    firstEnemyContactTime = other.firstEnemyContactTime;
    event119Time = other.event119Time;
    cheatsUsed = other.cheatsUsed;
    players = other.players;
    events = other.events;
    kills = other.kills;
    activeRecords = other.activeRecords;
    droppedWargear = other.droppedWargear;
    startTick = other.startTick;
    vehicleTypeIndex = other.vehicleTypeIndex;
    infantryTypeIndex = other.infantryTypeIndex;
    deaths = other.deaths;
    productions = other.productions;
    tallies = other.tallies;
    wargearDrops = other.wargearDrops;
    humanPlayers = other.humanPlayers;
    totalPlayers = other.totalPlayers;
    winStreak = other.winStreak;
}

PlayerStatsEntry* StatLoggingInternal::FindPlayerEntry(uint32_t playerId)
{
    // The const overload does the search. Casting the const away is valid because the entry
    // belongs to this object, which is not const here.
    return const_cast<PlayerStatsEntry*>(std::as_const(*this).FindPlayerEntry(playerId));
}

const PlayerStatsEntry* StatLoggingInternal::FindPlayerEntry(uint32_t playerId) const
{
    for (const PlayerStatsEntry& entry : players)
    {
        if (entry.playerId == playerId)
        {
            // Runs on a const entry, so both overloads refresh the scores. After changing counts
            // through the returned pointer, look the entry up again before reading its scores.
            entry.ComputeScores();
            return &entry;
        }
    }
    return nullptr;
}

namespace
{
// The entry of the blueprint in the list, appended when missing.
template <typename Entry>
Entry& EntryFor(std::vector<Entry>& list, const PropertyBagGroup* blueprint)
{
    // Blueprints are matched by address. Appending may reallocate the list, so a reference or
    // pointer to an entry obtained earlier must not be kept across a call that adds one.
    for (Entry& entry : list)
    {
        if (entry.blueprint == blueprint)
        {
            return entry;
        }
    }
    list.emplace_back();
    list.back().blueprint = blueprint;
    return list.back();
}
}  // namespace

UnitStatsEntry* StatLoggingInternal::FindUnitEntry(uint32_t playerId,
                                                   const PropertyBagGroup* squadBlueprint)
{
    PlayerStatsEntry* entry = FindPlayerEntry(playerId);
    return entry != nullptr ? &EntryFor(entry->units, squadBlueprint) : nullptr;
}

BlueprintUseEntry* StatLoggingInternal::FindBlueprintUse(uint32_t playerId,
                                                         const PropertyBagGroup* blueprint)
{
    PlayerStatsEntry* entry = FindPlayerEntry(playerId);
    return entry != nullptr ? &EntryFor(entry->blueprintUses, blueprint) : nullptr;
}

// The cast makes this a float division: with startTick 40, tick 140 and a rate of 8 the result is
// 12.5. The member elapsedSeconds holds whole seconds instead.
float StatLoggingInternal::GetElapsedSeconds() const
{
    if (g_World == nullptr)
    {
        return 0.0f;
    }
    return static_cast<float>(g_World->GetTick() - startTick) / g_World->GetTickRate();
}

// The loop runs to the end even after a match, because the previously active record may come
// later. Marking 2 while 1 is active closes 1 and opens 2 with the same changeTime; marking 2
// again renews its time.
StatLogActiveRecord& StatLoggingInternal::MarkActive(uintptr_t key)
{
    StatLogActiveRecord* found = nullptr;
    for (StatLogActiveRecord& record : activeRecords)
    {
        if (record.key == key)
        {
            record.active = true;
            record.changeTime = elapsedSeconds;
            found = &record;
        }
        else if (record.active)
        {
            record.active = false;
            record.changeTime = elapsedSeconds;
        }
    }
    if (found != nullptr)
    {
        return *found;
    }
    activeRecords.push_back({key, elapsedSeconds, 0, true});
    return activeRecords.back();
}

const StatLogKillRecord& StatLoggingInternal::AddKillRecord(const Entity& victim, int32_t value,
                                                            const Entity* killer,
                                                            const PropertyBagGroup* blueprint)
{
    // Marks a kill without a killer in killerX and killerY. Death records differ: without a killer
    // their killer fields keep the defaults.
    constexpr float kNoPosition = std::numeric_limits<float>::max();
    StatLogKillRecord record;
    record.time = GetElapsedSeconds();
    record.victimPlayerId = PlayerIdOf(victim);
    record.victimSquadId = victim.GetSquadID();
    record.victimEntityId = victim.GetID();
    record.victimBlueprint = victim.GetBlueprint();
    if (killer != nullptr)
    {
        record.killerPlayerId = PlayerIdOf(*killer);
        record.killerSquadId = killer->GetSquadID();
        record.killerEntityId = killer->GetID();
        record.killerBlueprint = killer->GetBlueprint();
        // Without a blueprint the key stays 0, which is also the invalid key.
        if (blueprint != nullptr)
        {
            record.blueprintKey = Dictionary::Instance().GetKey(blueprint->GetFilename());
        }
    }
    const Math::Vector2f victimAt = victim.GetPosition2D();
    record.victimX = victimAt.x;
    record.victimY = victimAt.y;
    const Math::Vector2f killerAt =
        killer != nullptr ? killer->GetPosition2D() : Math::Vector2f{kNoPosition, kNoPosition};
    record.killerX = killerAt.x;
    record.killerY = killerAt.y;
    record.value = value;
    kills.push_back(record);
    return kills.back();
}

const StatLogEventRecord& StatLoggingInternal::AddEventRecord(const Player& player,
                                                              const Math::Vector3f& position,
                                                              const PropertyBagGroup* blueprint,
                                                              int32_t value)
{
    // Only x and z of the position are kept. The values are matched to the record's fields by
    // order, so reordering the struct breaks this line.
    events.push_back(
        {GetElapsedSeconds(), player.GetID(), value, blueprint, position.x, position.z});
    return events.back();
}

const StatLogDeathRecord& StatLoggingInternal::AddDeathRecord(const Entity& victim,
                                                              const Entity* killer,
                                                              int32_t killType, int32_t deathValue)
{
    StatLogDeathRecord record;
    record.time = GetElapsedSeconds();
    record.victim = victim.GetBlueprint();
    record.victimPlayerId = PlayerIdOf(victim);
    const Math::Vector2f victimAt = victim.GetPosition2D();
    record.victimX = victimAt.x;
    record.victimY = victimAt.y;
    record.killType = killType;
    if (killer != nullptr)
    {
        record.killer = killer->GetBlueprint();
        record.killerPlayerId = PlayerIdOf(*killer);
        const Math::Vector2f killerAt = killer->GetPosition2D();
        record.killerX = killerAt.x;
        record.killerY = killerAt.y;
        // A kill of another player's entity counts for the killer.
        if (record.killerPlayerId != 0 && record.killerPlayerId != record.victimPlayerId)
        {
            // A victim without an owner has id 0, so killing it counts as well. Kills without an
            // owning player or of a player's own entities skip the tally, but the death is still
            // recorded.
            StatLogPlayerTally& tally = TallyOf(record.killerPlayerId);
            tally.score += deathValue;
            ++tally.achievementValues[0];
            ++tally.achievementValues[2];
        }
    }
    deaths.push_back(record);
    return deaths.back();
}

const StatLogProductionRecord& StatLoggingInternal::AddProductionRecord(
    uint32_t playerId, const PropertyBagGroup* blueprint, int32_t builtCounter)
{
    // Only 0 and 1 select a counter. Another value, such as -1, adds the record without touching
    // or creating a tally.
    if (builtCounter == 0 || builtCounter == 1)
    {
        ++TallyOf(playerId).built[static_cast<size_t>(builtCounter)];
    }
    productions.push_back({GetElapsedSeconds(), playerId, blueprint});
    return productions.back();
}

const StatLogPlayerTally* StatLoggingInternal::FindTally(uint32_t playerId) const
{
    // Uses find, so that asking about a player creates no empty tally, as TallyOf would.
    const auto found = tallies.find(playerId);
    return found != tallies.end() ? &found->second : nullptr;
}
