#pragma once

// The hand-out of free AI squads to one military target, as the squad registry's suggestion
// runs it: passes over the candidates (strongest first), each accepting the squads its
// predicate allows until their summed rating measures up to the forces at the target, and the
// undo of a target's hand-out. Nothing here keeps state; the functions change only the squads'
// military targets and the lists and rating of the context they are given.
//
// "Measures up": the time the forces at the target need to destroy the given squads over the
// time the squads need to destroy them reaches the host's "military_advanceRatingPercentage".
// A squad counts as far from the target at or beyond the tuning's battle radius; the target's
// recent deaths then count on top of its forces.

#include <cstdint>
#include <vector>

#include "game/gamemod/simulation/propertybags/aituninginfo.h"

class AIClassRating;
class AIPlayer;
class AISquad;
class AISquadRegistry;
class AIStatsMilitaryPoint;

// The context of one target's hand-out.
struct TargetAssignment
{
    AIPlayer* host = nullptr;
    AISquadRegistry* registry = nullptr;
    AIStatsMilitaryPoint* target = nullptr;
    float targetImportance = 0.0f;
    // The forces at the target, and its recent deaths as ranged damage.
    const AIClassRating* requirement = nullptr;
    const AIClassRating* extraRequirement = nullptr;
    // The requirement's strength (AIClassRating::Total).
    float requiredValue = 0.0f;
    // COMBAT_Attack (0) for an attack target, COMBAT_Defend (1) for a defend target.
    int32_t combatStyle = 0;
    // The free squads, strongest first, and those given to this target (not owned).
    std::vector<AISquad*>* available = nullptr;
    std::vector<AISquad*>* assigned = nullptr;
    // The summed rating of the given squads.
    AIClassRating* assignedRating = nullptr;
    float advanceThreshold = 0.0f;
};

// The answers of a pass.
enum AssignResult : int32_t
{
    ASSIGN_Met = 0,          // the target has enough; free squads remain
    ASSIGN_MetNoneLeft = 1,  // the target has enough; no free squad remains
    ASSIGN_NotMet = 2,       // not yet; free squads remain
    ASSIGN_RanOut = 3,       // not yet; no free squad remains
};

using AISquadPassPredicate = bool (*)(const AISquad& squad, const TargetAssignment& context);

// The squad's entry of the tuning's squad tactics; the default entry without a squad, a
// blueprint or a tuning.
const AITuningInfo::SquadTacticsInfo& GetAISquadTactics(const AISquad& squad);
// What orders the free squads, the larger first: the squad's tuning attack plus defend
// priority (a blueprint the tuning does not list counts 2).
float GetAISquadPriority(const AISquad& squad);
// Valid, its statistics valid, nobody unconscious, and (near only: within the battle radius)
// the context's required value above the outcome of a fight between the requirement (plus the
// extra one for a far squad) and the squad.
bool AISquadCanEngageTarget(const AISquad& squad, const TargetAssignment& context, bool nearOnly);

// The predicates of the passes, in the order the suggestion runs them.
// Its combat task fights for this very target (no distance or strength test).
bool IsAISquadOnTarget(const AISquad& squad, const TargetAssignment& context);
// Not held by a listed target of this style worth at least the importance less 10, and able
// to engage from within the battle radius.
bool CanAISquadJoinNearTarget(const AISquad& squad, const TargetAssignment& context);
// A combat task of this style only, the same 10-point rule, and able to engage from anywhere.
bool CanAISquadJoinTarget(const AISquad& squad, const TargetAssignment& context);
bool CanAISquadJoinTargetLastPass(const AISquad& squad, const TargetAssignment& context);

// One pass: walks the free squads, takes each not engaged in a fight that the predicate
// accepts (its military target set, its rating added, moved to the given squads) and answers
// as soon as the target has enough.
AssignResult AssignAISquadsToTarget(TargetAssignment& context, AISquadPassPredicate predicate);
// Gives the target's squads back: their military targets released, appended in order behind
// the free squads; the given squads and their rating emptied.
void ReleaseAssignedAISquads(TargetAssignment& context);
