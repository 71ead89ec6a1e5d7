/*
 * Turns a shader manifest into Shader objects and gives simple shaders a typed buffer for their
 * variables. ShaderDatabase builds each shader with its techniques and a VariableList, which keeps
 * one layout and one block of default bytes per mode. The shaders are sorted by name key for
 * FindShader's binary search, and replacing or unloading the set destroys them, so pointers to
 * them do not outlive it. SimpleShader copies the per-instance defaults into its own buffer, and
 * SetVariable then overwrites single variables by name.
 */
#include "engine/prismel/shader.h"

#include <algorithm>
#include <cstring>

#include "engine/debug/trace.h"
#include "engine/prismel/device.h"
#include "engine/prismel/shadermanifest.h"

namespace pm
{
namespace
{
// Returned by reference from GetLayout for a mode that is neither per-material nor per-instance.
const RunTimeStruct::Layout kEmptyLayout;

Dictionary::Key KeyOf(std::string_view text)
{
    return Dictionary::Instance().GetKey(text);
}

// Writes one element of type T into the shader's variable, or traces the unknown name.
template <typename T>
bool WriteVariable(Dictionary::Key name, SimpleShader& shader, const RunTimeStruct::TypeInfo* type,
                   const T& value)
{
    void* at = shader.GetDataBuffer().GetVoidPtr(RunTimeStruct::Ref(name, 1, type));
    if (at == nullptr)
    {
        dbTracef("pm::SimpleShader::SetVariable( \"%s\", T ) uses unknown variable.",
                 Dictionary::Instance().GetString(name));
        return false;
    }
    // The type's size in a buffer; T is the value's own type of that size.
    std::memcpy(at, &value, type->size);
    return true;
}
}  // namespace

// Variable lists

const char* ShaderDatabase::VariableList::Variable::GetName() const
{
    return Dictionary::Instance().GetString(name);
}

uint32_t ShaderDatabase::VariableList::Variable::GetSizeInBytes() const
{
    // Codes without type info, such as 2, 6 and 7, take no bytes.
    const RunTimeStruct::TypeInfo* type = TypeInfoOfCode(typeCode);
    return type == nullptr ? 0u : type->size * static_cast<uint32_t>(count);
}

bool ShaderDatabase::VariableList::AddVariable(const Variable& variable,
                                               std::span<const float> defaultValue)
{
    // Refuses before changing anything. The mode test also guards the array index used below, and
    // default values must match the component count exactly: type code 4 takes 3 floats or none,
    // and a texture, with 0 components, takes no default.
    if (!variable.name.IsValid() || FindVariable(variable.name) != nullptr ||
        variable.typeCode < 0 || variable.typeCode > 10 ||
        (variable.mode != Shader::kPerMaterial && variable.mode != Shader::kPerInstance) ||
        variable.count < 1 ||
        static_cast<uint32_t>(variable.count) > RunTimeStruct::Layout::kMaxCount ||
        (!defaultValue.empty() && defaultValue.size() != ComponentsOfCode(variable.typeCode)))
    {
        return false;
    }
    const RunTimeStruct::TypeInfo* type = TypeInfoOfCode(variable.typeCode);
    RunTimeStruct::Layout& layout = m_layouts[variable.mode];
    // A code within 0 to 10 but without type info is listed as a variable yet gets no place in the
    // buffer. When the layout refuses a member, the return comes before push_back, so the variable
    // is not listed.
    if (type != nullptr &&
        !layout.AddMember(variable.name, type, static_cast<uint32_t>(variable.count)))
    {
        return false;
    }
    m_variables.push_back(variable);
    std::vector<uint8_t>& defaults = m_defaults[variable.mode];
    // Grown to the layout's new size with zero bytes, so a variable without default values starts
    // as zeros.
    defaults.resize(layout.GetSize(), 0);
    if (type != nullptr && !defaultValue.empty())
    {
        const RunTimeStruct::Layout::Member& member =
            layout.GetMember(static_cast<size_t>(layout.FindMember(variable.name)));
        // An array gets the same default in each element: type code 4 with count 3 and default {1,
        // 0, 0} writes that vector three times, type->size bytes apart.
        for (uint32_t element = 0; element < member.count; ++element)
        {
            uint8_t* at = defaults.data() + member.offset + size_t{element} * type->size;
            if (variable.typeCode == 0)
            {
                // Defaults arrive as floats; the conversion cuts the fraction, so 2.7 is stored as
                // 2.
                const auto value = static_cast<int32_t>(defaultValue[0]);
                std::memcpy(at, &value, sizeof value);
            }
            else if (variable.typeCode == 10)
            {
                *at = defaultValue[0] != 0.0f ? 1 : 0;
            }
            else
            {
                std::memcpy(at, defaultValue.data(), defaultValue.size() * sizeof(float));
            }
        }
    }
    return true;
}

const ShaderDatabase::VariableList::Variable* ShaderDatabase::VariableList::FindVariable(
    Dictionary::Key name) const
{
    const auto found = std::find_if(m_variables.begin(), m_variables.end(),
                                    [name](const Variable& v) { return v.name == name; });
    return found == m_variables.end() ? nullptr : &*found;
}

const RunTimeStruct::Layout& ShaderDatabase::VariableList::GetLayout(int32_t mode) const
{
    return mode == Shader::kPerMaterial || mode == Shader::kPerInstance ? m_layouts[mode]
                                                                        : kEmptyLayout;
}

void ShaderDatabase::VariableList::SetupBuffer(int32_t mode, RunTimeStruct::Buffer& buffer) const
{
    buffer.Setup(GetLayout(mode));
    if (mode == Shader::kPerMaterial || mode == Shader::kPerInstance)
    {
        const std::vector<uint8_t>& defaults = m_defaults[mode];
        // The smaller of the two sizes keeps the copy inside both the defaults and the buffer.
        const size_t bytes = std::min<size_t>(defaults.size(), buffer.GetSize());
        if (bytes > 0)
        {
            std::memcpy(buffer.GetData(), defaults.data(), bytes);
        }
    }
}

// The database

const RunTimeStruct::TypeInfo* ShaderDatabase::TypeInfoOfCode(int32_t typeCode)
{
    // A new code needs an entry here and in ComponentsOfCode, and AddVariable's range of 0 to 10
    // and its default-value branches have to cover it.
    switch (typeCode)
    {
        case 0:
            return RunTimeStruct::GetTypeInfo_int();
        case 1:
            return RunTimeStruct::GetTypeInfo_float();
        case 3:
            return RunTimeStruct::GetTypeInfo_Math_Vector2f();
        case 4:
            return RunTimeStruct::GetTypeInfo_Math_Vector3f();
        case 5:
            return RunTimeStruct::GetTypeInfo_Math_Vector4f();
        case 8:
            return RunTimeStruct::GetTypeInfo_Math_Matrix4f();
        case 9:
            return RunTimeStruct::GetTypeInfo_pm_Texture();
        case 10:
            return RunTimeStruct::GetTypeInfo_bool();
        default:
            return nullptr;
    }
}

uint32_t ShaderDatabase::ComponentsOfCode(int32_t typeCode)
{
    switch (typeCode)
    {
        case 0:
        case 1:
        case 10:
            return 1;
        case 3:
            return 2;
        case 4:
            return 3;
        case 5:
            return 4;
        case 8:
            return 16;
        default:
            return 0;
    }
}

ShaderDatabase& ShaderDatabase::Instance()
{
    static ShaderDatabase database;
    return database;
}

ShaderDatabase::ShaderDatabase() = default;
ShaderDatabase::~ShaderDatabase() = default;

bool ShaderDatabase::LoadOnce(std::string_view shaderFolder)
{
    // Held across the manifest read, so a second thread asking for the same folder waits and then
    // gets the result of the first attempt.
    std::lock_guard<std::mutex> lock(m_mutex);
    // A failed attempt is remembered too: the same folder is not read again until Unload, or until
    // another folder has been tried or assigned in between. After Assign for a folder, LoadOnce
    // for it returns true without reading the manifest.
    if (m_attempted && m_folder == shaderFolder)
    {
        return m_loaded;
    }
    m_attempted = true;
    ShaderManifest manifest;
    if (!ShaderManifest::Load(shaderFolder, manifest))
    {
        m_shaders.clear();
        m_folder = shaderFolder;
        m_loaded = false;
        // The old shaders are gone even though the load failed, so the generation changes here as
        // well.
        ++m_generation;
        return false;
    }
    AssignLocked(manifest, shaderFolder);
    return true;
}

void ShaderDatabase::Assign(const ShaderManifest& manifest, std::string_view shaderFolder)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_attempted = true;
    AssignLocked(manifest, shaderFolder);
}

// Both callers already hold m_mutex, which is not recursive and so must not be locked again in
// here.
void ShaderDatabase::AssignLocked(const ShaderManifest& manifest, std::string_view shaderFolder)
{
    m_shaders.clear();
    for (const ShaderManifest::Entry& entry : manifest.shaders)
    {
        std::vector<Shader::Technique> techniques;
        for (const ShaderManifest::Technique& technique : entry.techniques)
        {
            techniques.push_back({KeyOf(technique.name), technique.vertexFile,
                                  technique.fragmentFile, technique.state, technique.defines});
        }
        VariableList variables;
        for (const ShaderManifest::Variable& variable : entry.variables)
        {
            // The manifest reader checked every variable already.
            variables.AddVariable(
                {KeyOf(variable.name), variable.typeCode, variable.mode, variable.count},
                variable.defaultValue);
        }
        m_shaders.push_back(std::make_unique<Shader>(entry.name, KeyOf(entry.script),
                                                     std::move(techniques), std::move(variables)));
    }
    // FindShader's binary search needs this order. The sort moves only the owning pointers, so the
    // Shader objects keep their addresses.
    std::sort(m_shaders.begin(), m_shaders.end(),
              [](const std::unique_ptr<Shader>& a, const std::unique_ptr<Shader>& b)
              { return a->GetNameKey() < b->GetNameKey(); });
    m_folder = shaderFolder;
    m_loaded = true;
    ++m_generation;
}

void ShaderDatabase::Unload()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_shaders.clear();
    m_folder.clear();
    // Clearing the attempt flag lets the next LoadOnce read the manifest again, even for the same
    // folder.
    m_attempted = false;
    m_loaded = false;
    ++m_generation;
}

bool ShaderDatabase::IsLoaded() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_loaded;
}

const Shader* ShaderDatabase::FindShader(Dictionary::Key name) const
{
    // The search stops at the first key that is not below name, which may belong to another
    // shader, so equality is tested afterwards.
    const auto found =
        std::lower_bound(m_shaders.begin(), m_shaders.end(), name,
                         [](const std::unique_ptr<Shader>& shader, Dictionary::Key key)
                         { return shader->GetNameKey() < key; });
    return found != m_shaders.end() && (*found)->GetNameKey() == name ? found->get() : nullptr;
}

const ShaderDatabase::VariableList& ShaderDatabase::GetScriptVariableList(
    Dictionary::Key scriptKey) const
{
    // Goes through the shaders in name-key order, not manifest order: when several share a script,
    // the first in that order supplies the list. Without a match the caller gets a reference to
    // the empty list.
    for (const auto& shader : m_shaders)
    {
        if (*shader->GetScriptKey() == scriptKey)
        {
            return shader->GetVariables();
        }
    }
    return m_empty;
}

// Shaders

Shader::Shader(std::string name, Dictionary::Key scriptKey, std::vector<Technique> techniques,
               ShaderDatabase::VariableList variables)
    : m_name(std::move(name)),
      m_nameKey(KeyOf(m_name)),
      m_scriptKey(scriptKey),
      m_techniques(std::move(techniques)),
      m_variables(std::move(variables))
{
}

const Shader::Technique* Shader::FindTechnique(Dictionary::Key key) const
{
    const auto found = std::find_if(m_techniques.begin(), m_techniques.end(),
                                    [key](const Technique& t) { return t.key == key; });
    return found == m_techniques.end() ? nullptr : &*found;
}

bool Shader::UsesTexture(Dictionary::Key key) const
{
    const ShaderDatabase::VariableList::Variable* variable = m_variables.FindVariable(key);
    return variable != nullptr && variable->typeCode == 9;
}

// Simple shaders

void SimpleShader::SetShaderName(std::string_view shaderName)
{
    Device* device = Device::Instance();
    m_shader = device != nullptr ? device->GetShader(shaderName) : nullptr;
    if (m_shader != nullptr)
    {
        // Starts from the defaults again, so values set before a change of shader are lost and
        // SetVariable has to come after this call. The layout used holds only per-instance
        // variables.
        m_shader->GetVariables().SetupBuffer(Shader::kPerInstance, m_data);
    }
    else
    {
        m_data.Reset();
    }
}

bool SimpleShader::SetVariable(Dictionary::Key name, SimpleShader& shader, const Texture* texture)
{
    // The pointer itself is copied, not the texture, which therefore has to outlive its use
    // through this variable.
    return WriteVariable(name, shader, RunTimeStruct::GetTypeInfo_pm_Texture(), texture);
}

bool SimpleShader::SetVariable(Dictionary::Key name, SimpleShader& shader, float value)
{
    return WriteVariable(name, shader, RunTimeStruct::GetTypeInfo_float(), value);
}

bool SimpleShader::SetVariable(Dictionary::Key name, SimpleShader& shader, bool value)
{
    // Written as one byte of 0 or 1, the form AddVariable uses for bool defaults.
    const uint8_t byte = value ? 1 : 0;
    return WriteVariable(name, shader, RunTimeStruct::GetTypeInfo_bool(), byte);
}

bool SimpleShader::SetVariable(Dictionary::Key name, SimpleShader& shader,
                               const Math::Vector2f& value)
{
    return WriteVariable(name, shader, RunTimeStruct::GetTypeInfo_Math_Vector2f(), value);
}

bool SimpleShader::SetVariable(Dictionary::Key name, SimpleShader& shader,
                               const Math::Vector4f& value)
{
    return WriteVariable(name, shader, RunTimeStruct::GetTypeInfo_Math_Vector4f(), value);
}
}  // namespace pm
