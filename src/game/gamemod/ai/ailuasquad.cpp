/*
 * Answers script questions about AI squads, plain squads and entities by reading the simulation
 * and the squad's current AI task. The functions keep no state between calls. Those that take an
 * AI squad first resolve it to its game squad, and a handle that leads to none ends in a neutral
 * answer instead of an error. Two of them also change something: one sets a squad's aggression,
 * the other can fill an entity group. Register ties each function to its script name, and that
 * name is what scripts depend on.
 */
#include "game/gamemod/ai/ailuasquad.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/vesk/corvaneparmtraits.h"
#include "engine/corvane/world.h"
#include "engine/velloc/lualibrary.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/ai/aicombattask.h"
#include "game/gamemod/ai/ailuautil.h"
#include "game/gamemod/ai/aisquad.h"
#include "game/gamemod/ai/aistatsmilitarypoint.h"
#include "game/gamemod/ai/aistatssquad.h"
#include "game/gamemod/ai/aitask.h"
#include "game/gamemod/mod/groupmanagerbase.h"
#include "game/gamemod/scripting/gameparmtraits.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/extensions/squadcombatbehaviourext.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/queries/squadleaderqueries.h"
#include "game/gamemod/simulation/queries/squadscanrecord.h"
#include "game/gamemod/simulation/states/meleeopponents.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
// With no world the tick reads as 0, so callers need no check of their own.
uint32_t Now()
{
    return g_World != nullptr ? g_World->GetTick() : 0u;
}

// The squad of a valid AI squad, else null.
const Squad* SimSquadOf(const AISquadArg& squad)
{
    // A non-null result also proves that squad.squad is non-null, which is why callers use that
    // pointer straight after this test.
    return squad.squad != nullptr ? squad.squad->GetSquad() : nullptr;
}

// The task of a valid AI squad, else null.
const AITask* TaskOf(const AISquadArg& squad)
{
    return SimSquadOf(squad) != nullptr ? squad.squad->GetTask() : nullptr;
}

// A recorded tick (-1 none) no more than `ticks` before now.
bool IsRecentTick(int32_t tick, unsigned ticks)
{
    // The -1 test must come first: cast to unsigned, -1 would give an age of now + 1, so at tick 3
    // a squad never attacked would seem attacked 4 ticks ago. The limit is inclusive: at tick 100,
    // a record of 95 passes for 5 ticks but not for 4. A tick later than now wraps to a huge age.
    return tick != -1 && Now() - static_cast<uint32_t>(tick) <= ticks;
}

Squad* ConvertToSimSquad(AISquadArg squad)
{
    // The helpers hand out const squads, while the binding returns a mutable one to the script,
    // hence the cast.
    return const_cast<Squad*>(SimSquadOf(squad));
}

const PropertyBagGroup* ConvertToPBG(AISquadArg squad)
{
    const Squad* simSquad = SimSquadOf(squad);
    return simSquad != nullptr ? simSquad->GetBlueprint() : nullptr;
}

// Asks the task's current state for a position first and falls back to where the squad stands.
Math::Vector3f GetAnchorPos(AISquadArg squad)
{
    const Squad* simSquad = SimSquadOf(squad);
    if (simSquad == nullptr)
    {
        return {};
    }
    // The state's callback takes a mutable task, so the const that GetTask gives is cast away
    // here.
    auto* task = const_cast<AITask*>(squad.squad->GetTask());
    const AITaskState::Record* state = task != nullptr ? task->GetCurrentRecord() : nullptr;
    Math::Vector3f anchor;
    // Three things can be missing: the record, its callback, or a position from the callback,
    // which then returns false. In each case the anchor is dropped and the squad's own position is
    // used.
    if (state != nullptr && state->getTargetPosition &&
        state->getTargetPosition(*task, squad.squad, anchor))
    {
        return anchor;
    }
    return GetSquadPosition(*simSquad);
}

bool IsInMeleeStance(AISquadArg squad)
{
    const Squad* simSquad = SimSquadOf(squad);
    return simSquad != nullptr && IsSquadInMeleeStance(simSquad);
}

bool IsUnderMeleeAttack(AISquadArg squad)
{
    const Squad* simSquad = SimSquadOf(squad);
    return simSquad != nullptr && IsSquadUnderMeleeAttack(simSquad);
}

bool HasFiredWeapon(AISquadArg squad, unsigned ticks)
{
    return SimSquadOf(squad) != nullptr && squad.squad->HasFiredWeapon(ticks);
}

bool HasBeenAttacked(AISquadArg squad, unsigned ticks)
{
    // The attack time is read through the squad's statistics record, which has its own validity
    // and its own squad pointer, so both are checked again after the AI squad itself.
    const AIStatsSquad* stats = SimSquadOf(squad) != nullptr ? squad.squad->GetStats() : nullptr;
    const Squad* simSquad = stats != nullptr && stats->IsValid() ? stats->GetSquad() : nullptr;
    const SquadCombatBehaviourExt* behaviour = QuerySquadExt6(simSquad);
    // The tick comes from the squad's behaviour extension; a squad without one counts as not
    // attacked.
    return behaviour != nullptr && IsRecentTick(behaviour->GetLastBeAttackedTime(), ticks);
}

long GetCloseAlliedEntitiesCount(AISquadArg squad)
{
    const Squad* simSquad = SimSquadOf(squad);
    const SquadScanRecord* scan = simSquad != nullptr ? SquadScanRecord::Of(*simSquad) : nullptr;
    // Counts the ids in the scan record as they stand; no new search is made here. A squad without
    // a record has 0.
    return scan != nullptr ? static_cast<long>(scan->GetCloseAllies().GetIDs().size()) : 0;
}

bool InTaskOfType(const AISquadArg& squad, int32_t type)
{
    const AITask* task = TaskOf(squad);
    // A squad without a task is in no task, whatever type is asked for.
    return task != nullptr && task->GetTaskType() == type;
}

bool InCombatTask(AISquadArg squad)
{
    return InTaskOfType(squad, AITask::TASK_Combat);
}

bool InCaptureTask(AISquadArg squad)
{
    return InTaskOfType(squad, AITask::TASK_Capture);
}

Math::Vector3f GetCombatTaskTargetPosition(AISquadArg squad)
{
    // The cast gives null for a missing task as well as for one of another class, so the single
    // target test below covers no squad, no task, no combat task and no target.
    const auto* task = dynamic_cast<const AICombatTask*>(TaskOf(squad));
    const AIStatsMilitaryPoint* target = task != nullptr ? task->GetTarget() : nullptr;
    if (target == nullptr)
    {
        return {AILuaSquad::kNoPosition, AILuaSquad::kNoPosition, AILuaSquad::kNoPosition};
    }
    return target->GetPosition();
}

float GetCaptureTaskCaptureProgress(AISquadArg)
{
    // No task captures a point yet (capturing arrives with the capture tasks): every squad
    // gets the answer of one without a capture task.
    return -1.0f;
}

float GetAggression(AISquadArg squad)
{
    return SimSquadOf(squad) != nullptr ? squad.squad->GetAggression() : 0.0f;
}

void SetAggression(AISquadArg squad, float aggression)
{
    if (SimSquadOf(squad) != nullptr)
    {
        squad.squad->SetAggression(aggression);
    }
}

bool IsPosWithinDistOfAttackTarget(AISquadArg squad, Math::Vector3f position, float distance)
{
    const Squad* simSquad = SimSquadOf(squad);
    if (simSquad == nullptr || g_World == nullptr)
    {
        return false;
    }
    // Squared lengths are compared, which saves a square root. The test is strict: with a distance
    // of 5 the limit is 25, and a target offset by (3, 0, 4) has exactly 25 and does not count.
    const float limitSq = distance * distance;
    for (const uint32_t id : simSquad->GetMemberIDs())
    {
        const CombatExt* combat = QueryEntityExt6(g_World->GetEntityFromID(id));
        if (combat == nullptr)
        {
            // A member without a combat extension has no target; the others may still have one.
            continue;
        }
        const Target target = combat->GetTarget();
        if (target.IsSet() && Math::LengthSq(target.GetPosition() - position) < limitSq)
        {
            return true;
        }
    }
    return false;
}

bool IsVehicle(Squad* squad)
{
    // The count must be tested before front() is called below, as front() of an empty list is
    // undefined.
    if (squad == nullptr || squad->GetMemberCount() == 0 || g_World == nullptr)
    {
        return false;
    }
    // The first member speaks for the whole squad; mixed squads are not looked at further.
    const Entity* first = g_World->GetEntityFromID(squad->GetMemberIDs().front());
    if (first == nullptr || first->GetSquadID() == Squad::InvalidID)
    {
        return false;
    }
    const PropertyBagGroup* blueprint = first->GetBlueprint();
    // Without a blueprint neither extension can be found, so the answer is true.
    return blueprint == nullptr || (QueryPostureExtInfo(*blueprint) == nullptr &&
                                    QueryStructureExtInfo(*blueprint) == nullptr);
}

// Walks the members in list order and returns the first target that leads to a squad, so members
// fighting different squads give the earliest member's.
Squad* GetAnySquadCombatTarget(Squad* squad)
{
    if (squad == nullptr || g_World == nullptr)
    {
        return nullptr;
    }
    for (const uint32_t id : squad->GetMemberIDs())
    {
        const CombatExt* combat = QueryEntityExt6(g_World->GetEntityFromID(id));
        if (combat == nullptr)
        {
            continue;
        }
        const Target target = combat->GetTarget();
        // A squad target is the answer itself; an entity target is traced to the squad it belongs
        // to.
        if (target.GetKind() == Target::TK_Squad && target.GetSquad() != nullptr)
        {
            return target.GetSquad();
        }
        if (target.GetKind() == Target::TK_Entity && target.GetEntity() != nullptr &&
            target.GetEntity()->GetSquadID() != Squad::InvalidID)
        {
            // The id may no longer lead to a squad; the search then goes on with the next member.
            if (Squad* targetSquad = g_World->GetSquadFromID(target.GetEntity()->GetSquadID()))
            {
                return targetSquad;
            }
        }
    }
    return nullptr;
}

bool IsStructure(Entity* entity)
{
    return entity != nullptr && entity->GetBlueprint() != nullptr &&
           QueryStructureExtInfo(*entity->GetBlueprint()) != nullptr;
}

// Takes the raw stack value, so an argument that is no entity group is not refused: the points are
// still counted and returned.
int GetCapturePoints(LuaBinding::StackVar group)
{
    if (g_World == nullptr)
    {
        return 0;
    }
    // The ids are gathered before the argument is read, because the count is needed either way.
    std::vector<uint32_t> points;
    for (const Entity* entity : g_World->GetEntitiesInIdOrder())
    {
        if (entity->GetBlueprint() != nullptr &&
            QueryStrategicPointExtInfo(*entity->GetBlueprint()) != nullptr)
        {
            points.push_back(entity->GetID());
        }
    }
    EGroupRef target;
    // Pop reports whether the argument is a group; only then are the points added.
    if (LuaBinding::ParmTraits<EGroupRef>::Pop(target, group.state, group.index))
    {
        for (const uint32_t id : points)
        {
            target.group->Add(id);
        }
    }
    return static_cast<int>(points.size());
}
}  // namespace

namespace AILuaSquad
{
void Register(LuaLibrary& library, Velloc& state)
{
    // A generic lambda, so functions of any signature can be bound in the same way.
    const auto bind = [&](const char* name, auto function)
    { library.StoreLuaBindingObj(state, LuaBinding::Bind(state, name, function)); };
    bind("AISquad_ConvertToSimSquad", &ConvertToSimSquad);
    bind("AISquad_ConvertToPBG", &ConvertToPBG);
    bind("AISquad_GetAnchorPos", &GetAnchorPos);
    bind("AISquad_IsInMeleeStance", &IsInMeleeStance);
    bind("AISquad_IsUnderMeleeAttack", &IsUnderMeleeAttack);
    bind("AISquad_HasFiredWeapon", &HasFiredWeapon);
    bind("AISquad_HasBeenAttacked", &HasBeenAttacked);
    bind("AISquad_GetCloseAlliedEntitiesCount", &GetCloseAlliedEntitiesCount);
    bind("AISquad_InCombatTask", &InCombatTask);
    bind("AISquad_InCaptureTask", &InCaptureTask);
    bind("AISquad_GetCombatTask_TargetPosition", &GetCombatTaskTargetPosition);
    bind("AISquad_GetCaptureTask_CaptureProgress", &GetCaptureTaskCaptureProgress);
    bind("AISquad_GetAggression", &GetAggression);
    bind("AISquad_SetAggression", &SetAggression);
    bind("AISquad_IsPosWithinDistOfAttackTarget", &IsPosWithinDistOfAttackTarget);
    bind("SquadQuery_IsVehicle", &IsVehicle);
    bind("SquadQuery_GetAnySquadCombatTarget", &GetAnySquadCombatTarget);
    bind("EntityQuery_IsStructure", &IsStructure);
    bind("EntityQuery_GetCapturePoints", &GetCapturePoints);
}
}  // namespace AILuaSquad
