#pragma once

// Thread names, as the debugger and the system's process tools show them.

#include <string>

namespace Plat
{
// Names the calling thread; the system keeps the first 15 characters.
void SetThreadName(const char* name);
// The calling thread's name as the system keeps it.
std::string GetThreadName();
}  // namespace Plat
