#include "engine/prismel/gl/glprogram.h"

#include <cstring>
#include <map>
#include <string_view>
#include <utility>

#include "engine/debug/trace.h"
#include "engine/prismel/gl/glcontext.h"
#include "engine/prismel/gl/glheaders.h"
#include "engine/prismel/shader.h"
#include "engine/prismel/shaderglobals.h"
#include "engine/prismel/shadermanifest.h"
#include "engine/prismel/texture.h"
#include "engine/velloc/vellocfile.h"

namespace pm::gl
{
namespace
{
constexpr size_t kMaxProgramFileBytes = size_t{256} << 10;
constexpr int32_t kTextureTypeCode = 9;
constexpr const char* kBlockNames[2] = {"Material", "Instance"};
// The blocks of the shader's variables (by mode), then the object blocks bound whole.
constexpr GLuint kBlockBindings[4] = {kMaterialBinding, kInstanceBinding, kPaletteBinding,
                                      kLightingBinding};
constexpr const char* kObjectBlockNames[2] = {"Palette", "Lighting"};

// A uniform of the default block that is a global shader variable (shaderglobals.h): its
// value is uploaded at each bind; a texture takes the unit after the shader's own.
struct GlobalUniform
{
    std::string name;
    GLint location = -1;
    int32_t type = 0;
    bool shadowSampler = false;
};

struct Program
{
    GLuint name = 0;  // 0: failed (traced once)
    std::vector<GlobalUniform> globals;
    bool paletteStorage = false;   // reads the palette as the storage block "Palette"
    bool paletteUniform = false;   // reads it as the uniform block "Palette"
    bool lightingUniform = false;  // reads the uniform block "Lighting"
};

// What the last binds left bound, while the binding epoch they saw holds: a bind like the one
// before sets nothing again. Zero and empty stand for not known.
struct Bound
{
    uint32_t epoch = 0;
    GLuint program = 0;
    bool stateKnown = false;
    TechniqueState state;
    GLuint blocks[4] = {0, 0, 0, 0};
    GLuint paletteStorage = 0;
    std::vector<GLuint> textures;  // by unit
};

// Programs by (shader name, technique), made under one context and one shader database.
struct Cache
{
    std::map<std::pair<uint32_t, uint32_t>, Program> programs;
    uint32_t contextGeneration = 0;
    uint32_t databaseGeneration = 0;
    GLuint blocks[4] = {0, 0, 0, 0};      // uniform buffers of kBlockBindings' blocks
    std::vector<uint8_t> blockValues[4];  // what each holds
    GLuint white = 0;                     // 1 x 1 white: a texture variable without a texture
    GLuint depthOne = 0;                  // 1 x 1 depth 1: a shadow sampler without a texture
    GLuint palette = 0;                   // storage buffer of the draws' palettes
    std::vector<uint8_t> paletteValues;   // what it holds
    GLuint identityPalette = 0;           // one bone, the identity: a draw without a palette
    const Program* current = nullptr;     // of the last BindTechnique
    std::vector<uint8_t> scratch;
    std::vector<GLuint> textures;  // the names a bind puts on the units
    Bound bound;
    std::string lastError;
};

// False during a depth pre-pass: no technique writes colour.
bool g_colourWritesAllowed = true;
// The device's stencil state: what techniques without their own draw with.
StencilState g_deviceStencil;

GLenum CompareOf(int32_t compare)
{
    constexpr GLenum kCompares[8] = {GL_NEVER,   GL_LESS,     GL_EQUAL,  GL_LEQUAL,
                                     GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return compare >= 0 && compare < 8 ? kCompares[compare] : GL_ALWAYS;
}

GLenum StencilOpOf(int32_t op)
{
    constexpr GLenum kOps[6] = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT};
    return op >= 0 && op < 6 ? kOps[op] : GL_KEEP;
}

void ApplyStencil(const StencilState& stencil)
{
    if (stencil.enabled)
    {
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(CompareOf(stencil.compare), static_cast<GLint>(stencil.reference),
                      stencil.readMask);
        glStencilMask(stencil.writeMask);
        glStencilOp(StencilOpOf(stencil.failOp), StencilOpOf(stencil.depthFailOp),
                    StencilOpOf(stencil.passOp));
    }
    else
    {
        glDisable(GL_STENCIL_TEST);
    }
}

Cache& TheCache()
{
    static Cache cache;
    return cache;
}

void DeleteNames(Cache& cache)
{
    for (auto& [key, program] : cache.programs)
    {
        if (program.name != 0)
        {
            glDeleteProgram(program.name);
        }
    }
    glDeleteBuffers(4, cache.blocks);
    glDeleteBuffers(1, &cache.palette);
    glDeleteBuffers(1, &cache.identityPalette);
    glDeleteTextures(1, &cache.white);
    glDeleteTextures(1, &cache.depthOne);
}

void Forget(Cache& cache)
{
    cache.programs.clear();
    for (int block = 0; block < 4; ++block)
    {
        cache.blocks[block] = 0;
        cache.blockValues[block].clear();
    }
    cache.white = 0;
    cache.depthOne = 0;
    cache.palette = 0;
    cache.paletteValues.clear();
    cache.identityPalette = 0;
    cache.current = nullptr;
    ForgetBindings();
}

// Drops what belongs to a context or a database that has gone.
void Refresh(Cache& cache)
{
    const uint32_t context = GetContextGeneration();
    const uint32_t database = ShaderDatabase::Instance().GetGeneration();
    if (cache.contextGeneration != context)
    {
        Forget(cache);  // the names went with their context
        cache.contextGeneration = context;
    }
    if (cache.databaseGeneration != database)
    {
        for (auto& [key, program] : cache.programs)
        {
            if (program.name != 0)
            {
                glDeleteProgram(program.name);
            }
        }
        cache.programs.clear();
        cache.current = nullptr;
        cache.databaseGeneration = database;
        ForgetBindings();
    }
}

GLenum GLTypeOfCode(int32_t typeCode)
{
    switch (typeCode)
    {
        case 0:
            return GL_INT;
        case 1:
            return GL_FLOAT;
        case 3:
            return GL_FLOAT_VEC2;
        case 4:
            return GL_FLOAT_VEC3;
        case 5:
            return GL_FLOAT_VEC4;
        case 8:
            return GL_FLOAT_MAT4;
        case 9:
            return GL_SAMPLER_2D;
        case 10:
            return GL_BOOL;
        default:
            return GL_NONE;
    }
}

bool CompileStage(GLenum stage, const std::string& folder, const std::string& file,
                  const std::vector<std::string>& defines, GLuint& out, std::string& error)
{
    const std::string path = folder + "/" + file;
    std::string raw;
    if (!velloc::ReadSourceFile(path, kMaxProgramFileBytes, raw, error))
    {
        return false;
    }
    // Shared files of the folder (`#include "name"`) are expanded before GL sees the source.
    const auto readInclude =
        [&folder](const std::string& name, std::string& text, std::string& readError)
    { return velloc::ReadSourceFile(folder + "/" + name, kMaxProgramFileBytes, text, readError); };
    std::string source;
    if (!ShaderManifest::ExpandIncludes(file, raw, readInclude, source, error))
    {
        error = path + ": " + error;
        return false;
    }
    // The technique's defines follow the #version line (which must stay first).
    if (!defines.empty())
    {
        std::string lines;
        for (const std::string& name : defines) lines += "#define " + name + " 1\n";
        size_t insertAt = 0;
        if (source.rfind("#version", 0) == 0)
        {
            const size_t newline = source.find('\n');
            if (newline == std::string::npos)
            {
                lines.insert(0, "\n");
            }
            insertAt = newline == std::string::npos ? source.size() : newline + 1;
        }
        source.insert(insertAt, lines);
    }
    const GLuint shader = glCreateShader(stage);
    const char* text = source.c_str();
    const GLint length = static_cast<GLint>(source.size());
    glShaderSource(shader, 1, &text, &length);
    glCompileShader(shader);
    GLint compiled = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled != GL_TRUE)
    {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
        error = path + " does not compile: " + log;
        glDeleteShader(shader);
        return false;
    }
    out = shader;
    return true;
}

// Checks the linked program against the shader's variables: every variable of a block is a
// member of its block at the layout's std140 offset and stride, with its GL type and count;
// every texture variable is a sampler; the program has no uniform the shader does not declare
// (the transform block aside). Notes how the program reads the palette.
bool CheckInterface(GLuint program, const Shader& shader, Program& record, std::string& error)
{
    const ShaderDatabase::VariableList& variables = shader.GetVariables();
    GLint blockIndex[2];
    for (int mode = 0; mode < 2; ++mode)
    {
        blockIndex[mode] = static_cast<GLint>(
            glGetProgramResourceIndex(program, GL_UNIFORM_BLOCK, kBlockNames[mode]));
        const uint32_t size = variables.GetLayout(mode).GetStd140Size();
        if (blockIndex[mode] == static_cast<GLint>(GL_INVALID_INDEX))
        {
            // A block with no variable a stage reads may be left out by the linker.
            continue;
        }
        const GLenum property = GL_BUFFER_DATA_SIZE;
        GLint dataSize = 0;
        glGetProgramResourceiv(program, GL_UNIFORM_BLOCK, static_cast<GLuint>(blockIndex[mode]), 1,
                               &property, 1, nullptr, &dataSize);
        if (static_cast<uint32_t>(dataSize) != size)
        {
            error = std::string("the block ") + kBlockNames[mode] + " holds " +
                    std::to_string(dataSize) + " bytes, the variables " + std::to_string(size);
            return false;
        }
        glUniformBlockBinding(program, static_cast<GLuint>(blockIndex[mode]), kBlockBindings[mode]);
    }
    const GLint transform =
        static_cast<GLint>(glGetProgramResourceIndex(program, GL_UNIFORM_BLOCK, "Transform"));
    if (transform != static_cast<GLint>(GL_INVALID_INDEX))
    {
        glUniformBlockBinding(program, static_cast<GLuint>(transform), kTransformBinding);
    }
    // The object blocks are laid out by their own buffers: their members are not checked.
    GLint objectBlocks[2];
    for (int block = 0; block < 2; ++block)
    {
        objectBlocks[block] = static_cast<GLint>(
            glGetProgramResourceIndex(program, GL_UNIFORM_BLOCK, kObjectBlockNames[block]));
        if (objectBlocks[block] != static_cast<GLint>(GL_INVALID_INDEX))
        {
            glUniformBlockBinding(program, static_cast<GLuint>(objectBlocks[block]),
                                  kBlockBindings[2 + block]);
        }
    }
    record.paletteUniform = objectBlocks[0] != static_cast<GLint>(GL_INVALID_INDEX);
    record.lightingUniform = objectBlocks[1] != static_cast<GLint>(GL_INVALID_INDEX);
    const GLuint paletteStorage =
        glGetProgramResourceIndex(program, GL_SHADER_STORAGE_BLOCK, kObjectBlockNames[0]);
    record.paletteStorage = paletteStorage != GL_INVALID_INDEX;
    if (record.paletteStorage)
    {
        glShaderStorageBlockBinding(program, paletteStorage, kPaletteBinding);
    }

    GLint uniforms = 0;
    glGetProgramInterfaceiv(program, GL_UNIFORM, GL_ACTIVE_RESOURCES, &uniforms);
    for (GLint i = 0; i < uniforms; ++i)
    {
        const GLenum properties[] = {GL_BLOCK_INDEX, GL_TYPE,         GL_OFFSET,
                                     GL_ARRAY_SIZE,  GL_ARRAY_STRIDE, GL_LOCATION};
        GLint values[6] = {};
        glGetProgramResourceiv(program, GL_UNIFORM, static_cast<GLuint>(i), 6, properties, 6,
                               nullptr, values);
        char nameBuffer[256] = {};
        glGetProgramResourceName(program, GL_UNIFORM, static_cast<GLuint>(i), sizeof(nameBuffer),
                                 nullptr, nameBuffer);
        if (values[0] >= 0 && (values[0] == transform || values[0] == objectBlocks[0] ||
                               values[0] == objectBlocks[1]))
        {
            continue;
        }
        std::string_view name(nameBuffer);
        if (name.ends_with("[0]"))
        {
            name.remove_suffix(3);
        }
        Dictionary::Key key;
        const ShaderDatabase::VariableList::Variable* variable =
            Dictionary::Instance().FindKey(name, key) ? variables.FindVariable(key) : nullptr;
        if (variable == nullptr)
        {
            const ShaderGlobals::Entry* global = ShaderGlobals::Find(name);
            const GLenum type = static_cast<GLenum>(values[1]);
            const bool shadowSampler = type == GL_SAMPLER_2D_SHADOW;
            if (global != nullptr && values[0] < 0 && values[3] == 1 &&
                (GLTypeOfCode(global->type) == type ||
                 (shadowSampler && global->type == kTextureTypeCode)))
            {
                record.globals.push_back(
                    {std::string(name), values[5], global->type, shadowSampler});
                continue;
            }
            error = "the uniform " + std::string(nameBuffer) +
                    " is not a declared variable (nor a global of its type)";
            return false;
        }
        const bool isTexture = variable->typeCode == kTextureTypeCode;
        const GLint expectedBlock = isTexture ? -1 : blockIndex[variable->mode];
        const GLenum expectedType = GLTypeOfCode(variable->typeCode);
        // A texture variable may be sampled with compare mode (a depth texture).
        const bool typeMatches =
            static_cast<GLenum>(values[1]) == expectedType ||
            (isTexture && static_cast<GLenum>(values[1]) == GL_SAMPLER_2D_SHADOW);
        bool matches = values[0] == expectedBlock && typeMatches && values[3] == variable->count;
        if (matches && !isTexture)
        {
            const RunTimeStruct::Layout& layout = variables.GetLayout(variable->mode);
            const RunTimeStruct::Layout::Member& member =
                layout.GetMember(static_cast<size_t>(layout.FindMember(key)));
            matches =
                static_cast<uint32_t>(values[2]) == member.std140Offset &&
                (variable->count == 1 || static_cast<uint32_t>(values[4]) == member.std140Stride);
        }
        if (!matches)
        {
            error = "the uniform " + std::string(nameBuffer) +
                    " does not match the declared variable (block, type, count, offset)";
            return false;
        }
    }
    // Texture units in declaration order.
    GLint unit = 0;
    for (auto it = variables.BeginIterator(); it != variables.EndIterator(); ++it)
    {
        if (it->typeCode == kTextureTypeCode)
        {
            const GLint location = glGetUniformLocation(program, it->GetName());
            if (location >= 0)
            {
                glProgramUniform1i(program, location, unit);
            }
            ++unit;
        }
    }
    for (const GlobalUniform& global : record.globals)
    {
        if (global.type == kTextureTypeCode)
        {
            glProgramUniform1i(program, global.location, unit++);
        }
    }
    return true;
}

// Compiles, links and checks the technique's program into `record` (its name 0 on failure).
void MakeProgram(const Shader& shader, const Shader::Technique& technique, Program& record,
                 std::string& error)
{
    const std::string& folder = ShaderDatabase::Instance().GetFolder();
    if (!ShaderManifest::IsValidFileName(technique.vertexFile) ||
        !ShaderManifest::IsValidFileName(technique.fragmentFile))
    {
        error = "a program file name is not a plain file name";
        return;
    }
    GLuint vertex = 0;
    GLuint fragment = 0;
    if (!CompileStage(GL_VERTEX_SHADER, folder, technique.vertexFile, technique.defines, vertex,
                      error) ||
        !CompileStage(GL_FRAGMENT_SHADER, folder, technique.fragmentFile, technique.defines,
                      fragment, error))
    {
        glDeleteShader(vertex);
        return;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    glDetachShader(program, vertex);
    glDetachShader(program, fragment);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint linked = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE)
    {
        char log[1024] = {};
        glGetProgramInfoLog(program, sizeof(log), nullptr, log);
        error = std::string("does not link: ") + log;
        glDeleteProgram(program);
        return;
    }
    if (!CheckInterface(program, shader, record, error))
    {
        glDeleteProgram(program);
        return;
    }
    record.name = program;
}

const Program& FindProgram(Cache& cache, const Shader& shader, Dictionary::Key techniqueKey)
{
    Refresh(cache);
    const auto key = std::make_pair(shader.GetNameKey().GetValue(), techniqueKey.GetValue());
    const auto found = cache.programs.find(key);
    if (found != cache.programs.end())
    {
        return found->second;
    }
    const Shader::Technique* technique = shader.FindTechnique(techniqueKey);
    std::string error = "has no such technique";
    Program record;
    if (technique != nullptr)
    {
        MakeProgram(shader, *technique, record, error);
    }
    if (record.name == 0)
    {
        cache.lastError = error;
        dbTracef("PRISMEL -- shader %s, technique %s: %s", shader.GetNameString(),
                 Dictionary::Instance().GetString(techniqueKey), error.c_str());
    }
    CheckErrors("program set-up");
    return cache.programs[key] = record;
}

void SetState(const TechniqueState& state)
{
    if (state.stencilEqual != 0)
    {
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(GL_EQUAL, state.stencilEqual, 0xFFu);
        glStencilMask(0u);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    }
    else
    {
        ApplyStencil(g_deviceStencil);
    }
    if (state.depthTest)
    {
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
    }
    else
    {
        glDisable(GL_DEPTH_TEST);
    }
    glDepthMask(state.depthWrite ? GL_TRUE : GL_FALSE);
    const GLboolean colour = state.colourWrite && g_colourWritesAllowed ? GL_TRUE : GL_FALSE;
    glColorMask(colour, colour, colour, colour);
    if (state.cull == TechniqueState::Cull::kNone)
    {
        glDisable(GL_CULL_FACE);
    }
    else
    {
        glEnable(GL_CULL_FACE);
        glCullFace(state.cull == TechniqueState::Cull::kBack ? GL_BACK : GL_FRONT);
    }
    switch (state.blend)
    {
        case TechniqueState::Blend::kOpaque:
            glDisable(GL_BLEND);
            break;
        case TechniqueState::Blend::kAlpha:
            glEnable(GL_BLEND);
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
                                GL_ONE_MINUS_SRC_ALPHA);
            break;
        case TechniqueState::Blend::kAdditive:
            glEnable(GL_BLEND);
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
            break;
        case TechniqueState::Blend::kMultiply:
            glEnable(GL_BLEND);
            glBlendFunc(GL_DST_COLOR, GL_ZERO);
            break;
        case TechniqueState::Blend::kPremultiplied:
            glEnable(GL_BLEND);
            glBlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            break;
    }
}

void SendBlock(Cache& cache, int mode);

// Uploads one mode's values (the members of the shader's layout that the buffer has) and
// binds their block. Values the block holds already are not sent again.
void UploadBlock(Cache& cache, int mode, const RunTimeStruct::Layout& layout,
                 const RunTimeStruct::Buffer* values)
{
    if (layout.GetStd140Size() == 0)
    {
        return;
    }
    if (values != nullptr)
    {
        values->WriteStd140(layout, cache.scratch);
    }
    else
    {
        cache.scratch.assign(layout.GetStd140Size(), 0);
    }
    SendBlock(cache, mode);
}

// Sends the scratch bytes to the block of kBlockBindings[index] (when they differ from what it
// holds) and binds it.
void SendBlock(Cache& cache, int mode)
{
    if (cache.blocks[mode] == 0)
    {
        glCreateBuffers(1, &cache.blocks[mode]);
        cache.blockValues[mode].clear();
    }
    if (cache.scratch != cache.blockValues[mode])
    {
        // A fresh store for new values: draws already issued keep the values they were given.
        glNamedBufferData(cache.blocks[mode], static_cast<GLsizeiptr>(cache.scratch.size()),
                          cache.scratch.data(), GL_STREAM_DRAW);
        cache.blockValues[mode] = cache.scratch;
    }
    if (cache.bound.blocks[mode] != cache.blocks[mode])
    {
        glBindBufferBase(GL_UNIFORM_BUFFER, kBlockBindings[mode], cache.blocks[mode]);
        cache.bound.blocks[mode] = cache.blocks[mode];
    }
}

// Binds the palette storage block: the palette buffer's bytes as they are in memory, or the
// one-bone identity palette for a draw without one (null, not set up or empty).
void BindPaletteStorage(Cache& cache, const RunTimeStruct::Buffer* palette)
{
    GLuint name = 0;
    if (palette != nullptr && palette->IsSetUp() && palette->GetSize() > 0)
    {
        if (cache.palette == 0)
        {
            glCreateBuffers(1, &cache.palette);
            cache.paletteValues.clear();
        }
        const uint8_t* bytes = palette->GetData();
        if (cache.paletteValues.size() != palette->GetSize() ||
            std::memcmp(cache.paletteValues.data(), bytes, palette->GetSize()) != 0)
        {
            // A fresh store for new values: draws already issued keep the palette they read.
            glNamedBufferData(cache.palette, static_cast<GLsizeiptr>(palette->GetSize()), bytes,
                              GL_STREAM_DRAW);
            cache.paletteValues.assign(bytes, bytes + palette->GetSize());
        }
        name = cache.palette;
    }
    else
    {
        if (cache.identityPalette == 0)
        {
            // Matrix43f rows x, y, z axis and translation, as three vec4.
            const float identity[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
            glCreateBuffers(1, &cache.identityPalette);
            glNamedBufferStorage(cache.identityPalette, sizeof(identity), identity, 0);
        }
        name = cache.identityPalette;
    }
    if (cache.bound.paletteStorage != name)
    {
        glBindBufferBase(GL_SHADER_STORAGE_BUFFER, kPaletteBinding, name);
        cache.bound.paletteStorage = name;
    }
}

GLuint WhiteTexture(Cache& cache)
{
    if (cache.white == 0)
    {
        const uint32_t white = 0xFFFFFFFFu;
        glCreateTextures(GL_TEXTURE_2D, 1, &cache.white);
        glTextureStorage2D(cache.white, 1, GL_RGBA8, 1, 1);
        glTextureSubImage2D(cache.white, 0, 0, 0, 1, 1, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                            &white);
        glTextureParameteri(cache.white, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTextureParameteri(cache.white, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    return cache.white;
}

// The names of the shader's texture variables, in unit order, into cache.textures. Making a
// texture's name is its lazy upload, which may delete names released elsewhere.
void CollectTextures(Cache& cache, const Shader& shader, const RunTimeStruct::Buffer* material,
                     const RunTimeStruct::Buffer* instance)
{
    cache.textures.clear();
    const ShaderDatabase::VariableList& variables = shader.GetVariables();
    for (auto it = variables.BeginIterator(); it != variables.EndIterator(); ++it)
    {
        if (it->typeCode != kTextureTypeCode)
        {
            continue;
        }
        const RunTimeStruct::Buffer* values =
            it->mode == Shader::kPerInstance ? instance : material;
        const void* at = values != nullptr
                             ? values->GetVoidPtr(RunTimeStruct::Ref(
                                   it->name, 1, RunTimeStruct::GetTypeInfo_pm_Texture()))
                             : nullptr;
        const Texture* texture = nullptr;
        if (at != nullptr)
        {
            std::memcpy(&texture, at, sizeof(void*));  // the member holds one pointer
        }
        // Making the GL name is the texture's lazy upload of its CPU copy, not a change of the
        // texture the caller sees.
        GLuint name = texture != nullptr ? const_cast<Texture*>(texture)->GetGLName() : 0;
        if (name == 0)
        {
            name = WhiteTexture(cache);
        }
        cache.textures.push_back(name);
    }
}

GLuint DepthOneTexture(Cache& cache)
{
    if (cache.depthOne == 0)
    {
        const float one = 1.0f;
        glCreateTextures(GL_TEXTURE_2D, 1, &cache.depthOne);
        glTextureStorage2D(cache.depthOne, 1, GL_DEPTH_COMPONENT24, 1, 1);
        glTextureSubImage2D(cache.depthOne, 0, 0, 0, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &one);
        glTextureParameteri(cache.depthOne, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTextureParameteri(cache.depthOne, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTextureParameteri(cache.depthOne, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTextureParameteri(cache.depthOne, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    }
    return cache.depthOne;
}

// Uploads the program's global values and adds the names of its texture globals to
// cache.textures (their units follow the shader's own textures).
void UploadGlobals(Cache& cache, const Program& program)
{
    for (const GlobalUniform& global : program.globals)
    {
        const ShaderGlobals::Entry* entry = ShaderGlobals::Find(global.name);
        if (global.type == kTextureTypeCode)
        {
            const Texture* texture =
                entry != nullptr && entry->type == kTextureTypeCode ? entry->texture : nullptr;
            GLuint name = texture != nullptr ? const_cast<Texture*>(texture)->GetGLName() : 0;
            if (name == 0)
            {
                name = global.shadowSampler ? DepthOneTexture(cache) : WhiteTexture(cache);
            }
            cache.textures.push_back(name);
            continue;
        }
        if (entry == nullptr || entry->type != global.type)
        {
            continue;  // removed or declared anew with another type: the program keeps the last
        }
        const float* v = entry->values.data();
        switch (global.type)
        {
            case 0:
            case 10:
                glProgramUniform1i(program.name, global.location, entry->integer);
                break;
            case 1:
                glProgramUniform1f(program.name, global.location, v[0]);
                break;
            case 3:
                glProgramUniform2fv(program.name, global.location, 1, v);
                break;
            case 4:
                glProgramUniform3fv(program.name, global.location, 1, v);
                break;
            case 5:
                glProgramUniform4fv(program.name, global.location, 1, v);
                break;
            case 8:
                // Row-major rows become GLSL columns, as the transform block's matrices.
                glProgramUniformMatrix4fv(program.name, global.location, 1, GL_FALSE, v);
                break;
            default:
                break;
        }
    }
}

void BindTextures(Cache& cache)
{
    std::vector<GLuint>& bound = cache.bound.textures;
    if (bound.size() < cache.textures.size())
    {
        bound.resize(cache.textures.size(), 0);
    }
    for (size_t unit = 0; unit < cache.textures.size(); ++unit)
    {
        if (bound[unit] != cache.textures[unit])
        {
            glBindTextureUnit(static_cast<GLuint>(unit), cache.textures[unit]);
            bound[unit] = cache.textures[unit];
        }
    }
}
}  // namespace

bool BindTechnique(const Shader& shader, Dictionary::Key technique,
                   const RunTimeStruct::Buffer* material, const RunTimeStruct::Buffer* instance)
{
    Cache& cache = TheCache();
    const Program& record = FindProgram(cache, shader, technique);
    const GLuint program = record.name;
    cache.current = program != 0 ? &record : nullptr;
    if (program == 0)
    {
        return false;
    }
    CollectTextures(cache, shader, material, instance);
    UploadGlobals(cache, record);
    // Bindings seen under another epoch may have changed since: all set again.
    Bound& bound = cache.bound;
    const uint32_t epoch = GetBindingEpoch();
    if (bound.epoch != epoch)
    {
        bound = Bound{};
        bound.epoch = epoch;
    }
    const TechniqueState& state = shader.FindTechnique(technique)->state;
    if (!bound.stateKnown || !(bound.state == state))
    {
        SetState(state);
        bound.state = state;
        bound.stateKnown = true;
    }
    if (bound.program != program)
    {
        glUseProgram(program);
        bound.program = program;
    }
    const ShaderDatabase::VariableList& variables = shader.GetVariables();
    UploadBlock(cache, Shader::kPerMaterial, variables.GetLayout(Shader::kPerMaterial), material);
    UploadBlock(cache, Shader::kPerInstance, variables.GetLayout(Shader::kPerInstance), instance);
    BindTextures(cache);
    return CheckErrors("technique bind");
}

void BindObjectBlocks(const RunTimeStruct::Buffer* palette, const RunTimeStruct::Buffer* lighting)
{
    Cache& cache = TheCache();
    const Program* program = cache.current;
    if (program != nullptr && program->paletteStorage)
    {
        BindPaletteStorage(cache, palette);
    }
    const RunTimeStruct::Buffer* buffers[2] = {palette, lighting};
    const bool reads[2] = {program != nullptr && program->paletteUniform,
                           program != nullptr && program->lightingUniform};
    for (int block = 0; block < 2; ++block)
    {
        // Blocks the program does not read are not sent (the depth passes read no lighting).
        if (!reads[block] || buffers[block] == nullptr || !buffers[block]->IsSetUp() ||
            buffers[block]->GetLayout()->GetStd140Size() == 0)
        {
            continue;  // a program reading the block reads what it held last
        }
        buffers[block]->WriteStd140(cache.scratch);
        SendBlock(cache, 2 + block);
    }
}

void SetDeviceStencil(const StencilState& state)
{
    g_deviceStencil = state;
    ApplyStencil(state);
    ForgetBindings();  // a technique with its own stencil sets it again at its next bind
}

void SetColourWritesAllowed(bool allowed)
{
    if (allowed != g_colourWritesAllowed)
    {
        g_colourWritesAllowed = allowed;
        ForgetBindings();  // the next bind sets the colour mask again
    }
}

uint32_t GetProgram(const Shader& shader, Dictionary::Key technique)
{
    return FindProgram(TheCache(), shader, technique).name;
}

const std::string& GetLastProgramError()
{
    return TheCache().lastError;
}

void ReleasePrograms(bool deleteNames)
{
    Cache& cache = TheCache();
    // Names of an earlier context are gone already; deleting them now would hit others.
    if (deleteNames && cache.contextGeneration == GetContextGeneration())
    {
        DeleteNames(cache);
    }
    Forget(cache);
}
}  // namespace pm::gl
