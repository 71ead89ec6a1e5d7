/*
 * Holds a Lua value as a C++ tree and converts it between a Lua stack, Lua source text and a
 * tagged binary form. LuaReader walks a Lua table into the tree, SortEntries fixes the order, and
 * AppendText or Write puts the result out; ReadValue rebuilds a tree from bytes and Push creates
 * the Lua tables. Both readers bound nesting depth and total entries, and LuaReader also refuses
 * cycles. Errors differ by direction: FromLua returns false with a text, Read throws, and Push
 * raises a Lua error.
 */
#include "engine/velloc/vellocvalue.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
const char* const kReservedWords[] = {
    "and",   "break", "do",  "else", "elseif", "end",    "false", "for",  "function", "if",    "in",
    "local", "nil",   "not", "or",   "repeat", "return", "then",  "true", "until",    "while",
};

// Lua stack slots one nesting level of FromLua needs.
constexpr int kSlotsPerLevel = 4;

int KeyRank(const VellocValue& key)
{
    switch (key.GetType())
    {
        case VellocValue::Type::Number:
            return 0;
        case VellocValue::Type::String:
            return 1;
        default:
            return 2;
    }
}

// Order for std::sort: numbers, then strings, then booleans, so 2, 10, "10", true is sorted. A NaN
// key would break the ordering, but Lua tables cannot hold one and ReadValue refuses it.
bool KeyLess(const VellocValue::Entry& a, const VellocValue::Entry& b)
{
    const int rankA = KeyRank(a.key);
    const int rankB = KeyRank(b.key);
    if (rankA != rankB)
    {
        return rankA < rankB;
    }
    switch (a.key.GetType())
    {
        case VellocValue::Type::Number:
            return a.key.AsNumber() < b.key.AsNumber();
        case VellocValue::Type::String:
            return a.key.AsString() < b.key.AsString();
        default:
            return !a.key.AsBoolean() && b.key.AsBoolean();
    }
}

void AppendNumber(std::string& out, double number)
{
    // Lua has no literal for NaN or the infinities, so they are written as divisions that yield
    // them when the text runs.
    if (std::isnan(number))
    {
        out += "0/0";
        return;
    }
    if (std::isinf(number))
    {
        out += number > 0 ? "1/0" : "-1/0";
        return;
    }
    char text[40];
    // Seventeen significant digits bring a finite double back exactly: 0.1 is written as
    // 0.10000000000000001, and 5 stays 5.
    std::snprintf(text, sizeof(text), "%.17g", number);
    out += text;
}

void AppendQuoted(std::string& out, const std::string& text)
{
    out += '"';
    for (const char c : text)
    {
        const auto byte = static_cast<unsigned char>(c);
        switch (c)
        {
            case '\\':
                out += "\\\\";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (byte < 0x20 || byte == 0x7F)
                {
                    char escaped[8];
                    // Always three digits, because Lua reads up to three: byte 1 followed by the
                    // character 2 gives \0012, while \12 would be read as a newline.
                    std::snprintf(escaped, sizeof(escaped), "\\%03u", static_cast<unsigned>(byte));
                    out += escaped;
                }
                else
                {
                    out += c;  // UTF-8 bytes stay as they are
                }
                break;
        }
    }
    out += '"';
}

void AppendIndent(std::string& out, int indent)
{
    out.append(static_cast<size_t>(std::max(indent, 0)), '\t');
}

// State of one FromLua call. `path` holds only the tables open at the moment, so a table reached
// twice side by side is copied twice, and only one inside itself is an error. `entries` counts
// over all nested tables.
struct LuaReader
{
    lua_State* state;
    std::vector<const void*> path;  // tables being read, outermost first
    size_t entries = 0;
    std::string error;

    bool Read(int index, VellocValue& out);
    bool IsSaveableKey(int index) const
    {
        const int type = lua_type(state, index);
        return type == LUA_TBOOLEAN || type == LUA_TNUMBER || type == LUA_TSTRING;
    }
    bool IsSaveableValue(int index) const
    {
        const int type = lua_type(state, index);
        return type == LUA_TBOOLEAN || type == LUA_TNUMBER || type == LUA_TSTRING ||
               type == LUA_TTABLE;
    }
};

// Copies the value at `index` and leaves the stack as it found it, on failure too. `out` may be
// half filled after a failure, so FromLua reads into a local.
bool LuaReader::Read(int index, VellocValue& out)
{
    switch (lua_type(state, index))
    {
        case LUA_TNIL:
        case LUA_TNONE:
            out = VellocValue();
            return true;
        case LUA_TBOOLEAN:
            out = VellocValue::Boolean(lua_toboolean(state, index) != 0);
            return true;
        case LUA_TNUMBER:
            out = VellocValue::Number(lua_tonumber(state, index));
            return true;
        case LUA_TSTRING:
        {
            size_t size = 0;
            // Only reached for real strings, so the key lua_next depends on is never converted in
            // place. The explicit size keeps embedded zero bytes.
            const char* text = lua_tolstring(state, index, &size);
            out = VellocValue::String(std::string(text, size));
            return true;
        }
        case LUA_TTABLE:
            break;
        default:
            error =
                std::string("a value of type ") + luaL_typename(state, index) + " cannot be saved";
            return false;
    }

    const void* identity = lua_topointer(state, index);
    // With t.a = t the second visit finds t's address in `path` and stops; without this the
    // recursion would go on until the depth limit.
    if (std::find(path.begin(), path.end(), identity) != path.end())
    {
        error = "a table contains itself";
        return false;
    }
    if (path.size() >= VellocValue::kMaxDepth)
    {
        error = "tables are nested too deeply";
        return false;
    }
    if (lua_checkstack(state, kSlotsPerLevel) == 0)
    {
        error = "the Lua stack is full";
        return false;
    }
    // The pushes below would shift a relative index, so it becomes absolute: with five slots in
    // use, -1 becomes 5 + 1 - 1 = 5. Pseudo-indices, LUA_REGISTRYINDEX and below, stay as they
    // are.
    if (index < 0 && index > LUA_REGISTRYINDEX)
    {
        index = lua_gettop(state) + 1 + index;
    }
    path.push_back(identity);
    out = VellocValue::Table();
    bool ok = true;
    lua_pushnil(state);
    while (lua_next(state, index) != 0)
    {
        if (IsSaveableKey(-2) && IsSaveableValue(-1))
        {
            if (++entries > VellocValue::kMaxEntries)
            {
                error = "the tables have too many entries";
                ok = false;
            }
            VellocValue key;
            VellocValue value;
            ok = ok && Read(-2, key) && Read(-1, value);
            if (!ok)
            {
                lua_pop(state, 2);
                break;
            }
            out.Add(std::move(key), std::move(value));
        }
        lua_pop(state, 1);
    }
    path.pop_back();
    return ok;
}

uint8_t ReadType(fs::ByteStreamAdapter& adapter)
{
    return adapter.ReadUInt8();
}
}  // namespace

VellocValue VellocValue::Boolean(bool value)
{
    VellocValue result;
    result.m_type = Type::Boolean;
    result.m_boolean = value;
    return result;
}

VellocValue VellocValue::Number(double value)
{
    VellocValue result;
    result.m_type = Type::Number;
    result.m_number = value;
    return result;
}

VellocValue VellocValue::String(std::string text)
{
    VellocValue result;
    result.m_type = Type::String;
    result.m_string = std::move(text);
    return result;
}

VellocValue VellocValue::Table()
{
    VellocValue result;
    result.m_type = Type::Table;
    return result;
}

const std::vector<VellocValue::Entry>& VellocValue::GetEntries() const
{
    return m_entries;
}

// Appends without looking for an equal key. With duplicates Find returns the first entry, while
// Push lets the last one win.
void VellocValue::Add(VellocValue key, VellocValue value)
{
    m_entries.push_back(Entry{std::move(key), std::move(value)});
}

void VellocValue::SortEntries()
{
    std::sort(m_entries.begin(), m_entries.end(), KeyLess);
    for (Entry& entry : m_entries)
    {
        entry.value.SortEntries();
    }
}

// Linear search over string keys only, so "1" does not match the number 1. The pointer leads into
// m_entries, so do not keep it across Add or SortEntries.
const VellocValue* VellocValue::Find(const std::string& key) const
{
    for (const Entry& entry : m_entries)
    {
        if (entry.key.m_type == Type::String && entry.key.m_string == key)
        {
            return &entry.value;
        }
    }
    return nullptr;
}

bool VellocValue::FromLua(lua_State* state, int index, VellocValue& out, std::string& error)
{
    LuaReader reader{state, {}, 0, {}};
    VellocValue value;
    if (!reader.Read(index, value))
    {
        error = reader.error;
        return false;
    }
    out = std::move(value);
    return true;
}

// Leaves exactly one value on the stack. Running out of stack or memory raises a Lua error, so
// call it under a protected call, as PushProtected does.
void VellocValue::Push(lua_State* state) const
{
    switch (m_type)
    {
        case Type::Nil:
            lua_pushnil(state);
            return;
        case Type::Boolean:
            lua_pushboolean(state, m_boolean ? 1 : 0);
            return;
        case Type::Number:
            lua_pushnumber(state, m_number);
            return;
        case Type::String:
            lua_pushlstring(state, m_string.data(), m_string.size());
            return;
        case Type::Table:
            break;
    }
    luaL_checkstack(state, kSlotsPerLevel, "tables are nested too deeply");
    lua_createtable(state, 0, static_cast<int>(std::min<size_t>(m_entries.size(), 1u << 16)));
    for (const Entry& entry : m_entries)
    {
        // Lua raises an error on setting a nil or NaN key, and setting a nil value stores nothing,
        // so such entries are passed over.
        if (entry.key.m_type == Type::Nil || entry.value.m_type == Type::Nil ||
            (entry.key.m_type == Type::Number && std::isnan(entry.key.m_number)))
        {
            continue;
        }
        entry.key.Push(state);
        entry.value.Push(state);
        lua_rawset(state, -3);
    }
}

bool VellocValue::IsIdentifier(const std::string& text)
{
    if (text.empty() || std::isdigit(static_cast<unsigned char>(text[0])))
    {
        return false;
    }
    for (const char c : text)
    {
        const auto byte = static_cast<unsigned char>(c);
        // isalnum depends on the locale and may accept accented letters; the 0x80 test keeps bare
        // names to ASCII.
        if (!(std::isalnum(byte) || c == '_') || byte >= 0x80)
        {
            return false;
        }
    }
    for (const char* word : kReservedWords)
    {
        if (text == word)
        {
            return false;
        }
    }
    return true;
}

void VellocValue::AppendKeyText(std::string& out) const
{
    if (m_type == Type::String && IsIdentifier(m_string))
    {
        out += m_string;
        return;
    }
    out += '[';
    AppendText(out, 0);
    out += ']';
}

// `indent` is the level of the line the value starts on, whose own tabs the caller has already
// written. Entries go one level deeper and the closing brace returns to `indent`. Entries keep
// their stored order, so sort first if the text must be repeatable.
void VellocValue::AppendText(std::string& out, int indent) const
{
    switch (m_type)
    {
        case Type::Nil:
            out += "nil";
            return;
        case Type::Boolean:
            out += m_boolean ? "true" : "false";
            return;
        case Type::Number:
            AppendNumber(out, m_number);
            return;
        case Type::String:
            AppendQuoted(out, m_string);
            return;
        case Type::Table:
            break;
    }
    if (m_entries.empty())
    {
        out += "{}";
        return;
    }
    out += "{\n";
    for (const Entry& entry : m_entries)
    {
        AppendIndent(out, indent + 1);
        entry.key.AppendKeyText(out);
        out += " = ";
        entry.value.AppendText(out, indent + 1);
        out += ",\n";
    }
    AppendIndent(out, indent);
    out += '}';
}

// A type byte, then the payload, in the order ReadValue takes it: true is 2 bytes and "abc" is 1 +
// 4 + 3 = 8. The numbers behind Type are part of the saved format, so renumbering them makes old
// data unreadable.
void VellocValue::Write(fs::ByteStreamAdapter& adapter) const
{
    adapter.WriteUInt8(static_cast<uint8_t>(m_type));
    switch (m_type)
    {
        case Type::Nil:
            return;
        case Type::Boolean:
            adapter.WriteUInt8(m_boolean ? 1 : 0);
            return;
        case Type::Number:
            adapter.WriteDouble(m_number);
            return;
        case Type::String:
            adapter.WriteUInt32(static_cast<uint32_t>(m_string.size()));
            adapter.WriteBytes(m_string.data(), m_string.size());
            return;
        case Type::Table:
            adapter.WriteUInt32(static_cast<uint32_t>(m_entries.size()));
            for (const Entry& entry : m_entries)
            {
                entry.key.Write(adapter);
                entry.value.Write(adapter);
            }
            return;
    }
}

VellocValue VellocValue::Read(fs::ByteStreamAdapter& adapter)
{
    size_t entries = 0;
    return ReadValue(adapter, 0, entries);
}

// `depth` counts the enclosing tables and `entries` is shared by the whole recursion. Nil has no
// case below, so its type byte throws like an unknown one.
VellocValue VellocValue::ReadValue(fs::ByteStreamAdapter& adapter, size_t depth, size_t& entries)
{
    using Exception = fs::ByteStream::Exception;
    const uint8_t type = ReadType(adapter);
    switch (static_cast<Type>(type))
    {
        case Type::Boolean:
        {
            const uint8_t value = adapter.ReadUInt8();
            if (value > 1)
            {
                throw Exception("saved Lua table: bad boolean");
            }
            return Boolean(value != 0);
        }
        case Type::Number:
            return Number(adapter.ReadDouble());
        case Type::String:
        {
            const uint32_t size = adapter.ReadUInt32();
            if (size > adapter.GetStream().Remaining())
            {
                throw Exception("saved Lua table: string longer than its chunk");
            }
            std::string text(size, '\0');
            adapter.ReadBytes(text.data(), size);
            return String(std::move(text));
        }
        case Type::Table:
            break;
        default:
            throw Exception("saved Lua table: unknown value type " + std::to_string(type));
    }
    if (depth >= kMaxDepth)
    {
        throw Exception("saved Lua table: nested too deeply");
    }
    // A bad count would otherwise drive the reserve below: with 40 bytes left, at most 10 entries
    // are accepted. The running total takes in this table's entries before its nested tables are
    // read.
    const uint32_t count = adapter.ReadUInt32();
    // Every entry takes at least four bytes (two booleans).
    if (count > adapter.GetStream().Remaining() / 4 || entries + count > kMaxEntries)
    {
        throw Exception("saved Lua table: entry count beyond the data");
    }
    entries += count;
    VellocValue table = Table();
    table.m_entries.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        VellocValue key = ReadValue(adapter, depth + 1, entries);
        // Lua cannot store under a NaN key, and keys here are scalars, as in LuaReader.
        if (key.m_type == Type::Table || (key.m_type == Type::Number && std::isnan(key.m_number)))
        {
            throw Exception("saved Lua table: bad key");
        }
        VellocValue value = ReadValue(adapter, depth + 1, entries);
        table.Add(std::move(key), std::move(value));
    }
    return table;
}
