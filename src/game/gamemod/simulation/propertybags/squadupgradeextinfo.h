#pragma once

// The upgrades a squad may buy and those it starts with ("squad_upgrade_ext", group type 1):
// two lists of upgrade blueprints, each named once.
//
//   squad_upgrade_ext = {
//       upgrades = { "upgrade\vendrake\tempered_plates" },
//       defaults = {},
//   }

#include <string_view>
#include <vector>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"

class SquadUpgradeExtInfo final : public PropertyBagTemplate<SquadUpgradeExtInfo, BGT_Squad, false>
{
public:
    static const PropertyBagKey kKey;
    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;

    std::vector<const PropertyBagGroup*> upgrades;
    std::vector<const PropertyBagGroup*> defaults;
};

// Appends the upgrade blueprints named in the table `tableName` of the current table, each once;
// a name that is no upgrade blueprint warns and is skipped.
void LoadUpgradeList(std::string_view tableName, AttributesInterface& attributes,
                     std::vector<const PropertyBagGroup*>& list);
