#pragma once

// The renderer's global shader variables, by name: texture variables (a texture or none) and
// four-float variables. A variable is added once and then set; setting one that was never added
// fails. Main thread.

#include <array>
#include <map>
#include <string>
#include <string_view>

namespace pm
{
class Texture;

class ShaderGlobals
{
public:
    using Vector4 = std::array<float, 4>;

    // False when the name is taken already (by either kind) or empty.
    static bool AddTexture(std::string_view name, const Texture* texture);
    static bool AddVector4(std::string_view name, const Vector4& value);
    // False for a name never added as that kind.
    static bool SetTexture(std::string_view name, const Texture* texture);
    static bool SetVector4(std::string_view name, const Vector4& value);
    // False for a name never added; `out` untouched then.
    static bool GetTexture(std::string_view name, const Texture*& out);
    static bool GetVector4(std::string_view name, Vector4& out);
    static bool Remove(std::string_view name);
    // Every variable gone (the renderer's shutdown, tests).
    static void Reset();

private:
    static std::map<std::string, const Texture*, std::less<>>& Textures();
    static std::map<std::string, Vector4, std::less<>>& Vectors();
};
}  // namespace pm
