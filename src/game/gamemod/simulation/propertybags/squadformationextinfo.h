#pragma once

// A squad's formations ("squad_formation_ext", group type 1, required on squads): the formation
// it takes in each cover type, its distribution of members over the elements, and how far it
// looks for cover when idle and at a move's destination.
//
//   squad_formation_ext = {
//       formation_default = "formation\default",
//       cover_formation_table = { tp_heavy = "formation\hunkered" },
//       squad_distribution = "squad_distribution\default_distribution",
//       idle_cover_search_radius = 10,
//       move_dest_cover_search_radius = 3,
//   }
//
// The table has one formation group per "type_cover" type, each the default formation unless
// the cover table names an existing one. A default that names no group warns and takes
// "formation\default"; a distribution naming no group takes
// "squad_distribution\default_distribution". Entries stay null when even those are missing.

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"

class PropertyBagGroup;

class SquadFormationExtInfo final
    : public PropertyBagTemplate<SquadFormationExtInfo, BGT_Squad, true>
{
public:
    static const PropertyBagKey kKey;

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;
    void CollectDependencies(IPBGDependencyCollector& collector) const override;

    // The formation group of the cover type; an index outside the table takes the family's
    // default cover type (the first type without a loaded family). Null when it has none.
    const PropertyBagGroup* GetFormationGroup(int32_t coverType) const;

    PropertyBagVector<const PropertyBagGroup*> coverFormationTable;  // by "type_cover" index
    const PropertyBagGroup* squadDistribution = nullptr;
    float idleCoverSearchRadius = 10.0f;
    float moveDestCoverSearchRadius = 3.0f;
};
