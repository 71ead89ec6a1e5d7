/*
 * Runs the path manipulators over short hand-made paths and checks what they leave in the points:
 * flags, extra, delay, direction and inserted points. Paths are edited in place, so a case that
 * changes one builds its own first. The locomotion test reads transition timings from text into a
 * PostureBag, and Mark then weighs the distances that follow from them against the path's length
 * to choose a plan.
 */
#include <gtest/gtest.h>

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/attrtext.h"
#include "game/gamemod/simulation/dynamics/fidgetmanipulator.h"
#include "game/gamemod/simulation/dynamics/locomotionmanipulator.h"
#include "game/gamemod/simulation/dynamics/pivotmanipulator.h"
#include "game/gamemod/simulation/dynamics/removestopsmanipulator.h"
#include "game/gamemod/simulation/extensions/postureext.h"
#include "game/gamemod/simulation/propertybags/posturebag.h"
#include "game/gamemod/simulation/simbase/pathfinding/simpath.h"
#include "game/gamemod/simulation/simbase/pathfinding/spmdata.h"

namespace
{
// The second ground coordinate is stored in position.y, so checks against z read y. A point heads
// north until a test turns it.
SimPathPoint Point(float x, float z, uint32_t flags = 0)
{
    SimPathPoint p;
    p.position = {x, z};
    p.direction = {0.0f, 1.0f};
    p.flags = flags;
    return p;
}

// (0, 0) -> (0, 3) -> (4, 3): length 7.
void LPath(SimPath& path, uint32_t flags = 0)
{
    // Points are added to whatever the path holds, so it must come in empty for the length to be 3
    // + 4 = 7.
    path.Append(Point(0.0f, 0.0f, flags));
    path.Append(Point(0.0f, 3.0f, flags));
    path.Append(Point(4.0f, 3.0f, flags));
}
}  // namespace

TEST(PathManipulators, LengthAndInsertingFromTheEnd)
{
    SimPath path;
    LPath(path, 0x2);
    EXPECT_FLOAT_EQ(SimPathManipulator::PathLength(path), 7.0f);
    struct Case
    {
        float distance;
        size_t index;
        float x, z;
    };
    // Distances run back from (4, 3). For 5, the last segment uses up 4 and the remaining 1 leads
    // down from the corner to (0, 2), so the new point takes index 1 and the corner moves to 2.
    const Case cases[] = {
        {1.0f, 2, 3.0f, 3.0f},  // on the last segment
        {5.0f, 1, 0.0f, 2.0f},  // past the corner
        {4.0f, 1, 0.0f, 3.0f},  // exactly the corner: on the segment before it
    };
    for (const Case& c : cases)
    {
        SimPath p;
        LPath(p, 0x2);
        ASSERT_EQ(SimPathManipulator::InsertPointAtDistanceFromEnd(p, c.distance), c.index);
        ASSERT_EQ(p.GetSize(), 4u);
        EXPECT_FLOAT_EQ(p[c.index].position.x, c.x) << c.distance;
        EXPECT_FLOAT_EQ(p[c.index].position.y, c.z) << c.distance;
        // The new point gets 0x1 and does not inherit the 0x2 of its neighbours. It lies on the
        // old line, so the length stays 7.
        EXPECT_EQ(p[c.index].flags, 0x1u);
        EXPECT_FLOAT_EQ(SimPathManipulator::PathLength(p), 7.0f);
    }
    // Not longer than the distance: nothing.
    EXPECT_EQ(SimPathManipulator::InsertPointAtDistanceFromEnd(path, 7.0f), 0u);
    // The answer 0 goes with an untouched path; the insertions above answer 1 or 2.
    EXPECT_EQ(path.GetSize(), 3u);
}

TEST(PathManipulators, RemoveStopsFidgetAndPivotMarks)
{
    SPMData context;
    bool charging = false;
    // The flag is captured by reference, so this one manipulator follows it as the loop changes
    // it.
    RemoveStopsManipulator removeStops([&] { return charging; });
    for (const bool charge : {false, true})
    {
        charging = charge;
        SimPath path;
        LPath(path, 0x7);
        removeStops.Manipulate(path, context);
        // 0x7 loses 0x1 and 0x4 and keeps 0x2. The last point keeps all of 0x7 unless the unit is
        // charging.
        EXPECT_EQ(path[0].flags, 0x2u);
        EXPECT_EQ(path[1].flags, 0x2u);
        EXPECT_EQ(path[2].flags, charge ? 0x2u : 0x7u);
    }
    context.style = RemoveStopsManipulator::kKeepStopsStyle;
    SimPath kept;
    LPath(kept, 0x7);
    removeStops.Manipulate(kept, context);
    EXPECT_EQ(kept[0].flags, 0x7u);

    // The last point (4, 3) lies to the right of the first heading north: parameter 1; one to the
    // left gives 0.
    FidgetManipulator fidget;
    EXPECT_TRUE(fidget.RunsFor(0x20));
    EXPECT_FALSE(fidget.RunsFor(0x2));
    SimPath path;
    LPath(path);
    // Turned east because all points start out north; otherwise the check below could not show
    // that the last direction is overwritten with the first.
    path[2].direction = {1.0f, 0.0f};
    fidget.Manipulate(path, context);
    EXPECT_EQ(path[0].flags, FidgetManipulator::kFidgetFlags);
    EXPECT_EQ(path[0].extra, 1u);
    EXPECT_EQ(path[2].direction, path[0].direction);
    SimPath left;
    left.Append(Point(0.0f, 0.0f));
    left.Append(Point(-2.0f, 1.0f));
    fidget.Manipulate(left, context);
    EXPECT_EQ(left[0].extra, 0u);

    PivotManipulator pivot;
    SimPath pivoting;
    LPath(pivoting, 0x1);
    pivot.Manipulate(pivoting, context);
    // 0x80008 is added to the 0x1 already there, while the second point stays as it was.
    EXPECT_EQ(pivoting[0].flags, 0x80009u);
    EXPECT_EQ(pivoting[1].flags, 0x1u);
}

namespace
{
// Crouching and stopped, asked to walk standing (stand medium): a slow direct start (20 long),
// a posture change in place (0.3 s), a start from standing (2 long, 0.5 s delay) and a stop
// 0.8 long. Plan A needs 20.94 of path, plan B 2.94.
void ReadWalkerBag(PostureBag& bag)
{
    // At 30 frames a second and a medium speed of 4, the slow start is 5 s x 4 = 20 long, the
    // start from standing (30 - 15) frames = 0.5 s x 4 = 2, and the stop 6 frames = 0.2 s x 4 =
    // 0.8. ASSERT_TRUE needs a void function, so the bag is filled through the reference.
    AttributeTree tree;
    AttrReadError error;
    ASSERT_TRUE(AttrText::Parse(R"(attrib 1
transitions = {
    crouch_stopped_to_stand_medium = { total_frames = 150 },
    crouch_stopped_to_stand_stopped = { total_frames = 9 },
    stand_stopped_to_stand_medium = { total_frames = 30, motion_delay_and_rotation_frames = 15 },
    stand_medium_to_stand_stopped = { total_frames = 12, stop_translation_frame = 6 },
})",
                                tree, error));
    AttributesInterface attributes(tree, "posture\\walker");
    const PropertyBagGroup group("posture\\walker", "posture\\walker", 19, 1);
    bag.Load(attributes, group);
}

void Straight(SimPath& path, float length)
{
    // The ends carry different flags, so the checks can tell the old end from a point put in
    // before it.
    path.Append(Point(0.0f, 0.0f, 0x3));
    path.Append(Point(0.0f, length, 0x7));
}
}  // namespace

TEST(PathManipulators, LocomotionPlansMarkStartsPostureChangesAndStops)
{
    PostureBag bag;
    ReadWalkerBag(bag);
    using Manipulator = LocomotionManipulator;
    // The current posture and pace come first, then the requested ones. Only a pointer to the bag
    // is held, so the bag must outlive it.
    Manipulator::Locomotion walk{&bag, PostureExt::Crouch, PostureExt::Stopped, PostureExt::Stand,
                                 PostureExt::Medium};
    constexpr uint32_t kStandStopped = 7;
    constexpr uint32_t kStandMedium = 9;
    const float stopAt = 0.8f;

    SimPath longPath;
    Straight(longPath, 30.0f);
    ASSERT_EQ(Manipulator::Mark(longPath, walk), Manipulator::kPlanA);
    ASSERT_EQ(longPath.GetSize(), 3u);
    EXPECT_EQ(longPath[0].flags, 0x3u | Manipulator::kStartFlags);
    // The extra value is the index of the state the point leads into: 9 at the start, 7 at the
    // stop.
    EXPECT_EQ(longPath[0].extra, kStandMedium);
    EXPECT_EQ(longPath[0].delay, 0.0f);  // no motion delay given
    EXPECT_EQ(longPath[1].flags, Manipulator::kStopFlags);
    EXPECT_EQ(longPath[1].extra, kStandStopped);
    EXPECT_NEAR(longPath[1].position.y, 30.0f - stopAt, 1e-4f);

    SimPath middle;
    // 10 is short of plan A's 20.94 but covers plan B's 2.94, so the unit stands up first and then
    // starts.
    Straight(middle, 10.0f);
    ASSERT_EQ(Manipulator::Mark(middle, walk), Manipulator::kPlanB);
    ASSERT_EQ(middle.GetSize(), 4u);
    EXPECT_EQ(middle[0].extra, kStandStopped);
    EXPECT_NEAR(middle[0].delay, 0.3f, 1e-6f);
    // Two points share one place: the first holds the unit for the posture change, the second for
    // the delay before it moves off.
    EXPECT_EQ(middle[1].position, middle[0].position);
    EXPECT_EQ(middle[1].flags, middle[0].flags);
    EXPECT_EQ(middle[1].extra, kStandMedium);
    EXPECT_NEAR(middle[1].delay, 0.5f, 1e-6f);
    EXPECT_EQ(middle[2].flags, Manipulator::kStopFlags);
    EXPECT_NEAR(middle[2].position.y, 10.0f - stopAt, 1e-4f);

    // Too short for a stop: the change and the start only.
    SimPath shortPath;
    // 2 is below the 2.94 that plan B needs, so no stop point is put in and the end keeps its
    // flags.
    Straight(shortPath, 2.0f);
    ASSERT_EQ(Manipulator::Mark(shortPath, walk), Manipulator::kPlanC);
    ASSERT_EQ(shortPath.GetSize(), 3u);
    EXPECT_EQ(shortPath[1].extra, kStandMedium);
    EXPECT_EQ(shortPath[2].flags, 0x7u);

    // A pace that is no locomotion state: unmarked.
    Manipulator::Locomotion noPace = walk;
    noPace.requestedPace = PostureExt::NoPace;
    SimPath unmarked;
    Straight(unmarked, 30.0f);
    EXPECT_EQ(Manipulator::Mark(unmarked, noPace), Manipulator::kUnmarked);
    EXPECT_EQ(unmarked.GetSize(), 2u);
    EXPECT_EQ(unmarked[0].flags, 0x3u);

    struct Case
    {
        uint32_t requestedPosture, requestedPace, posture, expected;
    };
    // The requested pace can override the requested posture. Standing at very slow becomes prone,
    // and prone at fast becomes standing or crouching, depending on the posture the unit is in
    // now.
    const Case cases[] = {
        {PostureExt::Stand, PostureExt::VerySlow, PostureExt::Stand, PostureExt::Prone},
        {PostureExt::Prone, PostureExt::Fast, PostureExt::Stand, PostureExt::Stand},
        {PostureExt::Prone, PostureExt::Fast, PostureExt::Prone, PostureExt::Crouch},
        {PostureExt::Crouch, PostureExt::Medium, PostureExt::Stand, PostureExt::Crouch},
    };
    for (const Case& c : cases)
    {
        Manipulator::Locomotion locomotion{&bag, c.posture, PostureExt::Stopped, c.requestedPosture,
                                           c.requestedPace};
        EXPECT_EQ(Manipulator::MovePosture(locomotion), c.expected)
            << c.requestedPosture << " " << c.requestedPace << " " << c.posture;
    }
}
