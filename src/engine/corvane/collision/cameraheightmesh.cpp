/*
 * Builds a smoothed grid of terrain heights and answers height and crossing queries on it. Build
 * samples the terrain, raises each sample to the highest one nearby, then averages; Load fills the
 * same grid from a chunk instead. Samples are stored row by row, and m_width, m_height, m_heights
 * and m_bounds must change together, since the lookups index and scale by them. GetHeight is the
 * base of the queries: Above compares a point with it, IntersectSegment bisects on Above, and
 * ClampToSurface runs that search where a ray meets the bounds.
 */
#include "engine/corvane/collision/cameraheightmesh.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <utility>

#include "engine/corvane/collision/collisionsystem.h"
#include "engine/corvane/collision/simterrain.h"
#include "engine/filesystem/chunky.h"
#include "engine/math/intersection3.h"
#include "engine/util/debugrender.h"

namespace
{
// Save and Load share these ids and the version, so a change here affects data already saved.
constexpr fs::ChunkId kFolderChunk("CMSH");
constexpr fs::ChunkId kDataChunk("DATA");
constexpr uint32_t kVersion = 0;
constexpr uint32_t kTerrainFlags = 7;

using Grid = std::vector<float>;

// Gives each sample the combined value of its neighbours at the offsets. Results go to a separate
// grid so that later samples still read unfiltered input. Neighbours outside the grid are left
// out, so combine gets fewer values near an edge, and none when offsets is empty.
template <typename Combine>
Grid Filter(const Grid& in, int32_t width, int32_t height,
            const std::vector<std::pair<int32_t, int32_t>>& offsets, Combine&& combine)
{
    Grid out(in.size());
    for (int32_t row = 0; row < height; ++row)
    {
        for (int32_t column = 0; column < width; ++column)
        {
            std::vector<float> values;
            values.reserve(offsets.size());
            for (const auto& [dc, dr] : offsets)
            {
                const int32_t c = column + dc;
                const int32_t r = row + dr;
                if (c >= 0 && c < width && r >= 0 && r < height)
                {
                    values.push_back(in[static_cast<size_t>(c) + static_cast<size_t>(r) * width]);
                }
            }
            out[static_cast<size_t>(column) + static_cast<size_t>(row) * width] = combine(values);
        }
    }
    return out;
}
}  // namespace

std::vector<std::pair<int32_t, int32_t>> CameraHeightMesh::DiscOffsets(float radius)
{
    std::vector<std::pair<int32_t, int32_t>> offsets;
    if (!(radius >= 0.0f) || !std::isfinite(radius))
    {
        return offsets;
    }
    // A disc of radius 0 holds its centre: without it a filter of radius 0 would find no
    // sample and flatten the whole mesh to the lowest float.
    if (radius == 0.0f)
    {
        offsets.emplace_back(0, 0);
        return offsets;
    }
    const int32_t a = static_cast<int32_t>(std::ceil(radius));
    const float r2 = std::ceil(radius * radius);
    for (int32_t i = -a; i <= a; ++i)
    {
        for (int32_t j = -a; j <= a; ++j)
        {
            // The factor 16 makes the disc reach a quarter of radius, counted in samples. Radius 8
            // gives r2 = 64, so i * i + j * j must be below 4: the centre and its eight neighbours
            // pass, while (2, 0) gives exactly 64 and does not.
            if (static_cast<float>((i * i + j * j) * 16) < r2)
            {
                offsets.emplace_back(j, i);
            }
        }
    }
    return offsets;
}

// Replaces the whole grid. The terrain is taken as centred on the origin, and heights come from
// the collision system when there is one, otherwise from the terrain itself. Keep radius at or
// above innerRadius: a negative difference gives an empty disc, and the first filter then has no
// samples to choose from.
void CameraHeightMesh::Build(const SimTerrain& terrain, const CollisionSystem* collision,
                             float radius, float innerRadius)
{
    const float maxX = terrain.GetWorldWidth() * 0.5f;
    const float minX = -maxX;
    const float maxZ = terrain.GetWorldLength() * 0.5f;
    const float minZ = -maxZ;
    // Both operands are cut to whole numbers before the division, so kSampleSpacing must be at
    // least 1. Past kMaxSamples the count stays fixed and the samples lie further apart.
    const int32_t width = std::min(
        static_cast<int32_t>(maxX - minX) / static_cast<int32_t>(kSampleSpacing), kMaxSamples);
    const int32_t height = std::min(
        static_cast<int32_t>(maxZ - minZ) / static_cast<int32_t>(kSampleSpacing), kMaxSamples);
    m_bounds.minimum = {minX, 0.0f, minZ};
    m_bounds.maximum = {maxX, 0.0f, maxZ};
    m_width = std::max(width, 0);
    m_height = std::max(height, 0);
    m_heights.assign(static_cast<size_t>(m_width) * static_cast<size_t>(m_height), 0.0f);
    if (IsEmpty())
    {
        return;
    }
    const float halfWidth = (maxX - minX) / 2.0f;
    const float halfLength = (maxZ - minZ) / 2.0f;
    for (int32_t row = 0; row < m_height; ++row)
    {
        for (int32_t column = 0; column < m_width; ++column)
        {
            // Dividing by the count minus one puts the first and last samples on the two edges:
            // with 5 columns the fractions are 0, 0.25, 0.5, 0.75 and 1. A single column would
            // divide by zero, so it takes the minimum edge.
            const float fx =
                m_width > 1 ? static_cast<float>(column) / static_cast<float>(m_width - 1) : 0.0f;
            const float fz =
                m_height > 1 ? static_cast<float>(row) / static_cast<float>(m_height - 1) : 0.0f;
            const float x = std::clamp(minX + (maxX - minX) * fx, -halfWidth, halfWidth);
            const float z = std::clamp(minZ + (maxZ - minZ) * fz, -halfLength, halfLength);
            m_heights[static_cast<size_t>(column) + static_cast<size_t>(row) * m_width] =
                collision != nullptr ? collision->QueryTerrainHeight(x, z, kTerrainFlags)
                                     : terrain.GetSurfaceHeight(x, z);
        }
    }
    // The maximum comes before the average: it widens peaks first, so that the smoothing after it
    // lowers them less. In the opposite order a narrow peak would be averaged down before it could
    // spread.
    m_heights = Filter(m_heights, m_width, m_height, DiscOffsets(radius - innerRadius),
                       [](const std::vector<float>& values)
                       {
                           float best = -std::numeric_limits<float>::max();
                           for (const float v : values)
                           {
                               best = std::max(best, v);
                           }
                           return best;
                       });
    m_heights = Filter(m_heights, m_width, m_height, DiscOffsets(radius),
                       [](const std::vector<float>& values)
                       {
                           if (values.empty())
                           {
                               return 0.0f;
                           }
                           // Summed in double so that adding many samples loses little precision.
                           double sum = 0.0;
                           for (const float v : values)
                           {
                               sum += static_cast<double>(v);
                           }
                           return static_cast<float>(sum / static_cast<double>(values.size()));
                       });
    // Must follow both filters, since they change the lowest and highest sample.
    UpdateHeightBounds();
}

// Sets only the y limits, so x and z may be filled in before the call, as in Build, or after it,
// as in Load. The empty case returns early because minmax_element would give end iterators that
// must not be dereferenced.
void CameraHeightMesh::UpdateHeightBounds()
{
    if (m_heights.empty())
    {
        m_bounds.minimum.y = 0.0f;
        m_bounds.maximum.y = 0.0f;
        return;
    }
    const auto [low, high] = std::minmax_element(m_heights.begin(), m_heights.end());
    m_bounds.minimum.y = *low;
    m_bounds.maximum.y = *high;
}

float CameraHeightMesh::GetSample(int32_t column, int32_t row) const
{
    if (column < 0 || column >= m_width || row < 0 || row >= m_height)
    {
        return 0.0f;
    }
    return m_heights[static_cast<size_t>(column) + static_cast<size_t>(row) * m_width];
}

// Blends the four samples around the point. Outside the grid the result is plain 0, without
// offset, so a caller cannot tell a miss from a surface at height 0.
float CameraHeightMesh::GetHeight(float x, float z, float offset) const
{
    if (IsEmpty())
    {
        return 0.0f;
    }
    const Math::Vector3f& lo = m_bounds.minimum;
    const Math::Vector3f& hi = m_bounds.maximum;
    // A value of -1 marks a point outside the bounds and fails the test below. Bounds without
    // extent take the same way, which avoids a division by zero.
    const float gx = (x < lo.x || x > hi.x || !(hi.x > lo.x))
                         ? -1.0f
                         : (x - lo.x) / (hi.x - lo.x) * static_cast<float>(m_width);
    const float gz = (z < lo.z || z > hi.z || !(hi.z > lo.z))
                         ? -1.0f
                         : (z - lo.z) / (hi.z - lo.z) * static_cast<float>(m_height);
    // Written as a negated test so that NaN coordinates are turned away too. The upper limits
    // guarantee that c + 1 and r + 1 are still inside the grid.
    if (!(gx >= 0.0f && gx < static_cast<float>(m_width - 1) && gz >= 0.0f &&
          gz < static_cast<float>(m_height - 1)))
    {
        return 0.0f;
    }
    const int32_t c = static_cast<int32_t>(std::floor(gx));
    const int32_t r = static_cast<int32_t>(std::floor(gz));
    const float fx = gx - static_cast<float>(c);
    const float fz = gz - static_cast<float>(r);
    // The four weights add up to 1. With fz = 0 and fx = 0.25, samples 8 and 12 give 8 * 0.75 + 12
    // * 0.25 = 9.
    return GetSample(c, r) * (1.0f - fx) * (1.0f - fz) + GetSample(c + 1, r) * fx * (1.0f - fz) +
           GetSample(c, r + 1) * (1.0f - fx) * fz + GetSample(c + 1, r + 1) * fx * fz + offset;
}

// True when the surface is above the point, that is, when p lies below it; a point exactly on the
// surface gives false.
bool CameraHeightMesh::Above(const Math::Vector3f& p) const
{
    return GetHeight(p.x, p.z) > p.y;
}

// Needs the ends on different sides of the surface. A segment that goes through it and back has
// both ends on one side and gives false, with out untouched.
bool CameraHeightMesh::IntersectSegment(const Math::Vector3f& a, const Math::Vector3f& b,
                                        Math::Vector3f& out) const
{
    if (IsEmpty() || Above(b) == Above(a))
    {
        return false;
    }
    Math::Vector3f from = a;
    Math::Vector3f to = b;
    for (int32_t step = 0; step < 16; ++step)
    {
        const Math::Vector3f middle = (from + to) * 0.5f;
        // The middle replaces the end on its own side, so from and to stay on opposite sides.
        // Sixteen halvings shrink the segment to 1/65536 of its length: 655.36 units become 0.01.
        if (Above(middle) == Above(to))
        {
            to = middle;
        }
        else
        {
            from = middle;
        }
    }
    out = (from + to) * 0.5f;
    // The height comes from the mesh, not the segment, so the result lies on the surface despite
    // the remaining error.
    out.y = GetHeight(out.x, out.z);
    return true;
}

// Returns `to` unchanged when it already matches the lifted surface height, when the ray from it
// misses the bounds, or when no crossing is found. Only the stretch from entry to entry +
// direction is searched, so the length of direction sets the reach.
Math::Vector3f CameraHeightMesh::ClampToSurface(const Math::Vector3f& direction,
                                                const Math::Vector3f& to) const
{
    if (to.y == GetHeight(to.x, to.z, 1e-6f))
    {
        return to;
    }
    Math::Vector3f entry;
    Math::Vector3f exit;
    if (Math::RayClipAABB(Math::Rayf{to, direction}, m_bounds, entry, exit))
    {
        Math::Vector3f crossing;
        if (IntersectSegment(entry + direction, entry, crossing))
        {
            return crossing;
        }
    }
    return to;
}

void CameraHeightMesh::DebugDraw() const
{
    constexpr std::string_view kChannel = "camera_mesh";
    constexpr uint32_t kColour = 0xFFFF0000u;
    // Spreads the samples from edge to edge of the bounds with the same fractions as Build.
    const auto at = [this](int32_t c, int32_t r)
    {
        const float fx =
            m_width > 1 ? static_cast<float>(c) / static_cast<float>(m_width - 1) : 0.0f;
        const float fz =
            m_height > 1 ? static_cast<float>(r) / static_cast<float>(m_height - 1) : 0.0f;
        return Math::Vector3f{m_bounds.minimum.x + (m_bounds.maximum.x - m_bounds.minimum.x) * fx,
                              GetSample(c, r),
                              m_bounds.minimum.z + (m_bounds.maximum.z - m_bounds.minimum.z) * fz};
    };
    for (int32_t r = 0; r < m_height; ++r)
    {
        for (int32_t c = 0; c + 1 < m_width; ++c)
        {
            DebugRender::Draw(DebugRender::Line{at(c, r), at(c + 1, r), kColour}, kChannel);
        }
    }
    for (int32_t c = 0; c < m_width; ++c)
    {
        for (int32_t r = 0; r + 1 < m_height; ++r)
        {
            DebugRender::Draw(DebugRender::Line{at(c, r), at(c, r + 1), kColour}, kChannel);
        }
    }
}

// The order of the writes is the format, and Load must read in the same order. The y limits are
// not stored because Load works them out from the samples. The two pops close the data chunk, then
// the folder.
void CameraHeightMesh::Save(fs::Chunky& chunky) const
{
    chunky.WriteFolderChunk(kFolderChunk, kVersion);
    chunky.WriteDataChunk(kDataChunk, kVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteInt32(m_width);
    out.WriteInt32(m_height);
    for (const float h : m_heights)
    {
        out.WriteFloat(h);
    }
    out.WriteFloat(m_bounds.minimum.x);
    out.WriteFloat(m_bounds.minimum.z);
    out.WriteFloat(m_bounds.maximum.x);
    out.WriteFloat(m_bounds.maximum.z);
    chunky.PopChunk();
    chunky.PopChunk();
}

void CameraHeightMesh::Load(fs::Chunky& chunky)
{
    chunky.ReadFolderChunk(kFolderChunk, kVersion);
    chunky.ReadDataChunk(kDataChunk, kVersion);
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    // Everything is read into a separate mesh and moved over at the end, so an exception on the
    // way leaves this mesh as it was.
    CameraHeightMesh read;
    read.m_width = in.ReadInt32();
    read.m_height = in.ReadInt32();
    // Must come before the multiplication, where a negative size would turn into a huge unsigned
    // count.
    if (read.m_width < 0 || read.m_height < 0 || read.m_width > kMaxSamples ||
        read.m_height > kMaxSamples)
    {
        throw fs::Chunky::Exception("CameraHeightMesh: grid size out of range");
    }
    const uint64_t count =
        static_cast<uint64_t>(read.m_width) * static_cast<uint64_t>(read.m_height);
    fs::Chunky::CheckCount(count, chunky.GetCurrentChunk()->GetSize(), 4, "camera mesh samples");
    read.m_heights.resize(static_cast<size_t>(count));
    for (float& h : read.m_heights)
    {
        h = in.ReadFloat();
    }
    read.UpdateHeightBounds();
    read.m_bounds.minimum.x = in.ReadFloat();
    read.m_bounds.minimum.z = in.ReadFloat();
    read.m_bounds.maximum.x = in.ReadFloat();
    read.m_bounds.maximum.z = in.ReadFloat();
    chunky.PopChunk();
    chunky.PopChunk();
    *this = std::move(read);
}
