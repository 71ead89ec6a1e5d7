/*
 * Turns a sub-mesh's indexed triangles into random surface points and later moves those points
 * into world space. SampleSubMesh first fills a shared triangle table while it holds the device
 * lock, then EmitSplashPoints spends that table at random and returns the area it touched. The
 * table and its count are scratch state, so one sampling must end before the next begins.
 * TransformSplashPoints needs a record that has been sampled; it only reads the record, so one
 * sampling can serve many poses.
 */
#include "shared/renderanim/splashsampler.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <span>

#include "engine/math/transform.h"
#include "engine/prismel/device.h"
#include "engine/prismel/indexbuffer.h"
#include "engine/prismel/vertexbuffer.h"
#include "shared/renderanim/raypick.h"
#include "shared/renderanim/trianglemesh.h"

namespace ra
{
namespace
{
// The generator's seed until someone sets another.
constexpr uint32_t kDefaultSeed = 0x5EA1DA7Au;
// Draws give 0 to kDrawMax, read as a fraction of kDrawMax.
constexpr uint32_t kDrawMax = 32767;

std::unique_ptr<SplashSampler>& InstanceSlot()
{
    static std::unique_ptr<SplashSampler> instance;
    return instance;
}

// trunc(value), at most `limit`; 0 for a value that is not a number or below 1.
uint32_t TruncatedCount(float value, uint32_t limit)
{
    // The negated test also catches NaN, for which every comparison is false.
    if (!(value >= 1.0f))
    {
        return 0;
    }
    // Comparing before the cast keeps huge or infinite values from reaching a conversion whose
    // result would be undefined.
    return value >= static_cast<float>(limit) ? limit : static_cast<uint32_t>(value);
}

// `out` must not be the list being read, since push_back may reallocate it during the loop.
void AppendTransformed(const std::vector<SplashPoint>& points, const Math::Matrix43f& transform,
                       std::vector<SplashPoint>& out)
{
    const Math::Matrix33f rotation = transform.Get33();
    for (const SplashPoint& point : points)
    {
        out.push_back({Math::TransformPoint43(point.position, transform),
                       Math::Vector3RotateBy(point.normal, rotation)});
    }
}
}  // namespace

SplashSampler& SplashSampler::Instance()
{
    std::unique_ptr<SplashSampler>& instance = InstanceSlot();
    if (instance == nullptr)
    {
        instance = std::make_unique<SplashSampler>();
    }
    return *instance;
}

// References obtained from Instance dangle after this call.
void SplashSampler::DestroyInstance()
{
    InstanceSlot().reset();
}

SplashSampler::SplashSampler() : m_triangles(kMaxTriangles), m_random(kDefaultSeed) {}

bool SplashSampler::SampleSubMesh(SplashSampleRecord& record, float density)
{
    // Cleared before any check, so a failed sampling leaves an empty record rather than old
    // points.
    record.points.clear();
    record.coveredArea = 0.0f;
    const TriangleMesh* mesh = record.subMesh;
    if (!(density > 0.0f) || mesh == nullptr || mesh->GetIndexSet() == nullptr ||
        mesh->GetVertexSet() == nullptr)
    {
        return false;
    }
    const pm::IndexBuffer& indexSet = *mesh->GetIndexSet();
    const pm::VertexBuffer& vertexSet = *mesh->GetVertexSet();

    m_triangleCount = 0;
    float totalArea = 0.0f;
    {
        // The sets' copies are read under the device's resource lock, which leaves them as
        // they are; a set this thread holds locked for writing is not read.
        std::lock_guard<std::recursive_mutex> lock(pm::Device::GetResourceMutex());
        VertexPositions positions;
        if (indexSet.IsLocked() || vertexSet.IsLocked() ||
            !ViewVertexPositions(vertexSet, positions))
        {
            return false;
        }
        const std::span<const uint16_t> indices = indexSet.GetIndices();
        // Integer division drops one or two leftover indices at the end.
        const size_t triangles = indices.size() / 3;
        for (size_t t = 0; t < triangles; ++t)
        {
            const uint32_t i0 = indices[t * 3];
            const uint32_t i1 = indices[t * 3 + 1];
            const uint32_t i2 = indices[t * 3 + 2];
            if (i0 >= positions.count || i1 >= positions.count || i2 >= positions.count)
            {
                continue;
            }
            const Math::Vector3f p0 = positions.At(i0);
            const Math::Vector3f edge1 = positions.At(i1) - p0;
            const Math::Vector3f edge2 = positions.At(i2) - p0;
            const Math::Vector3f n = Math::Cross(edge1, edge2);
            const float area = Math::Length(n) * 0.5f;
            // Skips degenerate triangles and NaN areas, which would spoil the division below and
            // the running total.
            if (!(area > 0.0f))
            {
                continue;
            }
            // The cross product's length is twice the area, so this normalises it: n = (0, 4, 0)
            // has area 2, is scaled by 1/4 and becomes (0, 1, 0).
            const Math::Vector3f normal = n * (1.0f / (2.0f * area));
            if (!(normal.y >= m_minNormalY))
            {
                continue;
            }
            // Added before the count and capacity tests, so upward triangles left out of the table
            // still raise the number of points wanted.
            totalArea += area;
            // With density 0.5, an area of 2.7 gives trunc(2 x 0.5) = 1 point, while 0.3 is raised
            // to 1, gives trunc(0.5) = 0 and is not kept.
            const uint32_t count =
                TruncatedCount(std::trunc(std::max(area, 1.0f)) * density, kMaxPoints);
            if (count != 0 && m_triangleCount < kMaxTriangles)
            {
                m_triangles[m_triangleCount++] = {p0, edge1, edge2, count, normal, area};
            }
        }
    }

    // The lock is already released here; the table holds copies of the vertex data, so the buffers
    // are no longer needed.
    record.coveredArea = EmitSplashPoints(density, totalArea, record.points);
    m_triangleCount = 0;
    m_points.clear();
    return !record.points.empty() && record.coveredArea > 0.0f;
}

float SplashSampler::EmitSplashPoints(float density, float totalArea, std::vector<SplashPoint>& out)
{
    if (m_triangleCount == 0 || !(totalArea > 1.0f))
    {
        return 0.0f;
    }
    uint32_t wanted = TruncatedCount(std::trunc(totalArea) * density, kMaxPoints);
    // Draws can land on used-up triangles, so this bound ends the loop even when the table cannot
    // supply all the points wanted.
    uint32_t attempts = 2 * wanted;
    const float triangleCount = static_cast<float>(m_triangleCount);
    float used = 0.0f;
    while (attempts > 0 && wanted > 0)
    {
        --attempts;
        // Picks entries without regard to area, which acts only through `remaining`. A draw of
        // exactly 1 gives an index equal to the count, which the next test rejects at the cost of
        // one attempt.
        const uint32_t index = static_cast<uint32_t>(DrawUnit() * triangleCount);
        if (index >= m_triangleCount || m_triangles[index].remaining == 0)
        {
            continue;
        }
        SplashTriangle& triangle = m_triangles[index];
        const float u = DrawUnit();
        const float v = DrawUnit();
        const float w = DrawUnit();
        const Math::Vector3f a = triangle.edge1 * u;
        // Blends from a point on edge1 to one on edge2, so the result stays inside the triangle: u
        // = 0.5, v = 1, w = 0.5 gives origin + 0.25 edge1 + 0.5 edge2.
        const Math::Vector3f d = triangle.edge2 * v - a;
        out.push_back({triangle.origin + a + d * w, triangle.normal});
        used += triangle.area;
        // Later points from this triangle then add 0 to `used`.
        triangle.area = 0.0f;
        --triangle.remaining;
        --wanted;
    }
    return used;
}

float SplashSampler::DrawUnit()
{
    return static_cast<float>(m_random.GetMax(kDrawMax + 1)) / static_cast<float>(kDrawMax);
}

float TransformSplashPoints(const Math::Matrix43f& world, const SplashSampleRecord& record,
                            const RunTimeStruct::Buffer& animation, std::vector<SplashPoint>& out)
{
    if (record.points.empty() || !(record.coveredArea > 0.0f))
    {
        return 0.0f;
    }
    // `out` may already hold points from other records, so success is judged by growth.
    const size_t before = out.size();
    const TriangleMesh* mesh = record.subMesh;
    const uint32_t bones = mesh == nullptr ? 0 : mesh->GetBoneCount();
    if (bones != 0)
    {
        for (uint32_t bone = 0; bone < bones; ++bone)
        {
            Math::Matrix43f transform;
            // Bones without a matrix are skipped; if none has one, nothing is appended and the
            // result is 0.
            if (mesh->GetBoneTransform(animation, bone, world, transform))
            {
                AppendTransformed(record.points, transform, out);
            }
        }
    }
    else
    {
        AppendTransformed(record.points, world, out);
    }
    // The area is not multiplied by the bones: 20 points on 3 posed bones append 60 points but
    // return coveredArea once.
    return out.size() > before ? record.coveredArea : 0.0f;
}
}  // namespace ra
