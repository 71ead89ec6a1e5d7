#pragma once

// The "AIUtil" functions over combat ratings (listed in ailuautil.h): the tuning ratings and
// costs of squad blueprints, the rating sums of players and teams from the shared statistics,
// comparisons between them, and what buying a squad or an upgrade would change against an enemy
// team.

#include <cstdint>

class AIClassRating;
class LuaLibrary;
class Velloc;

namespace AILuaRatings
{
// Binds the functions into the state, stored with the library.
void Register(LuaLibrary& library, Velloc& state);
}  // namespace AILuaRatings

// Adds the current-squad rating of every player of game team `team` that has a statistics
// record, in player order (a missing player counts on the neutral team).
void AddTeamCombatRatings(int32_t team, AIClassRating& rating);
