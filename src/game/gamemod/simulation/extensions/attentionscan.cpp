/*
 * Reads the attention tuning in steps and finds, inside a sphere, the weightiest entity that was
 * not spotted recently. AttentionTuning::Current hands out one copy per step, which the weight and
 * countdown helpers combine with an entity's blueprint overrides. FindSpottedEntity sorts the
 * hits, filters them, and restarts the countdown of each one it accepts. That countdown lives on
 * the squad for units and on the entity's own extension for objects, so a scan changes the state
 * that later scans read.
 */
#include "game/gamemod/simulation/extensions/attentionscan.h"

#include <algorithm>
#include <vector>

#include "engine/corvane/collision/collisionsystem.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/corvane/simconversions.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/math/shapes.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/attentiongenext.h"
#include "game/gamemod/simulation/extensions/squadattentionext.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/queries/playervisibility.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"

namespace
{
// Clamps in seconds before converting, so the limits are seconds too. An interval of 1 s with a
// floor of 3 s is raised to 3 s, which is 30 steps at the rate the header's defaults imply.
int32_t Steps(float seconds, float low, float high)
{
    return SecondsToTicks()(std::clamp(seconds, low, high));
}

// Drops the fraction: 2.9 becomes 2. Clamping first keeps the cast inside the range of int32_t.
int32_t Whole(float value, float low, float high)
{
    return static_cast<int32_t>(std::clamp(value, low, high));
}
}  // namespace

AttentionTuning AttentionTuning::Read()
{
    const BlueprintAccess& access = BlueprintAccess::Instance();
    auto get = [&](const char* field, float fallback)
    { return access.GetTuningValue("attention", field, fallback); };
    AttentionTuning tuning;
    tuning.updateInterval = Steps(get("time_between_attention_updates", 5.0f), 3.0f, 100.0f);
    tuning.minWeight = Whole(get("min_weight_to_pay_attention", 1.0f), 1.0f, 1000.0f);
    tuning.unitTimer = Steps(get("spotting_unit_timer", 60.0f), 60.0f, 10000.0f);
    tuning.objectTimer = Steps(get("spotting_object_timer", 30.0f), 30.0f, 10000.0f);
    tuning.spottedCountdown = Steps(get("spotted_countdown_timer", 60.0f), 60.0f, 10000.0f);
    tuning.defaultWeight = Whole(get("default_weight", 1.0f), 0.0f, 1000.0f);
    return tuning;
}

// The reference points at one static copy that a later step overwrites, so a caller that needs the
// values beyond this step must copy them. Without a world there is no step to key on, and each
// call reads again.
const AttentionTuning& AttentionTuning::Current()
{
    static const World* s_world = nullptr;
    static uint32_t s_tick = 0;
    static AttentionTuning s_tuning;
    const uint32_t tick = g_World != nullptr ? g_World->GetTick() : 0;
    if (s_world != g_World || s_tick != tick || g_World == nullptr)
    {
        s_tuning = Read();
        s_world = g_World;
        s_tick = tick;
    }
    return s_tuning;
}

// The fallback of -1 marks a missing override, so 0 is a real one. An override of 0.5 becomes
// weight 0, which is below the smallest possible minWeight of 1, and the scan does not pick the
// entity.
int32_t GetAttentionWeight(const Entity& entity, const AttentionTuning& tuning)
{
    const float value = BlueprintAccess::Instance().GetValue(
        entity.GetBlueprint(), "attention_gen_ext", "attention_weight_override", -1.0f);
    return value >= 0.0f ? Whole(value, 0.0f, 1000.0f) : tuning.defaultWeight;
}

// An override may go down to 0, below the tuning's floor of 60 s. With 0 the entity does not count
// as recently spotted in the next scan.
int32_t GetSpottedCountdown(const Entity& entity, const AttentionTuning& tuning)
{
    const float seconds = BlueprintAccess::Instance().GetValue(
        entity.GetBlueprint(), "attention_gen_ext", "spotted_countdown_timer_override", -1.0f);
    return seconds >= 0.0f ? Steps(seconds, 0.0f, 10000.0f) : tuning.spottedCountdown;
}

SpottedEntity FindSpottedEntity(const Math::Vector3f& centre, float radius, const Player* player,
                                uint32_t queryFlags, const AttentionTuning& tuning)
{
    SpottedEntity best;
    if (radius == 0.0f || g_World == nullptr)
    {
        return best;
    }
    CollisionSystem::ScratchHits scratchHits;
    std::vector<CollisionSystem::Hit>& hits = *scratchHits;
    hits.reserve(256);
    g_World->GetCollisionSystem().QueryEntities(Math::Spheref{centre, radius}, queryFlags, hits,
                                                nullptr);
    // Sorting frees the result from the order of the query. Together with the strict comparison of
    // weights below, the nearest of equally heavy entities wins, and the lower ID at equal
    // distance.
    std::sort(hits.begin(), hits.end(),
              [](const CollisionSystem::Hit& a, const CollisionSystem::Hit& b)
              {
                  return a.distance != b.distance ? a.distance < b.distance
                                                  : a.entity->GetID() < b.entity->GetID();
              });
    // Without a player the ID is Player::InvalidID, so the owner test then leaves out entities
    // nobody owns.
    const uint32_t playerID = player != nullptr ? player->GetID() : Player::InvalidID;
    for (const CollisionSystem::Hit& hit : hits)
    {
        Entity& entity = *hit.entity;
        if (!entity.HasEntityFlag(Entity::EF_Alive) || entity.GetOwnerID() == playerID)
        {
            continue;
        }
        bool recent = false;
        if (const Squad* squad = GetEntitySquad(entity))
        {
            if (!IsEntityVisibleToPlayer(player, &entity, true, false))
            {
                continue;
            }
            if (SquadAttentionExt* attention = SquadAttentionExt::Of(*squad))
            {
                // Read before the restart below, which would otherwise make the squad look
                // recently spotted in its own first scan. A second member met in the same scan
                // does find the new countdown, so a squad normally offers only its nearest visible
                // member.
                recent = attention->GetSpottedTimer() > 0;
                const Entity* first = nullptr;
                AnySquadMember(squad, false,
                               [&first](const Entity* member)
                               {
                                   first = member;
                                   return true;
                               });
                attention->SetSpottedTimer(
                    GetSpottedCountdown(first == nullptr ? entity : *first, tuning));
            }
        }
        else
        {
            AttentionGenExt* generator = AttentionGenExt::Of(entity);
            if (generator == nullptr)
            {
                continue;
            }
            recent = generator->GetSpottedTimer() > 0;
            generator->Restart(GetSpottedCountdown(entity, tuning));
        }
        if (!recent)
        {
            const int32_t weight = GetAttentionWeight(entity, tuning);
            // Weights of 5, 8 and 8 in order of distance pick the second entity: the third does
            // not exceed it.
            if (weight >= tuning.minWeight && weight > best.weight)
            {
                best.entity = &entity;
                best.weight = weight;
            }
        }
    }
    return best;
}
