// Our blueprint file: what the writer writes reads back the same, and the reader refuses
// truncated, garbage and out-of-bounds input.

#include "shared/havok/physicsblueprintfile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "physicsfixture.h"

namespace
{
using namespace physicstest;

// One of each shape and of each constraint kind, and a ragdoll.
Phy::BluePrintFile EveryKind()
{
    // The values below differ from field to field and from the defaults where they can, so that a
    // field dropped or swapped on the way through the file breaks the equality check.
    Phy::SystemDescription system;
    Phy::BodyDescription box = Body("box", 0.0f);
    box.halfExtents = {1.0f, 2.0f, 3.0f};
    box.position = {0.5f, -1.0f, 2.0f};
    // A quarter turn about y: 0.7071 squared twice adds up to 1, so this is a unit quaternion. The
    // reader refuses a rotation of zero length or with a part above 1.
    box.rotation = {0.0f, 0.70710677f, 0.0f, 0.70710677f};
    Phy::BodyDescription sphere = Body("sphere", 2.5f);
    sphere.shape = Phy::ShapeKind::Sphere;
    sphere.radius = 0.25f;
    // The joints further down name "capsule" while this body carries a prefix. Both spellings have
    // to come back exactly as given.
    Phy::BodyDescription capsule = Body("KFRB_capsule", 3.0f);
    capsule.shape = Phy::ShapeKind::Capsule;
    capsule.radius = 0.1f;
    capsule.halfHeight = 0.4f;
    Phy::BodyDescription convex = Body("convex", 4.0f);
    convex.shape = Phy::ShapeKind::Convex;
    // Four corners that do not share a plane, so the points span a real volume.
    convex.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    convex.friction = 0.9f;
    convex.restitution = 0.1f;
    system.bodies = {box, sphere, capsule, convex};
    Phy::ConstraintDescription hinge = Joint("hinge", "box", "sphere", Phy::ConstraintKind::Hinge);
    hinge.axisA = {0, 1, 0};
    hinge.axisB = {0, 1, 0};
    Phy::ConstraintDescription limited =
        Joint("limited", "sphere", "capsule", Phy::ConstraintKind::LimitedHinge);
    // The lower limit has to stay below the upper one, since crossed limits are refused by the
    // writer.
    limited.minAngle = -0.5f;
    limited.maxAngle = 1.5f;
    Phy::ConstraintDescription cone =
        Joint("cone", "capsule", "convex", Phy::ConstraintKind::ConeTwist);
    cone.pivotA = {0, 0.5f, 0};
    cone.pivotB = {0, -0.5f, 0};
    // Three different spans, each between 0 and pi, so that swapping two of them in the file would
    // show.
    cone.twistSpan = 0.3f;
    cone.swingSpan1 = 0.7f;
    cone.swingSpan2 = 0.4f;
    system.constraints = {Joint("ball", "box", "convex"), hinge, limited, cone};
    Phy::BluePrintFile file = File("healthy:ragdoll", {system, {}});
    // A second variable makes the file carry a list, and gives the lookup by name something to
    // tell apart.
    file.environment.push_back({"OTHER", "value"});
    file.hasRagdoll = true;
    file.ragdoll = TwoBodyRagdoll();
    return file;
}

// Checks the round trip twice, by value and by bytes, and then looks up variables in the file that
// was read back.
TEST(PhysicsBluePrintFileTest, WhatIsWrittenReadsBackTheSame)
{
    const Phy::BluePrintFile file = EveryKind();
    const std::vector<uint8_t> bytes = Phy::WriteBluePrintFile(file);
    Phy::BluePrintFile read;
    Phy::ReadBluePrintFile(bytes.data(), bytes.size(), read);
    EXPECT_EQ(read, file);
    // Writing the result again must give the same bytes. This also catches a field that reaches
    // the file but is left out of operator==.
    EXPECT_EQ(Phy::WriteBluePrintFile(read), bytes);
    std::string value;
    ASSERT_TRUE(Phy::FindEnvironmentVariable(read, "SYSTEM_NAMES", value));
    EXPECT_EQ(value, "healthy:ragdoll");
    EXPECT_FALSE(Phy::FindEnvironmentVariable(read, "MISSING", value));
}

// The reader must either succeed or throw std::runtime_error with the caller's record as it was,
// so a failed read never leaves a half-filled blueprint behind.
TEST(PhysicsBluePrintFileTest, EveryTruncationAndGarbageIsRefusedLeavingTheOutputAlone)
{
    const std::vector<uint8_t> bytes = Phy::WriteBluePrintFile(EveryKind());
    Phy::BluePrintFile untouched = File("kept", {});
    // Tries every proper prefix, from 0 bytes to one byte short of the whole file. The full length
    // is left out because that one reads.
    for (size_t size = 0; size < bytes.size(); ++size)
    {
        // A fresh copy for each length, so that damage done by one failed read cannot show up in
        // the next round.
        Phy::BluePrintFile out = untouched;
        EXPECT_THROW(Phy::ReadBluePrintFile(bytes.data(), size, out), std::runtime_error) << size;
        EXPECT_EQ(out, untouched);
    }
    std::vector<uint8_t> garbage(bytes.size());
    for (size_t i = 0; i < garbage.size(); ++i)
    {
        // A fixed pattern keeps the test repeatable. The cast wraps at 256, giving 11, 48, 85 and
        // so on, with 270 becoming 14 at i = 7; as 37 is odd, all 256 byte values occur before it
        // repeats.
        garbage[i] = static_cast<uint8_t>(i * 37 + 11);
    }
    Phy::BluePrintFile out;
    EXPECT_THROW(Phy::ReadBluePrintFile(garbage.data(), garbage.size(), out), std::runtime_error);
}

// A file of one system holding one body chunk whose payload `fill` writes, as the format
// documents it.
std::vector<uint8_t> RawBodyFile(const std::function<void(fs::ByteStreamAdapter&)>& fill)
{
    // Building the chunks by hand gets past the writer's own checks, so the reader can be given
    // values the writer would refuse.
    fs::RamStream stream;
    stream.Open(256);
    {
        // The inner scope ends the chunk writer before the stream's buffer is copied below.
        fs::Chunky chunky(stream);
        chunky.WriteFolderChunk("PHYB", 1);
        chunky.WriteFolderChunk("PHYD", 1);
        chunky.WriteFolderChunk("PSYS", 1);
        chunky.WriteDataChunk("BODY", 1);
        fill(chunky.GetAdapter());
        // One pop for each open chunk, innermost first: BODY, PSYS, PHYD, PHYB.
        chunky.PopChunk();
        chunky.PopChunk();
        chunky.PopChunk();
        chunky.PopChunk();
    }
    // The pair of pointers selects the range constructor, which copies the bytes out before the
    // local stream is destroyed.
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
}

// The payload of one body, with defaults that read without error. A test case changes one field
// and leaves the rest good, so a refusal can only come from that change.
struct RawBody
{
    std::string name = "raw";
    // The cases use 0 for a box, 1 for a sphere, 2 for a capsule and 3 for convex points; 4 is
    // unknown to the reader.
    uint32_t shape = 0;
    // How many floats belong here depends on the shape: three for a box, one for a sphere, two for
    // a capsule and three per point for a convex shape. Nothing here checks that they match.
    std::vector<float> shapeValues{1.0f, 1.0f, 1.0f};
    uint32_t pointCount = 0;  // written for convex shapes
    float mass = 1.0f;
    float friction = 0.5f;
    std::vector<float> rotation{0.0f, 0.0f, 0.0f, 1.0f};

    // Writes the fields in the order the reader takes them: name, shape, shape values, mass,
    // friction, restitution, position, rotation. The order must follow the format, or later fields
    // are read from the wrong bytes.
    std::vector<uint8_t> Bytes() const
    {
        return RawBodyFile(
            [this](fs::ByteStreamAdapter& out)
            {
                out.WriteString(name);
                out.WriteUInt32(shape);
                // The count is written as given and not derived from shapeValues, so that a case
                // can claim more points than it supplies.
                if (shape == 3)
                {
                    out.WriteUInt32(pointCount);
                }
                for (float value : shapeValues)
                {
                    out.WriteFloat(value);
                }
                out.WriteFloat(mass);
                out.WriteFloat(friction);
                out.WriteFloat(0.0f);  // restitution
                for (int i = 0; i < 3; ++i)
                {
                    out.WriteFloat(0.0f);  // position
                }
                for (float value : rotation)
                {
                    out.WriteFloat(value);
                }
            });
    }
};

// Bounds are tried on both sides where it matters: 259 and 260 name bytes, 256 and 257 points, a
// mass of 1e6 and one above it.
TEST(PhysicsBluePrintFileTest, TheReaderKeepsNamesNumbersAndPointsWithinTheirBounds)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // All 256 points are the same, and the case that uses them is expected to read, so the reader
    // does not ask for points that span a volume.
    std::vector<float> points256(256 * 3, 0.5f);
    const struct
    {
        const char* what;
        std::function<void(RawBody&)> change;
        bool reads;
    } cases[] = {
        {"the plain body", [](RawBody&) {}, true},
        {"a name of 259 bytes", [](RawBody& b) { b.name = std::string(259, 'n'); }, true},
        {"a name of 260 bytes", [](RawBody& b) { b.name = std::string(260, 'n'); }, false},
        {"no name", [](RawBody& b) { b.name.clear(); }, false},
        {"a mass of 1e6", [](RawBody& b) { b.mass = 1.0e6f; }, true},
        {"a mass above 1e6", [](RawBody& b) { b.mass = 1.5e6f; }, false},
        {"a negative mass", [](RawBody& b) { b.mass = -1.0f; }, false},
        {"an infinite mass", [&](RawBody& b) { b.mass = inf; }, false},
        {"a friction of NaN", [&](RawBody& b) { b.friction = nan; }, false},
        {"a box side of 0",
         [](RawBody& b) {
             b.shapeValues = {1.0f, 0.0f, 1.0f};
         },
         false},
        {"a box side above 1e6",
         [](RawBody& b) {
             b.shapeValues = {1.0f, 2.0e6f, 1.0f};
         },
         false},
        {"a sphere", [](RawBody& b) { b.shape = 1, b.shapeValues = {0.5f}; }, true},
        {"a capsule",
         [](RawBody& b) {
             b.shape = 2, b.shapeValues = {0.5f, 0.25f};
         },
         true},
        {"a flat capsule",
         [](RawBody& b) {
             b.shape = 2, b.shapeValues = {0.5f, 0.0f};
         },
         false},
        {"a sphere of NaN", [&](RawBody& b) { b.shape = 1, b.shapeValues = {nan}; }, false},
        {"an unknown shape", [](RawBody& b) { b.shape = 4; }, false},
        {"256 points",
         [&](RawBody& b) { b.shape = 3, b.pointCount = 256, b.shapeValues = points256; }, true},
        {"257 points",
         [&](RawBody& b)
         {
             b.shape = 3, b.pointCount = 257, b.shapeValues = points256;
             // 257 * 3 = 771 floats are really present, so the payload is complete and only the
             // limit on the count can refuse it.
             b.shapeValues.resize(257 * 3, 0.5f);
         },
         false},
        {"no points", [](RawBody& b) { b.shape = 3, b.pointCount = 0, b.shapeValues = {}; }, false},
        {"more points than bytes",
         [](RawBody& b) {
             // 100 points need 1200 bytes, but only 12 bytes of points and 40 bytes of the later
             // fields follow the count.
             b.shape = 3, b.pointCount = 100, b.shapeValues = {0, 0, 0};
         },
         false},
        {"a rotation of zero length",
         [](RawBody& b) {
             b.rotation = {0, 0, 0, 0};
         },
         false},
        {"a rotation part above 1",
         [](RawBody& b) {
             b.rotation = {0, 0, 0, 2};
         },
         false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        RawBody body;
        c.change(body);
        const std::vector<uint8_t> bytes = body.Bytes();
        Phy::BluePrintFile out;
        if (c.reads)
        {
            EXPECT_NO_THROW(Phy::ReadBluePrintFile(bytes.data(), bytes.size(), out));
            // Ends the test on a mismatch, because the next line indexes the first system.
            ASSERT_EQ(out.systems.size(), 1u);
            EXPECT_EQ(out.systems[0].bodies.size(), 1u);
        }
        else
        {
            EXPECT_THROW(Phy::ReadBluePrintFile(bytes.data(), bytes.size(), out),
                         std::runtime_error);
        }
    }
}

// Here the writer is the one that refuses, with std::invalid_argument instead of the reader's
// std::runtime_error. The pivot and span cases leave the joint a ball, so those bounds hold for
// that kind too; 3.2 lies just above pi.
TEST(PhysicsBluePrintFileTest, ConstraintsWithoutAxesOrWithCrossedLimitsAreRefused)
{
    const struct
    {
        const char* what;
        std::function<void(Phy::ConstraintDescription&)> change;
    } cases[] = {
        {"a hinge without an axis",
         [](Phy::ConstraintDescription& c)
         {
             // The joint starts as a ball, so the kind is changed too for the missing axis to
             // matter.
             c.kind = Phy::ConstraintKind::Hinge;
             c.axisA = {0, 0, 0};
         }},
        {"crossed limits",
         [](Phy::ConstraintDescription& c)
         {
             c.kind = Phy::ConstraintKind::LimitedHinge;
             c.minAngle = 1.0f;
             c.maxAngle = -1.0f;
         }},
        {"a pivot beyond 1e6", [](Phy::ConstraintDescription& c) { c.pivotA.x = 2.0e6f; }},
        {"a swing span above pi", [](Phy::ConstraintDescription& c) { c.swingSpan2 = 3.2f; }},
        {"a negative twist span", [](Phy::ConstraintDescription& c) { c.twistSpan = -0.1f; }},
        {"a name of 260 bytes",
         [](Phy::ConstraintDescription& c) { c.bodyB = std::string(260, 'b'); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // One system with two bodies and no constraints; the changed joint is added afterwards.
        Phy::BluePrintFile file = File("healthy", {{{Body("a"), Body("b")}, {}}});
        Phy::ConstraintDescription joint = Joint("j", "a", "b");
        c.change(joint);
        file.systems[0].constraints.push_back(joint);
        // The writer never writes what the reader refuses.
        EXPECT_THROW(Phy::WriteBluePrintFile(file), std::invalid_argument);
    }
}

TEST(PhysicsBluePrintFileTest, UnknownChunksArePassedOverAndAbsentPartsAreFlagged)
{
    fs::RamStream stream;
    stream.Open(256);
    {
        fs::Chunky chunky(stream);
        chunky.WriteFolderChunk("PHYB", 1);
        // An unknown chunk ahead of the physics data. Its four payload bytes must be skipped in
        // full for the PHYD folder to be found.
        chunky.WriteDataChunk("XTRA", 1);
        chunky.GetAdapter().WriteUInt32(7);
        chunky.PopChunk();
        chunky.WriteFolderChunk("PHYD", 1);
        chunky.WriteFolderChunk("PSYS", 1);
        // An unknown chunk inside a system, with no payload at all, must not be taken for a body.
        chunky.WriteDataChunk("NOTE", 3);
        chunky.PopChunk();
        chunky.PopChunk();
        chunky.PopChunk();
        chunky.PopChunk();
    }
    Phy::BluePrintFile out;
    Phy::ReadBluePrintFile(stream.GetBuffer(), stream.GetBufferLength(), out);
    EXPECT_FALSE(out.hasEnvironment);
    EXPECT_TRUE(out.hasPhysicsData);
    // The PSYS folder counts as a system even though it yields no bodies.
    ASSERT_EQ(out.systems.size(), 1u);
    EXPECT_TRUE(out.systems[0].bodies.empty());
    EXPECT_FALSE(out.hasRagdoll);
}
}  // namespace

namespace
{
TEST(PhysicsBluePrintFileTest, VariableValuesAreBounded)
{
    // The string becomes the value of the system names variable, so the two lengths differ by a
    // single byte of that value.
    for (const size_t length : {size_t{4096}, size_t{4097}})
    {
        Phy::BluePrintFile file = physicstest::File(std::string(length, 'v'), {});
        // The expectation follows the shared constant, and a value of exactly that length is still
        // accepted.
        if (length <= Phy::kMaxVariableValueBytes)
        {
            EXPECT_NO_THROW(Phy::WriteBluePrintFile(file));
        }
        else
        {
            EXPECT_THROW(Phy::WriteBluePrintFile(file), std::invalid_argument);
        }
    }
}
}  // namespace
