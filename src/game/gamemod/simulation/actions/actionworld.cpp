/*
 * Keeps one process-wide current world and routes running actions into its updater.
 * AddRunningActionToWorld wraps an action in IsAliveAction and passes it to AddActionToWorld.
 * MakeCurrent has to come first: without a current world the action is stopped and the result is
 * -1.
 */
#include "game/gamemod/simulation/actions/actionworld.h"

#include "engine/debug/trace.h"
#include "game/gamemod/simulation/actions/action.h"
#include "game/gamemod/simulation/actions/isaliveaction.h"

namespace
{
ActionWorld* g_current = nullptr;
}  // namespace

ActionWorld::~ActionWorld()
{
    m_updater.Clear();
    // A world that is not current leaves the pointer alone, so destroying an old one cannot unset
    // its successor.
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
    if (action == nullptr)
    {
        return -1;
    }
    return AddActionToWorld(std::make_unique<IsAliveAction>(std::move(action)));
}
