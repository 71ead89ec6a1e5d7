#include "game/gamemod/simulation/states/statecreators.h"

#include <array>

#include "game/gamemod/simulation/states/squadstatemove.h"
#include "game/gamemod/simulation/states/squadstateweapontransition.h"

namespace
{
const SquadStateCreator kSquadStateMove{"SquadStateMove", &SquadStateMove::Create};
const SquadStateCreator kSquadStateWeaponTransition{"SquadStateWeaponTransition",
                                                    &SquadStateWeaponTransition::Create};

// The fixed registration order. The entity states and the other squad states join with their
// classes.
const std::array<const SquadStateCreator*, 2> kSquadCreators = {&kSquadStateMove,
                                                                &kSquadStateWeaponTransition};
}  // namespace

void RegisterStateCreators()
{
    for (const SquadStateCreator* creator : kSquadCreators)
    {
        StateCreatorRegistry::Acquire(*creator);
    }
}

void UnregisterStateCreators()
{
    for (const SquadStateCreator* creator : kSquadCreators)
    {
        StateCreatorRegistry::Release(*creator);
    }
}

const SquadStateCreator& GetSquadStateMoveCreator()
{
    return kSquadStateMove;
}

const SquadStateCreator& GetSquadStateWeaponTransitionCreator()
{
    return kSquadStateWeaponTransition;
}
