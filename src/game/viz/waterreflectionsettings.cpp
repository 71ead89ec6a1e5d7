/*
 * Keeps the single set of water reflection settings and lets Lua, the command line and the system
 * configuration change it. Create makes the instance, whose constructor picks the starting values
 * and registers for changes of the Reflections setting; from then on OnSettingChanged and the
 * script functions write to the same fields. Script functions look the instance up on each call
 * and do nothing when there is none. The stored mode is what was asked for, while GetEffectiveMode
 * also takes account of whether a target is available.
 */
#include "game/viz/waterreflectionsettings.h"

#include <lua.hpp>

#include <cmath>
#include <iterator>
#include <memory>

#include "engine/platform/options.h"

namespace
{
std::unique_ptr<WaterReflectionSettings> g_settings;
bool g_wireframe = false;

Dictionary::Key ReflectionsKey()
{
    return Dictionary::Instance().GetKey("Reflections");
}

bool NoReflections()
{
    return Plat::Options::Exist("noreflections");
}

// Argument readers: a wrong type leaves the value as it was.
bool ReadBool(lua_State* L, int index, bool& value)
{
    // The type is tested first because lua_toboolean accepts any value: it would turn 0 into true
    // and nil into false.
    if (lua_type(L, index) != LUA_TBOOLEAN)
    {
        return false;
    }
    value = lua_toboolean(L, index) != 0;
    return true;
}

// Finite numbers only: a NaN or an infinity would poison every distance it meets.
bool ReadNumber(lua_State* L, int index, float& value)
{
    // lua_type reports a numeric string such as "12" as a string, so it is refused here although
    // lua_tonumber would convert it.
    if (lua_type(L, index) != LUA_TNUMBER)
    {
        return false;
    }
    const auto number = static_cast<double>(lua_tonumber(L, index));
    if (!std::isfinite(number))
    {
        return false;
    }
    value = static_cast<float>(number);
    return true;
}

// A bool sets the switch, no argument flips it, anything else leaves it.
void SetOrToggle(lua_State* L, bool& value)
{
    // Only a missing argument counts as none. A call with no argument flips the switch, one with
    // false clears it, and one with an explicit nil leaves it alone.
    if (lua_isnone(L, 1))
    {
        value = !value;
        return;
    }
    ReadBool(L, 1, value);
}

int ChangeMode(lua_State*)
{
    if (WaterReflectionSettings* s = WaterReflectionSettings::Instance())
    {
        s->ChangeMode();
    }
    return 0;
}

int Enable(lua_State* L)
{
    if (WaterReflectionSettings* s = WaterReflectionSettings::Instance())
    {
        // Without a boolean argument the switch keeps its value; unlike the debug switches, this
        // one is not flipped by an empty call.
        ReadBool(L, 1, s->enabled);
    }
    return 0;
}

int DebugDisplay(lua_State* L)
{
    if (WaterReflectionSettings* s = WaterReflectionSettings::Instance())
    {
        SetOrToggle(L, s->debugDisplay);
    }
    return 0;
}

int DebugUpdate(lua_State* L)
{
    if (WaterReflectionSettings* s = WaterReflectionSettings::Instance())
    {
        SetOrToggle(L, s->debugUpdate);
    }
    return 0;
}

int ViewDistance(lua_State* L)
{
    if (WaterReflectionSettings* s = WaterReflectionSettings::Instance())
    {
        ReadNumber(L, 1, s->viewDistance);
    }
    return 0;
}

int Display(lua_State* L)
{
    if (WaterReflectionSettings* s = WaterReflectionSettings::Instance())
    {
        ReadBool(L, 1, s->display);
    }
    return 0;
}

// Both numbers or neither.
void ReadPair(lua_State* L, float (&pair)[2])
{
    float x = 0.0f;
    float y = 0.0f;
    // Both values land in locals first, so a call with 10 and a string leaves the old pair whole
    // instead of changing its first half.
    if (ReadNumber(L, 1, x) && ReadNumber(L, 2, y))
    {
        pair[0] = x;
        pair[1] = y;
    }
}

int DisplayPosition(lua_State* L)
{
    if (WaterReflectionSettings* s = WaterReflectionSettings::Instance())
    {
        ReadPair(L, s->displayPosition);
    }
    return 0;
}

int DisplaySize(lua_State* L)
{
    if (WaterReflectionSettings* s = WaterReflectionSettings::Instance())
    {
        ReadPair(L, s->displaySize);
    }
    return 0;
}

// A number is truncated and kept to the levels 0 to 2 (so that a huge one cannot overflow
// the integer); no argument steps the level.
int OptimisationLevel(lua_State* L)
{
    WaterReflectionSettings* s = WaterReflectionSettings::Instance();
    if (s == nullptr)
    {
        return 0;
    }
    // This must come before the number is read, since ReadNumber cannot tell a missing argument
    // from one of the wrong type.
    if (lua_isnone(L, 1))
    {
        s->StepOptimisationLevel();
        return 0;
    }
    float level = 0.0f;
    if (ReadNumber(L, 1, level))
    {
        // The comparisons are made on the float, before any integer exists: 1.9 gives 1, -5 gives
        // 0 and 7 gives 2.
        const float truncated = std::trunc(level);
        s->optimisationLevel = truncated <= 0.0f ? 0 : truncated >= 2.0f ? 2 : 1;
    }
    return 0;
}

int MaxObjectDistanceToWater(lua_State* L)
{
    if (WaterReflectionSettings* s = WaterReflectionSettings::Instance())
    {
        ReadNumber(L, 1, s->maxObjectDistanceToWater);
    }
    return 0;
}

int ForceRefreshSkyColour(lua_State* L)
{
    if (WaterReflectionSettings* s = WaterReflectionSettings::Instance())
    {
        ReadBool(L, 1, s->forceRefreshSkyColour);
    }
    return 0;
}

// The table has no end marker, so a reader needs GetLuaFunctionCount along with the pointer. It
// has static storage and stays valid whether or not the settings instance exists.
const LuaBinding::StaticBound kFunctions[] = {
    {"water_reflection_change_mode", &ChangeMode},
    {"water_reflection_enable", &Enable},
    {"water_reflection_debug_display", &DebugDisplay},
    {"water_reflection_debug_update", &DebugUpdate},
    {"water_reflection_view_distance", &ViewDistance},
    {"water_reflection_display", &Display},
    {"water_reflection_display_position", &DisplayPosition},
    {"water_reflection_display_size", &DisplaySize},
    {"water_reflection_optimisation_level", &OptimisationLevel},
    {"water_reflection_max_object_distance_to_water", &MaxObjectDistanceToWater},
    {"water_reflection_force_refresh_sky_color", &ForceRefreshSkyColour},
};
}  // namespace

WaterReflectionSettings& WaterReflectionSettings::Create()
{
    // A second call returns the existing instance with its current values and does not run the
    // constructor again.
    if (g_settings == nullptr)
    {
        g_settings.reset(new WaterReflectionSettings());
    }
    return *g_settings;
}

void WaterReflectionSettings::Destroy()
{
    // Pointers and references obtained from Create or Instance dangle after this; Instance answers
    // null until the next Create.
    g_settings.reset();
}

WaterReflectionSettings* WaterReflectionSettings::Instance()
{
    return g_settings.get();
}

const LuaBinding::StaticBound* WaterReflectionSettings::GetLuaFunctions()
{
    return kFunctions;
}

size_t WaterReflectionSettings::GetLuaFunctionCount()
{
    return std::size(kFunctions);
}

WaterReflectionSettings::WaterReflectionSettings()
{
    const bool initialised = SystemConfig::IsInitialized();
    const int32_t reflections =
        initialised ? SystemConfig::Instance().GetSetting(ReflectionsKey()) : SystemConfig::kUnset;
    // Startup only chooses between two modes: any positive setting starts in kModeRealTime unless
    // the noreflections option is given. Later changes go through ModeForSetting, which keeps the
    // number itself within the known modes.
    mode = reflections <= 0 || NoReflections() ? kModeNoTarget : kModeRealTime;
    optimisationLevel = Plat::Options::Exist("nowateroptimizations") ? 0 : 2;
    if (initialised)
    {
        // The configuration now holds a pointer to this object, so the id is kept for the
        // destructor to withdraw it.
        m_callbackId = SystemConfig::Instance().RegisterCallback(this, {ReflectionsKey()});
    }
}

WaterReflectionSettings::~WaterReflectionSettings()
{
    // The configuration may never have been up, leaving no id to return, or may have shut down
    // first; Instance is touched only when neither is so.
    if (m_callbackId > 0 && SystemConfig::IsInitialized())
    {
        SystemConfig::Instance().UnregisterCallback(m_callbackId);
    }
}

int32_t WaterReflectionSettings::ModeForSetting(int32_t reflections)
{
    // The command-line option wins over whatever value the setting takes.
    if (NoReflections())
    {
        return kModeNoTarget;
    }
    // The manager knows the modes 0 to 2 only.
    return reflections < 0 ? 0 : reflections > kModeNoTarget ? kModeNoTarget : reflections;
}

void WaterReflectionSettings::ApplyReflectionsSetting(int32_t reflections)
{
    mode = ModeForSetting(reflections);
}

int32_t WaterReflectionSettings::GetEffectiveMode() const
{
    // The stored mode is left alone, so real-time reflections come back by themselves once a
    // target is available.
    return mode == kModeRealTime && !targetAvailable ? kModeNoTarget : mode;
}

void WaterReflectionSettings::ChangeMode()
{
    // Stepping starts from the mode in effect: with kModeRealTime stored but no target available,
    // the current mode counts as kModeNoTarget and the next one is 0.
    const int32_t current = GetEffectiveMode();
    mode = current >= kModeNoTarget ? 0 : current + 1;
}

void WaterReflectionSettings::StepOptimisationLevel()
{
    // The level runs 0, 1, 2 and back to 0; anything above 2 also returns to 0.
    optimisationLevel = optimisationLevel >= 2 ? 0 : optimisationLevel + 1;
}

void WaterReflectionSettings::SetWireframe(bool on)
{
    // The flag lives outside the instance, so it can be set before Create and keeps its value
    // through Destroy.
    g_wireframe = on;
}

bool WaterReflectionSettings::IsWireframe()
{
    return g_wireframe;
}

void WaterReflectionSettings::OnSettingChanged(Dictionary::Key /*key*/, int32_t /*oldValue*/,
                                               int32_t newValue)
{
    // The key needs no check because the constructor registers for the Reflections setting alone.
    ApplyReflectionsSetting(SystemConfig::IsInitialized() ? newValue : kModeNoTarget);
}
