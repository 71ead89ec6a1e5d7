#pragma once

// Modifier applications made for an extension that must take them back later (a squad's
// modifiers on the hold it sits in). The game-mod world makes them (ModMatchRules); Clear takes
// every application back. Destroying the set drops its records without undoing them, as the
// world's own application lists do.

#include <cstddef>

namespace fs
{
class Chunky;
}

class AppliedModifierSet
{
public:
    virtual ~AppliedModifierSet() = default;
    virtual void Clear() = 0;
    // Takes back, in order, each application whose validity test no longer holds.
    virtual void RemoveInvalid() {}
    virtual size_t GetCount() const = 0;
    // Inside the current data chunk; a damaged record throws fs::ByteStream::Exception. A set
    // that cannot be restored writes and reads nothing.
    virtual void Save(fs::Chunky& /*chunky*/) const {}
    virtual void Load(fs::Chunky& /*chunky*/) {}
};
