#pragma once

// A set of players for collision queries: bit (id - Player::Base_PlayerID) per player, and one
// bit for objects without an owner.

#include <bitset>
#include <cstdint>

class PlayerMask
{
public:
    // Every player and the objects without owner.
    static PlayerMask All();

    // Ids outside the players' range are ignored.
    void Add(uint32_t playerID);
    void AddUnowned();
    // True for an owner id in the set (Player::InvalidID: the unowned bit).
    bool Has(uint32_t ownerID) const;

private:
    static constexpr size_t kUnownedBit = 127;
    std::bitset<128> m_bits;
};
