#include "modeldescription.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/math/rotation.h"
#include "engine/util/wholefile.h"
#include "engine/velloc/velloc.h"
#include "luafieldreader.h"

namespace modelmake
{
namespace
{
// A description is a few short tables: these bound what running it may cost.
constexpr uint64_t kInstructionLimit = 10'000'000;
constexpr size_t kMemoryLimit = 16u << 20;
constexpr double kMaxExtent = static_cast<double>(ShapeDescription::kMaxExtent);

bool IsNameCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
}

// Letters, digits, '_', '-' and '.', at least one, at most `limit` bytes; with `path` also
// parts separated by '/', none empty, "." or "..".
bool IsSafeName(std::string_view name, size_t limit, bool path)
{
    if (name.empty() || name.size() > limit)
    {
        return false;
    }
    size_t start = 0;
    while (start <= name.size())
    {
        size_t end = path ? name.find('/', start) : std::string_view::npos;
        end = end == std::string_view::npos ? name.size() : end;
        const std::string_view part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == ".." ||
            !std::all_of(part.begin(), part.end(), IsNameCharacter))
        {
            return false;
        }
        start = end + 1;
    }
    return true;
}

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

bool Vector3(LuaFieldReader& fields, const char* name, double low, Math::Vector3f& out)
{
    std::vector<double> values;
    if (!fields.Numbers(name, {3}, low, kMaxExtent, values))
    {
        return false;
    }
    out = {static_cast<float>(values[0]), static_cast<float>(values[1]),
           static_cast<float>(values[2])};
    return true;
}

bool ReadFaces(Velloc& state, LuaFieldReader& fields, uint32_t& faces)
{
    static const std::pair<const char*, uint32_t> kFaces[] = {
        {"+x", ShapeDescription::kFacePlusX}, {"-x", ShapeDescription::kFaceMinusX},
        {"+y", ShapeDescription::kFacePlusY}, {"-y", ShapeDescription::kFaceMinusY},
        {"+z", ShapeDescription::kFacePlusZ}, {"-z", ShapeDescription::kFaceMinusZ},
    };
    const std::string what =
        "'faces' must be a list of 1 to 6 of \"+x\", \"-x\", \"+y\", "
        "\"-y\", \"+z\", \"-z\", each once";
    if (state.GetType("faces") != LUA_TTABLE)
    {
        return fields.Fail(what);
    }
    lua_State* lua = state.GetState();
    lua_getfield(lua, state.GetCurrentTableIndex(), "faces");
    const size_t length = lua_objlen(lua, -1);
    size_t entries = 0;
    lua_pushnil(lua);
    while (lua_next(lua, -2) != 0)
    {
        ++entries;
        lua_pop(lua, 1);
    }
    bool good = length >= 1 && length <= 6 && entries == length;
    faces = 0;
    for (size_t i = 1; good && i <= length; ++i)
    {
        lua_rawgeti(lua, -1, static_cast<int>(i));
        const char* text = lua_type(lua, -1) == LUA_TSTRING ? lua_tostring(lua, -1) : nullptr;
        uint32_t bit = 0;
        for (const auto& face : kFaces)
        {
            bit = text != nullptr && std::string_view(text) == face.first ? face.second : bit;
        }
        good = bit != 0 && (faces & bit) == 0;
        faces |= bit;
        lua_pop(lua, 1);
    }
    lua_pop(lua, 1);
    return good || fields.Fail(what);
}

bool ReadSkin(Velloc& state, LuaFieldReader& named, const ModelDescription& model,
              ShapeDescription& shape, std::string& error);

bool ReadShape(Velloc& state, const std::string& context, const ModelDescription& model,
               ShapeDescription& shape, std::string& error)
{
    LuaFieldReader fields(state, context, error);
    std::string kind;
    if (!fields.Text("name", ModelDescription::kMaxName, shape.name) ||
        !IsSafeName(shape.name, ModelDescription::kMaxName, false))
    {
        return fields.Fail("'name' must be 1 to 79 letters, digits, '_', '-' or '.'");
    }
    LuaFieldReader named(state, context + " (" + shape.name + ")", error);
    if (!named.Text("kind", 16, kind))
    {
        return false;
    }
    if (named.Has("centre") && !Vector3(named, "centre", -kMaxExtent, shape.centre))
    {
        return false;
    }
    if (named.Has("uv_scale"))
    {
        std::vector<double> scale;
        if (!named.Numbers("uv_scale", {2}, -1024.0, 1024.0, scale))
        {
            return false;
        }
        shape.uvScale = {static_cast<float>(scale[0]), static_cast<float>(scale[1])};
    }
    if (named.Has("skin") && !ReadSkin(state, named, model, shape, error))
    {
        return false;
    }
    const float extent = ShapeDescription::kMaxExtent;
    if (kind == "box")
    {
        shape.kind = ShapeDescription::Kind::Box;
        return named.OnlyKnownFields(
                   {"name", "kind", "centre", "uv_scale", "skin", "size", "divisions", "faces"}) &&
               Vector3(named, "size", 0.0001, shape.size) &&
               (!named.Has("divisions") ||
                named.Int("divisions", 1, ShapeDescription::kMaxBoxDivisions, shape.divisionsX)) &&
               (!named.Has("faces") || ReadFaces(state, named, shape.faces));
    }
    if (kind == "cylinder")
    {
        shape.kind = ShapeDescription::Kind::Cylinder;
        return named.OnlyKnownFields({"name", "kind", "centre", "uv_scale", "skin", "radius",
                                      "height", "sides", "caps"}) &&
               named.Float("radius", 0.0001f, extent, shape.radius) &&
               named.Float("height", 0.0001f, extent, shape.height) &&
               named.Int("sides", 3, ShapeDescription::kMaxCylinderSides, shape.sides) &&
               (!named.Has("caps") || named.Boolean("caps", shape.caps));
    }
    if (kind == "grid")
    {
        shape.kind = ShapeDescription::Kind::Grid;
        std::vector<double> size;
        std::vector<double> divisions = {1.0, 1.0};
        const double most = ShapeDescription::kMaxGridDivisions;
        if (!named.OnlyKnownFields(
                {"name", "kind", "centre", "uv_scale", "skin", "size", "divisions"}) ||
            !named.Numbers("size", {2}, 0.0001, kMaxExtent, size) ||
            (named.Has("divisions") && !named.Numbers("divisions", {2}, 1.0, most, divisions)))
        {
            return false;
        }
        if (divisions[0] != static_cast<int32_t>(divisions[0]) ||
            divisions[1] != static_cast<int32_t>(divisions[1]))
        {
            return named.Fail("'divisions' must be whole numbers");
        }
        shape.size = {static_cast<float>(size[0]), 0.0f, static_cast<float>(size[1])};
        shape.divisionsX = static_cast<int32_t>(divisions[0]);
        shape.divisionsZ = static_cast<int32_t>(divisions[1]);
        return true;
    }
    return named.Fail("unknown kind '" + kind + "' (box, cylinder, grid)");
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

bool ReadMaterial(Velloc& state, const std::string& context, MaterialDescription& material,
                  std::string& error)
{
    LuaFieldReader fields(state, context, error);
    if (!fields.OnlyKnownFields({"name", "shader", "textures", "variables"}) ||
        !fields.Text("name", ModelDescription::kMaxName, material.name))
    {
        return false;
    }
    if (!IsSafeName(material.name, ModelDescription::kMaxName, true))
    {
        return fields.Fail("'name' must be 1 to 79 letters, digits, '_', '-', '.' or '/'");
    }
    LuaFieldReader named(state, context + " (" + material.name + ")", error);
    if (!named.Text("shader", ModelDescription::kMaxName, material.shader) ||
        material.shader.empty())
    {
        return named.Fail("'shader' must be a shader name");
    }
    if (named.Has("textures") &&
        !ForEachNamedValue(state, named, "textures",
                           [&](const std::string& variable)
                           {
                               LuaFieldReader entry(state, named.GetContext() + " textures", error);
                               std::string texture;
                               if (!entry.Text(variable.c_str(), ModelDescription::kMaxPath,
                                               texture) ||
                                   !IsSafeName(texture, ModelDescription::kMaxPath, true))
                               {
                                   return entry.Fail("'" + variable +
                                                     "' must name a texture set under the data "
                                                     "root (a relative '/' path)");
                               }
                               material.textures.emplace_back(variable, texture);
                               return true;
                           }))
    {
        return false;
    }
    if (named.Has("variables") &&
        !ForEachNamedValue(
            state, named, "variables",
            [&](const std::string& name)
            {
                LuaFieldReader entry(state, named.GetContext() + " variables", error);
                VariableDescription variable;
                variable.name = name;
                const int type = state.GetType(name.c_str());
                if (type == LUA_TBOOLEAN)
                {
                    variable.kind = VariableDescription::Kind::Boolean;
                    entry.Boolean(name.c_str(), variable.boolean);
                }
                else if (type == LUA_TNUMBER)
                {
                    double value = 0.0;
                    if (!entry.Number(name.c_str(), value))
                    {
                        return false;
                    }
                    variable.numbers = {value};
                }
                else
                {
                    variable.kind = VariableDescription::Kind::Numbers;
                    if (!entry.Numbers(name.c_str(), {2, 3, 4, 16}, -1e9, 1e9, variable.numbers))
                    {
                        return entry.Fail("'" + name +
                                          "' must be a number, true or false, or a list of 2, 3, "
                                          "4 or 16 numbers");
                    }
                }
                material.variables.push_back(std::move(variable));
                return true;
            }))
    {
        return false;
    }
    return true;
}

bool ReadGroup(Velloc& state, const std::string& context, const ModelDescription& model,
               GroupDescription& group, std::string& error)
{
    LuaFieldReader fields(state, context, error);
    if (!fields.OnlyKnownFields({"name", "parts"}) ||
        !fields.Text("name", ModelDescription::kMaxName, group.name) ||
        !IsSafeName(group.name, ModelDescription::kMaxName, false))
    {
        return fields.Fail("'name' must be 1 to 79 letters, digits, '_', '-' or '.'");
    }
    LuaFieldReader named(state, context + " (" + group.name + ")", error);
    return ForEachEntry(
        state, named, "parts", 1, ModelDescription::kMaxEntries,
        [&](int index)
        {
            LuaFieldReader part(state, named.GetContext() + " part " + std::to_string(index),
                                error);
            PartDescription entry;
            if (!part.OnlyKnownFields({"shape", "material", "node"}) ||
                !part.Text("shape", ModelDescription::kMaxName, entry.shape) ||
                !part.Text("material", ModelDescription::kMaxName, entry.material))
            {
                return false;
            }
            if (part.Has("node") && (!part.Text("node", ModelDescription::kMaxName, entry.node) ||
                                     !IsSafeName(entry.node, ModelDescription::kMaxName, false) ||
                                     entry.node == model.GetShortName()))
            {
                return part.Fail(
                    "'node' must be 1 to 79 letters, digits, '_', '-' or '.', "
                    "not the model's own name");
            }
            if (model.FindShape(entry.shape) == nullptr)
            {
                return part.Fail("no shape named '" + entry.shape + "'");
            }
            if (model.FindMaterial(entry.material) == nullptr)
            {
                return part.Fail("no material named '" + entry.material + "'");
            }
            group.parts.push_back(std::move(entry));
            return true;
        });
}

bool ReadAttribute(Velloc& state, const std::string& context, AttributeDescription& attribute,
                   std::string& error)
{
    static const std::pair<const char*, AttributeDescription::Type> kTypes[] = {
        {"int", AttributeDescription::Type::Int},
        {"float", AttributeDescription::Type::Float},
        {"bool", AttributeDescription::Type::Bool},
        {"text", AttributeDescription::Type::Text},
        {"vector2", AttributeDescription::Type::Vector2},
        {"vector3", AttributeDescription::Type::Vector3},
        {"vector4", AttributeDescription::Type::Vector4},
    };
    LuaFieldReader fields(state, context, error);
    std::string type;
    if (!fields.OnlyKnownFields({"name", "type", "value"}) ||
        !fields.Text("name", 255, attribute.name) || !fields.Text("type", 16, type))
    {
        return false;
    }
    if (attribute.name.empty())
    {
        return fields.Fail("'name' must not be empty");
    }
    LuaFieldReader named(state, context + " (" + attribute.name + ")", error);
    const auto found = std::find_if(std::begin(kTypes), std::end(kTypes),
                                    [&](const auto& entry) { return type == entry.first; });
    if (found == std::end(kTypes))
    {
        return named.Fail("unknown type '" + type +
                          "' (int, float, bool, text, vector2, vector3, vector4)");
    }
    attribute.type = found->second;
    switch (attribute.type)
    {
        case AttributeDescription::Type::Int:
        {
            int32_t value = 0;
            if (!named.Int("value", INT32_MIN, INT32_MAX, value))
            {
                return false;
            }
            attribute.numbers = {static_cast<double>(value)};
            return true;
        }
        case AttributeDescription::Type::Float:
        {
            float value = 0.0f;
            if (!named.Float("value", -3.0e38f, 3.0e38f, value))
            {
                return false;
            }
            attribute.numbers = {static_cast<double>(value)};
            return true;
        }
        case AttributeDescription::Type::Bool:
            return named.Boolean("value", attribute.boolean);
        case AttributeDescription::Type::Text:
            return named.Text("value", 255, attribute.text);
        case AttributeDescription::Type::Vector2:
            return named.Numbers("value", {2}, -3.0e38, 3.0e38, attribute.numbers);
        case AttributeDescription::Type::Vector3:
            return named.Numbers("value", {3}, -3.0e38, 3.0e38, attribute.numbers);
        case AttributeDescription::Type::Vector4:
            return named.Numbers("value", {4}, -3.0e38, 3.0e38, attribute.numbers);
    }
    return false;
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

// A list of `low` to `high` names (each as IsSafeName without '/') under `listName`, each once;
// `noun` says what they name in the error.
bool ReadNameList(Velloc& state, LuaFieldReader& fields, const char* listName, size_t low,
                  size_t high, std::vector<std::string>& out, const char* noun = "names")
{
    const std::string what = std::string("'") + listName + "' must be a list of " +
                             std::to_string(low) + " to " + std::to_string(high) + " " + noun +
                             ", each once";
    if (state.GetType(listName) != LUA_TTABLE)
    {
        return fields.Fail(what);
    }
    lua_State* lua = state.GetState();
    lua_getfield(lua, state.GetCurrentTableIndex(), listName);
    const size_t length = lua_objlen(lua, -1);
    size_t entries = 0;
    lua_pushnil(lua);
    while (lua_next(lua, -2) != 0)
    {
        ++entries;
        lua_pop(lua, 1);
    }
    bool good = length >= low && length <= high && entries == length;
    std::vector<std::string> names;
    for (size_t i = 1; good && i <= length; ++i)
    {
        lua_rawgeti(lua, -1, static_cast<int>(i));
        good = lua_type(lua, -1) == LUA_TSTRING;
        const std::string name = good ? lua_tostring(lua, -1) : "";
        lua_pop(lua, 1);
        good = good && IsSafeName(name, ModelDescription::kMaxName, false) &&
               std::find(names.begin(), names.end(), name) == names.end();
        names.push_back(name);
    }
    lua_pop(lua, 1);
    if (!good)
    {
        return fields.Fail(what);
    }
    out = std::move(names);
    return true;
}

// "name": 1 to 79 letters, digits, '_', '-' or '.'.
bool ReadEntryName(LuaFieldReader& fields, std::string& name)
{
    if (!fields.Text("name", ModelDescription::kMaxName, name) ||
        !IsSafeName(name, ModelDescription::kMaxName, false))
    {
        return fields.Fail("'name' must be 1 to 79 letters, digits, '_', '-' or '.'");
    }
    return true;
}

// The optional "rotation" (axis x, y, z and an angle in degrees; the axis not zero) and
// "position" of a frame; each left out keeps what `frame` holds.
bool ReadFrame(LuaFieldReader& fields, FrameDescription& frame, bool* hasRotation = nullptr,
               bool* hasPosition = nullptr)
{
    if (fields.Has("rotation"))
    {
        std::vector<double> r;
        if (!fields.Numbers("rotation", {4}, -kMaxExtent, kMaxExtent, r))
        {
            return false;
        }
        const double length = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
        if (length < 1e-6)
        {
            return fields.Fail(
                "'rotation' must be an axis that is not zero and an angle in degrees");
        }
        const Math::Vector3f axis{static_cast<float>(r[0] / length),
                                  static_cast<float>(r[1] / length),
                                  static_cast<float>(r[2] / length)};
        const float angle = static_cast<float>(r[3] * 3.14159265358979323846 / 180.0);
        frame.rotation = Math::QuaternionFromMatrix(Math::Matrix33FromAxisAngle(axis, angle));
        if (hasRotation != nullptr)
        {
            *hasRotation = true;
        }
    }
    if (fields.Has("position"))
    {
        if (!Vector3(fields, "position", -kMaxExtent, frame.position))
        {
            return false;
        }
        if (hasPosition != nullptr)
        {
            *hasPosition = true;
        }
    }
    return true;
}

bool ReadBone(Velloc& state, const std::string& context, const ModelDescription& model,
              BoneDescription& bone, std::string& error)
{
    LuaFieldReader fields(state, context, error);
    if (!fields.OnlyKnownFields({"name", "parent", "position", "rotation"}) ||
        !ReadEntryName(fields, bone.name))
    {
        return false;
    }
    LuaFieldReader named(state, context + " (" + bone.name + ")", error);
    if (named.Has("parent") && (!named.Text("parent", ModelDescription::kMaxName, bone.parent) ||
                                model.FindBoneIndex(bone.parent) < 0))
    {
        return named.Fail("'parent' must name a bone before it");
    }
    return ReadFrame(named, bone.rest);
}

// "skin": 1 to 4 { bone = <name>, weight = <share> }, each bone once, the shares adding to 1.
bool ReadSkin(Velloc& state, LuaFieldReader& named, const ModelDescription& model,
              ShapeDescription& shape, std::string& error)
{
    float sum = 0.0f;
    const bool good =
        ForEachEntry(state, named, "skin", 1, 4,
                     [&](int index)
                     {
                         LuaFieldReader entry(
                             state, named.GetContext() + " skin " + std::to_string(index), error);
                         SkinInfluence influence;
                         if (!entry.OnlyKnownFields({"bone", "weight"}) ||
                             !entry.Text("bone", ModelDescription::kMaxName, influence.bone) ||
                             !entry.Float("weight", 0.001f, 1.0f, influence.weight))
                         {
                             return false;
                         }
                         if (model.FindBoneIndex(influence.bone) < 0)
                         {
                             return entry.Fail("no bone named '" + influence.bone + "'");
                         }
                         for (const SkinInfluence& other : shape.skin)
                         {
                             if (other.bone == influence.bone)
                             {
                                 return entry.Fail("bone '" + influence.bone + "' is named twice");
                             }
                         }
                         sum += influence.weight;
                         shape.skin.push_back(influence);
                         return true;
                     });
    if (good && std::fabs(sum - 1.0f) > 0.001f)
    {
        return named.Fail("the 'skin' weights must add up to 1");
    }
    return good;
}

bool ReadMarker(Velloc& state, const std::string& context, const ModelDescription& model,
                MarkerDescription& marker, std::string& error)
{
    LuaFieldReader fields(state, context, error);
    if (!fields.OnlyKnownFields({"name", "bone", "position", "rotation"}) ||
        !ReadEntryName(fields, marker.name))
    {
        return false;
    }
    LuaFieldReader named(state, context + " (" + marker.name + ")", error);
    if (named.Has("bone") && (!named.Text("bone", ModelDescription::kMaxName, marker.bone) ||
                              model.FindBoneIndex(marker.bone) < 0))
    {
        return named.Fail("'bone' must name a bone of the model");
    }
    return ReadFrame(named, marker.frame);
}

bool ReadMarkerGroup(Velloc& state, const std::string& context, const ModelDescription& model,
                     MarkerGroupDescription& group, std::string& error)
{
    LuaFieldReader fields(state, context, error);
    if (!fields.OnlyKnownFields({"name", "members"}) || !ReadEntryName(fields, group.name))
    {
        return false;
    }
    LuaFieldReader named(state, context + " (" + group.name + ")", error);
    if (!ReadNameList(state, named, "members", 1, ModelDescription::kMaxEntries, group.members))
    {
        return false;
    }
    for (const std::string& member : group.members)
    {
        if (std::none_of(model.markers.begin(), model.markers.end(),
                         [&](const MarkerDescription& marker) { return marker.name == member; }))
        {
            return named.Fail("'members' names no marker '" + member + "'");
        }
    }
    return true;
}

// One track: "bone" and "keys", 1 to 256 key frames at times from 0 to the length, increasing.
bool ReadTrack(Velloc& state, const std::string& context, const ModelDescription& model,
               float length, TrackDescription& track, std::string& error)
{
    LuaFieldReader fields(state, context, error);
    if (!fields.OnlyKnownFields({"bone", "keys"}) ||
        !fields.Text("bone", ModelDescription::kMaxName, track.bone))
    {
        return false;
    }
    const int32_t bone = model.FindBoneIndex(track.bone);
    if (bone < 0)
    {
        return fields.Fail("no bone named '" + track.bone + "'");
    }
    LuaFieldReader named(state, context + " (" + track.bone + ")", error);
    const FrameDescription rest = model.bones[static_cast<size_t>(bone)].rest;
    return ForEachEntry(state, named, "keys", 1, ModelDescription::kMaxKeys,
                        [&](int index)
                        {
                            LuaFieldReader entry(
                                state, named.GetContext() + " key " + std::to_string(index), error);
                            KeyFrameDescription key;
                            key.frame = rest;
                            if (!entry.OnlyKnownFields({"time", "rotation", "position"}) ||
                                !entry.Float("time", 0.0f, length, key.time) ||
                                !ReadFrame(entry, key.frame, &key.hasRotation, &key.hasPosition))
                            {
                                return false;
                            }
                            if (!track.keys.empty() && key.time <= track.keys.back().time)
                            {
                                return entry.Fail("'time' must come after the key before it");
                            }
                            track.keys.push_back(key);
                            return true;
                        });
}

bool ReadAnimation(Velloc& state, const std::string& context, const ModelDescription& model,
                   AnimationDescription& animation, std::string& error)
{
    LuaFieldReader fields(state, context, error);
    if (!fields.OnlyKnownFields({"name", "length", "tracks"}) ||
        !ReadEntryName(fields, animation.name))
    {
        return false;
    }
    LuaFieldReader named(state, context + " (" + animation.name + ")", error);
    if (!named.Float("length", 1.0f / 30.0f, AnimationDescription::kMaxLength, animation.length))
    {
        return false;
    }
    return ForEachEntry(
        state, named, "tracks", 1, ModelDescription::kMaxBones,
        [&](int index)
        {
            TrackDescription track;
            if (!ReadTrack(state, named.GetContext() + " track " + std::to_string(index), model,
                           animation.length, track, error))
            {
                return false;
            }
            for (const TrackDescription& other : animation.tracks)
            {
                if (other.bone == track.bone)
                {
                    return named.Fail("two tracks drive bone '" + track.bone + "'");
                }
            }
            animation.tracks.push_back(std::move(track));
            return true;
        });
}

bool ReadMatrixAnimation(Velloc& state, const std::string& context, const ModelDescription& model,
                         MatrixAnimationDescription& anim, std::string& error)
{
    LuaFieldReader fields(state, context, error);
    if (!fields.OnlyKnownFields({"name", "parameters", "layers"}) ||
        !ReadEntryName(fields, anim.name))
    {
        return false;
    }
    LuaFieldReader named(state, context + " (" + anim.name + ")", error);
    if (!ReadNameList(state, named, "parameters", 1, 3, anim.parameters))
    {
        return false;
    }
    const size_t count = anim.parameters.size();
    return ForEachEntry(
        state, named, "layers", 1, 30,
        [&](int index)
        {
            LuaFieldReader entry(state, named.GetContext() + " layer " + std::to_string(index),
                                 error);
            MatrixAnimationDescription::Layer layer;
            std::vector<double> position;
            std::vector<double> extent;
            if (!entry.OnlyKnownFields({"animation", "position", "extent"}) ||
                !entry.Text("animation", ModelDescription::kMaxName, layer.animation) ||
                !entry.Numbers("position", {count}, -kMaxExtent, kMaxExtent, position) ||
                !entry.Numbers("extent", {count}, 0.0, kMaxExtent, extent))
            {
                return false;
            }
            if (model.FindAnimation(layer.animation) == nullptr)
            {
                return entry.Fail("no animation named '" + layer.animation + "'");
            }
            for (const auto& other : anim.layers)
            {
                if (other.animation == layer.animation)
                {
                    return entry.Fail("animation '" + layer.animation + "' is a layer twice");
                }
            }
            for (size_t i = 0; i < count; ++i)
            {
                layer.position.push_back(static_cast<float>(position[i]));
                layer.extent.push_back(static_cast<float>(extent[i]));
            }
            anim.layers.push_back(std::move(layer));
            return true;
        });
}

bool ReadDiscontinuous(Velloc& state, const std::string& context, const ModelDescription& model,
                       DiscontinuousDescription& anim, std::string& error)
{
    LuaFieldReader fields(state, context, error);
    if (!fields.OnlyKnownFields({"name", "entries"}) || !ReadEntryName(fields, anim.name))
    {
        return false;
    }
    LuaFieldReader named(state, context + " (" + anim.name + ")", error);
    float previousEnd = 0.0f;
    return ForEachEntry(
        state, named, "entries", 1, ModelDescription::kMaxEntries,
        [&](int index)
        {
            LuaFieldReader entry(state, named.GetContext() + " entry " + std::to_string(index),
                                 error);
            DiscontinuousDescription::Entry placed;
            if (!entry.OnlyKnownFields({"animation", "start"}) ||
                !entry.Text("animation", ModelDescription::kMaxName, placed.animation) ||
                !entry.Float("start", 0.0f, 3600.0f, placed.start))
            {
                return false;
            }
            const AnimationDescription* found = model.FindAnimation(placed.animation);
            if (found == nullptr)
            {
                return entry.Fail("no animation named '" + placed.animation + "'");
            }
            if (placed.start < previousEnd - 0.001f)
            {
                return entry.Fail("'start' lies before the entry before it ends");
            }
            previousEnd = placed.start + found->length;
            anim.entries.push_back(std::move(placed));
            return true;
        });
}

// The animation entries of the model: bones first (shapes name them in their skins), then,
// after the shapes, markers, marker groups and the three kinds of animation.
bool ReadBones(Velloc& state, LuaFieldReader& fields, const std::string& named,
               ModelDescription& model, std::string& error)
{
    return !fields.Has("bones") ||
           (ForEachEntry(state, fields, "bones", 1, ModelDescription::kMaxBones,
                         [&](int i)
                         {
                             BoneDescription bone;
                             const bool read = ReadBone(state, named + " bone " + std::to_string(i),
                                                        model, bone, error);
                             model.bones.push_back(std::move(bone));
                             return read;
                         }) &&
            NamesUnique(model.bones, fields, "bones"));
}

bool ReadAnimationEntries(Velloc& state, LuaFieldReader& fields, const std::string& named,
                          ModelDescription& model, std::string& error)
{
    const size_t most = ModelDescription::kMaxEntries;
    const auto list =
        [&](const char* listName, const char* what, const char* plural, auto& entries, auto read)
    {
        if (!fields.Has(listName))
        {
            return true;
        }
        return ForEachEntry(state, fields, listName, 1, most,
                            [&](int i)
                            {
                                typename std::decay_t<decltype(entries)>::value_type entry;
                                const bool good =
                                    read(state, named + " " + what + " " + std::to_string(i), model,
                                         entry, error);
                                entries.push_back(std::move(entry));
                                return good;
                            }) &&
               NamesUnique(entries, fields, plural);
    };
    if (!list("markers", "marker", "markers", model.markers, ReadMarker) ||
        !list("marker_groups", "marker group", "marker groups", model.markerGroups,
              ReadMarkerGroup) ||
        !list("animations", "animation", "animations", model.animations, ReadAnimation) ||
        !list("matrix_animations", "matrix animation", "animations", model.matrixAnimations,
              ReadMatrixAnimation) ||
        !list("discontinuous_animations", "discontinuous animation", "animations",
              model.discontinuousAnimations, ReadDiscontinuous))
    {
        return false;
    }
    // Motions find animations of all three kinds by name.
    std::set<std::string> names;
    for (const auto& a : model.animations)
    {
        names.insert(a.name);
    }
    for (const auto& a : model.matrixAnimations)
    {
        if (!names.insert(a.name).second)
        {
            return fields.Fail("two animations are named '" + a.name + "'");
        }
    }
    for (const auto& a : model.discontinuousAnimations)
    {
        if (!names.insert(a.name).second)
        {
            return fields.Fail("two animations are named '" + a.name + "'");
        }
    }
    if (!model.animations.empty() && model.bones.empty())
    {
        return fields.Fail("'animations' need 'bones'");
    }
    return true;
}

// "when": 1 to 64 tests { variable = <declared name>, op = "==" | "~=" | "<" | ">" | "<=" |
// ">=", value = <number>, group = <0 to 64, optional> }.
bool ReadCondition(Velloc& state, LuaFieldReader& fields, const ModelDescription& model,
                   ConditionDescription& out, std::string& error)
{
    static const std::pair<const char*, ConditionTest::Op> kOps[] = {
        {"==", ConditionTest::Op::Equal},     {"~=", ConditionTest::Op::NotEqual},
        {"<", ConditionTest::Op::Less},       {">", ConditionTest::Op::Greater},
        {"<=", ConditionTest::Op::LessEqual}, {">=", ConditionTest::Op::GreaterEqual},
    };
    if (!fields.Has("when"))
    {
        return true;
    }
    return ForEachEntry(
        state, fields, "when", 1, ModelDescription::kMaxEntries,
        [&](int index)
        {
            LuaFieldReader entry(state, fields.GetContext() + " when " + std::to_string(index),
                                 error);
            ConditionTest test;
            std::string op;
            double value = 0.0;
            if (!entry.OnlyKnownFields({"variable", "op", "value", "group"}) ||
                !entry.Text("variable", ModelDescription::kMaxName, test.variable) ||
                !entry.Text("op", 2, op) || !entry.Number("value", value) ||
                (entry.Has("group") && !entry.Int("group", 0, 64, test.group)))
            {
                return false;
            }
            if (std::none_of(model.variables.begin(), model.variables.end(),
                             [&](const DataVariableDescription& variable)
                             { return variable.name == test.variable; }))
            {
                return entry.Fail("no variable named '" + test.variable + "'");
            }
            const auto found = std::find_if(std::begin(kOps), std::end(kOps),
                                            [&](const auto& known) { return op == known.first; });
            if (found == std::end(kOps))
            {
                return entry.Fail("'op' must be one of ==, ~=, <, >, <=, >=");
            }
            test.op = found->second;
            test.value = static_cast<float>(value);
            out.push_back(test);
            return true;
        });
}

bool ReadDataVariable(Velloc& state, const std::string& context, const ModelDescription&,
                      DataVariableDescription& variable, std::string& error)
{
    LuaFieldReader fields(state, context, error);
    if (!fields.OnlyKnownFields({"name", "default", "minimum", "maximum", "wraps"}) ||
        !ReadEntryName(fields, variable.name))
    {
        return false;
    }
    LuaFieldReader named(state, context + " (" + variable.name + ")", error);
    const float most = 1.0e9f;
    if ((named.Has("minimum") && !named.Float("minimum", -most, most, variable.minimum)) ||
        (named.Has("maximum") && !named.Float("maximum", -most, most, variable.maximum)) ||
        (named.Has("default") && !named.Float("default", -most, most, variable.defaultValue)) ||
        (named.Has("wraps") && !named.Boolean("wraps", variable.wraps)))
    {
        return false;
    }
    if (variable.minimum > variable.maximum || variable.defaultValue < variable.minimum ||
        variable.defaultValue > variable.maximum)
    {
        return named.Fail("'default' must lie from 'minimum' to 'maximum'");
    }
    return true;
}

bool ReadAction(Velloc& state, const std::string& context, const ModelDescription&,
                ActionDescription& action, std::string& error)
{
    LuaFieldReader fields(state, context, error);
    if (!fields.OnlyKnownFields({"name", "commands"}) || !ReadEntryName(fields, action.name))
    {
        return false;
    }
    LuaFieldReader named(state, context + " (" + action.name + ")", error);
    return ForEachEntry(
        state, named, "commands", 1, ModelDescription::kMaxEntries,
        [&](int index)
        {
            LuaFieldReader entry(state, named.GetContext() + " command " + std::to_string(index),
                                 error);
            ActionDescription::Command command;
            if (!entry.OnlyKnownFields({"command", "arguments"}))
            {
                return false;
            }
            if (!entry.Text("command", ModelDescription::kMaxName, command.command) ||
                !IsSafeName(command.command, ModelDescription::kMaxName, false))
            {
                return entry.Fail("'command' must be 1 to 79 letters, digits, '_', '-' or '.'");
            }
            if (entry.Has("arguments") &&
                !ForEachNamedValue(state, entry, "arguments",
                                   [&](const std::string& name)
                                   {
                                       std::string value;
                                       if (!entry.Text(name.c_str(), 255, value))
                                       {
                                           return false;
                                       }
                                       command.arguments.emplace_back(name, value);
                                       return true;
                                   }))
            {
                return false;
            }
            action.commands.push_back(std::move(command));
            return true;
        });
}

// Whether the model has an animation of any kind of that name.
bool HasAnyAnimation(const ModelDescription& model, const std::string& name)
{
    const auto named = [&](const auto& entry) { return entry.name == name; };
    return std::any_of(model.animations.begin(), model.animations.end(), named) ||
           std::any_of(model.matrixAnimations.begin(), model.matrixAnimations.end(), named) ||
           std::any_of(model.discontinuousAnimations.begin(), model.discontinuousAnimations.end(),
                       named);
}

constexpr int kMaxTreeDepth = 16;

// A node and, recursively, its children; `paths` collects the path of every node read.
bool ReadMotionNode(Velloc& state, const std::string& context, const ModelDescription& model,
                    const std::string& parentPath, int depth, MotionNodeDescription& node,
                    std::set<std::string>& paths, std::string& error)
{
    static const std::pair<const char*, MotionNodeDescription::Mode> kModes[] = {
        {"once", MotionNodeDescription::Mode::Once},
        {"hold", MotionNodeDescription::Mode::Hold},
        {"loop", MotionNodeDescription::Mode::Loop},
    };
    LuaFieldReader fields(state, context, error);
    if (!fields.OnlyKnownFields({"name", "motion", "mode", "speed", "marked", "weight", "when",
                                 "children", "random"}) ||
        !ReadEntryName(fields, node.name))
    {
        return false;
    }
    const std::string path = parentPath.empty() ? node.name : parentPath + "|" + node.name;
    LuaFieldReader named(state, context + " (" + path + ")", error);
    if (path.size() > ModelDescription::kMaxPath || !paths.insert(path).second)
    {
        return named.Fail("the path '" + path + "' is used twice or too long");
    }
    bool random = false;
    if ((named.Has("marked") && !named.Boolean("marked", node.marked)) ||
        (named.Has("weight") && !named.Float("weight", 0.0f, 1.0e6f, node.weight)) ||
        (named.Has("random") && !named.Boolean("random", random)) ||
        !ReadCondition(state, named, model, node.when, error))
    {
        return false;
    }
    if (named.Has("children"))
    {
        if (named.Has("motion") || named.Has("mode") || named.Has("speed"))
        {
            return named.Fail("a node with 'children' plays no 'motion'");
        }
        if (depth >= kMaxTreeDepth)
        {
            return named.Fail("the tree is nested deeper than " + std::to_string(kMaxTreeDepth));
        }
        node.kind =
            random ? MotionNodeDescription::Kind::Random : MotionNodeDescription::Kind::Group;
        return ForEachEntry(state, named, "children", 1, ModelDescription::kMaxEntries,
                            [&](int index)
                            {
                                MotionNodeDescription child;
                                const bool read = ReadMotionNode(
                                    state, named.GetContext() + " node " + std::to_string(index),
                                    model, path, depth + 1, child, paths, error);
                                node.children.push_back(std::move(child));
                                return read;
                            });
    }
    std::string mode = "loop";
    if (random || !named.Text("motion", ModelDescription::kMaxName, node.motion) ||
        (named.Has("mode") && !named.Text("mode", 8, mode)) ||
        (named.Has("speed") && !named.Float("speed", -100.0f, 100.0f, node.speed)))
    {
        return named.Fail("a node plays a 'motion' (with 'mode' and 'speed') or has 'children'");
    }
    if (!HasAnyAnimation(model, node.motion))
    {
        return named.Fail("no animation named '" + node.motion + "'");
    }
    const auto found = std::find_if(std::begin(kModes), std::end(kModes),
                                    [&](const auto& known) { return mode == known.first; });
    if (found == std::end(kModes))
    {
        return named.Fail("'mode' must be once, hold or loop");
    }
    node.mode = found->second;
    return true;
}

bool ReadTransition(Velloc& state, const std::string& context, const ModelDescription& model,
                    const std::set<std::string>& paths, TransitionDescription& transition,
                    std::string& error)
{
    static const std::pair<const char*, TransitionDescription::Kind> kKinds[] = {
        {"step", TransitionDescription::Kind::Step},
        {"linear", TransitionDescription::Kind::Linear},
        {"slow", TransitionDescription::Kind::Slow},
        {"fast", TransitionDescription::Kind::Fast},
        {"overlay", TransitionDescription::Kind::Overlay},
        {"anim", TransitionDescription::Kind::Anim},
        {"smooth_step", TransitionDescription::Kind::SmoothStep},
    };
    LuaFieldReader fields(state, context, error);
    std::string kind = "step";
    if (!fields.OnlyKnownFields(
            {"from", "to", "kind", "time", "second_time", "sync", "motion", "when"}) ||
        !fields.Text("from", ModelDescription::kMaxPath, transition.from) ||
        !fields.Text("to", ModelDescription::kMaxPath, transition.to))
    {
        return false;
    }
    LuaFieldReader named(state, context + " (" + transition.from + " to " + transition.to + ")",
                         error);
    if (paths.count(transition.from) == 0 || paths.count(transition.to) == 0)
    {
        return named.Fail("'from' and 'to' must be paths of nodes of the tree");
    }
    if ((named.Has("kind") && !named.Text("kind", 16, kind)) ||
        (named.Has("time") && !named.Float("time", 0.0f, 60.0f, transition.time)) ||
        (named.Has("second_time") &&
         !named.Float("second_time", 0.0f, 60.0f, transition.secondTime)) ||
        (named.Has("sync") && !named.Boolean("sync", transition.sync)) ||
        !ReadCondition(state, named, model, transition.when, error))
    {
        return false;
    }
    const auto found = std::find_if(std::begin(kKinds), std::end(kKinds),
                                    [&](const auto& known) { return kind == known.first; });
    if (found == std::end(kKinds))
    {
        return named.Fail("'kind' must be step, linear, slow, fast, overlay, anim or smooth_step");
    }
    transition.kind = found->second;
    const bool anim = transition.kind == TransitionDescription::Kind::Anim;
    if (anim != named.Has("motion"))
    {
        return named.Fail("an 'anim' transition, and only one, plays a 'motion'");
    }
    if (anim && (!named.Text("motion", ModelDescription::kMaxName, transition.motion) ||
                 !HasAnyAnimation(model, transition.motion)))
    {
        return named.Fail("'motion' must name an animation of the model");
    }
    return true;
}

bool ReadMotionTree(Velloc& state, LuaFieldReader& fields, const std::string& named,
                    ModelDescription& model, std::string& error)
{
    if (!fields.Has("motion_tree"))
    {
        return true;
    }
    if (state.GetType("motion_tree") != LUA_TTABLE || !state.PushTable("motion_tree"))
    {
        return fields.Fail("'motion_tree' must be a table");
    }
    LuaFieldReader tree(state, named + " motion tree", error);
    std::set<std::string> paths;
    std::set<std::string> topNames;
    const bool good =
        tree.OnlyKnownFields({"nodes", "transitions"}) &&
        ForEachEntry(state, tree, "nodes", 1, ModelDescription::kMaxEntries,
                     [&](int i)
                     {
                         MotionNodeDescription node;
                         const bool read =
                             ReadMotionNode(state, tree.GetContext() + " node " + std::to_string(i),
                                            model, "", 1, node, paths, error);
                         model.motionNodes.push_back(std::move(node));
                         return read;
                     }) &&
        (!tree.Has("transitions") ||
         ForEachEntry(state, tree, "transitions", 1, ModelDescription::kMaxEntries * 4,
                      [&](int i)
                      {
                          TransitionDescription transition;
                          const bool read = ReadTransition(
                              state, tree.GetContext() + " transition " + std::to_string(i), model,
                              paths, transition, error);
                          model.transitions.push_back(std::move(transition));
                          return read;
                      }));
    state.PopTable();
    return good;
}

bool ReadEvent(Velloc& state, const std::string& context, const ModelDescription& model,
               EventDescription& event, std::string& error)
{
    static const std::pair<const char*, float> kWindows[] = {
        {"start", EventDescription::kStartTime},
        {"insert", EventDescription::kInsertTime},
        {"exit", EventDescription::kExitTime},
        {"remove", EventDescription::kRemoveTime},
    };
    LuaFieldReader fields(state, context, error);
    if (!fields.OnlyKnownFields({"animation", "time", "window", "action", "when"}) ||
        !fields.Text("animation", ModelDescription::kMaxName, event.animation))
    {
        return false;
    }
    LuaFieldReader named(state, context + " (" + event.animation + ")", error);
    if (!HasAnyAnimation(model, event.animation))
    {
        return named.Fail("no animation named '" + event.animation + "'");
    }
    if (model.GetMotionName(event.animation).size() > ModelDescription::kMaxName)
    {
        return named.Fail("the motion name '" + model.GetMotionName(event.animation) +
                          "' is longer than 79 bytes");
    }
    if (named.Has("time") == named.Has("window"))
    {
        return named.Fail("an event has a 'time' or a 'window' (start, insert, exit, remove)");
    }
    if (named.Has("window"))
    {
        std::string window;
        named.Text("window", 8, window);
        const auto found = std::find_if(std::begin(kWindows), std::end(kWindows),
                                        [&](const auto& known) { return window == known.first; });
        if (found == std::end(kWindows))
        {
            return named.Fail("'window' must be start, insert, exit or remove");
        }
        event.time = found->second;
    }
    else
    {
        const AnimationDescription* keyFramed = model.FindAnimation(event.animation);
        const float length = keyFramed != nullptr ? keyFramed->length : 998.0f;
        if (!named.Float("time", 0.0f, length, event.time))
        {
            return false;
        }
    }
    if (!named.Text("action", ModelDescription::kMaxName, event.action) ||
        std::none_of(model.actions.begin(), model.actions.end(),
                     [&](const ActionDescription& action) { return action.name == event.action; }))
    {
        return named.Fail("'action' must name an action of the model");
    }
    return ReadCondition(state, named, model, event.when, error);
}

bool ReadMeshSelector(Velloc& state, const std::string& context, const ModelDescription& model,
                      MeshSelectorDescription& selector, std::string& error)
{
    LuaFieldReader fields(state, context, error);
    if (!fields.OnlyKnownFields({"name", "nodes", "when"}) || !ReadEntryName(fields, selector.name))
    {
        return false;
    }
    LuaFieldReader named(state, context + " (" + selector.name + ")", error);
    if (!ReadNameList(state, named, "nodes", 1, ModelDescription::kMaxEntries, selector.nodes))
    {
        return false;
    }
    const std::vector<std::string> nodes = model.GetNodeNames();
    for (const std::string& node : selector.nodes)
    {
        if (std::find(nodes.begin(), nodes.end(), node) == nodes.end())
        {
            return named.Fail("'nodes' names no node '" + node + "' of a part");
        }
    }
    return ReadCondition(state, named, model, selector.when, error);
}

// Variables first (conditions name them), then actions, the start actions, the tree, events
// and mesh selectors.
bool ReadDrivingEntries(Velloc& state, LuaFieldReader& fields, const std::string& named,
                        ModelDescription& model, std::string& error)
{
    const auto list = [&](const char* listName, const char* what, auto& entries, auto read)
    {
        if (!fields.Has(listName))
        {
            return true;
        }
        return ForEachEntry(state, fields, listName, 1, ModelDescription::kMaxEntries,
                            [&](int i)
                            {
                                typename std::decay_t<decltype(entries)>::value_type entry;
                                const bool good =
                                    read(state, named + " " + what + " " + std::to_string(i), model,
                                         entry, error);
                                entries.push_back(std::move(entry));
                                return good;
                            });
    };
    if (!list("variables", "variable", model.variables, ReadDataVariable) ||
        !NamesUnique(model.variables, fields, "variables") ||
        !list("actions", "action", model.actions, ReadAction) ||
        !NamesUnique(model.actions, fields, "actions"))
    {
        return false;
    }
    if (fields.Has("start_actions"))
    {
        if (!ReadNameList(state, fields, "start_actions", 1, ModelDescription::kMaxEntries,
                          model.startActions))
        {
            return false;
        }
        for (const std::string& name : model.startActions)
        {
            if (std::none_of(model.actions.begin(), model.actions.end(),
                             [&](const ActionDescription& action) { return action.name == name; }))
            {
                return fields.Fail("'start_actions' names no action '" + name + "'");
            }
        }
    }
    return ReadMotionTree(state, fields, named, model, error) &&
           list("events", "event", model.events, ReadEvent) &&
           list("mesh_selectors", "mesh selector", model.meshSelectors, ReadMeshSelector) &&
           NamesUnique(model.meshSelectors, fields, "mesh selectors");
}

bool ReadLevels(Velloc& state, LuaFieldReader& fields, ModelDescription& model)
{
    if (!ReadNameList(state, fields, "levels", 1, ModelDescription::kMaxLevels, model.levels,
                      "group names"))
    {
        return false;
    }
    for (const std::string& name : model.levels)
    {
        if (model.FindGroup(name) == nullptr)
        {
            return fields.Fail("'levels' names no group '" + name + "'");
        }
    }
    return true;
}

bool ReadModel(Velloc& state, int index, ModelDescription& model, std::string& error)
{
    const std::string where = "model " + std::to_string(index);
    LuaFieldReader fields(state, where, error);
    if (!fields.OnlyKnownFields(
            {"name", "materials", "shapes", "groups", "levels", "attributes", "bones", "markers",
             "marker_groups", "animations", "matrix_animations", "discontinuous_animations",
             "variables", "actions", "start_actions", "motion_tree", "events", "mesh_selectors"}) ||
        !fields.Text("name", ModelDescription::kMaxPath, model.name))
    {
        return false;
    }
    if (!IsSafeName(model.name, ModelDescription::kMaxPath, true))
    {
        return fields.Fail("'" + model.name +
                           "' is not a relative name of letters, digits, "
                           "'_', '-' and '.' parts separated by '/'");
    }
    const std::string named = where + " (" + model.name + ")";
    LuaFieldReader modelFields(state, named, error);
    const size_t most = ModelDescription::kMaxEntries;
    const bool good =
        ForEachEntry(state, modelFields, "materials", 1, most,
                     [&](int i)
                     {
                         MaterialDescription material;
                         const bool read = ReadMaterial(
                             state, named + " material " + std::to_string(i), material, error);
                         model.materials.push_back(std::move(material));
                         return read;
                     }) &&
        NamesUnique(model.materials, modelFields, "materials") &&
        ReadBones(state, modelFields, named, model, error) &&
        ForEachEntry(state, modelFields, "shapes", 1, most,
                     [&](int i)
                     {
                         ShapeDescription shape;
                         const bool read = ReadShape(state, named + " shape " + std::to_string(i),
                                                     model, shape, error);
                         model.shapes.push_back(std::move(shape));
                         return read;
                     }) &&
        NamesUnique(model.shapes, modelFields, "shapes") &&
        ForEachEntry(state, modelFields, "groups", 1, ModelDescription::kMaxLevels,
                     [&](int i)
                     {
                         GroupDescription group;
                         const bool read = ReadGroup(state, named + " group " + std::to_string(i),
                                                     model, group, error);
                         model.groups.push_back(std::move(group));
                         return read;
                     }) &&
        NamesUnique(model.groups, modelFields, "groups") && ReadLevels(state, modelFields, model) &&
        (!modelFields.Has("attributes") ||
         ForEachEntry(state, modelFields, "attributes", 0, most,
                      [&](int i)
                      {
                          AttributeDescription attribute;
                          const bool read = ReadAttribute(
                              state, named + " attribute " + std::to_string(i), attribute, error);
                          model.attributes.push_back(std::move(attribute));
                          return read;
                      })) &&
        ReadAnimationEntries(state, modelFields, named, model, error) &&
        ReadDrivingEntries(state, modelFields, named, model, error);
    if (good && model.levels.size() != model.groups.size())
    {
        return modelFields.Fail("every group must be a detail level in 'levels'");
    }
    return good;
}

bool ReadModels(Velloc& state, std::vector<ModelDescription>& out, std::string& error)
{
    LuaFieldReader fields(state, "description", error);
    std::set<std::string> names;
    return ForEachEntry(state, fields, "models", 1, ModelDescription::kMaxModels,
                        [&](int i)
                        {
                            ModelDescription model;
                            if (!ReadModel(state, i, model, error))
                            {
                                return false;
                            }
                            if (!names.insert(model.name).second)
                            {
                                error = "model " + std::to_string(i) + ": '" + model.name +
                                        "' is made twice";
                                return false;
                            }
                            out.push_back(std::move(model));
                            return true;
                        });
}

template <class T>
const T* FindNamed(const std::vector<T>& entries, std::string_view name)
{
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [&](const T& entry) { return entry.name == name; });
    return found != entries.end() ? &*found : nullptr;
}
}  // namespace

std::string ModelDescription::GetFileName() const
{
    return name + ".model";
}

std::string ModelDescription::GetModelName() const
{
    std::string text = name;
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
}

std::string ModelDescription::GetShortName() const
{
    const size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

const ShapeDescription* ModelDescription::FindShape(std::string_view shapeName) const
{
    return FindNamed(shapes, shapeName);
}

const MaterialDescription* ModelDescription::FindMaterial(std::string_view materialName) const
{
    return FindNamed(materials, materialName);
}

const GroupDescription* ModelDescription::FindGroup(std::string_view groupName) const
{
    return FindNamed(groups, groupName);
}

std::vector<std::string> ModelDescription::GetNodeNames() const
{
    std::vector<std::string> names;
    bool own = false;
    for (const std::string& level : levels)
    {
        const GroupDescription* group = FindGroup(level);
        for (size_t i = 0; group != nullptr && i < group->parts.size(); ++i)
        {
            const std::string& node = group->parts[i].node;
            own = own || node.empty();
            if (!node.empty() && std::find(names.begin(), names.end(), node) == names.end())
            {
                names.push_back(node);
            }
        }
    }
    if (own)
    {
        names.insert(names.begin(), std::string());
    }
    return names;
}

int32_t ModelDescription::FindBoneIndex(std::string_view boneName) const
{
    const BoneDescription* bone = FindNamed(bones, boneName);
    return bone != nullptr ? static_cast<int32_t>(bone - bones.data()) : -1;
}

const AnimationDescription* ModelDescription::FindAnimation(std::string_view animationName) const
{
    return FindNamed(animations, animationName);
}

std::string ModelDescription::GetAnimationGroup() const
{
    return "\\" + GetShortName();
}

std::string ModelDescription::GetAnimationPath(std::string_view animationName) const
{
    return GetModelName() + "\\" + std::string(animationName) + ".anim";
}

FrameDescription SampleTrack(const TrackDescription& track, const FrameDescription& rest,
                             float time)
{
    const auto keyFrame = [&](const KeyFrameDescription& key)
    {
        FrameDescription frame = rest;
        frame.rotation = key.hasRotation ? key.frame.rotation : rest.rotation;
        frame.position = key.hasPosition ? key.frame.position : rest.position;
        return frame;
    };
    if (track.keys.empty())
    {
        return rest;
    }
    if (time <= track.keys.front().time)
    {
        return keyFrame(track.keys.front());
    }
    for (size_t i = 1; i < track.keys.size(); ++i)
    {
        if (time <= track.keys[i].time)
        {
            const FrameDescription a = keyFrame(track.keys[i - 1]);
            const FrameDescription b = keyFrame(track.keys[i]);
            const float t =
                (time - track.keys[i - 1].time) / (track.keys[i].time - track.keys[i - 1].time);
            FrameDescription frame;
            Math::QuaternionSlerp(frame.rotation, a.rotation, b.rotation, t);
            frame.position = a.position + (b.position - a.position) * t;
            return frame;
        }
    }
    return keyFrame(track.keys.back());
}

std::string ModelDescription::GetMotionName(std::string_view animationName) const
{
    if (FindAnimation(animationName) != nullptr)
    {
        return GetAnimationPath(animationName);
    }
    if (FindNamed(discontinuousAnimations, animationName) != nullptr)
    {
        return GetAnimationGroup() + "\\" + std::string(animationName);
    }
    return std::string(animationName);
}

bool ModelDescription::Parse(std::string_view text, const char* chunkName,
                             std::vector<ModelDescription>& out, std::string& error)
{
    if (text.size() > kMaxFileBytes)
    {
        error = "the description is larger than " + std::to_string(kMaxFileBytes) + " bytes";
        return false;
    }
    Velloc state("modelmake");
    state.SetMemoryLimit(kMemoryLimit);
    state.SetInstructionLimit(kInstructionLimit);
    if (!state.RunBuffer(text, chunkName, false))
    {
        error = state.GetLastError();
        return false;
    }
    state.SetInstructionLimit(0);
    std::vector<ModelDescription> read;
    if (!ReadModels(state, read, error))
    {
        return false;
    }
    out = std::move(read);
    return true;
}

bool ModelDescription::ReadFile(const std::string& path, std::vector<ModelDescription>& out,
                                std::string& error)
{
    std::string text;
    std::string readError;
    if (util::ReadWholeFile(path, kMaxFileBytes, text, readError) != util::ReadResult::kOk)
    {
        error = path + ": " + (readError.empty() ? "cannot be read" : readError);
        return false;
    }
    if (!Parse(text, path.c_str(), out, error))
    {
        error = path + ": " + error;
        return false;
    }
    return true;
}
}  // namespace modelmake
