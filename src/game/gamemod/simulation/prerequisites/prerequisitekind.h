#pragma once

// The requirement kinds: one bit each (GetKind), selected by the entry's template name
// ("requirements\<name>", compared ignoring case). The ratio kind has no template: its
// attributes select it.

#include <cstdint>
#include <span>
#include <string_view>

enum PrerequisiteKind : uint32_t
{
    PK_None = 0,
    PK_Ratio = 0x1,
    PK_Upgrade = 0x2,
    PK_Element = 0x4,
    PK_SlotItem = 0x8,
    PK_Random = 0x10,
    PK_BinaryExpr = 0x20,
    PK_UnaryExpr = 0x40,
    PK_InCover = 0x80,
    PK_Race = 0x100,
    PK_InState = 0x200,
    PK_NumberOfSquadMembers = 0x400,
    PK_Leveling = 0x800,
    PK_NotInCeaseFire = 0x1000,
    PK_SquadType = 0x2000,
    PK_PlayerHeroLevel = 0x4000,
    PK_Weapon = 0x8000,
    PK_NotInBuilding = 0x10000,  // shared with PK_NotInKnockback
    PK_NotInKnockback = 0x10000,
    PK_Energy = 0x20000,
    PK_LocalEntity = 0x40000,
    PK_HeavyWeapon = 0x80000,
    PK_IsWeaponSetup = 0x100000,
    PK_InCombat = 0x200000,
    PK_Health = 0x400000,
    PK_UnitNearby = 0x800000,
    PK_IsInfiltrated = 0x1000000,
    PK_ModifierEnabled = 0x2000000,
    PK_SquadTypeAndUpgrade = 0x4000000,
    PK_WargearTag = 0x8000000,
    PK_SimVar = 0x10000000,
    PK_ConvertTarget = 0x20000000,
    PK_ExecuterType = 0x40000000,
    PK_Achievement = 0x80000000u,
};

struct PrerequisiteKindEntry
{
    const char* templateName;  // full path, "requirements\required_..."
    const char* className;
    uint32_t kind;
};

// Every template name with its kind, in the order the creators are offered an entry.
std::span<const PrerequisiteKindEntry> GetPrerequisiteKindTable();
// The entry of a template name (ignoring case); null for an unknown one.
const PrerequisiteKindEntry* FindPrerequisiteKind(std::string_view templateName);
