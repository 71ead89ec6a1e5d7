#pragma once

// The online service's time, injected so that tests drive it: a monotonic millisecond clock
// for the heartbeats and the calendar seconds stored with files and sent in Hello answers.

#include <cstdint>

namespace Afl2Online
{
class Clock
{
public:
    virtual ~Clock() = default;
    virtual int64_t NowMs() const = 0;
    virtual int64_t NowSeconds() const = 0;  // since 1970
};

// The machine's clocks.
class SystemClock : public Clock
{
public:
    int64_t NowMs() const override;
    int64_t NowSeconds() const override;
};
}  // namespace Afl2Online
