#pragma once

// The renderer's global shader variables, by name: texture variables (a texture or none) and
// four-float variables. A variable is added once and then set; setting one that was never added
// fails. Main thread.

#include <array>
#include <cstdint>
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

    // Typed variables (int, float, bool, two to four floats, a row-major 4 x 4 matrix, a
    // texture), as the shared shader include declares them. Type codes: 0 int, 1 float,
    // 3 Vector2f, 4 Vector3f, 5 Vector4f, 8 Matrix4f, 9 texture, 10 bool. Declare adds a
    // variable once (false when the name is taken by another type); Set is false for a name
    // never declared or declared with another type; the GL back end uploads the values a
    // program uses at each draw.
    static bool Declare(std::string_view name, int32_t type);
    static bool Set(std::string_view name, int32_t type, const void* value);
    static bool Get(std::string_view name, int32_t type, void* out);
    static bool SetInt(std::string_view name, int32_t value);
    static bool SetFloat(std::string_view name, float value);
    static bool SetBool(std::string_view name, bool value);
    static bool SetFloats(std::string_view name, const float* values, int32_t count);
    static bool SetMatrix(std::string_view name, const float matrix[16]);
    // Every variable gone (the renderer's shutdown, tests).
    static void Reset();

private:
    static std::map<std::string, const Texture*, std::less<>>& Textures();
    static std::map<std::string, Vector4, std::less<>>& Vectors();
};
}  // namespace pm
