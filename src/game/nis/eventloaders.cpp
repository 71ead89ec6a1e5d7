#include "game/nis/eventloaders.h"

#include <array>

#include "game/nis/curvekey.h"
#include "game/nis/nisevents.h"

namespace NIS
{
std::span<const EventKindLoaderEntry> EventKindLoaderTable()
{
    // One row per kind that can be read back, in kind order.
    static const std::array<EventKindLoaderEntry, 16> table = {{
        {kEventAnimCmd, &EventAnimCmd::Load},
        {kEventCameraCut, &EventCameraCut::Load},
        {kEventCurveKey, &EventCurveKey::Load},
        {kEventBool, &EventBool::Load},
        {kEventTrigger, &EventTrigger::Load},
        {kEventCameraFade, &EventCameraFade::Load},
        {kEventSimTrigger, &EventSimTrigger::Load},
        {kEventSound, &EventSound::Load},
        {kEventKeyValue, &EventKeyValue::Load},
        {kEventCameraCard, &EventCameraCard::Load},
        {kEventSimPointTrigger, &EventSimPointTrigger::Load},
        {kEventVesk, &EventVesk::Load},
        {kEventExplosion, &EventExplosion::Load},
        {kEventAnimation, &EventAnimation::Load},
        {kEventMovie, &EventMovie::Load},
        {kEventFog, &EventFog::Load},
    }};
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
