#pragma once

// The in-game UI's control groups: numbered groups of entity ids that the player assigns and
// recalls. A saved game stores their members; loading one leaves them in the process-wide
// pending list, which the UI takes when it starts (the non-empty groups only) and then
// empties. Guarded by its own lock, so the UI and a save may ask at any time.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/platform/recursivemutex.h"

class World;

class ControlGroups
{
public:
    using Groups = std::vector<std::vector<uint32_t>>;

    // The groups read from the last saved game, waiting for the UI. Main thread.
    static Groups& GetPending();

    // Replaces the group of that index (the list grows to hold it).
    void SetGroup(size_t index, std::vector<uint32_t> ids);
    size_t GetGroupCount() const;
    // The ids of the group as assigned, dead or not; empty outside the groups.
    std::vector<uint32_t> GetGroup(size_t index) const;
    // Empties `out` and fills it with the group's members that are alive and spawned, each
    // once; an index outside the groups leaves `out` untouched.
    void GetMembers(const World& world, size_t index, std::vector<uint32_t>& out) const;
    // Every group's members as GetMembers gives them: what a saved game writes.
    Groups GetSaveForm(const World& world) const;
    // Takes each non-empty pending group into its index, then empties the pending list.
    void ApplyPending();

private:
    mutable Plat::RecursiveMutex m_mutex;  // guards m_groups
    Groups m_groups;
};
