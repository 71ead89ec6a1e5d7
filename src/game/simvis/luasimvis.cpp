/*
 * Implements the Lua functions that flip developer switches and dump the visual object list. Each
 * function reads its argument from stack slot 1, if it takes one, and returns the number of
 * results it pushed. Some write the shared g_switches, which visuals read through
 * GetDebugSwitches; others pass the value straight to the animator visuals, the terrain animator
 * or the viz manager. The dumps collect the manager's objects, count them by name and write the
 * counts to a log.
 */
#include "game/simvis/luasimvis.h"

#include <lua.hpp>

#include <map>

#include "engine/debug/trace.h"
#include "engine/util/logfile.h"
#include "game/simvis/animatorvisual.h"
#include "game/simvis/terrainanimatorimp.h"
#include "game/simvis/visualphysics.h"
#include "game/viz/fxvizobject.h"
#include "game/viz/vizmanager.h"
#include "game/viz/vizobject.h"

namespace
{
SimVis::DebugSwitches g_switches;
bool IsEffectVizObject(const Viz::Object& object)
{
    return dynamic_cast<const FXVizObject*>(&object) != nullptr;
}
// Kept outside g_switches, so ResetDebugSwitches leaves a replaced test in place.
SimVis::EffectObjectTest g_effectObjectTest = &IsEffectVizObject;

// Argument 1 as a boolean (absent: false).
bool BoolArgument(lua_State* state)
{
    // Lua's truth rule applies: only nil, false and a missing argument are false, so the number 0
    // switches a feature on.
    return lua_toboolean(state, 1) != 0;
}

// Argument 1 as text, cut to the filter length; nil (or anything that is no text) empties it.
std::string FilterArgument(lua_State* state)
{
    size_t length = 0;
    // The type is tested first because lua_tolstring would turn a number into a string in place;
    // here a number counts as no text and empties the filter.
    const char* text =
        lua_type(state, 1) == LUA_TSTRING ? lua_tolstring(state, 1, &length) : nullptr;
    return text != nullptr ? std::string(text, std::min(length, SimVis::kMaxFilterLength))
                           : std::string();
}

// Argument 1 as an integer; `fallback` when it is no number.
int32_t IntegerArgument(lua_State* state, int32_t fallback)
{
    // lua_isnumber also accepts a string that converts to a number, so "2" works like 2.
    return lua_isnumber(state, 1) != 0 ? static_cast<int32_t>(lua_tointeger(state, 1)) : fallback;
}

// Leaves the number 0 as the single result, for functions whose callers expect a value but have
// nothing to report.
int ReturnZero(lua_State* state)
{
    lua_pushnumber(state, 0);
    return 1;
}

int ViewMultithreadEnable(lua_State* state)
{
    g_switches.viewMultithread = !g_switches.viewMultithread;
    dbTracef("SIMVIS -- view multithreading %s (no operation reads it)",
             g_switches.viewMultithread ? "on" : "off");
    return ReturnZero(state);
}

int SetAnimatorLogData(lua_State* state)
{
    dbTracef("SIMVIS -- set_animator_log_data does nothing");
    return ReturnZero(state);
}

// With a terrain animator: its debug text set to the boolean argument, or toggled without one;
// true. Without a terrain animator nothing changes: false.
int TerrainAnimatorDebug(lua_State* state)
{
    TerrainAnimatorImp* terrain = TerrainAnimator::Instance();
    if (terrain != nullptr)
    {
        // Only a real boolean sets the state. Anything else, the number 0 included, toggles it.
        terrain->SetDebug(lua_isboolean(state, 1) ? BoolArgument(state) : !terrain->IsDebug());
    }
    lua_pushboolean(state, terrain != nullptr);
    return 1;
}

int PhyContactDebug(lua_State* state)
{
    return ReturnZero(state);
}

// The snapshot's success as a boolean (no world, an unsafe name or a failed write: false).
int PhyVisualWorldSnapshot(lua_State* state)
{
    const char* path = lua_type(state, 1) == LUA_TSTRING ? lua_tostring(state, 1) : nullptr;
    // A missing path stops before the snapshot is tried. A result of 0 still counts as success;
    // only negative ones are failures.
    lua_pushboolean(state, path != nullptr && SimVis::SaveVisualWorldSnapshot(path) >= 0);
    return 1;
}

int VizToggleCullSphere(lua_State* /*state*/)
{
    g_switches.cullSphere = !g_switches.cullSphere;
    return 0;
}

int VizEnableCullSphereFx(lua_State* state)
{
    g_switches.effectDebugDraw = BoolArgument(state);
    return 0;
}

int VizEnableCullSphereObject(lua_State* state)
{
    Viz::Object::SetDebugDrawEnabled(BoolArgument(state));
    return 0;
}

int VizFilterCullSphereFx(lua_State* state)
{
    g_switches.effectDebugFilter = FilterArgument(state);
    return 0;
}

int VizFilterRenderFx(lua_State* state)
{
    g_switches.effectRenderFilter = FilterArgument(state);
    dbTracef("SIMVIS -- effect render filter '%s' (no operation reads it)",
             g_switches.effectRenderFilter.c_str());
    return 0;
}

int VizDisplayAxisFx(lua_State* state)
{
    g_switches.effectAxes = BoolArgument(state);
    return 0;
}

int VizToggleObjectsLod(lua_State* /*state*/)
{
    Viz::Manager* manager = Viz::Manager::Instance();
    if (manager != nullptr)
    {
        manager->SetLODEnabled(!manager->IsLODEnabled());
    }
    return 0;
}

int VizLodForceLevel(lua_State* state)
{
    // Without a number the forced level becomes -1.
    AnimatorVisual::SetForcedLod(IntegerArgument(state, -1));
    return 0;
}

int VizLodSetHighestLevel(lua_State* state)
{
    // Without a number the level goes back to 0. Other values are limited first, so the visuals
    // receive 0 to 4.
    AnimatorVisual::SetHighestLod(SimVis::HighestLodLevelFor(IntegerArgument(state, 0)));
    return 0;
}

int VizDumpObjectList(lua_State* /*state*/)
{
    SimVis::DumpObjectList("VizObjects", false);
    return 0;
}

int VizDumpFxObjectList(lua_State* /*state*/)
{
    SimVis::DumpObjectList("fxvizobjects", true);
    return 0;
}
}  // namespace

namespace SimVis
{
// Scripts depend on these names, and the header declares the same length of 16, so adding an entry
// means changing both.
const LuaBinding::StaticBound kLuaSimVisLibraryFunctions[16] = {
    {"viewmultithread_enable", &ViewMultithreadEnable},
    {"set_animator_log_data", &SetAnimatorLogData},
    {"terrain_animator_debug", &TerrainAnimatorDebug},
    {"phy_contact_debug", &PhyContactDebug},
    {"phy_visual_world_snapshot", &PhyVisualWorldSnapshot},
    {"viz_toggle_cullsphere", &VizToggleCullSphere},
    {"viz_enable_cullspherefx", &VizEnableCullSphereFx},
    {"viz_enable_cullsphereobject", &VizEnableCullSphereObject},
    {"viz_filter_cullspherefx", &VizFilterCullSphereFx},
    {"viz_filter_renderfx", &VizFilterRenderFx},
    {"viz_display_axisfx", &VizDisplayAxisFx},
    {"viz_toggle_objectslod", &VizToggleObjectsLod},
    {"viz_lod_force_level", &VizLodForceLevel},
    {"viz_lod_set_highest_level", &VizLodSetHighestLevel},
    {"viz_dumpobjectlist", &VizDumpObjectList},
    {"viz_dumpfxobjectlist", &VizDumpFxObjectList},
};

// The reference is to the live switches, so a caller that holds it sees later changes.
const DebugSwitches& GetDebugSwitches()
{
    return g_switches;
}

// The levels of detail, the object debug drawing and the terrain animator's debug state are held
// elsewhere and keep their values.
void ResetDebugSwitches()
{
    g_switches = {};
}

int32_t HighestLodLevelFor(int32_t value)
{
    // The unsigned comparison catches negatives too: -1 becomes 4294967295 and gives 4, as 7 does,
    // while 3 stays 3.
    return static_cast<uint32_t>(value) > 4u ? 4 : value;
}

int32_t HighestLodForModelQuality(int32_t quality)
{
    return quality == 0 ? 2 : 0;
}

void SetEffectObjectTest(EffectObjectTest test)
{
    g_effectObjectTest = test;
}

std::vector<std::pair<std::string, int32_t>> CountObjectNames(
    const std::vector<Viz::Object*>& objects, EffectObjectTest test)
{
    std::map<std::string, int32_t> counts;  // std::string orders by bytes
    for (const Viz::Object* object : objects)
    {
        // Null entries are skipped before the test, which takes a reference.
        if (object == nullptr || (test != nullptr && !test(*object)))
        {
            continue;
        }
        const char* name = object->GetName();
        if (name != nullptr && name[0] != '\0')
        {
            // A new name starts at 0, so objects named "b", "a", "b" give {"a", 1} and {"b", 2}.
            ++counts[name];
        }
    }
    return {counts.begin(), counts.end()};
}

bool DumpObjectList(const char* name, bool effectsOnly)
{
    Viz::Manager* manager = Viz::Manager::Instance();
    if (manager == nullptr)
    {
        return false;
    }
    std::vector<Viz::Object*> objects;
    manager->GetAllObjects(objects);
    // CountObjectNames takes a null test as "accept everything", so without this step an
    // effects-only dump would list every named object. The log is still created, just with no
    // lines.
    if (effectsOnly && g_effectObjectTest == nullptr)
    {
        objects.clear();  // no effect viz objects exist
    }
    LogFile log;
    if (!log.CreateLog(name, "csv", LogFile::kDateStamp, LogFile::kNoCrashReport,
                       LogFile::kNoAutoNewline, LogFile::kNoAutoFlush))
    {
        return false;
    }
    // An ordinary dump passes no test and therefore counts effect objects along with the rest.
    for (const auto& [object, count] :
         CountObjectNames(objects, effectsOnly ? g_effectObjectTest : nullptr))
    {
        log.printf("%s, %d\n", object.c_str(), count);
    }
    log.Close();
    return true;
}
}  // namespace SimVis
