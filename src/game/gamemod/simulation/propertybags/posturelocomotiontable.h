#pragma once

// What the posture extension reads of the posture bag ("posture_bag") of the posture group
// that an entity's "posture_ext" names: the animator's locomotion state machine, a locomotion state
// and an alternate one for each posture and pace, and the transition times between allowed
// (posture, pace) pairs, indexed by their pair numbers (speedclass::GetPostureSpeedClassIndex).

#include <cstdint>

#include "engine/util/dcakey.h"

struct PostureLocomotionTable
{
    static constexpr uint32_t kPostures = 3;
    static constexpr uint32_t kPaces = 6;
    static constexpr uint32_t kPairs = 12;

    dca::Key stateMachine;
    // [posture][pace][0 normal, 1 alternate]; the invalid key where the bag names none.
    dca::Key locomotion[kPostures][kPaces][2];
    // Seconds, [old pair * kPairs + new pair].
    float transitionSeconds[kPairs * kPairs] = {};
    // The transition's "weapon_pause": the weapons wait for it to end. Same indices.
    bool transitionWeaponPause[kPairs * kPairs] = {};

    // The posture and pace whose normal locomotion state is `key`, searched posture by posture
    // and pace by pace; (3, 6), none, for the invalid key or one not found.
    void FindLocomotionState(dca::Key key, uint32_t& posture, uint32_t& pace) const;
    // The transition entry of the change; kPairs * kPairs when either pair is not allowed.
    static uint32_t GetPostureTransitionIndex(uint32_t oldPosture, uint32_t oldPace,
                                              uint32_t newPosture, uint32_t newPace);
    // The transition's duration; 0 for a change between pairs that are not allowed.
    float GetTransitionSeconds(uint32_t oldPosture, uint32_t oldPace, uint32_t newPosture,
                               uint32_t newPace) const;
    // The duration of a transition that pauses the weapons; 0 for one that does not.
    float GetWeaponPauseSeconds(uint32_t oldPosture, uint32_t oldPace, uint32_t newPosture,
                                uint32_t newPace) const;
};
