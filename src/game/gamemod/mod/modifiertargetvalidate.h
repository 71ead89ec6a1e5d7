#pragma once

// The validity test of an applied modifier: it holds while what it was applied to lives. An
// entity target needs its entity alive; a squad target a living member; a player target a
// player still in the game; anything else fails. A duration other than 0 and -1 counts the
// tests down, and a second target, once set, must stay alive too. A squad modifier applied
// through an entity watches the entity's squad.

#include <cstdint>
#include <memory>

#include "game/gamemod/mod/appliedmodifier.h"

class ModifierTargetValidate : public ModifierApplier::Validate
{
public:
    ModifierTargetValidate(const ConstTarget& target, const Modifier* modifier, int32_t duration);

    // Also checked from now on: the target must stay alive.
    void SetSecondTarget(const ConstTarget& target);

    bool IsValid() override;
};

// The validator of an applied modifier: its own target, its modifier and the duration given.
std::unique_ptr<ModifierApplier::Validate> CreateModifierTargetValidate(
    const AppliedModifier& record, int32_t duration);
