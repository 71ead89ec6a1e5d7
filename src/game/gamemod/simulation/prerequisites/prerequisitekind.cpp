/*
 * Maps requirement template names to a class name and a kind bit through one constant table.
 * FindPrerequisiteKind searches it from the top for a name, while GetPrerequisiteKindTable hands
 * out the whole table to code that walks it, such as the check summary, which turns a kind bit
 * back into class names. The relation is many to one: the upgrade templates share a class and a
 * bit, as do the simulation variable templates, and two different classes share 0x10000.
 */
#include "game/gamemod/simulation/prerequisites/prerequisitekind.h"

#include <array>

#include <string>

#include "engine/base/stringhelpers.h"

namespace
{
// Upgrade first, then the kinds chosen by a fixed name, then those that test the name themselves.
constexpr std::array<PrerequisiteKindEntry, 39> kTable{{
    {"requirements\\required_local_upgrade", "UpgradePrerequisite", PK_Upgrade},
    {"requirements\\required_squad_upgrade", "UpgradePrerequisite", PK_Upgrade},
    {"requirements\\required_player_upgrade", "UpgradePrerequisite", PK_Upgrade},
    {"requirements\\required_team_upgrade", "UpgradePrerequisite", PK_Upgrade},
    {"requirements\\required_slot_item", "SlotItemPrerequisite", PK_SlotItem},
    {"requirements\\required_binary_expr", "BinaryExprPrerequisite", PK_BinaryExpr},
    {"requirements\\required_unary_expr", "UnaryExprPrerequisite", PK_UnaryExpr},
    {"requirements\\required_in_cover", "InCoverPrerequisite", PK_InCover},
    {"requirements\\required_race", "RacePrerequisite", PK_Race},
    {"requirements\\required_in_state", "InStatePrerequisite", PK_InState},
    {"requirements\\required_number_of_squad_members", "NumberOfSquadMemberPrerequisite",
     PK_NumberOfSquadMembers},
    {"requirements\\required_leveling", "LevelingPrerequisite", PK_Leveling},
    {"requirements\\required_not_in_ceasefire", "NotInCeaseFirePrerequisite", PK_NotInCeaseFire},
    {"requirements\\required_not_in_building", "NotInBuildingPrerequisite", PK_NotInBuilding},
    {"requirements\\required_not_in_knockback", "NotInKnockbackPrerequisite", PK_NotInKnockback},
    {"requirements\\required_health", "HealthPrerequisite", PK_Health},
    {"requirements\\required_energy", "EnergyPrerequisite", PK_Energy},
    {"requirements\\required_squad_type", "SquadTypePrerequisite", PK_SquadType},
    {"requirements\\required_element", "ElementPrerequisite", PK_Element},
    {"requirements\\required_random", "RandomPrerequisite", PK_Random},
    {"requirements\\required_player_hero_level", "PlayerHeroLevelPrerequisite", PK_PlayerHeroLevel},
    {"requirements\\required_weapon", "WeaponPrerequisite", PK_Weapon},
    {"requirements\\required_local_entity", "LocalEntityPrerequisite", PK_LocalEntity},
    {"requirements\\required_heavy_weapon", "HeavyWeaponPrerequisite", PK_HeavyWeapon},
    {"requirements\\required_is_weapon_setup", "IsWeaponSetupPrerequisite", PK_IsWeaponSetup},
    {"requirements\\required_combat", "InCombatPrerequisite", PK_InCombat},
    {"requirements\\required_unit_nearby", "UnitNearbyPrerequisite", PK_UnitNearby},
    {"requirements\\required_is_infiltrated", "IsInfiltratedPrerequisite", PK_IsInfiltrated},
    {"requirements\\required_modifier", "ModifierEnabledPrerequisite", PK_ModifierEnabled},
    {"requirements\\required_squad_type_and_upgrade", "SquadTypeAndUpgradePrerequisite",
     PK_SquadTypeAndUpgrade},
    {"requirements\\required_wargear_tag", "WargearTagPrerequisite", PK_WargearTag},
    {"requirements\\required_sim_var", "SimVarPrerequisite", PK_SimVar},
    {"requirements\\required_entity_sim_var", "SimVarPrerequisite", PK_SimVar},
    {"requirements\\required_squad_sim_var", "SimVarPrerequisite", PK_SimVar},
    {"requirements\\required_player_sim_var", "SimVarPrerequisite", PK_SimVar},
    {"requirements\\required_entity_sim_var_is_player_id", "SimVarPrerequisite", PK_SimVar},
    {"requirements\\required_convert_target", "ConvertTargetPrerequisite", PK_ConvertTarget},
    {"requirements\\required_executer_type", "ExecuterTypePrerequisite", PK_ExecuterType},
    {"requirements\\required_achievement", "AchievementPrerequisite", PK_Achievement},
}};

}  // namespace

// The table's size of 39 is written by hand and must follow its rows. Too small a number does not
// compile; too large a one pads the table with entries whose names are null, and KindName builds a
// string_view from className, which must not be null.
std::span<const PrerequisiteKindEntry> GetPrerequisiteKindTable()
{
    // The span refers to the constant table without copying it, so it stays valid for as long as
    // the table does.
    return kTable;
}

const PrerequisiteKindEntry* FindPrerequisiteKind(std::string_view templateName)
{
    // A string_view need not end in a null character, but the comparison takes C strings, hence
    // the copy.
    const std::string name(templateName);
    for (const PrerequisiteKindEntry& entry : kTable)
    {
        // The whole path is compared, so "required_race" without its "requirements" prefix finds
        // nothing.
        if (ast::StringEqualNoCase(name.c_str(), entry.templateName))
        {
            // Points into the table, so the caller must not delete it. The kind alone does not
            // identify the template: a squad upgrade and a team upgrade both give PK_Upgrade.
            return &entry;
        }
    }
    // Callers must test for null before reading the kind.
    return nullptr;
}
