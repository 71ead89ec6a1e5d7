#pragma once

// The local interface's hotkey groups, as the simulation may look at them: it reads which
// entities each group holds and asks for a squad to be put into a group. The interface does
// that outside the simulation step (a queued hotkey task), so nothing here reaches the
// simulation's state. The default has no groups and drops the tasks; the in-game interface
// installs its own while it lives, and reads its groups under its own lock.

#include <cstddef>
#include <cstdint>
#include <vector>

class HotkeyGroups
{
public:
    virtual ~HotkeyGroups() = default;

    // The entity ids of every group, in group order.
    virtual std::vector<std::vector<uint32_t>> ReadGroups() const { return {}; }
    // Queues the task that puts the squad into the group.
    virtual void AddHotkeyTask(uint32_t /*squadID*/, size_t /*groupIndex*/) const {}

    // The index of the first (or last) group holding any of the ids; false when none does.
    bool FindGroup(const std::vector<uint32_t>& entityIDs, bool last, size_t& index) const;

    static const HotkeyGroups& Instance();
    // Null restores the default.
    static void SetInstance(const HotkeyGroups* groups);
};
