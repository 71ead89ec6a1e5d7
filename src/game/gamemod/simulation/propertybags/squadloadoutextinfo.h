#pragma once

// What a squad is made of ("squad_loadout_ext", group type 1, required): its unit entries in
// file order, each with its maximum and starting number and the entity blueprint of its
// members, its squad type and the squad it becomes in terminator mode.
//
//   squad_loadout_ext = {
//       unit_list = {
//           { type = "ebps\vendrake\ember_rifleman", max = 6, num = 4 },   -- max 1..100 [1],
//       },                                                                 -- num 0..100 [1]
//       squad_type = "line",                        -- a name of the family "squad_type"
//       terminator_mode_sbp = "",                   -- a squad blueprint, or none
//   }
//
// An entry naming no existing blueprint is reported and left out; a list left empty holds one
// entry of one member without a blueprint, so that every squad has a unit entry.

#include <cstdint>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"

class SquadLoadoutExtInfo final : public PropertyBagTemplate<SquadLoadoutExtInfo, BGT_Squad, true>
{
public:
    static const PropertyBagKey kKey;
    static constexpr size_t kMaxTypeNameLength = 1023;

    struct UnitEntry
    {
        int32_t max = 1;
        int32_t num = 1;
        const PropertyBagGroup* entityBlueprint = nullptr;
        bool valid = false;
    };

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;

    // Entries
    size_t GetUnitCount() const { return unitList.size(); }
    // Null for an index out of range, and for the placeholder entry of a loadout that names
    // no valid blueprint.
    const PropertyBagGroup* GetUnitEBP(size_t index) const;
    // 0 for an index out of range.
    int32_t GetUnitNum(size_t index) const;
    // The sum of num over all entries.
    int32_t GetStartingCount() const;
    // The sum of max over the entries with a blueprint, computed by Load.
    int32_t GetMaxCount() const { return m_maxCount; }
    // The blueprint of the first valid entry that may reinforce (one without a leader bag);
    // null when none may.
    const PropertyBagGroup* GetReinforceEBP() const;

    PropertyBagVector<UnitEntry> unitList;
    int32_t squadType = 0;  // index in the family "squad_type"
    const PropertyBagGroup* terminatorModeSquad = nullptr;

private:
    int32_t m_maxCount = 0;
};
