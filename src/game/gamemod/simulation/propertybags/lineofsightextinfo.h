#pragma once

// An object that blocks shots ("line_of_sight_ext", group type 0, not required), with an
// optional blocking box in place of its collision box.
//
//   line_of_sight_ext = {
//       is_shot_blocking = true,
//       use_blocking_box = true,
//       blocking_box = { x = 2, y = 3, z = 2 },   -- capped to the simulation box in x and z
//   }
//
// Shot blocking needs an "impass_ext" that blocks land units, no object cover (unless the
// object is a hold) and a place in the spatial bucket; without them it is switched off with a
// message.

#include <array>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"

class LineOfSightExtInfo final : public PropertyBagTemplate<LineOfSightExtInfo, BGT_Entity, false>
{
public:
    static const PropertyBagKey kKey;

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;
    void PostLoadValidate(const PropertyBagGroup& group) override;

    bool isShotBlocking = false;
    bool useBlockingBox = false;
    std::array<float, 3> blockingBox{};  // x, y, z
};
