/*
 * Simulates falling rain drops in a volume centred on the origin and draws each as a quad, with
 * the whole volume shifted to the camera by a world transform. Update spawns drops and then moves
 * them; Render writes four vertices per drop and hands the buffers to the material. The drop list
 * grows up to a cap and is then reused as a ring. Render also depends on the fall speed left by
 * the last Move. Detail level 0 releases the resources and turns spawning, moving and drawing off.
 */
#include "shared/renderanim/rainparticles.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>

#include "engine/math/matrix.h"
#include "engine/math/rotation.h"
#include "engine/math/shapes.h"
#include "engine/prismel/device.h"
#include "engine/prismel/indexbuffer.h"
#include "engine/prismel/texture.h"
#include "engine/prismel/vertexbuffer.h"
#include "engine/util/random.h"
#include "engine/util/systemconfig.h"
#include "shared/renderanim/atmospherestate.h"
#include "shared/renderanim/lightmanager.h"
#include "shared/renderanim/rainmaterial.h"

namespace ra
{
namespace
{
constexpr float kSpawnVariationScale = 0.9f;
constexpr float kMinRate = 0.5f;
constexpr float kNoRainDrop = 5.0f;
constexpr float kTiny = 1.0e-6f;
// Three floats of position, three of direction and one corner number: 12 + 12 + 4 bytes. Render
// refuses a buffer with another stride.
constexpr int32_t kVertexStride = 28;
constexpr uint32_t kCapCheckFrom = 128;

const Dictionary::Key& RainDetailKey()
{
    static const Dictionary::Key key = Dictionary::Instance().GetKey("RainDetail");
    return key;
}

}  // namespace

struct RainParticles::ConfigChangeCB final : SystemConfig::Callback
{
    RainParticles* owner = nullptr;
    void OnSettingChanged(Dictionary::Key, int32_t, int32_t newValue) override
    {
        // An unchanged level is ignored, because SetRainDetail throws away the drops and rebuilds
        // the buffers.
        if (newValue != owner->GetRainDetail())
        {
            owner->SetRainDetail(newValue);
        }
    }
};

RainParticles::RainParticles(Random& random)
    : m_random(random), m_callback(std::make_unique<ConfigChangeCB>())
{
    // Set before registering, so a notification never meets a null owner.
    m_callback->owner = this;
    if (SystemConfig::IsInitialized())
    {
        m_level = SystemConfig::Instance().GetSetting(RainDetailKey());
        m_callbackId =
            SystemConfig::Instance().RegisterCallback(m_callback.get(), {RainDetailKey()});
    }
    if (m_level != 0)
    {
        Initialise();
    }
}

RainParticles::~RainParticles()
{
    // Unregistered before anything is released, so a setting change can't rebuild the resources
    // during destruction or reach a dead callback.
    if (m_callbackId != -1 && SystemConfig::IsInitialized())
    {
        SystemConfig::Instance().UnregisterCallback(m_callbackId);
    }
    Release();
}

// Rebuilds from nothing, so the falling drops are lost on each call. Levels 1 and 2 build the same
// resources.
void RainParticles::SetRainDetail(int32_t level)
{
    Release();
    m_level = level;
    if (level != 0)
    {
        Initialise();
    }
}

void RainParticles::Initialise()
{
    m_material = std::make_unique<RainMaterial>();
    m_drops.reserve(kMaxDrops);
    const std::vector<pm::VertexElement> elements = {
        {pm::kElementPosition, pm::kDataFloat3, 0},
        {pm::kElementTexCoord0, pm::kDataFloat3, 0},
        {pm::kElementTexCoord0 + 1, pm::kDataFloat1, 0}};
    // Halves the request until a buffer can be created; Render clamps to the size obtained and
    // draws fewer drops.
    for (int32_t count = kMaxVertices; count > 0 && m_vertices == nullptr; count /= 2)
    {
        m_vertices = pm::VertexBuffer::Create(elements, count);
    }
    if (m_vertices != nullptr)
    {
        m_vertices->SetName("Rain vertex buffer");
    }
    m_indices = pm::IndexBuffer::Create(kIndexCount);
    if (m_indices == nullptr)
    {
        return;
    }
    m_indices->SetName("rain index buffer");
    pm::Texture::LockResult lock;
    if (!m_indices->Lock(lock))
    {
        return;
    }
    static constexpr uint16_t kQuad[6] = {0, 1, 2, 2, 1, 3};
    for (int32_t k = 0; k < kIndexCount; ++k)
    {
        // Each quad uses four vertices and six indices, its two triangles sharing the edge 1-2.
        // For k = 8 the quad is 1 and the entry is 2, giving index 4 + 2 = 6.
        const auto index = static_cast<uint16_t>(4 * (k / 6) + kQuad[k % 6]);
        std::memcpy(lock.data + static_cast<size_t>(k) * sizeof index, &index, sizeof index);
    }
    m_indices->Unlock();
    if (LightManager* lights = LightManager::Instance())
    {
        // The constant keeps the radius at 50 or more however small the volume is; sizes of 30 and
        // 40 give sqrt(900 + 1600 + 2500), about 70.7.
        const float radius = std::sqrt(m_volume.x * m_volume.x + m_volume.z * m_volume.z + 2500.0f);
        m_lit = lights->CreateLitObject(Math::Spheref{{0.0f, 0.0f, 0.0f}, radius});
    }
}

void RainParticles::Release()
{
    m_vertices.reset();
    m_indices.reset();
    m_material.reset();
    if (m_lit != nullptr)
    {
        // The light manager owns the lit object, so it is handed back there; if the manager is
        // already gone, only the pointer is dropped.
        if (LightManager* lights = LightManager::Instance())
        {
            lights->DestroyLitObject(m_lit);
        }
        m_lit = nullptr;
    }
    m_drops.clear();
    // The write index and cap describe the list just cleared, so they are reset with it.
    m_ringWriteIndex = 0;
    m_cap = kMaxDrops;
}

// Keeps the first kMaxDrops entries. The ring index is left alone; Spawn wraps it if the new list
// is shorter.
void RainParticles::SetDrops(std::vector<RainDrop> drops)
{
    if (drops.size() > kMaxDrops)
    {
        drops.resize(kMaxDrops);
    }
    m_drops = std::move(drops);
}

// Returns the speed and puts the unit direction in `direction`. With no wind and a bias of 10 that
// is speed 10 and (0, -1, 0). A near-zero vector is passed out undivided, which avoids dividing by
// zero.
float RainParticles::FallVector(const Atmosphere& atmosphere, Math::Vector3f& direction)
{
    const WeatherSettings& weather = atmosphere.GetData().weather;
    const Math::Vector3f w = WindVector(atmosphere.GetData().wind);
    const Math::Vector3f v{w.x * weather.windInfluence,
                           w.y * weather.windInfluence - weather.fallSpeedBias,
                           w.z * weather.windInfluence};
    const float lengthSq = Math::LengthSq(v);
    const float s = std::sqrt(lengthSq);
    direction = lengthSq > kTiny ? Math::Vector3f{v.x / s, v.y / s, v.z / s} : v;
    return s;
}

void RainParticles::Update(const Atmosphere* atmosphere, float dt)
{
    if (m_level == 0 || atmosphere == nullptr)
    {
        return;
    }
    // Spawning comes first, so new drops already move in the same update.
    Spawn(*atmosphere, dt);
    Move(*atmosphere, dt);
}

// The number of drops is per call and does not scale with dt, which only advances the no-rain
// timer.
void RainParticles::Spawn(const Atmosphere& atmosphere, float dt)
{
    const WeatherSettings& weather = atmosphere.GetData().weather;
    if (weather.rainSwitch == 0.0f || m_level == 0 || dt == 0.0f)
    {
        return;
    }
    if (weather.rainRate >= kMinRate)
    {
        m_noRainTimer = 0.0f;
    }
    else
    {
        m_noRainTimer += dt;
        // Drops left from earlier rain are removed once the rate has stayed below kMinRate for
        // longer than kNoRainDrop; any update at or above that rate restarts the wait.
        if (m_noRainTimer > kNoRainDrop && !m_drops.empty())
        {
            m_drops.clear();
            m_noRainTimer = 0.0f;
            m_ringWriteIndex = 0;
            m_cap = kMaxDrops;
        }
    }
    // The variation only lowers the rate. Rate 100 with variation 0.5 gives a count between 100 -
    // 0.9 * 0.5 * 100 = 55 and 100.
    const float c = weather.rainRate - m_random.GetUnitInclusive() * kSpawnVariationScale *
                                           weather.rainRateVariation * weather.rainRate;
    Math::Vector3f fall;
    const float s = FallVector(atmosphere, fall);
    if (s * s < kTiny)
    {
        return;
    }
    // Bounded before the conversion: a negative or huge count spawns nothing or the most.
    const uint32_t count =
        c >= 1.0f ? static_cast<uint32_t>(std::min(c, static_cast<float>(kMaxDrops))) : 0u;
    // Decides between growing and recycling by looking at up to 16 drops that would be overwritten
    // next. At drop speed 1 and fall speed 50 the limit is -150: if a drop looked at, or the first
    // in the list, is lower than that, the cap freezes at the current size and new drops replace
    // old ones. Otherwise the cap returns to the maximum.
    if (m_drops.size() > kCapCheckFrom)
    {
        m_cap = kMaxDrops;
        const uint32_t look = std::min(count, 16u);
        const size_t size = m_drops.size();
        for (uint32_t i = 0; i < look; ++i)
        {
            const RainDrop& drop = m_drops[(m_ringWriteIndex + i) % size];
            const float fallen = drop.speed * s - 200.0f;
            if (fallen > drop.position.y || fallen > m_drops.front().position.y)
            {
                m_cap = static_cast<uint32_t>(size);
                break;
            }
        }
    }
    const float t = weather.turbulence * 0.01f;
    const auto axis = [&](float size)
    {
        // A random number is drawn even for a zero size, so a flat volume uses up as many as a
        // full one. Size 20 gives -10 to 10.
        const float r = m_random.GetUnitInclusive();
        return size != 0.0f ? r * size - size * 0.5f : 0.0f;
    };
    for (uint32_t n = 0; n < count; ++n)
    {
        RainDrop drop;
        drop.position.x = axis(m_volume.x);
        drop.position.y = axis(m_volume.y);
        drop.position.z = axis(m_volume.z);
        drop.direction = fall;
        // A factor around 1: a variation of 0.4 gives 0.8 to 1.2 times the fall speed.
        drop.speed = (m_random.GetUnitInclusive() - 0.5f) * weather.speedVariation + 1.0f;
        if (t > kTiny)
        {
            const float rx = m_random.GetUnitInclusive() - 0.5f;
            const float ry = m_random.GetUnitInclusive() - 0.5f;
            const float rz = m_random.GetUnitInclusive() - 0.5f;
            // The cross product makes the jitter axis perpendicular to the fall. Its squared
            // length is kept as the jitter strength, while the axis itself is normalised.
            const Math::Vector3f a = Math::Cross(Math::Vector3f{rx, ry, rz}, fall);
            drop.jitter = Math::LengthSq(a);
            drop.jitterAxis = drop.jitter > kTiny ? Math::Normalized(a) : a;
        }
        if (m_drops.size() < m_cap)
        {
            m_drops.push_back(drop);
        }
        else if (!m_drops.empty())
        {
            // SetDrops may have put in a shorter list, so the index is checked before use.
            if (m_ringWriteIndex >= m_drops.size())
            {
                m_ringWriteIndex = 0;
            }
            m_drops[m_ringWriteIndex] = drop;
            m_ringWriteIndex = m_ringWriteIndex + 1 >= m_cap ? 0 : m_ringWriteIndex + 1;
        }
    }
}

void RainParticles::Move(const Atmosphere& atmosphere, float dt)
{
    const WeatherSettings& weather = atmosphere.GetData().weather;
    if (weather.rainSwitch == 0.0f || m_level == 0 || dt == 0.0f)
    {
        return;
    }
    Math::Vector3f fall;
    const float s = FallVector(atmosphere, fall);
    // Kept for Render, which uses it to place the volume.
    m_fallSpeed = s;
    const float step = s * dt;
    const float t = weather.turbulence * 0.01f;
    Math::Matrix33f rotation;
    Math::Vector3f h{0.0f, 0.0f, 0.0f};
    if (t > kTiny)
    {
        // One rotation about the fall direction is shared by all drops in this update. Turbulence
        // 100 gives t = 1 and an angle of at most 45 degrees either way.
        rotation = Math::Matrix33FromAxisAngle(
            fall, (m_random.GetUnitInclusive() - 0.5f) * 0.5f * std::numbers::pi_v<float> * t);
        h = {fall.x * t, fall.y * t, fall.z * t};
    }
    for (RainDrop& drop : m_drops)
    {
        // Adding the unit fall and normalising steers the drop halfway towards the current fall at
        // each update, so a change of wind bends the paths gradually: (1, 0, 0) with a fall of (0,
        // -1, 0) becomes about (0.71, -0.71, 0). Opposite directions cancel, hence the length
        // test.
        drop.direction = drop.direction + fall;
        if (Math::LengthSq(drop.direction) > kTiny)
        {
            drop.direction = Math::Normalized(drop.direction);
        }
        const float move = drop.speed * step;
        drop.position =
            drop.position + Math::Vector3f{drop.direction.x * move, drop.direction.y * move,
                                           drop.direction.z * move};
        if (t > kTiny)
        {
            const Math::Vector3f& a = drop.jitterAxis;
            // The axis is multiplied as a row vector, on the left of the matrix.
            Math::Vector3f turned{
                a.x * rotation.m[0][0] + a.y * rotation.m[1][0] + a.z * rotation.m[2][0],
                a.x * rotation.m[0][1] + a.y * rotation.m[1][1] + a.z * rotation.m[2][1],
                a.x * rotation.m[0][2] + a.y * rotation.m[1][2] + a.z * rotation.m[2][2]};
            if (Math::LengthSq(turned) > kTiny)
            {
                // Restoring the length to the jitter strength at each update keeps rounding from
                // growing or shrinking it.
                const Math::Vector3f unit = Math::Normalized(turned);
                turned = {unit.x * drop.jitter, unit.y * drop.jitter, unit.z * drop.jitter};
            }
            drop.jitterAxis = turned;
            // This offset is perpendicular to the fall, so it sways the drop sideways without
            // changing how far it falls; it does not scale with dt.
            drop.position = drop.position + Math::Cross(h, turned);
        }
    }
}

// Having nothing to draw counts as success; false means that a buffer is missing, has the wrong
// layout, can't be locked or holds less than one quad. The counters are cleared first, so early
// returns report zero.
bool RainParticles::Render(const Atmosphere* atmosphere, const Math::Camera& camera)
{
    m_lastVertices = 0;
    m_lastIndices = 0;
    if (m_level == 0 || m_drops.empty() || atmosphere == nullptr ||
        atmosphere->GetData().weather.rainSwitch == 0.0f)
    {
        return true;
    }
    if (m_vertices == nullptr || m_indices == nullptr)
    {
        return false;
    }
    const WeatherSettings& weather = atmosphere->GetData().weather;
    // Four vertices per drop, limited by the buffer: 100 drops want 400, but a buffer of 256 takes
    // the first 64 drops.
    const int32_t n = std::min(
        m_drops.size() >= kMaxDrops ? kMaxVertices : 4 * static_cast<int32_t>(m_drops.size()),
        m_vertices->GetCount());
    const int32_t offsets[3] = {m_vertices->GetElementOffset(pm::kElementPosition, 0),
                                m_vertices->GetElementOffset(pm::kElementTexCoord0, 0),
                                m_vertices->GetElementOffset(pm::kElementTexCoord0 + 1, 0)};
    pm::Texture::LockResult lock;
    // The lock is tried last, so none of the other failures leaves the buffer locked.
    if (offsets[0] < 0 || offsets[1] < 0 || offsets[2] < 0 ||
        m_vertices->GetStride() != kVertexStride || !m_vertices->LockAll(lock))
    {
        return false;
    }
    const Math::Vector3f eye = camera.GetPosition();
    const Math::Vector3f f = Math::NormalizedFast(camera.GetTransform().Row3(2));
    const float hx = m_volume.x * 0.5f;
    const float hz = m_volume.z * 0.5f;
    // Moves the centre up to half a volume from the eye along the camera's third row, so more of
    // the rain lies on that side. With eye.x = 100, hx = 10 and f.x = 1 the anchor is 110, and the
    // remainder for a tile of 20 is 10. fmod keeps the sign, so -110 gives -10.
    const float anchorX = eye.x + hx * f.x;
    const float anchorZ = eye.z + hz * f.z;
    const float fracX = std::fmod(anchorX, 2.0f * hx);
    const float fracZ = std::fmod(anchorZ, 2.0f * hz);
    if (m_material != nullptr)
    {
        m_material->SetVolumeSize(m_volume);
        m_material->SetTileFractionalPart(fracX, fracZ);
    }
    uint8_t* bytes = lock.data;
    int32_t written = 0;
    for (const RainDrop& drop : m_drops)
    {
        if (written >= n)
        {
            break;
        }
        // The four vertices differ only in their corner number; the quad's width and length reach
        // the shader through SetCornerOffsets.
        for (int32_t corner = 0; corner < 4 && written < n; ++corner)
        {
            uint8_t* vertex = bytes + static_cast<size_t>(written) * kVertexStride;
            const float position[3] = {drop.position.x, drop.position.y, drop.position.z};
            const float direction[3] = {drop.direction.x, drop.direction.y, drop.direction.z};
            const auto number = static_cast<float>(corner);
            std::memcpy(vertex + offsets[0], position, sizeof position);
            std::memcpy(vertex + offsets[1], direction, sizeof direction);
            std::memcpy(vertex + offsets[2], &number, sizeof number);
            ++written;
        }
    }
    m_vertices->Unlock();
    const int32_t indexCount = n / 4 * 6;
    m_lastVertices = written;
    m_lastIndices = std::min(indexCount, m_indices->GetCount());
    if (indexCount < 6)
    {
        return false;
    }
    // Lowers the volume as the camera looks down. A level view gives g = 0 and adds 2 to the
    // height; straight down at fall speed 10 gives g = 1.5 - 0.1 = 1.4 and adds -0.8. The zero
    // test avoids a division by zero.
    float g = -f.y;
    if (m_fallSpeed != 0.0f)
    {
        g = -f.y * (1.5f - 1.0f / m_fallSpeed);
    }
    // Lighter rain raises the volume: a height of 20 adds 0.4 at rate 100 and 4 at rate 10.
    const float ty = eye.y +
                     (weather.rainRate != 0.0f ? m_volume.y * 2.0f / weather.rainRate : 0.0f) +
                     (1.0f - g) * 2.0f;
    m_lastTranslation = {anchorX, ty, anchorZ};
    pm::Device* device = pm::Device::Instance();
    // The counters and translation are already filled in here, so they can be read even when there
    // is no device to draw with.
    if (device == nullptr || m_material == nullptr)
    {
        return true;
    }
    // Set on each render, so the material follows the atmosphere's current texture; null selects
    // the default.
    m_material->SetTexture(atmosphere->GetData().rainTexture.get());
    m_material->SetCornerOffsets(weather.streakWidth, weather.streakLength);
    m_material->SetCornerUVs(weather.textureU, weather.textureV);
    const float transform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, anchorX, ty, anchorZ, 1};
    // Drop positions are relative to the volume's centre, so this translation places them in the
    // world. The pop below must follow on every path.
    device->PushWorldTransform(transform);
    LightManager* lights = LightManager::Instance();
    if (lights != nullptr && m_lit != nullptr)
    {
        Math::Matrix43f at;
        at.m[3][0] = anchorX;
        at.m[3][1] = ty;
        at.m[3][2] = anchorZ;
        Math::AABBf box;
        // The box reaches a full volume size to each side of the anchor, twice the volume along
        // each axis: 110 with size 20 spans 90 to 130.
        box.minimum = {anchorX - m_volume.x, ty - m_volume.y, anchorZ - m_volume.z};
        box.maximum = {anchorX + m_volume.x, ty + m_volume.y, anchorZ + m_volume.z};
        UpdateObjectLighting(at, *m_lit, *lights, box);
    }
    m_material->Draw(*m_vertices, *m_indices, m_lastIndices, lights, m_lit);
    device->PopWorldTransform();
    return true;
}
}  // namespace ra
