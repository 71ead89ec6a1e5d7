#pragma once

// What the drawing of grass works with: the camera's footprint on the grass cells (row spans
// with a walking order), the view of the chunk being built, the two dynamic buffers every chunk
// is rebuilt into and the grass shader ("terraingrass") that draws them. Main thread.

#include <array>
#include <cstdint>
#include <memory>

#include "engine/math/vector.h"
#include "engine/util/runtimestruct.h"

struct LitObject;
class LightManager;

namespace pm
{
class Device;
class IndexBuffer;
class Shader;
class Texture;
class VertexBuffer;
}  // namespace pm

namespace Dirt
{
// The cells of the camera's footprint: up to 384 row spans over the whole grass grid (cell
// columns and rows), and the order to walk them in.
struct GrassSpans
{
    static constexpr uint32_t kMaxSpans = 384;
    struct Span
    {
        int32_t row = 0;
        int32_t first = 0;  // columns, inclusive
        int32_t last = 0;
    };

    // Codes 5 and 6 walk the list from its last span, 4 and 5 each span from its last column.
    int32_t direction = 0;
    uint32_t count = 0;
    std::array<Span, kMaxSpans> spans{};

    // Appends a span; false, nothing kept, when the list is full.
    bool Add(int32_t row, int32_t first, int32_t last);
};

// The chunk's surroundings when its grass is built.
struct GrassView
{
    Math::Vector3f cameraPosition;
};

// One grass vertex: position and texture coordinate.
struct GrassVertex
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float u = 0.0f;
    float v = 0.0f;
};

// The dynamic vertex and index sets grass is built into, sized by the detail shift, and the
// cell distances of its three levels of detail.
class GrassBuffers
{
public:
    // Null when "TerrainDetail" is 0 or a set cannot be made (none is kept then).
    static std::unique_ptr<GrassBuffers> Create(pm::Device& device, int32_t terrainDetail);
    ~GrassBuffers();

    // Quads: ((0x8000 >> shift) - 1) >> 2.
    static uint32_t QuadCapacity(int32_t shift);

    uint32_t GetVertexCapacity() const { return m_vertexCapacity; }
    uint32_t GetIndexCapacity() const { return m_vertexCapacity / 4 * 6; }
    // Cell distances of 1, 2 and 3 quads per tuft.
    int32_t GetFar() const { return m_far; }
    int32_t GetMiddle() const { return m_middle; }
    int32_t GetNear() const { return m_near; }
    pm::VertexBuffer& GetVertices() const { return *m_vertices; }
    pm::IndexBuffer& GetIndices() const { return *m_indices; }

    // The vertices built for the chunk into the vertex set; the index count they need.
    uint32_t Upload(const GrassVertex* vertices, uint32_t count);
    uint32_t GetVertexCount() const { return m_vertexCount; }
    uint32_t GetIndexCount() const { return m_vertexCount / 4 * 6; }
    // The largest counts of the frame (statistics); reset by ResetFrameCounts.
    uint32_t GetFrameMaxVertices() const { return m_frameMaxVertices; }
    void ResetFrameCounts() { m_frameMaxVertices = 0; }

private:
    GrassBuffers() = default;

    std::unique_ptr<pm::VertexBuffer> m_vertices;
    std::unique_ptr<pm::IndexBuffer> m_indices;
    uint32_t m_vertexCapacity = 0;
    uint32_t m_vertexCount = 0;
    uint32_t m_frameMaxVertices = 0;
    int32_t m_far = 0;
    int32_t m_middle = 0;
    int32_t m_near = 0;
};

// The renderer's shader "terraingrass": the blade page texture ("diffuseTexture"), the chunk's
// matrix ("normalMapUVMatrix") and the first enabled light of the chunk's light context.
class GrassShader
{
public:
    void SetTexture(const pm::Texture* texture) { m_texture = texture; }
    // The 4 x 4 matrix, row-major.
    void SetMatrix(const std::array<float, 16>& matrix) { m_matrix = matrix; }
    // Draws the first `indexCount` indices of the sets; false when the device has no such
    // shader or refuses the draw.
    bool Draw(pm::Device& device, const pm::IndexBuffer& indices, const pm::VertexBuffer& vertices,
              uint32_t indexCount, LightManager* lighting, const LitObject* lightContext,
              bool depthOnly);

private:
    const pm::Texture* m_texture = nullptr;
    std::array<float, 16> m_matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    RunTimeStruct::Buffer m_variables;
    RunTimeStruct::Buffer m_lights;
    const pm::Shader* m_shader = nullptr;
};
}  // namespace Dirt
