#include "game/gamemod/simulation/propertybags/posturebag.h"

#include <gtest/gtest.h>

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/attrtext.h"
#include "game/gamemod/simulation/propertybags/simanimationinfo.h"
#include "support/tracecapture.h"

namespace
{
template <class Bag>
void Read(const char* text, Bag& bag)
{
    AttributeTree tree;
    AttrReadError error;
    ASSERT_TRUE(AttrText::Parse(text, tree, error));
    AttributesInterface attributes(tree, "posture\\test_posture");
    const PropertyBagGroup group("posture\\test_posture", "posture\\test_posture", 19, 1);
    bag.Load(attributes, group);
}

// State indices: 7 stand stopped, 9 stand medium, 2 crouch stopped, 3 crouch slow.
constexpr uint32_t kStandStopped = 7;
constexpr uint32_t kStandMedium = 9;
constexpr uint32_t kCrouchStopped = 2;
constexpr uint32_t kCrouchSlow = 3;

uint32_t Index(uint32_t from, uint32_t to)
{
    return from * PostureBag::kStates + to;
}
}  // namespace

TEST(PostureBag, TransitionsTimingsNodeTypesAndWarnings)
{
    testsupport::TraceCapture trace;
    PostureBag bag;
    Read(R"(attrib 1
transitions = {
    stand_medium_to_stand_stopped = { total_frames = 12, stop_translation_frame = 6 },
    stand_stopped_to_stand_medium = { total_frames = 30, motion_delay_and_rotation_frames = 15,
                                      weapon_pause = true },
    crouch_stopped_to_crouch_slow = { total_frames = 9, stop_translation_frame = 3 },
    stand_stopped_to_crouch_stopped = { total_frames = 400 },
})",
         bag);
    struct Case
    {
        uint32_t from, to;
        int32_t nodeType;
        float totalTime, stopTime, motionDelay, distance;
        bool weaponPause;
    };
    const float k = PostureBag::kSecondsPerFrame;
    const Case cases[] = {
        // A stop: the distance runs to the stop frame at the faster class (medium: 4).
        {kStandMedium, kStandStopped, PostureBag::kStop, 12 * k, 6 * k, -1.0f, 6 * k * 4.0f, false},
        // A start: after the motion delay.
        {kStandStopped, kStandMedium, PostureBag::kStart, 30 * k, -1.0f, 15 * k, 15 * k * 4.0f,
         true},
        // A start with a stop frame: reported, used as read (slow: 0.5 x 4).
        {kCrouchStopped, kCrouchSlow, PostureBag::kStart, 9 * k, 3 * k, -1.0f, 3 * k * 2.0f, false},
        // Frames beyond 150 are held at 150; in place moves nothing.
        {kStandStopped, kCrouchStopped, PostureBag::kInPlace, 150 * k, -1.0f, -1.0f, 0.0f, false},
        // Not written: defaults, node type from the classes.
        {kCrouchSlow, kStandMedium, PostureBag::kChange, 0.0f, -1.0f, -1.0f, 0.0f, false},
        {kStandStopped, kStandStopped, PostureBag::kNone, 0.0f, -1.0f, -1.0f, 0.0f, false},
    };
    for (const Case& c : cases)
    {
        const PostureBag::Transition& t = bag.GetTransition(Index(c.from, c.to));
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        EXPECT_EQ(t.nodeType, c.nodeType);
        EXPECT_FLOAT_EQ(t.totalTime, c.totalTime);
        EXPECT_FLOAT_EQ(t.stopTime, c.stopTime);
        EXPECT_FLOAT_EQ(t.motionDelay, c.motionDelay);
        EXPECT_NEAR(t.distance, c.distance, 1e-5f);
        EXPECT_EQ(t.weaponPause, c.weaponPause);
        EXPECT_FLOAT_EQ(bag.GetLocomotionTable().transitionSeconds[Index(c.from, c.to)],
                        c.totalTime);
    }
    // The twelve self records keep type 4; every other pair has its type.
    int32_t none = 0;
    for (uint32_t i = 0; i < PostureBag::kStates * PostureBag::kStates; ++i)
    {
        none += bag.GetTransition(i).nodeType == PostureBag::kNone ? 1 : 0;
    }
    EXPECT_EQ(none, 12);
    EXPECT_EQ(trace.Count("transition 'crouch_stopped_to_crouch_slow' is invalid"), 1u);
    EXPECT_EQ(trace.Count("transition 'stand_stopped_to_stand_medium' is invalid"), 0u);
    EXPECT_EQ(trace.Count("transition 'stand_medium_to_stand_stopped' is invalid"), 0u);
    // Unwritten starts and stops are reported (kept as read), changes and in-place are not.
    EXPECT_EQ(trace.Count("transition 'prone_stopped_to_prone_veryslow' is invalid"), 1u);
    EXPECT_EQ(trace.Count("transition 'crouch_slow_to_stand_medium' is invalid"), 0u);
    EXPECT_EQ(PostureBag::TransitionIndex(3, 2, 0, 2), Index(kStandMedium, kStandStopped));
    EXPECT_EQ(PostureBag::TransitionIndex(1, 2, 0, 2), 144u);  // stand has no veryslow
}

TEST(PostureBag, LocomotionNamesAndTheirLookUp)
{
    testsupport::TraceCapture trace;
    PostureBag bag;
    Read(R"(attrib 1
anim_locomotion_state_machine_name = "infantry"
locomotion_names = { locomotion_stand_medium = "walk", locomotion_stand_medium_alt = "amble",
                     locomotion_prone_veryslow = "crawl" }
)",
         bag);
    const PostureLocomotionTable& table = bag.GetLocomotionTable();
    EXPECT_EQ(table.stateMachine, dca::GetKey("infantry"));
    EXPECT_EQ(table.locomotion[2][3][0], dca::GetKey("walk"));
    EXPECT_EQ(table.locomotion[2][3][1], dca::GetKey("amble"));
    EXPECT_EQ(table.locomotion[0][1][1], dca::GetKey("crawl"));  // alternative defaults to it
    // A missing name keeps the default text as its key, after a log line; stand veryslow is no
    // state and stays invalid.
    EXPECT_EQ(table.locomotion[1][2][0], dca::GetKey("anim_state_name_default"));
    EXPECT_EQ(table.locomotion[2][1][0], dca::Key::INVALID);
    EXPECT_EQ(trace.Count("Key 'locomotion_crouch_slow' is missing from the 'posture_ext', using "
                          "default of 'anim_state_name_default'!"),
              1u);
    EXPECT_EQ(trace.Count("Key 'locomotion_stand_medium' is missing"), 0u);

    struct Case
    {
        const char* name;
        uint32_t posture, speedClass;
    };
    const Case cases[] = {
        {"walk", 2, 3},
        {"crawl", 0, 1},
        {"amble", 3, 6},
        {"unknown", 3, 6},
        {"", 3, 6},
        // The shared default is found at its first state: prone stopped.
        {"anim_state_name_default", 0, 0},
    };
    for (const Case& c : cases)
    {
        uint32_t posture = 99;
        uint32_t speedClass = 99;
        bag.FindLocomotionState(dca::GetKey(c.name), posture, speedClass);
        EXPECT_EQ(posture, c.posture) << c.name;
        EXPECT_EQ(speedClass, c.speedClass) << c.name;
    }
}

TEST(SimAnimationInfo, FidgetsPerPosture)
{
    ModTuning::SimAnimationInfo info;
    Read(
        "attrib 1\nstand_fidget_distance = 0.5\nstand_fidget_duration_in_secs = 0.25\n"
        "prone_fidget_distance = 5\ncrouch_fidget_duration_in_secs = 0\n",
        info);
    ASSERT_EQ(info.fidgets.size(), 3u);
    EXPECT_FLOAT_EQ(info.fidgets[2].fidgetSpeed, 2.0f);
    EXPECT_FLOAT_EQ(info.fidgets[0].fidgetDistance, 2.0f);  // held at 2
    EXPECT_FLOAT_EQ(info.fidgets[0].fidgetSpeed, 2.0f);
    // A duration of 0 gives a step without speed rather than a division by zero.
    EXPECT_FLOAT_EQ(info.fidgets[1].fidgetDuration, 0.0f);
    EXPECT_FLOAT_EQ(info.fidgets[1].fidgetSpeed, 0.0f);
}
