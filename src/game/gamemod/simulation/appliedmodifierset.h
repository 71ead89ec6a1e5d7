#pragma once

// Modifier applications made for an extension that must take them back later (a squad's
// modifiers on the hold it sits in). The game-mod world makes them (ModMatchRules); Clear takes
// every application back. Destroying the set drops its records without undoing them, as the
// world's own application lists do.

#include <cstddef>

class AppliedModifierSet
{
public:
    virtual ~AppliedModifierSet() = default;
    virtual void Clear() = 0;
    virtual size_t GetCount() const = 0;
};
