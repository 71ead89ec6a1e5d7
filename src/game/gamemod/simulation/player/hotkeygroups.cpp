/*
 * Searches the hotkey groups for given entities and holds the one instance through which callers
 * reach them. The instance pointer is never null, since it starts at an empty default and returns
 * to it.
 */
#include "game/gamemod/simulation/player/hotkeygroups.h"

#include <algorithm>

namespace
{
const HotkeyGroups s_none;
const HotkeyGroups* s_instance = &s_none;
}  // namespace

bool HotkeyGroups::FindGroup(const std::vector<uint32_t>& entityIDs, bool last, size_t& index) const
{
    const std::vector<std::vector<uint32_t>> groups = ReadGroups();
    bool found = false;
    // With `last` false the loop stops at the first hit; otherwise each hit overwrites the one
    // before. Hits in groups 1 and 4 give 1 or 4. Without a hit `index` stays untouched.
    for (size_t i = 0; i < groups.size() && (last || !found); ++i)
    {
        const bool holds = std::any_of(
            entityIDs.begin(), entityIDs.end(),
            [&](uint32_t id)
            { return std::find(groups[i].begin(), groups[i].end(), id) != groups[i].end(); });
        if (holds)
        {
            index = i;
            found = true;
        }
    }
    return found;
}

const HotkeyGroups& HotkeyGroups::Instance()
{
    return *s_instance;
}

void HotkeyGroups::SetInstance(const HotkeyGroups* groups)
{
    // Only the pointer is kept, so an installed object must be replaced before it is destroyed.
    s_instance = groups != nullptr ? groups : &s_none;
}
