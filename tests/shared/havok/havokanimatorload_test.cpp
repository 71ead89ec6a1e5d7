// Loading animators from clip files and the compiled archive, their checks and messages, the
// start-time segments, the raw folder walk, the model file's ragdoll records, and the bone
// bridge into run-time structures.

#include "shared/havok/animation/havokanimatorload.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "animationclipfixture.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/filepath.h"
#include "engine/filesystem/ramstream.h"
#include "engine/util/resource/warehouse.h"
#include "physicsfixture.h"
#include "shared/havok/havokphyblueprint.h"
#include "support/contentcapture.h"
#include "support/fuzzseeds.h"
#include "support/tempfolder.h"

namespace
{
using testsupport::ClipBytes;
using testsupport::K;

// Bones and layout members are looked up by Dictionary keys, whereas groups and animations use the
// keys that K makes; the two are not interchangeable.
Dictionary::Key D(const std::string& text)
{
    return Dictionary::Instance().GetKey(text.c_str());
}

// These are also the bones of the two-body ragdoll, so clips made on them fit the ragdoll files
// used further down.
const std::vector<std::string> kBones = {"pelvis", "spine"};

// The path does double duty: the group and animation keys are taken from it, and it heads the
// messages. Nothing is returned, so tests learn of a refusal from the captured messages or from
// the animation count.
void AddClip(Havok::HavokAnimator& animator, const std::string& path,
             const std::vector<uint8_t>& bytes)
{
    Havok::AddHavokAnimationPackfile(bytes.data(), bytes.size(), path, animator);
}

// A cut file may be refused in two ways, by returning false or by throwing; only a read that
// reports success fails the test.
TEST(AnimationClipFile, RoundTripAndEveryCutIsRefusedOrEmpty)
{
    const Havok::ClipFile written = testsupport::MakeClip(kBones, 2, "0,1");
    const std::vector<uint8_t> bytes = Havok::WriteClipFile(written);
    Havok::ClipFile read;
    ASSERT_TRUE(Havok::ReadClipFile(bytes.data(), bytes.size(), read));
    EXPECT_EQ(Havok::WriteClipFile(read), bytes);
    ASSERT_EQ(read.animations.size(), 2u);
    // Both tracks of the second animation are checked after reading, because the track-to-bone
    // table is what ties its keys to the skeleton.
    EXPECT_EQ(read.animations[1].trackToBone, (std::vector<uint16_t>{0, 1}));
    EXPECT_EQ(read.skeletons.at(0).boneNames, kBones);
    ASSERT_NE(Havok::FindClipVariable(read, "startTimes"), nullptr);
    EXPECT_EQ(*Havok::FindClipVariable(read, "startTimes"), "0,1");

    for (size_t size = 0; size < bytes.size(); ++size)
    {
        // A fresh clip is used for each length, so nothing left by an earlier partial read can
        // influence the next.
        Havok::ClipFile cut;
        try
        {
            if (Havok::ReadClipFile(bytes.data(), size, cut))
                ADD_FAILURE() << "a cut clip read whole at " << size;
        }
        catch (const std::exception&)
        {
        }
    }
}

TEST(AnimationClipFile, BindingsMustFitTheirAnimationAndSkeleton)
{
    Havok::ClipFile badBone = testsupport::MakeClip(kBones, 1);
    // With two bones the valid indices are 0 and 1, so 2 is the first one out of range. The
    // binding and the animation's own table are changed alike, which leaves the range, not a
    // disagreement between the two, as the reason for refusal.
    badBone.bindings[0][1] = 2;
    badBone.animations[0].trackToBone[1] = 2;
    Havok::ClipFile badParent = testsupport::MakeClip(kBones, 1);
    // Bone 1 already hangs from bone 0, so this makes the two each other's parent, and no walk
    // from parent to child could start.
    badParent.skeletons[0].parents[0] = 1;
    Havok::ClipFile noBinding = testsupport::MakeClip(kBones, 1);
    // One animation is left with no binding, so the numbers of the two no longer match.
    noBinding.bindings.clear();
    for (const Havok::ClipFile* clip : {&badBone, &badParent, &noBinding})
    {
        const std::vector<uint8_t> bytes = Havok::WriteClipFile(*clip);
        Havok::ClipFile read;
        EXPECT_THROW(Havok::ReadClipFile(bytes.data(), bytes.size(), read), std::runtime_error);
    }
}

TEST(AnimationArchive, EntriesOfEveryChunkInOrderAndADamagedChunkEndsTheReading)
{
    const std::vector<uint8_t> bytes = testsupport::SampleArchive();
    std::string error;
    const auto entries = Havok::ReadAnimationArchiveEntries(bytes.data(), bytes.size(), &error);
    EXPECT_TRUE(error.empty());
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[1].name, "infantry\\idle");
    // The entry with the empty image is still listed here; leaving it out is the loader's task,
    // tested below.
    EXPECT_TRUE(entries[1].image.empty());
    EXPECT_EQ(entries[2].name, "armour\\roll");

    // A name longer than 259 bytes damages its chunk: the entries of the chunk before stay.
    const std::vector<uint8_t> longName =
        Havok::WriteAnimationArchive({{{"a\\b", {1}}, {"a\\c", {2}}},
                                      {{std::string(259, 'a'), {1}}},
                                      {{std::string(260, 'a'), {1}}},
                                      {{"a\\d", {3}}}});
    // The first chunk gives two entries and the second, whose name is exactly 259 bytes, gives
    // one. The 260-byte name then ends the reading, so the well-formed "a\d" in the last chunk is
    // not reached and three entries remain.
    const auto kept = Havok::ReadAnimationArchiveEntries(longName.data(), longName.size(), &error);
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(kept.size(), 3u);
}

TEST(HavokAnimatorLoad, TwoArchiveChunksLoadAndAnEmptyImageIsSkipped)
{
    Inv::Warehouse warehouse;
    Havok::HavokAnimator animator("art\\troops\\soldier");
    testsupport::ContentCapture content;
    const std::vector<uint8_t> bytes = testsupport::SampleArchive();
    // Three entries go in and two animations come out: "infantry\idle" has no image and is passed
    // over without a message, which the capture's zero size confirms.
    Havok::ReadHavokAnimationArchive(bytes.data(), bytes.size(), "art\\troops\\soldier", animator,
                                     warehouse);
    EXPECT_EQ(content.Size(), 0u);
    EXPECT_EQ(Havok::CountHavokAnimations(animator), 2u);
    EXPECT_NE(Havok::FindHavokAnimation(animator, {K("walk"), K("infantry")}), nullptr);
    EXPECT_NE(Havok::FindHavokAnimation(animator, {K("roll"), K("armour")}), nullptr);
    EXPECT_EQ(Havok::FindHavokAnimation(animator, {K("idle"), K("infantry")}), nullptr);
}

// Each clip is spoiled in one respect, and the exact comparison of the lines shows that the first
// failing check ends the work with a single message.
TEST(HavokAnimatorLoad, ClipChecksReportInOrderAndAddNothing)
{
    Havok::ClipFile noContainer = testsupport::MakeClip(kBones, 1);
    noContainer.hasContainer = false;
    // A clip made with zero animations gets the message about bindings, so bindings are checked
    // before animations.
    Havok::ClipFile noBindings = testsupport::MakeClip(kBones, 0);
    Havok::ClipFile noAnimations = testsupport::MakeClip(kBones, 1);
    // The bindings stay in place here, which lets the clip pass the bindings check and reach the
    // one for animations.
    noAnimations.animations.clear();
    Havok::ClipFile noSkeletons = testsupport::MakeClip(kBones, 1);
    noSkeletons.skeletons.clear();
    const struct
    {
        std::vector<uint8_t> bytes;
        const char* message;
    } cases[] = {
        {{1, 2, 3}, "Missing root level container!"},
        {Havok::WriteClipFile(noContainer), "Missing animation container!"},
        {Havok::WriteClipFile(noBindings), "Missing animation bindings!!"},
        {Havok::WriteClipFile(noAnimations), "Missing animations!"},
        {Havok::WriteClipFile(noSkeletons), "Missing skeletons!"},
    };
    for (const auto& c : cases)
    {
        Havok::HavokAnimator animator;
        testsupport::ContentCapture content;
        AddClip(animator, "infantry\\walk", c.bytes);
        EXPECT_EQ(content.Lines(),
                  std::vector<std::string>{std::string("ERROR [1] infantry\\walk: ") + c.message});
        EXPECT_EQ(Havok::CountHavokAnimations(animator), 0u) << c.message;
    }
}

TEST(HavokAnimatorLoad, GroupAndFileKeysComeFromThePath)
{
    // The group is the folder under "animations". A file lying directly in that folder takes the
    // folder's whole path as its group, without the "data:" alias, so "stand" belongs to
    // "art\troops\animations". A short archive-style name such as "infantry\run" works without the
    // folder, and forward slashes count as backslashes.
    const struct
    {
        const char* path;
        const char* group;
        const char* animation;
    } cases[] = {
        {"data:art\\troops\\animations\\infantry\\walk.hkclip", "infantry", "walk"},
        {"data:art\\troops\\animations\\stand.hkclip", "art\\troops\\animations", "stand"},
        {"infantry\\run", "infantry", "run"},
        {"data:art/troops/animations/armour/roll.hkclip", "armour", "roll"},
    };
    for (const auto& c : cases)
    {
        Havok::HavokAnimator animator;
        AddClip(animator, c.path, ClipBytes(kBones, 1));
        EXPECT_NE(Havok::FindHavokAnimation(animator, {K(c.animation), K(c.group)}), nullptr)
            << c.path;
    }
}

TEST(HavokAnimatorLoad, StartTimesMakeSegmentsFromTheLastAnimationDown)
{
    Havok::HavokAnimator animator;
    testsupport::ContentCapture content;
    // The spaces around 1.5 are deliberate: they must be ignored and not make the entry a damaged
    // one.
    AddClip(animator, "infantry\\walk", ClipBytes(kBones, 3, "0, 1.5 ,3"));
    EXPECT_EQ(content.Size(), 0u);
    auto group = animator.FindGroup(K("infantry"));
    ASSERT_NE(group, animator.GetGroups().end());
    const Havok::SegmentList* list = group->FindSegmentList(K("walk"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->entries.size(), 3u);
    // Times go to the clip's animations in order, but the number in the name counts down.
    // Animation 0 has 2 frames, starts at 0 and is called walk2; animation 2 has 4 frames, starts
    // at 3 and is called walk0.
    const struct
    {
        const char* name;
        float start;
        uint32_t frames;  // which clip animation it is (animation i has i + 2 frames)
    } expected[] = {{"walk2", 0.0f, 2}, {"walk1", 1.5f, 3}, {"walk0", 3.0f, 4}};
    // Appended from the clip's last animation down: walk0 (third) first.
    for (size_t i = 0; i < 3; ++i)
    {
        // The table above is in clip order and the list is in reverse, so i = 0 must match
        // expected[2], which is walk0 at 3.0.
        const auto& e = expected[2 - i];
        EXPECT_EQ(list->entries[i].animation, K(e.name));
        EXPECT_FLOAT_EQ(list->entries[i].startTime, e.start);
        const Havok::Animation* animation = group->FindAnimation(K(e.name));
        ASSERT_NE(animation, nullptr) << e.name;
        EXPECT_EQ(animation->frameCount, e.frames) << e.name;
    }
}

TEST(HavokAnimatorLoad, AStartTimeMismatchOrADamagedEntryIsReported)
{
    // The same text is reported for a damaged entry and for a wrong count, so the tests can only
    // tell the two apart by how often it appears.
    const std::string mismatch =
        "ERROR [1] infantry\\walk: Playback start-times list doesn't not match with the "
        "exported animations";
    // For "0,x,3" the bad entry is reported and dropped, and the two times left for three
    // animations bring the second message. 1e40 is a valid number but larger than a float can
    // hold, so it takes the same course.
    const struct
    {
        const char* startTimes;
        size_t messages;
    } cases[] = {
        {"0,1.5", 1},     // two for three animations
        {"0,x,3", 2},     // the damaged entry, then the count
        {"0,,1.5,3", 1},  // an empty entry is skipped; three remain
        {"0,1e40,3", 2},  // out of range
    };
    for (const auto& c : cases)
    {
        Havok::HavokAnimator animator;
        testsupport::ContentCapture content;
        AddClip(animator, "infantry\\walk", ClipBytes(kBones, 3, c.startTimes));
        // Comparing both the count of this text and the total rules out other messages.
        EXPECT_EQ(content.Count(mismatch), c.messages) << c.startTimes;
        EXPECT_EQ(content.Size(), c.messages) << c.startTimes;
        // One message does not settle the outcome: "0,1.5" and "0,,1.5,3" both give one, yet only
        // the second still has three times and loads its three animations. That is why the string
        // itself is compared.
        const bool added = c.messages == 1 && std::string(c.startTimes) == "0,,1.5,3";
        EXPECT_EQ(Havok::CountHavokAnimations(animator), added ? 3u : 0u) << c.startTimes;
    }
}

TEST(HavokAnimatorLoad, AClipOfAnotherBoneCountAddsNothingQuietly)
{
    Havok::HavokAnimator animator;
    // The first clip fixes the group's skeleton at two bones. The second names the same group with
    // three, so it is left out, and the capture shows that this happens without a message.
    AddClip(animator, "infantry\\walk", ClipBytes(kBones, 1));
    testsupport::ContentCapture content;
    AddClip(animator, "infantry\\run", ClipBytes({"pelvis", "spine", "head"}, 1));
    EXPECT_EQ(content.Size(), 0u);
    EXPECT_EQ(Havok::CountHavokAnimations(animator), 1u);
}

TEST(HavokAnimatorLoad, GroupBonesChainTheReferencePoseAndAreCleaned)
{
    Havok::ClipSkeleton skeleton = testsupport::ChainSkeleton({"root", "flat", "tip"});
    // The x offset is tiny but not zero, so it shows that cleaning turns such noise into an exact
    // 0; this is why the check below uses EXPECT_EQ and not a float tolerance.
    skeleton.reference[0].translation = {1e-11f, 2.0f, 0.0f};
    skeleton.reference[1].scale = {0.0f, 1.0f, 1.0f};  // singular: its 3x3 becomes the identity
    Havok::HavokAnimator animator;
    Havok::AnimationGroup& group = Havok::EnsureHavokAnimationGroup(animator, K("g"), skeleton);
    ASSERT_EQ(group.bones.size(), 3u);
    EXPECT_EQ(group.bones[2].boneKey, D("bone:tip"));
    EXPECT_EQ(group.bones[2].parent, 1);
    EXPECT_EQ(group.bones[0].referenceModel.m[3][0], 0.0f);
    // Heights add up along the chain: the root is at 2 and the other two bones stand 1 above their
    // parents, so "flat" is at 3 and "tip" at 4.
    EXPECT_FLOAT_EQ(group.bones[2].referenceModel.m[3][1], 4.0f);
    // Only the 3x3 part is replaced in a singular reference matrix; the next check shows that its
    // translation is kept.
    EXPECT_EQ(group.bones[1].referenceModel.Get33(), Math::Matrix33f::Identity());
    EXPECT_FLOAT_EQ(group.bones[1].referenceModel.m[3][1], 3.0f);
    EXPECT_EQ(group.FindBoneIndex(D("tip")), 2);
    EXPECT_EQ(group.FindBoneIndex(D("nose")), -1);
    // A new group starts with all three bones waiting for an override; ApplyBoneOverrides takes
    // them off this list.
    EXPECT_EQ(group.pendingOverrides.size(), 3u);
    // A second call keeps the group.
    EXPECT_EQ(&Havok::EnsureHavokAnimationGroup(animator, K("g"), testsupport::ChainSkeleton({})),
              &*animator.FindGroup(K("g")));
}

// Files under the alias "animtest".
class HavokAnimatorFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The alias sends "animtest:" paths to the temporary folder, so the loader runs on real
        // files under the names it would build itself.
        ASSERT_TRUE(fs::FilePath::AddAlias("animtest", "test", m_folder.Path(), 0));
    }
    // The alias is registered outside the fixture and would outlive it. GoogleTest calls TearDown
    // before it destroys the members, so the alias goes while its folder still exists.
    void TearDown() override { fs::FilePath::RemoveAlias("animtest"); }
    void Write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        // The string is built from a range, not from a C string, so zero bytes in a clip are
        // written too.
        m_folder.Write(name, std::string(bytes.begin(), bytes.end()));
    }
    testsupport::TempFolder m_folder;
    // As a fixture member it outlives the animators, which are locals of the test bodies and may
    // refer to its blueprints.
    Inv::Warehouse m_warehouse;
};

TEST_F(HavokAnimatorFolderTest, RawFilesLoadByGroupAndTheArchiveComesFirst)
{
    Write("art/troops/animations/infantry/walk.hkclip", ClipBytes(kBones, 1));
    Write("art/troops/animations/stand.hkclip", ClipBytes(kBones, 1));
    // A file with another extension must be passed over silently; the empty capture below would
    // show an attempt to load it.
    Write("art/troops/animations/infantry/notes.txt", {1, 2});
    testsupport::ContentCapture content;
    auto animator = Havok::LoadHavokAnimator("animtest:art/troops/soldier", m_warehouse);
    EXPECT_EQ(content.Size(), 0u);
    EXPECT_EQ(Havok::CountHavokAnimations(*animator), 2u);
    EXPECT_NE(Havok::FindHavokAnimation(*animator, {K("walk"), K("infantry")}), nullptr);
    EXPECT_NE(Havok::FindHavokAnimation(*animator, {K("stand"), K("art\\troops\\animations")}),
              nullptr);

    // With the compiled archive beside it, the folder is not read.
    Write("art/troops/soldier.hkAnim", testsupport::SampleArchive());
    animator = Havok::LoadHavokAnimator("animtest:art\\troops\\soldier", m_warehouse);
    EXPECT_EQ(Havok::CountHavokAnimations(*animator), 2u);
    // Both sources hold two animations, so the count alone proves nothing. "armour\roll" exists
    // only in the archive and shows which one was read.
    EXPECT_NE(Havok::FindHavokAnimation(*animator, {K("roll"), K("armour")}), nullptr);
}

TEST_F(HavokAnimatorFolderTest, TheWalkIsBoundedInCountAndPathLength)
{
    // This comes to 285 characters before the alias is added. No single part is longer than 200,
    // so the file can be created and only the path as a whole is too long.
    const std::string deep =
        "art/a/animations/" + std::string(200, 'g') + "/" + std::string(60, 'x') + ".hkclip";
    Write(deep, ClipBytes(kBones, 1));
    testsupport::ContentCapture content;
    auto animator = Havok::LoadHavokAnimator("animtest:art\\a\\model", m_warehouse);
    EXPECT_EQ(Havok::CountHavokAnimations(*animator), 0u);
    EXPECT_EQ(content.Count("its path is too long"), 1u);

    // The loop runs to the limit inclusive and so writes one file too many. Starting the names at
    // 10000 keeps them at five digits, so name order and number order agree.
    for (size_t i = 0; i <= Havok::kMaxAnimationFolderFiles; ++i)
        Write("art/b/animations/g/" + std::to_string(10000 + i) + ".hkclip", {});
    testsupport::ContentCapture many;
    animator = Havok::LoadHavokAnimator("animtest:art\\b\\model", m_warehouse);
    // An empty file gives exactly one such message when it is loaded, so counting the messages
    // counts the files the walk took.
    EXPECT_EQ(many.Count("Missing root level container!"), Havok::kMaxAnimationFolderFiles);
    EXPECT_EQ(many.Count("More than 4096 animation files"), 1u);
}

TEST_F(HavokAnimatorFolderTest, RawFileMessages)
{
    Havok::HavokAnimator animator;
    testsupport::ContentCapture content;
    // Neither file exists. This one is refused for its folder and not for being absent, so the
    // folder check comes before the attempt to open; the second path passes that check and fails
    // on opening.
    Havok::LoadRawHavokAnimation("animtest:art\\walk.hkclip", animator);
    Havok::LoadRawHavokAnimation("animtest:art\\animations\\g\\gone.hkclip", animator);
    EXPECT_EQ(content.Lines(),
              (std::vector<std::string>{
                  "ERROR [1] animtest:art\\walk.hkclip: Animation not in animations folder!!!",
                  "ERROR [1] animtest:art\\animations\\g\\gone.hkclip: Cannot open animation file "
                  "for read! Referenced by Node <loading raw animation file> "}));
}

// A ragdoll blueprint file of the two-body ragdoll (bones pelvis and spine), or one without.
std::vector<uint8_t> RagdollFile(bool withRagdoll)
{
    // The base file's kind follows the flag as well, so a file without a ragdoll is otherwise
    // healthy and is refused for that lack alone.
    Phy::BluePrintFile file =
        withRagdoll ? physicstest::File("healthy:ragdoll", {{{physicstest::Body("b")}, {}}, {}})
                    : physicstest::File("healthy", {{{physicstest::Body("b")}, {}}});
    file.hasRagdoll = withRagdoll;
    if (withRagdoll)
        file.ragdoll = physicstest::TwoBodyRagdoll();
    return physicstest::Bytes(file);
}

TEST_F(HavokAnimatorFolderTest, RagdollFilesAttachToTheirGroupWhenTheBonesFit)
{
    // By name, soldier's ragdoll comes before its clip and giant's comes after, so the two groups
    // meet their ragdoll from opposite sides.
    Write("art/t/animations/soldier/walk.hkclip", ClipBytes(kBones, 1));
    Write("art/t/animations/soldier/ragdoll.phyb", RagdollFile(true));
    Write("art/t/animations/tank/ragdoll.phyb", RagdollFile(false));
    // Listed before its ragdoll, so the group is made on its three bones.
    Write("art/t/animations/giant/amble.hkclip", ClipBytes({"a", "b", "c"}, 1));
    Write("art/t/animations/giant/ragdoll.phyb", RagdollFile(true));
    testsupport::ContentCapture content;
    auto animator = Havok::LoadHavokAnimator("animtest:art\\t\\model", m_warehouse);
    // The whole list is compared, which shows that the tank's file is reported and that the
    // giant's bone mismatch is not.
    EXPECT_EQ(content.Lines(), std::vector<std::string>{
                                   "ERROR [10] animtest:art\\t\\animations\\tank\\ragdoll.phyb: "
                                   "Missing ragdoll from the ragdoll.hkx!"});
    EXPECT_NE(Havok::GetHavokRagdollNode(*animator, K("soldier")), nullptr);
    // Recorded for its group, but three bones are not two: not attached.
    EXPECT_NE(animator->FindRagdollBlueprint(K("giant")), nullptr);
    EXPECT_EQ(Havok::GetHavokRagdollNode(*animator, K("giant")), nullptr);
    // A file without a ragdoll leaves no record, unlike the giant's, which is recorded but not
    // attached.
    EXPECT_EQ(animator->FindRagdollBlueprint(K("tank")), nullptr);
}

TEST_F(HavokAnimatorFolderTest, ArchiveRagdollEntriesBecomeWarehouseBlueprints)
{
    // The archive entry has no extension and no model folder. The loader builds the warehouse name
    // from the model's folder, "animations", the entry's name and ".phyb", and the lookup below
    // relies on exactly that form.
    const std::vector<uint8_t> bytes = Havok::WriteAnimationArchive(
        {{{"soldier\\walk", ClipBytes(kBones, 1)}, {"soldier\\ragdoll", RagdollFile(true)}}});
    Havok::HavokAnimator animator;
    Havok::ReadHavokAnimationArchive(bytes.data(), bytes.size(), "animtest:art\\t\\model", animator,
                                     m_warehouse);
    Inv::Resource* found = nullptr;
    EXPECT_TRUE(m_warehouse.FindNamedResource(found,
                                              "animtest:art\\t\\animations\\soldier\\ragdoll.phyb",
                                              Havok::HavokPhyBluePrintTypeInfo::Instance()));
    EXPECT_NE(Havok::GetHavokRagdollNode(animator, K("soldier")), nullptr);
}

// A model file's 'HAVA' chunk with the ragdoll records.
std::vector<uint8_t> ChunkWithRecords(
    const std::vector<std::pair<const char*, Havok::RagdollRecord>>& records)
{
    // Only records are set, so the chunk's other tables are empty and what the tests see comes
    // from the records.
    Havok::HavokAnimator written;
    for (const auto& [animation, record] : records) written.SetRagdollRecord(K(animation), record);
    return testsupport::WriteAnimatorBytes(written);
}

// The model path is fixed because ragdoll files are looked for beside it: a record naming
// "soldier" leads to "DATA:art\troops\animations\soldier\ragdoll.phyb".
void ReadModelChunk(const std::vector<uint8_t>& bytes, Havok::HavokAnimator& animator,
                    Inv::Warehouse& warehouse)
{
    fs::RamStream stream;
    stream.Attach(bytes.data(), bytes.size());
    fs::Chunky chunky(stream);
    Havok::ReadModelHavokAnimationChunk(chunky, "DATA:art\\troops\\soldier.model", animator,
                                        warehouse);
}

TEST(HavokAnimatorModelChunk, RecordsRoundTripAndVersionOneHasNone)
{
    const std::vector<uint8_t> bytes =
        ChunkWithRecords({{"die", {K("soldier"), 0}}, {"fall", {dca::Key::INVALID, 1}}});
    Havok::HavokAnimator read;
    testsupport::ReadAnimatorBytes(bytes, read);
    EXPECT_EQ(testsupport::WriteAnimatorBytes(read), bytes);
    // The count shows that the record with an INVALID ragdoll survives the round trip; the key
    // lookup alone could not tell it from a missing one.
    ASSERT_EQ(read.GetRagdollRecordCount(), 2u);
    EXPECT_EQ(read.FindRagdollRecord(K("die"))->flag, 0u);
    EXPECT_EQ(Havok::GetHavokRagdollKey(read, K("fall")), dca::Key::INVALID);

    Havok::HavokAnimator plain;
    testsupport::FillSampleAnimator(plain);
    const std::vector<uint8_t> v1 = testsupport::WriteAnimatorBytes(plain);
    Havok::HavokAnimator readV1;
    testsupport::ReadAnimatorBytes(v1, readV1);
    EXPECT_EQ(readV1.GetRagdollRecordCount(), 0u);
}

TEST(HavokAnimatorModelChunk, NoneOrAnEmptyNameRecordsTheEntryAndLoadsNoRagdoll)
{
    Inv::Warehouse warehouse;
    Havok::HavokAnimator animator;
    testsupport::ContentCapture content;
    // "none" is a word with a meaning, not a group: its key is stored as given, but no ragdoll is
    // sought for it. An empty name is treated the same way.
    ReadModelChunk(ChunkWithRecords({{"die", {K("none"), 1}}, {"fall", {dca::Key::INVALID, 1}}}),
                   animator, warehouse);
    EXPECT_EQ(content.Size(), 0u);
    EXPECT_EQ(animator.GetRagdollRecordCount(), 2u);
    EXPECT_EQ(Havok::GetHavokRagdollKey(animator, K("die")), K("none"));
    EXPECT_FALSE(Havok::HasHavokRagdoll(animator, K("die")));
    EXPECT_EQ(animator.GetRagdollBlueprintCount(), 0u);
    EXPECT_TRUE(animator.GetGroups().empty());
    // No message and an empty warehouse together show that nothing was fetched and that no fetch
    // was tried and reported as failed.
    EXPECT_EQ(warehouse.GetResourceCount(), 0u);
}

TEST(HavokAnimatorModelChunk, ANamedRagdollIsFetchedFromBesideTheModel)
{
    // The model's file name is dropped and the rest lowered in case. A path without an alias gets
    // "DATA:", and in the third example whatever stands before "art\", alias included, is replaced
    // by it.
    EXPECT_EQ(Havok::MakeModelRagdollRef("DATA:Art\\Troops\\soldier.model", "Soldier"),
              "DATA:art\\troops\\animations\\soldier\\ragdoll.phyb");
    EXPECT_EQ(Havok::MakeModelRagdollRef("art/races/rifleman", "soldier"),
              "DATA:art\\races\\animations\\soldier\\ragdoll.phyb");
    EXPECT_EQ(Havok::MakeModelRagdollRef("mod:x\\art\\a.model", "r"),
              "DATA:art\\animations\\r\\ragdoll.phyb");

    Inv::Warehouse warehouse;
    auto* blueprint = new Havok::HavokPhyBluePrint();
    const std::vector<uint8_t> file = RagdollFile(true);
    // The blueprint is loaded under the very name that MakeModelRagdollRef builds, so the fetch
    // finds it in the warehouse and needs no file on disk.
    blueprint->LoadFromMemory("DATA:art\\troops\\animations\\soldier\\ragdoll.phyb", file.data(),
                              file.size());
    ASSERT_NE(warehouse.AddResource(blueprint, Havok::HavokPhyBluePrintTypeInfo::Instance()),
              nullptr);
    Havok::HavokAnimator animator;
    ReadModelChunk(ChunkWithRecords({{"die", {K("soldier"), 1}}}), animator, warehouse);
    // The model chunk brings no groups of its own, so a true answer also shows that fetching the
    // ragdoll made the "soldier" group.
    EXPECT_TRUE(Havok::HasHavokRagdoll(animator, K("die")));
    EXPECT_NE(animator.FindRagdollBlueprint(K("soldier")), nullptr);
}

TEST(HavokAnimatorModelChunk, ARagdollWithABoneMoreNamesItInTheMessage)
{
    // The two skeletons differ in letter case as well as in length; since only "head" is named,
    // bone names are compared without regard to case.
    const Havok::ClipSkeleton group = testsupport::ChainSkeleton({"pelvis", "Spine"});
    const Havok::ClipSkeleton ragdoll = testsupport::ChainSkeleton({"PELVIS", "spine", "head"});
    testsupport::ContentCapture content;
    EXPECT_TRUE(Havok::CheckRagdollBones(group, group, "m.model"));
    EXPECT_FALSE(Havok::CheckRagdollBones(ragdoll, group, "m.model"));
    // With the arguments swapped the extra bone is on the group's side, and the message is still
    // the same.
    EXPECT_FALSE(Havok::CheckRagdollBones(group, ragdoll, "m.model"));
    const std::string line =
        "ERROR [1] m.model: Assigned ragdoll is not compatible with the "
        "group. Inconsistent bones: {head }";
    EXPECT_EQ(content.Lines(), (std::vector<std::string>{line, line}));
}

TEST(HavokAnimatorQueries, CountFindDurationAndResolve)
{
    Havok::HavokAnimator animator;
    AddClip(animator, "infantry\\walk", ClipBytes(kBones, 1));
    AddClip(animator, "infantry\\run", ClipBytes(kBones, 1));
    AddClip(animator, "armour\\roll", ClipBytes(kBones, 1));
    EXPECT_EQ(Havok::CountHavokAnimations(animator), 3u);
    const Havok::HavokAnimationKey walk{K("walk"), K("infantry")};
    // The only animation of a one-animation clip has two frames, which makes one interval of 1/30
    // second.
    EXPECT_FLOAT_EQ(Havok::GetHavokAnimationDuration(animator, walk), 1.0f / 30.0f);
    EXPECT_EQ(Havok::GetHavokAnimationDuration(animator, {K("walk"), K("armour")}), 0.0f);
    Havok::HavokAnimationKey key = walk;
    // The key is resolved in place: a pair that exists is left alone, and one that does not
    // becomes the default key. "walk" and "armour" both exist, but not together, so the pair is
    // cleared.
    Havok::ResolveHavokAnimationKey(animator, key);
    EXPECT_EQ(key, walk);
    key = {K("walk"), K("armour")};
    Havok::ResolveHavokAnimationKey(animator, key);
    EXPECT_EQ(key, Havok::HavokAnimationKey{});
}

TEST(HavokAnimatorInstances, OneTablePerSkeletonGroupAndFortyEightEntitySlots)
{
    Havok::HavokAnimator animator;
    AddClip(animator, "infantry\\walk", ClipBytes(kBones, 1));
    // This group has no bones, so it must get no slot table.
    animator.EditGroups().push_back(Havok::AnimationGroup(K("\\units"), {}));
    animator.SortTables();
    Havok::HavokSlotTableMap tables;
    Havok::CreateHavokAnimatorInstances(animator, tables);
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0].first, K("infantry"));
    Havok::HavokEntitySlotTable& table = *tables[0].second;
    EXPECT_EQ(table.GetBoneCount(), 2u);
    // New entities take slots in the order they are first asked for, so 100 to 147 fill slots 0 to
    // 47. Entity 500 is the forty-ninth and gets -1, while 107 asked again keeps slot 7.
    for (uint32_t entity = 0; entity < 48; ++entity)
        EXPECT_EQ(Havok::FindEntitySlot(table, 100 + entity), static_cast<int32_t>(entity));
    EXPECT_EQ(Havok::FindEntitySlot(table, 500), -1);
    EXPECT_EQ(Havok::FindEntitySlot(table, 107), 7);
    // The table holds a pointer to an element of the group's animation vector, so growing or
    // reordering that vector while tables are in use would leave it dangling.
    EXPECT_EQ(table.GetBoundAnimation(7), &animator.FindGroup(K("infantry"))->animations[0]);
    EXPECT_EQ(table.GetLocalTime(7), 0.0f);
}

TEST(HavokAnimatorBones, MembersBindingMatricesAndOverridesOncePerBone)
{
    Havok::HavokAnimator animator;
    AddClip(animator, "infantry\\walk", ClipBytes(kBones, 1));
    Havok::BoneEntry muzzle;
    muzzle.name = D("muzzle");
    muzzle.boneKey = D("bone:muzzle");
    animator.AddBoundBone(muzzle);
    Havok::BoneEntry extra;
    extra.boneKey = D("bone:sight");
    extra.referenceModel.m[3][2] = 5.0f;
    Havok::BoneEntry flat;
    flat.boneKey = D("bone:flat");
    flat.referenceModel.m[0][0] = 0.0f;  // singular: the identity, translation dropped too
    flat.referenceModel.m[3][0] = 2.0f;
    const std::vector<Havok::BoneEntry> records = {extra, flat};

    RunTimeStruct::Layout layout;
    // A member that is not a bone comes first, so member and bone indices differ and a mix-up
    // between them would show.
    layout.AddMember(D("tint"), RunTimeStruct::GetTypeInfo_Math_Matrix43f(), 1);
    Havok::AddBoneMembers(&records, animator, layout);
    // The second call, without records, meets the group's bones and the muzzle again and must not
    // add them twice; the count stays at six.
    Havok::AddBoneMembers(nullptr, animator, layout);
    layout.Finish();
    ASSERT_EQ(layout.GetMemberCount(), 6u);  // tint, sight, flat, pelvis, spine, muzzle
    Havok::BindLayoutToBones(animator, layout);
    const Havok::AnimationGroup& group = *animator.FindGroup(K("infantry"));
    // The binding has one number for each layout member: the bone's index in this group, or -1.
    // Pelvis and spine are members 3 and 4 and map to bones 0 and 1; the records and the muzzle
    // are not bones of the group.
    EXPECT_EQ(group.layoutBinding, (std::vector<int32_t>{-1, -1, -1, 0, 1, -1}));

    RunTimeStruct::Buffer buffer;
    buffer.Setup(layout);
    Havok::WriteBoneMatrices(records, buffer);
    const auto* matrices = reinterpret_cast<const Math::Matrix43f*>(buffer.GetVoidPtr(
        RunTimeStruct::Ref(D("bone:sight"), 1, RunTimeStruct::GetTypeInfo_Math_Matrix43f())));
    ASSERT_NE(matrices, nullptr);
    EXPECT_EQ(matrices->m[3][2], 5.0f);
    const auto* flatOut = reinterpret_cast<const Math::Matrix43f*>(buffer.GetVoidPtr(
        RunTimeStruct::Ref(D("bone:flat"), 1, RunTimeStruct::GetTypeInfo_Math_Matrix43f())));
    // A singular matrix is replaced whole here, translation included, unlike a group's reference
    // pose, which keeps it.
    EXPECT_EQ(*flatOut, Math::Matrix43f::Identity());

    // The pelvis moved to x = 3 in a block that has no spine: its model transform changes and
    // its child follows.
    RunTimeStruct::Layout pelvisOnly;
    pelvisOnly.AddMember(D("bone:pelvis"), RunTimeStruct::GetTypeInfo_Math_Matrix43f(), 1);
    pelvisOnly.Finish();
    // The group still holds the binding for the six-member layout, so it must be bound to the new
    // one before overrides are read through it.
    Havok::BindLayoutToBones(animator, pelvisOnly);
    buffer.Setup(pelvisOnly);
    Math::Matrix43f moved;
    moved.m[3][0] = 3.0f;
    const RunTimeStruct::TypeInfo* type = RunTimeStruct::GetTypeInfo_Math_Matrix43f();
    ASSERT_TRUE(Havok::RunTimeStructSetMatrix43f(
        moved, RunTimeStruct::Ref(D("bone:pelvis"), 1, type), buffer));
    // A member that the layout lacks, or one asked for with another matrix type, is refused with
    // false.
    EXPECT_FALSE(Havok::RunTimeStructSetMatrix43f(
        moved, RunTimeStruct::Ref(D("bone:nose"), 1, type), buffer));
    EXPECT_FALSE(Havok::RunTimeStructSetMatrix43f(
        moved, RunTimeStruct::Ref(D("bone:pelvis"), 1, RunTimeStruct::GetTypeInfo_Math_Matrix4f()),
        buffer));
    Havok::ApplyBoneOverrides(animator, buffer, pelvisOnly);
    const Havok::AnimationGroup& after = *animator.FindGroup(K("infantry"));
    // Both bones were pending. The pelvis has been used up, and the spine stays on the list
    // because this block had no matrix for it.
    EXPECT_EQ(after.pendingOverrides, std::vector<int32_t>{1});
    ASSERT_EQ(after.pose.GetBoneCount(), 2u);
    EXPECT_FLOAT_EQ(after.pose.model[0].m[3][0], 3.0f);
    EXPECT_NE(after.pose.flags[0] & Havok::SkeletonPose::kModelSet, 0);
    // The spine takes its parent's x of 3 and keeps its own offset of 1 in y, so it was recomputed
    // from the pelvis and not left at its reference place.
    EXPECT_FLOAT_EQ(after.pose.model[1].m[3][0], 3.0f);
    EXPECT_FLOAT_EQ(after.pose.model[1].m[3][1], 1.0f);
    EXPECT_NE(after.pose.flags[1] & Havok::SkeletonPose::kParentChanged, 0);

    // A second override finds nothing pending.
    moved.m[3][0] = 9.0f;
    Havok::RunTimeStructSetMatrix43f(moved, RunTimeStruct::Ref(D("bone:pelvis"), 1, type), buffer);
    Havok::ApplyBoneOverrides(animator, buffer, pelvisOnly);
    // The buffer now holds 9, but the pelvis is no longer pending, so the pose keeps the 3 from
    // the first override.
    EXPECT_FLOAT_EQ(animator.FindGroup(K("infantry"))->pose.model[0].m[3][0], 3.0f);
}
TEST(HavokAnimatorLoad, FuzzSeedsAreTheWritersBytes)
{
    // The records take in a normal name and "none", so this seed covers both kinds of ragdoll
    // name.
    Havok::HavokAnimator records;
    records.SetRagdollRecord(K("die"), {K("soldier"), 1});
    records.SetRagdollRecord(K("fall"), {K("none"), 0});
    testsupport::CheckFuzzSeeds(
        "fuzz_havokanimator", {{"archive.chunk", testsupport::SampleArchive()},
                               {"clip.chunk", ClipBytes(kBones, 3, "0,1.5,3")},
                               {"ragdollrecords.chunk", testsupport::WriteAnimatorBytes(records)}});
}
}  // namespace
