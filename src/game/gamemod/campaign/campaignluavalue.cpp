/*
 * Turns a Lua value on the stack into bytes and back, walking nested tables and their metatables
 * by recursion. WriteLuaValue and ReadLuaValue are the way in: they hand the work to a writer or
 * reader object, catch stream exceptions and reset the stack, so the recursive code may give up in
 * the middle of a value and leave pushed slots behind. The writer collects and sorts a table's
 * keys before it writes the pairs, because lua_next walks in no fixed order. The reader checks
 * type tags, depth and entry count while it builds the tables.
 */
#include "game/gamemod/campaign/campaignluavalue.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <lua.hpp>

#include "engine/base/saturate.h"
#include "engine/debug/content.h"
#include "engine/filesystem/bytestreamadapter.h"
#include "engine/filesystem/ramstream.h"

namespace
{
constexpr const char* kSource = "vesk_data";
// Entries of all tables of one value, as the saved-table reader allows.
constexpr size_t kMaxEntries = 4194304;
// Stack slots one table level uses while it is written or read.
constexpr int kStackPerLevel = 8;

// ---------------------------------------------------------------------------------------------
// Writing

class ValueWriter
{
public:
    explicit ValueWriter(lua_State* state) : m_state(state) {}

    // The index must be absolute: writing a table pushes further slots, after which a negative
    // index would name another one. After false, slots of unfinished tables may remain on the
    // stack for WriteLuaValue to drop.
    bool Write(fs::ByteStreamAdapter& out, int index);

private:
    // A key of a table, with what orders it: numbers, strings, false and true, then table keys
    // by the bytes of their pair.
    struct Key
    {
        int order = 0;  // 0 number, 1 string, 2 boolean, 3 table
        double number = 0.0;
        std::string bytes;  // the string; for a table key, its pair as written
        int slot = 0;       // index in the key list table
    };

    bool WriteTable(fs::ByteStreamAdapter& out, int index);
    // Fills the Lua list at keyList and the vector side by side, then sorts the vector alone.
    // After that a key's place in the vector says nothing about the list; its slot leads back to
    // the Lua key.
    bool CollectKeys(int table, int keyList, std::vector<Key>& keys);
    // Looks at the enclosing tables, not at those already finished: a table reached through two
    // separate branches is written twice, and a cycle is refused.
    bool IsBeingWritten(const void* table) const
    {
        return std::find(m_path.begin(), m_path.end(), table) != m_path.end();
    }

    lua_State* m_state;
    std::vector<const void*> m_path;  // the tables being written, outermost first
};

bool ValueWriter::Write(fs::ByteStreamAdapter& out, int index)
{
    lua_State* L = m_state;
    const int type = lua_type(L, index);
    out.WriteInt32(type);
    switch (type)
    {
        case LUA_TNIL:
            return true;
        case LUA_TBOOLEAN:
            out.WriteUInt8(lua_toboolean(L, index) != 0 ? 1 : 0);
            return true;
        case LUA_TNUMBER:
            out.WriteFloat(base::SaturateToFloat(lua_tonumber(L, index)));
            return true;
        case LUA_TSTRING:
        {
            size_t length = 0;
            const char* text = lua_tolstring(L, index, &length);
            if (length > fs::ByteStreamAdapter::kMaxStringLength)
            {
                dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Campaign, kSource,
                                      "The vesk_data table holds a string of %zu bytes: at "
                                      "most %zu are kept",
                                      length, fs::ByteStreamAdapter::kMaxStringLength);
                return false;
            }
            out.WriteString(std::string_view(text, length));
            return true;
        }
        case LUA_TTABLE:
            return WriteTable(out, index);
        default:
            dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Campaign, kSource,
                                  "The vesk_data table contains some data that cannot be "
                                  "serialized: we support "
                                  "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t  only bools, "
                                  "numbers, strings and tables. ");
            // The type tag is already out and the rest of the value is still kept. As a table's
            // value it reads back as nil, so that key is absent after reading.
            return true;
    }
}

bool ValueWriter::WriteTable(fs::ByteStreamAdapter& out, int index)
{
    lua_State* L = m_state;
    const void* self = lua_topointer(L, index);
    if (IsBeingWritten(self))
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Campaign, kSource,
                              "The vesk_data table contains itself and cannot be serialized");
        return false;
    }
    // m_path holds the enclosing tables, so with 63 of them this is table 64 and still passes,
    // while with 64 it is refused. The reader's depth, which starts at 1, draws the same line;
    // metatables and table keys count as a level too.
    if (m_path.size() >= static_cast<size_t>(CampaignLuaValue::kMaxDepth))
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Campaign, kSource,
                              "The vesk_data table nests deeper than %d tables",
                              CampaignLuaValue::kMaxDepth);
        return false;
    }
    if (lua_checkstack(L, kStackPerLevel) == 0)
    {
        return false;
    }
    // Each return below takes the entry off again. A stream exception does not, but then
    // WriteLuaValue discards the writer.
    m_path.push_back(self);
    // This length is just a size hint for the reader's lua_createtable; the array entries follow
    // as ordinary pairs.
    out.WriteInt32(static_cast<int32_t>(lua_objlen(L, index)));

    // The keys go into a list table so that they stay reachable while they are sorted.
    lua_newtable(L);
    const int keyList = lua_gettop(L);
    std::vector<Key> keys;
    if (!CollectKeys(index, keyList, keys))
    {
        m_path.pop_back();
        return false;
    }
    for (const Key& key : keys)
    {
        if (key.order == 3)
        {
            out.WriteBytes(key.bytes.data(), key.bytes.size());
            continue;
        }
        // The raw get consumes the copied key and puts the value in its place, so the key sits at
        // keyIndex and the value right above it. Raw access keeps an __index metamethod from
        // running.
        lua_rawgeti(L, keyList, key.slot);
        const int keyIndex = lua_gettop(L);
        lua_pushvalue(L, keyIndex);
        lua_rawget(L, index);
        const bool written = Write(out, keyIndex) && Write(out, keyIndex + 1);
        lua_pop(L, 2);
        if (!written)
        {
            m_path.pop_back();
            return false;
        }
    }
    out.WriteInt32(LUA_TNIL);

    bool written = true;
    if (lua_getmetatable(L, index) != 0)
    {
        out.WriteUInt8(1);
        written = Write(out, lua_gettop(L));
        lua_pop(L, 1);
    }
    else
    {
        out.WriteUInt8(0);
    }
    lua_pop(L, 1);  // the key list
    m_path.pop_back();
    return written;
}

bool ValueWriter::CollectKeys(int table, int keyList, std::vector<Key>& keys)
{
    lua_State* L = m_state;
    lua_pushnil(L);
    while (lua_next(L, table) != 0)
    {
        const int keyType = lua_type(L, -2);
        if (keyType == LUA_TNUMBER || keyType == LUA_TSTRING || keyType == LUA_TBOOLEAN ||
            keyType == LUA_TTABLE)
        {
            Key key;
            key.slot = static_cast<int>(keys.size()) + 1;
            if (keyType == LUA_TNUMBER)
            {
                key.order = 0;
                key.number = lua_tonumber(L, -2);
            }
            else if (keyType == LUA_TSTRING)
            {
                // Safe for the traversal because the key is a string already: lua_tolstring turns
                // a number into a string in place, which would confuse lua_next. Number keys
                // therefore go through lua_tonumber.
                size_t length = 0;
                const char* text = lua_tolstring(L, -2, &length);
                key.order = 1;
                key.bytes.assign(text, length);
            }
            else if (keyType == LUA_TBOOLEAN)
            {
                key.order = 2;
                key.number = lua_toboolean(L, -2) != 0 ? 1.0 : 0.0;
            }
            else
            {
                // A table key has no order of its own: its pair is written ahead and ordered
                // by those bytes.
                key.order = 3;
                // The pair is written with the same m_path, so the depth and cycle checks also
                // cover tables used as keys.
                fs::RamStream scratch;
                scratch.Open(256);
                fs::ByteStreamAdapter pair(scratch);
                const int top = lua_gettop(L);
                if (!Write(pair, top - 1) || !Write(pair, top))
                {
                    lua_pop(L, 2);
                    return false;
                }
                key.bytes.assign(reinterpret_cast<const char*>(scratch.GetBuffer()),
                                 scratch.GetBufferLength());
            }
            lua_pushvalue(L, -2);
            lua_rawseti(L, keyList, key.slot);
            keys.push_back(std::move(key));
        }
        lua_pop(L, 1);  // the value; the key stays for the next step
    }
    // Keys 10, 2, "10" and true come out as 2, 10, "10", true. Lua allows no NaN key, so comparing
    // numbers gives a proper order. Table keys with equal bytes may stand either way round without
    // changing the output.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const Key& a, const Key& b)
                     {
                         if (a.order != b.order)
                         {
                             return a.order < b.order;
                         }
                         if (a.order == 0 || a.order == 2)
                         {
                             return a.number < b.number;
                         }
                         return a.bytes < b.bytes;
                     });
    return true;
}

// ---------------------------------------------------------------------------------------------
// Reading

class ValueReader
{
public:
    ValueReader(lua_State* state, fs::ByteStreamAdapter& in) : m_state(state), m_in(in) {}

    // Reads one value and pushes it; false when the stream is corrupt (the stack may then hold
    // part of the value: the caller restores it).
    bool Read(int depth, int& type);

private:
    bool ReadPayload(int type, int depth);
    bool ReadTable(int depth);

    lua_State* m_state;
    fs::ByteStreamAdapter& m_in;
    // Runs on through nested tables, so the limit holds for the whole value and not per table.
    size_t m_entries = 0;
};

bool ValueReader::Read(int depth, int& type)
{
    type = m_in.ReadInt32();
    return ReadPayload(type, depth);
}

bool ValueReader::ReadPayload(int type, int depth)
{
    lua_State* L = m_state;
    switch (type)
    {
        case LUA_TNIL:
            lua_pushnil(L);
            return true;
        case LUA_TBOOLEAN:
            lua_pushboolean(L, m_in.ReadUInt8() != 0 ? 1 : 0);
            return true;
        case LUA_TNUMBER:
            lua_pushnumber(L, static_cast<lua_Number>(m_in.ReadFloat()));
            return true;
        case LUA_TSTRING:
        {
            std::string text;
            m_in.ReadString(text);
            lua_pushlstring(L, text.data(), text.size());
            return true;
        }
        case LUA_TTABLE:
            return ReadTable(depth);
        case LUA_TLIGHTUSERDATA:
        case LUA_TFUNCTION:
        case LUA_TUSERDATA:
        case LUA_TTHREAD:
            // Written without a payload: they read back as nil.
            lua_pushnil(L);
            return true;
        default:
            return false;
    }
}

bool ValueReader::ReadTable(int depth)
{
    lua_State* L = m_state;
    if (depth > CampaignLuaValue::kMaxDepth || lua_checkstack(L, kStackPerLevel) == 0)
    {
        return false;
    }
    const int32_t arrayLength = m_in.ReadInt32();
    if (arrayLength < 0)
    {
        return false;
    }
    // The array part is made as large as the length, bounded by what the bytes can fill.
    const uint64_t room = m_in.GetStream().Remaining() / 8;
    // A pair has at least two 4-byte type tags. With 800 bytes left, a claimed length of 1000000
    // reserves 100 slots, and the table still grows as pairs are set.
    lua_createtable(
        L, static_cast<int>(std::min<uint64_t>(static_cast<uint64_t>(arrayLength), room)), 0);
    const int table = lua_gettop(L);
    for (;;)
    {
        const int keyType = m_in.ReadInt32();
        if (keyType == LUA_TNIL)
        {
            break;
        }
        // A function or userdata tag would read back as nil, and Lua raises an error for a nil
        // key, so such a key is refused here.
        if (keyType != LUA_TBOOLEAN && keyType != LUA_TNUMBER && keyType != LUA_TSTRING &&
            keyType != LUA_TTABLE)
        {
            return false;
        }
        if (++m_entries > kMaxEntries || !ReadPayload(keyType, depth + 1))
        {
            return false;
        }
        // Lua raises an error when NaN is used as a key; that error would leave ReadLuaValue
        // without its cleanup.
        if (keyType == LUA_TNUMBER && std::isnan(lua_tonumber(L, -1)))
        {
            return false;
        }
        int valueType = 0;
        if (!Read(depth + 1, valueType))
        {
            return false;
        }
        // Pops key and value. A repeated key takes the later value, and a nil value leaves the key
        // unset.
        lua_rawset(L, table);
    }
    const uint8_t hasMetatable = m_in.ReadUInt8();
    if (hasMetatable == 1)
    {
        int metaType = 0;
        if (!Read(depth + 1, metaType) || metaType != LUA_TTABLE)
        {
            return false;
        }
        lua_setmetatable(L, table);
    }
    else if (hasMetatable != 0)
    {
        return false;
    }
    return lua_gettop(L) == table;
}
}  // namespace

bool WriteLuaValue(lua_State* state, fs::ByteStreamAdapter& out, int index)
{
    const int top = lua_gettop(state);
    // With 5 slots in use, index -1 becomes 5 + -1 + 1 = 5. Pseudo-indices, at or below
    // LUA_REGISTRYINDEX, pass unchanged.
    const int absolute = index > 0 || index <= LUA_REGISTRYINDEX ? index : top + index + 1;
    ValueWriter writer(state);
    bool written = false;
    try
    {
        written = writer.Write(out, absolute);
    }
    catch (const fs::ByteStream::Exception&)
    {
        written = false;
    }
    lua_settop(state, top);
    return written;
}

int ReadLuaValue(lua_State* state, fs::ByteStreamAdapter& in)
{
    const int top = lua_gettop(state);
    ValueReader reader(state, in);
    int type = -1;
    bool read = false;
    try
    {
        read = reader.Read(1, type);
    }
    catch (const fs::ByteStream::Exception&)
    {
        read = false;
    }
    // A success must leave exactly one new slot. A stored nil answers LUA_TNIL, which is 0, so -1
    // stays free to mean failure.
    if (!read || lua_gettop(state) != top + 1)
    {
        lua_settop(state, top);
        return -1;
    }
    return type;
}
