/*
 * Gives scripts and the console access to engine switches. Some functions only write the static
 * Switches record or the screenshot options for other code to read; others pass the request
 * straight to the fog texture, the visuals, the statistics graph or the scheduler, and mostly do
 * nothing when that object does not exist. Register binds two kinds of function, raw tables and
 * stored binding objects, and Unregister has to undo each in its own way. A second, smaller
 * library carries the fog tint switch under its own registry name.
 */
#include "game/gameengine/luagameengine.h"

#include <algorithm>
#include <iterator>

#include "engine/debug/trace.h"
#include "engine/prismel/device.h"
#include "engine/tessar/scheduler.h"
#include "engine/util/statgraph.h"
#include "engine/velloc/lualibman.h"
#include "game/dirt/terraindebug.h"
#include "game/gameengine/fowtexture.h"
#include "game/gameengine/propertygroupreload.h"
#include "game/gameengine/ui/tiledscreenshot.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/viz/scenelist.h"
#include "game/viz/vizmanager.h"
#include "game/viz/waterreflectionsettings.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
const LuaBinding::StaticBound kReloadTable[] = {
    {"reload_property_group", &PropertyGroupReload::LuaReloadPropertyGroup},
};

// Either bit alone is enough to keep soft particles off; together they form the mask 0x30.
constexpr uint32_t kSoftParticleBlockers = 0x10 | 0x20;

bool g_developer = false;

bool OccCullToggleOBB()
{
    bool& value = LuaGameEngine::GetSwitches().occlusionCullBox;
    value = !value;
    return value;
}

// Each switch is flipped on its own, so they need not agree: false and true become true and false.
// Only the first is reported back to the script.
bool Wireframe()
{
    LuaGameEngine::Switches& s = LuaGameEngine::GetSwitches();
    s.wireframe[0] = !s.wireframe[0];
    s.wireframe[1] = !s.wireframe[1];
    // The second switch is the reflection pass's.
    WaterReflectionSettings::SetWireframe(s.wireframe[1]);
    return s.wireframe[0];
}

// Accepts its argument and does nothing, yet stays bound, so a script calling the name finds a
// function instead of raising an error.
void AutoZPrePass(bool) {}

// A request to switch on is dropped when the device's surface flags hold a blocker: flags 0x10
// against the mask 0x30 leave 0x10, so the switch becomes false. Without a device the flags count
// as 0 and the request stands. The test is made only at this call, not again when the device mode
// changes.
void SoftParticles(bool on)
{
    const pm::Device* device = pm::Device::Instance();
    const uint32_t flags =
        device != nullptr ? static_cast<uint32_t>(device->GetMode().surfaceFlags) : 0u;
    LuaGameEngine::GetSwitches().softParticles = on && (flags & kSoftParticleBlockers) == 0;
}

void MinimalShader(bool on)
{
    LuaGameEngine::GetSwitches().minimalShader = on;
}

void ScreenshotInterval(int32_t milliseconds)
{
    dbTracef("SUPERSCREENSHOT -- Set capture interval to %d ms.", milliseconds);
    TiledScreenshotOptions::Get().intervalMilliseconds = milliseconds;
}

void ScreenshotIndividual(bool on)
{
    dbTracef("SUPERSCREENSHOT -- Individual frame saving is %s.", on ? "enabled" : "disabled");
    TiledScreenshotOptions::Get().individualTiles = on;
}

void FogToggle()
{
    if (FOWTexture* fog = GetFOWTextureInstance())
    {
        // The texture receives a request for the opposite of its present state, so the choice
        // depends on what IsEnabled reports at this moment.
        fog->RequestSwitch(fog->IsEnabled() ? FOWTexture::kSwitchOff : FOWTexture::kSwitchOn);
    }
}

bool FogIsTintEnabled()
{
    const FOWTexture* fog = GetFOWTextureInstance();
    return fog != nullptr && fog->IsEnabled();
}

void FogEnableTint(bool on)
{
    if (FOWTexture* fog = GetFOWTextureInstance())
    {
        fog->RequestSwitch(on ? FOWTexture::kSwitchOn : FOWTexture::kSwitchOff);
    }
}

// Without the match's visuals there is nothing to cull.
void CullSetAggressive(bool on)
{
    if (Viz::Manager* visuals = Viz::Manager::Instance())
    {
        visuals->SetAggressiveCulling(on);
        dbTracef("VIZ -- Aggressive culling %s.", on ? "ENABLED" : "DISABLED");
    }
}

void CullToggleAggressive()
{
    if (const Viz::Manager* visuals = Viz::Manager::Instance())
    {
        // Goes through CullSetAggressive so that a toggle leaves the same trace line as a direct
        // call.
        CullSetAggressive(!visuals->IsAggressiveCulling());
    }
}

// Flips the statistics channel "Scene_<name>" of every scene drawn.
void SceneToggleStatGraph()
{
    const SceneList* scenes = SceneList::Instance();
    if (scenes == nullptr)
    {
        return;
    }
    for (const std::string& scene : scenes->GetScenes())
    {
        // A scene called "terrain" uses the channel "Scene_terrain". Each channel is flipped from
        // its own state, so a mixed set stays mixed, only inverted.
        const std::string channel = "Scene_" + scene;
        StatGraph::ChannelEnable(channel.c_str(), !StatGraph::ChannelEnabled(channel.c_str()));
    }
}

void ThreadEnableFork(bool enable)
{
    // Forked jobs change how a step is run on this machine only: not in a multiplayer match.
    const ModSetup* setup = ModSetup::Instance();
    // A refused call leaves the scheduler's setting as it was. With no mod setup there is no match
    // to protect, and the request goes through.
    if (setup != nullptr && setup->GetRecord().isMultiplayer)
    {
        dbTracef("GAME -- thread_enablefork is refused in a multiplayer match");
        return;
    }
    Tessar::SetEnableFork(enable);
}
}  // namespace

// Changing the flag does not touch states already registered; it takes effect at the next
// Register.
void LuaGameEngine::SetDeveloper(bool developer)
{
    g_developer = developer;
}

bool LuaGameEngine::IsDeveloper()
{
    return g_developer;
}

LuaGameEngine::Switches& LuaGameEngine::GetSwitches()
{
    static Switches switches;
    return switches;
}

LuaGameEngine& LuaGameEngine::Instance()
{
    // A function-local object: the registry it joins is made while it is constructed, so the
    // registry outlives it at exit.
    static LuaGameEngine library;
    return library;
}

LuaGameEngine::LuaGameEngine()
{
    LuaLibMan::AddLibrary(kName, this);
}

LuaGameEngine::~LuaGameEngine()
{
    LuaLibMan::RemLibrary(kName, this);
}

bool LuaGameEngine::Register(Velloc& state)
{
    LuaBinding::StaticBind(state, kReloadTable, std::size(kReloadTable));
    LuaBinding::StaticBind(state, WaterReflectionSettings::GetLuaFunctions(),
                           WaterReflectionSettings::GetLuaFunctionCount());
    WaterReflectionSettings::Create();
    if (g_developer)
    {
        LuaBinding::StaticBind(state, Dirt::GetTerrainDebugCommands(),
                               Dirt::GetTerrainDebugCommandCount());
        // A state is listed once even if Register runs on it again, because Unregister erases a
        // single entry and a duplicate would stay behind as a pointer to a state no longer in use.
        if (std::find(m_terrainCommandStates.begin(), m_terrainCommandStates.end(), &state) ==
            m_terrainCommandStates.end())
        {
            m_terrainCommandStates.push_back(&state);
        }
    }
    const auto bind = [&](const char* name, auto function)
    { StoreLuaBindingObj(state, LuaBinding::Bind(state, name, function)); };
    bind("VIS_OccCullToggleOBB", &OccCullToggleOBB);
    bind("VIS_Wireframe", &Wireframe);
    bind("VIS_AutoZPrePass", &AutoZPrePass);
    bind("FX_SoftParticles", &SoftParticles);
    bind("VIS_MinimalShader", &MinimalShader);
    bind("SS_Interval", &ScreenshotInterval);
    bind("SS_Individual", &ScreenshotIndividual);
    bind("FOW_Toggle", &FogToggle);
    bind("FOW_IsTintEnabled", &FogIsTintEnabled);
    bind("Cull_SetAggressive", &CullSetAggressive);
    bind("Cull_ToggleAggressive", &CullToggleAggressive);
    bind("scene_togglestatgraph", &SceneToggleStatGraph);
    bind("thread_enablefork", &ThreadEnableFork);
    return true;
}

// Raw functions are cleared with the same tables and counts that bound them, the others through
// ClearLuaBindingObj. A new function table bound in Register needs its matching StaticClear here.
bool LuaGameEngine::Unregister(Velloc& state)
{
    LuaBinding::StaticClear(state, kReloadTable, std::size(kReloadTable));
    LuaBinding::StaticClear(state, WaterReflectionSettings::GetLuaFunctions(),
                            WaterReflectionSettings::GetLuaFunctionCount());
    WaterReflectionSettings::Destroy();
    // The list decides whether terrain commands are cleared, not the developer flag, so they are
    // removed even if the flag was changed after Register.
    const auto bound =
        std::find(m_terrainCommandStates.begin(), m_terrainCommandStates.end(), &state);
    if (bound != m_terrainCommandStates.end())
    {
        LuaBinding::StaticClear(state, Dirt::GetTerrainDebugCommands(),
                                Dirt::GetTerrainDebugCommandCount());
        m_terrainCommandStates.erase(bound);
    }
    ClearLuaBindingObj(state);
    return true;
}

LuaGameEngineVesk& LuaGameEngineVesk::Instance()
{
    static LuaGameEngineVesk library;
    return library;
}

LuaGameEngineVesk::LuaGameEngineVesk()
{
    LuaLibMan::AddLibrary(kName, this);
}

LuaGameEngineVesk::~LuaGameEngineVesk()
{
    LuaLibMan::RemLibrary(kName, this);
}

// Stores its binding object like the larger library does. This class does not override Unregister,
// so removal is left to the base class.
bool LuaGameEngineVesk::Register(Velloc& state)
{
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "FOW_EnableTint", &FogEnableTint));
    return true;
}
