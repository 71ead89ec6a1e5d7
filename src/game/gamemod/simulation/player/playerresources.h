#pragma once

// What a player holds of resources, as the simulation's actions change them: the stockpile
// (the team's when the match shares resources), adding by kind and subtracting without going
// below 0. The mod's player implements it; the simulation reaches it through Of.

#include <cstdint>

#include "game/gamemod/simulation/propertybags/resourceamount.h"

class Player;

class PlayerResources
{
public:
    // The kinds of AddResources.
    enum ResourceKind : int32_t
    {
        RK_Plain = 0,   // script gifts, cheats, donations
        RK_Gift = 1,    // scaled by the gift modifiers
        RK_Income = 2,  // scaled by the computer player's bonus
        RK_Refund = 3,  // cancelled production and construction
    };

    virtual ~PlayerResources() = default;

    virtual ResourceAmount GetResources() const = 0;
    // Scaled by kind, capped by the race's stockpile caps, observers told.
    virtual void AddResources(ResourceKind kind, const ResourceAmount& amount) = 0;
    // Never leaves a negative component: when any would go below 0, those that do become 0.
    virtual void SubtractResources(const ResourceAmount& amount) = 0;
    // The match shares resources within the player's game team.
    virtual bool UsesTeamResources() const = 0;

    // The player's resources, or null (a null player, or one of another kind).
    static PlayerResources* Of(const Player* player);
};
