#pragma once

// A vehicle that crushes what it drives over ("crush_ext", group type 0, not required): whether
// it crushes infantry, and the crush level its moving pass type stands for.
//
//   crush_ext = { crush_humans = true },

#include <cstdint>
#include <string_view>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"

class CrushExtInfo final : public PropertyBagTemplate<CrushExtInfo, BGT_Entity, false>
{
public:
    static const PropertyBagKey kKey;

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;
    // The crush level of the blueprint's "moving_ext" pass type; 0 without moving data.
    void PostLoadValidate(const PropertyBagGroup& group) override;

    bool crushHumans = false;
    int32_t crushLevel = 0;  // 0..3
};

// The crush mode a name stands for, matched ignoring case: 0 "crush_off", 1 "crush_light",
// 2 "crush_medium", 3 "crush_heavy"; 0 for any other name.
int32_t CrushModeFromName(std::string_view name);
