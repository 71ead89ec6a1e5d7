/*
 * Keeps a set of owners as bits, where Add drops an invalid id but Has answers for one from the
 * unowned bit.
 */
#include "engine/corvane/collision/playermask.h"

#include "engine/corvane/player.h"

PlayerMask PlayerMask::All()
{
    PlayerMask mask;
    mask.m_bits.set();
    return mask;
}

void PlayerMask::Add(uint32_t playerID)
{
    // Checked before the subtraction, which would wrap for an id below the base.
    if (Player::IsValidID(playerID))
    {
        m_bits.set(playerID - Player::Base_PlayerID);
    }
}

void PlayerMask::AddUnowned()
{
    m_bits.set(kUnownedBit);
}

bool PlayerMask::Has(uint32_t ownerID) const
{
    if (Player::IsValidID(ownerID))
    {
        return m_bits.test(ownerID - Player::Base_PlayerID);
    }
    return m_bits.test(kUnownedBit);
}
