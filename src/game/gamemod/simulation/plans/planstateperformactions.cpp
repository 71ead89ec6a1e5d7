/*
 * Turns the configured target kind into a list of targets, then runs the action list once for each
 * of them with the squad as owner. Everyone present is completed in the same update. For kinds
 * other than the executing entities, m_executed then closes the step to later arrivals through
 * AcceptsEntity.
 */
#include "game/gamemod/simulation/plans/planstateperformactions.h"

#include "engine/corvane/command/worldcommandreadstream.h"
#include "engine/corvane/command/worldcommandwritestream.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/target/ownerpointer.h"
#include "engine/corvane/target/target.h"
#include "game/gamemod/simulation/plans/squadplanprocessor.h"
#include "game/gamemod/simulation/propertybags/squadplanstepinfos.h"
#include "game/gamemod/simulation/states/entitygrouporders.h"

namespace
{
constexpr uint32_t kExecuteFlags = 3;

bool IsAlive(const Entity& entity)
{
    return entity.HasEntityFlag(Entity::EF_Alive);
}
}  // namespace

bool PlanStatePerformActions::AcceptsEntity(const Entity& /*entity*/) const
{
    // The flag stays false when the step acts on each member, so that kind goes on accepting
    // entities for the whole phase.
    return !m_executed;
}

void PlanStatePerformActions::Update()
{
    const std::vector<Entity*> current = GetCurrentEntityPointers();
    // Without this return, an update before the first arrival would run the actions and use up the
    // single execution.
    if (current.empty())
    {
        return;
    }
    const auto& info = InfoAs<PlanStatePerformActionsInfo>();
    SquadPlanProcessor& plan = GetProcessor();
    std::vector<Target> targets;
    switch (info.targetKind)
    {
        case PlanStatePerformActionsInfo::TK_PlanTargetPos:
        {
            // A fresh target holding just the position, so the actions get the place and not the
            // entity or squad the plan may be aimed at.
            Target position;
            position.SetPosition(plan.GetTarget().GetPosition());
            targets.push_back(position);
            break;
        }
        // One target per living member: three arrivals with one dead give two runs of the action
        // list. The dead one is still completed below.
        case PlanStatePerformActionsInfo::TK_ExecutingEntities:
            for (const Entity* entity : current)
            {
                if (IsAlive(*entity))
                {
                    Target target;
                    target.SetEntity(*entity);
                    targets.push_back(target);
                }
            }
            break;
        case PlanStatePerformActionsInfo::TK_ExecutingSquad:
        {
            Target squad;
            squad.SetSquad(plan.GetSquad());
            targets.push_back(squad);
            break;
        }
        case PlanStatePerformActionsInfo::TK_ExecutingSquadLeader:
        {
            const Entity* leader = FindLeaderEntityInGroup(plan.GetSquad());
            // The leader counts only if it is alive and currently in this step, not merely a
            // member of the squad.
            if (leader != nullptr && HasCurrentEntity(leader->GetID()) && IsAlive(*leader))
            {
                Target target;
                target.SetEntity(*leader);
                targets.push_back(target);
            }
            break;
        }
        default:
            targets.push_back(plan.GetTarget());
            break;
    }
    const ConstOwnerPointer owner(&plan.GetSquad());
    // The list is complete before the first action runs, so the alive checks above all see the
    // state from before the actions.
    for (const Target& target : targets)
    {
        ExecuteActionList(DefaultActionExecuteContext(), info.actions, owner, target,
                          kExecuteFlags);
    }
    CompleteEntities(GetCurrentEntities());
    if (info.targetKind != PlanStatePerformActionsInfo::TK_ExecutingEntities)
    {
        m_executed = true;
    }
}

void PlanStatePerformActions::SaveTo(WorldCommandWriteStream& stream) const
{
    // Saved so that a step that has already acted does not act again after loading.
    stream.Transfer(m_executed);
}

void PlanStatePerformActions::LoadFrom(WorldCommandReadStream& stream)
{
    stream.Transfer(m_executed);
}
