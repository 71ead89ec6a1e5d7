#pragma once

// The action state a game world owns: its group-handle counter and its own ActionUpdater, which
// receives the running actions that list runs hand to the world and which the world advances
// once per step. The world makes its ActionWorld current when it is made and before each step,
// so two worlds in one process keep apart; updaters take their handles from the current one.
// Simulation thread.

#include <cstdint>
#include <memory>

#include "game/gamemod/simulation/actions/core/actionhandlecounter.h"
#include "game/gamemod/simulation/actions/core/actionupdater.h"

class Action;
namespace fs
{
class Chunky;
}  // namespace fs

class ActionWorld
{
public:
    // The updater has room for kReservedGroups running actions from the start: every hit's
    // running actions pass through it.
    ActionWorld() { m_updater.ReserveGroups(kReservedGroups); }
    ActionWorld(const ActionWorld&) = delete;
    ActionWorld& operator=(const ActionWorld&) = delete;
    // Clears the updater, then stops being current.
    ~ActionWorld();

    // Null when no world is current.
    static ActionWorld* Current();
    void MakeCurrent();
    bool IsCurrent() const { return Current() == this; }

    ActionUpdater& GetUpdater() { return m_updater; }
    const ActionUpdater& GetUpdater() const { return m_updater; }
    ActionHandleCounter& GetHandleCounter() { return m_handles; }

    // Stops everything running and counts handles from 0 again (a new match in this world).
    void Reset();

    // The data chunk "ACTW" of a saved game: the next handle, then the updater
    // (docs/formats/gameworld.md). Load throws fs::Chunky::Exception on a chunk of another
    // version or damaged data and then changes nothing.
    void Save(fs::Chunky& chunky) const;
    void Load(fs::Chunky& chunky);
    static constexpr uint32_t kSaveVersion = 1;
    static constexpr size_t kReservedGroups = 64;

private:
    ActionHandleCounter m_handles;
    ActionUpdater m_updater;
};

// Hands a running action to the current world's updater as a group of its own, wrapped so that
// it ends with its target; the handle, or -1 for none. Without a current world the action is
// stopped and deleted at once (traced) and the answer is -1.
int32_t AddRunningActionToWorld(std::unique_ptr<Action> action);
// The same without the wrapper.
int32_t AddActionToWorld(std::unique_ptr<Action> action);
