/*
 * Flattens a change of posture and pace into one index of a square table and reads the transition
 * time or the weapon pause found there.
 */
#include "game/gamemod/simulation/posturelocomotiontable.h"

#include "game/gamemod/simulation/speedclasses.h"

uint32_t PostureLocomotionTable::GetPostureTransitionIndex(uint32_t oldPosture, uint32_t oldPace,
                                                           uint32_t newPosture, uint32_t newPace)
{
    const uint32_t from = speedclass::GetPostureSpeedClassIndex(oldPace, oldPosture);
    const uint32_t to = speedclass::GetPostureSpeedClassIndex(newPace, newPosture);
    if (from >= kPairs || to >= kPairs)
    {
        // One past the last valid index, which both readers test for before they touch their
        // arrays.
        return kPairs * kPairs;
    }
    // The old pair picks the row and the new one the column: if kPairs were 9, going from 2 to 5
    // would give 23.
    return from * kPairs + to;
}

float PostureLocomotionTable::GetTransitionSeconds(uint32_t oldPosture, uint32_t oldPace,
                                                   uint32_t newPosture, uint32_t newPace) const
{
    const uint32_t index = GetPostureTransitionIndex(oldPosture, oldPace, newPosture, newPace);
    return index < kPairs * kPairs ? transitionSeconds[index] : 0.0f;
}

float PostureLocomotionTable::GetWeaponPauseSeconds(uint32_t oldPosture, uint32_t oldPace,
                                                    uint32_t newPosture, uint32_t newPace) const
{
    const uint32_t index = GetPostureTransitionIndex(oldPosture, oldPace, newPosture, newPace);
    // The flag only says whether weapons pause; the length is the transition time itself.
    return index < kPairs * kPairs && transitionWeaponPause[index] ? transitionSeconds[index]
                                                                   : 0.0f;
}
