#pragma once

// Custom data of kind 24: the payload of entity moves and facing orders (CMD_Move, CMD_Face),
// which the entity move state reads. Fields after the target, in order: approach distance,
// move type, destination posture, pace, speed multiplier, highway size, suggestion duration,
// final direction (two floats), keep-moving flag, avoid flag, limited turn.

#include <cstdint>

#include "engine/corvane/target/target.h"
#include "engine/math/vector.h"

class WorldCommand;

struct MoveTarget
{
    static constexpr uint8_t kDataType = 24;

    Target target;
    float approach = 0.0f;
    int32_t moveType = -1;
    int32_t posture = 3;  // 3 leaves the posture alone
    int32_t pace = 6;
    float speedMultiplier = 1.0f;
    int32_t highwaySize = 0;
    float suggestionDuration = 5.0f;
    Math::Vector2f finalDirection{0.0f, 0.0f};
    bool keepMoving = false;
    bool avoid = false;
    bool limitedTurn = false;

    // The fresh record of a target (InitMoveTarget): the defaults above. The move type is the
    // pathfinding tuning's default, which the stand-in movement has none of (-1).
    static MoveTarget Init(const Target& target);

    // False when the data do not fit the command.
    bool Write(WorldCommand& command) const;
    // Kind 24 field by field, or a kind-1 single target as the default record of that target.
    // False (traced, `out` unchanged) for another kind, a malformed record or a float that is
    // not finite.
    static bool Read(const WorldCommand& command, MoveTarget& out);

    // Every field alike (the absorbed repeated move).
    friend bool operator==(const MoveTarget& a, const MoveTarget& b);
};
