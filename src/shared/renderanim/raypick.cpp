/*
 * Finds the nearest hit of a ray on indexed triangles, and separately stores and samples colour
 * ramps and turns two angles into a direction. Positions come either from a vertex buffer, through
 * a bounds-checked view of its bytes, or from the shared position scratch, which must be filled
 * beforehand. Both routes run the same triangle loop under the device's resource mutex. The
 * caller's `best` carries the squared ray parameter from call to call, so testing several meshes
 * in turn leaves the nearest hit.
 */
#include "shared/renderanim/raypick.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <span>

#include "engine/filesystem/chunky.h"
#include "engine/math/scalar.h"
#include "engine/prismel/device.h"
#include "engine/prismel/vertexbuffer.h"

namespace ra
{
namespace
{
constexpr float kDegreesToRadians = 0.017453292f;
// Bytes of one stored ramp key: position and colour.
constexpr uint64_t kRampKeyBytes = 8;

// Every whole triangle of the indices against position(i) for i below vertexCount; the
// triangle (i0, i1, i2) is tested as the corners (i0, i2, i1).
template <class PositionOf>
bool RayIndexedTriangles(Math::Vector3f& hit, float& best, std::span<const uint16_t> indices,
                         uint32_t vertexCount, const Math::Rayf& ray, PositionOf positionOf)
{
    bool improved = false;
    const size_t triangles = indices.size() / 3;
    // Indices left over after the last whole triangle are ignored, and a triangle with an index
    // out of range is skipped without ending the search.
    for (size_t i = 0; i < triangles; ++i)
    {
        const uint32_t i0 = indices[i * 3];
        const uint32_t i1 = indices[i * 3 + 1];
        const uint32_t i2 = indices[i * 3 + 2];
        if (i0 >= vertexCount || i1 >= vertexCount || i2 >= vertexCount)
        {
            continue;
        }
        float t = 0.0f;
        float w = 0.0f;
        float u = 0.0f;
        float v = 0.0f;
        // `best` is also the reach limit: starting it at 25 accepts only t below 5, measured in
        // lengths of ray.direction. On a tie the earlier triangle stays.
        if (RayTriangle(positionOf(i0), positionOf(i2), positionOf(i1), ray, t, w, u, v) &&
            t * t < best)
        {
            best = t * t;
            hit = ray.origin + ray.direction * t;
            improved = true;
        }
    }
    return improved;
}

// The data type of the vertex set's first position element; -1 without one.
int32_t PositionDataType(const pm::VertexBuffer& vertices)
{
    for (const pm::VertexElement& element : vertices.GetElements())
    {
        if (element.kind == pm::kElementPosition && element.index == 0)
        {
            return element.dataType;
        }
    }
    return -1;
}

uint8_t RampByte(uint32_t colour, int shift)
{
    return static_cast<uint8_t>(colour >> shift);
}
}  // namespace

// One-sided test that leaves the outputs untouched on a miss. The weights are w for v0, u for v2
// and v for v1. With corners (0,0,0), (1,0,0), (0,1,0) and a ray from (0.25,0.5,-2) along +z, t is
// 2, u 0.5, v 0.25 and w 0.25.
bool RayTriangle(const Math::Vector3f& v0, const Math::Vector3f& v1, const Math::Vector3f& v2,
                 const Math::Rayf& ray, float& t, float& w, float& u, float& v)
{
    const Math::Vector3f e1 = v1 - v0;
    const Math::Vector3f e2 = v2 - v0;
    const Math::Vector3f normal = Math::Cross(e1, e2);
    const float det = Math::Dot(ray.direction, normal);
    // Only rays running along the normal pass; opposite, parallel and degenerate cases stop here,
    // so the later divisions have a positive divisor.
    if (!(det > 0.0f))
    {
        return false;
    }
    const Math::Vector3f s = ray.origin - v0;
    const float tn = -Math::Dot(s, normal);
    if (tn < 0.0f)
    {
        return false;
    }
    const Math::Vector3f q = Math::Cross(s, ray.direction);
    const float g = Math::Dot(e1, q);
    // The bounds are compared scaled by det, which puts off the division until a hit is certain.
    if (!(g >= 0.0f && g <= det))
    {
        return false;
    }
    const float h = -Math::Dot(e2, q);
    if (!(h >= 0.0f && g + h <= det))
    {
        return false;
    }
    t = tn / det;
    u = g / det;
    v = h / det;
    w = 1.0f - u - v;
    return true;
}

Math::Vector3f VertexPositions::At(uint32_t index) const
{
    float xyz[3];
    // Copied bytewise because stride and offset need not align the floats. The index is not
    // checked here and must be below `count`.
    std::memcpy(xyz, bytes + index * stride + offset, sizeof(xyz));
    return Math::Vector3f{xyz[0], xyz[1], xyz[2]};
}

// The view borrows the buffer's bytes, so it must not outlive them or any change to them. It can
// succeed with a count of 0.
bool ViewVertexPositions(const pm::VertexBuffer& vertices, VertexPositions& out)
{
    out = {};
    if (pm::GetDataTypeSize(PositionDataType(vertices)) < 12)
    {
        return false;
    }
    const std::vector<uint8_t>& bytes = vertices.GetBytes();
    const size_t stride = static_cast<size_t>(vertices.GetStride());
    const size_t offset = static_cast<size_t>(vertices.GetElementOffset(pm::kElementPosition, 0));
    // The last vertex needs only its 12 position bytes, not a full stride: 80 bytes with stride 32
    // and offset 0 give 68 / 32 + 1 = 3.
    const size_t fitting =
        stride == 0 || bytes.size() < offset + 12 ? 0 : (bytes.size() - offset - 12) / stride + 1;
    out.bytes = bytes.data();
    out.stride = stride;
    out.offset = offset;
    out.count = static_cast<uint32_t>(
        std::min(fitting, static_cast<size_t>(std::max(vertices.GetCount(), 0))));
    return true;
}

bool RayMeshBuffers(Math::Vector3f& hit, float& best, pm::VertexBuffer& vertices,
                    pm::IndexBuffer& indices, const Math::Rayf& ray)
{
    // Held through the whole triangle loop, since the positions and indices are read in place.
    std::lock_guard<std::recursive_mutex> lock(pm::Device::GetResourceMutex());
    VertexPositions positions;
    if (vertices.IsLocked() || indices.IsLocked() || !ViewVertexPositions(vertices, positions))
    {
        return false;
    }
    return RayIndexedTriangles(hit, best, indices.GetIndices(), positions.count, ray,
                               [&](uint32_t index) { return positions.At(index); });
}

bool RayScratchPositions(Math::Vector3f& hit, float& best, uint32_t vertexCount,
                         pm::IndexBuffer& indices, const Math::Rayf& ray)
{
    const std::vector<Math::Vector3f>& scratch = GetPositionScratch();
    if (scratch.size() < vertexCount)
    {
        return false;
    }
    std::lock_guard<std::recursive_mutex> lock(pm::Device::GetResourceMutex());
    if (indices.IsLocked())
    {
        return false;
    }
    // The device's index range of a set is all of it, from index 0.
    return RayIndexedTriangles(hit, best, indices.GetIndices(), vertexCount, ray,
                               [&](uint32_t index) { return scratch[index]; });
}

void ReadColourRamp(fs::Chunky& chunky, ColourRamp& ramp)
{
    const uint32_t count = chunky.ReadCount(kRampKeyBytes, "colour ramp keys");
    ColourRamp keys(count);
    fs::ByteStreamAdapter& values = chunky.GetAdapter();
    for (ColourRampKey& key : keys)
    {
        key.position = values.ReadFloat();
        key.colour = values.ReadUInt32();
    }
    // Replaced only once every key has been read.
    ramp = std::move(keys);
}

void WriteColourRamp(fs::Chunky& chunky, const ColourRamp& ramp)
{
    fs::ByteStreamAdapter& values = chunky.GetAdapter();
    values.WriteInt32(static_cast<int32_t>(ramp.size()));
    for (const ColourRampKey& key : ramp)
    {
        values.WriteFloat(key.position);
        values.WriteUInt32(key.colour);
    }
}

// Expects keys in ascending position; outside their range the end colours hold.
uint32_t SampleColourRamp(const ColourRamp& ramp, float position)
{
    if (ramp.empty())
    {
        return kEmptyRampColour;
    }
    size_t at = 0;
    // Stops at the first key not below the position, so k0 < position <= k1 and keys sharing a
    // position never divide by zero; they make a hard step.
    while (at < ramp.size() && ramp[at].position < position)
    {
        ++at;
    }
    if (at == ramp.size())
    {
        return ramp.back().colour;
    }
    if (at == 0)
    {
        return ramp.front().colour;
    }
    const ColourRampKey& k0 = ramp[at - 1];
    const ColourRampKey& k1 = ramp[at];
    float f = (position - k0.position) / (k1.position - k0.position);
    // Between sorted keys f lies in (0, 1]; a key position that is no number (or a span too
    // wide for a float) gives none, which would make the bytes below undefined.
    if (!(f >= 0.0f && f <= 1.0f))
    {
        f = 0.0f;
    }
    uint32_t colour = 0;
    for (const int shift : {24, 16, 8, 0})
    {
        const float c0 = RampByte(k0.colour, shift);
        const float c1 = RampByte(k1.colour, shift);
        // Each channel blends alone and truncates: halfway from 0 to 255 gives 127.
        const uint32_t byte = static_cast<uint32_t>(c0 + (c1 - c0) * f);
        colour |= (byte & 0xFFu) << shift;
    }
    return colour;
}

// Angles are in degrees and the result has unit length: (0, 0) gives -z, a = 90 gives -x, and b =
// 90 points straight down.
void DirectionFromAngles(Math::Vector3f& out, float a, float b)
{
    const float ra = a * kDegreesToRadians;
    const float rb = b * kDegreesToRadians;
    const float cosB = Math::CosF(rb);
    out = {-(cosB * Math::SinF(ra)), -Math::SinF(rb), -(cosB * Math::CosF(ra))};
}
}  // namespace ra
