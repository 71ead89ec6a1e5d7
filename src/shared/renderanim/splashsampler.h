#pragma once

// Rain splash points on models. Once per sub-mesh the sampler picks random points, with their
// normals, on the triangles that face upwards (unit normal y at least minNormalY), weighted by
// triangle area and a density, and keeps them in mesh space in a sampling record. The rain code
// later turns a record's points into world space (TransformSplashPoints), once per posed bone
// for a skinned sub-mesh.
//
// One process-wide sampler, made on first use (Instance) and deleted by the scene views'
// teardown (DestroyInstance). Its triangle table is allocated once and reused by every
// sampling; between samplings it is empty. The draws come from the sampler's own presentation
// generator (GetRandom; settable seed), never from the simulation's stream. No lock: sampling
// and transforming run on the thread that drives the rain splashes. Presentation only.

#include <cstdint>
#include <vector>

#include "engine/math/matrix.h"
#include "engine/math/vector.h"
#include "engine/util/random.h"
#include "engine/util/runtimestruct.h"

namespace ra
{
class TriangleMesh;

// A splash point: where it lies and the surface normal there.
struct SplashPoint
{
    Math::Vector3f position;
    Math::Vector3f normal;
};

// An upward triangle of the sub-mesh being sampled.
struct SplashTriangle
{
    Math::Vector3f origin;   // first vertex
    Math::Vector3f edge1;    // second minus first vertex
    Math::Vector3f edge2;    // third minus first vertex
    uint32_t remaining = 0;  // points it may still give
    Math::Vector3f normal;   // unit normal, edge1 x edge2 normalised
    float area = 0.0f;       // half |edge1 x edge2|; 0 once the triangle gave a point
};

// The splash points of one sub-mesh, made by SplashSampler::SampleSubMesh.
struct SplashSampleRecord
{
    const TriangleMesh* subMesh = nullptr;  // not owned
    float coveredArea = 0.0f;               // summed area of the triangles that gave points
    std::vector<SplashPoint> points;        // mesh space
};

class SplashSampler
{
public:
    // Triangles kept per sub-mesh; points made per sub-mesh.
    static constexpr uint32_t kMaxTriangles = 32768;
    static constexpr uint32_t kMaxPoints = 256;
    // The lowest unit-normal y of a triangle that gets points.
    static constexpr float kMinNormalY = 0.1f;

    // The sampler, made on first use.
    static SplashSampler& Instance();
    // Deletes the sampler (the next Instance makes a new one).
    static void DestroyInstance();

    SplashSampler();

    // Sampling
    // Empties the record's points and covered area, then fills them from the record's
    // sub-mesh: each upward triangle of area > 0 adds its area to the total and, while the
    // table has room, is kept with trunc(trunc(max(area, 1)) x density) points to give (at
    // most kMaxPoints); then EmitSplashPoints. A triangle with an index at or past the vertex
    // set's count is skipped. False (nothing made) for a density not above 0, a sub-mesh
    // without vertex or index set, without a float position of three components, or with a set
    // this thread holds locked. True when points were made and the covered area is above 0.
    bool SampleSubMesh(SplashSampleRecord& record, float density);
    // Takes n = trunc(trunc(totalArea) x density) points (at most kMaxPoints) from the table in
    // at most 2n draws of a triangle, appending them to `out`; a triangle gives up to its
    // remaining count, but its area counts once. Returns the summed area of the triangles
    // used; 0 with an empty table or a total area not above 1.
    float EmitSplashPoints(float density, float totalArea, std::vector<SplashPoint>& out);

    // State
    float GetMinNormalY() const { return m_minNormalY; }
    uint32_t GetTriangleCount() const { return m_triangleCount; }
    // The scratch list of world-space points the rain code fills with TransformSplashPoints;
    // emptied at the end of every sampling.
    std::vector<SplashPoint>& GetPoints() { return m_points; }
    // The generator of the draws (tests seed it and count its draws).
    Random& GetRandom() { return m_random; }

private:
    // A value in [0, 1], both ends reachable, as 32768 evenly spaced steps.
    float DrawUnit();

    float m_minNormalY = kMinNormalY;
    uint32_t m_triangleCount = 0;  // valid entries of m_triangles during one sampling
    std::vector<SplashTriangle> m_triangles;
    std::vector<SplashPoint> m_points;
    Random m_random;
};

// Appends the record's points in world space to `out` (normally the sampler's GetPoints()):
// for a sub-mesh with bones, every point once per bone whose matrix the animation buffer
// holds, by that bone's world transform (TriangleMesh::GetBoneTransform); otherwise by
// `world`. Positions are p x rotation + translation, normals n x rotation (not normalised).
// Returns the record's covered area when `out` grew, else 0 (also for a record without points
// or covered area).
float TransformSplashPoints(const Math::Matrix43f& world, const SplashSampleRecord& record,
                            const RunTimeStruct::Buffer& animation, std::vector<SplashPoint>& out);
}  // namespace ra
