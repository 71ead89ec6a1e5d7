#include "game/simvis/simvis.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "engine/velloc/lualibman.h"
#include "engine/velloc/lualibrary.h"

namespace
{
constexpr const char* kCoreCommandFunctions[] = {
    "sound_attach", "marker_remember", "vehiclephysics_recoil", "vehiclephysics_set_accel_factor"};
constexpr const char* kSplatCommands[] = {"splat_attach_fixed_pos", "splat_orphan"};

bool g_initialized = false;
std::vector<std::string> g_functions;
std::map<std::string, uint8_t> g_options;  // of the registered functions that have one
std::mutex g_deferredMutex;                // guards g_deferred
std::vector<std::function<void()>> g_deferred;

// The Lua library "SimVis"; its functions join as the visuals grow them.
class LuaSimVis : public LuaLibrary
{
public:
    LuaSimVis() { LuaLibMan::AddLibrary(SimVis::kLuaLibraryName, this); }
    ~LuaSimVis() override { LuaLibMan::RemLibrary(SimVis::kLuaLibraryName, this); }
    bool Register(Velloc&) override { return true; }
};
LuaSimVis g_luaLibrary;
}  // namespace

namespace SimVis
{
bool Initialize(int32_t)
{
    if (g_initialized)
    {
        return false;
    }
    g_initialized = true;
    for (const char* name : kCoreCommandFunctions)
    {
        RegisterCommandFunction(name);
    }
    return true;
}

void Shutdown()
{
    g_initialized = false;
    g_functions.clear();
    g_options.clear();
    const std::lock_guard<std::mutex> lock(g_deferredMutex);
    g_deferred.clear();
}

bool IsInitialized()
{
    return g_initialized;
}

bool RegisterCommandFunction(const std::string& name)
{
    if (name.empty() || IsCommandFunctionRegistered(name))
    {
        return false;
    }
    g_functions.push_back(name);
    return true;
}

bool UnregisterCommandFunction(const std::string& name)
{
    const auto found = std::find(g_functions.begin(), g_functions.end(), name);
    if (found == g_functions.end())
    {
        return false;
    }
    g_functions.erase(found);
    g_options.erase(name);
    return true;
}

bool IsCommandFunctionRegistered(const std::string& name)
{
    return std::find(g_functions.begin(), g_functions.end(), name) != g_functions.end();
}

std::vector<std::string> GetCommandFunctionNames()
{
    return g_functions;
}

bool SetCommandFunctionOption(const std::string& name, uint8_t value)
{
    if (!IsCommandFunctionRegistered(name))
    {
        return false;
    }
    g_options[name] = value;
    return true;
}

bool GetCommandFunctionOption(const std::string& name, uint8_t& value)
{
    if (!IsCommandFunctionRegistered(name))
    {
        return false;
    }
    const auto found = g_options.find(name);
    value = found != g_options.end() ? found->second : 0;
    return true;
}

void RegisterSplatCommands()
{
    for (const char* name : kSplatCommands)
    {
        RegisterCommandFunction(name);
    }
}

void UnregisterSplatCommands()
{
    for (const char* name : kSplatCommands)
    {
        UnregisterCommandFunction(name);
    }
}

void DeferCall(std::function<void()> call)
{
    const std::lock_guard<std::mutex> lock(g_deferredMutex);
    g_deferred.push_back(std::move(call));
}

void RunDeferredCalls(float)
{
    std::vector<std::function<void()>> calls;
    {
        const std::lock_guard<std::mutex> lock(g_deferredMutex);
        calls.swap(g_deferred);
    }
    for (const auto& call : calls)
    {
        if (call)
        {
            call();
        }
    }
}
}  // namespace SimVis
