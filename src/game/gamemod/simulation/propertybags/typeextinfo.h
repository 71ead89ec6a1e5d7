#pragma once

// What an entity is ("type_ext", group type 0, not required): its armour type and armour
// class, its race and its unit types.
//
//   type_ext = {
//       armour_type = "infantry",                -- a name of the family "type_armour"
//       race = "racebps\vendrake",               -- a race blueprint, or none
//       unit_type_list = { "line", "hero" },     -- names; those of "type_unit_class" count
//   }

#include <array>
#include <cstdint>
#include <string_view>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"

class TypeExtInfo final : public PropertyBagTemplate<TypeExtInfo, BGT_Entity, false>
{
public:
    static const PropertyBagKey kKey;
    static constexpr size_t kMaxUnitTypeNameLength = 63;
    // The armour class of an armour type outside the class table.
    static constexpr uint32_t kOtherArmourClass = 31;

    using UnitTypeName = std::array<char, kMaxUnitTypeNameLength + 1>;

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;

    // Unit types
    // A unit type name equal to `name`, ignoring case.
    bool HasUnitType(std::string_view name) const;
    bool HasUnitTypeIndex(int32_t index) const;
    // Whether the unit type "hero", "hq" or "retreat_target" of "type_unit_class" is one of the
    // blueprint's; false while the family lacks the name.
    bool IsHero() const;
    bool IsHQ() const;
    bool IsRetreatTarget() const;

    // The class table: "building" 17, "building_light" 18, "commander" 19, "heavy_infantry"
    // 20, "infantry" 21, "vehicle" 22, ignoring case; 31 for any other name.
    static uint32_t ArmourClassOf(std::string_view armourTypeName);

    PropertyBagVector<UnitTypeName> unitTypeNames;  // in file order, each cut to 63 bytes
    PropertyBagVector<int32_t> unitTypes;           // indices in "type_unit_class"
    int32_t armourType = 0;                         // index in "type_armour"
    uint32_t armourClass = kOtherArmourClass;
    const PropertyBagGroup* race = nullptr;
};
