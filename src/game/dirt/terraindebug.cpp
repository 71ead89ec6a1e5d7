/*
 * Keeps named debug states and values in two process-wide stores, with a set of plain switches
 * beside them, and exposes them to scripts through a table of Lua commands. A command that takes
 * arguments checks their types and converts them, then writes a switch, goes through the state or
 * value functions, or acts at once on a debug frame, the stat graph or the current world's grass.
 * Names become dictionary keys before they reach a store. The stores sort themselves on lookup, so
 * even a read may rearrange the shared data.
 */
#include "game/dirt/terraindebug.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <utility>
#include <vector>

#include <lua.hpp>

#include "engine/corvane/world.h"
#include "engine/debug/trace.h"
#include "engine/util/debugrender.h"
#include "engine/util/statgraph.h"
#include "game/dirt/grass.h"
#include "game/dirt/terrain.h"
#include "game/dirt/terrainstats.h"

namespace Dirt
{
namespace
{
// Pairs sorted by key on the first lookup after an insertion (insertions append).
template <class Value>
class LazySortedPairs
{
public:
    using Pair = std::pair<Dictionary::Key, Value>;

    // The first pair whose key is not below the key.
    // Sorts when an insertion came since the last sort.
    void Sort()
    {
        if (m_dirty)
        {
            m_dirty = false;
            // Stable, so that among equal keys the earliest stays in front for the pass below,
            // which keeps the front one.
            std::stable_sort(m_pairs.begin(), m_pairs.end(),
                             [](const Pair& a, const Pair& b) { return a.first < b.first; });
            // Of equal keys the first (the earliest set) is kept.
            m_pairs.erase(
                std::unique(m_pairs.begin(), m_pairs.end(),
                            [](const Pair& a, const Pair& b) { return a.first == b.first; }),
                m_pairs.end());
        }
    }
    typename std::vector<Pair>::iterator LowerBound(Dictionary::Key key)
    {
        Sort();
        return std::lower_bound(m_pairs.begin(), m_pairs.end(), key,
                                [](const Pair& pair, Dictionary::Key k) { return pair.first < k; });
    }
    // The pointer refers into the vector, so it lasts only until the next insertion, removal or
    // clear.
    Value* Find(Dictionary::Key key)
    {
        const auto at = LowerBound(key);
        return at != m_pairs.end() && at->first == key ? &at->second : nullptr;
    }
    // Replaces the value of a key present, else appends the pair.
    void Set(Dictionary::Key key, Value value)
    {
        if (Value* found = Find(key))
        {
            *found = value;
            return;
        }
        // Find has just sorted the vector, so this pair is the only one that can be out of place,
        // and it stays so until the next lookup.
        m_pairs.emplace_back(key, value);
        m_dirty = true;
    }
    void Remove(Dictionary::Key key)
    {
        const auto at = LowerBound(key);
        if (at != m_pairs.end() && at->first == key)
        {
            m_pairs.erase(at);
        }
    }
    size_t Size()
    {
        Sort();
        return m_pairs.size();
    }
    void Clear()
    {
        m_pairs.clear();
        m_dirty = false;
    }

private:
    std::vector<Pair> m_pairs;
    bool m_dirty = false;
};

// Built on the first call, so its use does not depend on the order in which static objects of
// other source files are initialised.
LazySortedPairs<bool>& States()
{
    static LazySortedPairs<bool> states;
    return states;
}

LazySortedPairs<float>& Values()
{
    static LazySortedPairs<float> values;
    return values;
}

// Lua arguments, by the Lua type tests.
bool IsString(lua_State* L, int index)
{
    // Lua counts numbers as strings here, so a command that takes a name also accepts 12 and reads
    // it as "12".
    return lua_isstring(L, index) != 0;
}

bool IsNumber(lua_State* L, int index)
{
    // True also for a string that converts to a number, such as "3".
    return lua_isnumber(L, index) != 0;
}

bool IsBoolean(lua_State* L, int index)
{
    return lua_isboolean(L, index);
}

Dictionary::Key KeyArgument(lua_State* L, int index)
{
    // Callers test IsString first, since lua_tostring gives null for other types.
    return Dictionary::Instance().GetKey(lua_tostring(L, index));
}

// A script's number as an integer: truncated toward zero, held to the int32 range, NaN 0 (a
// plain conversion of a number out of range is undefined).
int32_t IntegerArgument(lua_State* L, int index)
{
    const double value = static_cast<double>(lua_tonumber(L, index));
    // Tested first because std::clamp does not replace a NaN, which would then reach the cast.
    if (std::isnan(value))
    {
        return 0;
    }
    constexpr double kLowest = static_cast<double>(std::numeric_limits<int32_t>::lowest());
    constexpr double kHighest = static_cast<double>(std::numeric_limits<int32_t>::max());
    // 2.9 becomes 2, -2.9 becomes -2 and 3e9 becomes 2147483647; both limits are exact in a
    // double.
    return static_cast<int32_t>(std::clamp(std::trunc(value), kLowest, kHighest));
}

float FloatArgument(lua_State* L, int index)
{
    return static_cast<float>(lua_tonumber(L, index));
}

// On unless a boolean false is given.
bool OptionalSwitch(lua_State* L)
{
    // A missing argument, nil or the number 0 therefore switches on.
    return !(IsBoolean(L, 1) && lua_toboolean(L, 1) == 0);
}

// Both collision commands share this one debug frame, so switching either off clears the whole
// frame while the other's stored flag keeps its value. Auto-clear is turned off on each call, so
// the off case has to clear the frame explicitly.
void SetCollisionFrame(bool& stored, bool on)
{
    DebugRender::SetAutoClear(kCollisionDebugFrame, false);
    if (!on)
    {
        DebugRender::Clear(kCollisionDebugFrame);
    }
    stored = on;
}

int ShowCollision(lua_State* L)
{
    SetCollisionFrame(GetTerrainDebugSwitches().showCollision, OptionalSwitch(L));
    return 0;
}

int ShowCollisionAABB(lua_State* L)
{
    SetCollisionFrame(GetTerrainDebugSwitches().showCollisionAABB, OptionalSwitch(L));
    return 0;
}

// The commands that store one number as an integer.
template <int32_t TerrainDebugSwitches::*Member>
int StoreInteger(lua_State* L)
{
    // The member is a template argument, so each switch gets its own plain function of the
    // signature Lua expects. An argument that is not a number leaves the old value in place.
    if (IsNumber(L, 1))
    {
        GetTerrainDebugSwitches().*Member = IntegerArgument(L, 1);
    }
    return 0;
}

int ClearAABBVis(lua_State* /*L*/)
{
    DebugRender::Clear(kAABBDebugFrame);
    return 0;
}

int SetDumpTextureName(lua_State* L)
{
    if (IsString(L, 1))
    {
        GetTerrainDebugSwitches().dumpFileName = lua_tostring(L, 1);
    }
    return 0;
}

int DumpTerrainTexture(lua_State* /*L*/)
{
    GetTerrainDebugSwitches().dumpRequest = true;
    return 0;
}

int DebugToggle(lua_State* L)
{
    if (IsString(L, 1))
    {
        const Dictionary::Key key = KeyArgument(L, 1);
        // A name never set reads as off, so its first toggle turns it on.
        SetDebugState(key, !GetDebugState(key));
    }
    return 0;
}

int SetDebugFloat(lua_State* L)
{
    if (IsString(L, 1) && IsNumber(L, 2))
    {
        TerrainDebugValues::Set(KeyArgument(L, 1), FloatArgument(L, 2));
    }
    return 0;
}

int ClearDebugFloat(lua_State* L)
{
    if (IsString(L, 1))
    {
        TerrainDebugValues::Remove(KeyArgument(L, 1));
    }
    return 0;
}

int GetDebugStateCommand(lua_State* L)
{
    if (!IsString(L, 1))
    {
        // Returns no result, not false, so a script can tell a missing name from a state that is
        // off.
        return 0;
    }
    lua_pushboolean(L, GetDebugState(KeyArgument(L, 1)) ? 1 : 0);
    return 1;
}

int SetDebugStateCommand(lua_State* L)
{
    if (IsString(L, 1) && IsBoolean(L, 2))
    {
        SetDebugState(KeyArgument(L, 1), lua_toboolean(L, 2) != 0);
    }
    return 0;
}

int ShowOverlay(lua_State* L)
{
    if (IsBoolean(L, 1))
    {
        GetTerrainDebugSwitches().showOverlay = lua_toboolean(L, 1) != 0;
    }
    else if (IsNumber(L, 1))
    {
        // Goes through the integer conversion, so 0.5 truncates to 0 and switches the overlay off.
        GetTerrainDebugSwitches().showOverlay = IntegerArgument(L, 1) != 0;
    }
    return 0;
}

int ShowStats(lua_State* L)
{
    if (!IsBoolean(L, 1))
    {
        return 0;
    }
    const bool on = lua_toboolean(L, 1) != 0;
    for (int32_t stat = 0; stat < kTerrainStatCount; ++stat)
    {
        StatGraph::ChannelEnable(TerrainStatName(static_cast<TerrainStat>(stat)), on);
    }
    return 0;
}

int SetMaxError(lua_State* L)
{
    if (IsNumber(L, 1))
    {
        GetTerrainDebugSwitches().maxError = FloatArgument(L, 1);
    }
    return 0;
}

int SetDebugChunkRect(lua_State* L)
{
    // All four are tested before any is stored, so a bad argument cannot leave the rectangle half
    // changed.
    for (int index = 1; index <= 4; ++index)
    {
        if (!IsNumber(L, index))
        {
            return 0;
        }
    }
    for (int index = 1; index <= 4; ++index)
    {
        GetTerrainDebugSwitches().debugChunkRect[index - 1] = FloatArgument(L, index);
    }
    return 0;
}

int WaterUpdateWithTightAABB(lua_State* L)
{
    if (IsBoolean(L, 1))
    {
        GetTerrainDebugSwitches().waterUpdateWithTightAABB = lua_toboolean(L, 1) != 0;
    }
    return 0;
}

// The grass manager of the current world's terrain; null without a world, a terrain of ours
// or grass of ours.
GrassManager* WorldGrass()
{
    if (g_World == nullptr)
    {
        return nullptr;
    }
    // Looked up anew for each command, so no pointer is kept across a change of world. A
    // dynamic_cast of a null pointer gives null, so a missing terrain or grass needs no separate
    // test before its cast.
    auto* terrain = dynamic_cast<Terrain*>(g_World->GetTerrain());
    return terrain != nullptr ? dynamic_cast<GrassManager*>(terrain->GetGrass()) : nullptr;
}

int GrassReload(lua_State* /*L*/)
{
    if (GrassManager* grass = WorldGrass())
    {
        grass->Reload();
    }
    return 0;
}

int GrassSaveTexture(lua_State* /*L*/)
{
    if (GrassManager* grass = WorldGrass())
    {
        grass->SaveTexture();
    }
    return 0;
}

int GrassReplace(lua_State* L)
{
    GrassManager* grass = WorldGrass();
    if (grass != nullptr && IsString(L, 1) && IsString(L, 2))
    {
        grass->ReplaceType(lua_tostring(L, 1), lua_tostring(L, 2));
    }
    return 0;
}

// The grass clean-up of the type of that 1-based number; numbers below 1 name no type.
int GrassCleanup(lua_State* L)
{
    GrassManager* grass = WorldGrass();
    if (grass == nullptr || !IsNumber(L, 1))
    {
        return 0;
    }
    const int32_t number = IntegerArgument(L, 1);
    // Tested while still signed: cast to uint32_t, -1 would become 4294967295.
    if (number > 0)
    {
        grass->RemoveTypeFromCells(static_cast<uint32_t>(number));
    }
    return 0;
}

int GrassRemove(lua_State* L)
{
    GrassManager* grass = WorldGrass();
    if (grass != nullptr && IsString(L, 1))
    {
        grass->RemoveType(lua_tostring(L, 1));
    }
    return 0;
}

// Pairs each script name with its handler. Every handler returns the number of results it left on
// the Lua stack, which is 0 for all but a successful dirt_getdebugstate.
const LuaBinding::StaticBound kCommands[] = {
    {"dirt_showcollision", &ShowCollision},
    {"dirt_showcollisionaabb", &ShowCollisionAABB},
    {"dirt_aabbvislevel", &StoreInteger<&TerrainDebugSwitches::aabbVisLevel>},
    {"dirt_clearaabbvis", &ClearAABBVis},
    {"dirt_setdumptexturename", &SetDumpTextureName},
    {"dirt_dumpterraintexture", &DumpTerrainTexture},
    {"dirt_debugtoggle", &DebugToggle},
    {"dirt_setdebugfloat", &SetDebugFloat},
    {"dirt_cleardebugfloat", &ClearDebugFloat},
    {"dirt_getdebugstate", &GetDebugStateCommand},
    {"dirt_setdebugstate", &SetDebugStateCommand},
    {"dirt_setlayerlimit", &StoreInteger<&TerrainDebugSwitches::layerLimit>},
    {"dirt_showoverlay", &ShowOverlay},
    {"dirt_showstats", &ShowStats},
    {"dirt_setlod", &StoreInteger<&TerrainDebugSwitches::lod>},
    {"dirt_setmaxerror", &SetMaxError},
    {"dirt_rootlevel", &StoreInteger<&TerrainDebugSwitches::rootLevel>},
    {"dirt_setdebugchunkrect", &SetDebugChunkRect},
    {"dirt_water_update_with_tight_aabb", &WaterUpdateWithTightAABB},
    {"grass_reload", &GrassReload},
    {"grass_save_texture", &GrassSaveTexture},
    {"grass_replace", &GrassReplace},
    {"grass_cleanup", &GrassCleanup},
    {"grass_remove", &GrassRemove},
};
}  // namespace

bool TerrainDebugStates::Get(Dictionary::Key key)
{
    const bool* found = States().Find(key);
    return found != nullptr && *found;
}

void TerrainDebugStates::Set(Dictionary::Key key, bool on)
{
    States().Set(key, on);
}

void TerrainDebugStates::Clear()
{
    States().Clear();
}

bool GetDebugState(Dictionary::Key key)
{
    return TerrainDebugStates::Get(key);
}

bool GetDebugState(const char* name)
{
    return TerrainDebugStates::Get(Dictionary::Instance().GetKey(name));
}

void SetDebugState(Dictionary::Key key, bool on)
{
    TerrainDebugStates::Set(key, on);
    // The trace is made here and not in the store, so TerrainDebugStates::Set changes a state
    // silently.
    dbTracef("%s turned %s", Dictionary::Instance().GetString(key), on ? "on" : "off");
}

void TerrainDebugValues::Set(Dictionary::Key key, float value)
{
    Values().Set(key, value);
}

bool TerrainDebugValues::Get(Dictionary::Key key, float& out)
{
    const float* found = Values().Find(key);
    if (found == nullptr)
    {
        return false;
    }
    out = *found;
    return true;
}

void TerrainDebugValues::Remove(Dictionary::Key key)
{
    Values().Remove(key);
}

size_t TerrainDebugValues::GetCount()
{
    // Not a plain read: Size sorts first when an insertion is pending, so the count is taken after
    // equal keys are merged.
    return Values().Size();
}

void TerrainDebugValues::Clear()
{
    Values().Clear();
}

TerrainDebugSwitches& GetTerrainDebugSwitches()
{
    static TerrainDebugSwitches switches;
    return switches;
}

void ResetTerrainDebug()
{
    TerrainDebugStates::Clear();
    TerrainDebugValues::Clear();
    // Assigning a fresh object also restores the default dump file name and withdraws a pending
    // dump request. What is already drawn in the debug frames is not cleared.
    GetTerrainDebugSwitches() = TerrainDebugSwitches{};
}

const LuaBinding::StaticBound* GetTerrainDebugCommands()
{
    return kCommands;
}

// The table has no end marker, so the pointer and this count go together.
size_t GetTerrainDebugCommandCount()
{
    return std::size(kCommands);
}
}  // namespace Dirt
