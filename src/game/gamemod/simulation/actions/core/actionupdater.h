#pragma once

// Owns running actions in numbered groups, advances them once per pass, stops and deletes them
// and writes them into the sync checksum. Handles come from the current game world's counter
// (ActionWorld), or from the updater's own when no world is current.
//
// Re-entrance: while a pass runs, additions wait in pending groups (merged when the pass ends),
// and StopGroup and Clear only mark groups, which the pass skips from then on and removes when
// it ends. Outside a pass every group is taken out of the updater before its actions are
// stopped, so a Stop may call back into the updater. Simulation thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/target/ownerpointer.h"
#include "engine/corvane/target/target.h"
#include "game/gamemod/simulation/actions/core/action.h"
#include "game/gamemod/simulation/actions/core/actionhandlecounter.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"

class ActionExecuteContext;
class CRCBlock;
namespace fs
{
class Chunky;
}  // namespace fs

// Running actions under one handle, in the order they were added.
struct ActionGroup
{
    int32_t handle = -1;
    // Groups come and go with their actions: the list's storage is recycled with them.
    std::vector<std::unique_ptr<Action>, RecyclingAllocator<std::unique_ptr<Action>>> actions;
    bool stopping = false;  // stopped during a pass; removed when it ends
};

class ActionUpdater
{
public:
    // Whether a pass keeps a running action; one that is not kept is stopped and deleted.
    using KeepPredicate = std::function<bool(const Action&)>;

    ActionUpdater() = default;
    ActionUpdater(const ActionUpdater&) = delete;
    ActionUpdater& operator=(const ActionUpdater&) = delete;
    // Clear.
    ~ActionUpdater();

    // Adding: none adds nothing and answers -1 (taking no handle).
    int32_t AddAction(std::unique_ptr<Action> action);
    void AddActionToGroup(int32_t handle, std::unique_ptr<Action> action);
    // Runs the list into a new group; the handle when the group exists afterwards, else -1
    // (the handle stays used). Inside a pass the group is pending, so the answer is -1.
    int32_t AddActionList(const ActionList& list, const ConstOwnerPointer& owner,
                          const Target& target, const ActionExecuteContext& context,
                          uint32_t flags);
    // Without an owner, the default context and flags 3.
    int32_t AddActionListNoOwner(const ActionList& list, const Target& target);
    // Each description's queued form (for a target that is neither none nor gone).
    int32_t AddQueuedActionList(const ActionList& list, const Target& target,
                                const ConstOwnerPointer& owner);

    // Makes room for `count` groups, running and pending alike, once (for an updater that
    // many actions pass through, so that adding one takes no heap memory).
    void ReserveGroups(size_t count);

    // One pass over every group in order.
    void Update();
    // The same, dropping every action the predicate does not keep before it is updated.
    void UpdateFiltered(const KeepPredicate& keep);
    // The same, dropping every action whose target is none or gone before it is updated.
    void UpdateLiveTargets();
    // Stops and deletes everything, last group first; pending groups stay.
    void Clear();
    void StopGroup(int32_t handle);

    // Mode 0: any action of the group alive; mode 1: every action alive. False without the
    // group.
    bool IsGroupAlive(int32_t handle, int32_t mode) const;
    bool HasGroup(int32_t handle) const;
    // 1 as soon as an action answers 1; else 0 when one answered 0; else 1.
    int32_t GetEffectState() const;
    size_t GetGroupCount() const { return m_groups.size(); }
    size_t GetPendingGroupCount() const { return m_pending.size(); }
    bool IsEmpty() const { return m_groups.empty(); }
    bool IsInUpdate() const { return m_inUpdate; }
    const std::vector<ActionGroup>& GetGroups() const { return m_groups; }

    void GetDebugString(std::string& text) const;
    // The section "ActionUpdater" (layout in the source).
    void AddSyncCRCEntries(CRCBlock& block) const;

    // Saved games (layout in actionupdatersave.cpp and docs/formats/gameworld.md): the groups in
    // order with every running action that has a saved form (Action::GetSavedSource); a
    // group left with none is left out. Between passes only. Load reads everything before it
    // replaces the groups (stopping what ran), so damaged data throws fs::Chunky::Exception
    // and changes nothing.
    void Save(fs::Chunky& chunky) const;
    void Load(fs::Chunky& chunky);
    // Stops what runs here and takes over the other updater's groups (between passes of both).
    void TakeGroupsFrom(ActionUpdater& other);
    // Deletes every group without stopping its actions, each abandoned first (Action::Abandon):
    // for a loaded updater whose holder's load is refused or dropped (its actions never ran in
    // this world). Between passes only.
    void DropWithoutStopping();
    // Running actions the saves of this process left out for want of a saved form.
    static uint64_t GetLeftOutCount();

private:
    int32_t TakeHandle();
    void Pass(const KeepPredicate* keep);
    // Stops and deletes the actions of a group already taken out of the updater.
    static void StopAndDelete(ActionGroup& group);
    ActionGroup* FindGroup(int32_t handle);
    const ActionGroup* FindGroup(int32_t handle) const;

    std::vector<ActionGroup> m_groups;
    std::vector<ActionGroup> m_pending;
    bool m_inUpdate = false;
    bool m_clearRequested = false;  // Clear during a pass
    bool m_stopRequested = false;   // StopGroup during a pass
    ActionHandleCounter m_ownCounter;
};
