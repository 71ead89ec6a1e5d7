#pragma once

// The morale bag of the tuning blueprint ("morale", group type 7, required): the unit types a
// retreating squad may run to.
//
//   morale = { retreat_to = { "structure", "hero" } }   -- names of "type_unit_class"
//
// The retreat action lists come with the action lists.

#include <cstdint>

#include "engine/corvane/propertysystem/propertybag.h"

namespace ModTuning
{
class MoraleInfo final : public PropertyBagTemplate<MoraleInfo, 7, true>
{
public:
    static const PropertyBagKey kKey;

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;

    // One of the unit type indices is listed.
    bool IsRetreatUnitType(const PropertyBagVector<int32_t>& unitTypes) const;

    // Indices in "type_unit_class", in file order; names the family lacks are skipped.
    PropertyBagVector<int32_t> retreatTo;
};
}  // namespace ModTuning
