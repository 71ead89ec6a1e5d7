/*
 * Holds the shader variables shared by every program in one static table from name to type code
 * and value. A variable's type is fixed when it is added; from then on Set and Get compare the
 * caller's type code with it and copy raw bytes in or out, with no conversion between types. The
 * named setters and getters are thin wrappers that supply the code. A name has to be declared or
 * added before it can be set, and nothing here takes a lock, so all calls belong on one thread.
 */
#include "engine/prismel/shaderglobals.h"

#include <algorithm>
#include <cstring>

namespace pm
{
namespace
{
// The variables of the shared shader include (shadowfog.glsl) and their types.
struct SharedVariable
{
    const char* name;
    int32_t type;
};
// The order of the rows carries no meaning, as the table sorts by name. A type here has to agree
// with any earlier Declare of the same name, or that row's declaration is refused.
constexpr SharedVariable kSharedVariables[] = {
    {"ShadowVPMatrix", ShaderGlobals::kTypeMatrix},
    {"ShadowVPMatrixNear", ShaderGlobals::kTypeMatrix},
    {"ShadowVPMatrixFar", ShaderGlobals::kTypeMatrix},
    {"ShadowNearFarCutOff", ShaderGlobals::kTypeVector3},
    {"ShadowDepthBias", ShaderGlobals::kTypeFloat},
    {"ShadowNormalBias", ShaderGlobals::kTypeFloat},
    {"ShadowTextureNear", ShaderGlobals::kTypeTexture},
    {"ShadowTextureFar", ShaderGlobals::kTypeTexture},
    {"g_bShadowsEnabled", ShaderGlobals::kTypeBool},
    {"g_bShadowsUseDualShadowMaps", ShaderGlobals::kTypeBool},
    {"g_shadow_intensity", ShaderGlobals::kTypeFloat},
    {"fogConstant", ShaderGlobals::kTypeVector2},
    {"fogSkyBlendHeight", ShaderGlobals::kTypeFloat},
    {"lightscatter_Texture", ShaderGlobals::kTypeTexture},
    {"giantShadowMap", ShaderGlobals::kTypeTexture},
    {"giantShadowMapEnabled", ShaderGlobals::kTypeBool},
    {"giantShadowMapOffset", ShaderGlobals::kTypeVector2},
    // The effects' include fxcommon.glsl: the batch renderer's lighting and texel values.
    {"fxlight_sunDirection", ShaderGlobals::kTypeVector3},
    {"fxlight_sunColour", ShaderGlobals::kTypeVector4},
    {"fxlight_ambColour", ShaderGlobals::kTypeVector4},
    {"fxlight_multiplier", ShaderGlobals::kTypeFloat},
    {"fxlight_addition", ShaderGlobals::kTypeFloat},
    {"fxdebug_opacity", ShaderGlobals::kTypeFloat},
    {"halfTexelSize", ShaderGlobals::kTypeFloat},
    {"oneMinusHalfTexelSize", ShaderGlobals::kTypeFloat},
};

// Floats a value of the type holds (0 for int, bool and texture).
int32_t FloatCount(int32_t type)
{
    // The 0 of the default case also covers codes that name no type, such as 2 or 6; IsValidType
    // depends on that to refuse them.
    switch (type)
    {
        case ShaderGlobals::kTypeFloat:
            return 1;
        case ShaderGlobals::kTypeVector2:
            return 2;
        case ShaderGlobals::kTypeVector3:
            return 3;
        case ShaderGlobals::kTypeVector4:
            return 4;
        case ShaderGlobals::kTypeMatrix:
            return 16;
        default:
            return 0;
    }
}
}  // namespace

std::map<std::string, ShaderGlobals::Entry, std::less<>>& ShaderGlobals::Table()
{
    // Built on the first call, so the table can be used while other static objects are still being
    // constructed. std::less<> lets a string_view be looked up without making a std::string.
    static std::map<std::string, Entry, std::less<>> s_table;
    return s_table;
}

bool ShaderGlobals::IsValidType(int32_t type)
{
    return type == kTypeInt || type == kTypeBool || type == kTypeTexture || FloatCount(type) > 0;
}

bool ShaderGlobals::Add(std::string_view name, int32_t type)
{
    // The name is tested first because an existing entry must keep its type and value. A new entry
    // starts with zero values and no texture.
    if (name.empty() || !IsValidType(type) || Table().count(name) != 0)
    {
        return false;
    }
    Entry entry;
    entry.type = type;
    Table().emplace(std::string(name), entry);
    return true;
}

bool ShaderGlobals::AddTexture(std::string_view name, const Texture* texture)
{
    if (!Add(name, kTypeTexture))
    {
        return false;
    }
    // Add has just inserted the name, so this find cannot miss. The table keeps the bare pointer
    // and does not own the texture.
    Table().find(name)->second.texture = texture;
    return true;
}

bool ShaderGlobals::AddVector4(std::string_view name, const Vector4& value)
{
    if (!Add(name, kTypeVector4))
    {
        return false;
    }
    std::copy(value.begin(), value.end(), Table().find(name)->second.values.begin());
    return true;
}

bool ShaderGlobals::SetTexture(std::string_view name, const Texture* texture)
{
    // Passes the address of the pointer, since Set copies the pointer itself. A null texture is
    // therefore a valid value: the null test in Set sees the address, not the texture.
    return Set(name, kTypeTexture, &texture);
}

bool ShaderGlobals::SetVector4(std::string_view name, const Vector4& value)
{
    return Set(name, kTypeVector4, value.data());
}

bool ShaderGlobals::GetTexture(std::string_view name, const Texture*& out)
{
    return Get(name, kTypeTexture, &out);
}

bool ShaderGlobals::GetVector4(std::string_view name, Vector4& out)
{
    return Get(name, kTypeVector4, out.data());
}

bool ShaderGlobals::Remove(std::string_view name)
{
    const auto found = Table().find(name);
    if (found == Table().end())
    {
        return false;
    }
    Table().erase(found);
    return true;
}

bool ShaderGlobals::Declare(std::string_view name, int32_t type)
{
    const auto found = Table().find(name);
    if (found != Table().end())
    {
        return found->second.type == type;  // declared once: the same type again is no change
    }
    return Add(name, type);
}

bool ShaderGlobals::Set(std::string_view name, int32_t type, const void* value)
{
    const auto found = Table().find(name);
    // An exact type match is required: a float offered to an int variable fails and leaves the
    // entry as it was.
    if (found == Table().end() || found->second.type != type || value == nullptr)
    {
        return false;
    }
    Entry& entry = found->second;
    if (type == kTypeTexture)
    {
        std::memcpy(&entry.texture, value, sizeof(entry.texture));
    }
    else if (type == kTypeBool)
    {
        // An int variable and a bool share the `integer` field, but a bool is read with its own
        // size and stored as 0 or 1.
        bool on = false;
        std::memcpy(&on, value, sizeof(on));
        entry.integer = on ? 1 : 0;
    }
    else if (type == kTypeInt)
    {
        std::memcpy(&entry.integer, value, sizeof(entry.integer));
    }
    else
    {
        // The type decides how many bytes are read from the caller: 8 for a Vector2f, 64 for a
        // matrix. Floats past that count keep their zeros.
        std::memcpy(entry.values.data(), value,
                    sizeof(float) * static_cast<size_t>(FloatCount(type)));
    }
    return true;
}

bool ShaderGlobals::Get(std::string_view name, int32_t type, void* out)
{
    const Entry* entry = Find(name);
    if (entry == nullptr || entry->type != type || out == nullptr)
    {
        return false;
    }
    if (type == kTypeTexture)
    {
        std::memcpy(out, &entry->texture, sizeof(entry->texture));
    }
    else if (type == kTypeBool)
    {
        const bool on = entry->integer != 0;
        std::memcpy(out, &on, sizeof(on));
    }
    else if (type == kTypeInt)
    {
        std::memcpy(out, &entry->integer, sizeof(entry->integer));
    }
    else
    {
        // `out` needs room for the whole value, for example 12 bytes for a Vector3f, as no size is
        // passed in.
        std::memcpy(out, entry->values.data(),
                    sizeof(float) * static_cast<size_t>(FloatCount(type)));
    }
    return true;
}

bool ShaderGlobals::SetInt(std::string_view name, int32_t value)
{
    return Set(name, kTypeInt, &value);
}

bool ShaderGlobals::SetFloat(std::string_view name, float value)
{
    return Set(name, kTypeFloat, &value);
}

bool ShaderGlobals::SetBool(std::string_view name, bool value)
{
    return Set(name, kTypeBool, &value);
}

bool ShaderGlobals::SetFloats(std::string_view name, const float* values, int32_t count)
{
    int32_t type = 0;
    // The count has to match the declared type: 3 floats fit a Vector3f but not a Vector4f. A
    // matrix is refused even with 16 values and goes through SetMatrix.
    if (values == nullptr || !GetType(name, type) || FloatCount(type) != count ||
        type == kTypeMatrix)
    {
        return false;
    }
    return Set(name, type, values);
}

bool ShaderGlobals::SetMatrix(std::string_view name, const float matrix[16])
{
    return Set(name, kTypeMatrix, matrix);
}

bool ShaderGlobals::GetType(std::string_view name, int32_t& type)
{
    const Entry* entry = Find(name);
    if (entry == nullptr)
    {
        return false;
    }
    type = entry->type;
    return true;
}

const ShaderGlobals::Entry* ShaderGlobals::Find(std::string_view name)
{
    const auto found = Table().find(name);
    // Map nodes stay in place when others are added or removed, so the pointer holds until this
    // name is removed or Reset runs.
    return found == Table().end() ? nullptr : &found->second;
}

void ShaderGlobals::ForEach(const std::function<void(const std::string&, const Entry&)>& visit)
{
    // The visitor runs inside the iteration, so it must not remove the entry it is given.
    for (const auto& [name, entry] : Table())
    {
        visit(name, entry);
    }
}

void ShaderGlobals::DeclareSharedIncludeVariables()
{
    for (const SharedVariable& variable : kSharedVariables)
    {
        // A name declared earlier with the same type keeps its current value, so calling this
        // again resets nothing.
        Declare(variable.name, variable.type);
    }
}

void ShaderGlobals::Reset()
{
    // Destroys the entries, which ends every pointer Find has handed out. The textures they
    // pointed to are left alone.
    Table().clear();
    DeclareSharedIncludeVariables();
}
}  // namespace pm
