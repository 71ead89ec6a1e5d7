/*
 * Keeps running actions in groups named by a handle and advances them one pass at a time.
 * Additions start a group or join one by handle; a pass updates the actions in order, then stops
 * and drops those that end. While a pass runs, m_inUpdate turns additions into entries of
 * m_pending and stop requests into marks. After the walk the marked groups are stopped first, and
 * then the pending ones are merged in. Outside a pass both take effect at once.
 */
#include "game/gamemod/simulation/actions/core/actionupdater.h"

#include <algorithm>

#include "engine/debug/format.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/actions/core/action.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/actions/core/actionrunrecord.h"
#include "game/gamemod/simulation/actions/core/actionworld.h"

// Clear calls Stop on the remaining actions; destroying the group list alone would delete them
// without that call.
ActionUpdater::~ActionUpdater()
{
    Clear();
}

// Updaters draw from the world's counter while a world exists, and from their own otherwise.
// Handles are written to the sync data (AddSyncCRCEntries), so a change in how many are taken, or
// in what order, shows up there.
int32_t ActionUpdater::TakeHandle()
{
    ActionWorld* world = ActionWorld::Current();
    return world != nullptr ? world->GetHandleCounter().Take() : m_ownCounter.Take();
}

// A group marked as stopping counts as gone, although it stays in m_groups until the walk ends.
// The pointer is good only until m_groups next changes.
ActionGroup* ActionUpdater::FindGroup(int32_t handle)
{
    const auto found = std::find_if(m_groups.begin(), m_groups.end(),
                                    [handle](const ActionGroup& group)
                                    { return group.handle == handle && !group.stopping; });
    return found != m_groups.end() ? &*found : nullptr;
}

const ActionGroup* ActionUpdater::FindGroup(int32_t handle) const
{
    return const_cast<ActionUpdater*>(this)->FindGroup(handle);
}

int32_t ActionUpdater::AddAction(std::unique_ptr<Action> action)
{
    if (action == nullptr)
    {
        // No handle is used up here, unlike for an empty list in AddActionList.
        return -1;
    }
    ActionGroup group;
    group.handle = TakeHandle();
    group.actions.push_back(std::move(action));
    const int32_t handle = group.handle;
    (m_inUpdate ? m_pending : m_groups).push_back(std::move(group));
    return handle;
}

void ActionUpdater::ReserveGroups(size_t count)
{
    m_groups.reserve(count);
    m_pending.reserve(count);
}

// An unknown handle starts a new group, so callers can take a handle first and let the group
// appear with its first action.
void ActionUpdater::AddActionToGroup(int32_t handle, std::unique_ptr<Action> action)
{
    if (action == nullptr)
    {
        return;
    }
    // During a pass even an existing group is bypassed: growing the action list being walked could
    // move its storage, and the new action would already run in this pass.
    ActionGroup* existing = m_inUpdate ? nullptr : FindGroup(handle);
    if (existing != nullptr)
    {
        existing->actions.push_back(std::move(action));
        return;
    }
    ActionGroup group;
    group.handle = handle;
    group.actions.push_back(std::move(action));
    (m_inUpdate ? m_pending : m_groups).push_back(std::move(group));
}

int32_t ActionUpdater::AddActionList(const ActionList& list, const ConstOwnerPointer& owner,
                                     const Target& target, const ActionExecuteContext& context,
                                     uint32_t flags)
{
    if (list.empty())
    {
        // Nothing to run: the handle is used all the same, without building a run record.
        (void)TakeHandle();
        return -1;
    }
    ActionRunRecord record;
    record.updater = this;
    record.handle = TakeHandle();
    record.context = context;
    record.owner = owner;
    record.target = target;
    record.flags = flags;
    RunActionList(record, list);
    // The group exists only once an action has joined it, so a list whose descriptions all finish
    // at once gives -1.
    return HasGroup(record.handle) ? record.handle : -1;
}

int32_t ActionUpdater::AddActionListNoOwner(const ActionList& list, const Target& target)
{
    // Flags 3 set bits 0 and 1: a description with the default mask 1 runs (3 & 1 = 1), one with
    // mask 4 would be skipped (3 & 4 = 0).
    return AddActionList(list, ConstOwnerPointer(), target, DefaultActionExecuteContext(), 3);
}

int32_t ActionUpdater::AddQueuedActionList(const ActionList& list, const Target& target,
                                           const ConstOwnerPointer& owner)
{
    const int32_t handle = TakeHandle();
    for (const ActionInfo* info : list)
    {
        if (target.IsSet())
        {
            // CreateQueued may give none, which AddActionToGroup drops. Execution masks play no
            // part here, as the list does not go through RunActionList.
            AddActionToGroup(handle, info->CreateQueued(owner, target));
        }
    }
    return HasGroup(handle) ? handle : -1;
}

void ActionUpdater::Update()
{
    Pass(nullptr);
}

void ActionUpdater::UpdateFiltered(const KeepPredicate& keep)
{
    Pass(&keep);
}

// An action whose target is no longer set is stopped and removed, not merely passed over.
void ActionUpdater::UpdateLiveTargets()
{
    UpdateFiltered([](const Action& action) { return action.GetTarget().IsSet(); });
}

void ActionUpdater::Pass(const KeepPredicate* keep)
{
    if (m_inUpdate)
    {
        return;  // a pass started from inside a pass would walk what the outer one walks
    }
    m_inUpdate = true;
    // Nothing is added to or erased from m_groups until the walk ends (additions are pending,
    // stops only mark), so `group` stays valid across the actions' calls.
    for (size_t g = 0; g < m_groups.size();)
    {
        ActionGroup& group = m_groups[g];
        for (size_t a = 0; a < group.actions.size() && !group.stopping;)
        {
            Action& action = *group.actions[a];
            // The filter comes first: an action it rejects ends without another Update.
            const bool goesOn = (keep == nullptr || (*keep)(action)) && action.Update();
            // An action that stops its own group stays in it even if it has just ended, so that
            // StopAndDelete gives it its one Stop.
            if (group.stopping)
            {
                break;  // the group was stopped from inside: it goes when the walk ends
            }
            if (goesOn)
            {
                ++a;
                continue;
            }
            // The action leaves the list before its Stop runs. The index stays put: with A, B, C
            // and B ending at 1, C moves to 1 and is updated next.
            std::unique_ptr<Action> finished = std::move(group.actions[a]);
            group.actions.erase(group.actions.begin() + static_cast<std::ptrdiff_t>(a));
            finished->Stop();
        }
        if (group.actions.empty() && !group.stopping)
        {
            m_groups.erase(m_groups.begin() + static_cast<std::ptrdiff_t>(g));
            continue;
        }
        ++g;
    }
    // The stops asked for during the walk, in the order Clear and StopGroup give; a Stop may
    // ask for more.
    while (m_clearRequested || m_stopRequested)
    {
        // The flags are reset before any Stop is called, so a request made by one of those Stops
        // sets them again and brings another round.
        m_stopRequested = false;
        std::vector<ActionGroup> stopped;
        if (m_clearRequested)
        {
            m_clearRequested = false;
            stopped = std::move(m_groups);
            m_groups.clear();
            // Clear works from the back, so groups 1, 2, 3 are stopped as 3, 2, 1 here too.
            std::reverse(stopped.begin(), stopped.end());
        }
        else
        {
            // The partition is stable: both the groups that stay and those to stop keep their list
            // order.
            const auto firstStopping =
                std::stable_partition(m_groups.begin(), m_groups.end(),
                                      [](const ActionGroup& group) { return !group.stopping; });
            stopped.assign(std::make_move_iterator(firstStopping),
                           std::make_move_iterator(m_groups.end()));
            m_groups.erase(firstStopping, m_groups.end());
        }
        for (ActionGroup& group : stopped)
        {
            StopAndDelete(group);
        }
    }
    m_inUpdate = false;
    std::vector<ActionGroup> pending = std::move(m_pending);
    m_pending.clear();
    // Two additions under a new handle 7 are two pending entries: the first becomes the group, the
    // second finds it and joins. Merged actions get their first Update in the next pass.
    for (ActionGroup& group : pending)
    {
        if (ActionGroup* existing = FindGroup(group.handle))
        {
            for (std::unique_ptr<Action>& action : group.actions)
            {
                existing->actions.push_back(std::move(action));
            }
            continue;
        }
        m_groups.push_back(std::move(group));
    }
    // The emptied list's room serves the next pass's additions.
    pending.clear();
    m_pending.swap(pending);
}

// Callers take the group out of m_groups first, so a Stop that calls back cannot disturb this
// loop. No action is deleted until the whole group has been stopped.
void ActionUpdater::StopAndDelete(ActionGroup& group)
{
    for (const std::unique_ptr<Action>& action : group.actions)
    {
        action->Stop();
    }
    group.actions.clear();
}

void ActionUpdater::Clear()
{
    if (m_inUpdate)
    {
        m_clearRequested = true;
        for (ActionGroup& group : m_groups)
        {
            group.stopping = true;
        }
        return;
    }
    // The list is tested afresh each time, so a group added by one of the Stops is stopped as
    // well.
    while (!m_groups.empty())
    {
        ActionGroup group = std::move(m_groups.back());
        m_groups.pop_back();
        StopAndDelete(group);
    }
}

void ActionUpdater::StopGroup(int32_t handle)
{
    ActionGroup* found = FindGroup(handle);
    if (found == nullptr)
    {
        return;
    }
    if (m_inUpdate)
    {
        found->stopping = true;
        m_stopRequested = true;
        return;
    }
    ActionGroup group = std::move(*found);
    m_groups.erase(m_groups.begin() + (found - m_groups.data()));
    StopAndDelete(group);
}

bool ActionUpdater::HasGroup(int32_t handle) const
{
    return FindGroup(handle) != nullptr;
}

// Mode 1 asks whether all actions are alive, other modes whether at least one is. With one alive
// and one dead, mode 1 gives false and mode 0 true. An unknown or stopping group gives false.
bool ActionUpdater::IsGroupAlive(int32_t handle, int32_t mode) const
{
    const ActionGroup* group = FindGroup(handle);
    if (group == nullptr)
    {
        return false;
    }
    const bool every = mode == 1;
    for (const std::unique_ptr<Action>& action : group->actions)
    {
        if (action->IsAlive() != every)
        {
            return !every;
        }
    }
    return every;
}

// One ES_Taken decides at once; otherwise a single ES_NotYet gives ES_NotYet. With no actions, or
// only other states, the answer is ES_Taken.
int32_t ActionUpdater::GetEffectState() const
{
    bool anyNotYet = false;
    for (const ActionGroup& group : m_groups)
    {
        for (const std::unique_ptr<Action>& action : group.actions)
        {
            const int32_t state = action->GetEffectState();
            if (state == Action::ES_Taken)
            {
                return Action::ES_Taken;
            }
            anyNotYet = anyNotYet || state == Action::ES_NotYet;
        }
    }
    return anyNotYet ? Action::ES_NotYet : Action::ES_Taken;
}

void ActionUpdater::GetDebugString(std::string& text) const
{
    text += db::Format("All Actions: (groups: %d)\n", static_cast<int32_t>(m_groups.size()));
    for (size_t i = 0; i < m_groups.size(); ++i)
    {
        const ActionGroup& group = m_groups[i];
        text += db::Format(" >group[%d]: %d (actions: %d)\n", static_cast<int32_t>(i), group.handle,
                           static_cast<int32_t>(group.actions.size()));
        for (const std::unique_ptr<Action>& action : group.actions)
        {
            action->GetDebugString(text);
            text += '\n';
        }
    }
}

// "ActionUpdater": "ActionGroupList size" (u32), "InUpdateActionGroupList size" (u32), "In
// Update" (u8), then the section "ActionGroupList" with each group's "Action Group Handle" (i32)
// and its section "Action List" of the actions' tokens.
void ActionUpdater::AddSyncCRCEntries(CRCBlock& block) const
{
    // The keys are static, so each name is looked up only on the first call.
    static const Dictionary::Key s_updater = keyedCRCEntry::s_dictionary.GetKey("ActionUpdater");
    static const Dictionary::Key s_groupCount =
        keyedCRCEntry::s_dictionary.GetKey("ActionGroupList size");
    static const Dictionary::Key s_pendingCount =
        keyedCRCEntry::s_dictionary.GetKey("InUpdateActionGroupList size");
    static const Dictionary::Key s_inUpdate = keyedCRCEntry::s_dictionary.GetKey("In Update");
    static const Dictionary::Key s_groups = keyedCRCEntry::s_dictionary.GetKey("ActionGroupList");
    static const Dictionary::Key s_handle =
        keyedCRCEntry::s_dictionary.GetKey("Action Group Handle");
    static const Dictionary::Key s_list = keyedCRCEntry::s_dictionary.GetKey("Action List");
    PushCRCSection(block, s_updater);
    AddCRCValues(block, CRCField{s_groupCount, static_cast<uint32_t>(m_groups.size())},
                 CRCField{s_pendingCount, static_cast<uint32_t>(m_pending.size())},
                 CRCField{s_inUpdate, static_cast<uint8_t>(m_inUpdate ? 1 : 0)});
    PushCRCSection(block, s_groups);
    for (const ActionGroup& group : m_groups)
    {
        AddCRCValue(block, s_handle, group.handle);
        PushCRCSection(block, s_list);
        for (const std::unique_ptr<Action>& action : group.actions)
        {
            action->GetSyncToken(block);
        }
        PopCRCSection(block);
    }
    // Closes "ActionGroupList" and then "ActionUpdater"; each push needs its pop, or later entries
    // would land in the wrong section.
    PopCRCSection(block);
    PopCRCSection(block);
}
