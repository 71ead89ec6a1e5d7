/*
 * Links the effect manager's hooks to the visualisation update through one global observer, which
 * registers itself on construction and unregisters on destruction.
 */
#include "game/viz/fxvizobserver.h"

#include <new>

#include "game/viz/vizmanager.h"
#include "shared/fx/fxmanager.h"

namespace
{
FXVizObserver* g_fxVizObserver = nullptr;
}  // namespace

FXVizObserver::FXVizObserver()
{
    if (Viz::Manager* manager = Viz::Manager::Instance())
    {
        manager->AddObserver(this);
    }
}

FXVizObserver::~FXVizObserver()
{
    if (Viz::Manager* manager = Viz::Manager::Instance())
    {
        manager->RemoveObserver(this);
    }
}

// The effect manager's named per-frame hooks, in their order.
void FXVizObserver::OnUpdate(float /*dt*/)
{
    if (const FXManager* effects = FXManager::Instance())
    {
        effects->RunHooks();
    }
}

// A repeated call returns the existing observer; the result is null if memory runs out.
FXVizObserver* CreateFXVizObserver()
{
    if (g_fxVizObserver == nullptr)
    {
        g_fxVizObserver = new (std::nothrow) FXVizObserver();
    }
    return g_fxVizObserver;
}

void DestroyFXVizObserver()
{
    delete g_fxVizObserver;
    // Cleared so that a later create makes a new observer.
    g_fxVizObserver = nullptr;
}

FXVizObserver* GetFXVizObserver()
{
    return g_fxVizObserver;
}
