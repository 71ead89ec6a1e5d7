#pragma once

// The squad bag of the tuning blueprint ("squad", group type 7, required): the shown name of
// each squad type, by its index in the family "squad_type".
//
//   squad = { squad_type_names = { infantry = $12001, vehicle = $12002 } },

#include <cstddef>
#include <vector>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"
#include "engine/localizer/locstring.h"

namespace ModTuning
{
class SquadInfo final : public PropertyBagTemplate<SquadInfo, BGT_Tuning, true>
{
public:
    static const PropertyBagKey kKey;

    // As many names as the table has entries; an entry lands at its type's index when that
    // index is below the count, others are left out and their places stay empty.
    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;

    // The caller passes an index below GetSquadTypeCount().
    LocString GetSquadTypeName(size_t index) const { return squadTypeNames[index]; }
    size_t GetSquadTypeCount() const { return squadTypeNames.size(); }

    std::vector<LocString> squadTypeNames;
};
}  // namespace ModTuning
