#pragma once

// The renderer's global shader variables, by name, in one typed table: the texture variables (a
// texture or none, type 9) and four-float variables (type 5) of AddTexture/AddVector4 are
// entries like those Declare makes. A variable is added once and then set; setting one that was
// never added fails. Main thread.

#include <array>
#include <cstdint>
#include <functional>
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
    static constexpr int32_t kTypeInt = 0;
    static constexpr int32_t kTypeFloat = 1;
    static constexpr int32_t kTypeVector2 = 3;
    static constexpr int32_t kTypeVector3 = 4;
    static constexpr int32_t kTypeVector4 = 5;
    static constexpr int32_t kTypeMatrix = 8;
    static constexpr int32_t kTypeTexture = 9;
    static constexpr int32_t kTypeBool = 10;
    // Whether the code is one of the types above.
    static bool IsValidType(int32_t type);
    // The type of a declared variable; false for a name never declared.
    static bool GetType(std::string_view name, int32_t& type);

    // Every variable gone but those of the shared shader include, declared afresh with zero
    // values (the renderer's shutdown, tests).
    static void Reset();
    // Declares the variables the shared shader include reads (the device's start; Reset).
    static void DeclareSharedIncludeVariables();

    // One variable: its type and value (int and bool in `integer`, textures in `texture`, the
    // others in `values`: a matrix row-major).
    struct Entry
    {
        int32_t type = kTypeVector4;
        std::array<float, 16> values{};
        int32_t integer = 0;
        const Texture* texture = nullptr;
    };
    // Calls `visit` for every variable, in name order (the GL back end's upload).
    static void ForEach(const std::function<void(const std::string&, const Entry&)>& visit);
    // The entry of a name; null for a name never declared.
    static const Entry* Find(std::string_view name);

private:
    static std::map<std::string, Entry, std::less<>>& Table();
    static bool Add(std::string_view name, int32_t type);
};
}  // namespace pm
