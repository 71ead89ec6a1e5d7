#include "game/gamemod/simulation/actions/teleportaction.h"

#include <string>

#include "engine/base/asciicase.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/entity/entitydynamics.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/debug/content.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/extensions/squadcombatbehaviourext.h"
#include "game/gamemod/simulation/hold/holdqueries.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"

namespace
{
constexpr size_t kMaxTypeLength = 63;

bool HasPosition(const Target& target)
{
    const Target::Kind kind = target.GetKind();
    return kind != Target::TK_None && kind != Target::TK_Direction && kind != Target::TK_Player;
}

bool TeleportEntity(Entity& entity, const Math::Vector3f& position)
{
    if (IsEntityStructure(&entity) ||
        (entity.GetBlueprint() != nullptr && QueryImpassExtInfo(*entity.GetBlueprint()) != nullptr))
    {
        return false;
    }
    EntityController* controller = entity.GetController();
    if (EntityDynamics* dynamics = controller != nullptr ? controller->GetDynamics() : nullptr)
    {
        dynamics->RequestTeleport({position.x, position.z}, true);
    }
    else
    {
        entity.SetPosition(position);
    }
    return true;
}
}  // namespace

bool TeleportAction::Load(AttributesInterface& attributes)
{
    std::string type;
    prop::GetStringWithDefault(attributes, "teleport_action_type", "", kMaxTypeLength, type);
    if (base::EqualsNoCase(type, "target_to_original_target"))
    {
        mode = TM_TargetToOriginalTarget;
    }
    else if (base::EqualsNoCase(type, "executer_to_target"))
    {
        mode = TM_ExecuterToTarget;
    }
    else
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                              attributes.GetRelativeName().c_str(),
                              "Invalid teleport action type %s", type.c_str());
        mode = TM_TargetToOriginalTarget;
    }
    return true;
}

bool TeleportAction::CheckTarget(const ConstOwnerPointer&, const Target& target) const
{
    return CanTeleport(target);
}

std::unique_ptr<Action> TeleportAction::Execute(const ConstOwnerPointer& owner,
                                                const Target& target,
                                                const ActionExecuteContext& context) const
{
    if (mode == TM_ExecuterToTarget)
    {
        TeleportTarget(OwnerAsTarget(owner), target);
    }
    else if (target.GetKind() == Target::TK_Squad && target.GetSquad() != nullptr &&
             HasPosition(context.GetFirstTarget()))
    {
        TeleportTarget(target, context.GetFirstTarget());
    }
    return nullptr;
}

bool CanTeleport(const Target& what)
{
    switch (what.GetKind())
    {
        case Target::TK_Position:
            return true;
        case Target::TK_Entity:
            return !IsEntitySquadInHold(what.GetEntity());
        case Target::TK_Squad:
            return !IsSquadInHold(what.GetSquad()) &&
                   FindSharedHoldOwner(what.GetSquad()) == nullptr;
        default:
            return false;
    }
}

bool TeleportTarget(const Target& what, const Target& where)
{
    if (!CanTeleport(what) || !HasPosition(where) || g_World == nullptr)
    {
        return false;
    }
    const Math::Vector3f position = where.GetPosition();
    if (Entity* entity = what.GetEntity())
    {
        return TeleportEntity(*entity, position);
    }
    const Squad* squad = what.GetSquad();
    if (squad == nullptr)
    {
        return false;
    }
    // A teleport counts as a jump: the melee history starts again.
    if (SquadCombatBehaviourExt* behaviour = GetSquadCombatBehaviourExt(squad))
    {
        behaviour->RecordJump();
    }
    bool moved = false;
    for (const uint32_t id : squad->GetMemberIDs())
    {
        Entity* member = g_World->GetEntityFromID(id);
        EntityController* controller = member != nullptr ? member->GetController() : nullptr;
        if (EntityDynamics* dynamics = controller != nullptr ? controller->GetDynamics() : nullptr)
        {
            dynamics->RequestTeleport({position.x, position.z}, true);
            moved = true;
        }
    }
    return moved;
}
