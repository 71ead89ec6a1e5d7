#pragma once

// The blueprint group types: the type of a blueprint file's group, which every bag kind names
// (PropertyBagTemplate) and every group lookup takes (PropertyBagGroupManager). Each is the
// type of one blueprint folder (the mod maps the folders at start-up); the values are part of
// the blueprint database's sync token and of saved group references, so a value never changes.
// Plain enumerators of a 32-bit type: the property system takes a group type as an int32_t.

#include <cstdint>

enum BlueprintGroupType : int32_t
{
    BGT_Entity = 0,              // "EBPs"
    BGT_Squad = 1,               // "SBPs"
    BGT_Formation = 2,           // "formation"
    BGT_TurnPlan = 3,            // "Turn_Plan"
    BGT_Race = 4,                // "RaceBPs"
    BGT_Upgrade = 5,             // "Upgrade"
    BGT_Ability = 6,             // "Ability"
    BGT_Tuning = 7,              // "Tuning": the one tuning blueprint
    BGT_Material = 8,            // "Material"
    BGT_Weapon = 9,              // "weapons\Weapon"
    BGT_WeaponFamily = 10,       // "weapons\Weapon_Family"
    BGT_WeaponDamage = 11,       // "weapons\Weapon_Damage"
    BGT_SlotItem = 12,           // "Slot_Item"
    BGT_Passability = 13,        // "passability"
    BGT_MoveType = 14,           // "move_type_bag"
    BGT_HitMaterial = 15,        // "Hit_Material"
    BGT_Damage = 16,             // "Damage"
    BGT_CamouflageStance = 17,   // "Camouflage_stance_type"
    BGT_SquadNameSet = 18,       // "squad_name_sets"
    BGT_Posture = 19,            // "Posture"
    BGT_UISelection = 20,        // "ui\selection_bag"
    BGT_Wargear = 21,            // "wargear\wargear"
    BGT_AreaOutlineCircle = 22,  // "ui\area_outlines\shapes\circle"
    BGT_AreaOutlineArrow = 23,   // "ui\area_outlines\shapes\arrow"
    BGT_SquadDistribution = 24,  // "squad_distribution"
    BGT_CamouflageFx = 25,       // "Camouflage_fx"
    BGT_SquadPlan = 26,          // "squad_plan"
    BGT_AITuning = 27,           // "ai_tuning"
    BGT_DirectFire = 28,         // "direct_fire"
    BGT_ActionInstance = 29,     // "action_instance"
};
