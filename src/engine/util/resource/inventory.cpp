/*
 * Forwards the resource system's life-cycle calls to the single warehouse and keeps a flag that
 * tells whether Setup has run. The flag is only reported through IsSetup; the other operations
 * here do not check it.
 */
#include "engine/util/resource/inventory.h"

#include <atomic>

#include "engine/debug/trace.h"

namespace Inv
{
namespace
{
std::atomic<bool> g_setup{false};
}  // namespace

void Inventory::Setup(bool deferredLoading)
{
    Warehouse::Instance().SetDeferredLoading(deferredLoading);
    g_setup.store(true);
}

void Inventory::Shutdown()
{
    Warehouse& warehouse = Warehouse::Instance();
    // The queue is emptied first, then unreferenced records go, so the count below is of records
    // that references still hold.
    warehouse.AbortPending();
    warehouse.Flush();
    const size_t remaining = warehouse.GetResourceCount();
    if (remaining > 0)
    {
        dbTracef("INV -- %zu resources still referenced at shutdown", remaining);
    }
    // Cleared even when resources remain.
    g_setup.store(false);
}

bool Inventory::IsSetup()
{
    return g_setup.load();
}

void Inventory::Flush()
{
    Warehouse::Instance().Flush();
}

size_t Inventory::LoadResources(size_t budget)
{
    return Warehouse::Instance().LoadPending(budget);
}

void Inventory::AbortLoadResources()
{
    Warehouse::Instance().AbortPending();
}

Resource* Inventory::UpdateResourceTypeInfo(NamedResource* resource, ResourceTypeInfo& type)
{
    return Warehouse::Instance().SetResourceType(resource, type);
}
}  // namespace Inv
