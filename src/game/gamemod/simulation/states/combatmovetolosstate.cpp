/*
 * Limits the formation movement to members that cannot yet fire at the target, so a member drops
 * out of the claim once its line of fire is open. Entities newly added to the movement are
 * announced as game events that carry the same target's id.
 */
#include "game/gamemod/simulation/states/combatmovetolosstate.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/world.h"
#include "game/gamemod/simulation/combat/lineoffire.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/events/modgameevents.h"
#include "game/gamemod/simulation/extensions/combatext.h"

bool CombatMoveToLOSState::HasWorkFor(const Entity& member) const
{
    const Target& target = GetTarget();
    // A position target is refused before the line of fire is asked, and the base's own claim test
    // runs last.
    if (CombatExt::Of(member) == nullptr || !target.IsSet() ||
        target.GetKind() == Target::TK_Position || CheckLineOfFireFromEntity(&member, target))
    {
        return false;
    }
    return FormationMovementState::HasWorkFor(member);
}

void CombatMoveToLOSState::OnEntitiesAdded(const std::vector<uint32_t>& added)
{
    GameEventSys* events = GameEventSys::Instance();
    if (events == nullptr || g_World == nullptr)
    {
        return;
    }
    for (uint32_t id : added)
    {
        const Entity* entity = g_World->GetEntityFromID(id);
        // An id that no longer resolves to an entity gets no event.
        if (entity != nullptr)
        {
            events->SendEvent(EntityGameEvent(kGameEventMoveToLOS,
                                              g_World->GetPlayerFromID(entity->GetOwnerID()), id,
                                              GetTarget().GetObjectID()));
        }
    }
}
