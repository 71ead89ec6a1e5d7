#pragma once

// The materials the rain draws with: a shader found by name, an 8 x 8 default texture, the
// values the draw passes (a buffer laid out by the shader's per-instance variables) and the
// copier that moves them into the draw's own buffer. RainSplashMaterial draws the splashes
// ("rainsplashes": "diffuseTex"); RainMaterial the falling streaks ("rain": the texture, the
// corner offsets and texture coordinates, the emitter volume and the tile's fractional part).
// Without a device or shader the values have nowhere to go: every setter answers false and
// nothing draws. Main thread.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/vector.h"
#include "engine/util/runtimestruct.h"

namespace pm
{
class IndexBuffer;
class Shader;
class Texture;
class VertexBuffer;
}  // namespace pm
class LightManager;
struct LitObject;

namespace ra
{
class RainDrawMaterial
{
public:
    virtual ~RainDrawMaterial();
    RainDrawMaterial(const RainDrawMaterial&) = delete;
    RainDrawMaterial& operator=(const RainDrawMaterial&) = delete;

    // The texture drawn with (none: the default texture); false when the shader has no single
    // texture "diffuseTex".
    bool SetTexture(const pm::Texture* texture);
    const pm::Texture* GetTexture() const;
    const pm::Texture* GetDefaultTexture() const { return m_defaultTexture.get(); }
    const pm::Shader* GetShader() const { return m_shader; }
    const RunTimeStruct::Buffer& GetValues() const { return m_values; }

    // Draws `indexCount` indices of triangles with the technique "default", the material's
    // values copied into the draw buffer and the lit object's lighting when there is one.
    // False without a shader or when the device refuses the draw.
    bool Draw(const pm::VertexBuffer& vertices, const pm::IndexBuffer& indices, int32_t indexCount,
              LightManager* lights, const LitObject* lit);

protected:
    RainDrawMaterial(const char* shaderName, const char* defaultTextureName,
                     std::vector<RunTimeStruct::Ref> members);
    // The member's storage when the buffer has it with that type and at least `count`
    // elements; null otherwise.
    void* Member(const char* name, const RunTimeStruct::TypeInfo* type, uint32_t count);

private:
    const pm::Shader* m_shader = nullptr;
    std::unique_ptr<pm::Texture> m_defaultTexture;
    RunTimeStruct::Buffer m_values;
    RunTimeStruct::Copier m_copier;
    RunTimeStruct::Buffer m_drawValues;
    RunTimeStruct::Buffer m_lighting;
};

class RainSplashMaterial final : public RainDrawMaterial
{
public:
    static constexpr const char* kShader = "rainsplashes";
    static constexpr const char* kDefaultTexture = "Default Missing Rain splash Texture";
    RainSplashMaterial();
};

class RainMaterial final : public RainDrawMaterial
{
public:
    static constexpr const char* kShader = "rain";
    static constexpr const char* kDefaultTexture = "Default Missing Rain Texture";
    RainMaterial();

    // Each writes its member only when the shader has it with the expected type and count.
    // The four corners (-w/2, -l/2), (-w/2, l/2), (w/2, -l/2), (w/2, l/2).
    bool SetCornerOffsets(float width, float length);
    // (0, v), (0, 0), (u, v), (u, 0).
    bool SetCornerUVs(float u, float v);
    // Also writes half of it into "RainHalfEmitterVolumeSize".
    bool SetVolumeSize(const Math::Vector3f& size);
    bool SetTileFractionalPart(float x, float z);
};
}  // namespace ra
