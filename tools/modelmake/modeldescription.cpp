/*
 * Turns the text of a model description, a Lua chunk, into checked ModelDescription values and
 * answers lookups on them. Parse runs the chunk in a Velloc state under memory and instruction
 * limits, then ReadModels walks the resulting "models" table and ReadModel fills one model at a
 * time, section by section. The order of sections matters, because groups look up shapes and
 * materials already read, and levels look up groups. A reader that refuses something leaves its
 * reason in the shared `error` string and returns false, which stops the whole read, and the
 * caller's list is replaced only when everything passed. The remaining methods derive file, node
 * and animation names from the parsed model, and SampleTrack interpolates key frames.
 */
#include "modeldescription.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "descriptionreading.h"
#include "engine/math/rotation.h"
#include "engine/util/wholefile.h"
#include "engine/velloc/velloc.h"
#include "luafieldreader.h"

namespace modelmake
{
namespace reading
{
namespace
{
// The ranges are spelled out so that the answer does not depend on the locale. Bytes above 127
// fail, so accented or other non-ASCII letters are refused in names.
bool IsNameCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
}
}  // namespace

// Letters, digits, '_', '-' and '.', at least one, at most `limit` bytes; with `path` also
// parts separated by '/', none empty, "." or "..".
bool IsSafeName(std::string_view name, size_t limit, bool path)
{
    // The limit counts bytes of the whole name, separators included, not of each part.
    if (name.empty() || name.size() > limit)
    {
        return false;
    }
    size_t start = 0;
    // `<=` rather than `<` lets a trailing '/' be seen: for "a/" the second round starts at 2,
    // equal to the size, finds an empty part and refuses the name. For "a/b" the last part ends at
    // 3, so start becomes 4 and the loop ends.
    while (start <= name.size())
    {
        // Without `path` the whole name is one part, and a '/' in it then fails IsNameCharacter.
        // With `path` a leading '/' gives an empty first part, so absolute paths are refused.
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

// Reads a list of exactly three numbers, each from `low` to kMaxExtent. The lower bound is a
// parameter because a centre may be negative while a size must be above zero. `out` keeps its
// value, such as a default, when the read fails.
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

// A list of `low` to `high` names (each as IsSafeName without '/') under `listName`, each once;
// `noun` says what they name in the error.
bool ReadNameList(Velloc& state, LuaFieldReader& fields, const char* listName, size_t low,
                  size_t high, std::vector<std::string>& out, const char* noun)
{
    // Built up front because both refusals below give the same message, whichever rule was broken.
    const std::string what = std::string("'") + listName + "' must be a list of " +
                             std::to_string(low) + " to " + std::to_string(high) + " " + noun +
                             ", each once";
    if (state.GetType(listName) != LUA_TTABLE)
    {
        return fields.Fail(what);
    }
    lua_State* lua = state.GetState();
    // Pushes the list on the Lua stack, where it stays at the top between steps until the pop
    // after the loops. Each push inside the loops is matched by a pop, so the -1 and -2 indices
    // keep pointing at it.
    lua_getfield(lua, state.GetCurrentTableIndex(), listName);
    const size_t length = lua_objlen(lua, -1);
    size_t entries = 0;
    lua_pushnil(lua);
    // lua_next needs the previous key on the stack to find the next one, so only the value is
    // popped in each round. The last call pops the key itself.
    while (lua_next(lua, -2) != 0)
    {
        ++entries;
        lua_pop(lua, 1);
    }
    // Counting entries as well as the length catches keys outside the sequence: {"a", "b", x =
    // "c"} has length 2 but 3 entries and is refused. A gap in the sequence either breaks the
    // count or shows up as a nil element in the loop below.
    bool good = length >= low && length <= high && entries == length;
    std::vector<std::string> names;
    for (size_t i = 1; good && i <= length; ++i)
    {
        lua_rawgeti(lua, -1, static_cast<int>(i));
        // lua_type is used because lua_isstring would also accept numbers, which Lua converts to
        // text.
        good = lua_type(lua, -1) == LUA_TSTRING;
        const std::string name = good ? lua_tostring(lua, -1) : "";
        lua_pop(lua, 1);
        // The search through the names gathered so far is what enforces "each once". It compares
        // exact bytes, so "Low" and "low" are two names.
        good = good && IsSafeName(name, ModelDescription::kMaxName, false) &&
               std::find(names.begin(), names.end(), name) == names.end();
        names.push_back(name);
    }
    lua_pop(lua, 1);
    if (!good)
    {
        return fields.Fail(what);
    }
    // Assigned only after the whole list passed, so a refused list leaves `out` as it was.
    out = std::move(names);
    return true;
}

// "name": 1 to 79 letters, digits, '_', '-' or '.'.
bool ReadEntryName(LuaFieldReader& fields, std::string& name)
{
    // For entries whose name is a plain identifier. Names that may contain '/', such as those of
    // materials and models, are checked with `path` set instead.
    if (!fields.Text("name", ModelDescription::kMaxName, name) ||
        !IsSafeName(name, ModelDescription::kMaxName, false))
    {
        return fields.Fail("'name' must be 1 to 79 letters, digits, '_', '-' or '.'");
    }
    return true;
}

}  // namespace reading

namespace
{
using namespace reading;

// A description is a few short tables: these bound what running it may cost.
constexpr uint64_t kInstructionLimit = 10'000'000;
// 16 << 20 is 16,777,216 bytes. Parse sets this before the chunk runs and leaves it in force while
// the tables are read.
constexpr size_t kMemoryLimit = 16u << 20;

// Combines the listed face names into a bit mask in `faces`, replacing whatever it held. ReadShape
// calls it only when the field is present, so a box without "faces" keeps the default mask of
// ShapeDescription.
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
    // The same length and entry count test as in ReadNameList, so that stray keys are refused
    // along with an empty list.
    bool good = length >= 1 && length <= 6 && entries == length;
    faces = 0;
    for (size_t i = 1; good && i <= length; ++i)
    {
        lua_rawgeti(lua, -1, static_cast<int>(i));
        // Anything but a string becomes null here, which leaves `bit` at 0 below and so refuses
        // the list.
        const char* text = lua_type(lua, -1) == LUA_TSTRING ? lua_tostring(lua, -1) : nullptr;
        uint32_t bit = 0;
        for (const auto& face : kFaces)
        {
            bit = text != nullptr && std::string_view(text) == face.first ? face.second : bit;
        }
        // A zero bit means the name is not in kFaces, and a bit already in the mask means a
        // repeat: in {"+x", "+x"} the second entry finds its bit set and stops the loop. The test
        // must come before the bit is merged, or each face would look repeated.
        good = bit != 0 && (faces & bit) == 0;
        faces |= bit;
        lua_pop(lua, 1);
    }
    lua_pop(lua, 1);
    return good || fields.Fail(what);
}

// Reads the fields common to all shapes first, then those of its kind. Optional fields are touched
// only when present, so the defaults in ShapeDescription stand for those left out. `model` is the
// one being filled and is passed on to ReadSkin.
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
    // A second reader with the name in its context, so that later errors say which shape is meant.
    // It can be made only after the name was read and checked; until then errors give just the
    // position in the list.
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
    // `model` must already hold its bones at this point, which is why ReadModel runs ReadBones
    // before it reads the shapes.
    if (named.Has("skin") && !ReadSkin(state, named, model, shape, error))
    {
        return false;
    }
    const float extent = ShapeDescription::kMaxExtent;
    if (kind == "box")
    {
        shape.kind = ShapeDescription::Kind::Box;
        // The known fields are listed per kind, so a field of another kind is an error and not
        // silently ignored: a box with a "radius" is refused. A new field has to be added both
        // here and to the reads that follow.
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
    if (kind == "sphere")
    {
        shape.kind = ShapeDescription::Kind::Sphere;
        return named.OnlyKnownFields({"name", "kind", "centre", "uv_scale", "skin", "radius",
                                      "rings", "sides", "inward"}) &&
               named.Float("radius", 0.0001f, extent, shape.radius) &&
               named.Int("rings", 2, ShapeDescription::kMaxSphereRings, shape.rings) &&
               named.Int("sides", 3, ShapeDescription::kMaxCylinderSides, shape.sides) &&
               (!named.Has("inward") || named.Boolean("inward", shape.inward));
    }
    if (kind == "grid")
    {
        shape.kind = ShapeDescription::Kind::Grid;
        std::vector<double> size;
        // Used as they stand when the field is absent, giving a grid of one cell.
        std::vector<double> divisions = {1.0, 1.0};
        const double most = ShapeDescription::kMaxGridDivisions;
        if (!named.OnlyKnownFields(
                {"name", "kind", "centre", "uv_scale", "skin", "size", "divisions"}) ||
            !named.Numbers("size", {2}, 0.0001, kMaxExtent, size) ||
            (named.Has("divisions") && !named.Numbers("divisions", {2}, 1.0, most, divisions)))
        {
            return false;
        }
        // Numbers yields doubles, so fractions have to be caught here: 2.5 truncates to 2, differs
        // and is refused. The range test above runs first and keeps the value small enough for the
        // cast.
        if (divisions[0] != static_cast<int32_t>(divisions[0]) ||
            divisions[1] != static_cast<int32_t>(divisions[1]))
        {
            return named.Fail("'divisions' must be whole numbers");
        }
        // The second number of a grid's size goes to z and the height is zero, so {10, 4} becomes
        // (10, 0, 4). The divisions follow the same order, x and then z.
        shape.size = {static_cast<float>(size[0]), 0.0f, static_cast<float>(size[1])};
        shape.divisionsX = static_cast<int32_t>(divisions[0]);
        shape.divisionsZ = static_cast<int32_t>(divisions[1]);
        return true;
    }
    return named.Fail("unknown kind '" + kind + "' (box, cylinder, grid, sphere)");
}

// Checks only the form of a material: names, paths and the shape of values. Whether the device has
// the shader, and the shader has these variables and textures, is left to BuildModelFile, so a
// description can be parsed without a device.
bool ReadMaterial(Velloc& state, const std::string& context, MaterialDescription& material,
                  std::string& error)
{
    LuaFieldReader fields(state, context, error);
    if (!fields.OnlyKnownFields({"name", "shader", "textures", "variables"}) ||
        !fields.Text("name", ModelDescription::kMaxName, material.name))
    {
        return false;
    }
    // Material names may have parts separated by '/', unlike those of shapes and groups.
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
                               // The key is the shader's variable name and the value is the
                               // texture. This reader is made inside the callback to give errors
                               // the "textures" context; `named` still speaks for the material as
                               // a whole.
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
                // The Lua type of the value picks the kind, as the description does not name one.
                // true gives a Boolean, 0.5 a single number and {1, 0, 0} a list of three.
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
                    // A single number is stored as a list of one and leaves `kind` at its default,
                    // so code that reads the variable finds its value in `numbers` in either case.
                    variable.numbers = {value};
                }
                else
                {
                    variable.kind = VariableDescription::Kind::Numbers;
                    // Strings and other types also end up here and fail, so the message lists all
                    // the accepted forms and not only the list lengths.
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

// Reads one group and its list of parts. Shapes and materials are resolved against `model` at
// once, so both lists must be complete and the model's name set before a group is read.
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
            // A part without "node" keeps an empty one, which GetNodeNames reports as the model's
            // own node. The model's short name is refused as an explicit node so that the two
            // cannot be confused: the model "props/crate" may not have a part on node "crate".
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

// Reads one typed name and value pair. The type decides which member receives the value:
// `boolean`, `text`, or `numbers` for the rest, with one entry for int and float and two to four
// for vectors.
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
            // A double holds each 32-bit integer exactly, so sharing `numbers` with the other
            // types loses nothing.
            attribute.numbers = {static_cast<double>(value)};
            return true;
        }
        case AttributeDescription::Type::Float:
        {
            float value = 0.0f;
            // The limit lies just below the largest float, about 3.4e38, so narrowing cannot
            // overflow. The value passes through a float here and is stored with float precision,
            // while the vector cases below keep the doubles as read.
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

// Reads the group names in detail level order and checks that each one exists, so the groups have
// to be read first. That each group is used as well is checked at the end of ReadModel.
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

// Fills one model from the current entry of "models". On failure `model` may be half filled, and
// ReadModels drops it.
bool ReadModel(Velloc& state, int index, ModelDescription& model, std::string& error)
{
    const std::string where = "model " + std::to_string(index);
    LuaFieldReader fields(state, where, error);
    // This list also covers the sections read by ReadBones, ReadAnimationEntries and
    // ReadDrivingEntries. A new section must be added here, or descriptions that use it are
    // refused as having an unknown field.
    if (!fields.OnlyKnownFields({"name",
                                 "materials",
                                 "shapes",
                                 "groups",
                                 "levels",
                                 "attributes",
                                 "bones",
                                 "markers",
                                 "marker_groups",
                                 "animations",
                                 "matrix_animations",
                                 "discontinuous_animations",
                                 "ragdolls",
                                 "variables",
                                 "states",
                                 "dca_events",
                                 "actions",
                                 "start_actions",
                                 "motion_tree",
                                 "events",
                                 "mesh_selectors",
                                 "behaviours"}) ||
        !fields.Text("name", ModelDescription::kMaxPath, model.name))
    {
        return false;
    }
    // The name becomes a path below the output root in WriteModel. Refusing empty, "." and ".."
    // parts means it can neither be absolute nor climb above that root.
    if (!IsSafeName(model.name, ModelDescription::kMaxPath, true))
    {
        return fields.Fail("'" + model.name +
                           "' is not a relative name of letters, digits, "
                           "'_', '-' and '.' parts separated by '/'");
    }
    const std::string named = where + " (" + model.name + ")";
    LuaFieldReader modelFields(state, named, error);
    const size_t most = ModelDescription::kMaxEntries;
    // The && chain fixes the order and stops at the first failure, leaving that error in place.
    // Materials and shapes come before groups, bones before shapes, and groups before levels; the
    // animation and driving sections come last and are given the model with everything before them
    // filled. Moving a step up can make its lookups fail on valid input.
    const bool good =
        ForEachEntry(state, modelFields, "materials", 1, most,
                     [&](int i)
                     {
                         MaterialDescription material;
                         const bool read = ReadMaterial(
                             state, named + " material " + std::to_string(i), material, error);
                         // The entry is stored even when its read failed. This does no harm, as
                         // the false result ends the chain and the model is discarded.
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
    // Level names are unique, each names a group, and group names are unique too, so equal counts
    // prove that no group is left out. With groups "high" and "low" and levels {"high"}, 1 differs
    // from 2 and the model is refused. Testing `good` first keeps an earlier error from being
    // overwritten.
    if (good && model.levels.size() != model.groups.size())
    {
        return modelFields.Fail("every group must be a detail level in 'levels'");
    }
    return good;
}

// Reads the models in list order and stops at the first one that fails. Names must be unique
// within a description, since the file name is derived from the name and two equal ones would be
// written to the same place.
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

// Returns the first entry with this name, or null. The pointer refers into the vector, so it
// becomes invalid when the vector grows or is moved from. The search is linear, which suits these
// short lists.
template <class T>
const T* FindNamed(const std::vector<T>& entries, std::string_view name)
{
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [&](const T& entry) { return entry.name == name; });
    return found != entries.end() ? &*found : nullptr;
}
}  // namespace

// Keeps the '/' separators, so "props/crate" gives "props/crate.model".
std::string ModelDescription::GetFileName() const
{
    return name + ".model";
}

// The name with backslashes as separators, "props\crate" for "props/crate". The animation paths
// are built on this form, the file on disk on the other.
std::string ModelDescription::GetModelName() const
{
    std::string text = name;
    std::replace(text.begin(), text.end(), '/', '\\');
    return text;
}

// The part after the last '/', "crate" for "props/crate", or the whole name when it has no '/'.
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

// Lists the nodes used by the parts of all levels, each once and in order of first use, with the
// empty name first if some part has no node. Parts on "lid" and none in the first level and "base"
// in the second give "", "lid", "base". A level without a group is skipped.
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
    // FindNamed returns a pointer to an element of `bones`, so subtracting the start of the array
    // gives its index. -1 stands for an unknown bone.
    return bone != nullptr ? static_cast<int32_t>(bone - bones.data()) : -1;
}

const AnimationDescription* ModelDescription::FindAnimation(std::string_view animationName) const
{
    return FindNamed(animations, animationName);
}

// A leading backslash and the short name, so "props/crate" gives "\crate". Models in different
// folders with the same last part therefore share a group name.
std::string ModelDescription::GetAnimationGroup() const
{
    return "\\" + GetShortName();
}

// For "props/crate" and the animation "open" this gives "props\crate\open.anim".
std::string ModelDescription::GetAnimationPath(std::string_view animationName) const
{
    return GetModelName() + "\\" + std::string(animationName) + ".anim";
}

// Gives the frame of a track at `time`, holding the first key before the track starts and the last
// one after it ends. `rest` fills in whatever a key does not set and is the whole answer for a
// track without keys. The keys are expected in ascending order of time.
FrameDescription SampleTrack(const TrackDescription& track, const FrameDescription& rest,
                             float time)
{
    // A key that lacks a rotation or position takes it from `rest`, not from its neighbours. A key
    // with only a rotation between two keys with positions therefore pulls the position back to
    // rest at its time.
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
            // The earlier rounds and the test before the loop have shown that `time` is above the
            // previous key's, and it is at most this one's, so the divisor is positive and t lies
            // above 0 and up to 1. Keys at 0 and 2 with x at 0 and 4 give t = 0.25 and x = 1 at
            // time 0.5.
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

// Maps a name from the description to the name its motion is known by. For "props/crate", an
// animation "open" gives "props\crate\open.anim" and a discontinuous one "spin" gives
// "\crate\spin". Names in neither list are returned unchanged. Animations are looked up first, so
// they win if both lists hold the name.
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
    // Repeats the limit ReadFile applies while loading, because Parse can also be called directly
    // with text from elsewhere.
    if (text.size() > kMaxFileBytes)
    {
        error = "the description is larger than " + std::to_string(kMaxFileBytes) + " bytes";
        return false;
    }
    Velloc state("modelmake");
    // Both limits have to be set before RunBuffer, as the description is executed as a program and
    // could otherwise loop or allocate without end.
    state.SetMemoryLimit(kMemoryLimit);
    state.SetInstructionLimit(kInstructionLimit);
    if (!state.RunBuffer(text, chunkName, false))
    {
        error = state.GetLastError();
        return false;
    }
    // The instruction limit is meant for the chunk's own run, which has finished here; what
    // follows only reads the tables it left.
    state.SetInstructionLimit(0);
    // Read into a local list so that `out` is untouched by a failure. On success its former
    // contents are replaced, not added to.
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
        // The reader may fail without giving a reason, so a general text stands in and the message
        // never ends after the path.
        error = path + ": " + (readError.empty() ? "cannot be read" : readError);
        return false;
    }
    if (!Parse(text, path.c_str(), out, error))
    {
        // Errors from Parse name the model but not the file, so the path is put in front, as in
        // "<path>: model 2: 'crate' is made twice".
        error = path + ": " + error;
        return false;
    }
    return true;
}
}  // namespace modelmake
