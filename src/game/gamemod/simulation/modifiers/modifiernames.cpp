/*
 * Translates between modifier paths in blueprints and the kind indices used at run time, with one
 * table per family. Each table joins a folder to a list of short names on first use and stays
 * unchanged afterwards. The Find functions search a table ignoring case and answer its size on a
 * miss, while the Get functions go from index to path and differ by family in what they give for
 * an index out of range. A separate lookup at the end ranks wargear quality words.
 */
#include "game/gamemod/simulation/modifiers/modifiernames.h"

#include <array>
#include <string>
#include <vector>

#include "engine/base/asciicase.h"

namespace
{
// A name's position is its kind index, and ModifierManager writes that index to saved games.
// Inserting, removing or reordering names would make old saves refer to other kinds; adding at the
// end keeps the existing indices. The array's size is fixed by the count constant, so both have to
// change together: a surplus name does not compile, and a missing one leaves a null pointer for
// Table to read.
constexpr std::array<const char*, modifiernames::kEntityCount> kEntity = {
    "health_maximum_modifier",
    "health_regeneration_modifier",
    "cost_requisition_modifier",
    "cost_power_modifier",
    "cost_ticks_modifier",
    "production_speed_modifier",
    "speed_maximum_modifier",
    "speed_maximum_retreat_modifier",
    "posture_speed_modifier",
    "rotation_speed_maximum_modifier",
    "sight_radius_modifier",
    "detect_global_camouflage_radius_modifier",
    "detect_specific_camouflage_radius_modifier",
    "camouflage_enable_modifier",
    "burrowed_dummy_modifier",
    "shoot_enable_modifier",
    "targetable_enable_modifier",
    "received_accuracy_modifier",
    "received_damage_modifier",
    "received_damage_melee_modifier",
    "received_damage_ranged_modifier",
    "received_damage_piercing_modifier",
    "received_damage_melee_light_modifier",
    "received_damage_melee_heavy_modifier",
    "received_damage_melee_power_weapons_modifier",
    "received_damage_flame_modifier",
    "received_damage_explosive_modifier",
    "received_damage_plasma_modifier",
    "received_damage_detonation_modifier",
    "ability_enable_modifier",
    "ability_recharge_time_entity_modifier",
    "ability_decrement_time_entity_modifier",
    "ability_grakka_cost_entity_modifier",
    "hold_enable_modifier",
    "holdable_enable_modifier",
    "strategic_point_capture_ticks_modifier",
    "strategic_point_capture_enabled_modifier",
    "resource_contained_power_modifier",
    "resource_contained_requisition_modifier",
    "power_resource_per_tick_modifier",
    "requisition_resource_per_tick_modifier",
    "target_priority_modifier",
    "spawner_enable_modifier",
    "reinforce_radius_modifier",
    "vehicle_repair_rate_modifier",
    "enable_minesweeper_modifier",
    "defence_modifier",
    "skill_melee_modifier",
    "self_target_priority_modifier",
    "knockback_chance_ability_modifier",
    "knockback_chance_domino_modifier",
    "knockback_chance_weapon_modifier",
    "knockback_chance_light_weapon_modifier",
    "knockback_chance_medium_weapon_modifier",
    "resources_given_on_kill_or_death_modifier",
    "experience_gained_entity_modifier",
    "experience_granted_entity_modifier",
};

constexpr std::array<const char*, modifiernames::kPlayerCount> kPlayer = {
    "personnel_cap_player_modifier",
    "vehicle_cap_player_modifier",
    "income_cap_requisition_player_modifier",
    "income_cap_power_player_modifier",
    "max_personnel_cap_player_modifier",
    "max_vehicle_cap_player_modifier",
    "income_requisition_player_modifier",
    "income_power_player_modifier",
    "gift_requisition_player_modifier",
    "gift_power_player_modifier",
    "income_upkeep_requisition_player_modifier",
    "income_upkeep_power_player_modifier",
    "production_speed_player_modifier",
};

// Not every name here ends in "_squad_modifier". The whole text is the lookup key, so the spelling
// has to stay as blueprints use it.
constexpr std::array<const char*, modifiernames::kSquadCount> kSquad = {
    "capture_rate_squad_modifier",
    "received_courage_damage_squad_modifier",
    "ability_recharge_time_squad_modifier",
    "ability_decrement_time_squad_modifier",
    "ability_grakka_cost_squad_modifier",
    "availability_count_squad_modifier",
    "target_priority_squad_modifier",
    "capture_enable_squad_modifier",
    "retreat_enable_squad_modifier",
    "jump_enable_squad_modifier",
    "garrison_enable_squad_modifier",
    "energy_squad_modifier",
    "energy_regen_rate_squad_modifier",
    "enable_energybuffer_squad_modifier",
    "energy_maximum_squad_modifier",
    "experience_gained_squad_modifier",
    "experience_granted_squad_modifier",
    "ability_energy_cost_modifier",
    "courage_regeneration_rate",
    "cover_animation_enable_modifier",
    "max_entity_loadout_leaders",
    "max_entity_loadout_nonleaders",
    "reinforce_cost_requisition",
    "reinforce_cost_power",
};

constexpr std::array<const char*, modifiernames::kWeaponCount> kWeapon = {
    "enable_weapon_modifier",
    "range_weapon_modifier",
    "reload_weapon_modifier",
    "cooldown_weapon_modifier",
    "burst_weapon_modifier",
    "accuracy_weapon_modifier",
    "lifesteal_weapon_modifier",
    "damage_weapon_modifier",
    "armour_penetration_modifier",
    "horizontal_speed_weapon_modifier",
    "vertical_speed_weapon_modifier",
    "courage_damage_weapon_modifier",
    "enable_melee_weapon_modifier",
    "enable_ranged_weapon_modifier",
    "damage_melee_weapon_modifier",
    "damage_ranged_weapon_modifier",
    "damage_projectile_weapon_modifier",
    "damage_armor_building_modifier",
    "damage_armor_building_light_modifier",
    "damage_armor_commander_modifier",
    "damage_armor_heavy_infantry_modifier",
    "damage_armor_infantry_modifier",
    "damage_armor_vehicle_modifier",
    "range_maximum_weapon_modifier",
    "accuracy_melee_weapon_modifier",
    "accuracy_ranged_weapon_modifier",
    "lifesteal_melee_weapon_modifier",
    "lifesteal_ranged_weapon_modifier",
    "disable_moving_firing_modifier",
    "setup_modifier",
    "teardown_modifier",
};

constexpr std::array<const char*, modifiernames::kUpgradeCount> kUpgrade = {
    "cost_power_upgrade_modifier",
    "cost_requisition_upgrade_modifier",
    "production_speed_upgrade_modifier",
};

// The last of these differs from the squad and entity entries for ability decrement time in both
// folder and name, so a path matches just one of the three.
constexpr std::array<const char*, modifiernames::kAbilityCount> kAbility = {
    "cost_power_ability_modifier",     "cost_requisition_ability_modifier",
    "cost_grakka_ability_modifier",    "recharge_time_ability_modifier",
    "ability_decrement_time_modifier",
};

// The full paths of one kind, built once.
class Table
{
public:
    template <size_t N>
    Table(const char* folder, const std::array<const char*, N>& names)
    {
        m_paths.reserve(N);
        for (const char* name : names)
        {
            m_paths.push_back(std::string(folder) + name);
        }
    }
    size_t Size() const { return m_paths.size(); }
    // There is no range check, so callers test the index first. The view points into the table's
    // own string and stays valid because the tables are static and do not change once built.
    std::string_view At(size_t index) const { return m_paths[index]; }
    // Compares the full path, folder included, so a bare name such as "setup_modifier" is not
    // found. A miss gives the size, which is one past the last valid index: 3 for the upgrade
    // table.
    size_t Find(std::string_view path) const
    {
        for (size_t i = 0; i < m_paths.size(); ++i)
        {
            if (base::EqualsNoCase(m_paths[i], path))
            {
                return i;
            }
        }
        return m_paths.size();
    }

private:
    std::vector<std::string> m_paths;
};

const Table& EntityTable()
{
    // Built on the first call and kept until the program ends. As a local static it is ready
    // whenever it is first asked for, even during the start-up of other static objects, and the
    // language makes its construction happen once across threads. The other five tables work the
    // same way.
    static const Table table("modifiers\\entity_modifiers\\", kEntity);
    return table;
}
const Table& PlayerTable()
{
    static const Table table("modifiers\\player_modifiers\\", kPlayer);
    return table;
}
const Table& SquadTable()
{
    static const Table table("modifiers\\squad_modifiers\\", kSquad);
    return table;
}
const Table& WeaponTable()
{
    static const Table table("modifiers\\weapon_modifiers\\", kWeapon);
    return table;
}
const Table& UpgradeTable()
{
    static const Table table("modifiers\\upgrade_modifiers\\", kUpgrade);
    return table;
}
const Table& AbilityTable()
{
    static const Table table("modifiers\\ability_modifiers\\", kAbility);
    return table;
}

std::string_view NameOrFirst(const Table& table, size_t index)
{
    // An index out of range falls back to entry 0, so the caller gets a real path and cannot tell
    // it from a request for index 0. This relies on the table having at least one name.
    return table.At(index < table.Size() ? index : 0);
}

std::string_view NameOrEmpty(const Table& table, size_t index)
{
    // Here an index out of range gives an empty view, which a caller can test for.
    return index < table.Size() ? table.At(index) : std::string_view();
}
}  // namespace

std::string_view GetEntityModifierName(size_t index)
{
    // Entity, squad and weapon names fall back to the first entry: index 1000 gives the path of
    // "health_maximum_modifier".
    return NameOrFirst(EntityTable(), index);
}
std::string_view GetPlayerModifierName(size_t index)
{
    // Player, upgrade and ability names come back empty when out of range: with 13 player kinds,
    // index 12 is the last with a name and 13 gives nothing.
    return NameOrEmpty(PlayerTable(), index);
}
std::string_view GetSquadModifierName(size_t index)
{
    return NameOrFirst(SquadTable(), index);
}
std::string_view GetWeaponModifierName(size_t index)
{
    return NameOrFirst(WeaponTable(), index);
}
std::string_view GetUpgradeModifierName(size_t index)
{
    return NameOrEmpty(UpgradeTable(), index);
}
std::string_view GetAbilityModifierName(size_t index)
{
    return NameOrEmpty(AbilityTable(), index);
}

size_t FindEntityModifier(std::string_view path)
{
    // FindModifierKind calls this finder and the five below through one function pointer type, so
    // their signatures have to stay identical, and so does the rule that a miss gives the table's
    // size.
    return EntityTable().Find(path);
}
size_t FindPlayerModifier(std::string_view path)
{
    return PlayerTable().Find(path);
}
size_t FindSquadModifier(std::string_view path)
{
    return SquadTable().Find(path);
}
size_t FindWeaponModifier(std::string_view path)
{
    return WeaponTable().Find(path);
}
size_t FindUpgradeModifier(std::string_view path)
{
    return UpgradeTable().Find(path);
}
size_t FindAbilityModifier(std::string_view path)
{
    return AbilityTable().Find(path);
}

int32_t FindWargearQuality(std::string_view text)
{
    // The order is the result: "common" is 0 and "legendary" is 3.
    constexpr std::string_view kQualities[] = {"common", "rare", "epic", "legendary"};
    int32_t index = 0;
    for (const std::string_view quality : kQualities)
    {
        // Unlike the path lookups this comparison is case-sensitive, so "rare" gives 1 but "Rare"
        // matches nothing.
        if (text == quality)
        {
            return index;
        }
        ++index;
    }
    // After a full pass the index equals the number of qualities, so unknown or empty text gives
    // 4. Callers have to check for that before using the result as an index.
    return index;
}
