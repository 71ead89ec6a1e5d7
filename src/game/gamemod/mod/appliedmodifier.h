#pragma once

// One application of a modifier to a target, and the validator that decides how long it holds.
// The list that received the record owns it; removing the record undoes the application.

#include <cstdint>
#include <memory>

#include "engine/corvane/target/constentitypointer.h"
#include "engine/corvane/target/target.h"

class Modifier;

namespace ModifierApplier
{
// Whether an application still holds. The default counts the updates of its duration (0 and
// -1 never expire) and, when a subclass sets the check-target flag, ends once the second target
// is no longer alive.
class Validate
{
public:
    Validate(const ConstTarget& target, float value, const Modifier* modifier, int32_t duration);
    virtual ~Validate() = default;

    // A duration other than 0 and -1 is lowered by one; one that was 1 answers false.
    virtual bool IsValid();

    const Modifier* GetModifier() const { return m_modifier; }
    const ConstTarget& GetTarget() const { return m_target; }
    int32_t GetDuration() const { return m_duration; }
    float GetValue() const { return m_value; }

protected:
    const Modifier* m_modifier;
    ConstTarget m_target;
    ConstEntityPointer m_entity;
    ConstTarget m_secondTarget;
    bool m_checkTarget = false;
    int32_t m_duration;
    float m_value;
};
}  // namespace ModifierApplier

class AppliedModifier
{
public:
    // The default validator: value 0 and the duration given (in list updates).
    AppliedModifier(const Target& target, const Modifier* modifier, uint32_t handle,
                    int32_t duration);

    const Modifier* GetModifier() const { return m_modifier; }
    uint32_t GetHandle() const { return m_handle; }
    const Target& GetTarget() const { return m_target; }
    // The target's entity for an entity target while it exists, else null.
    const Entity* GetEntity() const { return m_entity.Get(); }
    ModifierApplier::Validate* GetValidator() const { return m_validator.get(); }
    void SetValidator(std::unique_ptr<ModifierApplier::Validate> validator)
    {
        m_validator = std::move(validator);
    }

private:
    const Modifier* m_modifier;
    uint32_t m_handle;
    std::unique_ptr<ModifierApplier::Validate> m_validator;
    Target m_target;
    ConstEntityPointer m_entity;
};
