#pragma once

// The fog-of-war bag of the tuning blueprint ("fog_of_war", group type 7, required): how long
// a shot keeps its shooter revealed to the side it fired at, and how long a death keeps its
// place revealed.
//
//   fog_of_war = { attacker_reveal_time = 1, death_reveal_time = 0 }   -- seconds

#include <cstdint>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"

namespace ModTuning
{
class FogOfWarInfo final : public PropertyBagTemplate<FogOfWarInfo, BGT_Tuning, true>
{
public:
    static const PropertyBagKey kKey;

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;

    int32_t attackerRevealTime = 0;  // ticks; 1..1000 s, 1 s by default
    int32_t deathRevealTime = 0;     // ticks; 0..1000 s, 0 by default
};
}  // namespace ModTuning
