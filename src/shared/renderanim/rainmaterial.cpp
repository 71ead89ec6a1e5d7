/*
 * Keeps the shader values of the rain draws and submits the draws to the device. The constructor
 * lays out two buffers from the same shader variables; the setters write into the first, and Draw
 * copies the listed members into the second, which the draw item points to. Setters can therefore
 * be called in any order before Draw, and a value stays until it is overwritten. Without a shader
 * the buffers are never set up, which is what makes the setters fail.
 */
#include "shared/renderanim/rainmaterial.h"

#include <utility>

#include "engine/math/matrix.h"
#include "engine/prismel/device.h"
#include "engine/prismel/indexbuffer.h"
#include "engine/prismel/shader.h"
#include "engine/prismel/texture.h"
#include "engine/prismel/vertexbuffer.h"
#include "engine/util/dictionary.h"
#include "shared/renderanim/lightmanager.h"

namespace ra
{
namespace
{
constexpr int32_t kDefaultSide = 8;
constexpr uint32_t kDefaultTexel = 0xFFFFFF00u;  // the bytes 00 FF FF FF

// Builds the texture directly when there is no device, so a material made without one still has
// its default. The fill is 8 * 8 = 64 texels of 4 bytes, 256 bytes in all.
std::unique_ptr<pm::Texture> MakeDefaultTexture(const char* name)
{
    pm::Texture::Format format;
    format.width = kDefaultSide;
    format.height = kDefaultSide;
    format.texelType = pm::Texture::kTexelColour32Alpha;
    std::unique_ptr<pm::Texture> texture;
    if (pm::Device* device = pm::Device::Instance())
    {
        texture = device->CreateTexture(format, name, pm::Texture::kUsageManaged);
    }
    else
    {
        texture = std::make_unique<pm::Texture>(format, name, pm::Texture::kUsageManaged);
    }
    if (texture != nullptr)
    {
        const std::vector<uint32_t> texels(kDefaultSide * kDefaultSide, kDefaultTexel);
        texture->Upload(reinterpret_cast<const uint8_t*>(texels.data()),
                        texels.size() * sizeof(uint32_t));
    }
    return texture;
}

Dictionary::Key Key(const char* name)
{
    return Dictionary::Instance().GetKey(name);
}

// The member list, SetTexture and GetTexture share this reference, so they agree on key, count and
// type.
RunTimeStruct::Ref TextureRef()
{
    return {Key("diffuseTex"), 1, RunTimeStruct::GetTypeInfo_pm_Texture()};
}
}  // namespace

RainDrawMaterial::RainDrawMaterial(const char* shaderName, const char* defaultTextureName,
                                   std::vector<RunTimeStruct::Ref> members)
    : m_defaultTexture(MakeDefaultTexture(defaultTextureName))
{
    pm::Device* device = pm::Device::Instance();
    m_shader = device != nullptr ? device->GetShader(shaderName) : nullptr;
    if (m_shader == nullptr)
    {
        return;
    }
    // Both buffers take the same layout, which lets one reference serve as source and destination
    // in the copier.
    m_shader->GetVariables().SetupBuffer(pm::Shader::kPerInstance, m_values);
    m_shader->GetVariables().SetupBuffer(pm::Shader::kPerInstance, m_drawValues);
    m_copier.Reserve(members.size());
    // Draw copies only the members listed here; a value written to m_values under another key
    // would not reach the shader.
    for (const RunTimeStruct::Ref& member : members)
    {
        m_copier.AddRef(member, member);
    }
    // Fills the slot with the default texture, so a draw before the first SetTexture call has one.
    SetTexture(nullptr);
}

RainDrawMaterial::~RainDrawMaterial() = default;

void* RainDrawMaterial::Member(const char* name, const RunTimeStruct::TypeInfo* type,
                               uint32_t count)
{
    if (!m_values.IsSetUp())
    {
        return nullptr;
    }
    return m_values.GetVoidPtr(RunTimeStruct::Ref(Key(name), count, type));
}

// The slot keeps a bare pointer and takes no ownership: a texture passed in must outlive its use
// here, or be replaced by another call first.
bool RainDrawMaterial::SetTexture(const pm::Texture* texture)
{
    const RunTimeStruct::Ref ref = TextureRef();
    if (!m_values.IsSetUp())
    {
        return false;
    }
    const int32_t index = ref.Resolve(*m_values.GetLayout());
    // The lookup accepts a member with more elements than asked for, so the exact count is tested
    // here to turn down a texture array.
    if (index < 0 || m_values.GetLayout()->GetMember(static_cast<size_t>(index)).count != 1)
    {
        return false;
    }
    auto* slot = static_cast<const pm::Texture**>(m_values.GetVoidPtr(ref));
    if (slot == nullptr)
    {
        return false;
    }
    *slot = texture != nullptr ? texture : m_defaultTexture.get();
    return true;
}

// After SetTexture(nullptr) this returns the default texture, not null, because the substitution
// happens on writing.
const pm::Texture* RainDrawMaterial::GetTexture() const
{
    if (!m_values.IsSetUp())
    {
        return nullptr;
    }
    const auto* slot = static_cast<const pm::Texture* const*>(m_values.GetVoidPtr(TextureRef()));
    return slot != nullptr ? *slot : nullptr;
}

bool RainDrawMaterial::Draw(const pm::VertexBuffer& vertices, const pm::IndexBuffer& indices,
                            int32_t indexCount, LightManager* lights, const LitObject* lit)
{
    pm::Device* device = pm::Device::Instance();
    if (device == nullptr || m_shader == nullptr || indexCount < 3)
    {
        return false;
    }
    // Copied at each draw, so the item sees the setters' latest values.
    m_copier.Copy(m_values, m_drawValues);
    pm::DrawItem item;
    item.shader = m_shader;
    item.technique = Key("default");
    item.vertices = &vertices;
    item.indices = &indices;
    item.primitiveCode = pm::kPrimitiveTriangleList;
    // Drops an incomplete last triangle: 8 indices draw 6.
    item.count = indexCount - indexCount % 3;
    item.instanceBlock = &m_drawValues;
    if (lights != nullptr && lit != nullptr)
    {
        // The layout is taken from the light manager once, on the first lit draw; the contents are
        // rewritten on each lit draw.
        if (!m_lighting.IsSetUp())
        {
            m_lighting.Setup(lights->GetLayout());
        }
        WriteObjectLighting(*lights, *lit, m_lighting);
        item.lightingBlock = &m_lighting;
    }
    return device->SubmitDrawItem(item);
}

RainSplashMaterial::RainSplashMaterial()
    : RainDrawMaterial(kShader, kDefaultTexture, {TextureRef()})
{
}

namespace
{
std::vector<RunTimeStruct::Ref> RainMembers()
{
    return {TextureRef(),
            {Key("RainParticleOffsets"), 4, RunTimeStruct::GetTypeInfo_Math_Vector2f()},
            {Key("RainParticleUVs"), 4, RunTimeStruct::GetTypeInfo_Math_Vector2f()},
            {Key("RainEmitterVolumeSize"), 1, RunTimeStruct::GetTypeInfo_Math_Vector3f()},
            {Key("RainHalfEmitterVolumeSize"), 1, RunTimeStruct::GetTypeInfo_Math_Vector3f()},
            {Key("RainTileFractionalPart"), 1, RunTimeStruct::GetTypeInfo_Math_Vector2f()}};
}

// The slot must have room for four vectors, which the callers ensure by asking Member for a count
// of 4. A null slot is a member the shader lacks.
bool WriteCorners(void* slot, const Math::Vector2f (&corners)[4])
{
    if (slot == nullptr)
    {
        return false;
    }
    auto* out = static_cast<Math::Vector2f*>(slot);
    for (int32_t i = 0; i < 4; ++i)
    {
        out[i] = corners[i];
    }
    return true;
}
}  // namespace

RainMaterial::RainMaterial() : RainDrawMaterial(kShader, kDefaultTexture, RainMembers())
{
    // Texture coordinates start out covering the texture once, from 0 to 1 both ways.
    SetCornerUVs(1.0f, 1.0f);
}

bool RainMaterial::SetCornerOffsets(float width, float length)
{
    const float w = width * 0.5f;
    const float l = length * 0.5f;
    // The corner order must match SetCornerUVs: the corners at -l take v and those at +l take 0.
    // Width 2 and length 10 give (-1, -5), (-1, 5), (1, -5), (1, 5).
    const Math::Vector2f corners[4] = {{-w, -l}, {-w, l}, {w, -l}, {w, l}};
    return WriteCorners(
        Member("RainParticleOffsets", RunTimeStruct::GetTypeInfo_Math_Vector2f(), 4), corners);
}

bool RainMaterial::SetCornerUVs(float u, float v)
{
    const Math::Vector2f corners[4] = {{0.0f, v}, {0.0f, 0.0f}, {u, v}, {u, 0.0f}};
    return WriteCorners(Member("RainParticleUVs", RunTimeStruct::GetTypeInfo_Math_Vector2f(), 4),
                        corners);
}

bool RainMaterial::SetVolumeSize(const Math::Vector3f& size)
{
    auto* full = static_cast<Math::Vector3f*>(
        Member("RainEmitterVolumeSize", RunTimeStruct::GetTypeInfo_Math_Vector3f(), 1));
    auto* half = static_cast<Math::Vector3f*>(
        Member("RainHalfEmitterVolumeSize", RunTimeStruct::GetTypeInfo_Math_Vector3f(), 1));
    // Both members are looked up before either is written, so the full and half sizes never
    // disagree after a failure.
    if (full == nullptr || half == nullptr)
    {
        return false;
    }
    *full = size;
    *half = {size.x * 0.5f, size.y * 0.5f, size.z * 0.5f};
    return true;
}

bool RainMaterial::SetTileFractionalPart(float x, float z)
{
    auto* slot = static_cast<Math::Vector2f*>(
        Member("RainTileFractionalPart", RunTimeStruct::GetTypeInfo_Math_Vector2f(), 1));
    if (slot == nullptr)
    {
        return false;
    }
    *slot = {x, z};
    return true;
}
}  // namespace ra
