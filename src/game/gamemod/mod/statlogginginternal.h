#pragma once

// The match statistics log's records: one entry per player, the kills, the events and the
// active records, and the operations that add them. Times are seconds since the log started:
// the records hold the quotient, the log's own clock holds it in whole seconds.

#include <cstdint>
#include <vector>

#include "engine/math/vector.h"
#include "engine/util/dictionary.h"
#include "game/gamemod/mod/statlogplayerentry.h"

class Entity;
class Player;
class PropertyBagGroup;

struct StatLogActiveRecord
{
    uintptr_t key = 0;  // the object the record tracks
    int32_t startTime = 0;
    int32_t changeTime = 0;
    bool active = false;
};

struct StatLogKillRecord
{
    float time = 0.0f;
    uint32_t victimPlayerId = 0;
    uint32_t victimSquadId = 0;
    uint32_t victimEntityId = 0;
    uint32_t killerPlayerId = 0;
    uint32_t killerSquadId = 0;
    uint32_t killerEntityId = 0;
    Dictionary::Key blueprintKey = Dictionary::Key::INVALID;
    float victimX = 0.0f;
    float victimY = 0.0f;
    float killerX = 0.0f;
    float killerY = 0.0f;
    int32_t value = 0;
};

struct StatLogEventRecord
{
    float time = 0.0f;
    uint32_t playerId = 0;
    int32_t value = 0;
    const PropertyBagGroup* blueprint = nullptr;
    float x = 0.0f;
    float z = 0.0f;
};

class StatLoggingInternal
{
public:
    // Makes the key's record the only active one (appending it when new) and returns it.
    StatLogActiveRecord& MarkActive(uintptr_t key);
    // A kill of the victim by the killer (or by nothing); the blueprint counts only with a
    // killer.
    const StatLogKillRecord& AddKillRecord(const Entity& victim, int32_t value,
                                           const Entity* killer, const PropertyBagGroup* blueprint);
    const StatLogEventRecord& AddEventRecord(const Player& player, const Math::Vector3f& position,
                                             const PropertyBagGroup* blueprint, int32_t value);

    // Seconds since the log started, from the world's tick.
    float GetElapsedSeconds() const;

    int32_t currentTime = 0;  // whole seconds, kept up to date by the log
    uint32_t startTick = 0;
    std::vector<StatLogPlayerEntry> players;
    std::vector<StatLogEventRecord> events;
    std::vector<StatLogKillRecord> kills;
    std::vector<StatLogActiveRecord> activeRecords;
};
