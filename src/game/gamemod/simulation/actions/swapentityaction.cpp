/*
 * Resolves a blueprint name at load time and later swaps each entity of the target to that
 * blueprint through the world, finishing at once without a running state.
 */
#include "game/gamemod/simulation/actions/swapentityaction.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "game/gamemod/simulation/actions/core/blueprintnames.h"
#include "game/gamemod/simulation/actions/targetentities.h"

bool SwapEntityAction::Load(AttributesInterface& attributes)
{
    entityBlueprint = ReadNamedBlueprint(attributes, "entity_to_use", kMaxNameLength);
    return true;
}

bool SwapEntityAction::CheckTarget(const ConstOwnerPointer&, const Target& target) const
{
    // Execute relies on this test, so SwapEntity is not reached with a null blueprint.
    if (entityBlueprint == nullptr)
    {
        return false;
    }
    if (target.GetKind() == Target::TK_Entity)
    {
        return target.GetEntity() != nullptr;
    }
    const Squad* squad = target.GetKind() == Target::TK_Squad ? target.GetSquad() : nullptr;
    return squad != nullptr && !squad->GetMemberIDs().empty();
}

std::unique_ptr<Action> SwapEntityAction::Execute(const ConstOwnerPointer& owner,
                                                  const Target& target,
                                                  const ActionExecuteContext&) const
{
    if (g_World == nullptr || !CheckTarget(owner, target))
    {
        return nullptr;
    }
    const Squad* squad = target.GetKind() == Target::TK_Squad ? target.GetSquad() : nullptr;
    for (Entity* entity : GetTargetEntities(target))
    {
        // Members of a squad target all take the squad's player, even if an entity's own owner id
        // differs; only an entity target uses its own.
        const uint32_t player = squad != nullptr ? squad->GetOwnerID() : entity->GetOwnerID();
        g_World->SwapEntity(*entity, entityBlueprint, true, false, player, false, {0.0f, 0.0f});
    }
    return nullptr;
}
