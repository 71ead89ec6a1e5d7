#include "game/nis/eventloaders.h"

#include <array>

#include "game/nis/curvekey.h"

namespace NIS
{
std::span<const EventKindLoaderEntry> EventKindLoaderTable()
{
    // One row per kind that can be read back, in kind order.
    static const std::array<EventKindLoaderEntry, 1> table = {
        EventKindLoaderEntry{kEventCurveKey, &EventCurveKey::Load},
    };
    return table;
}

EventLoader FindEventKindLoader(uint32_t kind)
{
    for (const EventKindLoaderEntry& entry : EventKindLoaderTable())
    {
        if (entry.kind == kind)
        {
            return entry.load;
        }
    }
    return nullptr;
}
}  // namespace NIS
