#include "game/nis/event.h"

#include <cmath>

#include "engine/filesystem/bytestreamadapter.h"
#include "engine/filesystem/chunky.h"

namespace NIS
{
namespace
{
int32_t g_eventIdCounter = 1;
}  // namespace

std::unique_ptr<Event> CloneEvent(const Event* event, int32_t id)
{
    return event != nullptr ? event->Clone(id) : nullptr;
}

void EventIdCounter::Reset()
{
    g_eventIdCounter = 1;
}

int32_t* EventIdCounter::Get()
{
    return &g_eventIdCounter;
}

int32_t EventIdCounter::Next()
{
    return TakeEventId(&g_eventIdCounter);
}

int32_t TakeEventId(int32_t* counter)
{
    if (counter == nullptr)
    {
        return 0;
    }
    const int32_t id = *counter;
    // Wraps like the 32-bit counter it is, without signed overflow.
    *counter = static_cast<int32_t>(static_cast<uint32_t>(id) + 1u);
    return id;
}

float ReadEventTime(fs::ByteStreamAdapter& adapter)
{
    const float time = adapter.ReadFloat();
    if (!std::isfinite(time))
    {
        throw fs::Chunky::Exception("cinematic event: time is not a finite number");
    }
    return time > kMaxEventTime ? kMaxEventTime : time;
}
}  // namespace NIS
