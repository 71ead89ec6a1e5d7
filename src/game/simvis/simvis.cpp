#include "game/simvis/simvis.h"

#include <algorithm>
#include <map>

#include "engine/debug/trace.h"
#include "engine/velloc/globallua.h"
#include "engine/velloc/lualibman.h"
#include "engine/velloc/lualibrary.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/simvis/animatorvisualfactory.h"
#include "game/simvis/legacyanimatorblueprint.h"
#include "game/viz/vizmanager.h"

namespace
{
constexpr const char* kCoreCommandFunctions[] = {
    "sound_attach", "marker_remember", "vehiclephysics_recoil", "vehiclephysics_set_accel_factor"};
// Unregistered before the dispatcher's flush at shutdown; the vehicle physics ones after it.
constexpr const char* kCommandFunctionsBeforeFlush[] = {"sound_attach", "marker_remember"};
constexpr const char* kCommandFunctionsAfterFlush[] = {"vehiclephysics_recoil",
                                                       "vehiclephysics_set_accel_factor"};
constexpr const char* kSplatCommands[] = {"splat_attach_fixed_pos", "splat_orphan"};

bool g_initialized = false;
std::vector<std::string> g_functions;
std::map<std::string, uint8_t> g_options;  // of the registered functions that have one
SimVis::VisualFactoryRegistration g_factoryRegistration = nullptr;

// The visual manager's life as the layer starts it: false when one runs already (the manager
// traces both misuses itself).
bool StartVisualManager()
{
    return Viz::Manager::Initialize();
}

void StopVisualManager()
{
    Viz::Manager::Shutdown();
}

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
void SetVisualFactoryRegistration(VisualFactoryRegistration registration)
{
    g_factoryRegistration = registration;
}

bool Initialize(int32_t)
{
    if (g_initialized)
    {
        return false;
    }
    if (!AnimatorBlueprintSource::Create())
    {
        dbTracef("SIMVIS -- The animator blueprint source exists already.");
        return false;
    }
    if (!StartVisualManager())
    {
        AnimatorBlueprintSource::Destroy();
        return false;
    }
    // The animator visuals' factory first: it is tried first for every path.
    Viz::Manager::Instance()->RegisterFactory(new AnimatorVisualFactory(),
                                              AnimatorVisualFactory::kPrefix);
    if (g_factoryRegistration != nullptr)
    {
        g_factoryRegistration(*Viz::Manager::Instance());
    }
    std::vector<const char*> registered;
    for (const char* name : kCoreCommandFunctions)
    {
        if (!RegisterCommandFunction(name))
        {
            dbTracef("SIMVIS -- Cannot register the command function '%s'.", name);
            for (const char* made : registered)
            {
                UnregisterCommandFunction(made);
            }
            StopVisualManager();
            AnimatorBlueprintSource::Destroy();
            return false;
        }
        registered.push_back(name);
    }
    g_initialized = true;
    return true;
}

void Shutdown()
{
    MTGlobalLua::DeRegisterLibrary(kLuaLibraryName);
    UnregisterSplatCommands();
    for (const char* name : kCommandFunctionsBeforeFlush)
    {
        UnregisterCommandFunction(name);
    }
    // Every request issued so far executes; the calls belong to sessions that are gone.
    AnimatorDispatch& dispatch = AnimatorDispatch::Instance();
    dispatch.DropCalls();
    dispatch.Flush(ActorAnimator::Instance());
    for (const char* name : kCommandFunctionsAfterFlush)
    {
        UnregisterCommandFunction(name);
    }
    g_functions.clear();
    g_options.clear();
    StopVisualManager();
    AnimatorBlueprintSource::Destroy();
    g_initialized = false;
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

}  // namespace SimVis
