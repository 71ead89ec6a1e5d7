/*
 * Picks one of the values the caller passes in by how an owner stands to the local player. The key
 * chooser compares player IDs, while the text and value choosers share a helper that also copes
 * with a missing owner. Nothing is kept between calls.
 */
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
    // Only R_ALLY yields the ally key; every other relationship falls to the enemy key, as a
    // missing viewer or owner does above.
    return alliance.GetRelationshipByID(localPlayer->GetID(), ownerID) == ModAlliance::R_ALLY
               ? allyAction
               : enemyAction;
}

namespace
{
ModAlliance::Relationship ViewerRelationship(const ModAlliance& alliance, const Player* owner,
                                             const Player* localPlayer, bool swapWithoutLocal)
{
    // A null owner stops here, but a null local player is passed on together with
    // swapWithoutLocal.
    return owner != nullptr
               ? alliance.GetRelationshipOrToTeamZero(owner, localPlayer, swapWithoutLocal)
               : ModAlliance::R_NEUTRAL;
}
}  // namespace

// The returned view refers to the caller's characters, so those must outlive its use.
std::string_view ChooseViewerText(const ModAlliance& alliance, const Player* owner,
                                  const Player* localPlayer, bool swapWithoutLocal,
                                  std::string_view allyText, std::string_view enemyText,
                                  std::string_view neutralText)
{
    switch (ViewerRelationship(alliance, owner, localPlayer, swapWithoutLocal))
    {
        case ModAlliance::R_ALLY:
            return allyText;
        case ModAlliance::R_ENEMY:
            return enemyText;
        default:
            return neutralText;
    }
}

float ChooseViewerValue(const ModAlliance& alliance, const Player* owner, const Player* localPlayer,
                        bool swapWithoutLocal, float allyValue, float otherValue)
{
    return ViewerRelationship(alliance, owner, localPlayer, swapWithoutLocal) == ModAlliance::R_ALLY
               ? allyValue
               : otherValue;
}
