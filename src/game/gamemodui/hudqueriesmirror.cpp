/*
 * Answers what the HUD asks about mirror records: how owner and viewer stand to each other, which
 * colour code follows, and whether a replay shows an entity as shadowed or hostile. The records
 * supply only ids and owners; team, relationship and visibility come from the ModWorld instance,
 * looked up afresh in each query. With no viewer, colours follow the observer's relationship to
 * the owner instead of a player's.
 */
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "game/gamemod/mod/modalliance.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/visibilityhelpers.h"
#include "game/gamemodui/hudqueries.h"
#include "game/gamemodui/uientity.h"
#include "game/gamemodui/uiplayer.h"

// The queries over the mirror's records (UIPlayer, UIEntity).
namespace HUDQueries
{
namespace
{
const ModAlliance* Alliance()
{
    const ModWorld* world = ModWorld::Instance();
    return world != nullptr ? &world->GetAlliance() : nullptr;
}

const Player* FindPlayer(uint32_t id)
{
    const ModWorld* world = ModWorld::Instance();
    return world != nullptr ? world->GetPlayerFromID(id) : nullptr;
}
}  // namespace

int32_t GetRelationshipCode(const UIPlayer* owner, const UIPlayer* viewer)
{
    const ModAlliance* alliance = Alliance();
    if (owner == nullptr || alliance == nullptr)
    {
        return ModAlliance::R_UNDEFINED;
    }
    if (viewer != nullptr)
    {
        return alliance->GetRelationshipByID(owner->GetID(), viewer->GetID());
    }
    // With no viewer the owner's game team stands in for the relationship: team 0 reads as ally,
    // team 1 as enemy, and any other number as neutral.
    switch (alliance->GetGameTeamID(owner->GetID()))
    {
        case 0:
            return ModAlliance::R_ALLY;
        case 1:
            return ModAlliance::R_ENEMY;
        default:
            return ModAlliance::R_NEUTRAL;
    }
}

int32_t GetObserverSideColourCode(const UIPlayer* player)
{
    if (player == nullptr)
    {
        return Colour_Neutral;
    }
    const Player* simPlayer = FindPlayer(player->GetID());
    // The argument here is a Player, so this picks the overload for simulation players and does
    // not recurse. A missing mirror record gives neutral above, while a record whose id finds no
    // simulation player gives enemy.
    return simPlayer != nullptr ? GetObserverSideColourCode(simPlayer) : Colour_Enemy;
}

int32_t GetUIEntityColourCode(const UIPlayer* owner, const UIPlayer* viewer, const UIEntity& entity)
{
    if (owner == nullptr)
    {
        owner = entity.GetOwner();
    }
    // The match is by record address, not by id. The null test comes first so that an ownerless
    // entity with no viewer is not taken for the viewer's own.
    if (owner != nullptr && owner == viewer)
    {
        return entity.GetState().controllable != 0 ? Colour_Ally : Colour_Local;
    }
    // An ownerless entity goes through GetRelationshipCode, which answers R_UNDEFINED for it. Only
    // an owner without a viewer takes the observer's path, so the team switch in
    // GetRelationshipCode is not reached from here.
    const int32_t relationship = viewer != nullptr || owner == nullptr
                                     ? GetRelationshipCode(owner, viewer)
                                     : GetObserverRelationship(FindPlayer(owner->GetID()));
    return ColourCodeOfRelationship(relationship, viewer != nullptr);
}

// ---------------------------------------------------------------------------------------------
// Replay vision

ReplayVision GetReplayVisionState(const UIEntity& entity, const ReplayVisionChoice* choice,
                                  const Player* localPlayer)
{
    ReplayVision vision;
    const UIPlayer* owner = entity.GetOwner();
    const ModWorld* world = ModWorld::Instance();
    if (choice == nullptr || owner == nullptr || world == nullptr)
    {
        return vision;
    }
    // Selector 2 sets both flags without asking for observer mode, relationship or visibility.
    // Selectors 0 and 1 are compared with game team ids further down; other values leave the
    // result as constructed.
    if (choice->selector == 2)
    {
        vision.shadowed = true;
        vision.hostile = true;
        return vision;
    }
    if (choice->selector != 0 && choice->selector != 1)
    {
        return vision;
    }
    vision.shadowed = choice->observerMode;
    if (!vision.shadowed)
    {
        return vision;
    }
    const int32_t relationship = GetObserverRelationship(FindPlayer(owner->GetID()));
    if (relationship == ModAlliance::R_NEUTRAL)
    {
        vision.shadowed = false;
        return vision;
    }
    // The fog of war's answer, the control-flow log left alone.
    const Entity* simEntity = world->GetEntityFromID(entity.GetID());
    bool visible = false;
    if (simEntity != nullptr)
    {
        visible =
            IsEntityVisibleToPlayerUnlogged(dynamic_cast<const ModPlayer*>(localPlayer), simEntity);
        // The local player was tried first; the loop then tries players of the chosen team and
        // stops at the first that sees the entity. With selector 1 and players on teams 0, 1, 1,
        // the first costs no visibility test. An entity id unknown to the world skips all this and
        // stays shadowed.
        for (size_t index = 0; !visible && index < world->GetPlayerCount(); ++index)
        {
            const Player* player = world->GetPlayerAt(index);
            visible =
                world->GetAlliance().GetGameTeamID(player->GetID()) == choice->selector &&
                IsEntityVisibleToPlayerUnlogged(dynamic_cast<const ModPlayer*>(player), simEntity);
        }
    }
    if (visible)
    {
        vision.shadowed = false;
        return vision;
    }
    const int32_t observerSide = IsObserverOnSecondSide() ? 1 : 0;
    vision.hostile = choice->selector == observerSide ? relationship != ModAlliance::R_ENEMY
                                                      : relationship != ModAlliance::R_ALLY;
    return vision;
}

}  // namespace HUDQueries
