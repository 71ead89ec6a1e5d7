#pragma once

// The game's state creators: one explicit start-up list, entity states then squad states, in
// the fixed registration order, which is also the order in which every controller adds its
// states (and so reaches sync tokens). Registered by one call from the mod start-up's static
// registrations, counted like every state registration (statecreatorregistry.h); nothing is
// registered by static initialisers.
//
// Every kind of state has its creator with its condition; a kind whose class is not part of
// the program yet has a creator without a class, which makes nothing. The states' start-up
// also interns their animator keys (stateanimatorkeys.h) and those the extensions write
// (animatorvariablekeys.h), and relies on eight blueprint bag
// kinds of other subsystems, which the game's bag table registers (CheckStateBagKinds).

#include <cstdint>
#include <span>

#include "game/gamemod/simulation/states/statecreatorregistry.h"
#include "game/gamemod/simulation/states/stateids.h"

void RegisterStateCreators();
void UnregisterStateCreators();

// The start-up list, in registration order.
std::span<const EntityStateCreator* const> GetEntityStateCreatorList();
std::span<const SquadStateCreator* const> GetSquadStateCreatorList();
// The creator of a state kind (its record of the start-up list).
const EntityStateCreator& GetEntityStateCreator(EntityStateID id);
const SquadStateCreator& GetSquadStateCreator(SquadStateID id);
const SquadStateCreator& GetSquadStateMoveCreator();
const SquadStateCreator& GetSquadStateWeaponTransitionCreator();

// A bag kind the states' start-up relies on: its key and group type.
struct StateBagKind
{
    const char* key;
    int32_t groupType;
};
std::span<const StateBagKind> GetStateBagKinds();
// True when the bag registry holds every kind of GetStateBagKinds with its group type; traces
// "MOD -- Bag kind %s (group type %d) the states need is not registered" for each that is
// missing.
bool CheckStateBagKinds();
