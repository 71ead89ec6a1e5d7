#pragma once

// The start-up, shut-down and per-phase operations of the resource inventory, over the
// process-wide warehouse.

#include <cstddef>

#include "engine/util/resource/warehouse.h"

namespace Inv
{
class Inventory
{
public:
    Inventory() = delete;

    // deferredLoading: whether deferred requests may wait for LoadResources.
    static void Setup(bool deferredLoading);
    // Destroys every unreferenced resource; resources still referenced are traced and kept.
    static void Shutdown();
    static bool IsSetup();

    // Destroys every unreferenced resource.
    static void Flush();
    // Loads up to budget queued resources; returns how many were loaded (0: none left).
    static size_t LoadResources(size_t budget);
    static void AbortLoadResources();
    // Gives a resource made outside the warehouse its kind, adding it as hidden when needed.
    static Resource* UpdateResourceTypeInfo(NamedResource* resource, ResourceTypeInfo& type);
};
}  // namespace Inv
