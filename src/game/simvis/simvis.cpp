/*
 * Starts and stops the visual side of the simulation and binds its Lua library. Initialize brings
 * up the materials, the blueprint source and the visual manager, then the factories and command
 * functions; Shutdown ends those three in reverse order, after flushing the dispatcher. A list of
 * names and a map of byte options record the command functions registered here. The factory and
 * Lua hooks are globals read at the moment of use, so they must be set before Initialize and
 * before the library registers with a state.
 */
#include "game/simvis/simvis.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>

#include "engine/debug/fatal.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/filepath.h"
#include "engine/util/systemconfig.h"
#include "engine/velloc/globallua.h"
#include "engine/velloc/lualibman.h"
#include "engine/velloc/lualibrary.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/simvis/animatorblueprint.h"
#include "game/simvis/animatorvisual.h"
#include "game/simvis/animatorvisualfactory.h"
#include "game/simvis/commandfunctions/materialtriggerfunctions.h"
#include "game/simvis/commandfunctions/physicscommandfunctions.h"
#include "game/simvis/commandfunctions/soundcommandfunctions.h"
#include "game/simvis/commandfunctions/visualcommandfunctions.h"
#include "game/simvis/dcacommandfunctions.h"
#include "game/simvis/fxdebugcommands.h"
#include "game/simvis/fxphysicsobjectmanager.h"
#include "game/simvis/luasimvis.h"
#include "game/simvis/materialmanager.h"
#include "game/simvis/terrainanimatorimp.h"
#include "game/simvis/visualphysics.h"
#include "game/viz/vizmanager.h"
#include "shared/dataconditionaction/commandbpdatabase.h"
#include "shared/dataconditionaction/dcaactiondatabase.h"
#include "shared/renderanim/subsystemhelpers.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
// The two lists below split these four names between them for Shutdown. A name added here belongs
// in one of them as well, according to whether the final flush still needs it.
constexpr const char* kCoreCommandFunctions[] = {
    "sound_attach", "marker_remember", "vehiclephysics_recoil", "vehiclephysics_set_accel_factor"};
// Unregistered before the dispatcher's flush at shutdown; the vehicle physics ones after it.
constexpr const char* kCommandFunctionsBeforeFlush[] = {"sound_attach", "marker_remember"};
constexpr const char* kCommandFunctionsAfterFlush[] = {"vehiclephysics_recoil",
                                                       "vehiclephysics_set_accel_factor"};
constexpr const char* kSplatCommands[] = {"splat_attach_fixed_pos", "splat_orphan"};

bool g_initialized = false;
// Kept in registration order, without duplicates or empty names, as RegisterCommandFunction
// refuses both.
std::vector<std::string> g_functions;
std::map<std::string, uint8_t> g_options;  // of the registered functions that have one
SimVis::VisualFactoryRegistration g_factoryRegistration = nullptr;
SimVis::LuaBindingHook g_bindHook = nullptr;
SimVis::LuaBindingHook g_unbindHook = nullptr;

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

// The highest level of detail follows "ModelQuality" while the settings store runs.
class ModelQualityCallback final : public SystemConfig::Callback
{
public:
    void OnSettingChanged(Dictionary::Key /*key*/, int32_t /*oldValue*/, int32_t newValue) override
    {
        // The key isn't checked because the callback is registered for the one setting only.
        AnimatorVisual::SetHighestLod(SimVis::HighestLodForModelQuality(newValue));
    }
};

Dictionary::Key ModelQualityKey()
{
    return Dictionary::Instance().GetKey("ModelQuality");
}

// The Lua library "SimVis": the scene views' shadow and post-process debug commands (through
// the binding hook), the atmosphere toggle, the effect functions, then the library's own.
class LuaSimVis : public LuaLibrary
{
public:
    // Runs during static construction, so the library is known to the library manager before
    // Initialize is called.
    LuaSimVis() { LuaLibMan::AddLibrary(SimVis::kLuaLibraryName, this); }
    ~LuaSimVis() override { LuaLibMan::RemLibrary(SimVis::kLuaLibraryName, this); }
    bool Register(Velloc& state) override
    {
        // The hook runs ahead of the library's own functions; Unregister likewise calls its
        // counterpart before removing them.
        if (g_bindHook != nullptr)
        {
            g_bindHook(state.GetState());
        }
        LuaSimVisRegister(state);
        SimVis::RegisterFXDebugFunctions(state.GetState());
        if (SystemConfig::IsInitialized())
        {
            SystemConfig& config = SystemConfig::Instance();
            // Applies the present value straight away, since the callback reports later changes
            // only.
            AnimatorVisual::SetHighestLod(
                SimVis::HighestLodForModelQuality(config.GetSetting(ModelQualityKey())));
            // An id above 0 means a callback is already held, so registering the library again
            // doesn't add a second one.
            if (m_callbackId <= 0)
            {
                m_callback = std::make_unique<ModelQualityCallback>();
                m_callbackId = config.RegisterCallback(m_callback.get(), {ModelQualityKey()});
            }
        }
        LuaBinding::StaticBind(state, SimVis::kLuaSimVisLibraryFunctions,
                               std::size(SimVis::kLuaSimVisLibraryFunctions));
        StoreLuaBindingObj(state,
                           LuaBinding::Bind(state, "dca_reload_actions",
                                            static_cast<bool (*)()>(&SimVis::ReloadActions)));
        return true;
    }
    bool Unregister(Velloc& state) override
    {
        // The settings store holds a raw pointer to the callback, so it is withdrawn here before
        // the object is freed further down. If the store has already shut down, there is nothing
        // to withdraw from and just the id is cleared.
        if (m_callbackId > 0 && SystemConfig::IsInitialized())
        {
            SystemConfig::Instance().UnregisterCallback(m_callbackId);
        }
        m_callbackId = 0;
        if (g_unbindHook != nullptr)
        {
            g_unbindHook(state.GetState());
        }
        LuaSimVisUnregister(state);
        SimVis::UnregisterFXDebugFunctions(state.GetState());
        LuaBinding::StaticClear(state, SimVis::kLuaSimVisLibraryFunctions,
                                std::size(SimVis::kLuaSimVisLibraryFunctions));
        const bool result = LuaLibrary::Unregister(state);
        m_callback.reset();
        return result;
    }

private:
    std::unique_ptr<ModelQualityCallback> m_callback;
    int m_callbackId = 0;
};
LuaSimVis g_luaLibrary;
}  // namespace

namespace SimVis
{
// Both results are non-zero, so a caller must compare with 1 and not test for truth. A failure of
// the second database releases the first, which leaves neither behind.
int32_t LoadCommandDatabases(const char* dataFolder, const char* actionFolder)
{
    if (!CommandBPDatabase::Create(dataFolder))
    {
        return 2;
    }
    if (!dca::ActionDatabase::Create(actionFolder, true))
    {
        CommandBPDatabase::Release();
        return 2;
    }
    return 1;
}

void UnloadCommandDatabases()
{
    // The reverse of the loading order: the actions were created on top of the command blueprints.
    dca::ActionDatabase::Destroy();
    CommandBPDatabase::Release();
}

bool PrecacheActions(bool skip)
{
    // Traced before the test, so the line appears in the log even when the precache is skipped.
    dbTracef("GAME -- Precaching Action");
    dca::ActionDatabase* actions = dca::ActionDatabase::Instance();
    if (skip || actions == nullptr)
    {
        return false;
    }
    // The result of the reload isn't looked at; the precache runs either way.
    actions->Reload();
    actions->Precache();
    return true;
}

bool ReloadActions()
{
    dca::ActionDatabase* actions = dca::ActionDatabase::Instance();
    return actions != nullptr && actions->Reload();
}

void RequireDefaultBlueprint()
{
    // Looks only at whether the path is a file; the blueprint itself isn't loaded or checked here.
    if (fs::FilePath::GetFileType(kMissingAbpPath) != fs::FileTypeFile)
    {
        dbFatalf("Unable to load default ABP '%s'!", kMissingAbpPath);
    }
}

void SetVisualFactoryRegistration(VisualFactoryRegistration registration)
{
    // Stored only. Initialize calls it once, so a registration set later has no effect until the
    // layer is started again.
    g_factoryRegistration = registration;
}

void SetLuaBindingHooks(LuaBindingHook bind, LuaBindingHook unbind)
{
    g_bindHook = bind;
    g_unbindHook = unbind;
}

bool Initialize(int32_t)
{
    if (g_initialized)
    {
        return false;
    }
    // A false result isn't a failure: the layer goes on with the manager that is there. The flag
    // is remembered so that an undo destroys the material manager only if this call created it.
    const bool ownMaterials = MaterialManager::Create();
    const auto undoMaterials = [ownMaterials]
    {
        if (ownMaterials)
        {
            MaterialManager::Destroy();
        }
    };
    // On failure the existing source is left alone, since it belongs to whoever created it; only
    // the materials are undone.
    if (!AnimatorBlueprintSource::Create())
    {
        dbTracef("SIMVIS -- The animator blueprint source exists already.");
        undoMaterials();
        return false;
    }
    // From here on each failure has one more thing to undo, newest first: the blueprint source,
    // then the materials.
    if (!StartVisualManager())
    {
        AnimatorBlueprintSource::Destroy();
        undoMaterials();
        return false;
    }
    // The animator visuals' factory first: it is tried first for every path.
    Viz::Manager::Instance()->RegisterFactory(new AnimatorVisualFactory(),
                                              AnimatorVisualFactory::kPrefix);
    // Called after the animator factory is in place, so factories added by the hook come behind
    // it.
    if (g_factoryRegistration != nullptr)
    {
        g_factoryRegistration(*Viz::Manager::Instance());
    }
    // The animator command functions first (where the command blueprints exist), then the
    // further groups in their fixed order.
    RegisterAnimatorCommandFunctions();
    // Names this call has registered so far. If the third name is refused, just the first two are
    // withdrawn, and the entry that caused the clash stays with its owner.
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
            UnregisterAnimatorCommandFunctions();
            StopVisualManager();
            AnimatorBlueprintSource::Destroy();
            undoMaterials();
            return false;
        }
        registered.push_back(name);
    }
    // The functions of the commands the actions run, where the command blueprints exist, in
    // their fixed order; the material-driven triggers after the unit occlusion and team colours.
    RegisterVehiclePhysicsCommandFunctions();
    RegisterUnitOcclusionCommandFunctions();
    RegisterTeamColourCommandFunction();
    RegisterMaterialTriggerCommandFunctions();
    RegisterMarkerCommandFunction();
    RegisterSoundCommandFunction();
    RegisterPhysicsCommandFunctions();
    // Effects live as viz objects from here on (where the effect manager exists).
    InstallFXPhysicsObjectManager();
    // Set after the last step that can fail, so a failed start leaves the flag false and may be
    // tried again.
    g_initialized = true;
    return true;
}

void Shutdown()
{
    // Leaves Lua first, so that scripts in that state can't reach the layer while it is being
    // taken apart.
    MTGlobalLua::DeRegisterLibrary(kLuaLibraryName);
    UnregisterSplatCommands();
    for (const char* name : kCommandFunctionsBeforeFlush)
    {
        // The result is ignored: a name that isn't registered, such as a splat command that was
        // never added, is simply passed over.
        UnregisterCommandFunction(name);
    }
    UnregisterSoundCommandFunction();
    UnregisterPhysicsCommandFunctions();
    UnregisterMarkerCommandFunction();
    // Every request issued so far executes; the calls belong to sessions that are gone.
    AnimatorDispatch& dispatch = AnimatorDispatch::Instance();
    // The calls must be dropped before the flush, which would otherwise run them. The vehicle
    // physics functions are unregistered only afterwards because flushed requests may still use
    // them.
    dispatch.DropCalls();
    dispatch.Flush(ActorAnimator::Instance());
    for (const char* name : kCommandFunctionsAfterFlush)
    {
        UnregisterCommandFunction(name);
    }
    UnregisterVehiclePhysicsCommandFunctions();
    UnregisterMaterialTriggerCommandFunctions();
    UnregisterAnimatorCommandFunctions();
    // The effect manager's default manager, before the visualisation manager goes.
    RemoveFXPhysicsObjectManager();
    // Also drops names registered from outside, together with their options, so the next start
    // begins with an empty list.
    g_functions.clear();
    g_options.clear();
    StopVisualManager();
    AnimatorBlueprintSource::Destroy();
    MaterialManager::Destroy();
    g_initialized = false;
}

bool IsInitialized()
{
    return g_initialized;
}

bool RegisterCommandFunction(const std::string& name)
{
    // Refusing a duplicate is what lets Initialize notice a clash and undo its work.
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
    // The option goes with the name, so a function registered again under it reads 0 until a new
    // one is set.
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
    // Checked first because the map would otherwise gain an entry for an unknown name.
    if (!IsCommandFunctionRegistered(name))
    {
        return false;
    }
    g_options[name] = value;
    // The function the actions run takes it too (a non-zero option mutes "sound_attach").
    if (CommandBPDatabase* database = CommandBPDatabase::Instance())
    {
        if (dca::CommandFunction* function = database->FindFunction(name.c_str()))
        {
            function->SetByteOption(value);
        }
    }
    // True means the option was recorded, even if there is no database or it has no function of
    // that name.
    return true;
}

bool GetCommandFunctionOption(const std::string& name, uint8_t& value)
{
    if (!IsCommandFunctionRegistered(name))
    {
        return false;
    }
    const auto found = g_options.find(name);
    // A registered function without a stored option reads as 0. For an unknown name `value` is
    // left as the caller had it.
    value = found != g_options.end() ? found->second : 0;
    return true;
}

void RegisterSplatCommands()
{
    for (const char* name : kSplatCommands)
    {
        // The result is ignored, so calling this twice does no harm: the second round finds the
        // names taken and changes nothing.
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
