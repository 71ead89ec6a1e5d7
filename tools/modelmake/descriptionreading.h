#pragma once

// What the readers of a model description share (modeldescription.cpp for the models, their
// shapes, materials and groups; animationdescription.cpp for skeletons, animations and what
// drives them): name checks, list walks over the current Lua table, and the reading steps the
// model reader calls. Each reader sets the error "<context>: <what is wrong>" and answers false
// on a fault.

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/velloc/velloc.h"
#include "luafieldreader.h"
#include "modeldescription.h"

namespace modelmake::reading
{
inline constexpr double kMaxExtent = static_cast<double>(ShapeDescription::kMaxExtent);

// Letters, digits, '_', '-' and '.', at least one, at most `limit` bytes; with `path` also
// parts separated by '/', none empty, "." or "..".
bool IsSafeName(std::string_view name, size_t limit, bool path);
// Three numbers from `low` to the largest extent.
bool Vector3(LuaFieldReader& fields, const char* name, double low, Math::Vector3f& out);
// A list of `low` to `high` names (each as IsSafeName without '/') under `listName`, each once;
// `noun` says what they name in the error.
bool ReadNameList(Velloc& state, LuaFieldReader& fields, const char* listName, size_t low,
                  size_t high, std::vector<std::string>& out, const char* noun = "names");
// "name": 1 to 79 letters, digits, '_', '-' or '.'.
bool ReadEntryName(LuaFieldReader& fields, std::string& name);

// Runs `read` over each entry of the list `listName` of the current table, with the entry
// table pushed. The list must hold `low` to `high` tables.
template <class Read>
bool ForEachEntry(Velloc& state, LuaFieldReader& fields, const char* listName, size_t low,
                  size_t high, Read read)
{
    const std::string what = std::string("'") + listName + "' must be a list of " +
                             std::to_string(low) + " to " + std::to_string(high) + " tables";
    if (state.GetType(listName) != LUA_TTABLE || !state.PushTable(listName))
    {
        return fields.Fail(what);
    }
    const int count = state.CountEntry();
    bool good =
        count >= 0 && static_cast<size_t>(count) >= low && static_cast<size_t>(count) <= high;
    if (!good)
    {
        fields.Fail(what);
    }
    for (int i = 1; good && i <= count; ++i)
    {
        if (!state.PushTable(i))
        {
            good =
                fields.Fail(std::string(listName) + " " + std::to_string(i) + " must be a table");
            break;
        }
        good = read(i);
        state.PopTable();
    }
    state.PopTable();
    return good;
}

// The string-keyed entries of the table `listName` (sorted by key), each handed to `read`
// with the value on top of the Lua stack.
template <class Read>
bool ForEachNamedValue(Velloc& state, LuaFieldReader& fields, const char* listName, Read read)
{
    if (state.GetType(listName) != LUA_TTABLE || !state.PushTable(listName))
    {
        return fields.Fail(std::string("'") + listName + "' must be a table of named values");
    }
    std::vector<std::string> names;
    bool good = true;
    for (Velloc::Iterator entry = state.IterateBegin(); entry != state.IterateEnd(); ++entry)
    {
        if (entry.IsNumberKey() || !IsSafeName(entry.GetName(), ModelDescription::kMaxName, false))
        {
            good = fields.Fail(std::string("'") + listName + "' must be keyed by names");
            break;
        }
        names.push_back(entry.GetName());
    }
    good = good && (names.size() <= ModelDescription::kMaxEntries ||
                    fields.Fail(std::string("'") + listName + "' holds too many entries"));
    std::sort(names.begin(), names.end());
    for (size_t i = 0; good && i < names.size(); ++i)
    {
        good = read(names[i]);
    }
    state.PopTable();
    return good;
}

// Each entry's name once within its list.
template <class T>
bool NamesUnique(const std::vector<T>& entries, LuaFieldReader& fields, const char* what)
{
    std::set<std::string> names;
    for (const T& entry : entries)
    {
        if (!names.insert(entry.name).second)
        {
            return fields.Fail(std::string("two ") + what + " are named '" + entry.name + "'");
        }
    }
    return true;
}

// The animation side of a model (animationdescription.cpp): the bones before the shapes, a
// shape's "skin", then after the levels and attributes the markers and animations, and last the
// variables, actions, start actions, motion tree, events and mesh selectors.
bool ReadBones(Velloc& state, LuaFieldReader& fields, const std::string& named,
               ModelDescription& model, std::string& error);
bool ReadSkin(Velloc& state, LuaFieldReader& named, const ModelDescription& model,
              ShapeDescription& shape, std::string& error);
bool ReadAnimationEntries(Velloc& state, LuaFieldReader& fields, const std::string& named,
                          ModelDescription& model, std::string& error);
bool ReadDrivingEntries(Velloc& state, LuaFieldReader& fields, const std::string& named,
                        ModelDescription& model, std::string& error);
}  // namespace modelmake::reading
