#pragma once

// What a model description file says (docs/formats/modelmake.md): a list of models, each with
// its materials, the shapes its meshes are made of, the groups of parts (a shape drawn with a
// material) that make its detail levels, and its attributes. Reading checks every field against
// its limits and refuses the whole file on the first fault, naming the model and the field.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/vector.h"

namespace modelmake
{
// One shape: a box, a cylinder or a flat grid, with outward normals and one UV set.
struct ShapeDescription
{
    enum class Kind
    {
        Box,       // `size` x, y, z round `centre`; `divisions` quads a side along each edge
        Cylinder,  // `radius`, `height` along y round `centre`; `sides` facets, optional caps
        Grid,      // `size` x by z at the height of `centre`, facing +y; `divisions` x, z
    };
    // Box faces, one bit each.
    static constexpr uint32_t kFacePlusX = 1u << 0;
    static constexpr uint32_t kFaceMinusX = 1u << 1;
    static constexpr uint32_t kFacePlusY = 1u << 2;
    static constexpr uint32_t kFaceMinusY = 1u << 3;
    static constexpr uint32_t kFacePlusZ = 1u << 4;
    static constexpr uint32_t kFaceMinusZ = 1u << 5;
    static constexpr uint32_t kAllFaces = 0x3Fu;

    // Limits that keep every shape within 16-bit indices.
    static constexpr int32_t kMaxBoxDivisions = 64;
    static constexpr int32_t kMaxGridDivisions = 128;
    static constexpr int32_t kMaxCylinderSides = 256;
    static constexpr float kMaxExtent = 10000.0f;

    std::string name;
    Kind kind = Kind::Box;
    Math::Vector3f centre{0.0f, 0.0f, 0.0f};
    Math::Vector3f size{1.0f, 1.0f, 1.0f};  // box: x, y, z; grid: x, -, z
    int32_t divisionsX = 1;                 // box: along every edge; grid: along x
    int32_t divisionsZ = 1;                 // grid: along z
    uint32_t faces = kAllFaces;             // box
    float radius = 0.5f;                    // cylinder
    float height = 1.0f;                    // cylinder
    int32_t sides = 12;                     // cylinder
    bool caps = true;                       // cylinder
    Math::Vector2f uvScale{1.0f, 1.0f};     // multiplies every UV
};

// A shader variable's value: a number, a boolean or a list of 2, 3, 4 or 16 numbers.
struct VariableDescription
{
    enum class Kind
    {
        Number,
        Boolean,
        Numbers,
    };
    std::string name;
    Kind kind = Kind::Number;
    std::vector<double> numbers;  // one for Number
    bool boolean = false;
};

struct MaterialDescription
{
    std::string name;
    std::string shader;
    // (texture variable, texture set name under the data root), in name order.
    std::vector<std::pair<std::string, std::string>> textures;
    std::vector<VariableDescription> variables;  // in name order
};

// A shape drawn with a material: one triangle mesh of a group.
struct PartDescription
{
    std::string shape;
    std::string material;
};

// The parts of one detail level (one mesh model).
struct GroupDescription
{
    std::string name;
    std::vector<PartDescription> parts;
};

struct AttributeDescription
{
    enum class Type
    {
        Int,
        Float,
        Bool,
        Text,
        Vector2,
        Vector3,
        Vector4,
    };
    std::string name;
    Type type = Type::Int;
    std::vector<double> numbers;  // Int, Float: one; VectorN: N
    bool boolean = false;
    std::string text;
};

struct ModelDescription
{
    // Limits of what a description may ask for.
    static constexpr size_t kMaxModels = 64;
    static constexpr size_t kMaxEntries = 64;  // materials, shapes, groups, parts, attributes
    static constexpr size_t kMaxLevels = 5;
    static constexpr size_t kMaxName = 79;
    static constexpr size_t kMaxPath = 250;
    static constexpr size_t kMaxFileBytes = 1u << 20;

    // A relative path of letters, digits, '_', '-' and '.', parts separated by '/' ("art/props/
    // crate"): the file is <name>.model, the model's own name uses '\' ("art\props\crate").
    std::string name;
    std::vector<MaterialDescription> materials;
    std::vector<ShapeDescription> shapes;
    std::vector<GroupDescription> groups;
    std::vector<std::string> levels;  // group names, detail level 0 first
    std::vector<AttributeDescription> attributes;

    // "<name>.model", relative to the output folder.
    std::string GetFileName() const;
    // The name with '\' separators, as the warehouse asks for the model.
    std::string GetModelName() const;
    // The last part of the name.
    std::string GetShortName() const;
    const ShapeDescription* FindShape(std::string_view shapeName) const;
    const MaterialDescription* FindMaterial(std::string_view materialName) const;
    const GroupDescription* FindGroup(std::string_view groupName) const;

    // Runs `text` (Lua, no libraries, bounded time and memory) and reads its table "models".
    // False with `error` set, and `out` untouched, on any fault.
    static bool Parse(std::string_view text, const char* chunkName,
                      std::vector<ModelDescription>& out, std::string& error);
    // The same over a file on disk (at most kMaxFileBytes); errors start with the path.
    static bool ReadFile(const std::string& path, std::vector<ModelDescription>& out,
                         std::string& error);
};
}  // namespace modelmake
