/*
 * Builds indexed triangle meshes over height field samples in one of two ways. AddTriangle takes
 * triangles one at a time, asks the filter, and shares vertices through a map from packed column
 * and row to index, which is sorted only when a lookup needs it. BuildGrid replaces the whole mesh
 * with a regular grid, numbers vertices by their position in it, and uses neither filter nor map.
 */
#include "game/dirt/gridmesh.h"

#include <algorithm>
#include <cmath>

#include "game/dirt/heightfield.h"
#include "game/dirt/terraingrid.h"

namespace Dirt
{
namespace
{
// Column in the high half, row in the low: (3, 5) gives 0x00030005. The masks matter for negative
// values, since a row of -1 would otherwise set the column's bits too.
uint32_t VertexKey(int32_t column, int32_t row)
{
    return (static_cast<uint32_t>(column) & 0xffffu) << 16 | (static_cast<uint32_t>(row) & 0xffffu);
}

Math::Vector3f Normalised(const Math::Vector3f& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A vector without length has no direction; straight up stands in and avoids a division by
    // zero.
    if (length <= 0.0f)
    {
        return {0.0f, 1.0f, 0.0f};
    }
    return {v.x / length, v.y / length, v.z / length};
}

// The normal from the unit vectors to the neighbours at the offsets, taken around the sample:
// the normalised sum of the cross products of consecutive vectors (the last with the first).
template <size_t N>
Math::Vector3f RingNormal(const HeightFieldInterface& source, int32_t column, int32_t row,
                          const int32_t (&offsets)[N][2])
{
    const float spacing = source.GetSpacing();
    const float centre = source.GetHeightAt(column, row);
    Math::Vector3f spokes[N];
    for (size_t i = 0; i < N; ++i)
    {
        const int32_t dc = offsets[i][0];
        const int32_t dr = offsets[i][1];
        spokes[i] = Normalised({static_cast<float>(dc) * spacing,
                                source.GetHeightAt(column + dc, row + dr) - centre,
                                static_cast<float>(dr) * spacing});
    }
    Math::Vector3f sum{0.0f, 0.0f, 0.0f};
    for (size_t i = 0; i < N; ++i)
    {
        const Math::Vector3f c = Math::Cross(spokes[i], spokes[(i + 1) % N]);
        sum = {sum.x + c.x, sum.y + c.y, sum.z + c.z};
    }
    return Normalised(sum);
}

// Offsets are column, row, and go round in the order that makes each cross product point up: +z
// cross +x is +y. Reversed, the normals would point into the ground.
constexpr int32_t kFourNeighbours[4][2] = {{0, 1}, {1, 0}, {0, -1}, {-1, 0}};
constexpr int32_t kEightNeighbours[8][2] = {{0, 1},  {1, 1},   {1, 0},  {1, -1},
                                            {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}};
}  // namespace

BuilderMesh::BuilderMesh()
{
    m_map.reserve(256);
}

void BuilderMesh::Clear()
{
    m_vertices.clear();
    m_indices.clear();
    m_map.clear();
    // An empty map counts as sorted. The filter stays set.
    m_mapDirty = false;
}

uint32_t BuilderMesh::PushVertex(const Vertex& vertex)
{
    m_vertices.push_back(vertex);
    return static_cast<uint32_t>(m_vertices.size() - 1);
}

int32_t BuilderMesh::FindVertex(int32_t column, int32_t row)
{
    if (m_mapDirty)
    {
        // The stable sort keeps equal keys in the order they were added, so the erase leaves the
        // earliest index of each.
        std::stable_sort(m_map.begin(), m_map.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        m_map.erase(std::unique(m_map.begin(), m_map.end(),
                                [](const auto& a, const auto& b) { return a.first == b.first; }),
                    m_map.end());
        m_mapDirty = false;
    }
    const uint32_t key = VertexKey(column, row);
    const auto at = std::lower_bound(m_map.begin(), m_map.end(), key,
                                     [](const auto& entry, uint32_t k) { return entry.first < k; });
    // lower_bound stops at the first key not below the wanted one, which may belong to another
    // vertex.
    if (at == m_map.end() || at->first != key)
    {
        return -1;
    }
    return static_cast<int32_t>(at->second);
}

uint32_t BuilderMesh::GetOrAddVertex(const Vertex& vertex)
{
    // Only column and row decide a match; a found vertex keeps its own height and normal, and
    // those passed in are ignored.
    const int32_t found = FindVertex(vertex.column, vertex.row);
    if (found >= 0)
    {
        return static_cast<uint32_t>(found);
    }
    const uint32_t index = PushVertex(vertex);
    m_map.emplace_back(VertexKey(vertex.column, vertex.row), index);
    // The new entry goes at the end, out of order, so the next lookup has to sort first.
    m_mapDirty = true;
    return index;
}

void BuilderMesh::AddTriangle(const Vertex& a, const Vertex& b, const Vertex& c)
{
    // Asked before any vertex is added, so a rejected triangle leaves no unused vertices behind.
    if (m_filter != nullptr && !m_filter->Accept(a, b, c))
    {
        return;
    }
    const uint32_t ia = GetOrAddVertex(a);
    const uint32_t ib = GetOrAddVertex(b);
    const uint32_t ic = GetOrAddVertex(c);
    m_indices.push_back(ia);
    m_indices.push_back(ib);
    m_indices.push_back(ic);
}

void BuilderMesh::BuildGrid(const HeightFieldInterface& source, const SampleRect& rect,
                            int32_t columnStep, int32_t rowStep)
{
    // Cleared before the checks, so a bad step or rectangle leaves an empty mesh, not the previous
    // one.
    Clear();
    if (columnStep < 1 || rowStep < 1 || rect.x1 < rect.x0 || rect.z1 < rect.z0)
    {
        return;
    }
    // Counts the samples the loops below visit: 0 to 10 in steps of 4 gives (4 + 10) / 4 = 3, for
    // 0, 4 and 8. The last sample is left out when the step misses it.
    const int32_t nx = (columnStep + rect.x1 - rect.x0) / columnStep;
    const int32_t nz = (rowStep + rect.z1 - rect.z0) / rowStep;
    m_vertices.reserve(static_cast<size_t>(nx) * static_cast<size_t>(nz));
    const int32_t lastColumn = static_cast<int32_t>(source.GetWidth()) - 1;
    const int32_t lastRow = static_cast<int32_t>(source.GetHeight()) - 1;
    for (int32_t r = rect.z0; r <= rect.z1; r += rowStep)
    {
        for (int32_t c = rect.x0; c <= rect.x1; c += columnStep)
        {
            Vertex vertex;
            vertex.column = static_cast<int16_t>(c);
            vertex.row = static_cast<int16_t>(r);
            vertex.height = source.GetHeightAt(c, r);
            Math::Vector3f normal{0.0f, 1.0f, 0.0f};
            // Border samples lack some neighbours, so they keep the upright normal.
            if (c > 0 && r > 0 && c < lastColumn && r < lastRow)
            {
                // Neighbours are one sample away whatever the step, so a coarse grid gets the same
                // normals as a fine one. At step 1 from an origin with an even sum, the diagonals
                // below meet at even samples, which therefore use eight neighbours.
                normal = ((c + r) & 1) == 0 ? RingNormal(source, c, r, kEightNeighbours)
                                            : RingNormal(source, c, r, kFourNeighbours);
            }
            vertex.normalX = normal.x;
            vertex.normalY = normal.y;
            vertex.normalZ = normal.z;
            m_vertices.push_back(vertex);
        }
    }
    // A single row or column keeps its vertices but has no cells to fill.
    if (nx < 2 || nz < 2)
    {
        return;
    }
    m_indices.reserve(static_cast<size_t>(nx - 1) * static_cast<size_t>(nz - 1) * 6);
    for (int32_t i = 0; i + 1 < nz; ++i)
    {
        for (int32_t j = 0; j + 1 < nx; ++j)
        {
            const uint32_t tl = static_cast<uint32_t>(i * nx + j);
            const uint32_t tr = tl + 1;
            const uint32_t bl = tl + static_cast<uint32_t>(nx);
            const uint32_t br = bl + 1;
            // The diagonal alternates like a chessboard, and both cases wind the same way. With nx
            // = 3, cell i = 0, j = 1 has corners 1, 2, 4, 5 and gives 1 4 2, 2 4 5.
            if (((i + j) & 1) != 0)
            {
                m_indices.insert(m_indices.end(), {tl, bl, tr, tr, bl, br});
            }
            else
            {
                m_indices.insert(m_indices.end(), {tl, bl, br, tl, br, tr});
            }
        }
    }
}
}  // namespace Dirt
