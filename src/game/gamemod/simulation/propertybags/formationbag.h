#pragma once

// A formation ("formation_bag", group type 2, required): the spots a squad's members stand on,
// grouped into up to four elements, in formation space (+y forward, +x right), and how the
// members follow them.
//
//   formation_bag = {
//       scale = 1,
//       symmetry_angle = 360,      -- degrees; the formation turns in steps of it
//       turn_rate = 90,            -- degrees per second; absent: no limit
//       spot_offsets = {
//           { x = 0, y = 0, element = "core" },
//           { x = -2, y = -2, element = "core" },
//           { x = -4, y = 0, element = "left_flank" },
//       },
//   }
//
// Every spot's x and y are multiplied by the scale (absent: 0, so all spots collapse onto the
// origin). Each element's row starts with its anchor (the element's first spot, in formation
// space); the row's further offsets are relative to that anchor. An unknown element name puts
// the spot in element 0.
//
// The members per element ("squad_distribution_bag", group type 24, required): row k of
// "entities_per_element" gives the four element counts for a squad of k members, read under
// the element names; larger squads use the last row.

#include <array>
#include <cstdint>
#include <string_view>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"
#include "engine/math/vector.h"

// The four elements of a formation: 0 the core (the squad leader's element), 1 the support,
// 2 and 3 the flanks. Other values mean unassigned.
using ElementID = int32_t;
constexpr int32_t kFormationElementCount = 4;
// "core", "support", "left_flank", "right_flank"; null for other ids.
const char* GetElementName(ElementID id);
// The id of an element name (exact match); -1 for an unknown or empty name.
ElementID GetElementFromName(std::string_view name);

class FormationBag final : public PropertyBagTemplate<FormationBag, BGT_Formation, true>
{
public:
    static const PropertyBagKey kKey;

    struct Spot
    {
        float x = 0.0f;
        float y = 0.0f;
        ElementID element = 0;
    };

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;

    // The element's row (empty for an id outside 0..3).
    const PropertyBagVector<Math::Vector2f>& GetElementRow(ElementID element) const;
    // Spot k of the element in formation space: the anchor for k = 0, else anchor + row[k];
    // the anchor (or the origin for an empty row) for k beyond the row.
    Math::Vector2f GetSpotOffset(ElementID element, size_t k) const;

    float lookAheadTime = 2.5f;     // seconds
    float followerMoveSlop = 2.0f;  // world units
    float followerDriftRate = 0.3f;
    float followerDriftCap = 1.0f;
    float symmetryAngle = 6.2831855f;  // radians
    float turnRate = 3.4028235e38f;    // radians per tick
    PropertyBagVector<Spot> spots;     // as read, scaled
    std::array<PropertyBagVector<Math::Vector2f>, 4> elementRows;
    float scale = 1.0f;
    Math::Vector2f spotCentre{0.0f, 0.0f};  // the mean of the spots
};

class SquadDistributionBag final
    : public PropertyBagTemplate<SquadDistributionBag, BGT_SquadDistribution, true>
{
public:
    static const PropertyBagKey kKey;
    using Row = std::array<int32_t, kFormationElementCount>;

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;
    // The target counts for a squad of `members` (the last row beyond the rows; all 0 without
    // rows).
    Row GetRow(size_t members) const;

    PropertyBagVector<Row> rows;
};
