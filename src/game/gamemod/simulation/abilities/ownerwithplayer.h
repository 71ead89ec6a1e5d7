#pragma once

// An owner of an ability or a production order together with the player that acts and pays
// for it, and the five targets an ability use carries.

#include <array>
#include <cstddef>

#include "engine/corvane/target/ownerpointer.h"
#include "engine/corvane/target/target.h"

class Player;

constexpr size_t kAbilityTargetCount = 5;
using AbilityTargets = std::array<Target, kAbilityTargetCount>;

struct OwnerWithPlayer
{
    ConstOwnerPointer owner;
    const Player* player = nullptr;  // may be null
};

// The owner's own player; when it has none and the owner is an entity whose blueprint has a
// "control_override_ext", the fallback (the player controlling it). A player owner pays for
// itself.
OwnerWithPlayer MakeOwnerWithPlayer(const ConstOwnerPointer& owner, const Player* fallback);

// All five pairs equal (Target equality, position by position).
bool AreTargetListsEqual(const AbilityTargets& a, const AbilityTargets& b);
// The targets in use: those before the first of kind none or gone.
size_t CountLeadingTargets(const AbilityTargets& targets);
