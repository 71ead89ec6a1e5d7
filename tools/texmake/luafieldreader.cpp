/*
 * Reads typed fields from the current table of a Lua state and refuses what does not fit. Each
 * reading method checks the type first, then the value, and ends in Fail when either is wrong, so
 * a caller can chain the calls with && and stop at the first false. Int, Float and Colour build on
 * Number and add their own range; Numbers goes to the Lua API directly, since it has to walk a
 * nested table.
 */
#include "luafieldreader.h"

#include <cmath>

#include "engine/velloc/velloc.h"

LuaFieldReader::LuaFieldReader(const Velloc& state, std::string context, std::string& error)
    : m_state(state), m_context(std::move(context)), m_error(error)
{
}

// An empty table passes whatever the list holds. Names must match exactly, case included, and an
// entry with a number key is refused.
bool LuaFieldReader::OnlyKnownFields(std::initializer_list<const char*> known)
{
    for (Velloc::Iterator entry = m_state.IterateBegin(); entry != m_state.IterateEnd(); ++entry)
    {
        bool found = false;
        for (const char* name : known)
        {
            found = found || (!entry.IsNumberKey() && std::string(name) == entry.GetName());
        }
        if (!found)
        {
            return Fail(std::string("unknown field '") + entry.GetName() + "'");
        }
    }
    return true;
}

bool LuaFieldReader::Has(const char* name) const
{
    // Only presence counts, not the type: a field set to false is there.
    return m_state.GetType(name) != LUA_TNIL;
}

bool LuaFieldReader::Number(const char* name, double& out)
{
    // The type is tested first because Lua itself would take the text "12" for a number. NaN has
    // to be refused here: it compares false with both limits and would slip through the range test
    // in Float.
    if (m_state.GetType(name) != LUA_TNUMBER || !m_state.GetNumber(name, out) ||
        !std::isfinite(out))
    {
        return Fail(std::string("'") + name + "' must be a number");
    }
    return true;
}

bool LuaFieldReader::Int(const char* name, int32_t low, int32_t high, int32_t& out)
{
    double value = 0.0;
    if (!Number(name, value))
    {
        return false;
    }
    // Compared as doubles before the cast, since converting a double outside int32_t's range is
    // undefined. 3.0 passes, 3.5 does not.
    if (value != std::floor(value) || value < low || value > high)
    {
        return Fail(std::string("'") + name + "' must be a whole number from " +
                    std::to_string(low) + " to " + std::to_string(high));
    }
    out = static_cast<int32_t>(value);
    return true;
}

bool LuaFieldReader::Float(const char* name, float low, float high, float& out)
{
    double value = 0.0;
    if (!Number(name, value))
    {
        return false;
    }
    if (value < static_cast<double>(low) || value > static_cast<double>(high))
    {
        return Fail(std::string("'") + name + "' must lie from " + std::to_string(low) + " to " +
                    std::to_string(high));
    }
    // The limits are floats themselves, so rounding to the nearest float cannot carry the value
    // past them.
    out = static_cast<float>(value);
    return true;
}

bool LuaFieldReader::Colour(const char* name, uint32_t& out)
{
    double value = 0.0;
    if (!Number(name, value))
    {
        return false;
    }
    // The upper limit is 0xFFFFFFFF. Int would not do here: 0xFF000000 is 4278190080, above the
    // largest int32_t.
    if (value != std::floor(value) || value < 0.0 || value > 4294967295.0)
    {
        return Fail(std::string("'") + name + "' must be a colour 0xAARRGGBB");
    }
    out = static_cast<uint32_t>(value);
    return true;
}

bool LuaFieldReader::Boolean(const char* name, bool& out)
{
    // Lua's own notion of truth is not applied: 0, 1 or a text is refused.
    if (m_state.GetType(name) != LUA_TBOOLEAN || !m_state.GetBoolean(name, out))
    {
        return Fail(std::string("'") + name + "' must be true or false");
    }
    return true;
}

bool LuaFieldReader::Text(const char* name, size_t maxLength, std::string& out)
{
    // The length is known only after reading, so a text that is too long has already reached out
    // when this returns false. An empty text passes.
    if (m_state.GetType(name) != LUA_TSTRING || !m_state.GetString(name, out) ||
        out.size() > maxLength)
    {
        return Fail(std::string("'") + name + "' must be a text of at most " +
                    std::to_string(maxLength) + " bytes");
    }
    return true;
}

bool LuaFieldReader::Numbers(const char* name, std::initializer_list<size_t> counts, double low,
                             double high, std::vector<double>& out)
{
    std::string lengths;
    for (const size_t count : counts)
    {
        lengths += (lengths.empty() ? "" : " or ") + std::to_string(count);
    }
    // Put together ahead of the checks because both refusals below use it; counts of 3 and 4 read
    // "3 or 4".
    const std::string what = std::string("'") + name + "' must be a list of " + lengths +
                             " numbers from " + std::to_string(low) + " to " + std::to_string(high);
    if (m_state.GetType(name) != LUA_TTABLE)
    {
        return Fail(what);
    }
    lua_State* lua = m_state.GetState();
    lua_getfield(lua, m_state.GetCurrentTableIndex(), name);
    const size_t length = lua_objlen(lua, -1);
    bool good = false;
    for (const size_t count : counts)
    {
        good = good || count == length;
    }
    // Only the list part: a key other than 1 .. length is refused as well.
    size_t entries = 0;
    lua_pushnil(lua);
    while (good && lua_next(lua, -2) != 0)
    {
        ++entries;
        // Pops the value only: lua_next needs the key to find the entry after it.
        lua_pop(lua, 1);
    }
    // {1, 2, 3, x = 4} has length 3 but 4 entries, and is refused.
    good = good && entries == length;
    std::vector<double> values;
    for (size_t i = 1; good && i <= length; ++i)
    {
        lua_rawgeti(lua, -1, static_cast<int>(i));
        const double value = lua_tonumber(lua, -1);
        // lua_tonumber turns a text such as "5" into a number and gives 0 for what it cannot
        // convert, so the type decides.
        good = lua_type(lua, -1) == LUA_TNUMBER && std::isfinite(value) && value >= low &&
               value <= high;
        values.push_back(value);
        lua_pop(lua, 1);
    }
    lua_pop(lua, 1);
    if (!good)
    {
        return Fail(what);
    }
    // Replaced only when every number has passed; after a refusal out is as it was.
    out = std::move(values);
    return true;
}

bool LuaFieldReader::Fail(const std::string& what)
{
    // Replaces any earlier message, so the latest failure is the one kept. The constant false lets
    // callers report and return in one statement.
    m_error = m_context + ": " + what;
    return false;
}
