/*
 * Holds no state of its own: the queue that Load drains and PreLoad aborts is the inventory's.
 */
#include "game/game/src/app/initlist/initlistresourceentry.h"

#include "engine/util/resource/inventory.h"

namespace InitList
{
LoadResult EntryLoadResources::Load()
{
    return Inv::Inventory::LoadResources(kResourcesPerCall) > 0 ? Pending : Done;
}

void EntryLoadResources::PreLoad()
{
    Inv::Inventory::AbortLoadResources();
}
}  // namespace InitList
