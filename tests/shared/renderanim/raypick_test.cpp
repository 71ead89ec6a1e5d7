/*
 * Checks how rays are tested against single triangles, vertex and index buffers and skinned
 * meshes, how colour ramps are stored and sampled, and how two angles become a direction. The mesh
 * tests share one contract: the caller passes in a hit point and a best squared distance, and both
 * change only when a nearer hit is found. Skinned meshes add a step, because their posed positions
 * travel through the shared position scratch. The ramp tests build a chunk in memory, then read it
 * back through the reader or compare its raw payload with seed files on disk.
 */
#include "shared/renderanim/raypick.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "engine/math/scalar.h"
#include "engine/prismel/indexbuffer.h"
#include "engine/prismel/vertexbuffer.h"

namespace
{
using Math::Rayf;
using Math::Vector3f;

// Uses EXPECT rather than ASSERT, so one failing vector reports each component that is off instead
// of stopping at the first.
void ExpectNear(const Vector3f& actual, const Vector3f& expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The triangle (0,0,0), (1,0,0), (0,1,0): its face (v1 - v0) x (v2 - v0) points along +z, so
// rays travelling along +z meet it.
const Vector3f kV0{0, 0, 0};
const Vector3f kV1{1, 0, 0};
const Vector3f kV2{0, 1, 0};

// Runs one table of rays against the fixed triangle and checks both the answer and the outputs t,
// w, u and v.
TEST(RayTriangle, HitsTheFaceSideOnlyEdgesIncluded)
{
    struct Case
    {
        const char* what;
        Rayf ray;
        bool hit;
        // Measured in multiples of the direction, not in units of length: from z = -1 with
        // direction (0, 0, 2) the plane is met at t = 0.5. Rows that miss hold 0 here, which is
        // not compared.
        float t;
    };
    // The coordinates are binary fractions, so the edge rows lie exactly on the edge. On the edge
    // v1 v2, x + y is 1; the row just past it has 0.5 + 0.5625 = 1.0625 and must miss.
    const Case cases[] = {
        {"inside, from the face side", {{0.25f, 0.25f, -1}, {0, 0, 1}}, true, 1.0f},
        {"inside, from the other side", {{0.25f, 0.25f, 1}, {0, 0, -1}}, false, 0},
        {"a longer direction halves t", {{0.25f, 0.25f, -1}, {0, 0, 2}}, true, 0.5f},
        {"on the edge v0 v1 (g = 0)", {{0.5f, 0, -1}, {0, 0, 1}}, true, 1.0f},
        {"on the edge v1 v2 (g + h = det)", {{0.5f, 0.5f, -1}, {0, 0, 1}}, true, 1.0f},
        {"through the corner v2", {{0, 1, -1}, {0, 0, 1}}, true, 1.0f},
        {"just past the edge v1 v2", {{0.5f, 0.5625f, -1}, {0, 0, 1}}, false, 0},
        {"outside beyond v0", {{-0.125f, 0.25f, -1}, {0, 0, 1}}, false, 0},
        {"triangle behind the origin", {{0.25f, 0.25f, 1}, {0, 0, 1}}, false, 0},
        {"parallel to the plane", {{0.25f, 0.25f, -1}, {1, 0, 0}}, false, 0},
        {"slanted through the inside", {{0, 0, -2}, {0.125f, 0.25f, 1}}, true, 2.0f},
    };
    for (const Case& c : cases)
    {
        // A value that no row expects, so a write to t on a miss shows up.
        float t = -7.0f;
        float w = -7.0f;
        float u = -7.0f;
        float v = -7.0f;
        // A wrong answer ends the test, since the checks below would otherwise read outputs that
        // mean nothing for that row.
        ASSERT_EQ(ra::RayTriangle(kV0, kV1, kV2, c.ray, t, w, u, v), c.hit) << c.what;
        if (!c.hit)
        {
            // Only t is required to survive a miss; the three weights are not checked here.
            EXPECT_EQ(t, -7.0f) << c.what;
            continue;
        }
        EXPECT_FLOAT_EQ(t, c.t) << c.what;
        // The weights do not follow the vertex order: w belongs to v0, v to v1 and u to v2. The
        // slanted row meets the plane at (0.25, 0.5, 0), which gives w = 0.25, v = 0.25 and u =
        // 0.5.
        EXPECT_FLOAT_EQ(w + u + v, 1.0f) << c.what;
        // The weights rebuild the point where the ray meets the plane.
        ExpectNear(kV0 * w + kV1 * v + kV2 * u, c.ray.origin + c.ray.direction * t, 1e-6f);
    }
}

// A vertex set of positions (three floats) followed by a normal, so positions lie a stride
// of 24 bytes apart.
std::unique_ptr<pm::VertexBuffer> MakeVertices(const std::vector<Vector3f>& positions,
                                               int32_t positionType = pm::kDataFloat3)
{
    // The position type is a parameter so that a test can build a set the ray code must refuse;
    // with two floats the stride shrinks too. The normals are declared but left unfilled.
    auto vertices = pm::VertexBuffer::Create(
        {{pm::kElementPosition, positionType, 0}, {pm::kElementNormal, pm::kDataFloat3, 0}},
        static_cast<int32_t>(positions.size()));
    pm::Texture::LockResult lock;
    // ASSERT would not compile here, as it needs a function returning void; a failed lock is
    // therefore recorded and the helper runs on.
    EXPECT_TRUE(vertices->Lock(pm::kElementPosition, 0, lock));
    const size_t bytes = positionType == pm::kDataFloat3 ? 12 : 8;
    for (size_t i = 0; i < positions.size(); ++i)
    {
        // The lock's row pitch is the step from one vertex to the next, so the copy must advance
        // by it and not by the size of a position. With two floats the z value is dropped.
        std::memcpy(lock.data + i * static_cast<size_t>(lock.rowPitch), &positions[i], bytes);
    }
    vertices->Unlock();
    return vertices;
}

// Copies the indices as given, without comparing them with a vertex count, so a test can pass one
// that lies outside its vertex set.
std::unique_ptr<pm::IndexBuffer> MakeIndices(const std::vector<uint16_t>& values)
{
    auto indices = pm::IndexBuffer::Create(static_cast<int32_t>(values.size()));
    pm::Texture::LockResult lock;
    EXPECT_TRUE(indices->Lock(lock));
    std::memcpy(lock.data, values.data(), values.size() * sizeof(uint16_t));
    indices->Unlock();
    return indices;
}

// Two unit squares, one at z = 4 and one at z = 2, each of two triangles whose indices run
// counter-clockwise seen from -z (clockwise in the x-y plane), so rays along +z meet them.
const std::vector<Vector3f> kSquares = {{0, 0, 4}, {1, 0, 4}, {1, 1, 4}, {0, 1, 4},
                                        {0, 0, 2}, {1, 0, 2}, {1, 1, 2}, {0, 1, 2}};
// The far square comes first, so the near one has to replace a hit already found. Mesh triangles
// face the other way from those of RayTriangle: 0, 2, 1 has its cross product along -z and is
// still met by a ray along +z.
const std::vector<uint16_t> kSquareIndices = {0, 2, 1, 0, 3, 2, 4, 6, 5, 4, 7, 6};
// At (0.75, 0.25) the ray is clear of the diagonal from (0, 0) to (1, 1), so it goes through one
// triangle of each square, 0 2 1 and 4 6 5.
const Rayf kFromFront{{0.75f, 0.25f, 0}, {0, 0, 1}};

TEST(RayMeshBuffers, KeepsTheNearestHitAndTheCallersBound)
{
    auto vertices = MakeVertices(kSquares);
    auto indices = MakeIndices(kSquareIndices);
    const uint32_t revision = vertices->GetRevision();

    Vector3f hit{9, 9, 9};
    // The largest float as the bound lets a hit at any ordinary distance count as an improvement.
    float best = Math::kMaxFloat;
    ASSERT_TRUE(ra::RayMeshBuffers(hit, best, *vertices, *indices, kFromFront));
    // The bound is a squared distance: the near square lies 2 away, so best becomes 4.
    EXPECT_FLOAT_EQ(best, 4.0f);
    ExpectNear(hit, {0.75f, 0.25f, 2}, 1e-6f);
    // Reading leaves the sets unchanged.
    EXPECT_EQ(vertices->GetRevision(), revision);

    // Nothing nearer than the best so far: no improvement, the record kept.
    EXPECT_FALSE(ra::RayMeshBuffers(hit, best, *vertices, *indices, kFromFront));
    // A bound of 3 lies between the distance 2 and its square 4. The hit is refused only if
    // squares are compared; a comparison of plain distances would accept it.
    best = 3.0f;
    hit = {9, 9, 9};
    EXPECT_FALSE(ra::RayMeshBuffers(hit, best, *vertices, *indices, kFromFront));
    EXPECT_EQ(hit, (Vector3f{9, 9, 9}));

    // From behind the squares their faces turn away.
    best = Math::kMaxFloat;
    EXPECT_FALSE(
        ra::RayMeshBuffers(hit, best, *vertices, *indices, {{0.75f, 0.25f, 9}, {0, 0, -1}}));
    // The same triangles wound the other way are met from behind.
    auto reversed = MakeIndices({0, 1, 2, 0, 2, 3});
    // The refused call above left best at the largest float, so this one starts without a bound.
    ASSERT_TRUE(
        ra::RayMeshBuffers(hit, best, *vertices, *reversed, {{0.75f, 0.25f, 9}, {0, 0, -1}}));
    // These indices name only the square at z = 4, which is 5 away from z = 9, and 5 squared is
    // 25.
    EXPECT_FLOAT_EQ(best, 25.0f);
}

TEST(RayMeshBuffers, RefusesLockedSetsAndUnreadablePositionsAndSkipsStrayIndices)
{
    auto vertices = MakeVertices(kSquares);
    auto indices = MakeIndices(kSquareIndices);
    Vector3f hit{9, 9, 9};
    float best = Math::kMaxFloat;
    pm::Texture::LockResult lock;

    // One set is locked at a time and released before the next check, so each refusal has a single
    // cause.
    ASSERT_TRUE(vertices->LockAll(lock));
    EXPECT_FALSE(ra::RayMeshBuffers(hit, best, *vertices, *indices, kFromFront));
    vertices->Unlock();
    ASSERT_TRUE(indices->Lock(lock));
    EXPECT_FALSE(ra::RayMeshBuffers(hit, best, *vertices, *indices, kFromFront));
    indices->Unlock();
    // Positions of two floats cannot be tested.
    auto flat = MakeVertices(kSquares, pm::kDataFloat2);
    // Both sets are unlocked by now, which leaves the position format as the reason for the
    // refusal.
    EXPECT_FALSE(ra::RayMeshBuffers(hit, best, *flat, *indices, kFromFront));
    EXPECT_EQ(best, Math::kMaxFloat);
    EXPECT_EQ(hit, (Vector3f{9, 9, 9}));

    // The nearer square's triangle names a vertex past the set: only the far one is met.
    auto stray = MakeIndices({0, 2, 1, 4, 60, 5});
    // Index 60 does not exist among eight vertices. Its triangle is passed over without failing
    // the whole call, so the triangle before it still counts.
    ASSERT_TRUE(ra::RayMeshBuffers(hit, best, *vertices, *stray, kFromFront));
    // The far square is 4 away, squared 16; a hit on the near one would have given 4.
    EXPECT_FLOAT_EQ(best, 16.0f);
}

// A skinned mesh as the ray test sees it: its positions "skinned" by an offset.
struct StandInSkinnedMesh
{
    // The tests fill this struct by aggregate initialisation, so positions and offset must stay
    // the first two fields, in this order.
    std::vector<Vector3f> positions;
    Vector3f offset;
    // What SkinPositions answers. The scratch is filled either way, so a caller can learn of a
    // failure only from the return value.
    bool skins = true;
    int calls = 0;

    uint32_t GetVertexCount() const { return static_cast<uint32_t>(positions.size()); }
    // The posed positions are not returned but left in the shared scratch, where the ray test
    // reads them. The animation and the palette are ignored, so default ones will do.
    bool SkinPositions(const RunTimeStruct::Buffer&, RunTimeStruct::Buffer*)
    {
        ++calls;
        std::vector<Vector3f>& scratch = ra::GetPositionScratch();
        // Sizing the scratch is the caller's duty: the loop below writes one entry per vertex
        // without growing it.
        EXPECT_GE(scratch.size(), positions.size());
        for (size_t i = 0; i < positions.size(); ++i)
        {
            scratch[i] = positions[i] + offset;
        }
        return skins;
    }
};

TEST(RaySkinnedMesh, TestsThePosedPositionsOfMeshesOfMoreThanOneTriangle)
{
    std::vector<Vector3f>& scratch = ra::GetPositionScratch();
    // Two entries are too few for the four vertices below, so RaySkinnedMesh has to enlarge the
    // scratch before it asks for skinning.
    scratch.assign(2, Vector3f{});
    const RunTimeStruct::Buffer animation;
    RunTimeStruct::Buffer palette;
    StandInSkinnedMesh mesh{{kSquares.begin(), kSquares.begin() + 4}, {0, 0, 1}};
    auto indices = MakeIndices({0, 2, 1, 0, 3, 2, 0});  // a seventh index, no whole triangle

    Vector3f hit;
    float best = Math::kMaxFloat;
    ASSERT_TRUE(ra::RaySkinnedMesh(hit, best, mesh, animation, &palette, *indices, kFromFront));
    // Squared distance again. Testing the unposed positions would give 16.
    EXPECT_FLOAT_EQ(best, 25.0f);  // the square at z = 4 posed to z = 5
    ExpectNear(hit, {0.75f, 0.25f, 5}, 1e-6f);
    EXPECT_GE(scratch.size(), 4u);

    // Skinning that fails answers no hit.
    mesh.skins = false;
    // With the bound reset and good positions in the scratch, nothing but the failed skinning can
    // prevent a hit.
    best = Math::kMaxFloat;
    EXPECT_FALSE(ra::RaySkinnedMesh(hit, best, mesh, animation, nullptr, *indices, kFromFront));
    EXPECT_EQ(best, Math::kMaxFloat);

    // One triangle (3 vertices, 3 indices) is never tested, though the ray passes through it.
    StandInSkinnedMesh single{{kV0, kV1, kV2}, {0, 0, 0}};
    // In this order the triangle faces the ray, by the winding rule for meshes, so the size rule
    // is what rejects it.
    auto three = MakeIndices({0, 2, 1});
    const int callsBefore = single.calls;
    EXPECT_FALSE(ra::RaySkinnedMesh(hit, best, single, animation, &palette, *three,
                                    {{0.25f, 0.25f, -1}, {0, 0, 1}}));
    // The mesh is turned away before any skinning is done.
    EXPECT_EQ(single.calls, callsBefore);
}

// Returns a whole container holding one RAMP data chunk of version 1, whose payload the callback
// writes. Taking a callback lets the tests store malformed payloads as well as those of the real
// writer.
std::vector<uint8_t> RampChunk(const std::function<void(fs::Chunky&)>& writeValues)
{
    fs::RamStream stream;
    EXPECT_TRUE(stream.Open(0));
    {
        // The inner scope ends the container writer before the stream's buffer is copied out.
        fs::Chunky chunky(stream);
        chunky.WriteDataChunk("RAMP", 1);
        writeValues(chunky);
        chunky.PopChunk();
    }
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
}

// Reads the ramp chunk into `ramp`; false when the reader threw.
bool ReadRampChunk(const std::vector<uint8_t>& bytes, ra::ColourRamp& ramp)
{
    fs::RamStream stream;
    EXPECT_TRUE(stream.Attach(bytes.data(), bytes.size()));
    fs::Chunky chunky(stream);
    // ReadColourRamp expects to stand at the start of the payload, so the chunk is opened first.
    chunky.ReadDataChunk("RAMP", 1);
    // Only the stream's own exception counts as a refusal; another type would leave this helper
    // and fail the test.
    try
    {
        ra::ReadColourRamp(chunky, ramp);
    }
    catch (const fs::ByteStream::Exception&)
    {
        return false;
    }
    return true;
}

TEST(ColourRamp, ReadsWhatIsWrittenAndRefusesCountsTheChunkCannotHold)
{
    const ra::ColourRamp written = {{0.0f, 0xFF000000u}, {0.25f, 0x80FF8040u}, {1.0f, 0x00FFFFFFu}};
    // The old key must be gone after the read, which shows that the reader replaces the contents
    // and does not append.
    ra::ColourRamp ramp = {{5.0f, 1u}};
    ASSERT_TRUE(ReadRampChunk(
        RampChunk([&](fs::Chunky& chunky) { ra::WriteColourRamp(chunky, written); }), ramp));
    EXPECT_EQ(ramp, written);

    const ra::ColourRamp before = ramp;
    // Builds a payload whose announced count can differ from the number of keys that follow, each
    // a float and a 32-bit colour, 8 bytes together.
    const auto keys = [](int32_t count, int32_t stored)
    {
        return RampChunk(
            [=](fs::Chunky& chunky)
            {
                chunky.GetAdapter().WriteInt32(count);
                for (int32_t i = 0; i < stored; ++i)
                {
                    chunky.GetAdapter().WriteFloat(static_cast<float>(i));
                    chunky.GetAdapter().WriteUInt32(0xFF0000FFu);
                }
            });
    };
    EXPECT_FALSE(ReadRampChunk(keys(3, 2), ramp)) << "a key short";
    // At 8 bytes a key this count does not fit 32-bit arithmetic, so a size check done there could
    // wrap round and pass.
    EXPECT_FALSE(ReadRampChunk(keys(0x7FFFFFFF, 1), ramp)) << "a count past the chunk";
    EXPECT_FALSE(ReadRampChunk(keys(-1, 0), ramp)) << "a negative count";
    // All three refusals must leave the caller's ramp as it was, with no partly read keys.
    EXPECT_EQ(ramp, before);
    // A count of zero is valid and empties the ramp.
    ASSERT_TRUE(ReadRampChunk(keys(0, 0), ramp));
    EXPECT_TRUE(ramp.empty());
}

// The fuzz target reads its input as a chunk's payload; the seeds that hold ramps are the
// writer's payloads (with AFL2_WRITE_FUZZ_SEEDS set they are written instead).
TEST(ColourRamp, FuzzSeedsAreTheWritersPayloads)
{
    const char* source = std::getenv("AFL2_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    // The presence of the variable is what counts, whatever its value.
    const bool write = std::getenv("AFL2_WRITE_FUZZ_SEEDS") != nullptr;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<std::pair<const char*, ra::ColourRamp>> seeds = {
        {"twokeys.ramp", {{0.0f, 0xFF000000u}, {1.0f, 0xFF0000FFu}}},
        {"fog.ramp",
         {{0.0f, 0xFFC0D0E0u}, {0.25f, 0x80808080u}, {0.75f, 0x40204060u}, {1.0f, 0x00000000u}}},
        {"empty.ramp", {}},
        {"nanposition.ramp", {{0.0f, 0xFF000000u}, {nan, 0xFFFFFFFFu}, {1e38f, 0x7F7F7F7Fu}}},
    };
    for (const auto& [file, keys] : seeds)
    {
        // Gives the lambda an ordinary variable to capture; structured bindings could not be
        // captured before C++20.
        const ra::ColourRamp& ramp = keys;
        const std::vector<uint8_t> container =
            RampChunk([&](fs::Chunky& chunky) { ra::WriteColourRamp(chunky, ramp); });
        fs::RamStream stream;
        ASSERT_TRUE(stream.Attach(container.data(), container.size()));
        fs::Chunky chunky(stream);
        chunky.ReadDataChunk("RAMP", 1);
        std::vector<uint8_t> payload;
        // Opening the chunk consumed its header, so what remains is the bare payload the fuzz
        // target takes.
        ASSERT_TRUE(chunky.GetStream().ReadRemaining(payload));

        const std::filesystem::path path =
            std::filesystem::path(source) / "fuzz/corpus/fuzz_colourramp" / file;
        if (write)
        {
            std::filesystem::create_directories(path.parent_path());
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(payload.data()),
                       static_cast<std::streamsize>(payload.size()));
            continue;
        }
        // Binary mode keeps the bytes as stored where the platform would translate line ends.
        std::ifstream in(path, std::ios::binary);
        const std::vector<uint8_t> stored((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
        // Bytes are compared and not ramps, because a NaN position is unequal to itself. A file
        // that cannot be opened reads as no bytes and so fails against a payload with keys.
        EXPECT_EQ(stored, payload) << path;
    }
}

TEST(ColourRamp, SamplesBlendEachByteAndClampToTheEndKeys)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const ra::ColourRamp blackToBlue = {{0.0f, 0xFF000000u}, {1.0f, 0xFF0000FFu}};
    const ra::ColourRamp whiteToClear = {{0.0f, 0xFFFFFFFFu}, {0.5f, 0x00000000u}};
    const ra::ColourRamp threeKeys = {
        {-1.0f, 0xFF102030u}, {0.0f, 0xFF000000u}, {2.0f, 0x7F7F7F7Fu}};
    struct Case
    {
        const char* what;
        const ra::ColourRamp* ramp;
        float position;
        uint32_t colour;
    };
    const ra::ColourRamp none;
    // The interval from 0 to NaN cannot be blended, so the sample has to fall back to the first
    // key's colour.
    const ra::ColourRamp badKey = {{0.0f, 0xFF000000u}, {nan, 0xFFFFFFFFu}};
    // Half way from 0 to 255 is 127.5, stored as 0x7F. Falling from 255 gives 0x7F too, so the
    // blended value is truncated; truncating the change of -127.5 would leave 0x80. Between the
    // second and third keys, 0xFF and 0x7F average to 191, 0xBF, and 0 and 0x7F to 63.5, 0x3F.
    const Case cases[] = {
        {"no keys", &none, 0.5f, 0x00FFFFFFu},
        {"half way to blue", &blackToBlue, 0.5f, 0xFF00007Fu},
        {"below the first key", &blackToBlue, -3.0f, 0xFF000000u},
        {"above the last key", &blackToBlue, 3.0f, 0xFF0000FFu},
        {"at the last key", &blackToBlue, 1.0f, 0xFF0000FFu},
        {"falling bytes truncate towards zero", &whiteToClear, 0.25f, 0x7F7F7F7Fu},
        {"between the second and third keys", &threeKeys, 1.0f, 0xBF3F3F3Fu},
        {"at an inner key", &threeKeys, 0.0f, 0xFF000000u},
        {"no position", &blackToBlue, nan, 0xFF000000u},
        {"a key without a position", &badKey, 0.5f, 0xFF000000u},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ra::SampleColourRamp(*c.ramp, c.position), c.colour) << c.what;
    }
}

TEST(DirectionFromAngles, TurnsMinusZAboutYThenX)
{
    struct Case
    {
        float a;
        float b;
        Vector3f direction;
    };
    const float half = std::sqrt(0.5f);
    // Angles are in degrees, and the rows agree with (-sin a cos b, -sin b, -cos a cos b). The
    // last row settles how the turns combine: b tilts -z down to (0, -half, -half), then a swings
    // that to (-half, -half, 0).
    const Case cases[] = {
        {0, 0, {0, 0, -1}},          {90, 0, {-1, 0, 0}}, {0, 90, {0, -1, 0}},
        {180, 0, {0, 0, 1}},         {-90, 0, {1, 0, 0}}, {45, 0, {-half, 0, -half}},
        {90, 45, {-half, -half, 0}},
    };
    for (const Case& c : cases)
    {
        Vector3f out;
        ra::DirectionFromAngles(out, c.a, c.b);
        SCOPED_TRACE(testing::Message() << "a " << c.a << " b " << c.b);
        // Sines and cosines of converted degrees are not exact; the cosine of 90 degrees comes out
        // as a tiny number, not 0.
        ExpectNear(out, c.direction, 2e-6f);
        EXPECT_NEAR(Math::Length(out), 1.0f, 1e-6f);
    }
}
}  // namespace
