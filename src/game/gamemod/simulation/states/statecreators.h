#pragma once

// The game's state creators, registered by one explicit call from the mod start-up's static
// registrations, in a fixed order: the entity states, then the squad states. Counted like
// every state registration (statecreatorregistry.h).

#include "game/gamemod/simulation/states/statecreatorregistry.h"

void RegisterStateCreators();
void UnregisterStateCreators();

// The creators, for tests and for the states' own callers.
const SquadStateCreator& GetSquadStateMoveCreator();
const SquadStateCreator& GetSquadStateWeaponTransitionCreator();
