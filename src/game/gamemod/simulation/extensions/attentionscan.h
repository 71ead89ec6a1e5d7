#pragma once

// How squads and entities notice other players' units and the objects that attract attention.
// The timers and weights come from the tuning bag "attention" (read in seconds, kept in steps,
// within their ranges); a blueprint's "attention_gen_ext" may override an entity's weight and
// spotted countdown. The scan looks at the entities inside a sphere in a fixed order (distance,
// then entity id) and picks the weightiest one not spotted recently; every visible entity it
// sees has its spotted countdown restarted, picked or not.

#include <cstdint>

#include "engine/math/vector.h"

class Entity;
class Player;

struct AttentionTuning
{
    int32_t updateInterval = 50;     // "time_between_attention_updates", 3..100 s
    int32_t minWeight = 1;           // "min_weight_to_pay_attention", 1..1000
    int32_t unitTimer = 600;         // "spotting_unit_timer", 60..10000 s
    int32_t objectTimer = 300;       // "spotting_object_timer", 30..10000 s
    int32_t spottedCountdown = 600;  // "spotted_countdown_timer", 60..10000 s
    int32_t defaultWeight = 1;       // "default_weight", 0..1000

    static AttentionTuning Read();
    // Read once per step of the current world and kept for the rest of the step: every squad
    // asks on every step.
    static const AttentionTuning& Current();
};

// The lowest weight: what a report is compared with before the first one.
inline constexpr int32_t kNoAttentionWeight = -2147483647;

// Collision attributes the scans ask for.
inline constexpr uint32_t kAttentionUnits = 0x80000;
inline constexpr uint32_t kAttentionObjects = 0x8000;

struct SpottedEntity
{
    Entity* entity = nullptr;
    int32_t weight = kNoAttentionWeight;
};

// The blueprint's "attention_weight_override" when at least 0, else the tuning's default.
int32_t GetAttentionWeight(const Entity& entity, const AttentionTuning& tuning);
// The blueprint's "spotted_countdown_timer_override" (seconds) when at least 0, else the
// tuning's countdown, in steps.
int32_t GetSpottedCountdown(const Entity& entity, const AttentionTuning& tuning);

// The scan: no result for a radius of exactly 0. Entities owned by the player are left out;
// a unit (in a squad) counts only when the player sees it, an object only with an
// AttentionGenExt.
SpottedEntity FindSpottedEntity(const Math::Vector3f& centre, float radius, const Player* player,
                                uint32_t queryFlags, const AttentionTuning& tuning);
