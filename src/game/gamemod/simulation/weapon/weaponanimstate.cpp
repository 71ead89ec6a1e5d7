/*
 * Turns a weapon's phase index into a state key and hands it to the animator dispatch for the
 * owning entity. SetWeaponAnimState applies a new request at once unless it is nested too deep,
 * and ApplyDeferredWeaponAnimState picks up a request that still differs from the current phase.
 * Both work on the caller's record, whose nesting count bounds re-entry.
 */
#include "game/gamemod/simulation/weapon/weaponanimstate.h"

#include <array>

#include "engine/corvane/entity/entity.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"

namespace
{
using StateTable = std::array<dca::Key, WeaponAnimState::kStateCount>;

const StateTable& RangedKeys()
{
    static const StateTable keys = {
        dca::GetKey("off"),  dca::GetKey("setup"),  dca::GetKey("teardown"), dca::GetKey("ready"),
        dca::GetKey("fire"), dca::GetKey("reload"), dca::GetKey("cooldown")};
    return keys;
}

// Indices 1, 2 and 5 share "off", and 3 and 6 share "idle", so a melee weapon going from 3 to 6
// sends the same key again.
const StateTable& MeleeKeys()
{
    static const StateTable keys = {dca::GetKey("off"),  dca::GetKey("off"),    dca::GetKey("off"),
                                    dca::GetKey("idle"), dca::GetKey("attack"), dca::GetKey("off"),
                                    dca::GetKey("idle")};
    return keys;
}
}  // namespace

dca::Key WeaponStateKey(int32_t index, bool melee)
{
    if (index < 0 || index >= WeaponAnimState::kStateCount)
    {
        return dca::Key::INVALID;
    }
    return (melee ? MeleeKeys() : RangedKeys())[static_cast<size_t>(index)];
}

void ApplyWeaponAnimState(const WeaponAnimState& state, int32_t index)
{
    if (state.owner == nullptr || state.owner->GetActor() == nullptr || state.weapon == nullptr)
    {
        return;
    }
    const dca::Key value = WeaponStateKey(index, state.weapon->isMelee);
    if (value == dca::Key::INVALID || state.weapon->animStateName == dca::Key::INVALID)
    {
        return;
    }
    AnimatorDispatch::Instance().SetState(state.owner->GetID(), state.weapon->animStateName, value,
                                          0.0f);
}

void SetWeaponAnimState(int32_t index, WeaponAnimState& state)
{
    if (index == state.requested)
    {
        return;
    }
    state.applied = false;
    state.requested = index;
    state.deferrals = 0;
    // Nesting values 0 to 10 pass, so the twelfth call in a chain is the first that only stores
    // its request.
    if (state.nesting > WeaponAnimState::kMaxNesting)
    {
        return;  // stored; an outer call applies it as it unwinds
    }
    ++state.nesting;
    while (state.current != state.requested)
    {
        // Set before the hand-off, so a nested request is compared with the phase being applied;
        // the loop runs again while requested has moved on.
        state.current = state.requested;
        state.applied = false;
        ApplyWeaponAnimState(state, state.current);
    }
    --state.nesting;
}

void ApplyDeferredWeaponAnimState(WeaponAnimState& state)
{
    if (state.requested == state.current)
    {
        return;
    }
    ++state.deferrals;
    if (state.nesting > WeaponAnimState::kMaxNesting)
    {
        return;
    }
    ++state.nesting;
    state.current = state.requested;
    state.deferrals = 0;
    state.applied = false;
    ApplyWeaponAnimState(state, state.current);
    --state.nesting;
}
