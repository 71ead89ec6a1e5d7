#pragma once

// One queued item of a production queue: the item, its id in the queue, where it is to be used,
// how long it takes and how much of that is left, and who produces it.

#include <cstdint>

#include "engine/math/vector.h"
#include "game/gamemod/simulation/production/productionitem.h"

class ProductionQueueEntry
{
public:
    // An empty entry: no item, id -1.
    ProductionQueueEntry() = default;
    // A new entry for the item: the total time is the item's build time for the owner, the time
    // left starts at the total (at 0 when the build time is negative).
    ProductionQueueEntry(int32_t itemId, const ProductionItem* item, const ProductionOwner& owner,
                         const Math::Vector3f* useLocation);

    // 1 - timeLeft / totalTime within [0, 1]; 0 while the total time is 0.
    float GetProgress() const;

    const ProductionItem* item = nullptr;  // not owned
    int32_t itemId = -1;
    int32_t value0 = 0;
    int32_t value1 = 0;
    bool hasLocation = false;
    Math::Vector3f location;
    float timeLeft = 0.0f;
    float totalTime = 0.0f;
    // The updates still to wait once the time is out; negative while a completion is retried.
    int32_t postDelay = 0;
    ProductionOwner owner;
    int32_t value2 = 0;

    // It began (its population reserved, the item's OnBegin called): its time has moved. An
    // entry whose time left is still its total begins again in each update.
    bool HasStarted() const { return timeLeft != totalTime; }
};
