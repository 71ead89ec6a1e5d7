/*
 * Gives callers one plain list to loop over, whether the target names a single entity or a squad.
 */
#include "game/gamemod/simulation/actions/targetentities.h"

#include "engine/corvane/target/target.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"

std::vector<Entity*> GetTargetEntities(const Target& target)
{
    switch (target.GetKind())
    {
        case Target::TK_Entity:
            if (Entity* entity = target.GetEntity())
            {
                return {entity};
            }
            // An entity that is gone yields an empty list, never a null element.
            return {};
        case Target::TK_Squad:
            return GetSquadMembers(target.GetSquad(), false);
        default:
            return {};
    }
}
