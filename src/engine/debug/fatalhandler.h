#pragma once

// The handler of fatal stops (see fatal.h). A handler that returns falls through to the default
// handling; a handler may throw (tests). Only the code that installs one includes this.

#include <functional>
#include <stdexcept>
#include <string>

namespace dbFatal
{
// Must not return (when it does, the default handling follows).
using Handler = std::function<void(const char* file, int line, const std::string& message)>;

// Returns the previous handler; an empty handler restores the default.
Handler SetHandler(Handler handler);

struct FatalException : std::runtime_error
{
    FatalException(std::string file, int line, const std::string& message);

    std::string file;
    int line;
};

// Installs a handler that throws FatalException for its lifetime.
class ScopedThrowingHandler
{
public:
    ScopedThrowingHandler();
    ~ScopedThrowingHandler();
    ScopedThrowingHandler(const ScopedThrowingHandler&) = delete;
    ScopedThrowingHandler& operator=(const ScopedThrowingHandler&) = delete;

private:
    Handler m_previous;
};
}  // namespace dbFatal
