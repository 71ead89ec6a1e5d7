#include "game/gamemod/simulation/states/squadstatemove.h"

#include <vector>

#include "engine/corvane/command/singletargetdata.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/entity/entitydynamics.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/modcommandids.h"

namespace
{
// The dynamics of each member that still exists, in member order; null for a member that
// does not move.
std::vector<EntityDynamics*> MemberDynamics(const Squad& squad)
{
    std::vector<EntityDynamics*> dynamics;
    if (g_World == nullptr)
    {
        return dynamics;
    }
    for (uint32_t id : squad.GetMemberIDs())
    {
        const Entity* entity = g_World->GetEntityFromID(id);
        if (entity != nullptr && entity->GetController() != nullptr)
        {
            dynamics.push_back(entity->GetController()->GetDynamics());
        }
    }
    return dynamics;
}
}  // namespace

SquadStateMove::SquadStateMove(SquadController& controller)
    : ModSquadState(controller, kStateID, "SquadStateMove")
{
    AddInternalState(
        IS_Moving, 0, IK_Plain, [this](const Event& event) { return OnMoving(event); }, "Moving");
}

std::unique_ptr<BaseState> SquadStateMove::Create(SquadController& controller)
{
    return std::make_unique<SquadStateMove>(controller);
}

bool SquadStateMove::AcceptsCommand(const WorldCommand* command) const
{
    SingleTargetData data;
    return command != nullptr && command->GetCommandID() == SCMD_Move &&
           SingleTargetData::Read(*command, data) && data.GetTarget().IsSet();
}

void SquadStateMove::Enter(const WorldCommand* command)
{
    SingleTargetData data;
    if (command != nullptr && SingleTargetData::Read(*command, data))
    {
        m_target = data.GetTarget();
        m_stopDistance = 0.0f;
        m_approachDistance = 0.0f;
        m_flag = false;
    }
    BaseState::Enter(command);
}

bool SquadStateMove::HandleCommand(const WorldCommand& command, bool queued)
{
    // A queued move waits for this one to end.
    if (queued || !AcceptsCommand(&command))
    {
        return false;
    }
    SingleTargetData data;
    SingleTargetData::Read(command, data);
    m_target = data.GetTarget();
    OrderMembers();
    return true;
}

int32_t SquadStateMove::Start(const Target& target, float stopDistance, float approachDistance,
                              bool flag)
{
    m_target = target;
    m_stopDistance = stopDistance;
    m_approachDistance = approachDistance;
    m_flag = flag;
    BaseState::Enter(nullptr);
    return GetCurrentState();
}

int32_t SquadStateMove::OnMoving(const Event& event)
{
    switch (event.type)
    {
        case SEV_Enter:
            if (!m_target.IsSet())
            {
                return END_STATE;
            }
            OrderMembers();
            return NO_TRANSITION;
        case SEV_Update:
            return AnyMemberMoving() ? NO_TRANSITION : END_STATE;
        case SEV_ExitRequested:
            return END_STATE;
        case SEV_Exit:
            // Left before every member arrived: the rest stand where they are.
            if (AnyMemberMoving())
            {
                StopMembers();
            }
            return NO_TRANSITION;
        default:
            return NO_TRANSITION;
    }
}

void SquadStateMove::OrderMembers()
{
    if (g_World == nullptr)
    {
        return;
    }
    const Squad& squad = GetSquad();
    std::vector<const Entity*> members;
    Math::Vector3f centre{0.0f, 0.0f, 0.0f};
    for (uint32_t id : squad.GetMemberIDs())
    {
        if (const Entity* entity = g_World->GetEntityFromID(id))
        {
            members.push_back(entity);
            centre.x += entity->GetPosition().x;
            centre.z += entity->GetPosition().z;
        }
    }
    if (members.empty())
    {
        return;
    }
    const float count = static_cast<float>(members.size());
    centre.x /= count;
    centre.z /= count;
    const Math::Vector3f goal = m_target.GetPosition();
    for (const Entity* entity : members)
    {
        EntityDynamics* dynamics =
            entity->GetController() != nullptr ? entity->GetController()->GetDynamics() : nullptr;
        if (dynamics == nullptr)
        {
            continue;
        }
        Target place;
        place.SetPosition({goal.x + entity->GetPosition().x - centre.x, goal.y,
                           goal.z + entity->GetPosition().z - centre.z});
        dynamics->RequestMove(place);
    }
}

void SquadStateMove::StopMembers()
{
    for (EntityDynamics* dynamics : MemberDynamics(GetSquad()))
    {
        if (dynamics != nullptr)
        {
            dynamics->ResetMovement();
        }
    }
}

bool SquadStateMove::AnyMemberMoving() const
{
    for (const EntityDynamics* dynamics : MemberDynamics(GetSquad()))
    {
        if (dynamics != nullptr && dynamics->GetMoveResult() == EntityDynamics::MR_Moving)
        {
            return true;
        }
    }
    return false;
}

void SquadStateMove::GetStateSyncValues(CRCBlock& block) const
{
    static const Dictionary::Key s_stop = keyedCRCEntry::s_dictionary.GetKey("StopDistance");
    static const Dictionary::Key s_approach =
        keyedCRCEntry::s_dictionary.GetKey("ApproachDistance");
    static const Dictionary::Key s_flag = keyedCRCEntry::s_dictionary.GetKey("Flag");
    m_target.GetSyncToken(block);
    AddCRCValue(block, s_stop, m_stopDistance);
    AddCRCValue(block, s_approach, m_approachDistance);
    AddCRCValue(block, s_flag, m_flag);
}
