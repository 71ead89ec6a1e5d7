// Skeletons and markers: bones read at every version (layout and corrections), world
// transforms, the model's index space and name lookup ("random", "root_bone", groups), the
// marker chunks and their order in a model file, marker transforms, and malformed counts.
#include "shared/renderanim/skeleton.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/debug/fatalhandler.h"
#include "engine/filesystem/ramstream.h"
#include "engine/math/transform.h"
#include "engine/util/random.h"
#include "shared/renderanim/rendermodel.h"

namespace
{
using fs::Chunky;
using Bytes = std::vector<uint8_t>;

// Equal text gives equal keys, so the tests compare names as keys with those the readers produce.
Dictionary::Key Key(const char* text)
{
    return Dictionary::Instance().GetKey(text);
}

// Runs `write` on a memory stream and returns a copy of the bytes, which therefore outlive the
// stream.
Bytes Write(const std::function<void(Chunky&)>& write)
{
    fs::RamStream stream;
    EXPECT_TRUE(stream.Open(0));
    {
        // The inner block ends the Chunky before the buffer is copied, so the bytes are taken once
        // it has finished with the stream.
        Chunky chunky(stream);
        write(chunky);
    }
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
}

// Results come back through whatever `read` captures, since ASSERT_TRUE needs a function that
// returns void. If the stream cannot be attached, `read` is not run.
void Read(const Bytes& bytes, const std::function<void(Chunky&)>& read)
{
    fs::RamStream stream;
    ASSERT_TRUE(stream.Attach(bytes.data(), bytes.size()));
    Chunky chunky(stream);
    read(chunky);
}

Math::Matrix43f Translation(float x, float y, float z)
{
    Math::Matrix43f m;
    m.SetIdentityWithTranslation({x, y, z});
    return m;
}

// Rows 0 to 2 hold the axes and row 3 the translation. A tolerance of 0 asks for equal values and
// suits transforms that were stored and read without arithmetic.
void ExpectNear(const Math::Matrix43f& a, const Math::Matrix43f& b, float tolerance = 1e-5f)
{
    for (int i = 0; i < 4; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            EXPECT_NEAR(a.m[i][j], b.m[i][j], tolerance) << "row " << i << " column " << j;
        }
    }
}

void WriteMatrix(fs::ByteStreamAdapter& out, const Math::Matrix43f& m)
{
    // The four rows of three floats are written in one go, starting from the first element.
    out.WriteArray(&m.m[0][0], 12);
}

// One 'BONE' chunk of `version` as an older exporter wrote it, with unused fields of 99.
void WriteBone(Chunky& c, uint32_t version, const char* name, int32_t parent,
               const Math::Matrix43f& local)
{
    // The name travels in the chunk's header, not in its data.
    c.WriteDataChunk(fs::ChunkId("BONE"), version, Chunky::kAnyReader, name);
    fs::ByteStreamAdapter& out = c.GetAdapter();
    out.WriteInt32(parent);
    out.WriteUInt32(99);
    // The layout shifts with the version: three more integers before the matrix at version 1, six
    // floats after it up to version 3, one more integer up to version 2, one float from version 5
    // and attributes from version 7. A reader that missed the three integers of version 1 would
    // take every matrix value three places too early.
    if (version == 1)
    {
        out.WriteInt32(99);
        out.WriteInt32(99);
        out.WriteInt32(99);
    }
    WriteMatrix(out, local);
    if (version <= 3)
    {
        for (int i = 0; i < 6; ++i)
        {
            out.WriteFloat(99.0f);
        }
    }
    if (version <= 2)
    {
        out.WriteUInt32(99);
    }
    if (version >= 5)
    {
        out.WriteFloat(99.0f);
    }
    if (version >= 7)
    {
        ra::CustomAttributeList attributes(1);
        attributes[0].name = Key("weight");
        attributes[0].SetFloat(0.5f);
        ra::WriteCustomAttributes(attributes, c);
    }
    c.PopChunk();
}

// Reads a single bone chunk straight into an empty skeleton, with no 'SKEL' folder around it.
// Parent -1 makes the bone a root.
std::unique_ptr<ra::Skeleton> ReadOneBone(uint32_t version, const Math::Matrix43f& local)
{
    const Bytes bytes = Write([&](Chunky& c) { WriteBone(c, version, "bone", -1, local); });
    auto skeleton = std::make_unique<ra::Skeleton>();
    Read(bytes, [&](Chunky& c) { ra::ReadBoneChunk(c, *skeleton); });
    return skeleton;
}

TEST(SkeletonBone, EveryVersionReadsItsLayoutAndCorrectsOlderTransforms)
{
    const Math::Matrix43f plain = Translation(1.0f, 2.0f, 3.0f);
    // 1e-12 is cleared to 0 at versions 1 and 5 but kept at 6 and 7. Only the exact comparison
    // below tells these apart, as the default tolerance of 1e-5 would accept either.
    Math::Matrix43f tiny = plain;
    tiny.m[0][1] = 1e-12f;
    Math::Matrix43f tinyZeroed = plain;
    Math::Matrix43f degenerate = plain;  // a zero rotation: determinant 0
    for (int i = 0; i < 3; ++i)
    {
        degenerate.SetRow(i, {0.0f, 0.0f, 0.0f});
    }
    // The axes shrink to length 1 while the translation stays (1, 2, 3), so the expected result is
    // `plain`.
    Math::Matrix43f skewed = plain;  // axes of length 2: re-orthonormalised
    skewed.SetRow(0, {2.0f, 0.0f, 0.0f});
    skewed.SetRow(1, {0.0f, 2.0f, 0.0f});
    skewed.SetRow(2, {0.0f, 0.0f, 2.0f});

    struct Case
    {
        uint32_t version;
        Math::Matrix43f written;
        Math::Matrix43f expected;
    };
    // Clearing tiny values depends on the version, but a degenerate rotation becomes the identity
    // and skewed axes are repaired at old and new versions alike.
    const Case cases[] = {
        {1, plain, plain},      {2, plain, plain},  {3, plain, plain},  {4, plain, plain},
        {5, plain, plain},      {6, plain, plain},  {7, plain, plain},  {1, tiny, tinyZeroed},
        {5, tiny, tinyZeroed},  {6, tiny, tiny},    {7, tiny, tiny},    {1, degenerate, plain},
        {5, degenerate, plain}, {3, skewed, plain}, {7, skewed, plain}, {6, degenerate, plain},
        {7, degenerate, plain},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("version " + std::to_string(c.version));
        const std::unique_ptr<ra::Skeleton> skeleton = ReadOneBone(c.version, c.written);
        ASSERT_EQ(skeleton->GetBoneCount(), 1u);
        const ra::Bone& bone = skeleton->GetBone(0);
        EXPECT_EQ(bone.GetName(), Key("bone"));
        // The member name is "bone:" followed by the bone's name, which is why it doubles here.
        // Marker transforms find a bone's matrix in a block by this name.
        EXPECT_EQ(bone.GetMatrixMemberName(), Key("bone:bone"));
        EXPECT_EQ(bone.GetParent(), nullptr);
        ExpectNear(bone.GetLocalTransform(), c.expected, 0.0f);
        EXPECT_EQ(bone.GetAttributes().GetCustomAttributes().size(), c.version >= 7 ? 1u : 0u);
    }
}

TEST(SkeletonBone, UnknownVersionsAreReadErrors)
{
    // The two values lie just outside the accepted range of 1 to 7.
    for (const uint32_t version : {0u, 8u})
    {
        const Bytes bytes = Write(
            [&](Chunky& c)
            {
                c.WriteDataChunk(fs::ChunkId("BONE"), version, Chunky::kAnyReader, "b");
                c.GetAdapter().WriteInt32(-1);
                c.PopChunk();
            });
        ra::Skeleton skeleton;
        Read(bytes,
             [&](Chunky& c) { EXPECT_THROW(ra::ReadBoneChunk(c, skeleton), std::runtime_error); });
    }
}

// A skeleton written with parent indices as given (a bad one makes a root bone).
Bytes SkeletonFile(const std::vector<std::pair<const char*, int32_t>>& bones,
                   const std::vector<Math::Matrix43f>& locals, uint32_t count)
{
    return Write(
        [&](Chunky& c)
        {
            // The count comes in 'INFO' ahead of the bones. It is written as given, not taken from
            // the list, so the caller has to keep the two in step.
            c.WriteFolderChunk(fs::ChunkId("SKEL"), 3);
            c.WriteDataChunk(fs::ChunkId("INFO"), 1);
            c.GetAdapter().WriteUInt32(count);
            c.PopChunk();
            for (size_t i = 0; i < bones.size(); ++i)
            {
                WriteBone(c, 7, bones[i].first, bones[i].second, locals[i]);
            }
            c.PopChunk();
        });
}

std::unique_ptr<ra::Skeleton> ReadSkeleton(const Bytes& bytes)
{
    // Stays null if the stream could not be attached, so callers must not count on a skeleton
    // after a failed read.
    std::unique_ptr<ra::Skeleton> skeleton;
    Read(bytes, [&](Chunky& c) { skeleton = ra::ReadSkeletonChunk(c); });
    return skeleton;
}

TEST(Skeleton, WorldTransformsFollowTheParentsAndBadParentsMakeRoots)
{
    Math::Matrix43f turn;  // a quarter turn about Z, then a step along X
    // Each row says where an axis goes: X turns to Y, and Y to -X. Points are row vectors, so a
    // world transform is the local one times the parent's.
    turn.SetRow(0, {0.0f, 1.0f, 0.0f});
    turn.SetRow(1, {-1.0f, 0.0f, 0.0f});
    turn.SetRow(2, {0.0f, 0.0f, 1.0f});
    turn.SetRow(3, {1.0f, 0.0f, 0.0f});
    const std::unique_ptr<ra::Skeleton> skeleton = ReadSkeleton(
        SkeletonFile({{"root", -1}, {"arm", 0}, {"hand", 1}, {"loose", 7}, {"self", 4}},
                     {turn, Translation(2, 0, 0), Translation(0, 0, 3), Translation(5, 5, 5),
                      Translation(1, 1, 1)},
                     5));
    ASSERT_EQ(skeleton->GetBoneCount(), 5u);
    // Addresses are compared, so the parent must be the bone object inside this same skeleton and
    // not an equal copy.
    EXPECT_EQ(skeleton->GetBone(1).GetParent(), &skeleton->GetBone(0));
    EXPECT_EQ(skeleton->GetBone(2).GetParent(), &skeleton->GetBone(1));
    EXPECT_EQ(skeleton->GetBone(3).GetParent(), nullptr);  // index past the bones read
    EXPECT_EQ(skeleton->GetBone(4).GetParent(), nullptr);  // its own index
    // arm: (2, 0, 0) turned a quarter to (0, 2, 0), then the root's step: (1, 2, 0).
    const Math::Matrix43f& arm = skeleton->GetBone(1).GetWorldTransform();
    EXPECT_NEAR(arm.m[3][0], 1.0f, 1e-6f);
    EXPECT_NEAR(arm.m[3][1], 2.0f, 1e-6f);
    EXPECT_NEAR(arm.m[3][2], 0.0f, 1e-6f);
    // The step of 3 along Z is untouched by a turn about Z, so the hand ends up at (1, 2, 3).
    const Math::Matrix43f& hand = skeleton->GetBone(2).GetWorldTransform();
    EXPECT_NEAR(hand.m[3][2], 3.0f, 1e-6f);
    // Covers the two bones that became roots as well, whose world transform has no parent in it.
    for (uint32_t i = 0; i < skeleton->GetBoneCount(); ++i)
    {
        const ra::Bone& bone = skeleton->GetBone(i);
        ExpectNear(
            Math::Matrix43Multiply(bone.GetInverseWorldTransform(), bone.GetWorldTransform()),
            Math::Matrix43f::Identity());
    }
    EXPECT_EQ(skeleton->FindBoneIndex(Key("hand")), 2);
    EXPECT_EQ(skeleton->FindBone(Key("nobody")), nullptr);
}

TEST(Skeleton, RoundTripKeepsNamesParentsTransformsAndAttributes)
{
    ra::Skeleton skeleton;
    // World transforms are not computed for this source skeleton, so those checked after reading
    // are worked out by the reader.
    skeleton.AddBone(Key("root"), -1).SetLocalTransform(Translation(0, 1, 0));
    ra::Bone& child = skeleton.AddBone(Key("child"), 0);
    child.SetLocalTransform(Translation(0, 0, 2));
    child.GetAttributes().GetCustomAttributes().resize(1);
    child.GetAttributes().GetCustomAttributes()[0].name = Key("tag");
    child.GetAttributes().GetCustomAttributes()[0].SetInt(7);

    const std::unique_ptr<ra::Skeleton> read =
        ReadSkeleton(Write([&](Chunky& c) { ra::WriteSkeletonChunk(c, skeleton); }));
    ASSERT_EQ(read->GetBoneCount(), 2u);
    EXPECT_EQ(read->GetBone(0).GetName(), Key("root"));
    EXPECT_EQ(read->GetBone(1).GetName(), Key("child"));
    EXPECT_EQ(read->GetBone(1).GetParent(), &read->GetBone(0));
    ExpectNear(read->GetBone(1).GetLocalTransform(), Translation(0, 0, 2), 0.0f);
    // Root (0, 1, 0) and child (0, 0, 2) add up to (0, 1, 2). This value is calculated, so it gets
    // the default tolerance, unlike the stored local transform above.
    ExpectNear(read->GetBone(1).GetWorldTransform(), Translation(0, 1, 2));
    ASSERT_EQ(read->GetBone(1).GetAttributes().GetCustomAttributes().size(), 1u);
    EXPECT_EQ(read->GetBone(1).GetAttributes().GetCustomAttributes()[0].GetInt(), 7);
}

// A null parent becomes the INVALID key, which places the marker on the model itself rather than
// on a bone.
ra::Marker MakeMarker(const char* name, const char* parent, const Math::Matrix43f& transform)
{
    ra::Marker marker;
    marker.name = Key(name);
    marker.parentName = parent != nullptr ? Key(parent) : Dictionary::Key::INVALID;
    marker.transform = transform;
    return marker;
}

// Three markers ("m0", "both" on bone "b1", "m2" on the model) and four bones
// ("b0", "b1", "both", "b3").
std::unique_ptr<ra::RenderModel> MarkedModel()
{
    auto model = std::make_unique<ra::RenderModel>();
    auto skeleton = std::make_unique<ra::Skeleton>();
    for (const char* name : {"b0", "b1", "both", "b3"})
    {
        // The parent is the count before this bone is added, less one, so the bones form a chain:
        // "b0" gets -1, "b1" gets 0, "both" gets 1 and "b3" gets 2.
        skeleton->AddBone(Key(name), static_cast<int32_t>(skeleton->GetBoneCount()) - 1);
    }
    skeleton->ComputeWorldTransforms();
    // The skeleton goes in before the markers, and the tests then find the marker bone indices
    // filled in without calling RebuildMarkerBoneIndices().
    model->SetSkeleton(std::move(skeleton));
    model->AddMarker(MakeMarker("m0", "b0", Translation(0, 0, 1)));
    model->AddMarker(MakeMarker("both", "b1", Translation(0, 1, 0)));
    model->AddMarker(MakeMarker("m2", nullptr, Translation(1, 0, 0)));
    return model;
}

TEST(MarkerIndex, NamesMapOntoMarkersThenBones)
{
    const std::unique_ptr<ra::RenderModel> model = MarkedModel();
    // Markers and bones share one index space: the three markers take 0 to 2 and the four bones 3
    // to 6, so bone i is found at i + 3.
    EXPECT_EQ(model->GetIndexCount(), 7u);
    EXPECT_EQ(model->GetMarkerBoneIndices(), (std::vector<int32_t>{0, 1, -1}));
    ASSERT_EQ(model->GetBoneMatrixRefs().size(), 4u);
    // These references are numbered by bone alone, so 2 here is the bone "both" and not the third
    // marker.
    EXPECT_EQ(model->GetBoneMatrixRefs()[2].GetName(), Key("bone:both"));

    struct Case
    {
        const char* name;
        int32_t index;
    };
    // "both" names marker 1 and also the bone at index 5, and the marker wins. "root_bone" means
    // the second bone, 3 + 1 = 4, not the first. The special names match in upper or lower case.
    const Case cases[] = {
        {nullptr, -1},    {"", -1},         {"none", -1}, {"NONE", -1},
        {"root_bone", 4}, {"Root_Bone", 4}, {"m0", 0},    {"m2", 2},
        {"both", 1},      {"b0", 3},        {"b3", 6},    {"never-named-here", -1},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(model->FindMarkerIndex(c.name), c.index) << (c.name ? c.name : "(null)");
    }
}

TEST(MarkerIndex, RandomDrawsEveryBoneAndNeedsBones)
{
    const std::unique_ptr<ra::RenderModel> model = MarkedModel();
    // The fixed seed makes the draws the same at each run, so whether 200 of them reach all four
    // bones is not left to chance.
    ra::GetMarkerRandom().SetSeed(5);
    std::set<int32_t> seen;
    for (int i = 0; i < 200; ++i)
    {
        const int32_t index = model->FindMarkerIndex(i % 2 ? "random" : "RaNdOm");
        // Draws cover bones only: 3 is the first index after the markers and 6 the last bone.
        EXPECT_GE(index, 3);
        EXPECT_LE(index, 6);
        seen.insert(index);
    }
    EXPECT_EQ(seen.size(), 4u);

    // The same seed gives the same draws.
    ra::GetMarkerRandom().SetSeed(5);
    const int32_t first = model->FindMarkerIndex("random");
    ra::GetMarkerRandom().SetSeed(5);
    EXPECT_EQ(model->FindMarkerIndex("random"), first);

    // With a marker but no skeleton there is nothing to draw from, and markers are not used
    // instead.
    ra::RenderModel bare;
    bare.AddMarker(MakeMarker("m0", nullptr, Translation(0, 0, 0)));
    EXPECT_EQ(bare.FindMarkerIndex("random"), -1);
    EXPECT_EQ(bare.FindMarkerIndex("root_bone"), -1);
    auto one = std::make_unique<ra::Skeleton>();
    one->AddBone(Dictionary::Key::INVALID, -1);  // unnamed
    bare.SetSkeleton(std::move(one));
    EXPECT_EQ(bare.FindMarkerIndex("root_bone"), -1);  // needs two bones
    // One marker comes first, so the only bone, though unnamed, has index 1.
    EXPECT_EQ(bare.FindMarkerIndex("random"), 1);
    // A marker without a parent stays on the model, even beside an unnamed bone.
    bare.RebuildMarkerBoneIndices();
    // The marker's parent name and the bone's name are both INVALID, so a plain comparison of keys
    // would give 0 here.
    EXPECT_EQ(bare.GetMarkerBoneIndices(), (std::vector<int32_t>{-1}));
}

TEST(MarkerIndex, GroupsPickAMemberAtRandom)
{
    const std::unique_ptr<ra::RenderModel> model = MarkedModel();
    // Members are names that are looked up as markers or bones. A group inside a group is not
    // followed, so "nested" gives -1 even though "pair" itself can be found.
    model->FindOrAddMarkerGroup(Key("pair")).members = {Key("m0"), Key("m2")};
    model->FindOrAddMarkerGroup(Key("nested")).members = {Key("pair")};
    model->FindOrAddMarkerGroup(Key("bones")).members = {Key("b3")};
    model->FindOrAddMarkerGroup(Key("empty"));
    // No seed is set here, but the chance that 100 draws miss one of two equally likely members is
    // 2 x 0.5^100, about 1.6e-30.
    std::set<int32_t> seen;
    for (int i = 0; i < 100; ++i)
    {
        seen.insert(model->FindMarkerIndex("pair"));
    }
    EXPECT_EQ(seen, (std::set<int32_t>{0, 2}));
    EXPECT_EQ(model->FindMarkerIndex("nested"), -1);
    EXPECT_EQ(model->FindMarkerIndex("bones"), 6);
    EXPECT_EQ(model->FindMarkerIndex("empty"), -1);
    // Kept sorted by key whatever the order they were made in.
    const std::vector<ra::MarkerGroup>& groups = model->GetMarkerGroups();
    for (size_t i = 1; i < groups.size(); ++i)
    {
        // Strictly less, so the loop also rules out two groups with the same key.
        EXPECT_LT(groups[i - 1].name, groups[i].name);
    }
}

TEST(MarkerTransform, MarkersFollowTheirBonesWhenTheBlockHoldsThem)
{
    const std::unique_ptr<ra::RenderModel> model = MarkedModel();
    RunTimeStruct::Layout layout;
    // Only the first and the last bone get a place in the block. The other two stand for bones
    // whose matrix the caller does not supply.
    layout.AddMember(Key("bone:b0"), RunTimeStruct::GetTypeInfo_Math_Matrix43f(), 1);
    layout.AddMember(Key("bone:b3"), RunTimeStruct::GetTypeInfo_Math_Matrix43f(), 1);
    layout.Finish();
    RunTimeStruct::Buffer block;
    block.Setup(layout);
    // The block is filled through each bone's matrix reference, the same route by which the lookup
    // has to find it.
    const Math::Matrix43f b0 = Translation(10, 0, 0);
    const Math::Matrix43f b3 = Translation(0, 30, 0);
    *static_cast<Math::Matrix43f*>(block.GetVoidPtr(model->GetBoneMatrixRefs()[0])) = b0;
    *static_cast<Math::Matrix43f*>(block.GetVoidPtr(model->GetBoneMatrixRefs()[3])) = b3;

    struct Case
    {
        const RunTimeStruct::Buffer* block;
        int32_t index;
        bool result;
        Math::Matrix43f expected;
    };
    // Index 0 joins the marker's (0, 0, 1) with its bone's (10, 0, 0) to give (10, 0, 1). Index 4
    // is bone 4 - 3 = 1, which the block lacks, and index 9 would be bone 6 of four. Both still
    // succeed, with the identity; only -1 reports failure.
    const Case cases[] = {
        {&block, -1, false, Math::Matrix43f::Identity()},
        {&block, 0, true, Translation(10, 0, 1)},         // marker then its bone
        {nullptr, 0, true, Translation(0, 0, 1)},         // no block: the marker alone
        {&block, 1, true, Translation(0, 1, 0)},          // its bone is not in the block
        {&block, 2, true, Translation(1, 0, 0)},          // on the model
        {&block, 6, true, b3},                            // a bone the block holds
        {&block, 4, true, Math::Matrix43f::Identity()},   // one it does not
        {nullptr, 6, true, Math::Matrix43f::Identity()},  // no block
        {&block, 9, true, Math::Matrix43f::Identity()},   // past the bones
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("index " + std::to_string(c.index));
        // The starting value matches no expected result, so a case that left `out` unwritten would
        // fail, including the one that returns false.
        Math::Matrix43f out = Translation(7, 7, 7);
        EXPECT_EQ(ra::GetMarkerTransform(c.block, *model, c.index, out), c.result);
        ExpectNear(out, c.expected, 0.0f);
    }
}

TEST(MarkerAccess, AnIndexOutsideTheListIsFatal)
{
    const std::unique_ptr<ra::RenderModel> model = MarkedModel();
    // While this object lives, a fatal error is thrown as an exception instead of ending the test
    // program.
    dbFatal::ScopedThrowingHandler fatal;
    // The bounds on either side: three markers make 2 the last valid index.
    for (const int32_t index : {-1, 3})
    {
        try
        {
            model->GetMarker(index);
            // Reached only if the call above did not throw.
            ADD_FAILURE() << "index " << index;
        }
        catch (const dbFatal::FatalException& error)
        {
            EXPECT_NE(std::string(error.what()).find("Invalid Marker index."), std::string::npos);
        }
    }
}

// A 'MODL' folder around what `inner` writes.
Bytes ModelFile(const std::function<void(Chunky&)>& inner)
{
    return Write(
        [&](Chunky& c)
        {
            c.WriteFolderChunkName(fs::ChunkId("MODL"), 1, "marked");
            inner(c);
            c.PopChunk();
        });
}

std::unique_ptr<ra::RenderModel> ReadModel(const Bytes& bytes)
{
    auto model = std::make_unique<ra::RenderModel>();
    Read(bytes, [&](Chunky& c) { ra::ReadModelFile(c, *model, nullptr); });
    // Bone indices are worked out after the whole file is in, when both the markers and the
    // skeleton they name are known.
    model->RebuildMarkerBoneIndices();
    return model;
}

TEST(MarkerChunks, ModelFileReadsSkeletonMarkersAndGroups)
{
    const std::unique_ptr<ra::RenderModel> source = MarkedModel();
    std::vector<ra::Marker> markers;
    for (uint32_t i = 0; i < source->GetMarkerCount(); ++i)
    {
        // The markers are copied so that one can be given an attribute without touching the source
        // model.
        markers.push_back(source->GetMarker(static_cast<int32_t>(i)));
    }
    markers[2].attributes.GetCustomAttributes().resize(1);
    markers[2].attributes.GetCustomAttributes()[0].name = Key("scale");
    markers[2].attributes.GetCustomAttributes()[0].SetFloat(2.0f);
    const std::vector<ra::MarkerGroup> groups = {{Key("pair"), {Key("m0"), Key("m2")}}};
    // The contents only point at the skeleton, markers and groups, so `source`, `markers` and
    // `groups` must all live until WriteModelFile() returns.
    ra::ModelFileContents contents;
    contents.name = "marked";
    contents.skeleton = source->GetSkeleton();
    contents.markers = &markers;
    contents.markerGroups = &groups;

    const std::unique_ptr<ra::RenderModel> model =
        ReadModel(Write([&](Chunky& c) { ra::WriteModelFile(c, contents); }));
    ASSERT_NE(model->GetSkeleton(), nullptr);
    EXPECT_EQ(model->GetSkeleton()->GetBoneCount(), 4u);
    ASSERT_EQ(model->GetMarkerCount(), 3u);
    EXPECT_EQ(model->GetMarker(1).name, Key("both"));
    EXPECT_EQ(model->GetMarker(1).parentName, Key("b1"));
    ExpectNear(model->GetMarker(1).transform, Translation(0, 1, 0), 0.0f);
    EXPECT_EQ(model->GetMarker(2).parentName, Dictionary::Key::INVALID);
    EXPECT_EQ(model->GetMarker(2).attributes.GetCustomAttributes().size(), 1u);
    EXPECT_EQ(model->GetMarkerBoneIndices(), (std::vector<int32_t>{0, 1, -1}));
    ASSERT_NE(model->FindMarkerGroup(Key("pair")), nullptr);
    EXPECT_EQ(model->FindMarkerGroup(Key("pair"))->members.size(), 2u);
}

TEST(MarkerChunks, MarkerSetReplacesMarkersReadBefore)
{
    const std::vector<ra::Marker> set = {MakeMarker("s0", "b0", Translation(1, 1, 1)),
                                         MakeMarker("s1", nullptr, Translation(2, 2, 2))};
    const std::unique_ptr<ra::RenderModel> model = ReadModel(ModelFile(
        [&](Chunky& c)
        {
            // These three come first in the file and must be gone afterwards: the set leaves two
            // markers, not five.
            for (const char* name : {"r0", "r1", "r2"})
            {
                ra::WriteMarkerChunk(c, MakeMarker(name, nullptr, Translation(9, 9, 9)));
            }
            ra::WriteMarkerSetChunk(c, set);
        }));
    ASSERT_EQ(model->GetMarkerCount(), 2u);
    EXPECT_EQ(model->GetMarker(0).name, Key("s0"));
    EXPECT_EQ(model->GetMarker(0).parentName, Key("b0"));
    ExpectNear(model->GetMarker(0).transform, Translation(1, 1, 1), 0.0f);
    EXPECT_EQ(model->GetMarker(1).name, Key("s1"));
    EXPECT_EQ(model->GetMarker(1).parentName, Dictionary::Key::INVALID);
    // "s0" keeps the parent name "b0", but without a skeleton it matches no bone and its index is
    // -1.
    EXPECT_EQ(model->GetMarkerBoneIndices(), (std::vector<int32_t>{-1, -1}));  // no skeleton
}

TEST(MarkerChunks, OlderFormsAndRepeatedGroups)
{
    Math::Matrix43f flat = Translation(3, 0, 0);
    flat.SetRow(2, {0.0f, 0.0f, 0.0f});  // determinant 0
    const std::unique_ptr<ra::RenderModel> model = ReadModel(ModelFile(
        [&](Chunky& c)
        {
            // A version-1 marker: no attributes.
            c.WriteFolderChunkName(fs::ChunkId("MRKR"), 1, "old");
            c.WriteDataChunk(fs::ChunkId("DATA"), 1);
            c.GetAdapter().WriteString("");
            WriteMatrix(c.GetAdapter(), flat);
            c.PopChunk();
            c.PopChunk();
            // Two group chunks of one name end up as one group, with the members joined in file
            // order.
            ra::WriteMarkerGroupChunk(c, {Key("g"), {Key("old")}});
            ra::WriteMarkerGroupChunk(c, {Key("g"), {Key("other")}});
            // The set also replaces the marker "old", so a single marker is left. Its zero row
            // comes back as (0, 0, 1), which makes the transform a plain translation by 3 along X.
            ra::WriteMarkerSetChunk(c, {MakeMarker("flat", nullptr, flat)});
        }));
    // 'MRKR' keeps the transform as read; 'MRKS' gives a degenerate one the identity rotation.
    ASSERT_EQ(model->GetMarkerCount(), 1u);
    ExpectNear(model->GetMarker(0).transform, Translation(3, 0, 0), 0.0f);
    // A group stores names, so "old" stays a member although its marker was replaced.
    ASSERT_NE(model->FindMarkerGroup(Key("g")), nullptr);
    EXPECT_EQ(model->FindMarkerGroup(Key("g"))->members,
              (std::vector<Dictionary::Key>{Key("old"), Key("other")}));
}

TEST(MarkerChunks, BadCountsAndLongNamesAreErrors)
{
    struct Case
    {
        const char* what;
        std::function<void(Chunky&)> write;
    };
    // Every case closes its chunks properly, so the mismatch lies in the contents and not in the
    // chunk structure.
    const Case cases[] = {
        {"bone count past the folder",
         [](Chunky& c)
         {
             c.WriteFolderChunk(fs::ChunkId("SKEL"), 3);
             c.WriteDataChunk(fs::ChunkId("INFO"), 1);
             // Announces 2147483647 bones in a folder that holds none.
             c.GetAdapter().WriteUInt32(0x7fffffff);
             c.PopChunk();
             c.PopChunk();
         }},
        {"fewer bones than counted",
         [](Chunky& c)
         {
             c.WriteFolderChunk(fs::ChunkId("SKEL"), 3);
             c.WriteDataChunk(fs::ChunkId("INFO"), 1);
             // Three bones are announced and two follow. The padding chunk leaves further data in
             // the folder, so its end is not reached right after the second bone.
             c.GetAdapter().WriteUInt32(3);
             c.PopChunk();
             WriteBone(c, 7, "one", -1, Translation(0, 0, 0));
             WriteBone(c, 7, "two", -1, Translation(0, 0, 0));
             c.WriteDataChunk(fs::ChunkId("DATA"), 1);  // padding, no third bone
             c.GetAdapter().WriteUInt32(0);
             c.PopChunk();
             c.PopChunk();
         }},
        {"marker set count",
         [](Chunky& c)
         {
             c.WriteDataChunk(fs::ChunkId("MRKS"), 1);
             // A thousand markers are announced, and the chunk ends right after the count.
             c.GetAdapter().WriteUInt32(1000);
             c.PopChunk();
         }},
        {"marker group count",
         [](Chunky& c)
         {
             c.WriteFolderChunkName(fs::ChunkId("MRKG"), 1, "g");
             c.WriteDataChunk(fs::ChunkId("DATA"), 1);
             // 4294967295, the largest 32-bit count. Multiplying it by the size of a member would
             // overflow 32 bits.
             c.GetAdapter().WriteUInt32(0xffffffffu);
             c.PopChunk();
             c.PopChunk();
         }},
        {"short marker",
         [](Chunky& c)
         {
             c.WriteFolderChunkName(fs::ChunkId("MRKR"), 3, "m");
             c.WriteDataChunk(fs::ChunkId("DATA"), 1);
             // The data stops after the parent name, so the transform is not there to read.
             c.GetAdapter().WriteString("b0");
             c.PopChunk();
             c.PopChunk();
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const Bytes bytes = ModelFile(c.write);
        // A new model for each case, so nothing read before one error can affect the next.
        ra::RenderModel model;
        Read(bytes, [&](Chunky& r)
             { EXPECT_THROW(ra::ReadModelFile(r, model, nullptr), std::runtime_error); });
    }
    // A name that does not fit the reader's buffer is refused by the writer.
    const std::string longName(ra::kMarkerNameBuffer, 'x');
    // A name as long as the whole buffer leaves no room for the terminating zero. The exception
    // passes from the lambda out through Write(), so no bytes are returned.
    EXPECT_THROW(
        Write([&](Chunky& c)
              { ra::WriteMarkerSetChunk(c, {MakeMarker(longName.c_str(), nullptr, {})}); }),
        std::runtime_error);
}
}  // namespace
