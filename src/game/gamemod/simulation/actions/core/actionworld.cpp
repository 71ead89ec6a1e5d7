/*
 * Keeps one pointer to the current ActionWorld, through which the two free functions at the end
 * find the updater that takes their action. Resetting and loading both settle the running groups
 * before they set the handle counter, since the two have to agree: a saved group's handle must lie
 * below the counter's next one.
 */
#include "game/gamemod/simulation/actions/core/actionworld.h"

#include "engine/debug/trace.h"
#include "engine/filesystem/chunky.h"
#include "game/gamemod/simulation/actions/core/action.h"
#include "game/gamemod/simulation/actions/core/isaliveaction.h"

namespace
{
ActionWorld* g_current = nullptr;
}  // namespace

ActionWorld::~ActionWorld()
{
    // Done before the pointer is dropped, so an action whose Stop adds to the current world still
    // finds this one.
    m_updater.Clear();
    if (g_current == this)
    {
        g_current = nullptr;
    }
}

ActionWorld* ActionWorld::Current()
{
    return g_current;
}

void ActionWorld::MakeCurrent()
{
    g_current = this;
}

void ActionWorld::Reset()
{
    m_updater.Clear();
    m_handles.Reset();
}

void ActionWorld::Save(fs::Chunky& chunky) const
{
    chunky.WriteDataChunk("ACTW", kSaveVersion);
    chunky.GetAdapter().WriteInt32(m_handles.Peek());
    m_updater.Save(chunky);
    chunky.PopChunk();
}

void ActionWorld::Load(fs::Chunky& chunky)
{
    if (chunky.ReadDataChunk("ACTW", kSaveVersion).GetVersion() != kSaveVersion)
    {
        throw fs::Chunky::Exception("ACTW: unknown version");
    }
    const int32_t next = chunky.GetAdapter().ReadInt32();
    if (next < 0)
    {
        throw fs::Chunky::Exception("ACTW: a negative next handle");
    }
    // m_updater and m_handles keep their state until every check below has passed.
    ActionUpdater loaded;
    loaded.Load(chunky);
    if (chunky.GetStream().Remaining() != 0)
    {
        throw fs::Chunky::Exception("ACTW: bytes after the running actions");
    }
    // Every handle was taken before the counter stood at `next`; a later one would be taken again.
    for (const ActionGroup& group : loaded.GetGroups())
    {
        // With `next` 5, handles 0 to 4 pass and 5 is refused.
        if (group.handle >= next)
        {
            throw fs::Chunky::Exception("ACTW: a group handle the counter has not reached");
        }
    }
    m_updater.TakeGroupsFrom(loaded);
    // Restored last, because stopping the old actions may still take handles from this counter.
    m_handles.Restore(next);
    chunky.PopChunk();
}

int32_t AddActionToWorld(std::unique_ptr<Action> action)
{
    if (action == nullptr)
    {
        return -1;
    }
    ActionWorld* world = ActionWorld::Current();
    if (world == nullptr)
    {
        dbTracef("ACTION -- No world takes the running action '%s'; it stops", action->GetName());
        action->Stop();
        return -1;
    }
    return world->GetUpdater().AddAction(std::move(action));
}

int32_t AddRunningActionToWorld(std::unique_ptr<Action> action)
{
    // Checked before wrapping: a wrapper around null would itself pass the null test in
    // AddActionToWorld.
    if (action == nullptr)
    {
        return -1;
    }
    return AddActionToWorld(std::make_unique<IsAliveAction>(std::move(action)));
}
