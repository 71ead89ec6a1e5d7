#pragma once

// The alliances of a match in their least form until the match set-up assigns teams: a player
// is its own ally and every other player's enemy. Its sync section is "ModAlliance".

#include <cstdint>

class CRCBlock;
class PlayerManager;

class ModAlliance
{
public:
    enum Relationship : int32_t
    {
        R_ENEMY = 0,
        R_ALLY = 1,
    };

    Relationship GetRelationshipByID(uint32_t a, uint32_t b) const;

    // "ModAlliance": the player count, then each pair's relationship in id order.
    void GetSyncToken(CRCBlock& block, const PlayerManager& players) const;
};
