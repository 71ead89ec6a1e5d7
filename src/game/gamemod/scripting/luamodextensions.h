#pragma once

// The library "modextensions": posture suggestions, special-attack and sync-kill overrides,
// and which runtime extensions an entity or squad carries.
//   Entity_SuggestPosture(e, posture 0..2, seconds), Squad_SuggestPosture, SGroup_SuggestPosture
//     (a larger posture does nothing); Entity/Squad/SGroup_ClearPostureSuggestion
//   SGroup_SetSpecialAttackChanceOverride(g, chance) / SGroup_SetSyncKillChanceOverride(g,
//     chance) (limited to 0..1), their Clear forms (-1: none),
//   SGroup_SetSyncKillIDOverride(g, "sk_id_01".."sk_id_30") (another id is logged and clears
//     the overrides), SGroup_ClearSyncKillIDOverride(g)
//   Entity_ExtensionEnabled(e, id), Entity_ExtensionExecuting(e, id), Entity_ExtensionName(e,
//     id) (nil without it), Squad_ExtensionEnabled(squad, id), Squad_ExtensionName(squad, id)
// The squad and group forms act on the spawned members of the spawned squads. Constants:
// the knock-back kinds and ENTITY_MAXEXTENSIONS, SQUAD_MAXEXTENSIONS.
//
// The library "familymanager": the family type-name tables.
//   FamilyManager_GetFamilyTypeIndex(name) (TYP_Count when none), FamilyManager_GetFamilyTypeName
//   (type), FamilyManager_GetFamilyIndex(type, name) (INVALID_FAMILYID when absent),
//   FamilyManager_GetFamilyName(type, index) ("undefined_family_id" past the end),
//   FamilyManager_GetFamilyCount(type); a type outside 0..16 is a script error. Constants TYP_.

#include "engine/velloc/lualibrary.h"

class LuaModExtensions : public LuaLibrary
{
public:
    static constexpr const char* kName = "modextensions";
    bool Register(Velloc& state) override;
};

class LuaFamilyManager : public LuaLibrary
{
public:
    static constexpr const char* kName = "familymanager";
    bool Register(Velloc& state) override;
};
