#pragma once

// What the drawing of grass works with: the camera's footprint on the grass cells (row spans
// with a walking order), the view of the chunk being built, the two dynamic buffers every chunk
// is rebuilt into and the grass shader ("terraingrass") that draws them. Main thread.

#include <array>
#include <cstdint>
#include <memory>

#include "engine/math/camera.h"
#include "engine/math/vector.h"
#include "engine/util/runtimestruct.h"

struct LitObject;
class LightManager;
class SimTerrain;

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

void BuildGrassFootprint(const Math::Camera& camera, const SimTerrain& terrain, uint32_t width,
                         uint32_t height, GrassSpans& spans);
// The rows of a convex polygon of cell positions (x column, z row): each row between the
// lowest and highest vertex gets the span from its leftmost edge position - 0.5 to its
// rightmost + 0.5, truncated, negative columns as 0.
void RasteriseGrassPolygon(const Math::Vector2f* points, size_t count, GrassSpans& spans);

// The chunk's surroundings when its grass is built.
struct GrassView
{
    Math::Vector3f cameraPosition;
};

// Manhattan cell distances up to which a tuft has 3 (near), 2 (middle) and 1 (far) quads.
struct GrassDistances
{
    // 120, 90 and 60 cells, each shifted right by the detail shift.
    static GrassDistances ForShift(int32_t shift);

    int32_t far = 120;
    int32_t middle = 90;
    int32_t near = 60;
};

// The footprint of the camera on the grass cells of a terrain of `width` x `height` samples
// (one cell per sample cell): the quadrilateral of the viewport corners' hits when all four
// hit the ground within 100 units in front, else a triangle ahead of the camera; one span per
// row of the shape, at most kMaxSpans rows.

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
    // The shift of a "TerrainDetail" (2 - detail for 1 and 2, else 0).
    static int32_t DetailShift(int32_t terrainDetail);

    uint32_t GetVertexCapacity() const { return m_vertexCapacity; }
    uint32_t GetIndexCapacity() const { return m_vertexCapacity / 4 * 6; }
    const GrassDistances& GetDistances() const { return m_distances; }
    pm::VertexBuffer& GetVertices() const { return *m_vertices; }
    pm::IndexBuffer& GetIndices() const { return *m_indices; }

    // The vertices built for the chunk into the vertex set (at most its capacity); the
    // largest vertex count of the frame is raised when exceeded.
    void Upload(const GrassVertex* vertices, uint32_t count);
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
    GrassDistances m_distances;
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
