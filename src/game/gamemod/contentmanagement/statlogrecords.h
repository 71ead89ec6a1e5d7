#pragma once

// The records of the match statistics log: the active records (which tracked object is the
// active one, and since when), the kills and the events. Times are seconds since the log
// started.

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
