#include "modelbuilder.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <memory>

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "engine/math/obb.h"
#include "engine/prismel/indexbuffer.h"
#include "engine/prismel/vertexbuffer.h"
#include "engine/util/resource/warehouse.h"
#include "engine/util/wholefile.h"
#include "shapebuilder.h"
#include "shared/renderanim/material.h"
#include "shared/renderanim/meshgroup.h"
#include "shared/renderanim/meshloadutil.h"
#include "shared/renderanim/meshmodel.h"
#include "shared/renderanim/meshmodelgroup.h"
#include "shared/renderanim/rendermodel.h"
#include "shared/renderanim/textureset.h"
#include "shared/renderanim/trianglemesh.h"

namespace modelmake
{
namespace
{
constexpr int32_t kTypeInt = 0;
constexpr int32_t kTypeFloat = 1;
constexpr int32_t kTypeVector2 = 3;
constexpr int32_t kTypeVector3 = 4;
constexpr int32_t kTypeVector4 = 5;
constexpr int32_t kTypeMatrix = 8;
constexpr int32_t kTypeTexture = 9;
constexpr int32_t kTypeBool = 10;

Dictionary::Key Key(const std::string& text)
{
    return Dictionary::Instance().GetKey(text.c_str());
}

// Writes one value into the material's variable of its shader, as the variable's type reads
// it; false with `error` when the value does not fit.
bool SetVariable(ra::Material& material, const VariableDescription& value, std::string& error)
{
    const Dictionary::Key key = Key(value.name);
    const pm::ShaderDatabase::VariableList::Variable* variable =
        material.GetVariables().FindVariable(key);
    if (variable == nullptr || variable->typeCode == kTypeTexture)
    {
        error = "shader '" + std::string(material.GetShaderName()) + "' has no value variable '" +
                value.name + "'";
        return false;
    }
    const std::vector<double>& n = value.numbers;
    const bool number = value.kind == VariableDescription::Kind::Number;
    const bool list = value.kind == VariableDescription::Kind::Numbers;
    const auto f = [&](size_t i) { return static_cast<float>(n[i]); };
    bool written = false;
    std::string expected;
    switch (variable->typeCode)
    {
        case kTypeInt:
            expected = "a whole number";
            if (number && n[0] == static_cast<double>(static_cast<int32_t>(n[0])))
            {
                written = material.SetVariable(key, static_cast<int32_t>(n[0]));
            }
            break;
        case kTypeFloat:
            expected = "a number";
            written = number && material.SetVariable(key, f(0));
            break;
        case kTypeVector2:
            expected = "a list of 2 numbers";
            written =
                list && n.size() == 2 && material.SetVariable(key, Math::Vector2f{f(0), f(1)});
            break;
        case kTypeVector3:
            expected = "a list of 3 numbers";
            written = list && n.size() == 3 &&
                      material.SetVariable(key, Math::Vector3f{f(0), f(1), f(2)});
            break;
        case kTypeVector4:
            expected = "a list of 4 numbers";
            written = list && n.size() == 4 &&
                      material.SetVariable(key, Math::Vector4f{f(0), f(1), f(2), f(3)});
            break;
        case kTypeMatrix:
            expected = "a list of 16 numbers (row by row)";
            if (list && n.size() == 16)
            {
                Math::Matrix4f matrix;
                for (size_t i = 0; i < 16; ++i)
                {
                    matrix.m[i / 4][i % 4] = f(i);
                }
                written = material.SetVariable(key, matrix);
            }
            break;
        case kTypeBool:
            expected = "true or false";
            written = value.kind == VariableDescription::Kind::Boolean &&
                      material.SetVariable(key, value.boolean);
            break;
        default:
            expected = "nothing (its type holds no value)";
            break;
    }
    if (!written)
    {
        error = "variable '" + value.name + "' must be " + expected;
    }
    return written;
}

std::unique_ptr<ra::Material> MakeMaterial(const MaterialDescription& description,
                                           std::string& error)
{
    auto material =
        std::make_unique<ra::Material>(description.name.c_str(), description.shader.c_str());
    if (material->GetShader() == nullptr)
    {
        error = "no shader named '" + description.shader + "'";
        return nullptr;
    }
    for (const auto& [variable, textureName] : description.textures)
    {
        const pm::ShaderDatabase::VariableList::Variable* found =
            material->GetVariables().FindVariable(Key(variable));
        if (found == nullptr || found->typeCode != kTypeTexture)
        {
            error =
                "shader '" + description.shader + "' has no texture variable '" + variable + "'";
            return nullptr;
        }
        const Inv::RefBase texture(Inv::Warehouse::Instance().GetResource(
            textureName.c_str(), ra::TextureSetTypeInfo::Instance(),
            Inv::Warehouse::kGetImmediate));
        if (!texture.IsValid() || texture.IsDefault())
        {
            error = "texture '" + variable + "': the texture set '";
            error += textureName;
            error += "' does not load (no .dds, .tga or .png of that name under the data root)";
            return nullptr;
        }
        material->SetTexture(Key(variable), texture);
    }
    for (const VariableDescription& value : description.variables)
    {
        if (!SetVariable(*material, value, error))
        {
            return nullptr;
        }
    }
    return material;
}

// Position, normal and one UV set, interleaved in that order.
std::unique_ptr<pm::VertexBuffer> MakeVertexSet(const ShapeGeometry& geometry)
{
    const std::vector<pm::VertexElement> elements = {
        {pm::kElementPosition, pm::kDataFloat3, 0},
        {pm::kElementNormal, pm::kDataFloat3, 0},
        {pm::kElementTexCoord0, pm::kDataFloat2, 0},
    };
    auto vertices =
        pm::VertexBuffer::Create(elements, static_cast<int32_t>(geometry.positions.size()));
    pm::Texture::LockResult lock;
    if (vertices == nullptr || !vertices->LockAll(lock))
    {
        return nullptr;
    }
    const size_t stride = static_cast<size_t>(vertices->GetStride());
    const auto offset = [&](int32_t kind)
    { return static_cast<size_t>(vertices->GetElementOffset(kind, 0)); };
    uint8_t* bytes = static_cast<uint8_t*>(lock.data);
    for (size_t i = 0; i < geometry.positions.size(); ++i)
    {
        uint8_t* vertex = bytes + i * stride;
        const float position[3] = {geometry.positions[i].x, geometry.positions[i].y,
                                   geometry.positions[i].z};
        const float normal[3] = {geometry.normals[i].x, geometry.normals[i].y,
                                 geometry.normals[i].z};
        const float uv[2] = {geometry.uvs[i].x, geometry.uvs[i].y};
        std::memcpy(vertex + offset(pm::kElementPosition), position, sizeof position);
        std::memcpy(vertex + offset(pm::kElementNormal), normal, sizeof normal);
        std::memcpy(vertex + offset(pm::kElementTexCoord0), uv, sizeof uv);
    }
    vertices->Unlock();
    return vertices;
}

std::unique_ptr<pm::IndexBuffer> MakeIndexSet(const ShapeGeometry& geometry)
{
    auto indices = pm::IndexBuffer::Create(static_cast<int32_t>(geometry.indices.size()));
    pm::Texture::LockResult lock;
    if (indices == nullptr || !indices->Lock(lock))
    {
        return nullptr;
    }
    std::memcpy(lock.data, geometry.indices.data(), geometry.indices.size() * sizeof(uint16_t));
    indices->Unlock();
    return indices;
}

// The box that holds every position, axis-aligned.
Math::OBBf BoundsOf(const ShapeGeometry& geometry)
{
    Math::Vector3f low = geometry.positions.front();
    Math::Vector3f high = low;
    for (const Math::Vector3f& p : geometry.positions)
    {
        low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    }
    Math::OBBf box;
    box.centre = {0.5f * (low.x + high.x), 0.5f * (low.y + high.y), 0.5f * (low.z + high.z)};
    box.extents[0] = 0.5f * (high.x - low.x);
    box.extents[1] = 0.5f * (high.y - low.y);
    box.extents[2] = 0.5f * (high.z - low.z);
    return box;
}

std::unique_ptr<ra::TriangleMesh> MakePart(const std::string& name, const ShapeDescription& shape,
                                           ra::Material* material, std::string& error)
{
    const ShapeGeometry geometry = BuildShape(shape);
    auto mesh = std::make_unique<ra::TriangleMesh>();
    mesh->SetName(name.c_str());
    auto vertices = MakeVertexSet(geometry);
    auto indices = MakeIndexSet(geometry);
    if (vertices == nullptr || indices == nullptr)
    {
        error = "shape '" + shape.name + "': its vertex or index set cannot be made";
        return nullptr;
    }
    mesh->SetVertexSet(std::move(vertices));
    mesh->SetIndexSet(std::move(indices));
    mesh->SetMaterial(0, material);
    mesh->GetMeshBounds().Set(BoundsOf(geometry));
    return mesh;
}

ra::CustomAttribute MakeAttribute(const AttributeDescription& description)
{
    std::string lower = description.name;
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    ra::CustomAttribute attribute;
    attribute.name = Key(lower);
    const auto f = [&](size_t i) { return static_cast<float>(description.numbers[i]); };
    switch (description.type)
    {
        case AttributeDescription::Type::Int:
            attribute.SetInt(static_cast<int32_t>(description.numbers[0]));
            break;
        case AttributeDescription::Type::Float:
            attribute.SetFloat(f(0));
            break;
        case AttributeDescription::Type::Bool:
            attribute.SetBool(description.boolean);
            break;
        case AttributeDescription::Type::Text:
            attribute.SetKey(Key(description.text));
            break;
        case AttributeDescription::Type::Vector2:
            attribute.SetVector2({f(0), f(1)});
            break;
        case AttributeDescription::Type::Vector3:
            attribute.SetVector3({f(0), f(1), f(2)});
            break;
        case AttributeDescription::Type::Vector4:
            attribute.SetVector4({f(0), f(1), f(2), f(3)});
            break;
    }
    return attribute;
}

bool Build(const ModelDescription& model, std::vector<uint8_t>& bytes, std::string& error)
{
    std::vector<std::unique_ptr<ra::Material>> materials;
    for (const MaterialDescription& description : model.materials)
    {
        std::string why;
        materials.push_back(MakeMaterial(description, why));
        if (materials.back() == nullptr)
        {
            error = "material '" + description.name + "': " + why;
            return false;
        }
    }
    const auto materialNamed = [&](const std::string& name)
    {
        const size_t index = static_cast<size_t>(model.FindMaterial(name) - model.materials.data());
        return materials[index].get();
    };

    ra::MeshModelGroup levels;
    levels.SetName((model.GetShortName() + "_levels").c_str());
    for (size_t level = 0; level < model.levels.size(); ++level)
    {
        const GroupDescription& group = *model.FindGroup(model.levels[level]);
        auto meshModel = std::make_unique<ra::MeshModel>();
        meshModel->SetName(group.name.c_str());
        meshModel->SetDetailLevel(static_cast<int32_t>(level));
        for (const PartDescription& part : group.parts)
        {
            std::string why;
            auto mesh = MakePart(group.name + "_" + part.shape, *model.FindShape(part.shape),
                                 materialNamed(part.material), why);
            if (mesh == nullptr)
            {
                error = "group '" + group.name + "': " + why;
                return false;
            }
            meshModel->AddSubMesh(std::move(mesh));
        }
        levels.AddModel(std::move(meshModel));
    }
    ra::MeshGroup mainGroup;
    mainGroup.SetName(model.GetShortName().c_str());
    mainGroup.AddNode(model.GetShortName(), &levels);

    ra::CustomAttributeList attributes;
    for (const AttributeDescription& attribute : model.attributes)
    {
        attributes.push_back(MakeAttribute(attribute));
    }
    ra::ModelFileContents contents;
    contents.name = model.GetModelName();
    for (const auto& material : materials)
    {
        contents.materials.push_back(material.get());
    }
    contents.mainMesh = &mainGroup;
    contents.attributes = &attributes;

    fs::RamStream stream;
    if (!stream.Open(0))
    {
        error = "no memory for the file";
        return false;
    }
    {
        fs::Chunky writer(stream);
        ra::WriteModelFile(writer, contents);
    }
    bytes.assign(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength());
    return true;
}
}  // namespace

bool BuildModelFile(const ModelDescription& model, std::vector<uint8_t>& bytes, std::string& error)
{
    std::string why;
    bool built = false;
    try
    {
        built = Build(model, bytes, why);
    }
    catch (const std::exception& failure)
    {
        why = failure.what();
    }
    if (!built)
    {
        error = "model '" + model.name + "': " + why;
    }
    return built;
}

bool WriteModel(const std::string& root, const ModelDescription& model, std::string& error)
{
    std::vector<uint8_t> bytes;
    if (!BuildModelFile(model, bytes, error))
    {
        return false;
    }
    const std::filesystem::path target = std::filesystem::path(root) / model.GetFileName();
    std::error_code folderError;
    std::filesystem::create_directories(target.parent_path(), folderError);
    const std::string_view data(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::string writeError;
    if (folderError || !util::WriteFileReplacing(target.string(), data, writeError))
    {
        error = target.string() + ": " + (folderError ? folderError.message() : writeError);
        return false;
    }
    return true;
}
}  // namespace modelmake
