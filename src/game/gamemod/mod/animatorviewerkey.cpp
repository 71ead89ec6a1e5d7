#include "game/gamemod/mod/animatorviewerkey.h"

#include "engine/corvane/player.h"
#include "game/gamemod/mod/modalliance.h"

dca::Key ChooseViewerActionKey(const ModAlliance& alliance, const Player* localPlayer,
                               uint32_t ownerID, dca::Key allyAction, dca::Key enemyAction)
{
    if (localPlayer == nullptr || ownerID == Player::InvalidID)
    {
        return enemyAction;
    }
    return alliance.GetRelationshipByID(localPlayer->GetID(), ownerID) == ModAlliance::R_ALLY
               ? allyAction
               : enemyAction;
}
