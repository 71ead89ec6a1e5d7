#pragma once

// What a player sees, as the game world answers it for the simulation's checks: the game's
// visibility helpers (camouflage, then the player's fog of war). A player that is not the
// game's sees everything. Installed by the game world while it lives.

#include "game/gamemod/simulation/queries/playervisibility.h"

class ModPlayerVisibility final : public PlayerVisibility
{
public:
    bool IsEntityVisibleToPlayer(const Player* player, const Entity& entity, bool useFogOfWar,
                                 bool ignoreAlwaysRevealed) const override;
    // The player's fog of war: always revealed, shared vision with the owner, or keen sense
    // under the entity's footprint.
    bool IsEntityDetectedByPlayer(const Player* player, const Entity& entity) const override;
    // The player's fog-of-war entity test (PlayerFOW::IsVisible, logged).
    bool IsEntityInFogOfWarView(const Player* player, const Entity& entity) const override;
    bool IsPositionVisibleToPlayer(const Player* player,
                                   const Math::Vector3f& position) const override;
};
