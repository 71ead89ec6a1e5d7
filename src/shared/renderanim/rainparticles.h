#pragma once

// The falling rain: a field of streaks in a 20 x 2 x 20 box that travels half a box ahead of the
// camera. Up to 8192 drops (position inside the box, fall direction, speed factor, a sideways
// jitter axis) spawn and move from the atmosphere's weather and wind, and each is written as
// four vertices that the "rain" shader widens into a streak with the corner offsets, texture
// coordinates, box size and the box's fractional offset handed to it. "RainDetail" 0 is off,
// any other level on. Random numbers come from the generator handed in (the world render
// context's presentation generator). Main thread.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/camera.h"
#include "engine/math/vector.h"

class Random;
namespace pm
{
class IndexBuffer;
class VertexBuffer;
}  // namespace pm
struct LitObject;

namespace ra
{
class Atmosphere;
class RainMaterial;

struct RainDrop
{
    Math::Vector3f position;  // inside the emitter volume
    Math::Vector3f direction;
    float speed = 1.0f;
    Math::Vector3f jitterAxis;
    float jitter = 0.0f;
};

class RainParticles
{
public:
    static constexpr uint32_t kMaxDrops = 8192;
    static constexpr int32_t kMaxVertices = 32768;
    static constexpr int32_t kIndexCount = 49152;

    explicit RainParticles(Random& random);
    ~RainParticles();
    RainParticles(const RainParticles&) = delete;
    RainParticles& operator=(const RainParticles&) = delete;

    // Releases everything and rebuilds for a level other than 0.
    void SetRainDetail(int32_t level);
    int32_t GetRainDetail() const { return m_level; }

    void Update(const Atmosphere* atmosphere, float dt);
    // True when there is nothing to draw; false when the vertices could not be written or
    // fewer than one quad came out.
    bool Render(const Atmosphere* atmosphere, const Math::Camera& camera);

    // State the tests and the run's summary read
    const std::vector<RainDrop>& GetDrops() const { return m_drops; }
    uint32_t GetCap() const { return m_cap; }
    float GetFallSpeed() const { return m_fallSpeed; }
    float GetNoRainTimer() const { return m_noRainTimer; }
    const pm::VertexBuffer* GetVertexSet() const { return m_vertices.get(); }
    const pm::IndexBuffer* GetIndexSet() const { return m_indices.get(); }
    // Vertices and indices of the last Render.
    int32_t GetLastVertexCount() const { return m_lastVertices; }
    int32_t GetLastIndexCount() const { return m_lastIndices; }
    const RainMaterial* GetMaterial() const { return m_material.get(); }
    // The box's translation of the last Render.
    const Math::Vector3f& GetLastTranslation() const { return m_lastTranslation; }
    // Test hook: a drop set as given (at most kMaxDrops).
    void SetDrops(std::vector<RainDrop> drops);

private:
    struct ConfigChangeCB;
    void Initialise();
    void Release();
    void Spawn(const Atmosphere& atmosphere, float dt);
    void Move(const Atmosphere& atmosphere, float dt);
    // The fall vector's direction and length.
    static float FallVector(const Atmosphere& atmosphere, Math::Vector3f& direction);

    Random& m_random;
    int32_t m_level = 3;
    std::unique_ptr<ConfigChangeCB> m_callback;
    int m_callbackId = -1;
    std::vector<RainDrop> m_drops;
    uint32_t m_ringWriteIndex = 0;
    uint32_t m_cap = kMaxDrops;
    Math::Vector3f m_volume{20.0f, 2.0f, 20.0f};
    float m_noRainTimer = 0.0f;
    float m_fallSpeed = 0.0f;
    std::unique_ptr<pm::VertexBuffer> m_vertices;
    std::unique_ptr<pm::IndexBuffer> m_indices;
    std::unique_ptr<RainMaterial> m_material;
    LitObject* m_lit = nullptr;
    int32_t m_lastVertices = 0;
    int32_t m_lastIndices = 0;
    Math::Vector3f m_lastTranslation{0.0f, 0.0f, 0.0f};
};
}  // namespace ra
