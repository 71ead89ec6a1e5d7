#pragma once

// The physics kit's start-up and shut-down for a data root. The start reports its problems as
// an error text, empty when the kit started cleanly. Main thread.

#include <string>

namespace Havok
{
// Starts the kit; the result is GetErrorText's. A second start while running is an error.
void Startup(const char* dataRoot);
void Shutdown();
bool IsStarted();
// Empty after a clean start.
const std::string& GetErrorText();
}  // namespace Havok
