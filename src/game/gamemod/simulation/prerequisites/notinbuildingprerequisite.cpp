/*
 * Tests that the owner is not inside a hold by finding one squad to stand for it and asking
 * PrerequisiteOwnerQueries about that squad. A squad owner supplies it directly; for a player it
 * is searched for among the world's entities. If the search finds none, a separate query about the
 * player's hero decides.
 */
#include "game/gamemod/simulation/prerequisites/notinbuildingprerequisite.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "game/gamemod/simulation/prerequisites/prerequisiteownerqueries.h"

NotInBuildingPrerequisite::NotInBuildingPrerequisite(const AttributesInterface&) {}

bool NotInBuildingPrerequisite::IsSatisfiedByRecord(const PrerequisiteRecord&, int32_t,
                                                    std::vector<LocString>*) const
{
    return true;
}

bool NotInBuildingPrerequisite::IsSatisfiedByOwner(const ConstOwnerPointer& owner,
                                                   const PropertyBagGroup*, int32_t,
                                                   PrerequisiteCaller) const
{
    const PrerequisiteOwnerQueries& queries = PrerequisiteOwnerQueries::Instance();
    const Squad* squad = owner.GetKind() == OwnerPointer::OP_Squad ? owner.GetSquad() : nullptr;
    if (owner.GetKind() == OwnerPointer::OP_Player)
    {
        const Player* player = owner.GetPlayer();
        if (player == nullptr || g_World == nullptr)
        {
            // With no player or no world there is nothing to test, and the requirement counts as
            // met.
            return true;
        }
        for (const Entity* entity : g_World->GetEntitiesInIdOrder())
        {
            if (entity->GetOwnerID() == player->GetID() && entity->GetSquadID() != Squad::InvalidID)
            {
                squad = g_World->GetSquadFromID(entity->GetSquadID());
                // The first owned entity with a squad ID ends the search, even if that ID leads to
                // no squad; the hero query below then decides. The player's other squads are not
                // examined.
                break;
            }
        }
        if (squad == nullptr)
        {
            return !queries.IsPlayerHeroInSharedHold(*player);
        }
    }
    // A player owner gets here only with a squad. For owner kinds other than squad and player the
    // pointer is still null, so they pass without a query.
    return squad == nullptr || !queries.IsSquadInBuilding(*squad);
}

void NotInBuildingPrerequisite::GetFailureText(LocString& out, const ConstOwnerPointer&) const
{
    out.Clear();
}
