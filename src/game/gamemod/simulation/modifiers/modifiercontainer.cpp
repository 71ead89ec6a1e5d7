/*
 * Keeps a fixed number of entries indexed by kind, where an index past the end reads as neutral
 * and is ignored on writing.
 */
#include "game/gamemod/simulation/modifiers/modifiercontainer.h"

#include <algorithm>

std::vector<ModifierEntry> MakeModifierEntries(size_t count)
{
    return std::vector<ModifierEntry>(count);
}

ModifierContainer::ModifierContainer(size_t count) : m_entries(MakeModifierEntries(count)) {}

ModifierEntry ModifierContainer::GetEntry(size_t kind) const
{
    return kind < m_entries.size() ? m_entries[kind] : ModifierEntry{};
}

void ModifierContainer::SetEntry(size_t kind, const ModifierEntry& entry)
{
    if (kind < m_entries.size())
    {
        m_entries[kind] = entry;
    }
}

float ModifierContainer::ModifyValue(size_t kind, float value) const
{
    // With addition 20 and multiplier 1.1, a value of 100 becomes (100 + 20) x 1.1 = 132.
    const ModifierEntry entry = GetEntry(kind);
    return (value + std::clamp(entry.addition, -kClamp, kClamp)) *
           std::clamp(entry.multiplier, -kClamp, kClamp);
}
