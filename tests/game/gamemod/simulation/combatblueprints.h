#pragma once

// Blueprints of fighting units made in code for the fight tests: weapon blueprints (the
// hardpoints make their real weapons), units with hardpoints, health, type and posture, and a
// walking rifleman.

#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "game/gamemod/simulation/propertybags/combatextinfo.h"
#include "game/gamemod/simulation/propertybags/healthextinfo.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "testblueprints.h"

namespace simtest
{
// Weapon blueprints (group type 9) made in code, kept for the fixture's life.
class TestWeaponBlueprints
{
public:
    const PropertyBagGroup* Make(const std::string& name, float damage, int32_t cooldownTicks,
                                 float range, void (*configure)(WeaponBag&) = nullptr)
    {
        auto group = std::make_unique<PropertyBagGroup>(name, name, 9,
                                                        static_cast<uint32_t>(m_groups.size() + 1));
        auto bag = std::make_unique<WeaponBag>();
        bag->damageHp = damage;
        bag->cooldown = cooldownTicks;
        bag->rangeMax = range;
        if (configure != nullptr)
        {
            configure(*bag);
        }
        group->AddBag(WeaponBag::kKey, std::move(bag));
        group->SetLoadComplete();
        m_groups.push_back(std::move(group));
        return m_groups.back().get();
    }
    static CombatExtInfo::WeaponEntry Entry(const PropertyBagGroup* weapon,
                                            int32_t type = CombatExtInfo::kTypeDefault)
    {
        CombatExtInfo::WeaponEntry entry;
        entry.weapon = weapon;
        entry.type = type;
        return entry;
    }

private:
    std::vector<std::unique_ptr<PropertyBagGroup>> m_groups;
};

// A unit blueprint that fights: "combat_ext" with one hardpoint per list of weapon entries, and
// health (`hitpoints`), type and posture bags, so that it can be shot at; `extraBags` are
// further bag keys (a "moving_ext" for a unit that walks).
inline const PropertyBagGroup* MakeCombatUnit(
    TestBlueprints& blueprints, const std::string& name, float hitpoints,
    const std::vector<std::vector<CombatExtInfo::WeaponEntry>>& hardpoints,
    void (*configureHealth)(HealthExtInfo&) = nullptr,
    const std::vector<std::string>& extraBags = {})
{
    std::vector<std::string> bags = {"combat_ext", "health_ext", "type_ext", "posture_ext"};
    bags.insert(bags.end(), extraBags.begin(), extraBags.end());
    const PropertyBagGroup* blueprint = blueprints.Make(name, bags);
    blueprints.SetValue(blueprint, "health_ext", "hitpoints", hitpoints);
    auto& group = const_cast<PropertyBagGroup&>(*blueprint);
    auto combat = std::make_unique<CombatExtInfo>();
    for (size_t i = 0; i < hardpoints.size(); ++i)
    {
        CombatExtInfo::HardpointInfo hardpoint;
        hardpoint.index = static_cast<int32_t>(i);
        hardpoint.weapons = hardpoints[i];
        combat->hardpoints.push_back(hardpoint);
    }
    group.AddBag(CombatExtInfo::kKey, std::move(combat));
    auto health = std::make_unique<HealthExtInfo>();
    health->hitpoints = hitpoints;
    if (configureHealth != nullptr)
    {
        configureHealth(*health);
    }
    group.AddBag(HealthExtInfo::kKey, std::move(health));
    return blueprint;
}

// A walking rifleman of 60 hit points: a rifle of 10 damage, 5 ticks' cooldown and the range
// (the combat range too), at the top speed, turning 3 a second.
inline const PropertyBagGroup* MakeRifleman(TestBlueprints& blueprints,
                                            TestWeaponBlueprints& weapons, float speed, float range)
{
    const PropertyBagGroup* rifle = weapons.Make("weapons\\rifle", 10.0f, 5, range);
    const PropertyBagGroup* rifleman =
        MakeCombatUnit(blueprints, "ebps/rifleman", 60.0f, {{TestWeaponBlueprints::Entry(rifle)}},
                       nullptr, {"moving_ext"});
    blueprints.SetValue(rifleman, "moving_ext", "speed_max", speed);
    blueprints.SetValue(rifleman, "moving_ext", "rotation_rate", 3.0f);
    blueprints.SetValue(rifleman, "combat_ext", "max_range", range);
    return rifleman;
}
}  // namespace simtest
