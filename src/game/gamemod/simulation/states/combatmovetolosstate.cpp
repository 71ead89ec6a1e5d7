#include "game/gamemod/simulation/states/combatmovetolosstate.h"

#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/lineoffire.h"

bool CombatMoveToLOSState::HasWorkFor(const Entity& member) const
{
    const Target& target = GetTarget();
    if (CombatExt::Of(member) == nullptr || !target.IsSet() ||
        target.GetKind() == Target::TK_Position || CheckLineOfFireFromEntity(&member, target))
    {
        return false;
    }
    return FormationMovementState::HasWorkFor(member);
}
