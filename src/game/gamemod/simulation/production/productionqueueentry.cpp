/*
 * Sets up a queued item's timing from its build time and reports how much of that time has run.
 */
#include "game/gamemod/simulation/production/productionqueueentry.h"

#include <algorithm>

ProductionQueueEntry::ProductionQueueEntry(int32_t id, const ProductionItem* productionItem,
                                           const ProductionOwner& producer,
                                           const Math::Vector3f* useLocation)
    : item(productionItem),
      itemId(id),
      hasLocation(useLocation != nullptr),
      totalTime(static_cast<float>(productionItem->GetBuildTime(producer))),
      postDelay(productionItem->GetPostProductionCount(producer)),
      owner(producer)
{
    if (useLocation != nullptr)
    {
        location = *useLocation;
    }
    // A negative total leaves timeLeft at 0, so HasStarted is true from the outset and GetProgress
    // gives 1.
    if (totalTime >= 0.0f)
    {
        timeLeft = totalTime;
    }
}

float ProductionQueueEntry::GetProgress() const
{
    if (totalTime == 0.0f)
    {
        return 0.0f;
    }
    const float progress = 1.0f - timeLeft / totalTime;
    // With 20 of 80 left this gives 0.75; the clamp catches a timeLeft below 0 or above the total.
    return std::max(std::min(progress, 1.0f), 0.0f);
}
