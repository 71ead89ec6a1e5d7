#pragma once

// The game event an ability sends when it is activated (90), ends (34) or recharges (35): the
// paying player, the blueprint, the owner and the targets; an ending carries its refund flag.

#include <cstdint>

#include "engine/corvane/target/ownerpointer.h"
#include "game/gamemod/simulation/abilities/ownerwithplayer.h"
#include "game/gamemod/simulation/events/gameeventsys.h"

class PropertyBagGroup;

struct AbilityEvent : GameEventSys::Event
{
    static constexpr int32_t kEnded = 34;
    static constexpr int32_t kRecharged = 35;
    static constexpr int32_t kActivated = 90;

    AbilityEvent(int32_t code, const Player* player, const PropertyBagGroup& blueprint,
                 const ConstOwnerPointer& owner, const AbilityTargets& targets)
        : Event(code, player), blueprint(blueprint), owner(owner), targets(targets)
    {
    }
    const PropertyBagGroup& blueprint;
    ConstOwnerPointer owner;
    AbilityTargets targets;
    bool refund = false;
};
