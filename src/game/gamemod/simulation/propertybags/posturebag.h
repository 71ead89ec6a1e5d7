#pragma once

// The posture bag ("posture_bag", group type 19): the animator's locomotion state machine, the
// animation state (and an alternative) of each of the twelve locomotion states (a posture and a
// speed class), and for every change from one state to another the timing of its transition.
//
//   anim_locomotion_state_machine_name = "infantry_locomotion",
//   locomotion_names = { locomotion_stand_medium = "walk", locomotion_stand_medium_alt = "..." },
//   transitions = { stand_medium_to_stand_stopped = { total_frames = 12,
//                                                     stop_translation_frame = 8 } },
//
// Frames count at 30 a second. The locomotion table (the transition totals) is what the posture
// extension reads through BlueprintAccess.

#include <cstdint>

#include "engine/corvane/propertysystem/propertybag.h"
#include "engine/util/dcakey.h"
#include "game/gamemod/simulation/propertybags/posturelocomotiontable.h"

class PostureBag final : public PropertyBagTemplate<PostureBag, 19, false>
{
public:
    static const PropertyBagKey kKey;
    static constexpr uint32_t kStates = 12;
    static constexpr int32_t kMaxFrames = 150;
    static constexpr float kSecondsPerFrame = 1.0f / 30.0f;

    // Transition node types.
    enum NodeType : int32_t
    {
        kStart = 0,    // stopped to moving
        kStop = 1,     // moving to stopped
        kChange = 2,   // moving to moving
        kInPlace = 3,  // stopped to stopped
        kNone = 4,     // a state to itself
    };

    struct Transition
    {
        bool weaponPause = false;
        float totalTime = 0.0f;     // seconds
        float stopTime = -1.0f;     // seconds; below 0: none
        float motionDelay = -1.0f;  // seconds; below 0: none
        float distance = 0.0f;
        int32_t nodeType = kNone;
    };

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;

    // The posture and speed class whose primary name is the key, searched posture by posture
    // and class by class; (3, 6) for the invalid key or one not found.
    void FindLocomotionState(dca::Key key, uint32_t& posture, uint32_t& speedClass) const;
    // From-state index x 12 + to-state index; kStates x kStates when a pair is not a state.
    static uint32_t TransitionIndex(uint32_t fromSpeed, uint32_t fromPosture, uint32_t toSpeed,
                                    uint32_t toPosture);
    const Transition& GetTransition(uint32_t index) const { return m_transitions[index]; }
    const PostureLocomotionTable& GetLocomotionTable() const { return m_table; }

private:
    void LoadLocomotionNames(AttributesInterface& attributes);
    void LoadTransitions(AttributesInterface& attributes);

    PostureLocomotionTable m_table;
    Transition m_transitions[kStates * kStates];
};
