#pragma once

// An object attached to a message box and polled every update with the box's id.

#include <cstdint>

class MessageBoxStateMonitor
{
public:
    static constexpr int32_t kKeepWaiting = 0;
    static constexpr int32_t kFirstButton = 1;
    static constexpr int32_t kSecondButton = 2;
    static constexpr int32_t kClose = 3;  // close the box without its result delegate

    virtual ~MessageBoxStateMonitor() = default;
    virtual int32_t Poll(int32_t boxId) = 0;
};
