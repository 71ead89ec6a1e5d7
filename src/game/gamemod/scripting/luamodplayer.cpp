/*
 * Lets scripts read and change a player: resources, population, availabilities, upgrades, slot
 * items, visibility, lock-out zones and team colours. Calls arrive with the player already
 * converted, and state lives in ModPlayer, the world, the match set-up or the script groups, not
 * here. Functions that change the simulation go through SimulationGuard::CheckChange before the
 * change. Lists of entities and squads are rebuilt by scanning the world on each call, and the
 * group functions copy the ids into one named group per player, which the next such call empties
 * and refills.
 */
#include "game/gamemod/scripting/luamodplayer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/vesk/corvaneparmtraits.h"
#include "engine/velloc/luabinding.h"
#include "engine/velloc/luax.h"
#include "game/gamemod/mod/groupmanagerbase.h"
#include "game/gamemod/mod/markermanager.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/teamcolourmanager.h"
#include "game/gamemod/mod/vesk.h"
#include "game/gamemod/mod/visibilityhelpers.h"
#include "game/gamemod/scripting/gameparmtraits.h"
#include "game/gamemod/scripting/modparmtraits.h"
#include "game/gamemod/scripting/scriptslotitems.h"
#include "game/gamemod/scripting/scriptworld.h"
#include "game/gamemod/scripting/simulationguard.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/propertybags/strategicpointextinfo.h"
#include "game/gamemod/simulation/propertybags/upgradebag.h"
#include "game/gamemod/simulation/queries/unitclassifiers.h"
#include "game/gamemod/simulation/upgrades/upgradecontainer.h"
#include "shared/velloc/binding/locstringparmtraits.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
constexpr int32_t kKillLost = 1;

ModPlayer* FromId(unsigned long id)
{
    // An unknown id and a player that is not a ModPlayer both end as null here and raise the same
    // error, so the function never returns null.
    auto* player =
        dynamic_cast<ModPlayer*>(ScriptWorld().GetPlayerFromID(static_cast<uint32_t>(id)));
    if (player == nullptr)
    {
        ThrowLuaBindingException("player with id %d not found", static_cast<int>(id));
    }
    return player;
}

int GetID(const ModPlayer* player)
{
    return static_cast<int>(player->GetID());
}

bool IsAlive(const ModPlayer* player)
{
    return !player->IsKilled();
}

void Kill(ModPlayer* player)
{
    SimulationGuard::CheckChange("Player_Kill");
    // Killing a player twice is harmless to scripts: the second call does nothing and raises no
    // error.
    if (!player->IsKilled())
    {
        player->KillPlayer(kKillLost);
    }
}

int GetTeam(const ModPlayer* player)
{
    return static_cast<int>(ScriptWorld().GetAlliance().GetGameTeamID(player->GetID()));
}

int GetRelationship(const ModPlayer* a, ModPlayer* b)
{
    // The alliance's value goes out as a plain number. Register sets the R_ globals for scripts by
    // hand, so a change to the numbering has to be repeated there.
    return static_cast<int>(
        ScriptWorld().GetAlliance().GetRelationshipByID(a->GetID(), b->GetID()));
}

// The player's entities (squad members included) in id order.
std::vector<Entity*> EntitiesOf(const Player& player)
{
    std::vector<Entity*> entities;
    // Scans the whole world on each call. The id order matters to callers: GetEntityName takes an
    // index into this list, and GetHero adds squads in this order.
    for (Entity* entity : ScriptWorld().GetEntitiesInIdOrder())
    {
        if (entity->GetOwnerID() == player.GetID())
        {
            entities.push_back(entity);
        }
    }
    return entities;
}

// Squad counterpart of EntitiesOf, with the same full scan and id order.
std::vector<Squad*> SquadsOf(const Player& player)
{
    std::vector<Squad*> squads;
    for (Squad* squad : ScriptWorld().GetSquadsInIdOrder())
    {
        if (squad->GetOwnerID() == player.GetID())
        {
            squads.push_back(squad);
        }
    }
    return squads;
}

// Counts squad members one by one, unlike GetEntities, which leaves them out. A player with two
// buildings and one squad of three gets 5 here and a group of 2 there.
int GetEntityCount(const ModPlayer* player)
{
    return static_cast<int>(EntitiesOf(*player).size());
}

// Only the pointer is compared with the world's list; the player itself is not read here.
bool IsValid(const ModPlayer* player)
{
    const ModWorld& world = ScriptWorld();
    for (size_t i = 0; i < world.GetPlayerCount(); ++i)
    {
        if (world.GetPlayerAt(i) == player)
        {
            return true;
        }
    }
    return false;
}

int GetSquadCount(const ModPlayer* player)
{
    return static_cast<int>(SquadsOf(*player).size());
}

// Adds up the members of the player's squads, so entities outside a squad do not count. Squads of
// 3 and 5 members give 8, where GetSquadCount gives 2.
int GetUnitCount(const ModPlayer* player)
{
    size_t count = 0;
    for (const Squad* squad : SquadsOf(*player))
    {
        count += squad->GetMemberCount();
    }
    return static_cast<int>(count);
}

// The player's own group of that name pattern: found or made, then emptied.
GMGroupBase& PlayerGroup(GroupManagerBase& manager, const char* pattern, const Player& player)
{
    // Functions that look like plain reads, such as Player_GetSquads, end up here and rewrite a
    // group, so they need the same permission as a change.
    SimulationGuard::CheckChange("a player group function");
    // The %d is replaced as text, not by a format call: for player id 1000, __Player%dSquads
    // becomes __Player1000Squads. The pattern must contain %d, otherwise find returns npos and
    // replace throws.
    const std::string name = std::string(pattern).replace(std::string(pattern).find("%d"), 2,
                                                          std::to_string(player.GetID()));
    GMGroupBase* group = manager.FindGroup(name);
    if (group == nullptr)
    {
        group = manager.CreateGroup(name);
    }
    // The group is reused, so a script still holding the result of an earlier call sees it emptied
    // and refilled. A script that needs the old contents has to copy them first.
    group->Clear();
    return *group;
}

// Raises a script error when the world has no scripting system, so the returned reference can be
// used without a test.
Vesk& CurrentVesk()
{
    if (ScriptWorld().GetVesk() == nullptr)
    {
        ThrowLuaBindingException("No scripting system");
    }
    return *ScriptWorld().GetVesk();
}

SGroupRef GetSquads(const ModPlayer* player)
{
    GMGroupBase& group = PlayerGroup(CurrentVesk().GetSGroupManager(), "__Player%dSquads", *player);
    // The group stores squad ids, not pointers.
    for (const Squad* squad : SquadsOf(*player))
    {
        group.Add(squad->GetID());
    }
    return SGroupRef{&group};
}

// The squads of its hero entities, in entity id order (each squad once).
SGroupRef GetHero(const ModPlayer* player)
{
    GMGroupBase& group = PlayerGroup(CurrentVesk().GetSGroupManager(), "__Player%dHero", *player);
    for (const Entity* entity : EntitiesOf(*player))
    {
        // Heroes outside a squad are left out because the group holds squad ids. Two heroes in one
        // squad add the same id twice, so the single entry depends on the group dropping
        // duplicates.
        if (entity->GetSquadID() != Squad::InvalidID && IsHeroEntity(entity))
        {
            group.Add(entity->GetSquadID());
        }
    }
    return SGroupRef{&group};
}

// Its entities that belong to no squad.
EGroupRef GetEntities(ModPlayer* player)
{
    GMGroupBase& group =
        PlayerGroup(CurrentVesk().GetEGroupManager(), "__Player%dEntities", *player);
    for (const Entity* entity : EntitiesOf(*player))
    {
        if (entity->GetSquadID() == Squad::InvalidID)
        {
            group.Add(entity->GetID());
        }
    }
    return EGroupRef{&group};
}

// The text belongs to the race blueprint, not to the caller. A missing race is an error here,
// whereas GetRace answers with a number.
const char* GetRaceName(const ModPlayer* player)
{
    const RaceBlueprint* race = player->GetRaceBlueprint();
    if (race == nullptr)
    {
        ThrowLuaBindingException("Player %d has no race", static_cast<int>(player->GetID()));
    }
    return race->name.c_str();
}

// Reads -1 when there is no match set-up, so -1 must not be used as an index.
int GetRace(const ModPlayer* player)
{
    const ModSetup* setup = ModSetup::Instance();
    return setup != nullptr ? setup->GetRaceIndex(player->GetRaceID()) : -1;
}

const char* GetEntityName(const ModPlayer* player, int index)
{
    // A negative index yields this fixed text, while an index past the end is an error. Indices
    // count from 0 in entity id order: with 4 entities, 0 to 3 are valid and 4 raises the error.
    if (index < 0)
    {
        return "NULL Entity";
    }
    const std::vector<Entity*> entities = EntitiesOf(*player);
    if (static_cast<size_t>(index) >= entities.size())
    {
        ThrowLuaBindingException("Invalid Entity index when trying to get name");
    }
    const PropertyBagGroup* blueprint = entities[static_cast<size_t>(index)]->GetBlueprint();
    return blueprint != nullptr ? blueprint->GetFilename().c_str() : "";
}

// Resource indices are 0..3 (requisition, power, population, grakka); any other one is an error.
size_t CheckResource(int resource, const char* text)
{
    if (resource < 0 || resource > 3)
    {
        // The text goes through %s so that a percent sign in it is printed and not read as a
        // format.
        ThrowLuaBindingException("%s", text);
    }
    return static_cast<size_t>(resource);
}

float GetResource(const ModPlayer* player, int resource)
{
    return player->GetResources()[CheckResource(resource, "Invalid resourceType")];
}

float GetResourceRate(const ModPlayer* player, int resource)
{
    // The last income is multiplied by 10, so an income of 0.5 reads as a rate of 5.
    return player->GetLastIncome()[CheckResource(resource, "Invalid resourceType")] * 10.0f;
}

// By the difference, through the income and spending paths (team pool, caps, observers).
void SetResource(ModPlayer* player, int resource, float amount)
{
    const size_t index = CheckResource(resource, "Invalid resourceType");
    SimulationGuard::CheckChange("Player_SetResource");
    // Rejected before any comparison: a NaN is neither equal to nor greater than the current
    // amount and would fall through to the subtraction.
    if (!std::isfinite(amount))
    {
        ThrowLuaBindingException("Player_SetResource: the amount is not finite");
    }
    const float current = player->GetResources()[index];
    // An unchanged amount returns early, so neither the income nor the spending path is entered
    // with a zero difference.
    if (amount == current)
    {
        return;
    }
    // Starts at zero for every kind, so only the chosen resource moves. From 100, a request for
    // 250 adds 150 and a request for 40 subtracts 60.
    ResourceAmount difference{};
    if (amount > current)
    {
        difference[index] = amount - current;
        player->AddResources(ModPlayer::RK_Plain, difference);
    }
    else
    {
        difference[index] = current - amount;
        player->SubtractResources(difference);
    }
}

// Entities without a blueprint or without strategic point data are skipped. The flag splits the
// rest in two, so a victory point is not counted as a strategic point and the total is the sum of
// both functions.
int CountPoints(const ModPlayer* player, bool victoryPoints)
{
    int count = 0;
    for (const Entity* entity : EntitiesOf(*player))
    {
        const StrategicPointExtInfo* point =
            entity->GetBlueprint() != nullptr ? QueryStrategicPointExtInfo(*entity->GetBlueprint())
                                              : nullptr;
        if (point != nullptr && point->isVictoryPoint == victoryPoints)
        {
            ++count;
        }
    }
    return count;
}

int GetNumStrategicPoints(const ModPlayer* player)
{
    return CountPoints(player, false);
}

int GetNumVictoryPoints(const ModPlayer* player)
{
    return CountPoints(player, true);
}

bool CanSeeEntity(const ModPlayer* player, Entity* entity)
{
    return IsEntityVisibleToPlayer(player, entity, true, false);
}

bool CanSeeSquad(const ModPlayer* player, Squad* squad, bool any)
{
    // The helper's flag is the opposite of the script's argument: any = true is passed on as
    // false.
    return IsSquadVisibleToPlayer(player, squad, !any, true);
}

bool CanSeePosition(const ModPlayer* player, Math::Vector3f position)
{
    const PlayerFOW& fow = player->GetFOW();
    // Without a fog-of-war grid each position counts as visible. The grid test must come first so
    // that the position is looked up only when there is one.
    return fow.GetGrid() == nullptr || fow.IsPositionVisible(position);
}

// Picks one half of a population pair: 0, published as CT_Personnel, or 1, CT_Vehicle. Other
// values are script errors, and the current and the maximum population share this check.
int Population(const PopulationPair& pair, int capType)
{
    if (capType != 0 && capType != 1)
    {
        ThrowLuaBindingException("Invalid capType %d", capType);
    }
    return capType == 0 ? pair.personnel : pair.vehicle;
}

int GetCurrentPopulation(const ModPlayer* player, int capType)
{
    return Population(player->GetCurrentPopulation(), capType);
}

int GetMaxPopulation(const ModPlayer* player, int capType)
{
    return Population(player->GetMaxPopulation(), capType);
}

LocString GetDisplayName(const ModPlayer* player)
{
    return player->GetName();
}

int GetAIBonusLevel(const ModPlayer* player)
{
    return player->GetAIBonusLevel();
}

// 0..3; other levels are ignored. The income multipliers become the AI tuning's of the level.
void SetAIBonusLevel(ModPlayer* player, int level)
{
    SimulationGuard::CheckChange("Player_SetAIBonusLevel");
    // The guard above has already run, so an ignored level still fails when changes are not
    // allowed.
    if (level >= 0 && level <= 3)
    {
        player->SetAIBonusLevel(level);
    }
}

Math::Vector3f GetStartingPosition(const ModPlayer* player)
{
    return player->GetStartingPosition();
}

// The blueprint of the group type with that id; null when there is none.
const PropertyBagGroup* FindBlueprint(int32_t type, int64_t id)
{
    const PropertyBagGroupManager* blueprints = PropertyBagGroupManager::Instance();
    // The wide id type lets callers pass both int and unsigned ids unchanged. The negative test
    // must precede the cast, and the count keeps GetGroup within range: with 50 blueprints, 0 to
    // 49 are accepted.
    if (blueprints == nullptr || id < 0 ||
        static_cast<uint64_t>(id) >= blueprints->GetGroupCount(type))
    {
        return nullptr;
    }
    return blueprints->GetGroup(type, static_cast<uint32_t>(id));
}

// The strict form of FindBlueprint, for functions where an unknown id is a mistake. The given
// function name appears in the message, so the script author sees which call failed.
const PropertyBagGroup* RequireBlueprint(int32_t type, int id, const char* function)
{
    const PropertyBagGroup* blueprint = FindBlueprint(type, id);
    if (blueprint == nullptr)
    {
        ThrowLuaBindingException("%s: Invalid property bag group id passed: %d", function, id);
    }
    return blueprint;
}

// Common body of the four functions below, which differ in blueprint type and name. The id is
// resolved before the guard, so a wrong id is reported first.
void SetAvailability(ModPlayer* player, int32_t type, int id, unsigned availability,
                     const char* function)
{
    const PropertyBagGroup* blueprint = RequireBlueprint(type, id, function);
    SimulationGuard::CheckChange(function);
    player->SetBlueprintAvailability(blueprint, static_cast<int32_t>(availability));
}

void SetUpgradeAvailability(ModPlayer* player, int id, unsigned availability)
{
    SetAvailability(player, BGT_Upgrade, id, availability, "Player_SetUpgradeAvailability");
}

void SetAbilityAvailability(ModPlayer* player, int id, unsigned availability)
{
    SetAvailability(player, BGT_Ability, id, availability, "Player_SetAbilityAvailability");
}

void SetSquadProductionAvailability(ModPlayer* player, int id, unsigned availability)
{
    SetAvailability(player, BGT_Squad, id, availability, "Player_SetSquadProductionAvailability");
}

void SetEntityProductionAvailability(ModPlayer* player, int id, unsigned availability)
{
    SetAvailability(player, BGT_Entity, id, availability, "Player_SetEntityProductionAvailability");
}

// The ability's state becomes granted (once, however often it is granted).
void GrantAbility(ModPlayer* player, int id)
{
    constexpr int32_t kGranted = 1;
    const PropertyBagGroup* ability = RequireBlueprint(BGT_Ability, id, "Player_GrantAbility");
    // As in SetAvailability, the guard follows the lookup, so an unknown id is the first error a
    // script sees.
    SimulationGuard::CheckChange("Player_GrantAbility");
    player->SetAbilityState(ability, kGranted);
}

void SetCommandAvailability(ModPlayer* player, int command, int availability)
{
    // Codes at or above kCommandCodes are errors, while negative ones pass the guard and then do
    // nothing.
    if (command >= static_cast<int>(ModPlayer::kCommandCodes))
    {
        ThrowLuaBindingException("Player_SetCommandAvailability: Invalid command argument: %d",
                                 command);
    }
    SimulationGuard::CheckChange("Player_SetCommandAvailability");
    if (command >= 0)
    {
        player->SetCommandAvailability(command, availability);
    }
}

void SetAllCommandAvailability(ModPlayer* player, int availability)
{
    SimulationGuard::CheckChange("Player_SetAllCommandAvailability");
    // Walks the same range that SetCommandAvailability accepts, from 0 to kCommandCodes - 1.
    for (int32_t code = 0; code < static_cast<int32_t>(ModPlayer::kCommandCodes); ++code)
    {
        player->SetCommandAvailability(code, availability);
    }
}

void SetConstructionMenuAvailability(ModPlayer* player, const char* menu, int availability)
{
    const FamilyManager* families = FamilyManager::Instance();
    // The family count is tested before GetFamily, so the construction menu family is fetched only
    // if it exists. A missing manager, a missing family and an unknown menu name all give -1 and
    // the same error.
    const int32_t index =
        families != nullptr && families->GetFamilyCount() > FamilyManager::kTypeConstructionMenu
            ? FindFamilyTypeIndex(families->GetFamily(FamilyManager::kTypeConstructionMenu), menu)
            : -1;
    if (index < 0)
    {
        ThrowLuaBindingException("Player_SetConstructionMenuAvailability: menu '%s' not found",
                                 menu);
    }
    SimulationGuard::CheckChange("Player_SetConstructionMenuAvailability");
    player->SetMenuAvailability(index, availability);
}

void ClearAvailabilities(ModPlayer* player)
{
    SimulationGuard::CheckChange("Player_ClearAvailabilities");
    player->ClearAvailabilities();
}

// First means first in the world's player list, so the answer is steady as long as that list is.
// Having no enemy is a script error, not nil; the final call does not return, which is why no
// return statement follows.
ModPlayer* FindFirstEnemyPlayer(const ModPlayer* player)
{
    const ModWorld& world = ScriptWorld();
    for (size_t i = 0; i < world.GetPlayerCount(); ++i)
    {
        auto* other = dynamic_cast<ModPlayer*>(world.GetPlayerAt(i));
        if (other != nullptr && other != player &&
            world.GetAlliance().GetRelationshipByID(other->GetID(), player->GetID()) ==
                ModAlliance::R_ENEMY)
        {
            return other;
        }
    }
    ThrowLuaBindingException("Could not find any enemy player: %d",
                             static_cast<int>(player->GetID()));
}

// Lock-out zones: the ability blueprint of the id, or none (any ability) for an id that names
// none.
void AddLockoutZone(ModPlayer* player, int abilityId, const MarkerObj* marker)
{
    SimulationGuard::CheckChange("Player_AddAbilityLockoutZone");
    // FindBlueprint is used instead of RequireBlueprint because null has a meaning here: the zone
    // then applies to any ability. A mistyped id therefore widens the zone instead of raising an
    // error.
    player->AddLockoutZone(FindBlueprint(BGT_Ability, abilityId),
                           LuaModPlayer::ToLockoutMarker(*marker));
}

void RemoveLockoutZone(ModPlayer* player, int abilityId, const MarkerObj* marker)
{
    SimulationGuard::CheckChange("Player_RemoveAbilityLockoutZone");
    // Only the blueprint and the marker's id are passed, not its shape, so removal needs the
    // ability id and marker that were used for adding.
    player->RemoveLockoutZone(FindBlueprint(BGT_Ability, abilityId),
                              static_cast<int32_t>(marker->id));
}

void AddAnyLockoutZone(ModPlayer* player, const MarkerObj* marker)
{
    SimulationGuard::CheckChange("Player_AddAnyAbilityLockoutZone");
    // Passing null gives the same zone as Player_AddAbilityLockoutZone with an id that names no
    // blueprint.
    player->AddLockoutZone(nullptr, LuaModPlayer::ToLockoutMarker(*marker));
}

void RemoveAnyLockoutZone(ModPlayer* player, const MarkerObj* marker)
{
    SimulationGuard::CheckChange("Player_RemoveAnyAbilityLockoutZone");
    player->RemoveLockoutZone(nullptr, static_cast<int32_t>(marker->id));
}

void SetPopCapOverride(ModPlayer* player, int personnel, int vehicle)
{
    SimulationGuard::CheckChange("Player_SetPopCapOverride");
    player->SetForcedPopulationCap(PopulationPair{personnel, vehicle});
}

void ClearPopCapOverride(ModPlayer* player)
{
    SimulationGuard::CheckChange("Player_ClearPopCapOverride");
    // Clearing goes through the same setter with -1 for both halves, so
    // Player_SetPopCapOverride(player, -1, -1) has the same effect.
    player->SetForcedPopulationCap(PopulationPair{-1, -1});
}

float GetUpgradeCost(ModPlayer* player, int upgradeId, int resource)
{
    // The resource is checked first, so with both arguments wrong the script sees the resource
    // error.
    const size_t index = CheckResource(resource, "Player_GetUpgradeCost: Invalid resourceType");
    const PropertyBagGroup* upgrade = FindBlueprint(BGT_Upgrade, upgradeId);
    // An id outside the range and a blueprint without upgrade data both lead to a null bag and
    // share one error.
    const UpgradeBag* bag = upgrade != nullptr ? Query<UpgradeBag>(*upgrade) : nullptr;
    if (bag == nullptr)
    {
        ThrowLuaBindingException("Player_GetUpgradeCost: invalid upgradeID");
    }
    // The cost is asked for with this player as owner, so it is the price for that player and not
    // a fixed blueprint value.
    return bag->GetCostForOwner(upgrade->GetID(), OwnerPointer(player))[index];
}

unsigned GetNumSlotItem(ModPlayer* player, unsigned itemId)
{
    const PropertyBagGroup* item = FindBlueprint(BGT_SlotItem, itemId);
    // An unknown item id counts as 0 held items instead of raising an error.
    return item != nullptr ? static_cast<unsigned>(player->GetSlotItems().CountItems(item)) : 0u;
}

unsigned GetSlotItemCount(ModPlayer* player)
{
    return static_cast<unsigned>(player->GetSlotItems().GetItems().size());
}

// Slots count from 1.
unsigned long GetSlotItemAt(ModPlayer* player, unsigned long index)
{
    const std::string owner = "Player '" + std::to_string(player->GetID()) + "'";
    return ScriptSlotItems::ItemAt(&player->GetSlotItems(), index, "Player_GetSlotItemAt", owner);
}

void GiveSlotItem(ModPlayer* player, unsigned long itemId)
{
    SimulationGuard::CheckChange("Player_GiveSlotItem");
    ScriptSlotItems::Give(&player->GetSlotItems(), itemId, "Player_GiveSlotItem");
}

void ReplenishSlotItem(ModPlayer* player, unsigned long itemId)
{
    SimulationGuard::CheckChange("Player_ReplenishSlotItem");
    ScriptSlotItems::Replenish(&player->GetSlotItems(), itemId, "Player_ReplenishSlotItem");
}

// How many of the named upgrade the player has completed.
int NumUpgradeComplete(const ModPlayer* player, const char* upgradeName)
{
    const PropertyBagGroupManager* blueprints = PropertyBagGroupManager::Instance();
    // Looks the name up in the manager without naming a blueprint type, unlike FindBlueprint,
    // which works within one.
    const PropertyBagGroup* upgrade =
        blueprints != nullptr ? blueprints->GetGroup(upgradeName) : nullptr;
    if (upgrade == nullptr)
    {
        // The precision cuts the quoted name after 255 characters, which bounds the length of the
        // message.
        ThrowLuaBindingException("Upgrade with name %.255s not found", upgradeName);
    }
    return player->GetUpgradeCount(upgrade->GetID(), true);
}

// Whether the upgrade is among the player's completed (held) upgrades.
bool HasUpgrade(ModPlayer* player, int upgradeId)
{
    const PropertyBagGroup* upgrade = FindBlueprint(BGT_Upgrade, upgradeId);
    // An unknown id answers false here, while Player_GetUpgradeCost raises an error for it.
    if (upgrade == nullptr)
    {
        return false;
    }
    const auto& held = player->GetUpgrades().GetCompleted();
    // Compares blueprint pointers, which works because FindBlueprint returns the manager's own
    // object and not a copy.
    return std::find(held.begin(), held.end(), upgrade) != held.end();
}

float GetSimVariable(ModPlayer* player, unsigned key)
{
    return player->GetSimVars().GetSimVar(key);
}

void SetSimVariable(ModPlayer* player, unsigned key, float value)
{
    SimulationGuard::CheckChange("Player_SetSimVariable");
    // Tested before GetOrInsert, so a refused value does not leave a new entry behind.
    if (!std::isfinite(value))
    {
        ThrowLuaBindingException("Player_SetSimVariable: the value is not finite");
    }
    player->GetSimVars().GetOrInsert(key) = value;
}

void SetDefaultSquadMoodMode(ModPlayer* player, int mode)
{
    SimulationGuard::CheckChange("Player_SetDefaultSquadMoodMode");
    // Modes 0 to 2 are passed on; others are ignored without an error once the guard has passed.
    if (mode >= 0 && mode <= 2)
    {
        player->SetDefaultSquadMoodMode(mode);
    }
}

// The number combines the SGP_ bits set in Register: underground and flying together are 1 + 4 =
// 5.
void AddSparseGridPlane(ModPlayer* player, int planes)
{
    SimulationGuard::CheckChange("Player_AddSparseGridPlane");
    player->SetSparseGridPlanes(planes);
}

// Team colours: the match set-up keeps a colour record per slot, the player's slot being its
// place in the world's player list; the team-colour manager (none without presentation, then
// only the set-up changes) shows the scheme.
int SetupSlotOf(const ModPlayer& player)
{
    const ModWorld& world = ScriptWorld();
    for (size_t i = 0; i < world.GetPlayerCount(); ++i)
    {
        // Matches by id and returns the position in the list, since a player's id and slot need
        // not be the same number. A player that is not in the list gives -1.
        if (world.GetPlayerAt(i)->GetID() == player.GetID())
        {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void StoreSetupColours(const ModPlayer& player, const ArmyColours& record)
{
    ModSetup* setup = ModSetup::Instance();
    const int slot = SetupSlotOf(player);
    // Without a match set-up or a slot the record is dropped; the cast to size_t relies on the
    // slot having been tested.
    if (setup != nullptr && slot >= 0)
    {
        setup->SetSlotLoadout(static_cast<size_t>(slot), record);
    }
}

// A pattern given as decimal text: its leading number, 0 for none.
int32_t PatternOfText(const char* text)
{
    // Reading stops at the first character that is no digit: 12abc gives 12 and abc gives 0. Where
    // long is wider than 32 bits, the clamp turns 99999999999 into 2147483647 instead of cutting
    // off bits.
    return text != nullptr ? static_cast<int32_t>(std::clamp<long>(std::strtol(text, nullptr, 10),
                                                                   INT32_MIN, INT32_MAX))
                           : 0;
}

void SetTeamColour(ModPlayer* player, int primary, int secondary, int tint, int extra, int badge,
                   int pattern)
{
    SimulationGuard::CheckChange("Player_SetTeamColour");
    TeamColourManager* colours = TeamColourManager::Instance();
    ArmyColours record;
    // The order is fixed: primary, secondary, tint, extra, pattern. GetTeamColour reads the same
    // five positions back.
    record.paints = {static_cast<uint8_t>(primary), static_cast<uint8_t>(secondary),
                     static_cast<uint8_t>(tint), static_cast<uint8_t>(extra),
                     static_cast<uint8_t>(pattern)};
    record.value = badge;
    if (colours != nullptr)
    {
        // The badge number is turned into the badge's path and back into a number, so the stored
        // name and number belong to the same badge. Without a manager only the given number is
        // kept.
        record.badgeName = colours->GetDefaultBadge(badge).path;
        record.value = colours->GetDefaultBadgeIndex(record.badgeName);
    }
    // Tested before both writes, so for a player without a slot neither the set-up nor the shown
    // colours change.
    if (SetupSlotOf(*player) < 0)
    {
        return;
    }
    StoreSetupColours(*player, record);
    if (colours != nullptr)
    {
        colours->SetPlayerColoursByIndex(player->GetID(), primary, secondary, tint, extra, pattern,
                                         badge);
    }
}

void SetTeamColourByName(ModPlayer* player, const char* primary, const char* secondary,
                         const char* tint, const char* extra, const char* badge,
                         const char* pattern)
{
    SimulationGuard::CheckChange("Player_SetTeamColourByName");
    if (SetupSlotOf(*player) < 0)
    {
        return;
    }
    TeamColourManager* colours = TeamColourManager::Instance();
    ArmyColours record;
    const char* names[] = {primary, secondary, tint, extra};
    for (size_t i = 0; i < 4; ++i)
    {
        // Names can be resolved only by the manager; without one the four paints are stored as 0.
        record.paints[i] =
            static_cast<uint8_t>(colours != nullptr ? colours->GetDefaultPaintIndex(names[i]) : 0);
    }
    record.paints[4] = static_cast<uint8_t>(PatternOfText(pattern));
    const std::string_view path(badge);
    // The record keeps at most kMaxBadgeNameLength characters of the path, while the manager below
    // receives the full text.
    record.badgeName =
        std::string(path.substr(0, std::min(path.size(), ArmyColours::kMaxBadgeNameLength)));
    StoreSetupColours(*player, record);
    if (colours != nullptr)
    {
        colours->SetPlayerColoursByName(player->GetID(), primary, secondary, tint, extra, badge,
                                        pattern);
    }
}

// Only the set-up's record changes: the chapter the manager finds for the name (its fallback
// for an unknown one), with its badge's number.
void SetTeamColourByChapter(ModPlayer* player, const char* /*unused*/, const char* chapter)
{
    SimulationGuard::CheckChange("Player_SetTeamColourByChapter");
    TeamColourManager* colours = TeamColourManager::Instance();
    if (colours == nullptr || SetupSlotOf(*player) < 0)
    {
        return;
    }
    // The manager's chapter is turned into a record in two steps: ToColourRecord fills it, then
    // the badge number is set. The number must come second, or the conversion would overwrite it.
    const Chapter found = colours->FindChapter(chapter);
    ArmyColours record = colours->ToColourRecord(found);
    record.value = colours->GetDefaultBadgeIndex(found.badgePath);
    StoreSetupColours(*player, record);
}

// Leaves a new table on top of the Lua stack and notes its absolute position, so values pushed
// later do not shift the index. The table must stay on the stack until the bound function returns
// it.
LuaBinding::StackVarTable NewTable()
{
    lua_State* state = LuaBinding::GetContext();
    lua_newtable(state);
    return LuaBinding::StackVarTable{state, lua_gettop(state)};
}

void SetField(const LuaBinding::StackVarTable& table, const char* key, int value)
{
    // One push and one lua_setfield, which pops the value, leave the stack as it was with the
    // table on top again.
    lua_pushnumber(table.state, value);
    lua_setfield(table.state, table.index, key);
}

void SetField(const LuaBinding::StackVarTable& table, const char* key, const std::string& value)
{
    // The value is pushed as a C string, so text after an embedded zero byte would be cut off.
    lua_pushstring(table.state, value.c_str());
    lua_setfield(table.state, table.index, key);
}

LuaBinding::StackVarTable GetTeamColour(ModPlayer* player)
{
    const ModSetup* setup = ModSetup::Instance();
    const ArmyColours record =
        setup != nullptr ? setup->GetSlotLoadout(player->GetID()) : ArmyColours{};
    const TeamColourManager* colours = TeamColourManager::Instance();
    const LuaBinding::StackVarTable table = NewTable();
    SetField(table, "primaryColourIndex", record.paints[0]);
    SetField(table, "secondaryColourIndex", record.paints[1]);
    SetField(table, "tintColourIndex", record.paints[2]);
    SetField(table, "extraColourIndex", record.paints[3]);
    // With a manager the number is looked up from the stored badge name; without one the number in
    // the record is used.
    SetField(table, "badgeColourIndex",
             colours != nullptr ? colours->GetDefaultBadgeIndex(record.badgeName) : record.value);
    SetField(table, "patternColourIndex", record.paints[4]);
    return table;
}

// Without a team-colour manager the table is empty.
LuaBinding::StackVarTable GetTeamColourName(ModPlayer* player)
{
    TeamColourManager* colours = TeamColourManager::Instance();
    const LuaBinding::StackVarTable table = NewTable();
    // The table is created before this test because the binding returns a table in either case.
    if (colours == nullptr)
    {
        return table;
    }
    const Chapter chapter = colours->GetPlayerChapter(player->GetID(), player->GetRaceID());
    const char* keys[] = {"primaryColourName", "secondaryColourName", "tintColourName",
                          "extraColourName"};
    // keys has four entries and is indexed by paint slot, so Chapter::kPaintSlots must not grow
    // past 4 without new keys.
    for (size_t i = 0; i < Chapter::kPaintSlots; ++i)
    {
        SetField(table, keys[i], colours->GetPaint(chapter.paintIndex[i]).paintName);
    }
    // The pattern has no name of its own and goes out as decimal text, the form that PatternOfText
    // reads in Player_SetTeamColourByName.
    SetField(table, "patternColourName", std::to_string(chapter.pattern));
    SetField(table, "badgeColourPath", chapter.badgePath);
    return table;
}

void SetCommonRallyPointToSquad(ModPlayer* player, Squad* squad)
{
    SimulationGuard::CheckChange("Player_SetCommonRallyPointToSquad");
    player->GetRallyTarget().SetSquad(*squad);
}
}  // namespace

// Copies what a lock-out zone needs out of a marker, so the zone does not refer back to the marker
// object. A marker that is neither a circle nor gives a rectangle yields just id and position,
// with the other fields at their defaults.
ModLockoutMarker LuaModPlayer::ToLockoutMarker(const MarkerObj& marker)
{
    ModLockoutMarker zone;
    zone.id = static_cast<int32_t>(marker.id);
    zone.position = marker.position;
    Math::OBB2f rect;
    if (marker.proximityType == MarkerObj::kProximityCircle)
    {
        zone.kind = ModLockoutMarker::Circle;
        zone.radius = marker.proximityRadius;
    }
    else if (marker.GetProximityRectOBB(rect))
    {
        zone.kind = ModLockoutMarker::Rectangle;
        // The marker's rectangle is two-dimensional, and its second coordinate becomes z in the
        // world: an axis (0, 1) turns into (0, 0, 1). The extents are taken over as half sizes,
        // measured from the centre.
        zone.axisX = Math::Vector3f{rect.axes[0].x, 0.0f, rect.axes[0].y};
        zone.axisZ = Math::Vector3f{rect.axes[1].x, 0.0f, rect.axes[1].y};
        zone.halfWidth = rect.extents[0];
        zone.halfLength = rect.extents[1];
    }
    return zone;
}

bool LuaModPlayer::Register(Velloc& state)
{
    // The constants are written into the globals table, which must be popped again before the
    // functions are bound, so that the stack is balanced.
    state.PushTableGlobals();
    state.SetNumber("R_UNDEFINED", 0);
    state.SetNumber("R_ENEMY", 1);
    state.SetNumber("R_ALLY", 2);
    state.SetNumber("R_NEUTRAL", 3);
    state.SetNumber("CT_Personnel", 0);
    state.SetNumber("CT_Vehicle", 1);
    // The RT_ values are the indices that CheckResource accepts. Index 2, population, gets no
    // constant here but can be passed as a number.
    state.SetNumber("RT_Requisition", 0);
    state.SetNumber("RT_Power", 1);
    state.SetNumber("RT_Grakka", 3);
    // These are separate bits, so scripts can add them up for Player_AddSparseGridPlane.
    state.SetNumber("SGP_Underground", 1);
    state.SetNumber("SGP_Aboveground", 2);
    state.SetNumber("SGP_Flying", 4);
    state.SetNumber("SGP_Campaign", 8);
    state.PopTable();
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "Player_FromId", &FromId));
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "Player_GetID", &GetID));
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "Player_IsAlive", &IsAlive));
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "Player_Kill", &Kill));
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "Player_GetTeam", &GetTeam));
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "Player_GetRelationship", &GetRelationship));
    StoreLuaBindingObj(state, LuaBinding::Bind(state, "Player_GetEntityCount", &GetEntityCount));
    // Generic because the functions differ in signature, and Bind needs each exact type.
    const auto bind = [&](const char* name, auto function)
    { StoreLuaBindingObj(state, LuaBinding::Bind(state, name, function)); };
    bind("Player_IsValid", &IsValid);
    bind("Player_GetSquadCount", &GetSquadCount);
    bind("Player_GetSquads", &GetSquads);
    bind("Player_GetHero", &GetHero);
    bind("Player_GetEntities", &GetEntities);
    bind("Player_GetRaceName", &GetRaceName);
    // A second script name for the same function; both return the race blueprint's name.
    bind("Player_GetRaceString", &GetRaceName);
    bind("Player_GetRace", &GetRace);
    bind("Player_GetUnitCount", &GetUnitCount);
    bind("Player_GetEntityName", &GetEntityName);
    bind("Player_GetResource", &GetResource);
    bind("Player_GetResourceRate", &GetResourceRate);
    bind("Player_SetResource", &SetResource);
    bind("Player_GetNumStrategicPoints", &GetNumStrategicPoints);
    bind("Player_GetNumVictoryPoints", &GetNumVictoryPoints);
    bind("Player_CanSeeEntity", &CanSeeEntity);
    bind("Player_CanSeeSquad", &CanSeeSquad);
    bind("Player_CanSeePosition", &CanSeePosition);
    bind("Player_GetCurrentPopulation", &GetCurrentPopulation);
    bind("Player_GetMaxPopulation", &GetMaxPopulation);
    bind("Player_GetDisplayName", &GetDisplayName);
    bind("Player_GetAIBonusLevel", &GetAIBonusLevel);
    bind("Player_SetAIBonusLevel", &SetAIBonusLevel);
    bind("Player_GetStartingPosition", &GetStartingPosition);
    bind("Player_SetUpgradeAvailability", &SetUpgradeAvailability);
    bind("Player_SetAbilityAvailability", &SetAbilityAvailability);
    bind("Player_GrantAbility", &GrantAbility);
    bind("Player_SetSquadProductionAvailability", &SetSquadProductionAvailability);
    bind("Player_SetEntityProductionAvailability", &SetEntityProductionAvailability);
    bind("Player_SetCommandAvailability", &SetCommandAvailability);
    bind("Player_SetAllCommandAvailability", &SetAllCommandAvailability);
    bind("Player_SetConstructionMenuAvailability", &SetConstructionMenuAvailability);
    bind("Player_FindFirstEnemyPlayer", &FindFirstEnemyPlayer);
    bind("Player_AddAbilityLockoutZone", &AddLockoutZone);
    bind("Player_RemoveAbilityLockoutZone", &RemoveLockoutZone);
    bind("Player_AddAnyAbilityLockoutZone", &AddAnyLockoutZone);
    bind("Player_RemoveAnyAbilityLockoutZone", &RemoveAnyLockoutZone);
    bind("Player_SetPopCapOverride", &SetPopCapOverride);
    bind("Player_ClearPopCapOverride", &ClearPopCapOverride);
    bind("Player_GetUpgradeCost", &GetUpgradeCost);
    bind("Player_ClearAvailabilities", &ClearAvailabilities);
    bind("Player_GetNumSlotItem", &GetNumSlotItem);
    bind("Player_GetSlotItemCount", &GetSlotItemCount);
    bind("Player_GetSlotItemAt", &GetSlotItemAt);
    bind("Player_GiveSlotItem", &GiveSlotItem);
    bind("Player_ReplenishSlotItem", &ReplenishSlotItem);
    bind("Player_NumUpgradeComplete", &NumUpgradeComplete);
    bind("Player_HasUpgrade", &HasUpgrade);
    bind("Player_GetSimVariable", &GetSimVariable);
    bind("Player_SetSimVariable", &SetSimVariable);
    bind("Player_SetDefaultSquadMoodMode", &SetDefaultSquadMoodMode);
    bind("Player_SetTeamColour", &SetTeamColour);
    bind("Player_GetTeamColour", &GetTeamColour);
    bind("Player_SetTeamColourByName", &SetTeamColourByName);
    bind("Player_GetTeamColourName", &GetTeamColourName);
    bind("Player_SetTeamColourByChapter", &SetTeamColourByChapter);
    bind("Player_AddSparseGridPlane", &AddSparseGridPlane);
    bind("Player_SetCommonRallyPointToSquad", &SetCommonRallyPointToSquad);
    return true;
}

// Opens PlayerGroup to code outside this file for entity groups. It has the same effects: the
// guard is called and the group is emptied, so the caller must fill it afterwards.
GMGroupBase& LuaModPlayer::PlayerEntityGroup(const char* pattern, const Player& player)
{
    return PlayerGroup(CurrentVesk().GetEGroupManager(), pattern, player);
}

std::vector<Entity*> LuaModPlayer::EntitiesOf(const Player& player)
{
    // The leading :: selects the free function above; without it the name would find this member
    // and call itself forever.
    return ::EntitiesOf(player);
}
