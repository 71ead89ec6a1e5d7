/*
 * Checks the animator's 'HAVA' chunk, the keys taken from animation paths, and the resource type
 * that makes animators. The chunk tests fill a sample animator, write it to bytes and read those
 * or hand-built bytes into another animator. State is compared by writing the animator out again,
 * so equal bytes stand for equal tables. Malformed input is built by HandWritten, which frames a
 * body, and EmptyTables, which skips to the table under test. The reader must either take a chunk
 * whole or throw std::runtime_error and leave the animator as it was.
 */
#include "shared/havok/animation/havokanimator.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "havokanimationfixture.h"
#include "support/fuzzseeds.h"

namespace
{
using testsupport::K;

TEST(HavokAnimatorChunk, RoundTripKeepsEveryTableSorted)
{
    Havok::HavokAnimator written("art\\units\\trooper");
    testsupport::FillSampleAnimator(written);
    const std::vector<uint8_t> bytes = testsupport::WriteAnimatorBytes(written);

    // A second animator of the same name reads the bytes and writes them again; anything the
    // reader dropped or reordered would make the two byte vectors differ.
    Havok::HavokAnimator read("art\\units\\trooper");
    testsupport::ReadAnimatorBytes(bytes, read);
    EXPECT_EQ(testsupport::WriteAnimatorBytes(read), bytes);

    // Groups and animations are found by key whatever order they were given in.
    ASSERT_EQ(read.GetGroups().size(), 2u);
    auto walk = read.FindGroup(K("\\walk"));
    ASSERT_NE(walk, read.GetGroups().end());
    ASSERT_EQ(walk->animations.size(), 2u);
    // The strict comparison shows that the keys ascend and also that the two animations do not
    // share one.
    EXPECT_LT(walk->animations[0].name, walk->animations[1].name);
    const Havok::Animation* stride = walk->FindAnimation(K("stride"));
    ASSERT_NE(stride, nullptr);
    EXPECT_EQ(stride->frameCount, 3u);
    EXPECT_EQ(stride->trackToBone, (std::vector<uint16_t>{0, 1}));
    // GetKey takes the frame first and the track second: stride has three frames but only two
    // tracks, so 2 can only be a frame.
    EXPECT_FLOAT_EQ(stride->GetKey(2, 1).translation.x, 2.0f);
    EXPECT_FLOAT_EQ(stride->GetKey(2, 1).translation.y, 1.0f);
    // Three frames enclose two intervals, so at 30 frames a second the length is (3 - 1) / 30 and
    // not 3 / 30.
    EXPECT_FLOAT_EQ(Havok::HavokAnimator::GetAnimationLength(*walk, K("stride")), 2.0f / 30.0f);

    ASSERT_EQ(read.GetDiscontinuousGroups().size(), 1u);
    const auto& definition = read.GetDiscontinuousGroups()[0].definitions.at(0);
    EXPECT_EQ(definition.name, K("strideamble"));
    ASSERT_EQ(definition.entries.size(), 2u);
    EXPECT_EQ(definition.entries[1].animation, K("amble"));
    EXPECT_FLOAT_EQ(definition.entries[1].startTime, 0.5f);
    const auto& segments = read.GetSegmentedGroups().at(0).animations.at(0).segments;
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[1].action, K("yawn"));
    EXPECT_FLOAT_EQ(segments[1].playTime, 1.5f);
    EXPECT_EQ(Havok::CountRigEntries(read), 3u);
    EXPECT_EQ(read.GetMatrixMembers(), written.GetMatrixMembers());
}

TEST(HavokAnimatorChunk, RepeatedKeysKeepTheFirst)
{
    // Duplicates are planted at both levels: "a" twice inside one group, with 2 and then 5 frames,
    // and the group key itself twice. The second group is dropped whole and not merged, so its "b"
    // must not turn up in the survivor.
    Havok::HavokAnimator animator;
    Havok::AnimationGroup first{K("\\g"), {testsupport::MakeAnimation("a", 1, 2)}};
    first.animations.push_back(testsupport::MakeAnimation("a", 1, 5));
    Havok::AnimationGroup second{K("\\g"), {testsupport::MakeAnimation("b", 1, 2)}};
    animator.EditGroups() = {first, second};
    // EditGroups leaves the tables as they were assigned; it is SortTables that removes the
    // repeats, so the checks have to come after it.
    animator.SortTables();
    ASSERT_EQ(animator.GetGroups().size(), 1u);
    ASSERT_EQ(animator.GetGroups()[0].animations.size(), 1u);
    EXPECT_EQ(animator.GetGroups()[0].animations[0].frameCount, 2u);
}

// Writes a 'HAVA' chunk whose body is what `body` writes.
std::vector<uint8_t> HandWritten(const std::function<void(fs::ByteStreamAdapter&)>& body,
                                 uint32_t version = Havok::kHavokAnimatorChunkVersion)
{
    fs::RamStream stream;
    stream.Open(256);
    {
        // The inner block destroys the chunky before the buffer is copied out, so nothing it does
        // to the stream can come after the copy.
        fs::Chunky chunky(stream);
        chunky.WriteDataChunk(fs::ChunkId("HAVA"), version);
        body(chunky.GetAdapter());
        chunky.PopChunk();
    }
    // The bytes are copied into a vector because the stream that holds them ends with this
    // function.
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
}

// A table opens with a 32-bit count, so a zero stands for a complete empty table. The order is
// groups, discontinuous groups, segmented groups, rigs, matrix members: after EmptyTables(out, 3)
// the next value written is the rig table's count.
void EmptyTables(fs::ByteStreamAdapter& out, int tables)
{
    for (int i = 0; i < tables; ++i) out.WriteUInt32(0);
}

TEST(HavokAnimatorChunk, MalformedChunksAreRefusedAndChangeNothing)
{
    // The largest possible count, written with nothing after it, so the entries it announces
    // cannot be in the chunk.
    constexpr uint32_t kHuge = 0xFFFFFFFFu;
    // These two lengths stand on either side of the limit: kHavokNameBuffer - 1 characters are
    // accepted and kHavokNameBuffer are refused.
    const std::string longest(Havok::kHavokNameBuffer - 1, 'n');
    const std::string tooLong(Havok::kHavokNameBuffer, 'n');
    struct Case
    {
        const char* what;
        std::function<void(fs::ByteStreamAdapter&)> body;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"empty tables", [](auto& out) { EmptyTables(out, 5); }, true},
        {"group count", [](auto& out) { out.WriteUInt32(kHuge); }, false},
        {"animation count",
         [](auto& out)
         {
             out.WriteUInt32(1);
             out.WriteString(std::string_view("\\g"));
             out.WriteUInt32(kHuge);
         },
         false},
        {"track count",
         [](auto& out)
         {
             // One group and one animation are well formed up to the track count, so the refusal
             // has to come from deep inside a half-read group.
             out.WriteUInt32(1);
             out.WriteString(std::string_view("\\g"));
             out.WriteUInt32(1);
             out.WriteString(std::string_view("a"));
             out.WriteFloat(1.0f);
             out.WriteUInt32(kHuge);
         },
         false},
        {"frame count beyond the keys",
         [](auto& out)
         {
             // The four empty tables add 16 bytes after the single key. That is still less than
             // the 28 the second key needs, so the reader cannot complete it out of the bytes that
             // follow.
             out.WriteUInt32(1);
             out.WriteString(std::string_view("\\g"));
             out.WriteUInt32(1);
             out.WriteString(std::string_view("a"));
             out.WriteFloat(1.0f);
             out.WriteUInt32(1);
             out.WriteUInt16(0);
             out.WriteUInt32(2);  // two keys of 28 bytes announced, one given
             for (int i = 0; i < 7; ++i) out.WriteFloat(0.0f);
             EmptyTables(out, 4);
         },
         false},
        {"discontinuous count",
         [](auto& out)
         {
             EmptyTables(out, 1);
             out.WriteUInt32(kHuge);
         },
         false},
        {"segment count",
         [](auto& out)
         {
             EmptyTables(out, 2);
             out.WriteUInt32(1);
             out.WriteString(std::string_view("\\g"));
             out.WriteUInt32(1);
             out.WriteString(std::string_view("s"));
             out.WriteUInt32(kHuge);
         },
         false},
        {"rig count",
         [](auto& out)
         {
             EmptyTables(out, 3);
             out.WriteUInt32(1);
             out.WriteString(std::string_view("\\g"));
             out.WriteUInt32(kHuge);
         },
         false},
        {"matrix member count",
         [](auto& out)
         {
             EmptyTables(out, 4);
             out.WriteUInt32(kHuge);
         },
         false},
        {"the longest name",
         [&](auto& out)
         {
             EmptyTables(out, 4);
             out.WriteUInt32(1);
             out.WriteString(std::string_view(longest));
         },
         true},
        {"a name beyond its buffer",
         [&](auto& out)
         {
             EmptyTables(out, 4);
             out.WriteUInt32(1);
             out.WriteString(std::string_view(tooLong));
         },
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Havok::HavokAnimator animator;
        testsupport::FillSampleAnimator(animator);
        // The sample's bytes are taken first so that a refused read can be compared with the full
        // earlier state, not just with a few fields.
        const std::vector<uint8_t> before = testsupport::WriteAnimatorBytes(animator);
        if (c.accepted)
        {
            EXPECT_NO_THROW(testsupport::ReadAnimatorBytes(HandWritten(c.body), animator));
            // An accepted chunk replaces the sample's tables instead of adding nothing, so the
            // bytes must have changed.
            EXPECT_NE(testsupport::WriteAnimatorBytes(animator), before);
            continue;
        }
        EXPECT_THROW(testsupport::ReadAnimatorBytes(HandWritten(c.body), animator),
                     std::runtime_error);
        // Some bodies fail only after a group name has been read. The old state survives only if
        // the reader keeps its partial result apart until the whole chunk has passed.
        EXPECT_EQ(testsupport::WriteAnimatorBytes(animator), before);
    }
}

TEST(HavokAnimatorChunk, CutShortOrNewerVersionIsRefused)
{
    Havok::HavokAnimator sample;
    testsupport::FillSampleAnimator(sample);
    const std::vector<uint8_t> bytes = testsupport::WriteAnimatorBytes(sample);
    // This tries each proper prefix, from no bytes at all to one byte short of the whole, and the
    // failing size is printed with the message.
    for (size_t size = 0; size < bytes.size(); ++size)
    {
        Havok::HavokAnimator animator;
        const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(size));
        EXPECT_THROW(testsupport::ReadAnimatorBytes(cut, animator), std::runtime_error) << size;
        EXPECT_TRUE(animator.GetGroups().empty());
    }
    // The same five empty tables are accepted at the default version in the test above, so the
    // version number 2 is what makes this read fail.
    Havok::HavokAnimator animator;
    EXPECT_THROW(testsupport::ReadAnimatorBytes(
                     HandWritten([](auto& out) { EmptyTables(out, 5); }, 2), animator),
                 std::runtime_error);
}

TEST(HavokAnimatorKeys, AnimationKeysFromPath)
{
    struct Case
    {
        const char* path;
        const char* animation;  // "" for the invalid key
        const char* group;
    };
    const Case cases[] = {
        {"", "", ""},
        {"run.anim", "run", ""},
        {"units\\run.anim", "run", "units"},
        {"art\\units\\run.anim", "run", "\\units"},
        {"art\\units\\trooper\\walk", "walk", "\\trooper"},
        {"art\\units\\", "", "\\units"},
        {"set.v2\\run.x.anim", "run.x", "set.v2"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        const DcaKeyPair keys = Havok::AnimationKeysFromPath(c.path);
        EXPECT_EQ(keys.first, dca::GetKey(c.animation));
        EXPECT_EQ(keys.second, dca::GetKey(c.group));
    }
    const DcaKeyPair none = Havok::AnimationKeysFromPath(nullptr);
    EXPECT_EQ(none.first, dca::Key::INVALID);
    EXPECT_EQ(none.second, dca::Key::INVALID);
}

TEST(HavokAnimatorKeys, ValidateAndLength)
{
    Havok::HavokAnimator animator;
    testsupport::FillSampleAnimator(animator);
    // The keys stand or fall as a pair: when the animation is not in the named group, both become
    // INVALID, even if the group itself exists.
    struct Case
    {
        const Havok::HavokAnimator* data;
        const char* animation;
        const char* group;
        bool kept;
        float length;
    };
    const Case cases[] = {
        {&animator, "breathe", "\\idle", true, 3.0f / 30.0f},
        {&animator, "stride", "\\walk", true, 2.0f / 30.0f},
        {&animator, "stride", "\\idle", false, 0.0f},  // another group's animation
        {&animator, "stride", "\\run", false, 0.0f},   // no such group
        {&animator, "", "\\walk", false, 0.0f},
        {nullptr, "stride", "\\walk", false, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.group) + " " + c.animation);
        DcaKeyPair keys{K(c.animation), K(c.group)};
        // The length is asked for first because ValidateAnimationKeys overwrites the pair in
        // place; afterwards a bad pair would no longer be the one under test.
        EXPECT_FLOAT_EQ(Havok::GetAnimationLength(c.data, keys), c.length);
        Havok::ValidateAnimationKeys(c.data, keys);
        EXPECT_EQ(keys.first, c.kept ? K(c.animation) : dca::Key::INVALID);
        EXPECT_EQ(keys.second, c.kept ? K(c.group) : dca::Key::INVALID);
    }
}

TEST(HavokAnimatorTypeInfo, LoadsAnEmptyAnimatorOfTheName)
{
    // Loading through the type only makes a named animator; its groups stay empty until something
    // else fills them.
    Inv::NamedResource* loaded = Havok::HavokAnimatorTypeInfo::Instance().LoadResource("art\\a");
    auto* animator = dynamic_cast<Havok::HavokAnimator*>(loaded);
    ASSERT_NE(animator, nullptr);
    EXPECT_STREQ(animator->GetName(), "art\\a");
    EXPECT_TRUE(animator->GetGroups().empty());
    EXPECT_EQ(Havok::CountRigEntries(*animator), 0u);
    // The object goes back to the type that made it and is not deleted here.
    Havok::HavokAnimatorTypeInfo::Instance().DestroyResource(loaded);
}

TEST(HavokAnimatorChunk, FuzzSeedsAreTheWritersBytes)
{
    // CheckFuzzSeeds is given what the writer produces now, so a change to the chunk layout or to
    // the sample animator changes the bytes it compares.
    Havok::HavokAnimator sample;
    testsupport::FillSampleAnimator(sample);
    Havok::HavokAnimator empty;
    testsupport::CheckFuzzSeeds("fuzz_havokanimation",
                                {{"sample.chunk", testsupport::WriteAnimatorBytes(sample)},
                                 {"empty.chunk", testsupport::WriteAnimatorBytes(empty)}});
}
}  // namespace
