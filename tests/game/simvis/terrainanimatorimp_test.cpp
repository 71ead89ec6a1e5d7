// The terrain's animator: the ids it hands out (from the bit pattern 0x80000000 up), the calls
// of the terrain actor queue by id (id 0 is no action), the context's markers and name, and the
// process-wide slot.
#include "game/simvis/terrainanimatorimp.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/filesystem/chunky.h"
#include "game/gamemod/mod/terrainactorqueue.h"
#include "shared/dataconditionaction/actionfixture.h"
#include "shared/dataconditionaction/chunkbytes.h"
#include "shared/dataconditionaction/dcaactiondatabase.h"

namespace
{
using dca::GetKey;

// "burn" binds a looping binding (it runs until stopped); "flash" ends at once.
class TerrainAnimatorTest : public dcatest::CommandDatabaseTest
{
protected:
    // The base fixture goes first because m_folder and m_record come from it. Both action files
    // are written before the database is created over the folder that holds them, so
    // GetKey("burn") and GetKey("flash") name actions the animator can find.
    void SetUp() override
    {
        dcatest::CommandDatabaseTest::SetUp();
        WriteFile("burn.action", dcatest::MakeAction("burn", {dcatest::RecordCommand("b", true)}));
        WriteFile("flash.action", dcatest::MakeAction("flash", {dcatest::RecordCommand("f")}));
        ASSERT_TRUE(dca::ActionDatabase::Create("DCATEST:Art\\Actions\\", false));
    }
    void TearDown() override
    {
        // The slot is emptied first: killing a running action stops its bindings, which the
        // fixture's record counts, so the database and the record must still be there. Tests that
        // fill no slot pass here too, so Destroy has to accept an empty one.
        TerrainAnimator::Destroy();
        dca::ActionDatabase::Destroy();
        dcatest::CommandDatabaseTest::TearDown();
    }
    void WriteFile(const std::string& relative, const dca::Action& action)
    {
        const dcatest::Bytes bytes =
            dcatest::Write([&](fs::Chunky& c) { dca::WriteAction(c, action); });
        // The string is built from a begin and end pair, so zero bytes inside the chunk data are
        // kept instead of ending the text early.
        m_folder.Write("Art/Actions/" + relative, std::string(bytes.begin(), bytes.end()));
    }
};

TEST_F(TerrainAnimatorTest, NewIdsStartAtTheLowestIntegerAndAreTheOwnerTags)
{
    TerrainAnimatorImp animator(nullptr);
    // The count belongs to the process and not to this animator, so the test compares against a
    // value taken beforehand.
    const uint64_t startedBefore = TerrainAnimator::GetStartedCount();
    const Math::Matrix43f at = Math::Matrix43f::Identity();
    // Passing 0 asks for a new id. The first is 0x80000000 and the next 0x80000001, which read as
    // signed integers are -2147483648 and -2147483647.
    const uint32_t first = animator.Start(0, GetKey("flash"), &at, false, 0.0f);
    const uint32_t second = animator.Start(0, GetKey("burn"), &at, true, 0.0f);
    // Written as a subtraction because 2147483648 does not fit an int, so negating that literal
    // would give a wider type.
    EXPECT_EQ(static_cast<int32_t>(first), -2147483647 - 1);
    EXPECT_EQ(static_cast<int32_t>(second), -2147483647);
    ASSERT_EQ(m_record.ownerTags.size(), 2u);
    EXPECT_EQ(m_record.ownerTags[0], static_cast<int32_t>(first));
    EXPECT_EQ(m_record.ownerTags[1], static_cast<int32_t>(second));
    // Each start is audible; only the sustained start's instance is sustained, so only its
    // looping binding was kept.
    EXPECT_EQ(m_record.audible, (std::vector<bool>{true, true}));
    EXPECT_EQ(m_record.sustained, (std::vector<bool>{false, true}));
    EXPECT_EQ(m_record.attached, (std::vector<bool>{true}));
    EXPECT_TRUE(animator.IsActionRunning(second));
    EXPECT_FALSE(animator.IsActionRunning(first));  // ended at once
    // The stamps are gone after the start.
    dca::Context& context = animator.GetContext();
    EXPECT_EQ(context.GetOwnerTag(), 0);
    EXPECT_EQ(context.GetActionTransform(), nullptr);
    EXPECT_FALSE(context.IsSustained());
    // An unknown action starts nothing and answers 0; a given id is kept as it is.
    EXPECT_EQ(animator.Start(0, GetKey("missing"), &at, true, 0.0f), 0u);
    EXPECT_EQ(animator.Start(7, GetKey("burn"), &at, true, 0.0f), 7u);
    EXPECT_TRUE(animator.IsActionRunning(7));
    EXPECT_EQ(TerrainAnimator::GetStartedCount(), startedBefore + 3);  // the unknown one not
}

TEST_F(TerrainAnimatorTest, IdZeroDoesNothingAndOtherIdsReachTheirActions)
{
    TerrainAnimatorImp animator(nullptr);
    Math::Matrix43f at = Math::Matrix43f::Identity();
    at.SetRow(3, {1.0f, 2.0f, 3.0f});
    // The same action runs twice under different ids, so the later calls can be told apart by id
    // alone.
    animator.StartAction(5, GetKey("burn"), at, 1, 0.0f);
    animator.StartAction(6, GetKey("burn"), at, 1, 0.0f);
    dca::Context& context = animator.GetContext();
    ASSERT_EQ(context.GetRunningCount(), 2u);

    Math::Matrix43f moved = Math::Matrix43f::Identity();
    moved.SetRow(3, {9.0f, 9.0f, 9.0f});
    animator.StopAction(0);
    animator.SetActionTransform(0, moved);
    EXPECT_FALSE(animator.IsActionRunning(0));
    // An update runs before the check, so a stop that takes effect only at the next update would
    // show up too.
    animator.Update(0.1f);
    EXPECT_EQ(context.GetRunningCount(), 2u);
    for (const dca::ActionInstance* instance : context.GetRunning())
    {
        EXPECT_EQ(instance->transform, at);
    }

    // One id is moved and the other stopped. One recorded stop and a survivor at the moved place
    // show that neither call touched the wrong action.
    animator.SetActionTransform(6, moved);
    animator.StopAction(5);
    animator.Update(0.1f);
    EXPECT_EQ(m_record.stops, 1);
    EXPECT_FALSE(animator.IsActionRunning(5));
    ASSERT_TRUE(animator.IsActionRunning(6));
    ASSERT_EQ(context.GetRunningCount(), 1u);
    EXPECT_EQ(context.GetRunning()[0]->transform, moved);
    EXPECT_NE(animator.GetDebugText().find("burn [6]"), std::string::npos);

    // Parameters become the context's variables.
    animator.SetParameter(GetKey("where"), GetKey("crater"));
    dca::Key value;
    ASSERT_TRUE(context.FindVariable(GetKey("where"), value));
    EXPECT_EQ(value, GetKey("crater"));
}

TEST_F(TerrainAnimatorTest, ContextAnswersForTheGround)
{
    TerrainAnimatorImp animator(nullptr);
    TerrainAnimatorImp::TerrainContext& context = animator.GetContext();
    EXPECT_STREQ(context.GetName(), "TerrainAnimator");
    EXPECT_EQ(context.FindMarker("any"), -1);
    EXPECT_TRUE(context.IsVisible());
    Math::Matrix43f out;
    // The output is filled with a wrong place first, so a call that returns true without writing
    // to it fails the comparison.
    out.SetRow(3, {5.0f, 5.0f, 5.0f});
    ASSERT_TRUE(context.GetMarkerTransform(-1, out));
    EXPECT_EQ(out, Math::Matrix43f::Identity());
    // Without a ground the ray misses.
    Math::Vector3f hit;
    EXPECT_FALSE(context.IntersectRay({{0.0f, 10.0f, 0.0f}, {0.0f, -1.0f, 0.0f}}, hit));
    // Named targets reach the context.
    Math::Matrix43f place = Math::Matrix43f::Identity();
    place.SetRow(3, {7.0f, 0.0f, 7.0f});
    animator.SetTargetTransform(GetKey("impact"), place);
    const int32_t target = context.FindTargetId(GetKey("impact"));
    ASSERT_GE(target, 0);
    // Marker -1 means no marker, so the answer is the target's own transform, unlike the identity
    // given for the ground above.
    ASSERT_TRUE(context.GetTargetMarkerTransform(target, -1, out));
    EXPECT_EQ(out, place);
    // A start through the context takes a new id.
    const Math::Matrix43f at = Math::Matrix43f::Identity();
    const dca::ActionHandle handle = context.StartAction(GetKey("burn"), 1, 0.0f, &at);
    // This animator has handed out no id yet, so its first is the lowest integer again: the
    // numbering belongs to each animator, unlike the started count.
    EXPECT_EQ(handle.id, -2147483647 - 1);
    EXPECT_TRUE(animator.IsActionRunning(static_cast<uint32_t>(handle.id)));
    context.StopAction(handle.id, Dictionary::Key::INVALID);
    // Even an update of no length must carry out the stop.
    animator.Update(0.0f);
    EXPECT_FALSE(animator.IsActionRunning(static_cast<uint32_t>(handle.id)));
}

TEST_F(TerrainAnimatorTest, OneProcessWideAnimator)
{
    // Holds because TearDown empties the slot after each test.
    EXPECT_EQ(TerrainAnimator::Instance(), nullptr);
    ASSERT_TRUE(TerrainAnimator::Create(nullptr));
    TerrainAnimatorImp* first = TerrainAnimator::Instance();
    ASSERT_NE(first, nullptr);
    first->StartAction(3, GetKey("burn"), Math::Matrix43f::Identity(), 1, 0.0f);
    ASSERT_TRUE(TerrainAnimator::Create(nullptr));  // replaces it; its actions are killed
    EXPECT_EQ(m_record.stops, 1);
    // The replaced animator must no longer be reached through first, so the test asks the slot
    // again. Id 3 was running in the old animator and is unknown to the new one.
    EXPECT_FALSE(TerrainAnimator::Instance()->IsActionRunning(3));
    TerrainAnimator::Destroy();
    EXPECT_EQ(TerrainAnimator::Instance(), nullptr);
}
TEST_F(TerrainAnimatorTest, TheTerrainActorQueueDrivesItThroughTheHandOff)
{
    TerrainAnimatorImp animator(nullptr);
    TerrainActorQueue queue;
    // The queue is given a plain pointer to the animator. The animator is declared first and so
    // outlives the queue, and the pointer is taken back at the end of the test.
    queue.SetAnimator(&animator);
    Math::Matrix43f at = Math::Matrix43f::Identity();
    at.SetRow(3, {3.0f, 0.0f, 4.0f});
    // The caller picks this id itself, in the range that starts at kSimulationIDBase, while
    // PostStartAction below picks one and returns it. Both must arrive at the animator unchanged.
    const uint32_t simulated = TerrainActorQueue::kSimulationIDBase + 4;
    queue.PostStartActionWithID(simulated, GetKey("burn"), at, 1, true, nullptr, 0.0f);
    const uint32_t posted = queue.PostStartAction(GetKey("burn"), at, 1, false, nullptr, 0.0f);
    EXPECT_FALSE(animator.IsActionRunning(simulated));  // nothing before the queue runs
    queue.Update(nullptr);
    EXPECT_TRUE(animator.IsActionRunning(simulated));
    EXPECT_TRUE(animator.IsActionRunning(posted));
    ASSERT_EQ(animator.GetContext().GetRunningCount(), 2u);
    EXPECT_EQ(animator.GetContext().GetRunning()[0]->transform, at);
    queue.PostStopAction(simulated);
    queue.Update(nullptr);
    // Two updates are needed for a stop: the queue's hands the posted call to the animator, and
    // the animator's then ends the action.
    animator.Update(0.1f);
    EXPECT_FALSE(animator.IsActionRunning(simulated));
    EXPECT_TRUE(animator.IsActionRunning(posted));
    queue.SetAnimator(nullptr);
}
}  // namespace
