/*
 * Checks the skinned triangle mesh without drawing it: the blend palette, bounds, picking with
 * rays and spheres, debug boxes, and the chunk form in which meshes are saved. Bones are added
 * first and Prepare is called, then each query is given an animation buffer in which a bone's
 * matrix is found under the key "bone:" plus its name. The palette is a second buffer with an
 * array named "blendMatrix". Matrices keep their translation in row 3, and in a product the left
 * one applies first. The load tests turn a mesh into bytes with Write and back with Read, which
 * needs a bag holding the mesh's material.
 */
#include "shared/renderanim/trianglemesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "engine/math/colourpacking.h"
#include "engine/math/transform.h"
#include "engine/prismel/indexbuffer.h"
#include "engine/prismel/vertexbuffer.h"
#include "engine/util/boundvolume.h"
#include "engine/util/debugrender.h"
#include "engine/util/debugrenderframes.h"
#include "shared/renderanim/material.h"
#include "shared/renderanim/meshloadutil.h"
#include "shared/renderanim/objectbag.h"
#include "shared/renderanim/renderanim.h"
#include "shared/renderanim/stubmeshloader.h"
#include "support/contentcapture.h"
#include "support/fuzzseeds.h"

namespace
{
using fs::Chunky;
using Math::Matrix43f;
using Math::Vector3f;
using Bytes = std::vector<uint8_t>;

Dictionary::Key Key(const char* text)
{
    return Dictionary::Instance().GetKey(text);
}

// Sets only the translation row. The rest is what a new Matrix43f holds, and the expected values
// below need that to be the identity.
Matrix43f Translation(float x, float y, float z)
{
    Matrix43f m;
    m.SetRow(3, {x, y, z});
    return m;
}

// The determinant of the 3x3 part is simply x * y * z, which makes the limits in the Prepare test
// easy to hit. With three zeros and no translation it equals a matrix nobody has written in a new
// buffer.
Matrix43f Diagonal(float x, float y, float z, const Vector3f& translation = {})
{
    Matrix43f m;
    m.m[0][0] = x;
    m.m[1][1] = y;
    m.m[2][2] = z;
    m.SetRow(3, translation);
    return m;
}

void ExpectMatrix(const Matrix43f& expected, const Matrix43f& actual)
{
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 3; ++c)
        {
            // This comparison allows only a few units in the last place, so an expected 0 fails
            // against 0.0000005. That is how the tests see that small entries really were set to
            // 0.
            EXPECT_FLOAT_EQ(expected.m[r][c], actual.m[r][c]) << "row " << r << " column " << c;
        }
    }
}

// Looser than ExpectMatrix, since these points have been through posing, intersection or square
// roots.
void ExpectVector(const Vector3f& expected, const Vector3f& actual)
{
    EXPECT_NEAR(expected.x, actual.x, 1e-4f);
    EXPECT_NEAR(expected.y, actual.y, 1e-4f);
    EXPECT_NEAR(expected.z, actual.z, 1e-4f);
}

// Extents are half sizes, so an extent of 1 around the origin runs from -1 to 1. The axes are left
// at their defaults, and the expected numbers below treat the box as aligned with the coordinate
// axes.
Math::OBBf Box(const Vector3f& centre, float ex, float ey, float ez)
{
    Math::OBBf box;
    box.centre = centre;
    box.extents[0] = ex;
    box.extents[1] = ey;
    box.extents[2] = ez;
    return box;
}

// A buffer of Math::Matrix43f members (each of `counts[i]` elements, 1 when not given), in order.
struct Member
{
    const char* name;
    uint32_t count = 1;
};
// The order of the list is the order in memory, so a test can move an array by naming another
// member in front of it. Matrices that nobody sets read as zero, which several tests use.
RunTimeStruct::Buffer MatrixBuffer(const std::vector<Member>& members)
{
    RunTimeStruct::Layout layout;
    for (const Member& member : members)
    {
        EXPECT_TRUE(layout.AddMember(Key(member.name), RunTimeStruct::GetTypeInfo_Math_Matrix43f(),
                                     member.count));
    }
    layout.Finish();
    RunTimeStruct::Buffer buffer;
    // The local layout ends with this function, yet MatrixAt asks the returned buffer for its
    // layout, so Setup must leave the buffer with one of its own.
    buffer.Setup(layout);
    return buffer;
}

// The member's offset counts bytes while `element` counts whole matrices, so the offset is added
// before the cast and the element after it. The name must be a member of the layout and the
// element below its count.
Matrix43f* MatrixAt(RunTimeStruct::Buffer& buffer, const char* name, uint32_t element = 0)
{
    const int32_t index = buffer.GetLayout()->FindMember(Key(name));
    EXPECT_GE(index, 0) << name;
    return reinterpret_cast<Matrix43f*>(buffer.GetData() +
                                        buffer.GetLayout()->GetMember(index).offset) +
           element;
}

void SetMatrix(RunTimeStruct::Buffer& buffer, const char* name, const Matrix43f& value)
{
    *MatrixAt(buffer, name) = value;
}

// A bone named `name` with that inverse bind matrix and box.
ra::TriangleMesh::BoneRecord Bone(const char* name, const Matrix43f& inverseBind,
                                  const Math::OBBf& box = Box({}, 1.0f, 1.0f, 1.0f))
{
    ra::TriangleMesh::BoneRecord bone;
    // Fills both keys from one name: "spine" gives the name key and "bone:spine" the key under
    // which the animation buffer holds the matrix.
    ra::MakeBoneKeys(Key(name), bone.nameKey, bone.matrixKey);
    bone.inverseBind = inverseBind;
    bone.bounds.Set(box);
    return bone;
}

// Vertices of position (three floats), blend indices and weights (four bytes each), one bone.
std::unique_ptr<pm::VertexBuffer> SkinnedVertices(const std::vector<Vector3f>& positions)
{
    // Only the position and one weight byte are written for each vertex. The tests count on the
    // rest of a new buffer being zero, so that the blend indices name bone 0. The position is
    // copied to the start of the vertex, so it has to stay the first element.
    auto set = pm::VertexBuffer::Create({{pm::kElementPosition, pm::kDataFloat3, 0},
                                         {pm::kElementBlendIndices, pm::kDataBytes4, 0},
                                         {pm::kElementBlendWeights, pm::kDataBytes4, 0}},
                                        static_cast<int32_t>(positions.size()));
    pm::Texture::LockResult lock;
    EXPECT_TRUE(set->LockAll(lock));
    auto* bytes = static_cast<uint8_t*>(lock.data);
    const int32_t weightsAt = set->GetElementOffset(pm::kElementBlendWeights, 0);
    for (size_t v = 0; v < positions.size(); ++v)
    {
        uint8_t* vertex = bytes + v * static_cast<size_t>(set->GetStride());
        std::memcpy(vertex, &positions[v], sizeof(Vector3f));
        vertex[weightsAt + 2] = 255;  // all of weight 0 on bone 0
    }
    set->Unlock();
    return set;
}

std::unique_ptr<pm::IndexBuffer> Indices(const std::vector<uint16_t>& values)
{
    auto set = pm::IndexBuffer::Create(static_cast<int32_t>(values.size()));
    pm::Texture::LockResult lock;
    EXPECT_TRUE(set->Lock(lock));
    std::memcpy(lock.data, values.data(), values.size() * sizeof(uint16_t));
    set->Unlock();
    return set;
}

// A mesh without bones counts as having one volume, its own.
TEST(TriangleMesh, WithoutBonesAnswersFromItsOwnVolume)
{
    ra::TriangleMesh mesh;
    EXPECT_TRUE(mesh.Prepare());
    EXPECT_EQ(1u, mesh.GetBoundVolumeCount());
    EXPECT_EQ(&mesh.GetMeshBounds(), mesh.GetBoundVolume(0));
    // An index past the end gives a pointer to an invalid volume, not null, so a caller may ask
    // IsValid without a check.
    EXPECT_FALSE(mesh.GetBoundVolume(1)->IsValid());
    EXPECT_EQ(Dictionary::Key::INVALID, mesh.GetBoneName(0));
    EXPECT_EQ(0u, mesh.GetVertexCount());

    const RunTimeStruct::Buffer animation = MatrixBuffer({{"bone:unused"}});
    Math::OBBf out = Box({9.0f, 9.0f, 9.0f}, 9.0f, 9.0f, 9.0f);
    // Neither bones nor a valid mesh volume: there is nothing to answer with, and the result says
    // so.
    EXPECT_FALSE(mesh.GetBounds(animation, nullptr, out));

    mesh.GetMeshBounds().Set(Box({1.0f, 2.0f, 3.0f}, 0.5f, 1.0f, 1.5f));
    ASSERT_TRUE(mesh.GetBounds(animation, nullptr, out));
    ExpectVector({1.0f, 2.0f, 3.0f}, out.centre);
    EXPECT_FLOAT_EQ(1.5f, out.extents[2]);
}

// A material set at any other index is dropped without an error. The mesh only points at its
// material, so the two locals are declared before it and outlive it.
TEST(TriangleMesh, OnlyMaterialZeroIsKept)
{
    ra::Material first("first", "rendersimple");
    ra::Material second("second", "rendersimple");
    ra::TriangleMesh mesh;
    mesh.SetMaterial(0, &first);
    mesh.SetMaterial(1, &second);
    EXPECT_EQ(1u, mesh.GetMaterialCount());
    EXPECT_EQ(&first, mesh.GetMaterial(0));
    EXPECT_EQ(nullptr, mesh.GetMaterial(1));
}

// Prepare cleans each inverse bind matrix: entries within 1e-6 of zero become 0, then a 3x3
// part whose determinant is below 1e-5 (negative ones too) becomes the identity, the
// translation kept. The palette holds the cleaned matrix for an identity animation.
TEST(TriangleMesh, PrepareCleansInverseBindMatrices)
{
    // Both small entries are within 1e-6 of zero and vanish, while the determinant of 2 * 2 * 2 =
    // 8 leaves the scale alone.
    Matrix43f tiny = Diagonal(2.0f, 2.0f, 2.0f, {1.0f, 2.0f, 3.0f});
    tiny.m[0][1] = 0.0000005f;
    tiny.m[3][0] = -0.0000005f;
    Matrix43f tinyCleaned = Diagonal(2.0f, 2.0f, 2.0f, {0.0f, 2.0f, 3.0f});
    Matrix43f vanishing = Diagonal(0.0000005f, 1.0f, 1.0f, {7.0f, 8.0f, 9.0f});

    // The entries of 0.01 are large enough to be kept one by one, but their product of 1e-6 is
    // below the limit of 1e-5, so that matrix becomes a translation. The kept case has 0.5 * 1 * 2
    // = 1.
    const struct
    {
        const char* what;
        Matrix43f input;
        Matrix43f expected;
    } cases[] = {
        {"small entries", tiny, tinyCleaned},
        {"negative determinant", Diagonal(-1.0f, 1.0f, 1.0f, {4.0f, 5.0f, 6.0f}),
         Translation(4.0f, 5.0f, 6.0f)},
        {"determinant 1e-6", Diagonal(0.01f, 0.01f, 0.01f, {1.0f, 0.0f, 0.0f}),
         Translation(1.0f, 0.0f, 0.0f)},
        {"zeroed to singular", vanishing, Translation(7.0f, 8.0f, 9.0f)},
        {"kept", Diagonal(0.5f, 1.0f, 2.0f, {1.0f, 1.0f, 1.0f}),
         Diagonal(0.5f, 1.0f, 2.0f, {1.0f, 1.0f, 1.0f})},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ra::TriangleMesh mesh;
        mesh.GetBones().push_back(Bone("clean", c.input));
        ASSERT_TRUE(mesh.Prepare());
        ExpectMatrix(c.expected, mesh.GetBones()[0].inverseBind);

        // Nothing is set here, so bone:clean is a zero matrix.
        const RunTimeStruct::Buffer animation = MatrixBuffer({{"bone:clean"}});
        RunTimeStruct::Buffer palette = MatrixBuffer({{"blendMatrix", 1}});
        mesh.UpdateBlendMatrices(animation, palette);
        // A zero animation matrix leaves only the translation row: zero times anything.
        ExpectMatrix(Diagonal(0.0f, 0.0f, 0.0f), *MatrixAt(palette, "blendMatrix"));

        RunTimeStruct::Buffer posed = MatrixBuffer({{"bone:clean"}});
        SetMatrix(posed, "bone:clean", Matrix43f::Identity());
        mesh.UpdateBlendMatrices(posed, palette);
        ExpectMatrix(c.expected, *MatrixAt(palette, "blendMatrix"));
    }
}

// Palette entries: bone i's inverse bind x animated matrix; a bone without a matrix gets the
// identity once, when its pair of layouts is first met; bones past the end of a short palette
// get nothing; each pair of layouts has its own offsets.
TEST(TriangleMesh, BlendMatricesFollowTheBuffersLayouts)
{
    ra::TriangleMesh mesh;
    mesh.GetBones().push_back(Bone("a", Translation(1.0f, 0.0f, 0.0f)));
    mesh.GetBones().push_back(Bone("b", Translation(0.0f, 1.0f, 0.0f)));
    mesh.GetBones().push_back(Bone("c", Translation(0.0f, 0.0f, 1.0f)));
    ASSERT_TRUE(mesh.Prepare());

    // Bone c stands before bone a and b is absent, so a palette filled by position and not by key
    // would come out wrong.
    RunTimeStruct::Buffer animation = MatrixBuffer({{"bone:c"}, {"bone:a"}});
    SetMatrix(animation, "bone:a", Diagonal(2.0f, 2.0f, 2.0f, {10.0f, 0.0f, 0.0f}));
    SetMatrix(animation, "bone:c", Translation(5.0f, 5.0f, 5.0f));

    // Two entries for three bones: bone c has no place. The member behind the array holds the
    // sentinel, so writing c anyway would be seen there.
    RunTimeStruct::Buffer palette = MatrixBuffer({{"blendMatrix", 2}, {"after"}});
    const Matrix43f sentinel = Diagonal(7.0f, 7.0f, 7.0f, {7.0f, 7.0f, 7.0f});
    MatrixAt(palette, "blendMatrix")[0] = sentinel;
    MatrixAt(palette, "blendMatrix")[1] = sentinel;
    SetMatrix(palette, "after", sentinel);

    mesh.UpdateBlendMatrices(animation, palette);
    // (1, 0, 0) scaled by 2 then moved by (10, 0, 0).
    ExpectMatrix(Diagonal(2.0f, 2.0f, 2.0f, {12.0f, 0.0f, 0.0f}),
                 MatrixAt(palette, "blendMatrix")[0]);
    // Bone b has no animated matrix; its own inverse bind is not used in its place.
    ExpectMatrix(Matrix43f::Identity(), MatrixAt(palette, "blendMatrix")[1]);
    ExpectMatrix(sentinel, *MatrixAt(palette, "after"));

    // The same pair again: the copy list is reused, the identity not written again.
    MatrixAt(palette, "blendMatrix")[1] = sentinel;
    SetMatrix(animation, "bone:a", Translation(0.0f, 3.0f, 0.0f));
    mesh.UpdateBlendMatrices(animation, palette);
    ExpectMatrix(Translation(1.0f, 3.0f, 0.0f), MatrixAt(palette, "blendMatrix")[0]);
    // The sentinel survives because the identity is written only at the first meeting of the two
    // layouts. A palette therefore has to keep its contents between updates, or bones without a
    // matrix lose their entry.
    ExpectMatrix(sentinel, MatrixAt(palette, "blendMatrix")[1]);

    // Another palette layout, where the array starts elsewhere.
    RunTimeStruct::Buffer other = MatrixBuffer({{"before", 3}, {"blendMatrix", 3}});
    // The array now starts three matrices further on and has room for all three bones. Reusing the
    // earlier copy list would write into "before". Bone c gives (0, 0, 1) + (5, 5, 5) = (5, 5, 6).
    mesh.UpdateBlendMatrices(animation, other);
    ExpectMatrix(Translation(1.0f, 3.0f, 0.0f), MatrixAt(other, "blendMatrix")[0]);
    ExpectMatrix(Matrix43f::Identity(), MatrixAt(other, "blendMatrix")[1]);
    ExpectMatrix(Translation(5.0f, 5.0f, 6.0f), MatrixAt(other, "blendMatrix")[2]);
    ExpectMatrix(Diagonal(0.0f, 0.0f, 0.0f), MatrixAt(other, "before")[2]);
}

// An animation buffer set up afresh for every draw has a new layout each time: the palette is
// still right and the kept copy lists do not grow with the draws.
TEST(TriangleMesh, FreshLayoutsEachDrawKeepTheCopyListsFew)
{
    ra::TriangleMesh mesh;
    mesh.GetBones().push_back(Bone("a", Translation(1.0f, 0.0f, 0.0f)));
    ASSERT_TRUE(mesh.Prepare());
    RunTimeStruct::Buffer palette = MatrixBuffer({{"blendMatrix", 1}});
    // Serves only as the source of the layout; each draw sets up its own buffer from it.
    const RunTimeStruct::Buffer model = MatrixBuffer({{"bone:a"}});
    for (int draw = 0; draw < 200; ++draw)
    {
        RunTimeStruct::Buffer animation;
        animation.Setup(*model.GetLayout());
        // The translation changes with each draw, so a palette left over from an earlier draw
        // would not match.
        SetMatrix(animation, "bone:a", Translation(0.0f, static_cast<float>(draw), 0.0f));
        mesh.UpdateBlendMatrices(animation, palette);
        ExpectMatrix(Translation(1.0f, static_cast<float>(draw), 0.0f),
                     *MatrixAt(palette, "blendMatrix"));
    }
    // One list kept for each layout would make 200 here. The limit also means that a list may have
    // to be built again for a layout met before.
    EXPECT_LE(mesh.GetCopyListCount(), 16u);
}

TEST(TriangleMesh, BoundsMergePosedBoneBoxes)
{
    ra::TriangleMesh mesh;
    mesh.GetBones().push_back(Bone("left", Matrix43f::Identity(), Box({}, 1.0f, 1.0f, 1.0f)));
    mesh.GetBones().push_back(
        Bone("right", Translation(1.0f, 0.0f, 0.0f), Box({}, 1.0f, 2.0f, 1.0f)));
    // The boxes of this bone and of the mesh are far larger than the posed ones, so if either took
    // part in the merge the extents would show it.
    mesh.GetBones().push_back(Bone("absent", Matrix43f::Identity(), Box({}, 50.0f, 50.0f, 50.0f)));
    mesh.GetMeshBounds().Set(Box({}, 100.0f, 100.0f, 100.0f));
    ASSERT_TRUE(mesh.Prepare());

    RunTimeStruct::Buffer animation = MatrixBuffer({{"bone:left"}, {"bone:right"}});
    SetMatrix(animation, "bone:left", Translation(-2.0f, 0.0f, 0.0f));
    // The bind translation of 1 applies before the animated 3, which puts the centre at x = 4.
    SetMatrix(animation, "bone:right", Translation(3.0f, 0.0f, 0.0f));
    Math::OBBf out;
    ASSERT_TRUE(mesh.GetBounds(animation, nullptr, out));
    // Boxes at x -2 (half extents 1, 1, 1) and x 4 (1, 2, 1): x from -3 to 5, y from -2 to 2.
    ExpectVector({1.0f, 0.0f, 0.0f}, out.centre);
    EXPECT_FLOAT_EQ(4.0f, out.extents[0]);
    EXPECT_FLOAT_EQ(2.0f, out.extents[1]);
    EXPECT_FLOAT_EQ(1.0f, out.extents[2]);

    // No bone matrix at all: the mesh's own volume.
    const RunTimeStruct::Buffer empty = MatrixBuffer({{"bone:none"}});
    ASSERT_TRUE(mesh.GetBounds(empty, nullptr, out));
    EXPECT_FLOAT_EQ(100.0f, out.extents[0]);
}

// A skinned mesh: one bone moved 10 along x, a square of four vertices at z = 0 facing -z.
struct SkinnedQuad
{
    ra::TriangleMesh mesh;
    RunTimeStruct::Buffer animation = MatrixBuffer({{"bone:root"}});
    // No test fills this palette. The precise ray test has to write the blend matrices from
    // `animation` into it before it can skin the vertices, so the caller's palette is changed by
    // the query.
    RunTimeStruct::Buffer palette = MatrixBuffer({{"blendMatrix", 1}});

    explicit SkinnedQuad(std::vector<Vector3f> positions, std::vector<uint16_t> indices)
    {
        mesh.SetVertexSet(SkinnedVertices(positions));
        mesh.SetIndexSet(Indices(indices));
        // The bone box holds the quad as posed.
        mesh.GetBones().push_back(Bone("root", Matrix43f::Identity(), Box({}, 2.0f, 2.0f, 0.5f)));
        // The bones must be in place before Prepare, which cleans their matrices and readies the
        // mesh for the queries.
        EXPECT_TRUE(mesh.Prepare());
        SetMatrix(animation, "bone:root", Translation(10.0f, 0.0f, 0.0f));
    }
};

TEST(TriangleMesh, RayAgainstBoneBoxesAndSkinnedTriangles)
{
    // Seen from -z, the indices run counter-clockwise.
    SkinnedQuad quad(
        {{-1.0f, -1.0f, 0.0f}, {1.0f, -1.0f, 0.0f}, {1.0f, 1.0f, 0.0f}, {-1.0f, 1.0f, 0.0f}},
        {0, 2, 1, 0, 3, 2});
    // Relative to the moved quad the ray passes through (0.5, 0.5), which lies on the diagonal
    // that both triangles share. A point on an edge therefore has to count as a hit.
    const Math::Rayf ray{{10.5f, 0.5f, -5.0f}, {0.0f, 0.0f, 1.0f}};
    Vector3f hit;
    // The last argument chooses the test: false stops at the bone boxes, true goes on to the
    // triangles. The box reaches 0.5 in front of the quad, so the two answers differ in z.
    ASSERT_TRUE(quad.mesh.IntersectRay(quad.animation, &quad.palette, ray, hit, false));
    ExpectVector({10.5f, 0.5f, -0.5f}, hit);  // the box's face
    ASSERT_TRUE(quad.mesh.IntersectRay(quad.animation, &quad.palette, ray, hit, true));
    ExpectVector({10.5f, 0.5f, 0.0f}, hit);  // the skinned triangle
    // Without a palette there are no skinned positions.
    EXPECT_FALSE(quad.mesh.IntersectRay(quad.animation, nullptr, ray, hit, true));
    // The unposed place of the quad is not hit.
    const Math::Rayf away{{0.5f, 0.5f, -5.0f}, {0.0f, 0.0f, 1.0f}};
    // The ray goes through x = 0.5, where the quad rests, but the posed box covers only x from 8
    // to 12.
    EXPECT_FALSE(quad.mesh.IntersectRay(quad.animation, &quad.palette, away, hit, false));

    // A mesh of one triangle is never hit precisely, though its bone box is.
    SkinnedQuad single({{-1.0f, -1.0f, 0.0f}, {1.0f, 1.0f, 0.0f}, {1.0f, -1.0f, 0.0f}}, {0, 1, 2});
    // The triangle has the winding of the quad's first one and the same ray passes through it, so
    // the miss comes neither from its facing nor from its place. The limit concerns skinned
    // meshes; the boneless mesh further down has one triangle and is hit.
    EXPECT_TRUE(single.mesh.IntersectRay(single.animation, &single.palette, ray, hit, false));
    EXPECT_FALSE(single.mesh.IntersectRay(single.animation, &single.palette, ray, hit, true));
}

// CPU skinning pairs each weight with its bone index the way the device does: weights packed
// as a colour (weight 0 in byte 2), indices in byte order.
TEST(TriangleMesh, SkinnedPositionsPairWeightsWithTheirBones)
{
    ra::TriangleMesh mesh;
    mesh.GetBones().push_back(Bone("a", Matrix43f::Identity()));
    mesh.GetBones().push_back(Bone("b", Matrix43f::Identity()));
    ASSERT_TRUE(mesh.Prepare());
    // The first case tells the two orders apart. Its full weight sits in byte 2, and pairing bytes
    // by position would take index 2, which is bone a, and give (11, 0, 0). The right partner is
    // index 0, which names bone b and gives (1, 20, 0). In the third case 0.25 and 0.75 of 255
    // round to 64 and 191, which still add up to 255.
    struct Case
    {
        const char* what;
        uint8_t indices[4];
        float weights[4];
        Vector3f expected;
    };
    // Bone a moves 10 along x, bone b 20 along y; the vertex rests at (1, 0, 0).
    const Case cases[] = {
        {"all on the first index", {1, 0, 0, 0}, {1.0f, 0.0f, 0.0f, 0.0f}, {1.0f, 20.0f, 0.0f}},
        {"all on the second index", {1, 0, 0, 0}, {0.0f, 1.0f, 0.0f, 0.0f}, {11.0f, 0.0f, 0.0f}},
        {"a quarter and three quarters",
         {0, 1, 0, 0},
         {0.25f, 0.75f, 0.0f, 0.0f},
         {1.0f + 10.0f * 64.0f / 255.0f, 20.0f * 191.0f / 255.0f, 0.0f}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        auto set = pm::VertexBuffer::Create({{pm::kElementPosition, pm::kDataFloat3, 0},
                                             {pm::kElementBlendIndices, pm::kDataBytes4, 0},
                                             {pm::kElementBlendWeights, pm::kDataBytes4, 0}},
                                            1);
        pm::Texture::LockResult lock;
        ASSERT_TRUE(set->LockAll(lock));
        auto* vertex = static_cast<uint8_t*>(lock.data);
        const Vector3f rest{1.0f, 0.0f, 0.0f};
        std::memcpy(vertex, &rest, sizeof rest);
        std::memcpy(vertex + set->GetElementOffset(pm::kElementBlendIndices, 0), c.indices, 4);
        const uint32_t packed =
            Math::PackWeights255(c.weights[0], c.weights[1], c.weights[2], c.weights[3]).Packed();
        std::memcpy(vertex + set->GetElementOffset(pm::kElementBlendWeights, 0), &packed, 4);
        set->Unlock();
        // Each case replaces the vertex set of the same mesh; the bones were prepared once and
        // stay valid.
        mesh.SetVertexSet(std::move(set));

        RunTimeStruct::Buffer animation = MatrixBuffer({{"bone:a"}, {"bone:b"}});
        SetMatrix(animation, "bone:a", Translation(10.0f, 0.0f, 0.0f));
        SetMatrix(animation, "bone:b", Translation(0.0f, 20.0f, 0.0f));
        RunTimeStruct::Buffer palette = MatrixBuffer({{"blendMatrix", 2}});
        ASSERT_TRUE(mesh.SkinPositions(animation, &palette));
        // The skinned positions are left in a scratch array shared by all meshes, so they must be
        // read before the next skinning.
        ExpectVector(c.expected, ra::GetPositionScratch()[0]);
    }
}

TEST(TriangleMesh, RayWithoutBonesTestsTheMeshTriangles)
{
    ra::TriangleMesh mesh;
    mesh.SetVertexSet(
        SkinnedVertices({{0.0f, 0.0f, 0.0f}, {2.0f, 0.0f, 0.0f}, {0.0f, 2.0f, 0.0f}}));
    // This order faces -z, towards the start of the rays, as the quad above does.
    mesh.SetIndexSet(Indices({0, 2, 1}));
    mesh.GetMeshBounds().Set(Box({1.0f, 1.0f, 0.0f}, 1.0f, 1.0f, 1.0f));
    // Never set up, and passed along with a null palette: without bones the precise test uses the
    // vertices as they rest and needs neither.
    const RunTimeStruct::Buffer animation;
    Vector3f hit;
    const Math::Rayf inside{{0.5f, 0.5f, -5.0f}, {0.0f, 0.0f, 1.0f}};
    ASSERT_TRUE(mesh.IntersectRay(animation, nullptr, inside, hit, true));
    ExpectVector({0.5f, 0.5f, 0.0f}, hit);
    // In the box but beside the triangle.
    const Math::Rayf corner{{1.9f, 1.9f, -5.0f}, {0.0f, 0.0f, 1.0f}};
    // The slanted edge of the triangle is the line x + y = 2. This ray has x + y = 3.8, yet it
    // lies within the box, which covers 0 to 2 on both axes.
    EXPECT_TRUE(mesh.IntersectRay(animation, nullptr, corner, hit, false));
    EXPECT_FALSE(mesh.IntersectRay(animation, nullptr, corner, hit, true));
}

// The sphere's hit point is the point of the nearest bone's bounding sphere that faces the
// query's centre.
TEST(TriangleMesh, SphereHitsTheNearestBoneSphere)
{
    // Two shapes are at work: the bone's box decides whether the query reaches it, and the sphere
    // around that box gives the distance and the hit point. That sphere's radius is the length of
    // the half extents, so (1, 0, 0) gives 1 and (1, 1, 0) gives sqrt 2.
    ra::TriangleMesh mesh;
    mesh.GetBones().push_back(Bone("near", Matrix43f::Identity(), Box({}, 1.0f, 0.0f, 0.0f)));
    mesh.GetBones().push_back(Bone("side", Matrix43f::Identity(), Box({}, 1.0f, 1.0f, 0.0f)));
    mesh.GetBones().push_back(Bone("absent", Matrix43f::Identity(), Box({}, 99.0f, 99.0f, 99.0f)));
    ASSERT_TRUE(mesh.Prepare());
    RunTimeStruct::Buffer animation = MatrixBuffer({{"bone:near"}, {"bone:side"}});
    SetMatrix(animation, "bone:near", Translation(3.0f, 0.0f, 0.0f));
    SetMatrix(animation, "bone:side", Translation(0.0f, -3.5f, 0.0f));

    // Radius 2.5 from the origin reaches the near box (x from 2 to 4; its sphere has radius 1)
    // and just touches the side box (y from -4.5 to -2.5; radius sqrt 2), whose sphere is
    // farther: 3.5 - sqrt 2 against 3 - 1.
    Vector3f hit;
    ASSERT_TRUE(mesh.IntersectSphere(animation, {{0.0f, 0.0f, 0.0f}, 2.5f}, hit));
    ExpectVector({2.0f, 0.0f, 0.0f}, hit);
    // From here the near box is sqrt(2 * 2 + 1 * 1), about 2.24, away and out of reach of radius
    // 2, while the side box begins 1.5 below the centre. Only the side bone is left to answer.
    ASSERT_TRUE(mesh.IntersectSphere(animation, {{0.0f, -1.0f, 0.0f}, 2.0f}, hit));
    ExpectVector({0.0f, -3.5f + 1.41421356f, 0.0f}, hit);
    EXPECT_FALSE(mesh.IntersectSphere(animation, {{0.0f, 10.0f, 0.0f}, 1.0f}, hit));

    ra::TriangleMesh plain;
    plain.GetMeshBounds().Set(Box({5.0f, 0.0f, 0.0f}, 1.0f, 1.0f, 1.0f));
    // Without bones the point lies on the box itself: its face is at 5 - 1 = 4. A sphere around
    // the box would have radius sqrt 3 and give about 3.27.
    ASSERT_TRUE(plain.IntersectSphere(animation, {{2.0f, 0.0f, 0.0f}, 2.5f}, hit));
    ExpectVector({4.0f, 0.0f, 0.0f}, hit);
}

TEST(TriangleMesh, BoneTransformChainsBindAnimationAndWorld)
{
    ra::TriangleMesh mesh;
    mesh.GetBones().push_back(Bone("arm", Translation(1.0f, 0.0f, 0.0f)));
    ASSERT_TRUE(mesh.Prepare());
    RunTimeStruct::Buffer animation = MatrixBuffer({{"bone:arm"}});
    SetMatrix(animation, "bone:arm", Diagonal(2.0f, 2.0f, 2.0f));
    // Starts with values that no step would produce, so a result that was never written is
    // noticed.
    Matrix43f out = Diagonal(9.0f, 9.0f, 9.0f);
    ASSERT_TRUE(mesh.GetBoneTransform(animation, 0, Translation(0.0f, 0.0f, 5.0f), out));
    // The bind translation (1, 0, 0) is doubled by the animation and then moved by the world
    // matrix, giving (2, 0, 5). With the animation applied first, x would stay 1.
    ExpectMatrix(Diagonal(2.0f, 2.0f, 2.0f, {2.0f, 0.0f, 5.0f}), out);
    // Both failures are reported by the result: first an index past the last bone, then a bone
    // whose matrix the buffer does not have.
    EXPECT_FALSE(mesh.GetBoneTransform(animation, 1, Matrix43f::Identity(), out));
    EXPECT_FALSE(
        mesh.GetBoneTransform(MatrixBuffer({{"bone:leg"}}), 0, Matrix43f::Identity(), out));
}

// The mesh box in red, then a green box for each bone with a valid volume and a matrix, posed
// and placed by the world matrix; each box is drawn as its twelve edges.
TEST(TriangleMesh, DebugDrawBoxesMeshAndPosedBones)
{
    // The lines can be read back only when the debug proxy is the one that stores frames. The
    // global frame is shared with other tests, so it is emptied before and after.
    auto* frames = dynamic_cast<DebugRenderFrames*>(&DebugRender::GetProxy());
    ASSERT_NE(nullptr, frames);
    frames->Clear(DebugRender::GlobalFrame);

    ra::TriangleMesh mesh;
    mesh.GetMeshBounds().Set(Box({}, 1.0f, 1.0f, 1.0f));
    mesh.GetBones().push_back(Bone("posed", Matrix43f::Identity(), Box({}, 0.5f, 0.5f, 0.5f)));
    // This bone has a volume but no matrix, and the next has a matrix but no volume. Each lacks
    // one of the two things needed, so neither is drawn.
    mesh.GetBones().push_back(Bone("unposed", Matrix43f::Identity()));
    mesh.GetBones().push_back(Bone("empty", Matrix43f::Identity()));
    mesh.GetBones().back().bounds.Clear();
    ASSERT_TRUE(mesh.Prepare());
    RunTimeStruct::Buffer animation = MatrixBuffer({{"bone:posed"}, {"bone:empty"}});
    SetMatrix(animation, "bone:posed", Translation(0.0f, 4.0f, 0.0f));
    mesh.DebugDraw(animation, Translation(10.0f, 0.0f, 0.0f));

    DebugRenderFrames::Frame frame;
    ASSERT_TRUE(frames->CopyFrame(DebugRender::GlobalFrame, frame));
    // Two boxes of twelve edges, the mesh's first; the loop relies on that order to tell them
    // apart by index.
    ASSERT_EQ(24u, frame.lines.size());
    for (size_t i = 0; i < frame.lines.size(); ++i)
    {
        const DebugRender::Line& line = frame.lines[i];
        const bool bone = i >= 12;
        EXPECT_EQ(bone ? 0xFF00FF00u : 0xFFFF0000u, line.colour);
        // Each edge starts at a corner, so its distance from the box's centre is the half extent
        // on every axis. The mesh box is centred at (10, 0, 0) and the bone's at (10, 4, 0).
        EXPECT_NEAR(bone ? 0.5f : 1.0f, std::abs(line.from.x - 10.0f), 1e-5f);
        EXPECT_NEAR(bone ? 0.5f : 1.0f, std::abs(line.from.y - (bone ? 4.0f : 0.0f)), 1e-5f);
    }
    frames->Clear(DebugRender::GlobalFrame);
}

Bytes Write(const std::function<void(Chunky&)>& write)
{
    fs::RamStream stream;
    EXPECT_TRUE(stream.Open(0));
    {
        // The inner scope ends the Chunky before the buffer is copied, so anything it may still
        // write when it goes is included. The bytes are copied because the stream ends with this
        // function.
        Chunky chunky(stream);
        write(chunky);
    }
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
}

// The mesh refers to a material inside `bag`, so the bag has to outlive it. Errors of the loader
// pass through as exceptions, which the refusal tests expect.
std::unique_ptr<ra::TriangleMesh> Read(const Bytes& bytes, ra::ObjectBag& bag)
{
    fs::RamStream stream;
    EXPECT_TRUE(stream.Attach(bytes.data(), bytes.size()));
    Chunky chunky(stream);
    return ra::TriangleMeshLoad::Load(chunky, bag);
}

// A bag holding the material "Skin".
struct BagWithMaterial
{
    ra::ObjectBag bag;
    // Kept beside the bag so that a test can check that a loaded mesh refers to this very object.
    ra::Material* material = new ra::Material("Skin", "rendersimple");
    BagWithMaterial() { bag.GetMaterials().Append(material, true); }
};

// Holds something for each part of the saved form: vertices, indices, a material, a bone with and
// one without a name, bounds and a custom attribute.
std::unique_ptr<ra::TriangleMesh> SampleMesh(ra::Material* material)
{
    auto mesh = std::make_unique<ra::TriangleMesh>();
    mesh->SetName("hull");
    mesh->SetVertexSet(SkinnedVertices(
        {{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}}));
    mesh->SetIndexSet(Indices({0, 1, 2, 0, 2, 3}));
    mesh->SetMaterial(0, material);
    ra::TriangleMesh::BoneRecord named = Bone("spine", Translation(1.0f, 2.0f, 3.0f));
    named.referenceTransform = Diagonal(1.0f, 2.0f, 3.0f, {4.0f, 5.0f, 6.0f});
    mesh->GetBones().push_back(named);
    // Neither keys nor bounds are given to this bone. Loading must keep it as it is, with invalid
    // keys and an invalid volume, and not drop it, since blend indices count bones by position.
    ra::TriangleMesh::BoneRecord unnamed;
    unnamed.inverseBind = Diagonal(3.0f, 3.0f, 3.0f);
    mesh->GetBones().push_back(unnamed);
    mesh->GetMeshBounds().Set(Box({0.5f, 0.5f, 0.0f}, 0.5f, 0.5f, 0.1f));
    ra::CustomAttribute attribute;
    attribute.name = Key("mass");
    attribute.SetFloat(2.5f);
    mesh->GetCustomAttributes().push_back(attribute);
    return mesh;
}

TEST(TriangleMeshLoad, RoundTripKeepsEveryByte)
{
    // Two bags with equal materials: the file holds only the name, and the loaded mesh must refer
    // to the target's object and not to the source's.
    BagWithMaterial source;
    const std::unique_ptr<ra::TriangleMesh> mesh = SampleMesh(source.material);
    const Bytes first = Write([&](Chunky& c) { ra::TriangleMeshLoad::Save(c, *mesh); });

    BagWithMaterial target;
    const std::unique_ptr<ra::TriangleMesh> loaded = Read(first, target.bag);
    ASSERT_NE(nullptr, loaded);
    EXPECT_STREQ("hull", loaded->GetName());
    EXPECT_EQ(target.material, loaded->GetMaterial(0));
    ASSERT_EQ(2u, loaded->GetBoneCount());
    EXPECT_EQ(Key("spine"), loaded->GetBoneName(0));
    EXPECT_EQ(Key("bone:spine"), loaded->GetBoneMatrixKey(0));
    EXPECT_EQ(Dictionary::Key::INVALID, loaded->GetBoneName(1));
    EXPECT_EQ(Dictionary::Key::INVALID, loaded->GetBoneMatrixKey(1));
    ExpectMatrix(Diagonal(1.0f, 2.0f, 3.0f, {4.0f, 5.0f, 6.0f}),
                 loaded->GetBones()[0].referenceTransform);
    EXPECT_FALSE(loaded->GetBones()[1].bounds.IsValid());
    EXPECT_TRUE(loaded->GetMeshBounds().IsValid());
    EXPECT_EQ(4u, loaded->GetVertexCount());
    EXPECT_EQ(mesh->GetVertexSet()->GetBytes(), loaded->GetVertexSet()->GetBytes());
    EXPECT_EQ(mesh->GetIndexSet()->GetBytes(), loaded->GetIndexSet()->GetBytes());

    const Bytes second = Write([&](Chunky& c) { ra::TriangleMeshLoad::Save(c, *loaded); });
    // Comparing the second save with the first also covers what is not checked one by one above,
    // such as the custom attribute.
    EXPECT_EQ(first, second);

    // Through the mesh registry, as model files hold it.
    ra::RegisterMeshLoaders();
    const Bytes folder =
        Write([&](Chunky& c) { ra::MeshLoaderRegistry::Instance().SaveObject(c, *mesh); });
    fs::RamStream stream;
    ASSERT_TRUE(stream.Attach(folder.data(), folder.size()));
    Chunky chunky(stream);
    const std::unique_ptr<ra::Mesh> object =
        ra::MeshLoaderRegistry::Instance().LoadObject(chunky, target.bag);
    ASSERT_NE(nullptr, dynamic_cast<ra::TriangleMesh*>(object.get()));
    EXPECT_EQ(2u, object->GetBoneCount());
    // The registry is shared by the whole program, so the loaders registered here are taken out
    // again.
    ra::MeshLoaderRegistry::Instance().Clear();

    // A mesh without a material reads back without one.
    mesh->SetMaterial(0, nullptr);
    const Bytes bare = Write([&](Chunky& c) { ra::TriangleMeshLoad::Save(c, *mesh); });
    // An empty bag is enough, since there is no material name to look up.
    ra::ObjectBag empty;
    const std::unique_ptr<ra::TriangleMesh> unmaterialled = Read(bare, empty);
    ASSERT_NE(nullptr, unmaterialled);
    EXPECT_EQ(nullptr, unmaterialled->GetMaterial(0));
}
// A TRIM chunk of an older version, written field by field: three vertices stored one array
// per component (positions, then texture coordinates whose V is 0.25, 0.5, 0.75), one
// triangle, the material "SKIN", no bones, the attribute "Mass" = 2.5 in the form of the
// version, and for versions 3 to 5 an "MRFM" chunk.
Bytes OldMesh(uint32_t version, uint32_t boneCount = 0)
{
    return Write(
        [&](Chunky& c)
        {
            // Each chunk opened has its own PopChunk, innermost first: the data chunk is closed
            // before the bounds are written, and the folder last of all.
            c.WriteFolderChunkName("TRIM", version, "old");
            c.WriteDataChunk("DATA", version);
            fs::ByteStreamAdapter& out = c.GetAdapter();
            out.WriteUInt32(2);
            for (const uint32_t word : {0u, 4u, 4u, 8u, 4u, 3u})
            {
                out.WriteUInt32(word);
            }
            out.WriteUInt32(3);
            const float positions[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
            out.WriteArray(positions, 9);
            const float uvs[] = {0.0f, 0.25f, 1.0f, 0.5f, 0.0f, 0.75f};
            out.WriteArray(uvs, 6);
            for (const uint32_t word : {1u, 3u, 16u, 3u})
            {
                out.WriteUInt32(word);
            }
            for (const uint16_t index : {0, 1, 2})
            {
                out.WriteUInt16(index);
            }
            out.WriteString("SKIN");
            // No bone records follow, whatever the count says. Any value but 0 therefore makes a
            // chunk that promises more than it holds, which the refusal test uses.
            out.WriteUInt32(boneCount);
            out.WriteUInt32(0);
            out.WriteUInt32(1);
            out.WriteString("Mass");
            out.WriteUInt32(1);
            out.WriteFloat(2.5f);
            // Version 2 ends its data with twelve more bytes, which the loader has to allow for.
            if (version == 2)
            {
                const uint8_t rest[12] = {};
                out.WriteBytes(rest, sizeof rest);
            }
            c.PopChunk();
            BoundVolumeIO::Save(c, BoundVolume(Box({}, 1.0f, 1.0f, 1.0f)));
            // The test reads version 4, which has this chunk, and version 2, which does not, and
            // expects the same mesh from both.
            if (version >= 3 && version <= 5)
            {
                c.WriteDataChunk("MRFM", version);
                c.GetAdapter().WriteUInt32(0xDEADBEEF);
                c.PopChunk();
            }
            c.PopChunk();
        });
}

TEST(TriangleMeshLoad, OlderVersionsReadTheirForms)
{
    for (const uint32_t version : {2u, 4u})
    {
        SCOPED_TRACE(version);
        BagWithMaterial bag;
        const std::unique_ptr<ra::TriangleMesh> mesh = Read(OldMesh(version), bag.bag);
        ASSERT_NE(nullptr, mesh);
        EXPECT_STREQ("old", mesh->GetName());
        // The file says "SKIN" and the bag holds "Skin", so the material is found without regard
        // to case. The attribute written as "Mass" is likewise found under "mass" below.
        EXPECT_EQ(bag.material, mesh->GetMaterial(0));
        EXPECT_EQ(0u, mesh->GetBoneCount());
        EXPECT_EQ(3, mesh->GetIndexSet()->GetCount());

        const pm::VertexBuffer& vertices = *mesh->GetVertexSet();
        ASSERT_EQ(3, vertices.GetCount());
        // The separate arrays of the file have become one interleaved buffer. Its layout is the
        // loader's choice, so the offsets are asked for and not assumed.
        const int32_t uvAt = vertices.GetElementOffset(pm::kElementTexCoord0, 0);
        const int32_t positionAt = vertices.GetElementOffset(pm::kElementPosition, 0);
        // Loading an old version turns the sign of V, so 0.25 in the file becomes -0.25; U is not
        // looked at here.
        const float expectedV[] = {-0.25f, -0.5f, -0.75f};
        for (int32_t v = 0; v < 3; ++v)
        {
            const uint8_t* vertex = vertices.GetBytes().data() + v * vertices.GetStride();
            float uv[2];
            std::memcpy(uv, vertex + uvAt, sizeof uv);
            EXPECT_FLOAT_EQ(expectedV[v], uv[1]);
            Vector3f position;
            std::memcpy(&position, vertex + positionAt, sizeof position);
            EXPECT_FLOAT_EQ(v == 1 ? 1.0f : 0.0f, position.x);
        }

        const auto& attributes = mesh->GetCustomAttributes();
        const auto mass = ra::FindCustomAttribute(attributes, Key("mass"));
        ASSERT_NE(attributes.end(), mass);
        EXPECT_FLOAT_EQ(2.5f, mass->GetFloat());
    }
}

TEST(TriangleMeshLoad, RefusesWhatItCannotRead)
{
    // A material the model does not have: a content message, and an error that names both.
    {
        testsupport::ContentCapture content;
        ra::ObjectBag empty;
        try
        {
            Read(OldMesh(4), empty);
            // Reached only when no exception came; a null result would not do, because the error
            // text has to name the material and the mesh.
            FAIL() << "a mesh without its material was read";
        }
        catch (const std::runtime_error& error)
        {
            EXPECT_NE(nullptr, std::strstr(error.what(), "SKIN")) << error.what();
            EXPECT_NE(nullptr, std::strstr(error.what(), "old")) << error.what();
        }
        EXPECT_EQ(1u, content.Count("SKIN: Content Missing!"));
    }
    // A bone count the chunk cannot hold, and versions it does not know.
    BagWithMaterial bag;
    // The huge count is refused by a check against the size of the chunk, before any bone is read.
    EXPECT_THROW(Read(OldMesh(4, 0x7FFFFFFF), bag.bag), Chunky::Exception);
    // A single bone passes that check, since some bytes do follow the count, and fails only when
    // reading its record runs out of data. That is why the exception type differs.
    EXPECT_THROW(Read(OldMesh(4, 1), bag.bag), fs::ByteStream::Exception);
    for (const uint32_t version : {0u, 8u})
    {
        EXPECT_THROW(Read(OldMesh(version), bag.bag), Chunky::Exception) << version;
    }

    // Every cut of a good chunk fails cleanly.
    const std::unique_ptr<ra::TriangleMesh> mesh = SampleMesh(bag.material);
    const Bytes whole = Write([&](Chunky& c) { ra::TriangleMeshLoad::Save(c, *mesh); });
    // Runs from no bytes at all to one byte short of the whole, so no part at the end may be
    // optional. The same bag serves every attempt, so a failed load must leave it usable.
    for (size_t size = 0; size < whole.size(); ++size)
    {
        const Bytes cut(whole.begin(), whole.begin() + static_cast<ptrdiff_t>(size));
        EXPECT_ANY_THROW(Read(cut, bag.bag)) << size;
    }
}
// The seeds of fuzz_trianglemesh: what the writer writes (with and without a material) and the
// older versions above.
TEST(TriangleMeshLoad, FuzzSeedsAreTheWritersBytes)
{
    BagWithMaterial bag;
    const std::unique_ptr<ra::TriangleMesh> mesh = SampleMesh(bag.material);
    const Bytes current = Write([&](Chunky& c) { ra::TriangleMeshLoad::Save(c, *mesh); });
    // Comes after `current` has been written, because both seeds are made from the same mesh.
    mesh->SetMaterial(0, nullptr);
    const Bytes bare = Write([&](Chunky& c) { ra::TriangleMeshLoad::Save(c, *mesh); });
    testsupport::CheckFuzzSeeds("fuzz_trianglemesh", {{"version7.chunk", current},
                                                      {"nomaterial.chunk", bare},
                                                      {"version4.chunk", OldMesh(4)},
                                                      {"version2.chunk", OldMesh(2)}});
}
}  // namespace
