/*
 * Answers small questions for the computer player's squad tasks: whether a squad may fight, how
 * strong each side is at a position, and where to fall back to. The helpers read the squad's
 * tuning, its statistics and the player's threat map, and substitute a neutral value when one of
 * these is absent. The rally search builds on them: it takes the squad's position, weighs enemy
 * against own rating through the fight simulation, and reports a result code along with the
 * position. Nothing is cached between calls.
 */
#include "game/gamemod/ai/aicombatsupport.h"

#include <cmath>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "game/gamemod/ai/aiplayer.h"
#include "game/gamemod/ai/aiplayerstats.h"
#include "game/gamemod/ai/aisquad.h"
#include "game/gamemod/ai/aisquadregistry.h"
#include "game/gamemod/ai/aistatsmilitarypoint.h"
#include "game/gamemod/ai/aistatssquad.h"
#include "game/gamemod/ai/aithreatmap.h"
#include "game/gamemod/simulation/propertybags/aituninginfo.h"
#include "game/gamemod/simulation/queries/squadleaderqueries.h"

namespace
{
// Result codes of FindRallyPosition; the position argument is written only together with kFound.
constexpr int32_t kFound = 0;
constexpr int32_t kNone = 3;
// The safe-position search steps back from the squad toward its base in this many steps.
constexpr int32_t kSafeSearchSteps = 4;

// Null when the simulation squad, its blueprint or the tuning is absent, so callers must choose
// their own default.
const AITuningInfo::SquadTacticsInfo* FindTacticsInfo(const AISquad& squad)
{
    const Squad* simSquad = squad.GetSquad();
    const AITuningInfo* tuning = GetAITuningInfo();
    if (simSquad == nullptr || simSquad->GetBlueprint() == nullptr || tuning == nullptr)
    {
        return nullptr;
    }
    return &tuning->GetSquadTacticsInfo(*simSquad->GetBlueprint());
}

// The enemy at the position would win against the squad.
bool IsPositionDangerous(const AIPlayer& ai, const Math::Vector3f& position, const AISquad& squad)
{
    const AIStatsSquad* stats = squad.GetStats();
    const AIClassRating own = stats != nullptr ? stats->GetRating() : AIClassRating();
    // The enemy is side X, so a positive outcome means the enemy wins. An outcome of 0, as when
    // neither side can win, counts as not dangerous. Swapping the arguments would invert the test.
    return GetCombatOutcome(AICombatSupport::GetEnemyRatingAt(ai, position, true), own) > 0.0f;
}
}  // namespace

namespace AICombatSupport
{
int32_t GetTick()
{
    return g_World != nullptr ? static_cast<int32_t>(g_World->GetTick()) : 0;
}

float GetTaskAP(const AITask& task)
{
    AIPlayer* ai = task.GetAIPlayer();
    return ai != nullptr ? ai->GetMisc().taskAP : 0.0f;
}

bool CanFightFor(const AISquad& squad, bool attack)
{
    const AITuningInfo::SquadTacticsInfo* info = FindTacticsInfo(squad);
    // Without tactics info the priority is 1, which leaves the decision to IsCombatant alone; a
    // tuned priority of 0 bars the squad from that role.
    const float priority =
        info == nullptr ? 1.0f : (attack ? info->attackPriority : info->defendPriority);
    return squad.IsCombatant(false) && priority > 0.0f;
}

Math::Vector3f GetSquadPosition(const AISquad& squad)
{
    const Squad* simSquad = squad.GetSquad();
    // The leading :: selects the global function for the simulation squad instead of this one for
    // the AI squad. Without a simulation squad the result is a default vector, which callers can't
    // tell from a real position.
    return simSquad != nullptr ? ::GetSquadPosition(*simSquad) : Math::Vector3f{};
}

float GetMobilityPriority(const AISquad& squad)
{
    const AITuningInfo::SquadTacticsInfo* info = FindTacticsInfo(squad);
    return info != nullptr ? info->mobilityPriority : 1.0f;
}

AIClassRating GetEnemyRatingAt(const AIPlayer& ai, const Math::Vector3f& position,
                               bool withRecentDeaths)
{
    const AIThreatMap* map = ai.GetThreatMap();
    // Without a threat map the rating is empty, so the position looks free of enemies.
    return map != nullptr ? map->GetEnemyRating(position, withRecentDeaths) : AIClassRating();
}

AIClassRating GetOwnRatingAt(const AIPlayer& ai, const Math::Vector3f& position)
{
    const AIThreatMap* map = ai.GetThreatMap();
    return map != nullptr ? map->GetRatingCell(position).ally : AIClassRating();
}

bool SquadReachCovers(const AIPlayer& ai, const AISquad& squad, const Math::Vector3f& position)
{
    const AIThreatMap* map = ai.GetThreatMap();
    // Filled because the call requires it; only the yes or no answer is used.
    AIClassRating reach;
    return map != nullptr && map->GetSquadReachOver(squad, position, reach);
}

float Sanitised(float value)
{
    // Only NaN is replaced; infinities and negative values pass through.
    return std::isnan(value) ? 0.0f : value;
}

AITaskMoveData GetMoveData(AISquadTask& task)
{
    AITaskMoveData data;
    data.routeIndex = task.GetMoveState().GetSimpleMove().routeIndex;
    data.routeDecided = task.GetMoveState().routeDecided;
    return data;
}
}  // namespace AICombatSupport

int32_t FindRallyPosition(int32_t kind, const AISquad& squad, AIPlayer& ai,
                          const Entity& /*target*/, Math::Vector3f& position)
{
    if (!squad.IsValid())
    {
        return kNone;
    }
    const Math::Vector3f from = AICombatSupport::GetSquadPosition(squad);
    switch (kind)
    {
        case 2:
        {
            // The squad's own position when it is safe, else the first safe point on the way
            // back to the base.
            AIPlayerStats* own = ai.GetOwnStats();
            // Without own statistics the base falls back to the squad's position, so each step
            // tests the same point.
            const Math::Vector3f base = own != nullptr ? own->GetBasePosition() : from;
            // The inclusive bound gives five samples, at shares 0, 0.25, 0.5, 0.75 and 1. With x
            // going from 100 to a base at 20, they lie at 100, 80, 60, 40 and 20; the first that
            // passes wins, so the squad retreats no further than needed.
            for (int32_t step = 0; step <= kSafeSearchSteps; ++step)
            {
                const float share = static_cast<float>(step) / static_cast<float>(kSafeSearchSteps);
                const Math::Vector3f at = from + (base - from) * share;
                if (!IsPositionDangerous(ai, at, squad))
                {
                    position = at;
                    return kFound;
                }
            }
            return kNone;
        }
        case 3:
        case 4:
        {
            // The nearest defend target (kind 4: one where the squad can be reinforced).
            const AISquadRegistry* registry = ai.GetSquadRegistry();
            const AIStatsMilitaryPoint* nearest = nullptr;
            if (registry != nullptr)
            {
                nearest = kind == 3 ? registry->FindNearestDefendTarget(from)
                                    : registry->FindNearestReinforceTarget(from);
            }
            if (nearest == nullptr)
            {
                return kNone;
            }
            position = nearest->GetPosition();
            return kFound;
        }
        default:
            return kNone;
    }
}

const AIStatsMilitaryPoint* FindNearestRallyPoint(const AIPlayer& ai,
                                                  const Math::Vector3f& position)
{
    const AIPlayerStats* own = ai.GetOwnStats();
    if (own == nullptr)
    {
        return nullptr;
    }
    const AIStatsMilitaryPoint* nearest = nullptr;
    float best = 0.0f;
    for (const AIStatsMilitaryPoint* point : own->GetMilitaryPoints().GetObjects())
    {
        if (point == nullptr || !point->IsValid() ||
            (point->GetKind() != AIStatsMilitaryPoint::MPK_HQ &&
             point->GetKind() != AIStatsMilitaryPoint::MPK_Spawner))
        {
            continue;
        }
        // Squared distance is enough, since it is only compared.
        const float distance = Math::LengthSq(point->GetPosition() - position);
        // The null test admits the first candidate, which the starting best of 0 would otherwise
        // reject. On equal distances the earlier point stays.
        if (nearest == nullptr || distance < best)
        {
            nearest = point;
            best = distance;
        }
    }
    return nearest;
}

Target GetApproachTarget(const AIPlayer& /*ai*/, const Entity& entity)
{
    Target target;
    target.SetEntity(entity);
    return target;
}
