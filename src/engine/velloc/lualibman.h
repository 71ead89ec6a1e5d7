#pragma once

// The process-wide registry of Lua libraries by name. Library objects add themselves when
// they are constructed (at static initialisation) and remove themselves when destroyed; a
// state installs one by name (Velloc::RegisterLibrary). The registry is a function-local
// object, so it exists before the first library adds itself. Thread-safe.

#include <string>
#include <vector>

class LuaLibrary;

class LuaLibMan
{
public:
    // False (and traced) for an empty name, a name of a standard library or a name another
    // library holds.
    static bool AddLibrary(const char* name, LuaLibrary* library);
    // Removes the name only when it is held by this library.
    static bool RemLibrary(const char* name, LuaLibrary* library);
    static LuaLibrary* FindLibrary(const char* name);
    // The registered names in byte order.
    static std::vector<std::string> GetLibraryNames();
};
