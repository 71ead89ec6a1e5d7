#pragma once

// Players in the 32-bit masks of the collision attributes: each player's bit, the bits of all
// players, and the bits that are not a player's.

#include <cstdint>

// Every player's bit, and every bit of the attributes but the players' and the unowned one.
constexpr uint32_t kAllPlayerBits = 0xFF000000u;
constexpr uint32_t kAllNonPlayerBits = 0x7FFFFFu;

// A player's bit in 32-bit player masks: 1 << ((id + 48) mod 32), so players 1000 to 1007 take
// bits 24 to 31.
uint32_t GetPlayerBit(uint32_t playerID);
