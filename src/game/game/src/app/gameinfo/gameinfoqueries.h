#pragma once

// Queries of the match the mod is set up for.

// The game type of the mod set-up's match description is one of the free-for-all types; false
// when no mod is loaded.
bool IsFreeForAllGame();
