/*
 * Checks how splash points are scattered over the upward-facing triangles of a sub-mesh, and how
 * finished points are carried into world space, either once or once per posed bone. The sampling
 * tests build small meshes in memory from floor triangles, run a sampler with a fixed seed, and
 * judge the record it fills by its points, its covered area and the number of random values drawn.
 * The transform tests write their record by hand, so they do not depend on the sampler. Vertex and
 * index sets are filled under a lock that must be given back before sampling, since a locked set
 * yields no points.
 */
#include "shared/renderanim/splashsampler.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "engine/prismel/indexbuffer.h"
#include "engine/prismel/vertexbuffer.h"
#include "shared/renderanim/trianglemesh.h"

namespace
{
using Math::Matrix43f;
using Math::Vector3f;
using Triangle = std::array<Vector3f, 3>;

// A right triangle on the floor plane y = corner.y, legs a along x and b along z, wound so
// that edge1 x edge2 points up (+y); area a * b / 2.
Triangle Floor(const Vector3f& corner, float a, float b)
{
    // Edge1 is (0, 0, b) and edge2 is (a, 0, 0), so their cross product is (0, a * b, 0).
    // Floor({}, 3, 7) gives (0, 21, 0), an area of 10.5. Swapping the last two corners would turn
    // the normal down.
    return {corner, corner + Vector3f{0, 0, b}, corner + Vector3f{a, 0, 0}};
}

// The same triangle wound the other way: it faces down.
Triangle Ceiling(const Vector3f& corner, float a, float b)
{
    return {corner, corner + Vector3f{a, 0, 0}, corner + Vector3f{0, 0, b}};
}

// Positions (three floats, or two) followed by a normal, so positions lie a stride apart.
std::unique_ptr<pm::VertexBuffer> Vertices(const std::vector<Vector3f>& positions,
                                           int32_t positionType = pm::kDataFloat3)
{
    // Nothing is written to the normal element; it only spreads the positions apart. The normals
    // the tests expect therefore have to come from the corners of the triangles.
    auto set = pm::VertexBuffer::Create(
        {{pm::kElementPosition, positionType, 0}, {pm::kElementNormal, pm::kDataFloat3, 0}},
        static_cast<int32_t>(positions.size()));
    pm::Texture::LockResult lock;
    // EXPECT is used because an ASSERT macro needs a function that returns void.
    EXPECT_TRUE(set->Lock(pm::kElementPosition, 0, lock));
    const size_t bytes = positionType == pm::kDataFloat3 ? 12 : 8;
    for (size_t i = 0; i < positions.size(); ++i)
    {
        // The step from one vertex to the next is the pitch the lock reports, not the size of a
        // position. With two floats only x and y are copied.
        std::memcpy(lock.data + i * static_cast<size_t>(lock.rowPitch), &positions[i], bytes);
    }
    set->Unlock();
    return set;
}

// The count need not be a multiple of three; one test relies on this to leave an incomplete
// triangle at the end.
std::unique_ptr<pm::IndexBuffer> Indices(const std::vector<uint16_t>& values)
{
    auto set = pm::IndexBuffer::Create(static_cast<int32_t>(values.size()));
    pm::Texture::LockResult lock;
    EXPECT_TRUE(set->Lock(lock));
    std::memcpy(lock.data, values.data(), values.size() * sizeof(uint16_t));
    set->Unlock();
    return set;
}

std::unique_ptr<ra::TriangleMesh> Mesh(const std::vector<Vector3f>& positions,
                                       const std::vector<uint16_t>& indices)
{
    auto mesh = std::make_unique<ra::TriangleMesh>();
    mesh->SetVertexSet(Vertices(positions));
    mesh->SetIndexSet(Indices(indices));
    return mesh;
}

// Three vertices of its own per triangle.
std::unique_ptr<ra::TriangleMesh> Mesh(const std::vector<Triangle>& triangles)
{
    std::vector<Vector3f> positions;
    std::vector<uint16_t> indices;
    for (const Triangle& triangle : triangles)
    {
        for (const Vector3f& corner : triangle)
        {
            // The index is taken before the corner is added, so the first triangle gets 0, 1, 2
            // and the second 3, 4, 5. Indices have 16 bits, which limits this form to 65536
            // corners.
            indices.push_back(static_cast<uint16_t>(positions.size()));
            positions.push_back(corner);
        }
    }
    return Mesh(positions, indices);
}

// Whether the point lies on the floor triangle Floor(corner, a, b).
bool OnFloor(const Vector3f& p, const Vector3f& corner, float a, float b)
{
    constexpr float kSlack = 1e-5f;
    // Both values are shares of a leg, and the long side is where they add up to 1. On Floor({},
    // 3, 7) the point (1.5, 0, 3.5) gives 0.5 + 0.5 and still counts as inside.
    const float along = (p.x - corner.x) / a;
    const float across = (p.z - corner.z) / b;
    return std::fabs(p.y - corner.y) < kSlack && along >= -kSlack && across >= -kSlack &&
           along + across <= 1.0f + kSlack;
}

void ExpectVector(const Vector3f& expected, const Vector3f& actual, const char* what)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-4f) << what;
    EXPECT_NEAR(expected.y, actual.y, 1e-4f) << what;
    EXPECT_NEAR(expected.z, actual.z, 1e-4f) << what;
}

// A sampler seeded alike for every test.
struct Sampling
{
    // The fixed seed makes each run draw the same values, so a test that passes once does not fail
    // later by chance.
    explicit Sampling(const ra::TriangleMesh* mesh)
    {
        sampler.GetRandom().SetSeed(20261231);
        record.subMesh = mesh;
        // Left-overs of an earlier sampling, which must go.
        record.points.push_back({{9, 9, 9}, {0, 1, 0}});
        record.coveredArea = 99.0f;
    }
    bool Run(float density) { return sampler.SampleSubMesh(record, density); }
    // The generator's index is taken as the number of values drawn since the seed was set. The
    // tests split it into draws that choose a triangle and three draws for each point placed.
    uint32_t Draws() { return sampler.GetRandom().GetIndex(); }

    ra::SplashSampler sampler;
    ra::SplashSampleRecord record;
};

TEST(SplashSampler, PointsOnlyOnUpwardAreaAboveOne)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Slopes with edges (0, 0, 2) and (1, k, 0): unit normal y = 1 / sqrt(1 + k^2).
    const Triangle steep = {Vector3f{}, Vector3f{0, 0, 2}, Vector3f{1, 11, 0}};     // y 0.0905
    // The cross product is (-2k, 2, 0), so the areas are about 11.0 for k = 11 and 9.1 for k = 9.
    // Both are far above 1, which leaves the slope alone to decide.
    const Triangle climbable = {Vector3f{}, Vector3f{0, 0, 2}, Vector3f{1, 9, 0}};  // y 0.110
    struct Case
    {
        const char* what;
        std::vector<Triangle> triangles;
        float density;
        bool points;
    };
    // The area limit applies to the sum and is strict: two floors of 0.5 reach exactly 1 and give
    // nothing, while two of 0.75 reach 1.5 and give points although each is below 1. The
    // degenerate triangle has its corners on one line, so its cross product is zero and it has no
    // normal.
    const Case cases[] = {
        {"a floor of area 10.5", {Floor({}, 3, 7)}, 1, true},
        {"a floor of area exactly 1", {Floor({}, 1, 2)}, 5, false},
        {"two floors of area 0.5 each", {Floor({}, 1, 1), Floor({5, 0, 0}, 1, 1)}, 5, false},
        {"two floors of area 0.75 each", {Floor({}, 1, 1.5f), Floor({5, 0, 0}, 1, 1.5f)}, 5, true},
        {"a vertical wall", {{Vector3f{}, Vector3f{0, 5, 0}, Vector3f{4, 0, 0}}}, 5, false},
        {"a slope of normal y below 0.1", {steep}, 5, false},
        {"a slope of normal y above 0.1", {climbable}, 5, true},
        {"a floor facing down", {Ceiling({}, 3, 7)}, 5, false},
        {"a degenerate triangle", {{Vector3f{}, Vector3f{1, 0, 1}, Vector3f{2, 0, 2}}}, 5, false},
        {"density 0", {Floor({}, 3, 7)}, 0, false},
        {"a negative density", {Floor({}, 3, 7)}, -1, false},
        {"a density that is no number", {Floor({}, 3, 7)}, nan, false},
    };
    for (const Case& c : cases)
    {
        const auto mesh = Mesh(c.triangles);
        Sampling sampling(mesh.get());
        // The return value, the points and the covered area must agree. As the record starts with
        // an old point and an area of 99, the failing cases also show that a run without a result
        // clears them.
        EXPECT_EQ(sampling.Run(c.density), c.points) << c.what;
        EXPECT_EQ(!sampling.record.points.empty(), c.points) << c.what;
        EXPECT_EQ(sampling.record.coveredArea > 0.0f, c.points) << c.what;
        for (const ra::SplashPoint& point : sampling.record.points)
        {
            EXPECT_GE(point.normal.y, 0.1f) << c.what;
        }
    }
}

// Density 2 over 10.5: n = trunc(10) x 2 = 20 points wanted, at most 40 triangle draws, each
// hit costing three more draws.
TEST(SplashSampler, OneFloorGivesTheWantedPointsOnItselfAndCountsOnce)
{
    const Vector3f corner{2, 1.5f, -4};
    const auto mesh = Mesh({Floor(corner, 3, 7)});
    Sampling sampling(mesh.get());
    ASSERT_TRUE(sampling.Run(2.0f));
    ASSERT_EQ(sampling.record.points.size(), 20u);
    EXPECT_FLOAT_EQ(sampling.record.coveredArea, 10.5f);
    // Each of the 20 points took three draws, 60 in all. What remains chose triangles: at least
    // one draw per point and at most twice the number wanted.
    const uint32_t triangleDraws = sampling.Draws() - 3 * 20;
    EXPECT_GE(triangleDraws, 20u);
    EXPECT_LE(triangleDraws, 40u);
    for (const ra::SplashPoint& point : sampling.record.points)
    {
        EXPECT_TRUE(OnFloor(point.position, corner, 3, 7));
        ExpectVector({0, 1, 0}, point.normal, "normal");
    }
    // Nothing of the sampling is left in the sampler.
    EXPECT_EQ(sampling.sampler.GetTriangleCount(), 0u);
    EXPECT_TRUE(sampling.sampler.GetPoints().empty());
}

// Floors of area 1.9 give trunc(1.9) x 2 = 2 points each: six of them (one of area 1) hold 12
// of the 20 points wanted, so all 40 triangle draws are spent.
TEST(SplashSampler, GivesUpAfterTwiceTheWantedDraws)
{
    std::vector<Triangle> triangles;
    std::vector<float> areas;
    for (int i = 0; i < 6; ++i)
    {
        // Five floors have area 3.8 / 2 = 1.9 and the last has 2 / 2 = 1, together 10.5. That asks
        // for 10 x 2 = 20 points, more than the floors can hold.
        const float along = i < 5 ? 3.8f : 2.0f;
        triangles.push_back(Floor({20.0f * static_cast<float>(i), 0, 0}, along, 1));
        areas.push_back(along / 2.0f);
    }
    const auto mesh = Mesh(triangles);
    Sampling sampling(mesh.get());
    ASSERT_TRUE(sampling.Run(2.0f));
    const std::vector<ra::SplashPoint>& points = sampling.record.points;
    // Twelve is only the upper bound, since a floor that is drawn less than twice stays below its
    // two points.
    ASSERT_LE(points.size(), 12u);
    // The wanted 20 is out of reach, so the triangle draws run to their limit of 40. With all 12
    // points placed the total would be 40 + 36 = 76.
    EXPECT_EQ(sampling.Draws(), 40u + 3u * static_cast<uint32_t>(points.size()));

    std::vector<int> perTriangle(triangles.size());
    for (const ra::SplashPoint& point : points)
    {
        // The floors start 20 apart and are at most 3.8 wide, so dividing x by 20 and cutting off
        // the fraction names the floor: x = 43 gives 2.15, floor 2.
        ++perTriangle.at(static_cast<size_t>(point.position.x / 20.0f));
    }
    float used = 0.0f;
    for (size_t i = 0; i < triangles.size(); ++i)
    {
        EXPECT_LE(perTriangle[i], 2) << "triangle " << i;
        // A floor adds its whole area once as soon as it holds a point, whether it holds one or
        // two.
        used += perTriangle[i] > 0 ? areas[i] : 0.0f;
    }
    // The corners' offsets round the edges a little.
    EXPECT_NEAR(sampling.record.coveredArea, used, 1e-4f);
}

// A triangle below area 1 counts as area 1: with density 1 it gives one point, however often
// it is drawn.
TEST(SplashSampler, SmallTriangleGivesOnePoint)
{
    const Vector3f small{0, 0, 0};
    const Vector3f large{10, 0, 0};
    // The areas are 0.4 and 10. The small floor is raised to 1 only for its share of points; the
    // covered area checked below still adds its true 0.4.
    const auto mesh = Mesh({Floor(small, 0.8f, 1), Floor(large, 4, 5)});
    Sampling sampling(mesh.get());
    ASSERT_TRUE(sampling.Run(1.0f));
    int onSmall = 0;
    for (const ra::SplashPoint& point : sampling.record.points)
    {
        const bool isSmall = OnFloor(point.position, small, 0.8f, 1);
        EXPECT_TRUE(isSmall || OnFloor(point.position, large, 4, 5));
        onSmall += isSmall ? 1 : 0;
    }
    // A small floor that was never drawn would give 0 here. The fixed seed settles whether it is
    // drawn, so the result is the same in each run.
    EXPECT_EQ(onSmall, 1);
    // Of the trunc(10.4) = 10 wanted the large floor gives several, its area counted once.
    EXPECT_LE(sampling.record.points.size(), 10u);
    EXPECT_GE(sampling.record.points.size(), 3u);
    EXPECT_FLOAT_EQ(sampling.record.coveredArea, 0.4f + 10.0f);
}

// Triangles naming a vertex past the vertex set's own count are skipped; so is a last
// incomplete triangle.
TEST(SplashSampler, SkipsTrianglesPastTheVertexSet)
{
    const Triangle floor = Floor({}, 3, 7);
    const std::vector<Vector3f> positions(floor.begin(), floor.end());
    // With three vertices the valid indices are 0 to 2. The list reads as one good triangle, one
    // naming vertex 3 (the first past the end), one naming 60000, and two indices left over. A
    // covered area of 10.5 shows that only the first was used.
    const auto mesh = Mesh(positions, {0, 1, 2, 0, 1, 3, 60000, 1, 2, 0, 1});
    Sampling sampling(mesh.get());
    ASSERT_TRUE(sampling.Run(2.0f));
    EXPECT_FLOAT_EQ(sampling.record.coveredArea, 10.5f);
    for (const ra::SplashPoint& point : sampling.record.points)
    {
        EXPECT_TRUE(OnFloor(point.position, {}, 3, 7));
    }

    // Here both triangles name a vertex outside the set, so no area is left and the run must
    // report failure.
    const auto outside = Mesh(positions, {3, 4, 5, 0, 1, 65535});
    Sampling none(outside.get());
    EXPECT_FALSE(none.Run(2.0f));
}

// 32768 copies of a floor of area 0.5 fill the table; a large floor after them adds to the
// total area but gives nothing, and the 256-point limit holds.
TEST(SplashSampler, KeepsTheTableAndPointLimits)
{
    const Triangle small = Floor({}, 1, 1);
    const Triangle large = Floor({50, 0, 0}, 20, 20);
    // The copies share three vertices, because 16-bit indices could not number three separate
    // corners for each of them. Only the index list grows long.
    std::vector<Vector3f> positions(small.begin(), small.end());
    positions.insert(positions.end(), large.begin(), large.end());
    std::vector<uint16_t> indices;
    for (uint32_t i = 0; i < ra::SplashSampler::kMaxTriangles; ++i)
    {
        indices.insert(indices.end(), {0, 1, 2});
    }
    indices.insert(indices.end(), {3, 4, 5});
    const auto mesh = Mesh(positions, indices);
    Sampling sampling(mesh.get());
    ASSERT_TRUE(sampling.Run(1.0f));
    // The small floors alone add up to 16384, so the wanted number lies far above the limit and
    // the limit decides.
    ASSERT_EQ(sampling.record.points.size(), ra::SplashSampler::kMaxPoints);
    for (const ra::SplashPoint& point : sampling.record.points)
    {
        EXPECT_TRUE(OnFloor(point.position, {}, 1, 1));
    }
    // At density 1 a floor of 0.5 counts as 1 and gives one point, so 256 points come from 256
    // different table entries: 256 x 0.5 = 128.
    EXPECT_FLOAT_EQ(sampling.record.coveredArea, 0.5f * ra::SplashSampler::kMaxPoints);
    EXPECT_LE(sampling.Draws(),
              2 * ra::SplashSampler::kMaxPoints + 3 * ra::SplashSampler::kMaxPoints);
}

TEST(SplashSampler, SubMeshesThatCannotBeReadGiveNothing)
{
    const Triangle floor = Floor({}, 3, 7);
    const std::vector<Vector3f> positions(floor.begin(), floor.end());
    const std::vector<uint16_t> indices = {0, 1, 2};

    ra::TriangleMesh noIndices;
    noIndices.SetVertexSet(Vertices(positions));
    ra::TriangleMesh noVertices;
    noVertices.SetIndexSet(Indices(indices));
    ra::TriangleMesh flat;
    flat.SetVertexSet(Vertices(positions, pm::kDataFloat2));
    flat.SetIndexSet(Indices(indices));
    // Two separate meshes are used so that in each locked case the other set can still be locked,
    // and the failure belongs to the one set named.
    const auto indicesLocked = Mesh(positions, indices);
    const auto verticesLocked = Mesh(positions, indices);
    pm::Texture::LockResult lock;
    // Both locks are held through the whole loop and given back only after it. The lock result is
    // not read, so one variable serves for both.
    ASSERT_TRUE(indicesLocked->GetIndexSet()->Lock(lock));
    ASSERT_TRUE(verticesLocked->GetVertexSet()->LockAll(lock));

    const std::pair<const char*, const ra::TriangleMesh*> cases[] = {
        {"no sub-mesh", nullptr},
        {"no index set", &noIndices},
        {"no vertex set", &noVertices},
        {"a position of two floats", &flat},
        {"the index set locked", indicesLocked.get()},
        {"the vertex set locked", verticesLocked.get()},
    };
    for (const auto& [what, mesh] : cases)
    {
        Sampling sampling(mesh);
        EXPECT_FALSE(sampling.Run(2.0f)) << what;
        // The old point and area put in by Sampling must be gone here too, even though these
        // sub-meshes cannot be read.
        EXPECT_TRUE(sampling.record.points.empty()) << what;
        EXPECT_EQ(sampling.record.coveredArea, 0.0f) << what;
    }
    indicesLocked->GetIndexSet()->Unlock();
    verticesLocked->GetVertexSet()->Unlock();
}

TEST(SplashSampler, OneInstanceMadeOnFirstUse)
{
    ra::SplashSampler& first = ra::SplashSampler::Instance();
    EXPECT_EQ(&first, &ra::SplashSampler::Instance());
    EXPECT_EQ(first.GetMinNormalY(), 0.1f);
    // The reference first must not be used after this. The new instance is checked by its empty
    // state and not by its address, since an allocator may hand out the same address again.
    ra::SplashSampler::DestroyInstance();
    ra::SplashSampler& second = ra::SplashSampler::Instance();
    EXPECT_EQ(second.GetTriangleCount(), 0u);
    EXPECT_TRUE(second.GetPoints().empty());
    // Leaves no instance behind for tests that run later in the same process.
    ra::SplashSampler::DestroyInstance();
}

// Row vectors: rows 0 to 2 the axes, row 3 the translation.
Matrix43f Affine(const Vector3f& x, const Vector3f& y, const Vector3f& z, const Vector3f& t)
{
    Matrix43f m;
    m.SetRow(0, x);
    m.SetRow(1, y);
    m.SetRow(2, z);
    m.SetRow(3, t);
    return m;
}

ra::SplashSampleRecord Record(const ra::TriangleMesh* mesh)
{
    ra::SplashSampleRecord record;
    record.subMesh = mesh;
    // The area is made up and matches no mesh: the floor used below has 10.5. A returned 6
    // therefore shows that the value comes from the record and is not measured again.
    record.coveredArea = 6.0f;
    record.points = {{{1, 0, 0}, {0, 1, 0}}, {{0, 2, 3}, {1, 0, 0}}};
    return record;
}

TEST(TransformSplashPoints, UnskinnedPointsFollowTheWorldTransform)
{
    // A quarter turn about y (x -> -z, z -> x), scaled by 2, moved by (10, 20, 30).
    const Matrix43f world = Affine({0, 0, -2}, {0, 2, 0}, {2, 0, 0}, {10, 20, 30});
    const auto mesh = Mesh({Floor({}, 3, 7)});
    const ra::SplashSampleRecord record = Record(mesh.get());
    // The mesh has no bones, so an animation buffer that was never set up is enough.
    const RunTimeStruct::Buffer animation;
    // One point is already in the list, which shows that new points are appended and the old ones
    // stay.
    std::vector<ra::SplashPoint> out = {{{7, 7, 7}, {0, 0, 1}}};
    EXPECT_FLOAT_EQ(ra::TransformSplashPoints(world, record, animation, out), 6.0f);
    ASSERT_EQ(out.size(), 3u);
    ExpectVector({7, 7, 7}, out[0].position, "kept");
    // Row vectors: (1, 0, 0) picks the x row (0, 0, -2), and the translation makes it (10, 20,
    // 28). The second point (0, 2, 3) gives 2 x (0, 2, 0) + 3 x (2, 0, 0) = (6, 4, 0), moved to
    // (16, 24, 30). Normals skip the translation but keep the scale of 2.
    ExpectVector({10, 20, 28}, out[1].position, "first position");
    ExpectVector({0, 2, 0}, out[1].normal, "first normal, not normalised");
    ExpectVector({16, 24, 30}, out[2].position, "second position");
    ExpectVector({0, 0, -2}, out[2].normal, "second normal");

    struct Empty
    {
        const char* what;
        ra::SplashSampleRecord record;
    };
    // Each record lacks one thing only: the first still has its area of 6, the second still has
    // its two points. Either lack alone must give 0 and add nothing.
    Empty empties[] = {{"no points", Record(mesh.get())}, {"no area", Record(mesh.get())}};
    empties[0].record.points.clear();
    empties[1].record.coveredArea = 0.0f;
    for (const Empty& empty : empties)
    {
        std::vector<ra::SplashPoint> none;
        EXPECT_EQ(ra::TransformSplashPoints(world, empty.record, animation, none), 0.0f)
            << empty.what;
        EXPECT_TRUE(none.empty()) << empty.what;
    }
}

Dictionary::Key Key(const char* text)
{
    return Dictionary::Instance().GetKey(text);
}

ra::TriangleMesh::BoneRecord Bone(const char* name)
{
    ra::TriangleMesh::BoneRecord bone;
    // The matrix key is what ties a bone to the animation buffer: the bone "a" is matched by the
    // buffer member named "bone:a".
    ra::MakeBoneKeys(Key(name), bone.nameKey, bone.matrixKey);
    return bone;
}

// An animation buffer of one Math::Matrix43f per name, set to the given matrices.
RunTimeStruct::Buffer Animation(const std::vector<std::pair<const char*, Matrix43f>>& bones)
{
    RunTimeStruct::Layout layout;
    for (const auto& [name, matrix] : bones)
    {
        EXPECT_TRUE(layout.AddMember(Key(name), RunTimeStruct::GetTypeInfo_Math_Matrix43f(), 1));
    }
    // Members are added first, then the layout is finished, and only then is a buffer set up from
    // it. The offsets used for the copy below come from the buffer's own layout.
    layout.Finish();
    RunTimeStruct::Buffer buffer;
    buffer.Setup(layout);
    for (const auto& [name, matrix] : bones)
    {
        // Members are found by name, so the matrices land in the right place whatever order the
        // layout gives them.
        const int32_t member = buffer.GetLayout()->FindMember(Key(name));
        std::memcpy(buffer.GetData() + buffer.GetLayout()->GetMember(member).offset, &matrix,
                    sizeof matrix);
    }
    return buffer;
}

// Every point once per bone the buffer holds, in bone order, by bind x bone x world.
TEST(TransformSplashPoints, SkinnedPointsRepeatPerPosedBone)
{
    ra::TriangleMesh mesh;
    mesh.GetBones() = {Bone("a"), Bone("b"), Bone("c")};
    mesh.GetBones()[2].inverseBind = Affine({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, -1, 0});
    // The bones, including the changed inverse bind matrix, are in place before the mesh is
    // prepared.
    ASSERT_TRUE(mesh.Prepare());
    const Matrix43f world = Affine({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {100, 0, 0});
    // The buffer holds c before a and has no b. The points must still come out in the mesh's
    // order, a then c, with b left out.
    const RunTimeStruct::Buffer animation =
        Animation({{"bone:c", Affine({2, 0, 0}, {0, 2, 0}, {0, 0, 2}, {})},
                   {"bone:a", Affine({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 5, 0})}});
    const ra::SplashSampleRecord record = Record(&mesh);
    std::vector<ra::SplashPoint> out;
    // Two points on two posed bones make four, but the returned area stays the record's 6 and is
    // not multiplied by the bones.
    EXPECT_FLOAT_EQ(ra::TransformSplashPoints(world, record, animation, out), 6.0f);
    ASSERT_EQ(out.size(), 4u);
    ExpectVector({101, 5, 0}, out[0].position, "bone a, first");
    ExpectVector({100, 7, 3}, out[1].position, "bone a, second");
    ExpectVector({1, 0, 0}, out[1].normal, "bone a, second normal");
    // Bone c takes (1, 0, 0) to (1, -1, 0) by the inverse bind, to (2, -2, 0) by the bone's scale
    // and to (102, -2, 0) by the world. Scaling before the bind would give y = -1, so the order of
    // the factors is tested too.
    ExpectVector({102, -2, 0}, out[2].position, "bone c, first");
    ExpectVector({0, 2, 0}, out[2].normal, "bone c, first normal");
    ExpectVector({100, 2, 6}, out[3].position, "bone c, second");

    std::vector<ra::SplashPoint> none;
    // A mesh with bones does not fall back to the unskinned path: when the buffer holds none of
    // its bones, it gives no points and an area of 0.
    EXPECT_EQ(ra::TransformSplashPoints(world, record, Animation({{"bone:other", {}}}), none),
              0.0f);
    EXPECT_TRUE(none.empty());
}
}  // namespace
