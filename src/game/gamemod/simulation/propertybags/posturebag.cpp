/*
 * Loads the animation states of a unit's postures and the timing of the transitions between them.
 * Both are driven by one list of posture and speed class pairs, whose order numbers the states;
 * the table keys are built from the pairs' names. Load resets the locomotion table, then reads the
 * state names, then the transitions. Full transitions stay in the bag, while their times and
 * weapon pauses are copied into the locomotion table under the same index.
 */
#include "game/gamemod/simulation/propertybags/posturebag.h"

#include <algorithm>
#include <string>

#include "engine/debug/content.h"
#include "engine/util/attrib/propreaders.h"

namespace
{
constexpr size_t kMaxNameLength = 255;
// Doubles as the mark of a missing key: a name equal to it is reported as missing, even if the bag
// spells it out.
constexpr const char* kDefaultStateName = "anim_state_name_default";
constexpr const char* kPostureNames[3] = {"prone", "crouch", "stand"};
// The speed classes as the bag names them and their factors of the reference speed 4 (the
// simulation's speed classes hold the same table; this library sits below it).
constexpr const char* kSpeedClassNames[6] = {"stopped", "veryslow", "slow",
                                             "medium",  "fast",     "veryfast"};
constexpr float kSpeedClassFactors[6] = {0.0f, 0.37f, 0.5f, 1.0f, 1.5f, 1.87f};
constexpr float kReferenceSpeed = 4.0f;

// The (posture, speed class) of each locomotion state, by state index.
struct StatePair
{
    uint32_t posture;
    uint32_t speedClass;
};
// Twelve of the eighteen possible pairs exist; prone, for one, has just stopped and veryslow. The
// position is the state index used for rows and columns of the transition arrays, so reordering
// the list renumbers them all.
constexpr StatePair kStatePairs[PostureBag::kStates] = {
    {0, 0}, {0, 1}, {1, 0}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {2, 0}, {2, 2}, {2, 3}, {2, 4}, {2, 5},
};

std::string StateName(const StatePair& pair)
{
    return std::string(kPostureNames[pair.posture]) + "_" + kSpeedClassNames[pair.speedClass];
}

float FramesToSeconds(int32_t frames)
{
    return static_cast<float>(frames) * PostureBag::kSecondsPerFrame;
}

// Class 0 is stopped. Prone stopped to crouch stopped is thus in place, while crouch slow to stand
// fast is a change.
int32_t NodeTypeOf(uint32_t fromClass, uint32_t toClass)
{
    if (fromClass == 0)
    {
        return toClass == 0 ? PostureBag::kInPlace : PostureBag::kStart;
    }
    return toClass == 0 ? PostureBag::kStop : PostureBag::kChange;
}

// A negative delay or stop time counts as not set. A start needs a motion delay and no stop time;
// a stop needs a stop time and also accepts a motion delay of 0; the other types must have
// neither.
bool IsValid(const PostureBag::Transition& t)
{
    if (t.totalTime < 0.0f)
    {
        return false;
    }
    switch (t.nodeType)
    {
        case PostureBag::kStart:
            return t.motionDelay >= 0.0f && t.stopTime < 0.0f;
        case PostureBag::kStop:
            return t.stopTime >= 0.0f && t.motionDelay <= 0.0f;
        default:
            return t.stopTime < 0.0f && t.motionDelay < 0.0f;
    }
}
}  // namespace

const PropertyBagKey PostureBag::kKey{"posture_bag"};

void PostureBag::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    std::string machine;
    prop::GetStringWithDefault(attributes, "anim_locomotion_state_machine_name", "", kMaxNameLength,
                               machine);
    // Clears what an earlier load left behind. The state machine key has to be set after this, or
    // the reset would wipe it.
    m_table = PostureLocomotionTable{};
    m_table.stateMachine = dca::GetKey(machine);
    attributes.EnterTable("locomotion_names");
    LoadLocomotionNames(attributes);
    attributes.LeaveTable();
    attributes.EnterTable("transitions");
    LoadTransitions(attributes);
    attributes.LeaveTable();
}

void PostureBag::LoadLocomotionNames(AttributesInterface& attributes)
{
    for (const StatePair& pair : kStatePairs)
    {
        const std::string key = "locomotion_" + StateName(pair);
        std::string name;
        prop::GetStringWithDefault(attributes, key, kDefaultStateName, kMaxNameLength, name);
        if (name == kDefaultStateName)
        {
            dbContent::LogMessage(
                dbContent::MT_Note, dbContent::CT_Blueprint, attributes.GetRelativeName().c_str(),
                "Key '%s' is missing from the 'posture_ext', using default of '%s'!", key.c_str(),
                name.c_str());
        }
        std::string alternative;
        // The alternative falls back to the name just read, so without an "_alt" key both slots
        // hold the same state. For crouch slow the keys are "locomotion_crouch_slow" and
        // "locomotion_crouch_slow_alt".
        prop::GetStringWithDefault(attributes, key + "_alt", name, kMaxNameLength, alternative);
        m_table.locomotion[pair.posture][pair.speedClass][0] = dca::GetKey(name);
        m_table.locomotion[pair.posture][pair.speedClass][1] = dca::GetKey(alternative);
    }
}

void PostureBag::LoadTransitions(AttributesInterface& attributes)
{
    std::fill(std::begin(m_transitions), std::end(m_transitions), Transition{});
    for (uint32_t from = 0; from < kStates; ++from)
    {
        for (uint32_t to = 0; to < kStates; ++to)
        {
            // A state has no transition to itself; its entry on the diagonal keeps the default
            // values set above.
            if (from == to)
            {
                continue;
            }
            const StatePair& a = kStatePairs[from];
            const StatePair& b = kStatePairs[to];
            const std::string name = StateName(a) + "_to_" + StateName(b);
            Transition& t = m_transitions[from * kStates + to];
            t.nodeType = NodeTypeOf(a.speedClass, b.speedClass);
            attributes.EnterTable(name);
            int32_t frames = 0;
            prop::GetIntWithDefault(attributes, "total_frames", 0, kMaxFrames, 0, frames);
            t.totalTime = FramesToSeconds(frames);
            prop::GetBoolWithDefault(attributes, "weapon_pause", false, t.weaponPause);
            // Asks for the key first because 0 frames is a real value: without the key the member
            // keeps its initial value, which lets the checks below tell the two apart. The same
            // goes for the stop frame.
            if (attributes.HasValue("motion_delay_and_rotation_frames"))
            {
                prop::GetIntWithDefault(attributes, "motion_delay_and_rotation_frames", 0,
                                        kMaxFrames, 0, frames);
                t.motionDelay = FramesToSeconds(frames);
            }
            if (attributes.HasValue("stop_translation_frame"))
            {
                prop::GetIntWithDefault(attributes, "stop_translation_frame", 0, kMaxFrames, 0,
                                        frames);
                t.stopTime = FramesToSeconds(frames);
            }
            attributes.LeaveTable();
            // The faster of the two classes sets the speed, so a start or stop uses that of its
            // moving end: crouch stopped to crouch medium gives 1.0 times 4.
            const float speed =
                std::max(kSpeedClassFactors[a.speedClass], kSpeedClassFactors[b.speedClass]) *
                kReferenceSpeed;
            // Distance covers the part of the transition spent moving; a stop time wins if both
            // are set. At speed 4, a stop time of 0.5 seconds gives 2, and a total of 1.5 with a
            // motion delay of 0.5 gives 4. Between two stopped states the speed is 0, and so is
            // the distance.
            if (t.stopTime >= 0.0f)
            {
                t.distance = t.stopTime * speed;
            }
            else if (t.motionDelay >= 0.0f)
            {
                t.distance = (t.totalTime - t.motionDelay) * speed;
            }
            else
            {
                t.distance = t.totalTime * speed;
            }
            // An invalid transition is reported but not dropped: its values stay and are copied to
            // the locomotion table below.
            if (!IsValid(t))
            {
                prop::Warning(attributes.GetRelativeName().c_str(),
                              "posture_ext - transition '%s' is invalid!  NodeType: %d Total "
                              "Time: %f Motion Delay: %f Stop Time: %f",
                              name.c_str(), t.nodeType, static_cast<double>(t.totalTime),
                              static_cast<double>(t.motionDelay), static_cast<double>(t.stopTime));
            }
            m_table.transitionSeconds[from * kStates + to] = t.totalTime;
            m_table.transitionWeaponPause[from * kStates + to] = t.weaponPause;
        }
    }
}

void PostureBag::FindLocomotionState(dca::Key key, uint32_t& posture, uint32_t& speedClass) const
{
    m_table.FindLocomotionState(key, posture, speedClass);
}

// Speed comes before posture in the parameters, but the inner lookup takes posture first. Crouch
// slow is state 3 and stand medium is 9, so the index is 3 * 12 + 9 = 45. A pair that isn't in the
// list, such as prone slow, gives 144, one past the last entry, so callers must check for it
// before indexing.
uint32_t PostureBag::TransitionIndex(uint32_t fromSpeed, uint32_t fromPosture, uint32_t toSpeed,
                                     uint32_t toPosture)
{
    const auto indexOf = [](uint32_t posture, uint32_t speedClass)
    {
        for (uint32_t i = 0; i < kStates; ++i)
        {
            if (kStatePairs[i].posture == posture && kStatePairs[i].speedClass == speedClass)
            {
                return i;
            }
        }
        return kStates;
    };
    const uint32_t from = indexOf(fromPosture, fromSpeed);
    const uint32_t to = indexOf(toPosture, toSpeed);
    return from < kStates && to < kStates ? from * kStates + to : kStates * kStates;
}
