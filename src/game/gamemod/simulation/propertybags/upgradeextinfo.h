#pragma once

// The upgrade slots of an entity blueprint ("upgrade_ext", group type 0): three slot kinds in
// the order transferrable, standard, addon, each with a slot count (-1 unlimited, 0 none) and
// the upgrades that use it, and the upgrades the entity starts with.
//
//   upgrade_ext = {
//       number_of_standard_slots = 2,
//       standard_upgrades = { "upgrade\vendrake\tempered_plates", "upgrade\vendrake\ash_sights" },
//       default_upgrades = {},
//   }

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"

class UpgradeExtInfo final : public PropertyBagTemplate<UpgradeExtInfo, BGT_Entity, false>
{
public:
    static const PropertyBagKey kKey;
    static constexpr size_t kSlotKindCount = 3;
    static constexpr int32_t kUnlimited = -1;

    struct SlotKind
    {
        std::vector<const PropertyBagGroup*> upgrades;
        int32_t slots = 0;
    };

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;
    // The default upgrades, then each kind's upgrades in kind order.
    void CollectDependencies(IPBGDependencyCollector& collector) const override;

    // The first kind whose list holds the upgrade; kSlotKindCount when none does.
    size_t FindSlotKind(const PropertyBagGroup* upgrade) const;

    std::array<SlotKind, kSlotKindCount> slotKinds;
    std::vector<const PropertyBagGroup*> defaultUpgrades;
};
