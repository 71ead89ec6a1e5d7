/*
 * Turns script calls into reads and changes of the levelling object that a squad or entity
 * carries. A call arrives with its squad, entity or group already converted, OfSquad or OfEntity
 * finds the levelling object, and that object does the work, so no levelling state is kept here.
 * Functions that change something pass SimulationGuard::CheckChange before they touch the object.
 * Level limits and thresholds come from level tables, either the active set or the set picked for
 * one squad. Register has to run on a script state before its scripts can use the names.
 */
#include "game/gamemod/scripting/luamodleveling.h"

#include <algorithm>
#include <cstdint>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/vesk/corvaneparmtraits.h"
#include "game/gamemod/mod/groupmanagerbase.h"
#include "game/gamemod/scripting/gameparmtraits.h"
#include "game/gamemod/scripting/luaconstants.h"
#include "game/gamemod/scripting/scriptargs.h"
#include "game/gamemod/scripting/scriptentity.h"
#include "game/gamemod/scripting/simulationguard.h"
#include "game/gamemod/simulation/actions/core/levelingtarget.h"
#include "game/gamemod/simulation/actions/levelinglookups.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/squadwargearext.h"
#include "game/gamemod/simulation/extensions/wargearext.h"
#include "game/gamemod/simulation/propertybags/levelingbase.h"
#include "game/gamemod/simulation/propertybags/levelxptable.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
// One more than the highest index in kConstants, so the accepted attributes are 0 to 4. A new
// attribute needs both changed, or RequireAttribute refuses it.
constexpr int kAttributeCount = 5;

constexpr LuaConstant kConstants[] = {{"LEVELING_ATTRIB_POINTS_Health", 0},
                                      {"LEVELING_ATTRIB_POINTS_Energy", 1},
                                      {"LEVELING_ATTRIB_POINTS_Melee", 2},
                                      {"LEVELING_ATTRIB_POINTS_Ranged", 3},
                                      {"LEVELING_ATTRIB_POINTS_Offense", 4}};

// Null stands both for no squad and for a squad without levelling, so callers need a single test.
Leveling::LevelingBase* OfSquad(const Squad* squad)
{
    return squad != nullptr ? GetSquadLevelingBase(*squad) : nullptr;
}

Leveling::LevelingBase* OfEntity(const Entity* entity)
{
    return entity != nullptr ? GetEntityLevelingBase(*entity) : nullptr;
}

// Experience a script hands over: finite; false for nothing to do (0 or less).
bool Amount(const char* function, float xp)
{
    // This check precedes the comparison because NaN > 0 is false: a NaN would otherwise pass
    // quietly as nothing to do.
    ScriptArgs::RequireFinite(function, "the experience", xp);
    return xp > 0.0f;
}

// The result points into the active set and is not owned by the caller; it is null while no set is
// active.
const LevelXPTable* ActiveTable()
{
    const LevelXPTableSet* tables = GetActiveLevelingTables();
    return tables != nullptr ? &tables->rows : nullptr;
}

void RewardSquad(Squad* squad, float xp)
{
    SimulationGuard::CheckChange("Leveling_RewardSquadWithExperience");
    Leveling::LevelingBase* leveling = OfSquad(squad);
    // Amount stands first in the condition, so a non-finite xp is an error even for a squad that
    // does not level.
    if (Amount("Leveling_RewardSquadWithExperience", xp) && leveling != nullptr)
    {
        leveling->GrantExperience(xp);
    }
}

void RewardEntity(Entity* entity, float xp)
{
    SimulationGuard::CheckChange("Leveling_RewardEntityWithExperience");
    Leveling::LevelingBase* leveling = OfEntity(entity);
    if (Amount("Leveling_RewardEntityWithExperience", xp) && leveling != nullptr)
    {
        leveling->GrantExperience(xp);
    }
}

void RewardSGroup(SGroupRef group, float xp)
{
    SimulationGuard::CheckChange("Leveling_RewardSGroupWithExperience");
    // Checked once ahead of the loop, so a bad xp is refused before the first squad gets anything,
    // and also when the group is empty.
    if (!Amount("Leveling_RewardSGroupWithExperience", xp))
    {
        return;
    }
    // Each squad is granted the full xp, not a share: 100 for a group of three levelling squads
    // makes 300 in all. Squads without levelling are passed over.
    for (Squad* squad : ScriptEntity::SpawnedSquads(*group.group))
    {
        if (Leveling::LevelingBase* leveling = OfSquad(squad))
        {
            leveling->GrantExperience(xp);
        }
    }
}

// Shared by the single-squad and the group function; the last argument is the script name for
// error messages. It does not call the guard itself, so its callers must do that first.
void SetSquadInitial(Squad* squad, float xp, const char* function)
{
    Leveling::LevelingBase* leveling = OfSquad(squad);
    if (!Amount(function, xp) || leveling == nullptr)
    {
        return;
    }
    // Experience is set before the wargear step, so the default wargear is equipped with the new
    // experience already in place.
    leveling->SetExperience(xp);
    // A squad without the wargear extension still keeps its new experience.
    if (auto* wargear = ExtensionCast<SquadWargearExt*>(squad->GetController()->QI(SEXTID_Wargear)))
    {
        wargear->EquipDefaultWargear();
    }
}

void SetSquadInitialExperience(Squad* squad, float xp)
{
    SimulationGuard::CheckChange("Leveling_SetSquadInitialExperience");
    SetSquadInitial(squad, xp, "Leveling_SetSquadInitialExperience");
}

void SetEntityInitialExperience(Entity* entity, float xp)
{
    SimulationGuard::CheckChange("Leveling_SetEntityInitialExperience");
    Leveling::LevelingBase* leveling = OfEntity(entity);
    if (!Amount("Leveling_SetEntityInitialExperience", xp) || leveling == nullptr)
    {
        return;
    }
    // Same order as for squads, but the entity's wargear is refreshed instead of being put back to
    // the default.
    leveling->SetExperience(xp);
    if (WargearExt* wargear = WargearExt::Of(*entity))
    {
        wargear->RefreshWargear();
    }
}

void SetSGroupInitialExperience(SGroupRef group, float xp)
{
    SimulationGuard::CheckChange("Leveling_SetSGroupInitialExperience");
    for (Squad* squad : ScriptEntity::SpawnedSquads(*group.group))
    {
        SetSquadInitial(squad, xp, "Leveling_SetSGroupInitialExperience");
    }
}

float GetSquadExperience(const Squad* squad)
{
    const Leveling::LevelingBase* leveling = OfSquad(squad);
    return leveling != nullptr ? leveling->GetExperience() : 0.0f;
}

float GetEntityExperience(const Entity* entity)
{
    const Leveling::LevelingBase* leveling = OfEntity(entity);
    return leveling != nullptr ? leveling->GetExperience() : 0.0f;
}

// The id is not looked up, so an unknown blueprint also reads as 0 instead of raising an error.
float GetBaseExperienceForEntityBlueprint(int /*id*/)
{
    return 0.0f;
}

bool SquadSupportsLeveling(const Squad* squad)
{
    return OfSquad(squad) != nullptr;
}

bool EntitySupportsLeveling(const Entity* entity)
{
    const ControllerBase* controller = entity->GetController();
    return controller != nullptr &&
           ExtensionCast<const Leveling::LevelingBase*>(controller->QI(EXTID_Leveling)) != nullptr;
}

// 0 is also the answer for a squad without levelling, so scripts need
// Leveling_SquadSupportsLeveling to tell that apart from a real level 0.
int GetSquadLevel(const Squad* squad)
{
    const Leveling::LevelingBase* leveling = OfSquad(squad);
    return leveling != nullptr ? static_cast<int>(leveling->GetLevel()) : 0;
}

int GetEntityLevel(const Entity* entity)
{
    return static_cast<int>(GetLevel(entity));
}

// The last row's index serves as the highest level. Without active tables the answer is 0, which
// makes SetSquadLevel set level 0 whatever it is asked for.
unsigned GetMaximumLevel()
{
    const LevelXPTable* table = ActiveTable();
    return table != nullptr ? table->GetLastIndex() : 0;
}

void SetSquadLevel(Squad* squad, int level)
{
    SimulationGuard::CheckChange("Leveling_SetSquadLevel");
    if (Leveling::LevelingBase* leveling = OfSquad(squad))
    {
        // Negative levels are raised to 0 before the cast; cast directly, -1 would become
        // 4294967295 and end up as the maximum level. With a maximum of 10, -3 gives 0 and 25
        // gives 10.
        const auto clamped = static_cast<uint32_t>(std::max(level, 0));
        SetLevelingLevel(std::min(clamped, GetMaximumLevel()), *leveling);
    }
}

void SetEntityLevel(Entity* entity, unsigned level)
{
    SimulationGuard::CheckChange("Leveling_SetEntityLevel");
    if (Leveling::LevelingBase* leveling = OfEntity(entity))
    {
        // The cap is the levelling object's own maximum, not the last row of the active table that
        // SetSquadLevel uses.
        SetLevelingLevel(std::min<uint32_t>(level, leveling->GetMaxLevel()), *leveling);
    }
}

float GetRequiredXPForLevel(unsigned level)
{
    const LevelXPTable* table = ActiveTable();
    return table != nullptr ? table->GetRow(level).requiredXP : 0.0f;
}

float GetExperienceModifierForLevel(const Squad* squad, unsigned level)
{
    // Reads the set picked for this squad, while GetRequiredXPForLevel reads the active set, so
    // the two answers may come from different tables.
    const LevelXPTableSet* tables = GetLevelingTablesForSquad(squad);
    return tables != nullptr ? tables->rows.GetRow(level).xpAwardModifier : 0.0f;
}

unsigned GetAvailableAttributePoints(const Squad* squad)
{
    const Leveling::LevelingBase* leveling = OfSquad(squad);
    // A negative balance reads as 0; the max has to come before the cast, which would turn -1 into
    // a huge count.
    return leveling != nullptr
               ? static_cast<unsigned>(std::max(leveling->GetAvailableDiscretionaryPoints(), 0))
               : 0;
}

// Raises a script error for an index outside 0 to 4, so callers can cast the attribute to unsigned
// afterwards.
void RequireAttribute(int attribute)
{
    if (attribute < 0 || attribute >= kAttributeCount)
    {
        ThrowLuaBindingException("Points not awarded. Attribute Type is out of range!");
    }
}

void ModifySquadAttribute(Squad* squad, int attribute, int points)
{
    SimulationGuard::CheckChange("Leveling_ModifySquadAttribute");
    RequireAttribute(attribute);
    Leveling::LevelingBase* leveling = OfSquad(squad);
    if (leveling == nullptr)
    {
        ThrowLuaBindingException("Points not awarded. Squad does not support leveling!");
    }
    // Spending is capped at what is left: a request for 5 with 3 available spends 3. A negative
    // balance counts as 0.
    const int32_t available = std::max(leveling->GetAvailableDiscretionaryPoints(), 0);
    leveling->SpendDiscretionaryPoints(static_cast<uint32_t>(attribute),
                                       std::min(points, available));
}

void ModifySquadBonusAttribute(Squad* squad, int attribute, int points)
{
    SimulationGuard::CheckChange("Leveling_ModifySquadBonusAttribute");
    RequireAttribute(attribute);
    Leveling::LevelingBase* leveling = OfSquad(squad);
    if (leveling == nullptr)
    {
        ThrowLuaBindingException("Bonus Points not awarded. Squad does not support leveling!");
    }
    // Unlike ModifySquadAttribute, this path does not consult the available points, so the number
    // goes through uncapped.
    leveling->AddBonusAttributePoints(static_cast<uint32_t>(attribute), points);
}

void AddAdditionalDiscretionaryPoints(Squad* squad, int points)
{
    SimulationGuard::CheckChange("Leveling_AddAdditionalDiscretionaryPoints");
    Leveling::LevelingBase* leveling = OfSquad(squad);
    if (leveling == nullptr)
    {
        ThrowLuaBindingException(
            "Additional Discretionary Points not added. Squad does not support leveling!");
    }
    leveling->AddAdditionalDiscretionaryPoints(points);
}
}  // namespace

bool LuaModLeveling::Register(Velloc& state)
{
    // The parameter is auto so that Bind receives each function with its exact signature.
    auto bind = [&](const char* name, auto function)
    { StoreLuaBindingObj(state, LuaBinding::Bind(state, name, function)); };
    bind("Leveling_RewardSquadWithExperience", &RewardSquad);
    bind("Leveling_RewardEntityWithExperience", &RewardEntity);
    bind("Leveling_RewardSGroupWithExperience", &RewardSGroup);
    bind("Leveling_SetSquadInitialExperience", &SetSquadInitialExperience);
    bind("Leveling_SetEntityInitialExperience", &SetEntityInitialExperience);
    bind("Leveling_SetSGroupInitialExperience", &SetSGroupInitialExperience);
    bind("Leveling_GetSquadExperience", &GetSquadExperience);
    bind("Leveling_GetEntityExperience", &GetEntityExperience);
    bind("Leveling_GetBaseExperienceForEntityBlueprint", &GetBaseExperienceForEntityBlueprint);
    bind("Leveling_SquadSupportsLeveling", &SquadSupportsLeveling);
    bind("Leveling_EntitySupportsLeveling", &EntitySupportsLeveling);
    bind("Leveling_GetSquadLevel", &GetSquadLevel);
    bind("Leveling_GetEntityLevel", &GetEntityLevel);
    bind("Leveling_SetSquadLevel", &SetSquadLevel);
    bind("Leveling_SetEntityLevel", &SetEntityLevel);
    bind("Leveling_GetMaximumLevel", &GetMaximumLevel);
    bind("Leveling_GetLevelInfoRequiredXPForLevel", &GetRequiredXPForLevel);
    bind("Leveling_GetLevelInfoExperienceModifierForLevel", &GetExperienceModifierForLevel);
    bind("Leveling_GetAvailableAttributePoints", &GetAvailableAttributePoints);
    bind("Leveling_ModifySquadAttribute", &ModifySquadAttribute);
    bind("Leveling_ModifySquadBonusAttribute", &ModifySquadBonusAttribute);
    bind("Leveling_AddAdditionalDiscretionaryPoints", &AddAdditionalDiscretionaryPoints);
    SetLuaConstants(state, kConstants);
    return true;
}
