#pragma once

// Shaders as the shader manifest declares them (shadermanifest.h): a shader has a name, the key
// of its script, techniques (a vertex and a fragment program with their depth, cull and blend
// state) and variables. A variable is per material (mode 0) or per instance (mode 1); the two
// modes are two uniform blocks, "Material" and "Instance", whose layouts the variable list
// gives. Texture variables are samplers bound by name, in declaration order.
//
// The shader database holds every shader of the manifest and the variable list of every
// script. It is loaded at the device's first shader request (again only for a device of another
// shader folder) and then only read: any thread may read it. SimpleShader is a shader with its
// own per-instance values, for drawing screen quads and text.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/vector.h"
#include "engine/util/dictionary.h"
#include "engine/util/runtimestruct.h"

namespace pm
{
class Shader;
class Texture;
struct ShaderManifest;

// The state a technique draws with.
struct TechniqueState
{
    enum class Cull : uint8_t
    {
        kNone,
        kBack,
        kFront,
    };
    enum class Blend : uint8_t
    {
        kOpaque,
        kAlpha,          // source alpha, one minus source alpha
        kAdditive,       // source alpha, one
        kMultiply,       // destination colour, zero: the frame darkened by the source colour
        kPremultiplied,  // one, one minus source alpha: a colour already times its alpha
    };
    bool depthTest = true;
    bool depthWrite = true;
    Cull cull = Cull::kBack;
    Blend blend = Blend::kOpaque;
    bool colourWrite = true;  // false: depth only (shadow and depth passes)
    // 0: the device's stencil state; 1 .. 255: drawn only where the stencil equals it (the
    // stencil colour passes), the stencil kept.
    int32_t stencilEqual = 0;

    friend bool operator==(const TechniqueState&, const TechniqueState&) = default;
};

class ShaderDatabase
{
public:
    // The variables of one shader script, in declaration order.
    class VariableList
    {
    public:
        struct Variable
        {
            Dictionary::Key name;
            int32_t typeCode = 0;  // 0 .. 10 (TypeInfoOfCode)
            int32_t mode = 0;      // Shader::VariableMode
            int32_t count = 1;

            const char* GetName() const;
            // count elements of the type; 0 for a code without a type.
            uint32_t GetSizeInBytes() const;
        };
        using Iterator = std::vector<Variable>::const_iterator;

        // Appends a variable. False, and no change, for an invalid key, a name the list has
        // already, a code outside 0 .. 10, a mode not 0 or 1, a count outside
        // 1 .. Layout::kMaxCount, or a default that is not empty and not ComponentsOfCode
        // values. Codes without a type are kept and have no member. The default (the value of
        // every element; zero when empty) is what SetupBuffer writes.
        bool AddVariable(const Variable& variable, std::span<const float> defaultValue = {});

        Iterator BeginIterator() const { return m_variables.begin(); }
        Iterator EndIterator() const { return m_variables.end(); }
        size_t GetCount() const { return m_variables.size(); }
        // Null when the list has no variable of that key.
        const Variable* FindVariable(Dictionary::Key name) const;
        // The layout of one mode's variables (of a mode other than 0 and 1: an empty layout).
        const RunTimeStruct::Layout& GetLayout(int32_t mode) const;
        // Lays the buffer out for the mode's layout, every value its variable's default.
        void SetupBuffer(int32_t mode, RunTimeStruct::Buffer& buffer) const;
        void SetupBuffer(RunTimeStruct::Buffer& buffer, int32_t mode) const
        {
            SetupBuffer(mode, buffer);
        }

    private:
        std::vector<Variable> m_variables;
        RunTimeStruct::Layout m_layouts[2];
        std::vector<uint8_t> m_defaults[2];  // a buffer of each layout holding the defaults
    };

    // The type of a variable type code: 0 int, 1 float, 3 Vector2f, 4 Vector3f, 5 Vector4f,
    // 8 Matrix4f, 9 texture, 10 bool; null for 2, 6, 7 and other codes.
    static const RunTimeStruct::TypeInfo* TypeInfoOfCode(int32_t typeCode);
    // The numbers one element of the type holds (a default gives that many): 1 for int, float
    // and bool, 2, 3 and 4 for the vectors, 16 for the matrix; 0 for textures and codes
    // without a type.
    static uint32_t ComponentsOfCode(int32_t typeCode);

    // The process-wide database (made empty on first use).
    static ShaderDatabase& Instance();

    ShaderDatabase();
    ~ShaderDatabase();
    ShaderDatabase(const ShaderDatabase&) = delete;
    ShaderDatabase& operator=(const ShaderDatabase&) = delete;

    // Loads "<folder>/shaders.lua" unless it was loaded (or failed to load) from that folder
    // already; false (with a trace) when it cannot be read or is malformed. A failed load is
    // not retried until Unload or another folder.
    bool LoadOnce(std::string_view shaderFolder);
    // Replaces the contents with a manifest's shaders (tests, the loader above).
    void Assign(const ShaderManifest& manifest, std::string_view shaderFolder);
    // Forgets every shader (pointers handed out become invalid).
    void Unload();
    bool IsLoaded() const;
    // Raised by every Assign and Unload: what was made from earlier shaders is stale.
    uint32_t GetGeneration() const { return m_generation.load(); }

    // Null when no shader has that name.
    const Shader* FindShader(Dictionary::Key name) const;
    // The variable list of a script key; an empty list for a key no shader has.
    const VariableList& GetScriptVariableList(Dictionary::Key scriptKey) const;
    // "<folder>/<file>" for a program file of the manifest.
    const std::string& GetFolder() const { return m_folder; }

private:
    void AssignLocked(const ShaderManifest& manifest, std::string_view shaderFolder);

    mutable std::mutex m_mutex;  // guards the load; readers see a complete database
    bool m_attempted = false;
    std::atomic<uint32_t> m_generation{0};
    bool m_loaded = false;
    std::string m_folder;
    std::vector<std::unique_ptr<Shader>> m_shaders;  // sorted by name key
    VariableList m_empty;
};

class Shader
{
public:
    enum VariableMode : int32_t
    {
        kPerMaterial = 0,
        kPerInstance = 1,
    };

    struct Technique
    {
        Dictionary::Key key;
        std::string vertexFile;  // relative to the shader folder
        std::string fragmentFile;
        TechniqueState state;
        // Names defined (as 1) after the #version line of both programs: one script drawn in
        // several variants.
        std::vector<std::string> defines{};
    };

    const std::string& GetName() const { return m_name; }
    const char* GetNameString() const { return m_name.c_str(); }
    Dictionary::Key GetNameKey() const { return m_nameKey; }
    const Dictionary::Key* GetScriptKey() const { return &m_scriptKey; }
    const ShaderDatabase::VariableList& GetVariables() const { return m_variables; }
    const std::vector<Technique>& GetTechniques() const { return m_techniques; }
    // Null when the shader has no technique of that key.
    const Technique* FindTechnique(Dictionary::Key key) const;
    // Whether the shader has a texture variable of that key.
    bool UsesTexture(Dictionary::Key key) const;

    Shader(std::string name, Dictionary::Key scriptKey, std::vector<Technique> techniques,
           ShaderDatabase::VariableList variables);

private:
    std::string m_name;
    Dictionary::Key m_nameKey;
    Dictionary::Key m_scriptKey;
    std::vector<Technique> m_techniques;
    ShaderDatabase::VariableList m_variables;
};

// A shader found by name with a buffer of its per-instance values.
class SimpleShader
{
public:
    SimpleShader() = default;
    explicit SimpleShader(std::string_view shaderName) { SetShaderName(shaderName); }

    // Finds the shader through the running device (none without one) and lays the data buffer
    // out for its per-instance variables; without the shader the buffer is not set up.
    void SetShaderName(std::string_view shaderName);
    const Shader* GetShader() const { return m_shader; }
    RunTimeStruct::Buffer& GetDataBuffer() { return m_data; }
    const RunTimeStruct::Buffer& GetDataBuffer() const { return m_data; }

    // Writes the value into the shader's variable of that name and type (one element). An
    // unknown variable leaves the shader unchanged and traces
    // pm::SimpleShader::SetVariable( "<name>", T ) uses unknown variable.
    static bool SetVariable(Dictionary::Key name, SimpleShader& shader, const Texture* texture);
    static bool SetVariable(Dictionary::Key name, SimpleShader& shader, float value);
    static bool SetVariable(Dictionary::Key name, SimpleShader& shader, bool value);
    static bool SetVariable(Dictionary::Key name, SimpleShader& shader,
                            const Math::Vector2f& value);
    static bool SetVariable(Dictionary::Key name, SimpleShader& shader,
                            const Math::Vector4f& value);

private:
    const Shader* m_shader = nullptr;
    RunTimeStruct::Buffer m_data;
};
}  // namespace pm
