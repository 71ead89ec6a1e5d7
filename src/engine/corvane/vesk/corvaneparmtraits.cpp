/*
 * Converts players, entities, squads, vectors and blueprints between C++ and the Lua stack for the
 * binding layer. The object traits differ only in type: Pop goes through a Find helper that reads
 * the marked table's id and resolves it in the current world, and Push goes through PushHandle.
 * Vectors travel by value and blueprints resolve through their own manager, so neither needs a
 * world. Each Pop leaves the stack as it found it and returns false on failure; each Push adds
 * exactly one value.
 */
#include "engine/corvane/vesk/corvaneparmtraits.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/vesk/veskmetatype.h"
#include "engine/corvane/world.h"

namespace
{
// Null stands for every failure alike: no world, a value not marked as a player, an unusable id,
// or an id the world does not know. The callers turn it into a false Pop.
Player* FindPlayer(lua_State* state, int index)
{
    unsigned id = 0;
    if (g_World == nullptr || !vesk_gethandleid(state, index, VESKTYPE_PLAYER, id))
    {
        return nullptr;
    }
    return g_World->GetPlayerFromID(id);
}

Entity* FindEntity(lua_State* state, int index)
{
    unsigned id = 0;
    if (g_World == nullptr || !vesk_gethandleid(state, index, VESKTYPE_ENTITY, id))
    {
        return nullptr;
    }
    return g_World->GetEntityFromID(id);
}

Squad* FindSquad(lua_State* state, int index)
{
    unsigned id = 0;
    if (g_World == nullptr || !vesk_gethandleid(state, index, VESKTYPE_SQUAD, id))
    {
        return nullptr;
    }
    return g_World->GetSquadFromID(id);
}

// Works for const and non-const objects alike, since it only reads the id. The null test must come
// before GetID; nil keeps the promise of one pushed value.
template <class T>
void PushHandle(const T* value, lua_State* state, int type)
{
    if (value == nullptr)
    {
        lua_pushnil(state);
        return;
    }
    vesk_pushhandle(state, type, value->GetID());
}

// The number in field `name` of the table at the absolute index `table`.
bool ReadNumber(lua_State* state, int table, const char* name, float& out)
{
    // The raw read runs no metamethod. The key is pushed before the lookup, so `table` must be
    // absolute: a relative index would point one slot off by then.
    lua_pushstring(state, name);
    lua_rawget(state, table);
    // Tests the exact type, because lua_isnumber would also take a numeric string such as "7".
    const bool ok = lua_type(state, -1) == LUA_TNUMBER;
    if (ok)
    {
        out = static_cast<float>(lua_tonumber(state, -1));
    }
    // Popped on both paths, so a failed read leaves nothing behind for the next one.
    lua_pop(state, 1);
    return ok;
}
}  // namespace

// On failure `out` is set to null, not left as it was. A nil argument fails too, although Push
// writes a null player as nil.
bool LuaBinding::ParmTraits<Player*>::Pop(Player*& out, lua_State* state, int index)
{
    out = FindPlayer(state, index);
    return out != nullptr;
}

void LuaBinding::ParmTraits<Player*>::Push(Player* const& value, lua_State* state)
{
    PushHandle(value, state, VESKTYPE_PLAYER);
}

bool LuaBinding::ParmTraits<const Player*>::Pop(const Player*& out, lua_State* state, int index)
{
    out = FindPlayer(state, index);
    return out != nullptr;
}

void LuaBinding::ParmTraits<const Player*>::Push(const Player* const& value, lua_State* state)
{
    PushHandle(value, state, VESKTYPE_PLAYER);
}

bool LuaBinding::ParmTraits<Entity*>::Pop(Entity*& out, lua_State* state, int index)
{
    out = FindEntity(state, index);
    return out != nullptr;
}

void LuaBinding::ParmTraits<Entity*>::Push(Entity* const& value, lua_State* state)
{
    PushHandle(value, state, VESKTYPE_ENTITY);
}

bool LuaBinding::ParmTraits<const Entity*>::Pop(const Entity*& out, lua_State* state, int index)
{
    out = FindEntity(state, index);
    return out != nullptr;
}

void LuaBinding::ParmTraits<const Entity*>::Push(const Entity* const& value, lua_State* state)
{
    PushHandle(value, state, VESKTYPE_ENTITY);
}

bool LuaBinding::ParmTraits<Squad*>::Pop(Squad*& out, lua_State* state, int index)
{
    out = FindSquad(state, index);
    return out != nullptr;
}

void LuaBinding::ParmTraits<Squad*>::Push(Squad* const& value, lua_State* state)
{
    PushHandle(value, state, VESKTYPE_SQUAD);
}

bool LuaBinding::ParmTraits<const Squad*>::Pop(const Squad*& out, lua_State* state, int index)
{
    out = FindSquad(state, index);
    return out != nullptr;
}

void LuaBinding::ParmTraits<const Squad*>::Push(const Squad* const& value, lua_State* state)
{
    PushHandle(value, state, VESKTYPE_SQUAD);
}

// Writes `out` only after all three fields were read: { x = 1, y = 2 } returns false and leaves
// the caller's vector untouched.
bool LuaBinding::ParmTraits<Math::Vector3f>::Pop(Math::Vector3f& out, lua_State* state, int index)
{
    if (lua_type(state, index) != LUA_TTABLE)
    {
        return false;
    }
    // Makes a relative index absolute before anything is pushed: with three values on the stack,
    // -1 becomes 3 + (-1) + 1 = 3. Positive indices and pseudo-indices stay as they are.
    const int table =
        index > 0 || index <= LUA_REGISTRYINDEX ? index : lua_gettop(state) + index + 1;
    // A plain table or a vector; never a table that stands for another type.
    if (lua_getmetatable(state, table) != 0)
    {
        // lua_getmetatable pushes only when it finds a metatable, so the pop belongs inside this
        // branch.
        lua_pop(state, 1);
        if (!vesk_ismetatype(state, table, VESKTYPE_VECTOR3))
        {
            return false;
        }
    }
    Math::Vector3f read{};
    if (!ReadNumber(state, table, "x", read.x) || !ReadNumber(state, table, "y", read.y) ||
        !ReadNumber(state, table, "z", read.z))
    {
        return false;
    }
    out = read;
    return true;
}

void LuaBinding::ParmTraits<Math::Vector3f>::Push(const Math::Vector3f& value, lua_State* state)
{
    lua_createtable(state, 0, 3);
    lua_pushnumber(state, static_cast<lua_Number>(value.x));
    lua_setfield(state, -2, "x");
    lua_pushnumber(state, static_cast<lua_Number>(value.y));
    lua_setfield(state, -2, "y");
    lua_pushnumber(state, static_cast<lua_Number>(value.z));
    lua_setfield(state, -2, "z");
    // Each lua_setfield popped its number, so the new table is on top again at -1.
    vesk_setmetatype(state, -1, VESKTYPE_VECTOR3);
}

// Needs both halves of the key: the id comes from the marked handle, the group type from a second
// field checked here.
bool LuaBinding::ParmTraits<const PropertyBagGroup*>::Pop(const PropertyBagGroup*& out,
                                                          lua_State* state, int index)
{
    out = nullptr;
    unsigned id = 0;
    const PropertyBagGroupManager* blueprints = PropertyBagGroupManager::Instance();
    if (blueprints == nullptr || !vesk_gethandleid(state, index, VESKTYPE_BLUEPRINT, id))
    {
        return false;
    }
    const int table =
        index > 0 || index <= LUA_REGISTRYINDEX ? index : lua_gettop(state) + index + 1;
    lua_getfield(state, table, "type");
    const bool isNumber = lua_type(state, -1) == LUA_TNUMBER;
    const lua_Number type = isNumber ? lua_tonumber(state, -1) : 0;
    lua_pop(state, 1);
    // The range test comes before the cast, since converting an out-of-range number to int32_t is
    // undefined. Written as a negated range, it refuses NaN as well. The round trip then refuses
    // fractions: 3.5 casts to 3, which differs from 3.5.
    if (!isNumber || !(type >= 0 && type <= 1024) ||
        type != static_cast<lua_Number>(static_cast<int32_t>(type)))
    {
        return false;
    }
    out = blueprints->GetGroup(static_cast<int32_t>(type), id);
    return out != nullptr;
}

void LuaBinding::ParmTraits<const PropertyBagGroup*>::Push(const PropertyBagGroup* const& value,
                                                           lua_State* state)
{
    if (value == nullptr)
    {
        lua_pushnil(state);
        return;
    }
    // The handle comes with its id and mark already set and stays on top, so the type is simply
    // added to it as a second field.
    vesk_pushhandle(state, VESKTYPE_BLUEPRINT, value->GetID());
    lua_pushnumber(state, value->GetType());
    lua_setfield(state, -2, "type");
}
