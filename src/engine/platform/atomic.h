#pragma once

// Interlocked operations on 32-bit words shared between threads.

#include <atomic>
#include <cstdint>

namespace Plat
{
// Return the new value.
inline int32_t AtomicIncrement(std::atomic<int32_t>& value)
{
    return value.fetch_add(1) + 1;
}

inline int32_t AtomicDecrement(std::atomic<int32_t>& value)
{
    return value.fetch_sub(1) - 1;
}

// Returns the previous value.
inline int32_t AtomicExchange(std::atomic<int32_t>& value, int32_t newValue)
{
    return value.exchange(newValue);
}
}  // namespace Plat
