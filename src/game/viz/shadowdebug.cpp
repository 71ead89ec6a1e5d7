/*
 * Lets Lua scripts adjust shadow-map and post-processing state at run time. The commands check
 * their arguments strictly by Lua type, then write either to one of two shared objects held here
 * or to ShadowMapManager; a missing object or an argument of the wrong type ends a command without
 * effect, and nothing is returned to Lua. BindShadowDebugCommands makes the two objects for the
 * first binding and UnbindShadowDebugCommands destroys them with the last, so the Instance
 * accessors return null outside that span. ShadowView and ShadowScene read the settings through
 * ShadowDebugSettings::Instance.
 */
#include "game/viz/shadowdebug.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include <lua.hpp>

#include "engine/prismel/texture.h"
#include "engine/util/dictionary.h"
#include "engine/util/systemconfig.h"
#include "engine/velloc/luabinding.h"
#include "engine/velloc/velloc.h"
#include "shared/renderanim/shadowmapmanager.h"

namespace
{
// Both objects live only while g_bindings is above zero, which is why the commands test them for
// null before use.
std::unique_ptr<ShadowDebugSettings> g_settings;
std::unique_ptr<PostProcessDebugSwitches> g_switches;
int32_t g_bindings = 0;

// Starting top-left corners in clip space, y up, indexed by map. Near (0) starts at the middle of
// the top edge and far (1) half a unit to its right, so at the default size of 0.5 the two
// pictures sit side by side.
constexpr float kDisplayPositions[ShadowDebugSettings::kMaps][2] = {
    {0.0f, 1.0f}, {0.5f, 1.0f}, {-1.0f, 1.0f}, {-0.5f, 1.0f},
    {0.0f, 1.0f}, {0.6f, 1.0f}, {-1.0f, 0.5f}, {-0.5f, 0.5f}};

// Guards the array accesses below: kNoMap equals kMaps, so the index of an unknown name fails
// here, as does a negative one.
bool IsMap(int32_t map)
{
    return map >= 0 && map < ShadowDebugSettings::kMaps;
}

uint32_t ColourChannel(float value)
{
    // The negated comparison also catches NaN, whose conversion to an integer would be undefined.
    // -5 gives 0, 127.9 gives 127 and 300 gives 255.
    if (!(value > 0.0f))
    {
        return 0;
    }
    return static_cast<uint32_t>(std::min(value, 255.0f));
}

Dictionary::Key PostProcessingKey()
{
    return Dictionary::Instance().GetKey("PostProcessing");
}

// Argument readers of the raw commands: false for a missing value or one of another type.
bool StringAt(lua_State* state, int index, const char*& out)
{
    // lua_tostring would also accept a number and convert it in place on the stack, so the type is
    // checked first. The pointer belongs to Lua; the callers use it within the command and do not
    // keep it.
    if (lua_type(state, index) != LUA_TSTRING)
    {
        return false;
    }
    out = lua_tostring(state, index);
    return true;
}

bool NumberAt(lua_State* state, int index, float& out)
{
    // lua_tonumber would convert a numeric string; with this test "5" is refused where 5 is
    // wanted.
    if (lua_type(state, index) != LUA_TNUMBER)
    {
        return false;
    }
    out = static_cast<float>(lua_tonumber(state, index));
    return true;
}

bool BoolAt(lua_State* state, int index, bool& out)
{
    // lua_toboolean never fails: it reads nil as false and a number, even 0, as true. Hence the
    // type test.
    if (lua_type(state, index) != LUA_TBOOLEAN)
    {
        return false;
    }
    out = lua_toboolean(state, index) != 0;
    return true;
}

// Succeeds for any string: an unknown name yields kNoMap, which the per-map setters of
// ShadowDebugSettings ignore.
bool MapAt(lua_State* state, int index, int32_t& out)
{
    const char* name = nullptr;
    if (!StringAt(state, index, name))
    {
        return false;
    }
    out = ShadowDebugSettings::MapIndex(name);
    return true;
}

// Separates an omitted argument or nil, which makes a toggle move to its next value, from one of a
// wrong type, which makes it give up.
bool IsAbsent(lua_State* state, int index)
{
    return lua_type(state, index) == LUA_TNONE || lua_type(state, index) == LUA_TNIL;
}

// Without an argument the level steps up by one and wraps from kMaxLevel to 0. With a string it is
// set by name, case-sensitively; an unknown name sets the current level again.
int ShadowMapToggle(lua_State* state)
{
    ShadowMapManager* manager = ShadowMapManager::Instance();
    if (manager == nullptr)
    {
        return 0;
    }
    int32_t level = manager->GetShadowLevel();
    const char* text = nullptr;
    if (IsAbsent(state, 1))
    {
        level = level >= ShadowMapManager::kMaxLevel ? 0 : level + 1;
    }
    else if (StringAt(state, 1, text))
    {
        // The position in the table is the level: "off" is 0 and "high" is 3, the level from which
        // ShadowView also draws the near map.
        constexpr const char* kLevels[] = {"off", "low", "med", "high"};
        for (int32_t i = 0; i < 4; ++i)
        {
            if (std::string_view(text) == kLevels[i])
            {
                level = i;
            }
        }
    }
    else
    {
        return 0;
    }
    manager->SetShadowLevel(level);
    return 0;
}

int ShadowMapDisplay(lua_State* state)
{
    int32_t map = 0;
    bool shown = false;
    // Evaluated left to right, so the setter runs only once the object exists and both arguments
    // have been read. The commands below follow the same pattern.
    if (g_settings != nullptr && MapAt(state, 1, map) && BoolAt(state, 2, shown))
    {
        g_settings->SetDisplayShown(map, shown);
    }
    return 0;
}

int ShadowMapDisplayPosition(lua_State* state)
{
    int32_t map = 0;
    float x = 0.0f;
    float y = 0.0f;
    if (g_settings != nullptr && MapAt(state, 1, map) && NumberAt(state, 2, x) &&
        NumberAt(state, 3, y))
    {
        g_settings->SetDisplayPosition(map, x, y);
    }
    return 0;
}

int ShadowMapDisplaySize(lua_State* state)
{
    int32_t map = 0;
    float width = 0.0f;
    float height = 0.0f;
    if (g_settings != nullptr && MapAt(state, 1, map) && NumberAt(state, 2, width) &&
        NumberAt(state, 3, height))
    {
        g_settings->SetDisplaySize(map, width, height);
    }
    return 0;
}

// While locked, ShadowView::PrepareFrame stops refreshing the frusta it keeps for the debug
// display; fitting and culling go on with the live cameras.
int ShadowMapLockFrustum(lua_State* state)
{
    bool locked = false;
    if (g_settings != nullptr && BoolAt(state, 1, locked))
    {
        g_settings->SetFrustumLocked(locked);
    }
    return 0;
}

int ShadowMapToggleDistanceOverride(lua_State* state)
{
    ShadowMapManager* manager = ShadowMapManager::Instance();
    int32_t map = 0;
    bool enabled = false;
    if (manager != nullptr && MapAt(state, 1, map) && BoolAt(state, 2, enabled))
    {
        manager->EnableDistanceOverride(map, enabled);
    }
    return 0;
}

int ShadowMapSetDistanceOverride(lua_State* state)
{
    ShadowMapManager* manager = ShadowMapManager::Instance();
    int32_t map = 0;
    float start = 0.0f;
    float end = 0.0f;
    if (manager != nullptr && MapAt(state, 1, map) && NumberAt(state, 2, start) &&
        NumberAt(state, 3, end))
    {
        // PrepareFrame asks the manager for the override on each run, so a new range shows in the
        // next prepared frame.
        manager->SetDistanceOverride(map, start, end);
    }
    return 0;
}

int ShadowMapFrustumInShadow(lua_State*)
{
    if (g_settings != nullptr)
    {
        g_settings->FlipFrustumInShadow();
    }
    return 0;
}

int ShadowMapGrid(lua_State*)
{
    if (g_settings != nullptr)
    {
        g_settings->FlipGrid();
    }
    return 0;
}

int ShadowMapDisplayColour(lua_State* state)
{
    float rgba[4] = {};
    // The channels come in the order r, g, b, a, and all four must be numbers before any is used:
    // a call with three leaves the colour alone.
    for (int i = 0; i < 4; ++i)
    {
        if (!NumberAt(state, i + 1, rgba[i]))
        {
            return 0;
        }
    }
    if (g_settings != nullptr)
    {
        g_settings->SetDisplayColour(rgba[0], rgba[1], rgba[2], rgba[3]);
    }
    return 0;
}

int ShadowMapDepthBias(lua_State* state)
{
    ShadowMapManager* manager = ShadowMapManager::Instance();
    int32_t map = 0;
    float bias = 0.0f;
    if (manager != nullptr && MapAt(state, 1, map) && NumberAt(state, 2, bias))
    {
        manager->SetDepthBias(map, bias);
    }
    return 0;
}

int ShadowMapNormalBias(lua_State* state)
{
    ShadowMapManager* manager = ShadowMapManager::Instance();
    int32_t map = 0;
    float bias = 0.0f;
    if (manager != nullptr && MapAt(state, 1, map) && NumberAt(state, 2, bias))
    {
        manager->SetNormalBias(map, bias);
    }
    return 0;
}

// The depth is the room FitLightCamera leaves between the light camera's near plane and the fitted
// box, for casters standing in front of it.
int ShadowMapLightDepth(lua_State* state)
{
    float depth = 0.0f;
    if (g_settings != nullptr && NumberAt(state, 1, depth))
    {
        g_settings->SetLightDepth(depth);
    }
    return 0;
}

int ShadowMapTogglePcf(lua_State*)
{
    return 0;
}

// Without an argument the two methods alternate. Names are matched ignoring case, unlike the level
// names; an unknown name sets the current method again.
int ShadowMapToggleTextureFormat(lua_State* state)
{
    ShadowMapManager* manager = ShadowMapManager::Instance();
    if (manager == nullptr)
    {
        return 0;
    }
    int32_t method = manager->GetTextureMethod();
    const char* text = nullptr;
    if (IsAbsent(state, 1))
    {
        method = method == ShadowMapManager::kMethodHardwareDepth
                     ? ShadowMapManager::kMethodFloatDepth
                     : ShadowMapManager::kMethodHardwareDepth;
    }
    else if (StringAt(state, 1, text))
    {
        if (strcasecmp(text, "HardwareDepth") == 0)
        {
            method = ShadowMapManager::kMethodHardwareDepth;
        }
        else if (strcasecmp(text, "FloatDepth") == 0)
        {
            method = ShadowMapManager::kMethodFloatDepth;
        }
    }
    else
    {
        return 0;
    }
    manager->SetTextureMethod(method);
    return 0;
}

int ShadowMapResolution(lua_State* state)
{
    ShadowMapManager* manager = ShadowMapManager::Instance();
    float value = 0.0f;
    if (manager == nullptr || !NumberAt(state, 1, value))
    {
        return 0;
    }
    // Outside input: truncated within [512, the largest texture side] before it becomes an
    // integer (the manager clamps to the running device's side).
    int32_t resolution = ShadowMapManager::kMinResolution;
    // Compared as floats, because converting an out-of-range float to an integer is undefined. NaN
    // fails both comparisons and ends at kMinResolution.
    if (value >= static_cast<float>(pm::Texture::kMaxSide))
    {
        resolution = pm::Texture::kMaxSide;
    }
    else if (value > static_cast<float>(ShadowMapManager::kMinResolution))
    {
        resolution = static_cast<int32_t>(value);
    }
    manager->SetResolution(resolution);
    return 0;
}

int ShadowCaptureObjectsInShadow(lua_State* state)
{
    int32_t map = 0;
    if (g_settings != nullptr && MapAt(state, 1, map))
    {
        // The command can only raise the request; lowering it takes a call of SetCaptureObjects
        // with false. The hull capture works the same way.
        g_settings->SetCaptureObjects(map, true);
    }
    return 0;
}

int ShadowSetDebugObjectsInShadow(lua_State* state)
{
    int32_t map = 0;
    bool on = false;
    if (g_settings != nullptr && MapAt(state, 1, map) && BoolAt(state, 2, on))
    {
        g_settings->SetDebugObjects(map, on);
    }
    return 0;
}

int ShadowCaptureConvexHull(lua_State* state)
{
    int32_t map = 0;
    if (g_settings != nullptr && MapAt(state, 1, map))
    {
        g_settings->SetCaptureHull(map, true);
    }
    return 0;
}

int ShadowSetDebugConvexHull(lua_State* state)
{
    int32_t map = 0;
    bool on = false;
    if (g_settings != nullptr && MapAt(state, 1, map) && BoolAt(state, 2, on))
    {
        g_settings->SetDebugHull(map, on);
    }
    return 0;
}

int PostProcessToggleBlur(lua_State*)
{
    if (g_switches != nullptr)
    {
        g_switches->FlipBlur();
    }
    return 0;
}

int PostProcessToggleExposure(lua_State*)
{
    if (g_switches != nullptr)
    {
        g_switches->FlipExposure();
    }
    return 0;
}

// Binding and unbinding both walk this table, so a command added here is bound and cleared without
// further changes.
const LuaBinding::StaticBound kShadowCommands[] = {
    {"shadowmap_toggle", &ShadowMapToggle},
    {"shadowmap_display", &ShadowMapDisplay},
    {"shadowmap_display_position", &ShadowMapDisplayPosition},
    {"shadowmap_display_size", &ShadowMapDisplaySize},
    {"shadowmap_lock_frustum", &ShadowMapLockFrustum},
    {"shadowmap_toggle_distance_override", &ShadowMapToggleDistanceOverride},
    {"shadowmap_set_distance_override", &ShadowMapSetDistanceOverride},
    {"shadowmap_frustum_in_shadow", &ShadowMapFrustumInShadow},
    {"shadowmap_grid", &ShadowMapGrid},
    {"shadowmap_display_colour", &ShadowMapDisplayColour},
    {"shadowmap_depth_bias", &ShadowMapDepthBias},
    {"shadowmap_normal_bias", &ShadowMapNormalBias},
    {"shadowmap_light_depth", &ShadowMapLightDepth},
    {"shadowmap_toggle_pcf", &ShadowMapTogglePcf},
    {"shadowmap_toggle_textureformat", &ShadowMapToggleTextureFormat},
    {"shadowmap_resolution", &ShadowMapResolution},
    {"shadow_captureobjectsinshadow", &ShadowCaptureObjectsInShadow},
    {"shadow_setdebugobjectsinshadow", &ShadowSetDebugObjectsInShadow},
    {"shadow_captureconvexhull", &ShadowCaptureConvexHull},
    {"shadow_setdebugconvexhull", &ShadowSetDebugConvexHull},
};
const LuaBinding::StaticBound kPostProcessCommands[] = {
    {"postprocess_toggle_blur", &PostProcessToggleBlur},
    {"postprocess_toggle_exposure", &PostProcessToggleExposure},
};
}  // namespace

// Only the positions differ from map to map; visibility and size keep the defaults of Display.
ShadowDebugSettings::ShadowDebugSettings()
{
    for (int32_t map = 0; map < kMaps; ++map)
    {
        m_displays[map].position[0] = kDisplayPositions[map][0];
        m_displays[map].position[1] = kDisplayPositions[map][1];
    }
}

// The object dies with the last unbinding, so fetch the pointer for each use instead of keeping
// it.
ShadowDebugSettings* ShadowDebugSettings::Instance()
{
    return g_settings.get();
}

int32_t ShadowDebugSettings::MapIndex(std::string_view name)
{
    if (name == "near")
    {
        return 0;
    }
    if (name == "far")
    {
        return 1;
    }
    return kNoMap;
}

// Returns a copy. For an index out of range it is a default Display, whose shown is false, so
// ShadowScene::Finish draws nothing.
ShadowDebugSettings::Display ShadowDebugSettings::GetDisplay(int32_t map) const
{
    return IsMap(map) ? m_displays[map] : Display{};
}

void ShadowDebugSettings::SetDisplayShown(int32_t map, bool shown)
{
    if (IsMap(map))
    {
        m_displays[map].shown = shown;
    }
}

// Not clamped: coordinates outside -1 to 1 move the picture off the screen.
void ShadowDebugSettings::SetDisplayPosition(int32_t map, float x, float y)
{
    if (IsMap(map))
    {
        m_displays[map].position[0] = x;
        m_displays[map].position[1] = y;
    }
}

// In clip-space units, where the screen is 2 wide and 2 high, so 0.5 covers a quarter of each
// side.
void ShadowDebugSettings::SetDisplaySize(int32_t map, float width, float height)
{
    if (IsMap(map))
    {
        m_displays[map].size[0] = width;
        m_displays[map].size[1] = height;
    }
}

void ShadowDebugSettings::SetDisplayColour(float r, float g, float b, float a)
{
    // Packed as alpha, red, green, blue from the highest byte down. The limit of 255 keeps a
    // channel from spilling into its neighbour: (255, 128, 0, 255) gives 0xFFFF8000.
    m_colour =
        ColourChannel(a) << 24 | ColourChannel(r) << 16 | ColourChannel(g) << 8 | ColourChannel(b);
}

bool ShadowDebugSettings::GetCaptureObjects(int32_t map) const
{
    // The range test comes first, so an invalid index reads as false instead of reaching past the
    // array.
    return IsMap(map) && m_captureObjects[map];
}

void ShadowDebugSettings::SetCaptureObjects(int32_t map, bool on)
{
    if (IsMap(map))
    {
        m_captureObjects[map] = on;
    }
}

bool ShadowDebugSettings::GetDebugObjects(int32_t map) const
{
    return IsMap(map) && m_debugObjects[map];
}

void ShadowDebugSettings::SetDebugObjects(int32_t map, bool on)
{
    if (IsMap(map))
    {
        m_debugObjects[map] = on;
    }
}

bool ShadowDebugSettings::GetCaptureHull(int32_t map) const
{
    return IsMap(map) && m_captureHull[map];
}

void ShadowDebugSettings::SetCaptureHull(int32_t map, bool on)
{
    if (IsMap(map))
    {
        m_captureHull[map] = on;
    }
}

bool ShadowDebugSettings::GetDebugHull(int32_t map) const
{
    return IsMap(map) && m_debugHull[map];
}

void ShadowDebugSettings::SetDebugHull(int32_t map, bool on)
{
    if (IsMap(map))
    {
        m_debugHull[map] = on;
    }
}

// Follows the setting while the game runs. A value above 1 switches the blur on; 1 or below leaves
// it as it is. Being nested, the class may write the owner's private m_blur.
class PostProcessDebugSwitches::Callback : public SystemConfig::Callback
{
public:
    explicit Callback(PostProcessDebugSwitches& owner) : m_owner(owner) {}
    void OnSettingChanged(Dictionary::Key, int32_t, int32_t newValue) override
    {
        if (newValue > 1)
        {
            m_owner.m_blur = true;
        }
    }

private:
    // Stays valid because the owner holds this callback and unregisters it on destruction.
    PostProcessDebugSwitches& m_owner;
};

// Without a SystemConfig the defaults stand and nothing is registered, which m_callbackId shows by
// staying -1.
PostProcessDebugSwitches::PostProcessDebugSwitches()
{
    if (SystemConfig::IsInitialized())
    {
        SystemConfig& config = SystemConfig::Instance();
        m_blur = config.GetSetting(PostProcessingKey()) > 1;
        m_callback = std::make_unique<Callback>(*this);
        // The config is given a raw pointer while m_callback keeps ownership, so the callback
        // object must outlive its registration.
        m_callbackId = config.RegisterCallback(m_callback.get(), {PostProcessingKey()});
    }
}

// The body runs before the members are destroyed, so the callback is unregistered while it still
// exists. The second test covers a config that was shut down earlier.
PostProcessDebugSwitches::~PostProcessDebugSwitches()
{
    if (m_callbackId != -1 && SystemConfig::IsInitialized())
    {
        SystemConfig::Instance().UnregisterCallback(m_callbackId);
    }
}

PostProcessDebugSwitches* PostProcessDebugSwitches::Instance()
{
    return g_switches.get();
}

// A state without a Velloc is neither bound nor counted. Each accepted call counts, even a second
// one for the same state, and needs its own unbinding.
void BindShadowDebugCommands(lua_State* state)
{
    Velloc* velloc = state != nullptr ? Velloc::FindOwner(state) : nullptr;
    if (velloc == nullptr)
    {
        return;
    }
    // With states A and B bound the count is 2. Unbinding A keeps both objects for B, unbinding B
    // deletes them, and the next binding starts again from the defaults.
    if (g_bindings++ == 0)
    {
        g_settings = std::make_unique<ShadowDebugSettings>();
        g_switches = std::make_unique<PostProcessDebugSwitches>();
    }
    LuaBinding::StaticBind(*velloc, kShadowCommands, std::size(kShadowCommands));
    LuaBinding::StaticBind(*velloc, kPostProcessCommands, std::size(kPostProcessCommands));
}

void UnbindShadowDebugCommands(lua_State* state)
{
    Velloc* velloc = state != nullptr ? Velloc::FindOwner(state) : nullptr;
    // The count test keeps an unmatched call from driving g_bindings below zero; the next binding
    // would then not see 0 and would leave the objects unmade.
    if (velloc == nullptr || g_bindings == 0)
    {
        return;
    }
    LuaBinding::StaticClear(*velloc, kShadowCommands, std::size(kShadowCommands));
    LuaBinding::StaticClear(*velloc, kPostProcessCommands, std::size(kPostProcessCommands));
    if (--g_bindings == 0)
    {
        // Destroying the switches also unregisters their settings callback.
        g_switches.reset();
        g_settings.reset();
    }
}
