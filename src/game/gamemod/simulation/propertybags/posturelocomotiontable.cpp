/*
 * Turns a change of posture and pace into one index of the flat transition arrays and reads
 * duration and weapon pause through it. Both getters share GetPostureTransitionIndex, whose
 * out-of-range result they test before touching an array. The reverse lookup from a state key is a
 * plain linear search.
 */
#include "game/gamemod/simulation/propertybags/posturelocomotiontable.h"

#include "game/gamemod/simulation/propertybags/speedclasstable.h"

uint32_t PostureLocomotionTable::GetPostureTransitionIndex(uint32_t oldPosture, uint32_t oldPace,
                                                           uint32_t newPosture, uint32_t newPace)
{
    // The helper takes the pace first and the posture second, the reverse of this method's own
    // order.
    const uint32_t from = speedclass::GetPostureSpeedClassIndex(oldPace, oldPosture);
    const uint32_t to = speedclass::GetPostureSpeedClassIndex(newPace, newPosture);
    if (from >= kPairs || to >= kPairs)
    {
        return kPairs * kPairs;
    }
    // From pair 2 to pair 5 gives 2 * 12 + 5 = 29; the highest is 11 * 12 + 11 = 143, so 144 can't
    // be a real entry.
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
    return index < kPairs * kPairs && transitionWeaponPause[index] ? transitionSeconds[index]
                                                                   : 0.0f;
}

void PostureLocomotionTable::FindLocomotionState(dca::Key key, uint32_t& posture,
                                                 uint32_t& pace) const
{
    posture = kPostures;  // none
    pace = kPaces;        // none
    // Unnamed entries hold the invalid key too, so without this return the search would stop at
    // the first of them and report it as a state.
    if (key == dca::Key::INVALID)
    {
        return;
    }
    for (uint32_t p = 0; p < kPostures; ++p)
    {
        for (uint32_t c = 0; c < kPaces; ++c)
        {
            if (locomotion[p][c][0] == key)
            {
                posture = p;
                pace = c;
                return;
            }
        }
    }
}
