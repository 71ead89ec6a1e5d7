#pragma once

// What the knock-back code asks of an entity that can be thrown (entity extension 36, on
// entities with "knockback_ext"): whether it is immune to a kind of knock-back, and whether
// one attempt of that kind succeeds. It keeps no state: the chances come from the blueprint
// (kinds in KnockbackExtInfo) through the entity's knock-back chance modifiers.

#include <cstdint>
#include <memory>

#include "engine/corvane/controller/entityextension.h"
#include "game/gamemod/simulation/extensions/extensionentry.h"

class KnockbackExt : public EntityExtension
{
public:
    explicit KnockbackExt(EntityController& controller);
    static std::unique_ptr<Extension> Make(EntityController& controller,
                                           const EntityExtensionEntry& entry);

    int32_t GetExtensionID() const override;
    const char* GetName() const override { return "KnockbackExt"; }

    // The blueprint's chance of the kind through the kind's entity modifier; 0 for a kind that
    // is none of the five.
    float GetChance(int32_t kind) const;
    // The chance is 0 or below.
    bool IsImmune(int32_t kind) const;
    // Draws 'SKBK' from the world's stream first, on every call, then succeeds when the chance
    // reaches the draw.
    bool RollKnockback(int32_t kind) const;
    // A knock-back of the kind is taken: a kind of the five, not immune, and the roll succeeds.
    bool CanBeKnockedBackBy(int32_t kind) const;
};
