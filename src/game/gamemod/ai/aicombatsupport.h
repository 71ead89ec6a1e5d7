#pragma once

// The small queries the combat task asks of the rest of the computer player: the threat map's
// ratings at a point, the squad's position and tuning. Beside them the
// searches of the combat task's own: the rally positions of a squad, the nearest rally point
// of the host and the approach target of a point's entity.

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
// The world's tick now (0 without a world).
int32_t GetTick();
// The host's "misc_taskAP": how near counts as arrived.
float GetTaskAP(const AITask& task);

// The squad can fight with the target check and its tuning gives it a priority above 0 for
// attacking (`attack`) or defending.
bool CanFightFor(const AISquad& squad, bool attack);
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

// 0 for a NaN, else the value.
float Sanitised(float value);

// Where the task's move had got to.
AITaskMoveData GetMoveData(AISquadTask& task);
}  // namespace AICombatSupport

// The rally searches of a squad going for `target` (kinds RALLY_LastPosSafe 2,
// RALLY_NearDefendPoint 3, RALLY_ReinforcePoint 4): 0 with the position when found, 3 (the
// position untouched) when not.
int32_t FindRallyPosition(int32_t kind, const AISquad& squad, AIPlayer& ai, const Entity& target,
                          Math::Vector3f& position);
// The nearest of the host's own valid headquarters and spawners (where squads gather and are
// reinforced); null when none.
const AIStatsMilitaryPoint* FindNearestRallyPoint(const AIPlayer& ai,
                                                  const Math::Vector3f& position);
// Where a squad heads to go for a point's entity.
Target GetApproachTarget(const AIPlayer& ai, const Entity& entity);
