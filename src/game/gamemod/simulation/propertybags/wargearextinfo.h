#pragma once

// The wargear an entity wears before the player equips any ("wargear_ext", group type 0, not
// required): a default set, and further sets that replace it once the unit has reached a level.
//
//   wargear_ext = {
//       default_wargear = { "wargear\wargear\ember_charm" },
//       default_wargear_levels = {
//           { minimum_level = 5, priority = 0, wargear = { "wargear\wargear\slate_pauldron" },
//             requirements = { ... } },                -- a warning when missing
//       },
//   }
//
// The level sets are kept by ascending priority, then descending minimum level; equal keys keep
// file order. After loading, a piece that overlaps an earlier one of its list (the strict slot
// test) is dropped with a message.

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"
#include "game/gamemod/simulation/prerequisites/prerequisite.h"

class Squad;

class WargearExtInfo final : public PropertyBagTemplate<WargearExtInfo, BGT_Entity, false>
{
public:
    static const PropertyBagKey kKey;

    struct LevelRecord
    {
        int32_t minimumLevel = 0;
        int32_t priority = 0;
        PrerequisiteList requirements;
        std::vector<const PropertyBagGroup*> wargear;
    };
    using WargearList = std::vector<const PropertyBagGroup*>;
    // Whether a level record's requirements pass for the unit asked about.
    using RequirementCheck = std::function<bool(const LevelRecord&)>;

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;
    void PostLoadValidate(const PropertyBagGroup& group) override;
    void CollectDependencies(IPBGDependencyCollector& collector) const override;

    // The list of the first sorted record whose minimum level is not above `level` and whose
    // requirements pass (all pass without a check); the default list when none does.
    const WargearList& SelectDefaultWargear(int32_t level,
                                            const RequirementCheck& passes = {}) const;
    size_t GetDefaultWargearCount(int32_t level, const RequirementCheck& passes = {}) const;
    // Null past the count.
    const PropertyBagGroup* GetDefaultWargearAt(size_t index, int32_t level,
                                                const RequirementCheck& passes = {}) const;

    // Whether the piece is in the default list or in any level record's list.
    bool IsDefaultWargear(const PropertyBagGroup* wargear) const;

    // The same choice for a stored hero record (its requirements checked against the record)
    // and for a live squad (checked with the squad as owner; a null squad gets the default
    // list).
    size_t GetDefaultWargearCountForRecord(const PrerequisiteRecord& record, int32_t level) const;
    const PropertyBagGroup* GetDefaultWargearForRecord(const PrerequisiteRecord& record,
                                                       size_t index, int32_t level) const;
    size_t GetDefaultWargearCountForSquad(const Squad* squad, int32_t level) const;
    const PropertyBagGroup* GetDefaultWargearForSquad(const Squad* squad, size_t index,
                                                      int32_t level) const;

    WargearList defaultWargear;
    PropertyBagVector<LevelRecord> defaultWargearLevels;
    WargearList allWargear;  // the default list, then every record's, for the dependencies
};

// Who wears a default-wargear list: an entity (the strict slot test) or a squad (the plain test,
// with the squad blueprint's own slots).
enum class WargearWearer
{
    Entity,
    Squad,
};

// Removes from the list every piece whose slots conflict with an earlier kept piece
// (WargearSlotsConflict), the later pieces moving up, and reports each removal naming the
// blueprint, the kept piece and the removed one. A null piece conflicts with nothing.
void RemoveOverlappingWargear(std::vector<const PropertyBagGroup*>& list,
                              const PropertyBagGroup& blueprint, WargearWearer wearer);
