#pragma once

// What the combat task asks of the rest of the computer player, in one place: the squad
// registry's target lists and engagements, the threat map's ratings at a point, the squad's
// combat status and movement queries, the fight simulation, and the launch of the squad
// task's move and combat machines. Beside them the searches of the combat task's own: the
// rally positions of a squad, the nearest rally point of the registry and the approach target
// of a point's entity.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/corvane/target/target.h"
#include "engine/math/vector.h"
#include "game/gamemod/ai/aiclassrating.h"
#include "game/gamemod/ai/aisquadtask.h"

class AIPlayer;
class AISquad;
class AIStatsMilitaryPoint;
class AIStatsObject;
class AITask;
class Entity;

namespace AICombatSupport
{
// The registry's two target lists.
constexpr int32_t kDefendTargets = 0;
constexpr int32_t kAttackTargets = 1;

struct TargetEntry
{
    AIStatsMilitaryPoint* point = nullptr;  // null when the entry's point is gone
    float priority = 0.0f;
};

// The world's tick now (0 without a world).
int32_t GetTick();
// The host's "misc_taskAP": how near counts as arrived.
float GetTaskAP(const AITask& task);

// The entries of the registry's list of `kind`, in list order; empty without a registry.
std::vector<TargetEntry> GetTargetEntries(const AIPlayer& ai, int32_t kind);
// The registry's count of the combat tasks at a point.
void AddEngagement(AIPlayer& ai, AIStatsMilitaryPoint& point);
void ReleaseEngagement(AIPlayer& ai, AIStatsMilitaryPoint& point);
// The point has been engaged for at least `ticks`.
bool HasTargetWaited(const AIPlayer& ai, const AIStatsMilitaryPoint& point, int32_t ticks);

// The squad's combat status: 0 fight, 1 fall back, 2 retreat, 3 reinforce, 4 not engaged.
int32_t GetSquadCombatStatus(const AISquad& squad);
bool WantsReinforcing(const AISquad& squad);
// The squad can fight with the target check and its tuning gives it a priority above 0 for
// attacking (`attack`) or defending.
bool CanFightFor(const AISquad& squad, bool attack);
bool IsSquadNear(const AISquad& squad, const Math::Vector3f& position, float radius);
// The centre of the squad's spawned members (0 for an invalid record).
Math::Vector3f GetSquadPosition(const AISquad& squad);
// The squad blueprint's "mobility_priority" in the AI tuning (1 without one).
float GetMobilityPriority(const AISquad& squad);

// The threat map's enemy rating of the cell at the position (with its recent deaths added to
// the ranged damage when asked) and its own side's rating.
AIClassRating GetEnemyRatingAt(const AIPlayer& ai, const Math::Vector3f& position,
                               bool withRecentDeaths);
AIClassRating GetOwnRatingAt(const AIPlayer& ai, const Math::Vector3f& position);
// The squad's reach on the threat map covers the position.
bool SquadReachCovers(const AIPlayer& ai, const AISquad& squad, const Math::Vector3f& position);

// The fight simulation: the time ratio (never NaN) and the outcome (positive: x wins).
float GetCombatRatio(const AIClassRating& x, const AIClassRating& y);
float GetCombatOutcome(const AIClassRating& x, const AIClassRating& y);
// A rating's debug text.
void AppendRatingText(const AIClassRating& rating, std::string& text);
// 0 for a NaN, else the value.
float Sanitised(float value);

// Launch the task's move and combat machines (the task's current sub-machine then).
void StartMove(AISquadTask& task, const Target& destination, float arrivalRadius, int32_t mode,
               bool attackMove, const AIStatsObject* targetRecord);
void StartCombat(AISquadTask& task, int32_t mode, const AIStatsObject* targetRecord);
// Where the task's move had got to.
AITaskMoveData GetMoveData(AISquadTask& task);
}  // namespace AICombatSupport

// The rally searches of a squad going for `target` (kinds RALLY_LastPosSafe 2,
// RALLY_NearDefendPoint 3, RALLY_ReinforcePoint 4): 0 with the position when found, 3 (the
// position untouched) when not.
int32_t FindRallyPosition(int32_t kind, const AISquad& squad, AIPlayer& ai, const Entity& target,
                          Math::Vector3f& position);
// The nearest of the host's own valid military points that are structures (a place squads
// gather and are reinforced at); null when none.
const AIStatsMilitaryPoint* FindNearestRallyPoint(const AIPlayer& ai,
                                                  const Math::Vector3f& position);
// Where a squad heads to go for a point's entity.
Target GetApproachTarget(const AIPlayer& ai, const Entity& entity);
