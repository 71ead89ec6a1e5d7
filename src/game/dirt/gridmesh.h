#pragma once

// The terrain's grid mesh builder: vertices of a height field's samples (each once, found by
// its column and row) and triangles between them, three 32-bit indices each, with an optional
// filter that turns triangles away (the water meshes keep only wet ones). The ground and water
// meshes of the chunks are written from it (chunkmesh.h). Main thread.

#include <cstdint>
#include <utility>
#include <vector>

namespace Dirt
{
class HeightFieldInterface;
struct SampleRect;

class BuilderMesh
{
public:
    struct Vertex
    {
        int16_t column = 0;
        int16_t row = 0;
        float height = 0.0f;
        float normalX = 0.0f;
        float normalY = 1.0f;  // y is up
        float normalZ = 0.0f;
    };

    class TriangleFilter
    {
    public:
        virtual ~TriangleFilter() = default;
        // True to keep the triangle.
        virtual bool Accept(const Vertex& a, const Vertex& b, const Vertex& c) const = 0;
    };

    BuilderMesh();

    // Null: every triangle is kept. Not owned.
    void SetFilter(const TriangleFilter* filter) { m_filter = filter; }
    // Empties vertices, indices and the map; capacity is kept.
    void Clear();

    // Appends the vertex; its index (the count before).
    uint32_t PushVertex(const Vertex& vertex);
    // The index of the vertex at (column, row), or -1.
    int32_t FindVertex(int32_t column, int32_t row);
    // FindVertex, else PushVertex and record it.
    uint32_t GetOrAddVertex(const Vertex& vertex);
    // Adds a, b, c in that order unless the filter rejects them.
    void AddTriangle(const Vertex& a, const Vertex& b, const Vertex& c);

    // The triangles of the inclusive sample rectangle at the given steps, heights and normals
    // from the source (normals (0, 1, 0) on the field's border).
    void BuildGrid(const HeightFieldInterface& source, const SampleRect& rect, int32_t columnStep,
                   int32_t rowStep);

    const std::vector<Vertex>& GetVertices() const { return m_vertices; }
    const std::vector<uint32_t>& GetIndices() const { return m_indices; }

private:
    const TriangleFilter* m_filter = nullptr;
    std::vector<Vertex> m_vertices;
    std::vector<uint32_t> m_indices;
    std::vector<std::pair<uint32_t, uint32_t>> m_map;  // (column << 16 | row, index)
    bool m_mapDirty = false;
};
}  // namespace Dirt
