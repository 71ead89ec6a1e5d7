/*
 * Keeps a map from names to library pointers behind one mutex, which the add, remove, find and
 * list calls take for their access to it. The map does not own the libraries: a found pointer is
 * used after the lock is released, so the library has to outlive that use.
 */
#include "engine/velloc/lualibman.h"

#include <map>
#include <mutex>

#include "engine/debug/trace.h"
#include "engine/velloc/velloc.h"

namespace
{
struct Registry
{
    std::mutex mutex;
    std::map<std::string, LuaLibrary*> libraries;
};

Registry& GetRegistry()
{
    // Built during the first library's constructor at the latest, so it outlives a static library
    // that adds itself there and removes itself in its destructor.
    static Registry registry;
    return registry;
}

bool IsReservedName(const std::string& name)
{
    return name == Velloc::STDLIB_MATH || name == Velloc::STDLIB_TABLE ||
           name == Velloc::STDLIB_STRING;
}
}  // namespace

bool LuaLibMan::AddLibrary(const char* name, LuaLibrary* library)
{
    // The null test comes first because IsReservedName builds a std::string from the name.
    if (name == nullptr || *name == '\0' || library == nullptr || IsReservedName(name))
    {
        dbTracef("LUA -- LuaLibMan: refused to add the library '%s'", name != nullptr ? name : "");
        return false;
    }
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    const auto inserted = registry.libraries.emplace(name, library);
    // emplace never overwrites. Adding the same library twice under one name succeeds; a different
    // library under that name is refused and the first stays.
    if (!inserted.second && inserted.first->second != library)
    {
        dbTracef("LUA -- LuaLibMan: a library named '%s' is already registered", name);
        return false;
    }
    return true;
}

bool LuaLibMan::RemLibrary(const char* name, LuaLibrary* library)
{
    if (name == nullptr)
    {
        return false;
    }
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    const auto found = registry.libraries.find(name);
    if (found == registry.libraries.end() || found->second != library)
    {
        return false;
    }
    registry.libraries.erase(found);
    return true;
}

LuaLibrary* LuaLibMan::FindLibrary(const char* name)
{
    if (name == nullptr)
    {
        return nullptr;
    }
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    const auto found = registry.libraries.find(name);
    return found != registry.libraries.end() ? found->second : nullptr;
}

std::vector<std::string> LuaLibMan::GetLibraryNames()
{
    Registry& registry = GetRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    std::vector<std::string> names;
    names.reserve(registry.libraries.size());
    for (const auto& entry : registry.libraries)
    {
        names.push_back(entry.first);
    }
    return names;
}
