#pragma once

// The message of the fatal stop that an action causes, caught through a throwing handler.

#include <functional>
#include <string>

#include "engine/debug/fatalhandler.h"

namespace testsupport
{
// The message of the fatal stop that `action` causes, or "" when it causes none.
inline std::string FatalMessageOf(const std::function<void()>& action)
{
    dbFatal::ScopedThrowingHandler throwing;
    try
    {
        action();
    }
    catch (const dbFatal::FatalException& e)
    {
        return e.what();
    }
    return "";
}
}  // namespace testsupport
