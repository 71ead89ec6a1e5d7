#pragma once

// What an entity stamps into the impass map ("impass_ext", entity blueprints): the movers its
// footprint bars and whether it may be built over. Six flags, each true unless set false, give
// the impass bits land 0x20, jumper 0x10, light_crush 0x08, medium_crush 0x04, heavy_crush 0x02
// and cant_build 0x80. A bag with none set is kept with no bits and warned about.
//
//   impass_ext = { jumper = false, cant_build = false }

#include <cstdint>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"
#include "game/gamemod/simulation/propertybags/bagvaluetable.h"

class ImpassExtInfo final : public PropertyBagTemplate<ImpassExtInfo, BGT_Entity, false>,
                            public BagValues
{
public:
    static const PropertyBagKey kKey;
    // The bits counted for an entity without the bag where another's are needed.
    static constexpr uint8_t kAbsentFlags = 0x3E;

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;
    // Every number of the table by name too, for the readers that ask by name.
    const BagValueTable& GetValueTable() const override { return m_values; }

    uint8_t flags = 0;

private:
    BagValueTable m_values;
};
