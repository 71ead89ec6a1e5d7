/*
 * Chooses squads from a list of available ones for a single target until their combined rating
 * meets its requirement. AssignAISquadsToTarget makes one pass with a predicate that decides who
 * may join, and moves accepted squads from the available list to the assigned one. The context
 * carries both lists and the summed rating, so successive passes build on each other until
 * ReleaseAssignedAISquads undoes them. Being assigned only sets a squad's military target; no task
 * is given here.
 */
#include "game/gamemod/ai/aisquadassignment.h"

#include <algorithm>

#include "engine/corvane/squad/squad.h"
#include "game/gamemod/ai/aiclassrating.h"
#include "game/gamemod/ai/aicombattask.h"
#include "game/gamemod/ai/aiplayer.h"
#include "game/gamemod/ai/aisquad.h"
#include "game/gamemod/ai/aisquadcombatstatus.h"
#include "game/gamemod/ai/aisquadregistry.h"
#include "game/gamemod/ai/aistatsmilitarypoint.h"
#include "game/gamemod/ai/aistatssquad.h"
#include "game/gamemod/ai/aitask.h"
#include "game/gamemod/simulation/propertybags/aituninginfo.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/queries/squadleaderqueries.h"

namespace
{
// A target listed this close to the new one (or above it) keeps the squads fighting for it.
constexpr float kKeepTargetMargin = 10.0f;

// Falls back to 50 without a tuning.
float BattleRadius()
{
    const AITuningInfo* tuning = GetAITuningInfo();
    return tuning != nullptr ? tuning->battleRadius : 50.0f;
}

// Not in a fight (the passes take only such squads); without a host none is.
bool IsFreeOfFights(const AISquad& squad, AIPlayer* host)
{
    return host == nullptr || GetSquadCombatStatus(&squad, *host, false) == SQUADCOMBAT_None;
}

// Null when the squad has no task or one of another type, which callers read as not being bound to
// a combat target.
const AICombatTask* CombatTaskOf(const AISquad& squad)
{
    const AITask* task = squad.GetTask();
    return task != nullptr && task->GetTaskType() == AITask::TASK_Combat
               ? dynamic_cast<const AICombatTask*>(task)
               : nullptr;
}

bool IsFar(const AISquad& squad, const AIStatsMilitaryPoint& target)
{
    const Squad* simSquad = squad.GetSquad();
    if (simSquad == nullptr)
    {
        // A squad without a position counts as far, so near-only passes reject it.
        return true;
    }
    const float radius = BattleRadius();
    // Compares squares to avoid a root. The edge counts as far: with a radius of 50, a distance of
    // 50 is far and 49 is near.
    return Math::LengthSq(target.GetPosition() - GetSquadPosition(*simSquad)) >= radius * radius;
}

// The squad's combat target is listed among the targets of the context's style, worth at
// least the new target's importance less the margin: it stays there.
bool KeepsCurrentTarget(const AICombatTask& task, const TargetAssignment& context)
{
    const AIStatsMilitaryPoint* current = task.GetTarget();
    if (current == nullptr || !current->IsValid() || context.registry == nullptr)
    {
        return false;
    }
    const uint32_t kind = context.combatStyle == 0 ? AISquadRegistry::MTARGET_Attack
                                                   : AISquadRegistry::MTARGET_Defend;
    const MilitaryTarget* listed = context.registry->FindTargetForPoint(kind, current);
    // With the margin of 10, a current target worth 42 holds its squads against a new one worth
    // 50, since 52 >= 50; one worth 35 lets them go. A target missing from the list holds nobody.
    return listed != nullptr && listed->importance + kKeepTargetMargin >= context.targetImportance;
}
}  // namespace

const AITuningInfo::SquadTacticsInfo& GetAISquadTactics(const AISquad& squad)
{
    static const AITuningInfo::SquadTacticsInfo kDefault;
    const Squad* simSquad = squad.GetSquad();
    const AITuningInfo* tuning = GetAITuningInfo();
    if (simSquad == nullptr || simSquad->GetBlueprint() == nullptr || tuning == nullptr)
    {
        return kDefault;
    }
    return tuning->GetSquadTacticsInfo(*simSquad->GetBlueprint());
}

// An invalid record gets the default entry's sum here, whereas AISquad::GetCombatPriority returns
// 0 for it.
float GetAISquadPriority(const AISquad& squad)
{
    const AITuningInfo::SquadTacticsInfo& tactics = GetAISquadTactics(squad);
    return tactics.attackPriority + tactics.defendPriority;
}

bool AISquadCanEngageTarget(const AISquad& squad, const TargetAssignment& context, bool nearOnly)
{
    const AIStatsSquad* stats = squad.GetStats();
    if (!squad.IsValid() || stats == nullptr || !stats->IsValid() ||
        IsAnySquadMemberUnconscious(squad.GetSquad()) || context.target == nullptr)
    {
        return false;
    }
    const bool far = IsFar(squad, *context.target);
    if (nearOnly && far)
    {
        return false;
    }
    // Works on a copy, so the extra requirement for a far squad does not leak into the shared
    // context. The context must supply requirement, and extraRequirement too for far squads.
    AIClassRating required = *context.requirement;
    if (far)
    {
        required.Add(*context.extraRequirement);
    }
    // The comparison is strict: an outcome equal to requiredValue fails.
    return context.requiredValue > GetCombatOutcome(required, stats->GetRating());
}

// Looks at the target of the squad's combat task, not at the military target that an assignment
// sets.
bool IsAISquadOnTarget(const AISquad& squad, const TargetAssignment& context)
{
    const AICombatTask* task = CombatTaskOf(squad);
    return task != nullptr && context.target != nullptr && task->GetTarget() == context.target;
}

// The combat style is not compared here, so a nearby squad may switch between attack and defence
// if its current target does not hold it.
bool CanAISquadJoinNearTarget(const AISquad& squad, const TargetAssignment& context)
{
    const AICombatTask* task = CombatTaskOf(squad);
    if (task != nullptr && KeepsCurrentTarget(*task, context))
    {
        return false;
    }
    return AISquadCanEngageTarget(squad, context, true);
}

bool CanAISquadJoinTarget(const AISquad& squad, const TargetAssignment& context)
{
    if (const AICombatTask* task = CombatTaskOf(squad))
    {
        // A squad on a combat task of the other style is turned down at any distance; one without
        // a combat task goes straight to the rating test.
        if (task->GetCombatType() != context.combatStyle || KeepsCurrentTarget(*task, context))
        {
            return false;
        }
    }
    return AISquadCanEngageTarget(squad, context, false);
}

bool CanAISquadJoinTargetLastPass(const AISquad& squad, const TargetAssignment& context)
{
    return CanAISquadJoinTarget(squad, context);
}

// Squads are taken in list order, so the caller's ordering decides who goes first. The threshold
// is tested only after a squad joins: a pass that adds nobody returns ASSIGN_NotMet, or
// ASSIGN_RanOut for an empty list, whatever rating earlier passes gathered.
AssignResult AssignAISquadsToTarget(TargetAssignment& context, AISquadPassPredicate predicate)
{
    std::vector<AISquad*>& available = *context.available;
    size_t index = 0;
    while (index < available.size())
    {
        AISquad* squad = available[index];
        if (!IsFreeOfFights(*squad, context.host) || !predicate(*squad, context))
        {
            ++index;
            continue;
        }
        squad->SetMilitaryTarget(context.target);
        if (const AIStatsSquad* stats = squad->GetStats())
        {
            context.assignedRating->Add(stats->GetRating());
        }
        context.assigned->push_back(squad);
        // The next squad slides into this index, so it is not advanced; doing so would skip one.
        available.erase(available.begin() + static_cast<std::ptrdiff_t>(index));

        AIClassRating required = *context.requirement;
        // The distance of the squad just added alone decides whether the extra requirement counts
        // in this test.
        if (IsFar(*squad, *context.target))
        {
            required.Add(*context.extraRequirement);
        }
        if (GetCombatRatio(*context.assignedRating, required) >= context.advanceThreshold)
        {
            return available.empty() ? ASSIGN_MetNoneLeft : ASSIGN_Met;
        }
    }
    return available.empty() ? ASSIGN_RanOut : ASSIGN_NotMet;
}

// Squads return to the end of the available list, so its earlier order is not restored. The two
// lists must be separate vectors, because one grows while the other is being walked.
void ReleaseAssignedAISquads(TargetAssignment& context)
{
    for (AISquad* squad : *context.assigned)
    {
        squad->ReleaseMilitaryTarget();
        context.available->push_back(squad);
    }
    context.assigned->clear();
    context.assignedRating->Clear();
}
