#pragma once

// The data that the actions of one run share. The action language keeps its keyed values here;
// the execution context reads only the overriding target.

#include <optional>

#include "engine/corvane/target/target.h"

class ActionSharedData
{
public:
    void SetOverrideTarget(const Target& target) { m_overrideTarget = target; }
    void ClearOverrideTarget() { m_overrideTarget.reset(); }
    // Null when none is stored.
    const Target* GetOverrideTarget() const
    {
        return m_overrideTarget ? &*m_overrideTarget : nullptr;
    }

private:
    std::optional<Target> m_overrideTarget;
};
