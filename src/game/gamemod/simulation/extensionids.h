#pragma once

// The fixed ids of the game's entity and squad extensions: what GetExtensionID answers and
// what QI, EnableExtensionExecute and the other per-id operations take. Every part of the game
// finds an extension by these numbers; they never change.

#include <cstdint>

enum EntityExtID : int32_t
{
    EXTID_Health = 0,
    EXTID_Construction = 1,
    EXTID_Modifier = 2,
    EXTID_Moving = 3,
    EXTID_Sight = 4,
    EXTID_Resource = 5,
    EXTID_Combat = 6,
    EXTID_ProductionQueue = 7,
    EXTID_Projectile = 8,
    EXTID_ModifierApply = 9,
    EXTID_Ability = 10,
    EXTID_StrategicPoint = 11,
    EXTID_Upgrade = 12,
    EXTID_Type = 13,
    EXTID_Camouflage = 14,
    EXTID_Hold = 15,
    EXTID_MoveType = 16,
    EXTID_Posture = 17,
    EXTID_ActionApply = 18,
    EXTID_Crush = 19,
    EXTID_Cover = 20,
    EXTID_ObjCover = 21,
    EXTID_Element = 22,
    EXTID_Attention = 23,
    EXTID_Mine = 24,
    EXTID_RepairEngineer = 25,
    EXTID_RepairStation = 26,
    EXTID_WalkableSurface = 27,
    EXTID_OOCTarget = 28,
    EXTID_Cost = 29,
    EXTID_Holdable = 30,
    EXTID_Flight = 31,
    EXTID_Melee = 32,
    EXTID_Wargear = 33,
    EXTID_WargearDrop = 34,
    EXTID_SyncDeath = 35,
    EXTID_Knockback = 36,
    EXTID_AttentionGen = 37,
    EXTID_HitObject = 38,
    EXTID_Leveling = 39,
    EXTID_DirectFire = 40,
    EXTID_Attribution = 41,
    EXTID_EntityCount = 42,
};

enum SquadExtID : int32_t
{
    SEXTID_ProductionQueue = 0,
    SEXTID_Modifier = 1,
    SEXTID_Capture = 2,
    SEXTID_Ability = 3,
    SEXTID_Upgrade = 4,
    SEXTID_ItemSlot = 5,
    SEXTID_CombatBehaviour = 6,
    SEXTID_Formation = 7,
    SEXTID_CombatStance = 8,
    SEXTID_ActionApply = 9,
    SEXTID_MoveType = 10,
    SEXTID_Holdable = 11,
    SEXTID_UI = 12,
    SEXTID_Attention = 13,
    SEXTID_Jump = 14,
    SEXTID_Leveling = 15,
    SEXTID_Energy = 16,
    SEXTID_Wargear = 17,
    SEXTID_Loadout = 18,
    SEXTID_SquadCount = 19,
};
