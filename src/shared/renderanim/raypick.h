#pragma once

// Small geometric and colour helpers of the render-animation layer: the one-sided ray-triangle
// test and the two ray-against-mesh loops the meshes pick with (over a mesh's own vertex and
// index sets, and over positions skinned into the shared position scratch array), colour ramps
// with their file form, and light directions from two angles. Main thread: the skinned test
// writes the shared scratch array. Presentation only.
//
// Hit records: the caller keeps the best squared ray parameter (starting at its own bound, for
// example Math::kMaxFloat) and the hit point across tests. A loop lowers the best and moves the
// hit point for every triangle hit nearer than the best, and answers whether it lowered it.
// The loops read the sets' copies under the device's resource lock, a lock for reading that
// leaves them unchanged (their GL buffers are not uploaded again); a set that this thread holds
// locked (for writing) fails the test with the record unchanged.
//
// Winding: the loops hand each triangle (i0, i1, i2) of an index set to RayTriangle as the
// corners (i0, i2, i1), so a triangle is hit from the side from which its indices run
// counter-clockwise: direction . ((P1 - P0) x (P2 - P0)) < 0.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/math/shapes.h"
#include "engine/math/vector.h"
#include "engine/prismel/indexbuffer.h"
#include "engine/util/runtimestruct.h"
#include "shared/renderanim/renderanim.h"

namespace fs
{
class Chunky;
}
namespace pm
{
class VertexBuffer;
}

namespace ra
{
// Ray tests
// Moller-Trumbore, one-sided: the ray meets the triangle when direction . ((v1 - v0) x
// (v2 - v0)) > 0 and the crossing lies on or inside its edges at t >= 0. On a hit the point is
// origin + t * direction = w * v0 + v * v1 + u * v2 (u the weight of v2, v that of v1,
// w = 1 - u - v); edges count as inside. The outputs are written only on a hit.
bool RayTriangle(const Math::Vector3f& v0, const Math::Vector3f& v1, const Math::Vector3f& v2,
                 const Math::Rayf& ray, float& t, float& w, float& u, float& v);

// The positions of a vertex set's CPU copy: element 0 of kind position, its first three
// floats. Valid while the caller holds the device's resource lock (pm::Device::
// GetResourceMutex) and the set is not locked for writing. `count` is the set's vertex count,
// bounded by the vertices its bytes hold.
struct VertexPositions
{
    const uint8_t* bytes = nullptr;
    size_t stride = 0;
    size_t offset = 0;
    uint32_t count = 0;

    // index below count.
    Math::Vector3f At(uint32_t index) const;
};
// False (out empty) when the set has no position of three or more floats.
bool ViewVertexPositions(const pm::VertexBuffer& vertices, VertexPositions& out);

// Every triangle of the index set (count / 3, in order) against the positions (element 0 of
// kind position, three floats) of the vertex set. False, the record unchanged, when a set is
// locked or the vertex set has no position of three or more floats. A triangle with an index past
// the vertices is not tested.
bool RayMeshBuffers(Math::Vector3f& hit, float& best, pm::VertexBuffer& vertices,
                    pm::IndexBuffer& indices, const Math::Rayf& ray);

// Every triangle of the index set against the first vertexCount positions of the shared
// position scratch array (the count of indices rounded down to whole triangles). False, the
// record unchanged, when the index set is locked or the scratch array holds fewer positions; a
// triangle with an index at or past vertexCount is not tested.
bool RayScratchPositions(Math::Vector3f& hit, float& best, uint32_t vertexCount,
                         pm::IndexBuffer& indices, const Math::Rayf& ray);

// The triangles of a skinned mesh as the instance's buffers pose it. The mesh (a triangle
// mesh, or a test's stand-in) answers GetVertexCount() and SkinPositions(animation, palette),
// which writes its skinned positions into the shared position scratch array (true when it
// did). False unless the mesh has more than 3 vertices and the index set more than 3 indices;
// false when skinning fails. The scratch array grows to the vertex count, never shrinks.
template <class SkinnedMesh>
bool RaySkinnedMesh(Math::Vector3f& hit, float& best, SkinnedMesh& mesh,
                    const RunTimeStruct::Buffer& animation, RunTimeStruct::Buffer* palette,
                    pm::IndexBuffer& indices, const Math::Rayf& ray)
{
    const uint32_t vertexCount = static_cast<uint32_t>(mesh.GetVertexCount());
    if (vertexCount <= 3 || indices.GetCount() <= 3)
    {
        return false;
    }
    std::vector<Math::Vector3f>& scratch = GetPositionScratch();
    if (scratch.size() < vertexCount)
    {
        scratch.resize(vertexCount);
    }
    if (!mesh.SkinPositions(animation, palette))
    {
        return false;
    }
    return RayScratchPositions(hit, best, vertexCount, indices, ray);
}

// Colour ramps
// A key of a colour ramp: a position and a 0xAARRGGBB colour.
struct ColourRampKey
{
    float position = 0.0f;
    uint32_t colour = 0xFFFFFFFFu;

    friend bool operator==(const ColourRampKey&, const ColourRampKey&) = default;
};
// Keys in ascending position order, as stored.
using ColourRamp = std::vector<ColourRampKey>;

// The colour with no keys.
inline constexpr uint32_t kEmptyRampColour = 0x00FFFFFFu;

// From the current data chunk: a 32-bit count, then per key its position (float) and colour
// (32-bit). Throws Chunky::Exception, the ramp unchanged, for a count the chunk's bytes left
// cannot hold or a short chunk.
void ReadColourRamp(fs::Chunky& chunky, ColourRamp& ramp);
// Writes what ReadColourRamp reads into the current data chunk.
void WriteColourRamp(fs::Chunky& chunky, const ColourRamp& ramp);
// kEmptyRampColour with no keys; the first key's colour at or below its position, the last
// key's above the last position; between two keys each byte is c0 + (c1 - c0) * f (f the
// position's fraction of the way from the earlier key to the later one) truncated towards
// zero. A fraction that is not a number (a key position that is none) counts as 0.
uint32_t SampleColourRamp(const ColourRamp& ramp, float position);

// Light directions
// The unit vector (0, 0, 1) turned by a degrees about the y axis and b degrees about the x
// axis, then reversed: -(cos b sin a, sin b, cos b cos a). (0, 0) gives (0, 0, -1).
void DirectionFromAngles(Math::Vector3f& out, float a, float b);
}  // namespace ra
