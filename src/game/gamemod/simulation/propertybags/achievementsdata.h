#pragma once

// The achievements bag of the tuning blueprint ("achievements", group type 7, required): the
// squads and upgrades that count for each of the three patrons.
//
//   achievements = {
//       mavrel_squads = { "sbps\vendrake\ember_line" }, mavrel_upgrades = {},
//       pellith_squads = {}, pellith_upgrades = {},
//       vaumir_squads = {}, vaumir_upgrades = {},
//   }

#include <array>
#include <cstdint>
#include <vector>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"

namespace ModTuning
{
class AchievementsData final : public PropertyBagTemplate<AchievementsData, BGT_Tuning, true>
{
public:
    static const PropertyBagKey kKey;
    static constexpr size_t kPatrons = 3;  // mavrel, pellith, vaumir

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;

    // The first patron whose list holds the blueprint; -1 for none.
    int32_t GetPatronIndex(const PropertyBagGroup* blueprint) const;

    std::array<std::vector<const PropertyBagGroup*>, kPatrons> patronBlueprints;
};
}  // namespace ModTuning
