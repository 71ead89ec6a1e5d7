#pragma once

// Hands the match description to the game mod's set-up record before a match loads.

#include <cstdint>

class GameInfo;

// Copies game type, options, seed, scenario, slots (with the heroes they bring), the survival
// starting wave, win conditions and flags into the mod setup, then hands a survival match's
// heroes to the active survival progress (OnBastionMatchStart); a replay description leaves
// the mod setup untouched. Nothing happens without a mod setup.
void ApplyGameInfoToModSetup(const GameInfo& gameInfo);

// The team of a free-for-all slot: its index for solo matches, pairs of slots for team
// matches (0 for slots 0 and 1, 1 for 2 and 3, 2 for 4 and 5, 3 from 6 on).
int32_t FreeForAllTeam(int32_t slotIndex, bool solo);
