/*
 * Tests the counted pointer, the named base and the object tree built on it. A small subclass adds
 * one to a counter when it dies, so a test can tell when the last holder let go. The tree tests
 * make a pool first, take objects from it as raw pointers and delete the root by hand while the
 * pool still lives. Deleting a parent takes its children along, so the tests then ask the pool or
 * the live count rather than the dead pointers. Sibling order is read by one helper that walks the
 * ring of children.
 */
#include "shared/fx/fxbase.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "engine/util/dictionary.h"
#include "shared/fx/fxtestobject.h"

namespace
{
// A base that tells when it is destroyed.
class CountedBase : public FXBase
{
public:
    // Keeps a reference to the counter, so the test's int has to be declared before the object and
    // outlive it.
    CountedBase(const char* name, int& destroyed)
        : FXBase(Dictionary::Instance().GetKey(name)), m_destroyed(destroyed)
    {
    }
    // Holders delete through FXBase, so this runs because the base destructor is virtual.
    ~CountedBase() override { ++m_destroyed; }

private:
    int& m_destroyed;
};

// Siblings form a closed ring with no null at the end, so the walk stops when it is back at the
// first child. A parent without children gives an empty list. The children must be FXTestObjects,
// since the cast is unchecked.
std::vector<int> RingIds(const FXObject& parent)
{
    std::vector<int> ids;
    const FXObject* first = parent.m_firstChild;
    if (first == nullptr)
        return ids;
    const FXObject* child = first;
    do
    {
        ids.push_back(static_cast<const FXTestObject*>(child)->m_id);
        // The backward link is checked at each step, including the one from the first child to the
        // last, so a join or removal that mends one direction only fails here.
        EXPECT_EQ(child->m_next->m_prev, child);
        child = child->m_next;
    } while (child != first);
    return ids;
}

TEST(FXPtr, CountsHoldersAndDestroysWithTheLast)
{
    int destroyed = 0;
    auto* base = new CountedBase("fxptr_counted", destroyed);
    // A new object starts at 0, not 1: the first holder makes it 1, and the release that brings it
    // back to 0 deletes it.
    EXPECT_EQ(base->GetReferenceCount(), 0);
    {
        FXPtr<FXBase> a(base);
        FXPtr<FXBase> b = a;
        EXPECT_EQ(base->GetReferenceCount(), 2);
        b = base;  // the same target changes nothing
        EXPECT_EQ(base->GetReferenceCount(), 2);
        // A move hands the hold over and leaves the count alone: a and c hold the object now.
        FXPtr<FXBase> c = std::move(b);
        EXPECT_EQ(base->GetReferenceCount(), 2);
        EXPECT_FALSE(b);
        a = nullptr;
        EXPECT_EQ(base->GetReferenceCount(), 1);
        EXPECT_EQ(destroyed, 0);
    }
    // The last holder, c, left with the scope. The pointer base dangles from here on, so the
    // counter is read instead.
    EXPECT_EQ(destroyed, 1);
}

TEST(FXPtr, AssigningAnotherTargetLetsTheOldOneGo)
{
    int destroyed = 0;
    FXPtr<FXBase> holder(new CountedBase("fxptr_old", destroyed));
    auto* next = new CountedBase("fxptr_new", destroyed);
    // The old target has no other holder, so it dies within the assignment.
    holder = next;
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(next->GetReferenceCount(), 1);
    holder = FXPtr<FXBase>();
    EXPECT_EQ(destroyed, 2);
}

// Four threads make 10000 rounds with two extra holds in each, so 80000 takes and as many releases
// must cancel out. A count that is not atomic could lose some of them and end away from 1, or
// destroy the object early.
TEST(FXPtr, CopiesOnSeveralThreadsKeepTheCount)
{
    int destroyed = 0;
    FXPtr<FXBase> shared(new CountedBase("fxptr_threads", destroyed));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&shared]
            {
                for (int i = 0; i < 10000; ++i)
                {
                    FXPtr<FXBase> copy = shared;
                    FXPtr<FXBase> another;
                    another = copy;
                }
            });
    // The threads use the holder by reference, so they must end before the count is read and
    // before the holder leaves the scope.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(shared->GetReferenceCount(), 1);
    EXPECT_EQ(destroyed, 0);
}

TEST(FXBase, NameWithADotIsRefusedAndTheOldNameKept)
{
    int destroyed = 0;
    // This base lives on the stack, so no FXPtr may hold it: the last release would delete it.
    CountedBase base("smoke_plume", destroyed);
    EXPECT_STREQ(base.GetName(), "smoke_plume");
    EXPECT_FALSE(base.SetName(Dictionary::Instance().GetKey("smoke.plume")));
    EXPECT_STREQ(base.GetName(), "smoke_plume");
    EXPECT_EQ(base.GetNameKey(), Dictionary::Instance().GetKey("smoke_plume"));

    // The constructor has no older name to fall back on, so a refused name leaves an invalid key,
    // and the name reads as an empty string rather than null.
    CountedBase dotted("bad.name", destroyed);
    EXPECT_FALSE(dotted.GetNameKey().IsValid());
    EXPECT_STREQ(dotted.GetName(), "");
}

TEST(FXBase, BaseSlotsAnswerTheirDefaults)
{
    int destroyed = 0;
    CountedBase base("fxbase_defaults", destroyed);
    EXPECT_EQ(base.GetTypeId(), kFXCategoryBase);
    EXPECT_EQ(base.GetClassInfo(), nullptr);
    EXPECT_TRUE(base.IsEnabled());
    EXPECT_TRUE(base.IsTransformNeutral());
    EXPECT_FALSE(base.NeedsPrepare());
    // The list starts with three null entries, so finding it empty proves that the call clears
    // what was there instead of appending.
    std::vector<FXProperty*> list(3, nullptr);
    base.CollectReferences(list);
    EXPECT_TRUE(list.empty());
    FXMemoryStats stats;
    base.AddMemoryStats(stats);
    EXPECT_EQ(stats.name, "fxbase_defaults");
    // The default counts the size of FXBase even though the object is of a derived class.
    EXPECT_EQ(stats.bytes, sizeof(FXBase));
}

TEST(FXObject, TakesAndReleasesItsTypeAndCountsLiveObjects)
{
    int destroyed = 0;
    FXPtr<FXBase> type(new CountedBase("fxobject_type", destroyed));
    FXPublishedPool pool(4);
    // The live count is shared by all objects of the process, so the test compares with the value
    // before it and not with 0.
    const int32_t before = FXObject::GetLiveCount();
    FXTestObject* object = pool.Make(nullptr, 1, type.Get());
    // One hold is the test's own and the other the object's; deleting the object gives the second
    // back.
    EXPECT_EQ(type->GetReferenceCount(), 2);
    EXPECT_EQ(FXObject::GetLiveCount(), before + 1);
    EXPECT_EQ(object->m_index, -1);
    EXPECT_EQ(object->m_scale, 1.0f);
    EXPECT_TRUE(object->m_visible);
    delete object;
    EXPECT_EQ(type->GetReferenceCount(), 1);
    EXPECT_EQ(FXObject::GetLiveCount(), before);
    EXPECT_EQ(pool->GetLiveCount(), 0);
}

TEST(FXObject, ChildrenJoinAtTheEndAndLeaveTheRingWhenDeleted)
{
    FXPublishedPool pool(8);
    FXTestObject* parent = pool.Make(nullptr, 0);
    FXTestObject* a = pool.Make(parent, 1);
    FXTestObject* b = pool.Make(parent, 2);
    pool.Make(parent, 3);
    EXPECT_EQ(RingIds(*parent), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(b->m_parent, parent);

    delete a;  // the first child: the next sibling becomes first
    EXPECT_EQ(parent->m_firstChild, b);
    EXPECT_EQ(RingIds(*parent), (std::vector<int>{2, 3}));
    // With the old first child gone, a new one must still join behind 3, which is just before the
    // new first child in the ring.
    pool.Make(parent, 4);
    EXPECT_EQ(RingIds(*parent), (std::vector<int>{2, 3, 4}));
    delete parent;
    EXPECT_EQ(pool->GetLiveCount(), 0);
}

TEST(FXObject, DeletingAParentDeletesEveryDescendant)
{
    FXPublishedPool pool(8);
    const int32_t before = FXObject::GetLiveCount();
    FXTestObject* root = pool.Make(nullptr, 0);
    FXTestObject* child = pool.Make(root, 1);
    pool.Make(child, 11);
    pool.Make(child, 12);
    pool.Make(root, 2);
    // The handle is taken while object 11 lives and outlasts it. The pool must then refuse it,
    // which a raw pointer could not tell.
    const FXHandle grandchild = pool->MakeHandle(child->m_firstChild);
    EXPECT_EQ(pool->GetLiveCount(), 5);
    delete root;
    EXPECT_EQ(pool->GetLiveCount(), 0);
    EXPECT_EQ(FXObject::GetLiveCount(), before);
    EXPECT_FALSE(pool->IsValidHandle(grandchild));
}

TEST(FXObject, ScaleAndLengthAreNeverNegative)
{
    struct Case
    {
        float value;
        float stored;
    };
    FXPublishedPool pool(1);
    FXTestObject* object = pool.Make();
    for (const Case& c : {Case{-1.0f, 0.0f}, Case{2.0f, 2.0f}, Case{0.0f, 0.0f}})
    {
        object->SetScale(c.value);
        object->SetLength(c.value);
        EXPECT_EQ(object->m_scale, c.stored) << c.value;
        EXPECT_EQ(object->m_length, c.stored) << c.value;
    }
    // The combined setter has to clamp as the single ones do: scale -3 becomes 0, while length 7
    // and the transform are stored as given.
    Math::Matrix43f transform;
    transform.SetRow(3, {4.0f, 5.0f, 6.0f});
    object->SetAll(-3.0f, transform, 7.0f);
    EXPECT_EQ(object->m_scale, 0.0f);
    EXPECT_EQ(object->m_length, 7.0f);
    EXPECT_EQ(object->m_transform, transform);
    delete object;
}

// The box is the position with a margin of 0.1, so x = 1 gives 0.9 to 1.1. The end of a span joins
// without a margin: span x = 1 moves the maximum to 2.0, and span y = -2 moves the minimum from
// 1.9 to 0.0.
TEST(FXObject, BaseBoundsOfALeafAndOfASpan)
{
    struct Case
    {
        bool hasSpan;
        Math::Vector3f span;
        Math::Vector3f lo;
        Math::Vector3f hi;
    };
    const Math::Vector3f p{1.0f, 2.0f, 3.0f};
    const Case cases[] = {
        {false, {0.0f, 0.0f, 0.0f}, {0.9f, 1.9f, 2.9f}, {1.1f, 2.1f, 3.1f}},
        {true, {1.0f, 0.0f, 0.0f}, {0.9f, 1.9f, 2.9f}, {2.0f, 2.1f, 3.1f}},
        {true, {0.0f, -2.0f, 0.0f}, {0.9f, 0.0f, 2.9f}, {1.1f, 2.1f, 3.1f}},
    };
    FXPublishedPool pool(1);
    FXTestObject* object = pool.Make();
    object->SetPosition(p);
    for (const Case& c : cases)
    {
        // One object serves all cases, so the box must be rebuilt by each call: the maximum x of
        // 2.0 has to return to 1.1 in the last case.
        object->m_hasSpan = c.hasSpan;
        object->m_span = c.span;
        // False does not mean that the box is unset. It tells a parent to leave this box out of
        // its own.
        EXPECT_FALSE(object->ComputeBounds());
        EXPECT_FLOAT_EQ(object->m_boundsMin.x, c.lo.x);
        EXPECT_FLOAT_EQ(object->m_boundsMin.y, c.lo.y);
        EXPECT_FLOAT_EQ(object->m_boundsMin.z, c.lo.z);
        EXPECT_FLOAT_EQ(object->m_boundsMax.x, c.hi.x);
        EXPECT_FLOAT_EQ(object->m_boundsMax.y, c.hi.y);
        EXPECT_FLOAT_EQ(object->m_boundsMax.z, c.hi.z);
    }
    delete object;
}

TEST(FXObject, BoundsOfAParentTakeItsChildrenWithoutMargin)
{
    FXPublishedPool pool(4);
    FXTestObject* parent = pool.Make();
    FXTestObject* child = pool.Make(parent, 1);
    // A child answering false adds nothing: the parent keeps its margin.
    child->SetPosition({5.0f, 0.0f, 0.0f});
    EXPECT_FALSE(parent->ComputeBounds());
    EXPECT_FLOAT_EQ(parent->m_boundsMax.x, 0.1f);

    child->m_claimBounds = true;
    // One claiming child is enough to turn the parent's answer to true, so the claim travels up
    // the tree.
    EXPECT_TRUE(parent->ComputeBounds());
    EXPECT_FLOAT_EQ(parent->m_boundsMin.x, 0.0f);  // the parent's position, no margin
    EXPECT_FLOAT_EQ(parent->m_boundsMax.x, 5.1f);  // the child's box
    // The parent adds just its point at y = 0, so the -0.1 is the child's margin.
    EXPECT_FLOAT_EQ(parent->m_boundsMin.y, -0.1f);
    delete parent;
}

TEST(FXObject, VisibilityAndStopReachEveryDescendant)
{
    FXPublishedPool pool(3);
    FXTestObject* root = pool.Make();
    FXTestObject* child = pool.Make(root, 1);
    FXTestObject* grandchild = pool.Make(child, 2);
    root->SetVisible(false);
    EXPECT_FALSE(child->m_visible);
    EXPECT_FALSE(grandchild->m_visible);
    root->MarkStopped();
    EXPECT_TRUE(child->m_stopped);
    EXPECT_TRUE(grandchild->m_stopped);
    delete root;
}

TEST(FXObject, UpdateAndResetChildrenDeleteFinishedLeaves)
{
    FXPublishedPool pool(8);
    FXTestObject* root = pool.Make();
    FXTestObject* done = pool.Make(root, 1);
    FXTestObject* busy = pool.Make(root, 2);
    FXTestObject* doneWithChild = pool.Make(root, 3);
    FXTestObject* last = pool.Make(root, 4);
    pool.Make(doneWithChild, 31);
    done->m_finishOnUpdate = true;
    doneWithChild->m_finishOnUpdate = true;
    last->m_finishOnUpdate = true;
    // Objects 1 and 4 are finished leaves and are deleted, one at the head and one at the tail of
    // the ring being walked. Object 3 is finished too but stays while it has child 31.
    root->UpdateChildren(0.1f, false);
    EXPECT_EQ(busy->m_updates, 1);
    EXPECT_EQ(RingIds(*root), (std::vector<int>{2, 3}));

    // A reset sweeps finished leaves as an update does, and 3 is still kept by its child.
    root->ResetChildren();
    EXPECT_EQ(busy->m_resets, 1);
    EXPECT_EQ(RingIds(*root), (std::vector<int>{2, 3}));
    busy->m_finished = true;
    root->ResetChildren();
    EXPECT_EQ(RingIds(*root), (std::vector<int>{3}));

    // A lone finished child: the ring ends empty.
    delete doneWithChild->m_firstChild;
    // Without child 31, object 3 is a leaf and goes with this update.
    root->UpdateChildren(0.1f, true);
    EXPECT_EQ(root->m_firstChild, nullptr);
    delete root;
    EXPECT_EQ(pool->GetLiveCount(), 0);
}

TEST(FXObject, RenderChildrenInRingOrderOrNewestFirst)
{
    FXPublishedPool pool(5);
    FXTestObject* root = pool.Make();
    FXRecordingContext none;
    // Newest first has to look for the last child, so a parent without children is the case to
    // guard.
    root->RenderChildren(none, true);
    EXPECT_TRUE(none.order.empty());
    for (int id = 1; id <= 4; ++id) pool.Make(root, id);
    FXRecordingContext oldest;
    root->RenderChildren(oldest, false);
    EXPECT_EQ(oldest.order, (std::vector<int>{1, 2, 3, 4}));
    FXRecordingContext newest;
    root->RenderChildren(newest, true);
    // Newest first is not the reverse order: drawing starts at the last child and then goes
    // forward round the ring, 4 and then 1, 2, 3.
    EXPECT_EQ(newest.order, (std::vector<int>{4, 1, 2, 3}));
    delete root;
}

TEST(FXObject, LocalFrameFromOrientationAndSpan)
{
    FXPublishedPool pool(1);
    FXTestObject* object = pool.Make();
    Math::Matrix43f frame;
    // With neither a span nor an orientation there is no frame, and the answer is false.
    EXPECT_FALSE(object->GetLocalFrame(frame));

    object->m_hasSpan = true;
    object->m_span = {0.0f, 0.0f, 3.0f};
    ASSERT_TRUE(object->GetLocalFrame(frame));
    EXPECT_EQ(frame.Row(0), (Math::Vector3f{1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(frame.Row(3), (Math::Vector3f{0.0f, 0.0f, 3.0f}));

    // The same matrix is filled again, so row 3 must be written back to zero and not keep the span
    // of 3.
    object->m_hasSpan = false;
    object->m_hasOrientation = true;
    object->m_orientation.SetRow(0, {0.0f, 1.0f, 0.0f});
    ASSERT_TRUE(object->GetLocalFrame(frame));
    EXPECT_EQ(frame.Row(0), (Math::Vector3f{0.0f, 1.0f, 0.0f}));
    EXPECT_EQ(frame.Row(3), (Math::Vector3f{0.0f, 0.0f, 0.0f}));
    delete object;
}
}  // namespace
