#pragma once

// What every fuzz target does with a property that must hold: stop the process, so that the
// fuzzer keeps the input.

#include <cstdlib>

namespace fuzzsupport
{
inline void Check(bool condition)
{
    if (!condition)
    {
        std::abort();
    }
}
}  // namespace fuzzsupport
