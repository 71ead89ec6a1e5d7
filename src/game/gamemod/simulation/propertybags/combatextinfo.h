#pragma once

// The weapons of an entity blueprint ("combat_ext", group type 0, not required): its
// hardpoints, each a mount with the weapons that can sit on it (the first is the one it starts
// with) and the mount's default position.
//
//   combat_ext = {
//       hardpoints = {
//           {
//               weapon_table = {
//                   { weapon = "weapons\weapon\ember_carbine", origin = { x = 0, y = 1.2, z = 0.3
//                   },
//                     heading = { x = 0, y = 0, z = 1 }, length = 0.6, type = "default" },
//               },
//               default_position_info = { heading = { 0, 0, 1 }, origin = { 0, 1, 0 },
//                                         muzzle_length = 0.5 },
//           },
//       },
//   }
//
// A weapon table stops at its first entry without a weapon blueprint: the later entries are
// ignored (with a warning). An entry naming a blueprint that is no weapon is dropped.

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"
#include "engine/math/vector.h"

class CombatExtInfo final : public PropertyBagTemplate<CombatExtInfo, BGT_Entity, false>
{
public:
    static const PropertyBagKey kKey;

    enum WeaponType : int32_t
    {
        kTypeDefault = 0,
        kTypeSquad = 1,
        kTypeAccessory = 2,
    };

    struct WeaponEntry
    {
        Math::Vector3f origin;  // entity-local mount position
        Math::Vector3f heading{0.0f, 0.0f, 1.0f};
        float length = 0.0f;
        int32_t type = kTypeAccessory;
        const PropertyBagGroup* weapon = nullptr;  // a weapon blueprint once validated
    };

    struct HardpointInfo
    {
        int32_t index = 0;  // position in "hardpoints", from 0
        std::vector<WeaponEntry> weapons;
        Math::Vector3f defaultHeading{0.0f, 0.0f, 1.0f};
        Math::Vector3f defaultOrigin;
        float muzzleLength = 0.0f;
    };

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;
    void PostLoadValidate(const PropertyBagGroup& group) override;
    void CollectDependencies(IPBGDependencyCollector& collector) const override;

    // The longest "range" "max" of the weapons of every hardpoint; 0 without weapons.
    float GetMaxWeaponRange() const;

    PropertyBagVector<HardpointInfo> hardpoints;
};

// Reads the current entry of a "hardpoints" table.
void LoadHardpointInfo(int32_t index, AttributesInterface& attributes,
                       CombatExtInfo::HardpointInfo& out);
// Reads the current weapon entry over the caller's defaults; false when it names no blueprint.
bool LoadWeaponEntry(AttributesInterface& attributes, CombatExtInfo::WeaponEntry& entry);
// Whether a loaded entry is usable: its blueprint is a weapon. Reports the entry otherwise.
bool ValidateWeaponEntry(const CombatExtInfo::WeaponEntry& entry, const PropertyBagGroup& group);
// The hardpoint index "hardpoint_<n>" names (n from 1): n - 1; -1 for any other text.
int32_t ParseHardpointName(std::string_view text);
