#pragma once

// The creators of the game's action descriptions, by template path. Registered explicitly
// with the blueprint kinds (RegisterGameBagKinds), never by static initialisers; they stay
// registered for the rest of the program.

namespace GameActions
{
// Registers every creator once; later calls do nothing.
void RegisterActionCreators();
}  // namespace GameActions
