/*
 * Answers visibility questions by handing them to the game's free visibility helpers or to the fog
 * of war of a ModPlayer. Its queries share one order of tests: a null player gets false, a player
 * of another class gets true, and only a ModPlayer is looked up. The object keeps no state of its
 * own here.
 */
#include "game/gamemod/mod/modplayervisibility.h"

#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/visibilityhelpers.h"

bool ModPlayerVisibility::IsEntityVisibleToPlayer(const Player* player, const Entity& entity,
                                                  bool useFogOfWar, bool ignoreAlwaysRevealed) const
{
    if (player == nullptr)
    {
        return false;
    }
    const auto* modPlayer = dynamic_cast<const ModPlayer*>(player);
    // The null test stands first so that || stops before the helper gets a null player. The
    // leading :: picks the free function, since the bare name would find this method.
    return modPlayer == nullptr ||
           ::IsEntityVisibleToPlayer(modPlayer, &entity, useFogOfWar, ignoreAlwaysRevealed);
}

bool ModPlayerVisibility::IsEntityDetectedByPlayer(const Player* player, const Entity& entity) const
{
    if (player == nullptr)
    {
        return false;
    }
    const auto* modPlayer = dynamic_cast<const ModPlayer*>(player);
    return modPlayer == nullptr || modPlayer->GetFOW().IsEntityDetected(&entity);
}

bool ModPlayerVisibility::IsEntityInFogOfWarView(const Player* player, const Entity& entity) const
{
    if (player == nullptr)
    {
        return false;
    }
    const auto* modPlayer = dynamic_cast<const ModPlayer*>(player);
    return modPlayer == nullptr || modPlayer->GetFOW().IsVisible(&entity, false);
}

bool ModPlayerVisibility::IsPositionVisibleToPlayer(const Player* player,
                                                    const Math::Vector3f& position) const
{
    if (player == nullptr)
    {
        return false;
    }
    const auto* modPlayer = dynamic_cast<const ModPlayer*>(player);
    return modPlayer == nullptr || ::IsPositionVisibleToPlayer(modPlayer, position);
}
