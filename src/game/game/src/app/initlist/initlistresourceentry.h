#pragma once

#include <cstddef>

#include "game/game/src/app/initlist/initlistentry.h"

namespace InitList
{
// Loads the resources queued in the inventory, a bounded number per call: Pending while a
// call still found resources to load, Done on the first call that finds none. Unloads
// nothing; PreLoad cancels what an unfinished earlier load left queued.
class EntryLoadResources : public Entry
{
public:
    static constexpr size_t kResourcesPerCall = 100;

    LoadResult Load() override;
    void Unload() override {}
    void PreLoad() override;
};
}  // namespace InitList
