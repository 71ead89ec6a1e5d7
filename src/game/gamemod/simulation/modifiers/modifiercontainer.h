#pragma once

// The modifiers in force on one holder (a player, a blueprint), one entry per modifier kind:
// the addition and the multiplier that the applied modifiers of that kind add up to. A value
// is modified as (value + addition) x multiplier, each part clamped to -10000..10000.
// Applying and removing the modifiers themselves is the modifier system's; it keeps the
// entries up to date through SetEntry.

#include <cstddef>
#include <cstdint>
#include <vector>

struct ModifierEntry
{
    float addition = 0.0f;
    float multiplier = 1.0f;
};

class ModifierContainer
{
public:
    static constexpr float kClamp = 10000.0f;

    // `count` neutral entries.
    explicit ModifierContainer(size_t count);

    size_t GetCount() const { return m_entries.size(); }
    // A kind outside the container gives the neutral entry.
    ModifierEntry GetEntry(size_t kind) const;
    // Ignored for a kind outside the container.
    void SetEntry(size_t kind, const ModifierEntry& entry);

    float ModifyValue(size_t kind, float value) const;

private:
    std::vector<ModifierEntry> m_entries;
};

// The neutral entries of a new container.
std::vector<ModifierEntry> MakeModifierEntries(size_t count);
