#pragma once

// The records of the match statistics log: the active records (which tracked object is the
// active one, and since when), the kills and the events, the deaths and the productions, and
// what the log tallies per player. Times are seconds since the log started.

#include <array>
#include <cstdint>

#include "engine/util/dictionary.h"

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
    int32_t value = 0;  // the weapon category: 255 when not known
    const PropertyBagGroup* victimBlueprint = nullptr;
    const PropertyBagGroup* killerBlueprint = nullptr;  // null without a killing entity
};

struct StatLogEventRecord
{
    float time = 0.0f;
    uint32_t playerId = 0;
    int32_t value = 0;
    const PropertyBagGroup* blueprint = nullptr;
    float x = 0.0f;
    float z = 0.0f;
    uint32_t squadId = 0;  // 0 without a squad
};

// An entity's death: the victim's and the killer's blueprints (the killer's null when nothing
// killed it) and positions, and how it died.
struct StatLogDeathRecord
{
    float time = 0.0f;
    const PropertyBagGroup* victim = nullptr;
    const PropertyBagGroup* killer = nullptr;
    uint32_t victimPlayerId = 0;
    uint32_t killerPlayerId = 0;
    float victimX = 0.0f;
    float victimY = 0.0f;
    float killerX = 0.0f;
    float killerY = 0.0f;
    int32_t killType = 0;
};

// A finished production: a squad built, or an upgrade or ability bought.
struct StatLogProductionRecord
{
    float time = 0.0f;
    uint32_t playerId = 0;
    const PropertyBagGroup* blueprint = nullptr;
};

// What the log tallies of one player.
struct StatLogPlayerTally
{
    int32_t score = 0;  // the death values of the other players' entities it killed
    // The values the achievements read: entities of other players killed, victory points
    // (not tallied: 0), and again the entities of other players killed.
    std::array<int32_t, 3> achievementValues{};
    std::array<int32_t, 2> built{};  // squads built, upgrades bought
    int32_t result = -1;             // the final state; -1 until the match end sets it
};
