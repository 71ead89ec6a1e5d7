/*
 * Wraps a player id to one of 32 bits; ids 32 apart share one.
 */
#include "game/gamemod/simulation/queries/playerbits.h"

uint32_t GetPlayerBit(uint32_t playerID)
{
    return 1u << ((playerID + 48u) % 32u);
}
