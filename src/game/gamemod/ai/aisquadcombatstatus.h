#pragma once

// How a computer player's squad stands in a fight: whether it fights on, falls back to friends,
// retreats or waits for reinforcements (GetSquadCombatStatus), the tests behind that answer,
// where a squad falls back to, and the small squad queries the squad tasks, their sub-machines
// and the AI commands share.
//
// Every test takes the AI squad and, where it needs one, the AI player; a missing or invalid
// squad gives the neutral answer noted with each. "The cell" is the AI player's threat-map cell
// at the squad's position; the enemy threat on the squad is that cell's enemy ranged damage
// against the squad's primary armour type. Recently attacked: the squad's combat behaviour
// recorded an attack within kRecentAttackTicks. Read-only on the simulation.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/corvane/target/ownerpointer.h"
#include "engine/corvane/target/target.h"
#include "engine/math/vector.h"

class AICombatTask;
class AICommand;
class AIPlayer;
class AIResource;
class AISquad;
class AISquadTask;
class Entity;

// GetSquadCombatStatus's answers.
enum AISquadCombatStatus : int32_t
{
    SQUADCOMBAT_Fight = 0,
    SQUADCOMBAT_FallBack = 1,
    SQUADCOMBAT_Retreat = 2,
    SQUADCOMBAT_Reinforce = 3,
    SQUADCOMBAT_None = 4,
};

// ShouldSquadRetreat's answers; the scripts see the same names.
enum AIRetreatReason : int32_t
{
    RETREAT_BelowCapacity = 0,
    RETREAT_PinnedOrSuppressed = 1,
    RETREAT_NONE = 2,
};

// What falling back, retreating and reinforcing look at.
struct AISquadCombatLimits
{
    static constexpr int32_t kRecentAttackTicks = 30;
    // The simulation's squad state id of a retreat.
    static constexpr int32_t kRetreatStateID = 10;
    // An attackable entity nearer than this keeps a squad from retreating.
    static constexpr float kEnemyTooCloseDistance = 15.0f;
    // An unarmed squad this far from its base falls back.
    static constexpr float kUnarmedFallbackDistance = 20.0f;
    // The share of pinned squads around a pinned one that makes it retreat.
    static constexpr float kPinnedShare = 0.51f;
    // "battle_radius" of the tuning's "combat" table when it gives none.
    static constexpr float kDefaultBattleRadius = 50.0f;
    // Half the fallback cone's opening, radians (60 degrees).
    static constexpr float kFallbackConeAngle = 1.0472f;
    // A military point this near is no place to fall back to.
    static constexpr float kFallbackPointMinDistance = 15.0f;
};

// First match: no valid squad 4; in the simulation's retreat state 2; ShouldSquadRetreat gives
// a reason 2; ShouldSquadFallBack 1; IsSquadFighting 0; NeedsReinforcement(true, true) 3;
// else 4.
int32_t GetSquadCombatStatus(const AISquad* squad, AIPlayer& player, bool ignoreAggression);
// The squad can fight with the rating check and either its aggression is 1 (unless ignored) or
// it is engaged.
bool IsSquadFighting(const AISquad* squad, bool ignoreAggression);
// An AIRetreatReason: RETREAT_NONE unless the squad may retreat, the retreat test gives a
// reason and no attackable nearby entity stands within 15.
int32_t ShouldSquadRetreat(const AISquad* squad, AIPlayer& player);
bool ShouldSquadFallBack(const AISquad* squad, AIPlayer& player);
// Members over the loadout limit at most `capacity`, or the health fraction at most `health`;
// under melee attack both thresholds rise by a tenth of what is left to 1, and a loadout limit
// of 2 or less adds 0.1 to the capacity threshold. A limit of 0 never passes the capacity test.
bool IsSquadWeakened(const AISquad* squad, float capacity, float health);
// The same rule on the squad's numbers.
bool IsWeakenedBy(int32_t members, int32_t loadoutLimit, float healthFraction, float capacity,
                  float health, bool underMeleeAttack);
// The squad can be reinforced (with `withInProgress` a reinforcement under way counts); with
// `requireProgress` also a reinforcement is under way or the squad has not given up waiting.
bool NeedsReinforcement(const AISquad* squad, bool requireProgress, bool withInProgress);

// Where a squad falls back to: an armed squad away from its base falls back, in the cone
// toward its base, to the nearest squad of another task of `group`, else to the nearest
// friendly defender or military point, else (when it may retreat) to its retreat point; any
// other squad to the base position. Empty without a valid squad. `group` may be null.
Target ChooseFallbackTarget(const AISquad* squad, AIPlayer& player, const AISquadTask* task,
                            const std::vector<AICombatTask*>* group);
// The candidate lies in the fallback cone: non-zero x-z offset from `from`, within 60 degrees
// of the unit `homeDirection`.
bool IsInFallbackCone(const Math::Vector3f& from, const Math::Vector3f& homeDirection,
                      const Math::Vector3f& candidate);
// The nearest squad of the other tasks of the group (same task type, a friendly AI player, a
// valid squad) beyond its own weapon range from the squad and in the cone; false when none.
bool FindFallbackSquadInGroup(const AISquad& squad, AIPlayer& player, const AISquadTask* task,
                              const std::vector<AICombatTask*>& group,
                              const Math::Vector3f& homeDirection, Target& out);
// The nearest friendly military point farther than 15 and in the cone, or squad of an engaged
// defending combat task on such a point (as in the group search); false when none.
bool FindFallbackPoint(const AISquad& squad, AIPlayer& player, const AISquadTask* task,
                       const Math::Vector3f& homeDirection, Target& out);

// Over the tasks of the group of the task's type and AI player that hold a valid squad: all
// may retreat, and there is one.
bool AllGroupSquadsCanRetreat(const AISquadTask& task, const std::vector<AICombatTask*>& group);
// The squad has a retreat point (written to `out`) farther than `distance`.
bool IsRetreatPointFarther(const AISquad* squad, Target& out, float distance);
// The health fraction is below `fraction`; false without a valid squad.
bool IsSquadHealthBelow(const AISquad* squad, float fraction);
// The AI player's record of the entity: the AI squad of its squad, else its production queue,
// else its capture point; null when none.
AIResource* FindAIRecordOfEntity(const Entity* entity, const AIPlayer& player);
// Appends the command to `list`, behind an unload (toward the command's target when it has
// one) when the owner is a squad in a hold that must unload for this kind of order.
void AddUnloadBeforeCommand(const ConstOwnerPointer& owner, std::unique_ptr<AICommand> command,
                            std::vector<std::unique_ptr<AICommand>>& list);
