#pragma once

// The match rules the game's controllers ask, answered by the game-mod world: the game type of
// the match set-up, ownership and alliances through the world's relationships, and payments to
// a player's stockpile. The world installs its rules while it lives.

#include "game/gamemod/simulation/modmatchrules.h"

class ModWorldRules : public ModMatchRules
{
public:
    uint32_t GetGameType() const override;
    // A refund: added to the player's stockpile as it is (kind 3), within the race's caps.
    void AddResources(uint32_t playerID, const ResourceAmount& amount) const override;
};
