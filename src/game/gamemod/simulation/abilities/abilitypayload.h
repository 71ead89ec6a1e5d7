#pragma once

// The ability payloads of orders (custom data kinds 26 to 29): the ability, up to five targets
// and as many directions. Reading refuses (traced, naming the command, the ability and the
// receiver) an unreadable record, a first target that is empty or names nothing in the world,
// and an ability id that names no targeted ability; targets are copied up to the first empty
// one (for kind 29 up to the first pair without a direction) and each is made into the
// ability's own target by its "target" kinds (MakeTargetForAbility); an order whose first
// target the ability cannot take is refused. The skip-cost flag is kept only while the match
// allows cheat commands. Positions that are not finite never unpack; positions outside the
// world are moved inside.

#include <array>
#include <cstdint>

#include "engine/corvane/target/target.h"

class PropertyBagGroup;
class WorldCommand;

struct AbilityOrder
{
    static constexpr size_t kTargets = 5;
    const PropertyBagGroup* ability = nullptr;
    std::array<Target, kTargets> primary;
    std::array<Target, kTargets> secondary;
    bool directional = false;
    bool useFlag = false;
    bool skipCost = false;
    // Whether the receiver must own the ability: the order's first flag byte, and otherwise
    // outside campaign games while cheat commands are not allowed.
    bool checkOwnership = false;
};

bool UnpackAbilityPayload(const WorldCommand& command, AbilityOrder& out);
// The trace of a refused ability order.
void RefuseAbilityOrder(const WorldCommand& command, uint32_t abilityID, const char* why);
