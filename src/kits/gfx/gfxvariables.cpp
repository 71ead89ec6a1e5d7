/*
 * Keeps plain variables and arrays in two separate maps, so one path can name both at once. Writes
 * go through Set, which tells an element path from a plain one, or straight into a map through
 * Store and SetArray. Reads that give out GFxValue first copy what they found into m_lastRead and
 * return views of that copy, so the next such read replaces what the earlier views point to.
 */
#include "kits/gfx/gfxvariables.h"

#include <charconv>
#include <system_error>
#include <utility>

// Looks at plain variables only. The pointer leads into the map itself: it shows later writes to
// the path and dies when the path is unset.
const GFxStoredValue* GFxVariables::Find(std::string_view path) const
{
    const auto it = m_variables.find(path);
    return it != m_variables.end() ? &it->second : nullptr;
}

bool GFxVariables::Get(GFxValue* value, std::string_view path) const
{
    const GFxStoredValue* found = Find(path);
    if (found == nullptr)
    {
        return false;
    }
    // A null `value` leaves m_lastRead alone, so asking whether a variable exists does not disturb
    // values read earlier.
    if (value != nullptr)
    {
        m_lastRead.assign(1, *found);
        *value = m_lastRead.front().View();
    }
    return true;
}

bool GFxVariables::GetArray(std::string_view path, uint32_t index, GFxValue* values,
                            uint32_t count) const
{
    const auto it = m_arrays.find(path);
    // The sum is taken in 64 bits: in 32 bits, index 4294967295 plus count 2 would wrap to 1 and
    // pass the bound.
    if ((values == nullptr && count != 0) || it == m_arrays.end() ||
        static_cast<uint64_t>(index) + count > static_cast<uint64_t>(it->second.size()))
    {
        return false;
    }
    m_lastRead.assign(it->second.begin() + index, it->second.begin() + index + count);
    for (uint32_t i = 0; i < count; ++i)
    {
        values[i] = m_lastRead[i].View();
    }
    return true;
}

bool GFxVariables::GetArray(std::string_view path, uint32_t index, float* values,
                            uint32_t count) const
{
    const auto it = m_arrays.find(path);
    if ((values == nullptr && count != 0) || it == m_arrays.end() ||
        static_cast<uint64_t>(index) + count > static_cast<uint64_t>(it->second.size()))
    {
        return false;
    }
    // All elements are checked before the first write, which keeps `values` untouched on failure.
    for (uint32_t i = 0; i < count; ++i)
    {
        if (!GFxToFiniteNumber(it->second[index + i].View(), nullptr))
        {
            return false;
        }
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        values[i] = static_cast<float>(it->second[index + i].GetNumber());
    }
    return true;
}

bool GFxVariables::Set(std::string_view path, const GFxValue& value)
{
    if (path.empty())
    {
        return false;
    }
    if (path.back() == ']')
    {
        // The last '[' splits the path: "name[3]" gives "name" and element 3, and an array of 2
        // then grows to 4 with a default value at 2. "[3]", "name[]", "name[3x]" and "name[256]"
        // are refused before the map is touched.
        const size_t open = path.rfind('[');
        if (open == std::string_view::npos || open == 0)
        {
            return false;
        }
        const char* first = path.data() + open + 1;
        const char* last = path.data() + path.size() - 1;
        uint32_t element = 0;
        const auto [end, error] = std::from_chars(first, last, element);
        if (error != std::errc() || end != last || first == last || element >= kMaxArrayLength)
        {
            return false;
        }
        auto& array = m_arrays[std::string(path.substr(0, open))];
        if (array.size() <= element)
        {
            array.resize(element + 1);
        }
        array[element] = GFxStoredValue(value);
        return true;
    }
    // Only a plain path unsets; undefined given to "name[3]" is stored as that element.
    if (value.IsUndefined())
    {
        if (const auto it = m_variables.find(path); it != m_variables.end())
        {
            m_variables.erase(it);
        }
        if (const auto it = m_arrays.find(path); it != m_arrays.end())
        {
            m_arrays.erase(it);
        }
        return true;
    }
    Store(path, GFxStoredValue(value));
    return true;
}

// Takes the path as it is: brackets are not parsed, and undefined is stored rather than erasing
// the variable.
void GFxVariables::Store(std::string_view path, GFxStoredValue value)
{
    const auto it = m_variables.find(path);
    if (it != m_variables.end())
    {
        it->second = std::move(value);
    }
    else
    {
        m_variables.emplace(std::string(path), std::move(value));
    }
}

void GFxVariables::SetArray(std::string_view path, std::vector<GFxStoredValue> values)
{
    if (values.size() > kMaxArrayLength)
    {
        values.resize(kMaxArrayLength);
    }
    const auto it = m_arrays.find(path);
    if (it != m_arrays.end())
    {
        it->second = std::move(values);
    }
    else
    {
        m_arrays.emplace(std::string(path), std::move(values));
    }
}
