/*
 * Keeps no progress itself; the inventory's count of resources loaded per call decides between
 * Pending and Done.
 */
#include "game/game/src/app/initlistresourceentry.h"

#include "engine/util/inventory.h"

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
