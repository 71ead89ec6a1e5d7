#pragma once

// A weapon's animation phase as its owner's animator sees it. The weapon asks for a phase index
// (0 to 6); the record hands the state value of that index to the presentation hand-off, in the
// state variable that the weapon blueprint names ("anim_table" "state_name"). Nothing is read
// back from the animator.

#include <cstdint>

#include "engine/util/dcakey.h"

class Entity;
class WeaponBag;

struct WeaponAnimState
{
    static constexpr int32_t kStateCount = 7;
    // Deepest re-entry that applies a request itself; deeper requests wait for the unwinding.
    static constexpr int32_t kMaxNesting = 10;

    const Entity* owner = nullptr;  // may be null
    const WeaponBag* weapon = nullptr;
    int32_t current = 0;
    int32_t requested = 0;
    bool applied = false;  // cleared on every request
    int32_t nesting = 0;
    int32_t deferrals = 0;  // ticks a requested state waited for the current one
};

// The state value of the index: the melee column when `melee` is set. INVALID outside 0..6.
dca::Key WeaponStateKey(int32_t index, bool melee);

// Sets the owner's animator state variable to the index's value; nothing without an owner, an
// animator (the owner's actor), a weapon blueprint or a state value.
void ApplyWeaponAnimState(const WeaponAnimState& state, int32_t index);

// Requests the index. The same request twice applies once. A request made while a request is
// being applied (a listener that asks again) is applied before the outermost call returns, also
// when it came deeper than kMaxNesting.
void SetWeaponAnimState(int32_t index, WeaponAnimState& state);

// The weapon's tick: a requested state that differs from the current one counts a deferral and
// is applied (the counter cleared) unless the record is nested deeper than kMaxNesting.
void ApplyDeferredWeaponAnimState(WeaponAnimState& state);
