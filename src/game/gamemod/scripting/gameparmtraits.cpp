/*
 * Converts script arguments and results between Lua stack values and game objects: Pop reads one
 * slot, Push leaves one value on top. Modifiers, AI objects and resource amounts travel as tables
 * marked with a metatype, groups and markers as Vesk handles carrying an id. Lua holds numbers
 * rather than pointers to these objects, so each Pop looks its object up again and can fail once
 * it is gone. Nil is treated by kind: it throws for modifiers and AI objects, logs a warning for
 * resource amounts and is accepted for an optional marker.
 */
#include "game/gamemod/scripting/gameparmtraits.h"

#include <cmath>

#include "engine/corvane/vesk/veskmetatype.h"
#include "engine/velloc/luastackguard.h"
#include "game/gamemod/mod/egroupmanager.h"
#include "game/gamemod/mod/groupmanagerbase.h"
#include "game/gamemod/mod/markermanager.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/sgroupmanager.h"
#include "game/gamemod/mod/vesk.h"
#include "game/gamemod/scripting/simulationguard.h"
#include "game/gamemod/scripting/veskhandletable.h"
#include "game/gamemod/simulation/modifiers/modifiermanager.h"
#include "shared/velloc/binding/luaargs.h"

namespace
{
// Turns a relative index into one that keeps naming the same slot after further pushes. With 5
// values on the stack, -1 becomes 5 and -2 becomes 4; positive indices and pseudo-indices pass
// unchanged.
int Absolute(lua_State* state, int index)
{
    return index > 0 || index <= LUA_REGISTRYINDEX ? index : lua_gettop(state) + index + 1;
}

// Element `n` of the table at `table` as an exact unsigned 32-bit number.
bool ReadElement(lua_State* state, int table, int n, uint32_t& out)
{
    lua_rawgeti(state, table, n);
    bool ok = false;
    // Tests the actual type, because lua_isnumber would also accept a string such as "7".
    if (lua_type(state, -1) == LUA_TNUMBER)
    {
        const lua_Number value = lua_tonumber(state, -1);
        // The range is tested before the cast, as converting a double outside it to uint32_t is
        // undefined. 7.0 is taken; -1, 2.5 and NaN are refused.
        if (value >= 0.0 && value <= 4294967295.0 && std::floor(value) == value)
        {
            out = static_cast<uint32_t>(value);
            ok = true;
        }
    }
    lua_pop(state, 1);
    return ok;
}

// Leaves a marked array table on the stack top: {first} for a count of 1, where `second` is
// ignored, or {first, second} for 2.
void PushMarked(lua_State* state, int type, uint32_t first, uint32_t second, int count)
{
    lua_createtable(state, count, 0);
    lua_pushnumber(state, static_cast<lua_Number>(first));
    lua_rawseti(state, -2, 1);
    if (count > 1)
    {
        lua_pushnumber(state, static_cast<lua_Number>(second));
        lua_rawseti(state, -2, 2);
    }
    vesk_setmetatype(state, -1, type);
}

// Shared reading of the AI objects. Nil throws with the caller's text, while a wrong metatype, a
// malformed element or a handle the table can't find returns false.
template <class T>
bool PopHandle(T*& out, lua_State* state, int index, int type, const char* nilText)
{
    if (lua_type(state, index) == LUA_TNIL)
    {
        ThrowLuaBindingException("%s", nilText);
    }
    const int table = Absolute(state, index);
    if (!vesk_ismetatype(state, table, type))
    {
        return false;
    }
    typename VeskHandleTable<T>::Handle handle;
    if (!ReadElement(state, table, 1, handle.slot) ||
        !ReadElement(state, table, 2, handle.generation))
    {
        return false;
    }
    return VeskHandleTable<T>::Instance().Find(handle, out);
}

// Writes slot and generation in the order PopHandle reads them as elements 1 and 2. Null is not
// filtered here.
template <class T>
void PushHandle(T* value, lua_State* state, int type)
{
    const typename VeskHandleTable<T>::Handle handle = VeskHandleTable<T>::Instance().Get(value);
    PushMarked(state, type, handle.slot, handle.generation, 2);
}

// The text is dropped silently when there is no world or the world has no Vesk.
void LogWarning(const char* text)
{
    ModWorld* world = ModWorld::Instance();
    if (Vesk* vesk = world != nullptr ? world->GetVesk() : nullptr)
    {
        vesk->LogMessage(Vesk::kLogWarning, "%s", text);
    }
}

// `table` must be absolute: the key is pushed before the lookup, so -1 would then name the key.
// Numeric strings count as numbers here, unlike in ReadElement, and `out` keeps its value when the
// field is missing or not numeric.
bool ReadAmount(lua_State* state, int table, const char* name, float& out)
{
    lua_pushstring(state, name);
    lua_rawget(state, table);
    const bool ok = lua_isnumber(state, -1) != 0;
    if (ok)
    {
        out = static_cast<float>(lua_tonumber(state, -1));
    }
    lua_pop(state, 1);
    return ok;
}
}  // namespace

bool LuaBinding::ParmTraits<const Modifier*>::Pop(const Modifier*& out, lua_State* state, int index)
{
    if (lua_type(state, index) == LUA_TNIL)
    {
        ThrowLuaBindingException("Modifier* cannot be nil!");
    }
    const int table = Absolute(state, index);
    uint32_t identity = 0;
    if (!vesk_ismetatype(state, table, VESKMODTYPE_MODIFIER) ||
        !ReadElement(state, table, 1, identity))
    {
        return false;
    }
    const ModifierManager* manager = ModifierManager::Instance();
    // A properly marked table succeeds even when this yields null, so callers must expect a null
    // modifier after true. Identity 0 is what Push writes without a manager, and it is never
    // looked up.
    out = manager != nullptr && identity != 0 ? manager->FindModifierByLoadID(identity) : nullptr;
    return true;
}

void LuaBinding::ParmTraits<const Modifier*>::Push(const Modifier* const& value, lua_State* state)
{
    const ModifierManager* manager = ModifierManager::Instance();
    PushMarked(state, VESKMODTYPE_MODIFIER, manager != nullptr ? manager->GetIdentity(value) : 0, 0,
               1);
}

// Each AI type's Pop and Push must name the same metatype, or a pushed value would be refused when
// it comes back.
bool LuaBinding::ParmTraits<AISquad*>::Pop(AISquad*& out, lua_State* state, int index)
{
    return PopHandle(out, state, index, VESKTYPE_AISQUAD, "AISquad* cannot be nil!");
}

void LuaBinding::ParmTraits<AISquad*>::Push(AISquad* const& value, lua_State* state)
{
    PushHandle(value, state, VESKTYPE_AISQUAD);
}

bool LuaBinding::ParmTraits<AICapturePoint*>::Pop(AICapturePoint*& out, lua_State* state, int index)
{
    return PopHandle(out, state, index, VESKTYPE_AICAPTUREPOINT, "AICapturePoint* cannot be nil!");
}

void LuaBinding::ParmTraits<AICapturePoint*>::Push(AICapturePoint* const& value, lua_State* state)
{
    PushHandle(value, state, VESKTYPE_AICAPTUREPOINT);
}

bool LuaBinding::ParmTraits<AIStatsMilitaryPoint*>::Pop(AIStatsMilitaryPoint*& out,
                                                        lua_State* state, int index)
{
    return PopHandle(out, state, index, VESKTYPE_AISTATSMILITARYPOINT,
                     "AIStatsMilitaryPoint* cannot be nil!");
}

void LuaBinding::ParmTraits<AIStatsMilitaryPoint*>::Push(AIStatsMilitaryPoint* const& value,
                                                         lua_State* state)
{
    PushHandle(value, state, VESKTYPE_AISTATSMILITARYPOINT);
}

bool LuaBinding::ParmTraits<AIPlayer*>::Pop(AIPlayer*& out, lua_State* state, int index)
{
    return PopHandle(out, state, index, VESKTYPE_AIPLAYER, "AIPlayer* cannot be nil!");
}

void LuaBinding::ParmTraits<AIPlayer*>::Push(AIPlayer* const& value, lua_State* state)
{
    // Throws before a handle is requested or a table is created, so the stack is left as it was.
    if (value == nullptr)
    {
        ThrowLuaBindingException("Cannot push null AIPlayer*");
    }
    PushHandle(value, state, VESKTYPE_AIPLAYER);
}

bool LuaBinding::ParmTraits<ResourceAmount>::Pop(ResourceAmount& out, lua_State* state, int index)
{
    if (lua_type(state, index) == LUA_TNIL)
    {
        LogWarning("A resource amount was nil");
        return false;
    }
    LuaStackGuard guard(state);
    const int table = Absolute(state, index);
    // Fields are read into a copy so that a partial failure changes nothing: if requisition reads
    // but power is missing, `out` keeps its old requisition too.
    ResourceAmount read = out;
    // The metatype comes first, and the chain stops at the first field that fails.
    const bool ok = vesk_ismetatype(state, table, VESKMODTYPE_RESOURCEAMOUNT) &&
                    ReadAmount(state, table, "requisition", read.requisition) &&
                    ReadAmount(state, table, "power", read.power) &&
                    ReadAmount(state, table, "grakka", read.grakka);
    guard.LuaStackGuardRestore();
    if (ok)
    {
        out = read;
    }
    return ok;
}

void LuaBinding::ParmTraits<ResourceAmount>::Push(const ResourceAmount& value, lua_State* state)
{
    // The three keys must match those Pop reads, since it refuses a table lacking one. While a key
    // and its value lie above it, the table is at -3; lua_rawset pops both, bringing it back to
    // the top.
    lua_createtable(state, 0, 3);
    lua_pushstring(state, "requisition");
    lua_pushnumber(state, static_cast<lua_Number>(value.requisition));
    lua_rawset(state, -3);
    lua_pushstring(state, "power");
    lua_pushnumber(state, static_cast<lua_Number>(value.power));
    lua_rawset(state, -3);
    lua_pushstring(state, "grakka");
    lua_pushnumber(state, static_cast<lua_Number>(value.grakka));
    lua_rawset(state, -3);
    vesk_setmetatype(state, -1, VESKMODTYPE_RESOURCEAMOUNT);
}

namespace
{
Vesk* CurrentVesk()
{
    ModWorld* world = ModWorld::Instance();
    return world != nullptr ? world->GetVesk() : nullptr;
}

// Resolves a group handle to its group, or null. `type` and `entities` must agree: the first
// checks the handle, the second picks the manager in which the id is looked up.
GMGroupBase* PopGroup(lua_State* state, int index, int type, bool entities)
{
    unsigned id = 0;
    if (!vesk_gethandleid(state, index, type, id))
    {
        return nullptr;
    }
    // A computer player's state has groups of its own.
    if (entities)
    {
        // A state with its own manager is answered from that manager alone. An id it doesn't know
        // is not tried in the world's manager, where the same number would be resolved against a
        // different set of groups.
        if (const EGroupManager* own = SimulationGuard::FindStateEGroups(state))
        {
            return own->GetGroupFromID(id);
        }
    }
    else if (const SGroupManager* own = SimulationGuard::FindStateSGroups(state))
    {
        return own->GetGroupFromID(id);
    }
    Vesk* vesk = CurrentVesk();
    if (vesk == nullptr)
    {
        return nullptr;
    }
    // The casts give both branches one common type, as the two managers are different classes.
    const GroupManagerBase& manager =
        entities ? static_cast<const GroupManagerBase&>(vesk->GetEGroupManager())
                 : static_cast<const GroupManagerBase&>(vesk->GetSGroupManager());
    return manager.GetGroupFromID(id);
}

void PushGroup(const GMGroupBase* group, lua_State* state, int type)
{
    if (group == nullptr)
    {
        lua_pushnil(state);
        return;
    }
    vesk_pushhandle(state, type, group->GetID());
}
}  // namespace

bool LuaBinding::ParmTraits<EGroupRef>::Pop(EGroupRef& out, lua_State* state, int index)
{
    // Overwrites the reference even on failure, so a false result leaves a null group.
    out.group = PopGroup(state, index, VESKTYPE_EGROUP, true);
    return out.group != nullptr;
}

void LuaBinding::ParmTraits<EGroupRef>::Push(const EGroupRef& value, lua_State* state)
{
    PushGroup(value.group, state, VESKTYPE_EGROUP);
}

bool LuaBinding::ParmTraits<SGroupRef>::Pop(SGroupRef& out, lua_State* state, int index)
{
    out.group = PopGroup(state, index, VESKTYPE_SGROUP, false);
    return out.group != nullptr;
}

void LuaBinding::ParmTraits<SGroupRef>::Push(const SGroupRef& value, lua_State* state)
{
    PushGroup(value.group, state, VESKTYPE_SGROUP);
}

bool LuaBinding::ParmTraits<const MarkerObj*>::Pop(const MarkerObj*& out, lua_State* state,
                                                   int index)
{
    unsigned id = 0;
    ModWorld* world = ModWorld::Instance();
    // Without a world or a marker handle `out` stays untouched; an id with no marker sets it to
    // null. Both return false.
    if (world == nullptr || !vesk_gethandleid(state, index, VESKTYPE_MARKER, id))
    {
        return false;
    }
    out = world->GetMarkerManager().FindMarker(id);
    return out != nullptr;
}

void LuaBinding::ParmTraits<const MarkerObj*>::Push(const MarkerObj* const& value, lua_State* state)
{
    if (value == nullptr)
    {
        lua_pushnil(state);
        return;
    }
    vesk_pushhandle(state, VESKTYPE_MARKER, value->id);
}

bool LuaBinding::ParmTraits<OptionalMarkerRef>::Pop(OptionalMarkerRef& out, lua_State* state,
                                                    int index)
{
    // Cleared first, so an omitted or nil argument succeeds with no marker. An argument that is
    // present but isn't a valid marker still fails instead of passing as absent.
    out.marker = nullptr;
    return lua_isnoneornil(state, index) ||
           ParmTraits<const MarkerObj*>::Pop(out.marker, state, index);
}

void LuaBinding::ParmTraits<OptionalMarkerRef>::Push(const OptionalMarkerRef& value,
                                                     lua_State* state)
{
    // A null marker goes out as nil, which Pop above reads back as no marker.
    ParmTraits<const MarkerObj*>::Push(value.marker, state);
}
