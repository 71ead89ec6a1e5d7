#include "engine/prismel/shaderglobals.h"

namespace pm
{
std::map<std::string, const Texture*, std::less<>>& ShaderGlobals::Textures()
{
    static std::map<std::string, const Texture*, std::less<>> s_textures;
    return s_textures;
}

std::map<std::string, ShaderGlobals::Vector4, std::less<>>& ShaderGlobals::Vectors()
{
    static std::map<std::string, Vector4, std::less<>> s_vectors;
    return s_vectors;
}

bool ShaderGlobals::AddTexture(std::string_view name, const Texture* texture)
{
    if (name.empty() || Textures().count(name) != 0 || Vectors().count(name) != 0)
    {
        return false;
    }
    Textures().emplace(std::string(name), texture);
    return true;
}

bool ShaderGlobals::AddVector4(std::string_view name, const Vector4& value)
{
    if (name.empty() || Textures().count(name) != 0 || Vectors().count(name) != 0)
    {
        return false;
    }
    Vectors().emplace(std::string(name), value);
    return true;
}

bool ShaderGlobals::SetTexture(std::string_view name, const Texture* texture)
{
    const auto found = Textures().find(name);
    if (found == Textures().end())
    {
        return false;
    }
    found->second = texture;
    return true;
}

bool ShaderGlobals::SetVector4(std::string_view name, const Vector4& value)
{
    const auto found = Vectors().find(name);
    if (found == Vectors().end())
    {
        return false;
    }
    found->second = value;
    return true;
}

bool ShaderGlobals::GetTexture(std::string_view name, const Texture*& out)
{
    const auto found = Textures().find(name);
    if (found == Textures().end())
    {
        return false;
    }
    out = found->second;
    return true;
}

bool ShaderGlobals::GetVector4(std::string_view name, Vector4& out)
{
    const auto found = Vectors().find(name);
    if (found == Vectors().end())
    {
        return false;
    }
    out = found->second;
    return true;
}

bool ShaderGlobals::Remove(std::string_view name)
{
    if (const auto t = Textures().find(name); t != Textures().end())
    {
        Textures().erase(t);
        return true;
    }
    if (const auto v = Vectors().find(name); v != Vectors().end())
    {
        Vectors().erase(v);
        return true;
    }
    return false;
}

void ShaderGlobals::Reset()
{
    Textures().clear();
    Vectors().clear();
}
}  // namespace pm
