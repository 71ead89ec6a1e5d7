#pragma once

// Small helpers the campaign code shares with the statistics logging of the survival and
// multiplayer modes.

#include <cstdint>

// The number a statistic kept per match type carries after its name ("%s%d"): match type 0
// (1v1) 1, 1 (2v2) 2, 2 (3v3) 3, 3 (free-for-all solo) 5, 4 (free-for-all teams) 6; 255 for
// any other index.
int32_t GetMatchTypeStatNumber(int32_t matchTypeIndex);
