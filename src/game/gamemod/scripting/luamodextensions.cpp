/*
 * Lets scripts steer posture and combat overrides on units, ask which extensions a unit carries
 * and look up family names. The posture calls for an entity, a squad or a group all become a list
 * of entities that goes through Suggest or ClearSuggestion. The combat overrides take a group and
 * reach its members through ForEachCombat. These changing calls pass SimulationGuard first, while
 * the extension and family queries read without it. Nothing is stored between calls: the state
 * lives in the extensions and in FamilyManager. The two Register methods publish the constants and
 * bind the functions under their script names.
 */
#include "game/gamemod/scripting/luamodextensions.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "engine/corvane/controller/extension.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/vesk/corvaneparmtraits.h"
#include "game/gamemod/mod/groupmanagerbase.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/vesk.h"
#include "game/gamemod/scripting/gameparmtraits.h"
#include "game/gamemod/scripting/luaconstants.h"
#include "game/gamemod/scripting/scriptargs.h"
#include "game/gamemod/scripting/scriptentity.h"
#include "game/gamemod/scripting/scriptworld.h"
#include "game/gamemod/scripting/simulationguard.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/extensions/postureext.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
// Exclusive bound for entity extension ids: 44 is the last one passed on to a controller. Scripts
// see the same limit as ENTITY_MAXEXTENSIONS, written as a separate literal in
// kExtensionConstants, so the two must change together.
constexpr unsigned long kEntityExtensions = 45;
// The same kind of bound for squads, paired with SQUAD_MAXEXTENSIONS.
constexpr unsigned long kSquadExtensions = 20;

// ---- the entities a call acts on ----

std::vector<Entity*> SpawnedOfGroup(const SGroupRef& group)
{
    // Built afresh for each call, so the list follows the group's membership at that moment and
    // the pointers are not kept afterwards.
    std::vector<Entity*> entities;
    for (uint32_t id : group.group->GetMemberIDs())
    {
        // A group stores ids, not pointers. An id that gives no squad is skipped, so a group may
        // yield an empty list, which callers treat as nothing to do.
        if (const Squad* squad = ScriptWorld().GetSquadFromID(id))
        {
            for (Entity* member : ScriptEntity::SquadMembers(*squad, true))
            {
                entities.push_back(member);
            }
        }
    }
    return entities;
}
// Ext and id must belong together, as PostureExt does with EXTID_Posture; the template cannot
// check the pairing. Callers test the result for null, which lets a group mix units with and
// without the extension.
template <typename Ext>
Ext* ExtOf(const Entity& entity, int32_t id)
{
    return entity.GetController() != nullptr ? ExtensionCast<Ext*>(entity.GetController()->QI(id))
                                             : nullptr;
}

// ---- postures ----

void Suggest(const std::vector<Entity*>& entities, uint32_t posture, float seconds,
             const char* function)
{
    // Checked before the arguments, so the guard also applies to a call that would change nothing,
    // such as one with posture 3 or an empty list.
    SimulationGuard::CheckChange(function);
    ScriptArgs::RequireFinite(function, "the duration", seconds);
    // The value is unsigned, so one upper test is enough. A posture of 3 or more returns quietly,
    // in contrast to the duration check above it.
    if (posture > 2)
    {
        return;
    }
    for (Entity* entity : entities)
    {
        if (PostureExt* ext = ExtOf<PostureExt>(*entity, EXTID_Posture))
        {
            ext->SuggestPosture(posture, seconds);
        }
    }
}
void ClearSuggestion(const std::vector<Entity*>& entities, const char* function)
{
    // The list is handed over whole instead of being walked here, so choosing which entities have
    // a suggestion to clear is left to ClearGroupPostureSuggestion.
    SimulationGuard::CheckChange(function);
    ClearGroupPostureSuggestion(entities);
}
void EntitySuggestPosture(Entity* entity, unsigned posture, float seconds)
{
    // One entity becomes a list of one, which keeps the checks identical to those of the squad and
    // group forms. The name is passed along for the guard and for error messages.
    Suggest({entity}, posture, seconds, "Entity_SuggestPosture");
}
void SquadSuggestPosture(Squad* squad, unsigned posture, float seconds)
{
    Suggest(ScriptEntity::SquadMembers(*squad, true), posture, seconds, "Squad_SuggestPosture");
}
void GroupSuggestPosture(SGroupRef group, unsigned posture, float seconds)
{
    Suggest(SpawnedOfGroup(group), posture, seconds, "SGroup_SuggestPosture");
}
void EntityClearPostureSuggestion(Entity* entity)
{
    ClearSuggestion({entity}, "Entity_ClearPostureSuggestion");
}
void SquadClearPostureSuggestion(Squad* squad)
{
    ClearSuggestion(ScriptEntity::SquadMembers(*squad, true), "Squad_ClearPostureSuggestion");
}
void GroupClearPostureSuggestion(SGroupRef group)
{
    ClearSuggestion(SpawnedOfGroup(group), "SGroup_ClearPostureSuggestion");
}

// ---- combat overrides ----

template <typename Set>
void ForEachCombat(const SGroupRef& group, const char* function, const Set& set)
{
    // The guard runs before the group is resolved. After that, set is called once per listed
    // entity that has a combat extension; the others are passed over.
    SimulationGuard::CheckChange(function);
    for (Entity* entity : SpawnedOfGroup(group))
    {
        if (CombatExt* combat = ExtOf<CombatExt>(*entity, EXTID_Combat))
        {
            set(*combat);
        }
    }
}
float Chance(const char* function, float chance)
{
    // Must come before the clamp: std::clamp would let a NaN through, since its comparisons are
    // all false. A chance of 1.5 becomes 1 and -0.5 becomes 0, so a script cannot reach the -1
    // that the Clear calls store.
    ScriptArgs::RequireFinite(function, "the chance", chance);
    return std::clamp(chance, 0.0f, 1.0f);
}
void SetSpecialAttackChanceOverride(SGroupRef group, float chance)
{
    // Limited once, before the loop, so the whole group gets the same value.
    const float kept = Chance("SGroup_SetSpecialAttackChanceOverride", chance);
    ForEachCombat(group, "SGroup_SetSpecialAttackChanceOverride",
                  [kept](CombatExt& combat) { combat.SetSpecialAttackChanceOverride(kept); });
}
void ClearSpecialAttackChanceOverride(SGroupRef group)
{
    // -1 lies outside the 0..1 range that Chance returns, so it cannot be confused with a chance
    // of 0 set by a script.
    ForEachCombat(group, "SGroup_ClearSpecialAttackChanceOverride",
                  [](CombatExt& combat) { combat.SetSpecialAttackChanceOverride(-1.0f); });
}
void SetSyncKillChanceOverride(SGroupRef group, float chance)
{
    const float kept = Chance("SGroup_SetSyncKillChanceOverride", chance);
    ForEachCombat(group, "SGroup_SetSyncKillChanceOverride",
                  [kept](CombatExt& combat) { combat.SetSyncKillChanceOverride(kept); });
}
void ClearSyncKillChanceOverride(SGroupRef group)
{
    ForEachCombat(group, "SGroup_ClearSyncKillChanceOverride",
                  [](CombatExt& combat) { combat.SetSyncKillChanceOverride(-1.0f); });
}
// Index 0 is the empty name, 1 to 30 "sk_id_01" to "sk_id_30".
int32_t FindSyncKillID(std::string_view id)
{
    // Returns the number in the name, with 0 standing for no match. The comparison is exact and
    // the number is padded to two digits: "sk_id_07" gives 7, while "sk_id_7" and "sk_id_31" give
    // 0.
    for (int32_t i = 1; i <= 30; ++i)
    {
        // The longest name has 8 characters and a terminator, so 16 bytes are enough; a longer
        // prefix or a wider number needs this checked again.
        char name[16];
        std::snprintf(name, sizeof(name), "sk_id_%02d", i);
        if (id == name)
        {
            return i;
        }
    }
    return 0;
}
void ClearSyncKillIDOverride(SGroupRef group)
{
    ForEachCombat(group, "SGroup_ClearSyncKillIDOverride",
                  [](CombatExt& combat) { combat.SetSyncKillIdOverride(0); });
}
void SetSyncKillIDOverride(SGroupRef group, const char* id)
{
    // Needed here although ForEachCombat checks too: the branch for an unknown id reports an error
    // before it gets that far.
    SimulationGuard::CheckChange("SGroup_SetSyncKillIDOverride");
    // A null pointer is replaced first, because building a string_view from null is undefined.
    const int32_t index = FindSyncKillID(id != nullptr ? id : "");
    if (index == 0)
    {
        // Reporting depends on a Vesk being present; the clearing below does not.
        if (Vesk* vesk = ScriptWorld().GetVesk())
        {
            const std::string text = "SGroup_SetSyncKillIDOverride: override " +
                                     std::string(id != nullptr ? id : "") +
                                     " is not a valid override";
            // The text contains the script's own id, so it goes in as an argument of "%s". Used as
            // the format itself, a percent sign in the id would be read as a conversion.
            vesk->LogMessage(Vesk::kLogPlain, "%s", text.c_str());
            vesk->FatalError(text);
        }
        // An unknown id removes an earlier override instead of leaving it in force.
        ClearSyncKillIDOverride(group);
        return;
    }
    ForEachCombat(group, "SGroup_SetSyncKillIDOverride",
                  [index](CombatExt& combat) { combat.SetSyncKillIdOverride(index); });
}

// ---- extension queries ----

const Extension* EntityExtension(const Entity& entity, unsigned long id)
{
    // The bound is tested on the unsigned value before the cast to int32_t, so a huge id cannot
    // turn into a negative or valid one. An id of 45 gives null without asking the controller.
    return id < kEntityExtensions && entity.GetController() != nullptr
               ? entity.GetController()->QI(static_cast<int32_t>(id))
               : nullptr;
}
const Extension* SquadExtension(const Squad& squad, unsigned long id)
{
    return id < kSquadExtensions && squad.GetController() != nullptr
               ? squad.GetController()->QI(static_cast<int32_t>(id))
               : nullptr;
}
bool EntityExtensionEnabled(const Entity* entity, unsigned long id)
{
    // True means that the extension is present, even if its execution is switched off;
    // EntityExtensionExecuting tells the two apart.
    return EntityExtension(*entity, id) != nullptr;
}
bool EntityExtensionExecuting(const Entity* entity, unsigned long id)
{
    // The first test also proves that the controller exists and the id is in range, which the
    // second relies on, so the order must stay.
    return EntityExtension(*entity, id) != nullptr &&
           entity->GetController()->IsExtensionExecuteEnabled(static_cast<int32_t>(id));
}
const char* EntityExtensionName(const Entity* entity, unsigned long id)
{
    const Extension* extension = EntityExtension(*entity, id);
    return extension != nullptr ? extension->GetName() : nullptr;
}
bool SquadExtensionEnabled(const Squad* squad, unsigned long id)
{
    return SquadExtension(*squad, id) != nullptr;
}
const char* SquadExtensionName(const Squad* squad, unsigned long id)
{
    const Extension* extension = SquadExtension(*squad, id);
    return extension != nullptr ? extension->GetName() : nullptr;
}

// The knock-back values are names for scripts; no function bound here reads them.
const LuaConstant kExtensionConstants[] = {
    {"All_Knockback", -1},        {"Ability_Knockback", 0},      {"Weapon_Knockback", 1},
    {"Domino_Knockback", 2},      {"Light_Weapon_Knockback", 3}, {"Medium_Weapon_Knockback", 4},
    {"ENTITY_MAXEXTENSIONS", 45}, {"SQUAD_MAXEXTENSIONS", 20},
};

// ---- family manager ----

constexpr int kFamilyTypes = FamilyManager::kPredefinedCount;

// The gate for the calls that take a family type. It relies on ThrowLuaBindingException not
// returning, as the manager is used right after the null test. Callers return c_str() pointers out
// of the table, so it must outlive their conversion to Lua.
const FamilyTable& RequireFamily(int type, const char* function)
{
    const FamilyManager* families = FamilyManager::Instance();
    if (families == nullptr)
    {
        ThrowLuaBindingException("%s: the family tables are not loaded", function);
    }
    // Both limits matter: a type must be one of the predefined families and also be among those
    // loaded.
    if (type < 0 || type >= kFamilyTypes || static_cast<size_t>(type) >= families->GetFamilyCount())
    {
        ThrowLuaBindingException("Asked for family type out of range in %s", function);
    }
    return families->GetFamily(static_cast<size_t>(type));
}
int GetFamilyTypeIndex(const char* name)
{
    if (name == nullptr)
    {
        ThrowLuaBindingException("Empty familyName in FamilyManager_GetFamilyTypeIndex");
    }
    const FamilyManager* families = FamilyManager::Instance();
    // Without loaded tables this answers kFamilyTypes, the same as for an unknown name, whereas
    // the calls that go through RequireFamily raise an error.
    return families != nullptr ? families->FindFamilyIndex(name) : kFamilyTypes;
}
const char* GetFamilyTypeName(int type)
{
    return RequireFamily(type, "FamilyManager_GetFamilyTypeName").familyName.c_str();
}
unsigned long GetFamilyIndex(int type, const char* name)
{
    if (name == nullptr)
    {
        ThrowLuaBindingException("Empty name in FamilyManager_GetFamilyIndex");
    }
    const int32_t index =
        FindFamilyTypeIndex(RequireFamily(type, "FamilyManager_GetFamilyIndex"), name);
    // Written out instead of casting -1, which would give a larger number where unsigned long has
    // 64 bits and no longer equal INVALID_FAMILYID.
    return index >= 0 ? static_cast<unsigned long>(index) : 0xFFFFFFFFu;
}
const char* GetFamilyName(int type, unsigned long index)
{
    const FamilyTable& family = RequireFamily(type, "FamilyManager_GetFamilyName");
    // Indices start at 0: with three names, 2 is the last and 3 gives the placeholder.
    // INVALID_FAMILYID from a failed GetFamilyIndex can therefore be passed in without an error.
    return index < family.typeNames.size() ? family.typeNames[index].c_str()
                                           : "undefined_family_id";
}
unsigned long GetFamilyCount(int type)
{
    return RequireFamily(type, "FamilyManager_GetFamilyCount").typeNames.size();
}

// The numbers are positions in FamilyManager's tables and must follow their order. TYP_Count has
// to equal kFamilyTypes, since scripts compare it with the result of GetFamilyTypeIndex.
const LuaConstant kFamilyConstants[] = {
    {"TYP_Modifier", 0},
    {"TYP_Cover", 1},
    {"TYP_ConstructionMenu", 2},
    {"TYP_Holdable", 3},
    {"TYP_UnitType", 4},
    {"TYP_WeaponAnimationState", 5},
    {"TYP_ProjectileCollision", 6},
    {"TYP_Camouflage", 7},
    {"TYP_SuperAbilityType", 8},
    {"TYP_SharedTimer", 9},
    {"TYP_AttentionType", 10},
    {"TYP_Armour", 11},
    {"TYP_ExtremeKill", 12},
    {"TYP_SquadType", 13},
    {"TYP_WargearTag", 14},
    {"TYP_SimVariable", 15},
    {"TYP_Count", 17},
};
}  // namespace

bool LuaModExtensions::Register(Velloc& state)
{
    SetLuaConstants(state, kExtensionConstants);
    // The function parameter is auto because the bound functions differ in signature, and Bind
    // needs the exact type.
    const auto bind = [&](const char* name, auto function)
    { StoreLuaBindingObj(state, LuaBinding::Bind(state, name, function)); };
    bind("Entity_SuggestPosture", &EntitySuggestPosture);
    bind("Squad_SuggestPosture", &SquadSuggestPosture);
    bind("SGroup_SuggestPosture", &GroupSuggestPosture);
    bind("Entity_ClearPostureSuggestion", &EntityClearPostureSuggestion);
    bind("Squad_ClearPostureSuggestion", &SquadClearPostureSuggestion);
    bind("SGroup_ClearPostureSuggestion", &GroupClearPostureSuggestion);
    bind("SGroup_SetSpecialAttackChanceOverride", &SetSpecialAttackChanceOverride);
    bind("SGroup_ClearSpecialAttackChanceOverride", &ClearSpecialAttackChanceOverride);
    bind("SGroup_SetSyncKillChanceOverride", &SetSyncKillChanceOverride);
    bind("SGroup_ClearSyncKillChanceOverride", &ClearSyncKillChanceOverride);
    bind("SGroup_SetSyncKillIDOverride", &SetSyncKillIDOverride);
    bind("SGroup_ClearSyncKillIDOverride", &ClearSyncKillIDOverride);
    bind("Entity_ExtensionEnabled", &EntityExtensionEnabled);
    bind("Entity_ExtensionExecuting", &EntityExtensionExecuting);
    bind("Entity_ExtensionName", &EntityExtensionName);
    bind("Squad_ExtensionEnabled", &SquadExtensionEnabled);
    bind("Squad_ExtensionName", &SquadExtensionName);
    return true;
}

bool LuaFamilyManager::Register(Velloc& state)
{
    SetLuaConstants(state, kFamilyConstants);
    // Must stay equal to the value GetFamilyIndex returns for an absent name. It is written as a
    // double, which holds it exactly, while a signed 32-bit integer could not.
    state.SetNumber("INVALID_FAMILYID", 4294967295.0);
    const auto bind = [&](const char* name, auto function)
    { StoreLuaBindingObj(state, LuaBinding::Bind(state, name, function)); };
    bind("FamilyManager_GetFamilyTypeIndex", &GetFamilyTypeIndex);
    bind("FamilyManager_GetFamilyTypeName", &GetFamilyTypeName);
    bind("FamilyManager_GetFamilyIndex", &GetFamilyIndex);
    bind("FamilyManager_GetFamilyName", &GetFamilyName);
    bind("FamilyManager_GetFamilyCount", &GetFamilyCount);
    return true;
}
