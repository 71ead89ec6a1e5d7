/*
 * Lets scripts equip squads with wargear, drop it into the world, pick it up and ask about it.
 * Wargear names pass through FindWargear, which returns a loaded wargear blueprint or throws;
 * squads are reached through their controller's wargear extension, and dropped items through the
 * drop extension of their entity. The functions that equip, drop, pick up or switch drops call
 * SimulationGuard::CheckChange before they act. Queries on a squad mostly treat a missing
 * extension as "nothing equipped", while changes treat it as a script error.
 */
#include "game/gamemod/scripting/luawargear.h"

#include <string>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/vesk/corvaneparmtraits.h"
#include "game/gamemod/mod/groupmanagerbase.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/scripting/gameparmtraits.h"
#include "game/gamemod/scripting/luaconstants.h"
#include "game/gamemod/scripting/luamodplayer.h"
#include "game/gamemod/scripting/modparmtraits.h"
#include "game/gamemod/scripting/scriptargs.h"
#include "game/gamemod/scripting/scriptentity.h"
#include "game/gamemod/scripting/scriptworld.h"
#include "game/gamemod/scripting/simulationguard.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/squadwargearext.h"
#include "game/gamemod/simulation/extensions/wargeardropext.h"
#include "game/gamemod/simulation/prerequisites/prerequisite.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/wargear.h"
#include "game/gamemod/simulation/propertybags/wargearinfo.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
// The highest kind RequireKind accepts. It equals WT_Expendable in the table below, so a new kind
// there needs this raised as well.
constexpr uint32_t kMaxWargearKind = 5;
// The same number as WT_Consumable; IsInventoryItem compares a bag's kind with it.
constexpr int32_t kConsumable = 4;

// Scripts see these numbers under these names. The WT_ values must match the kinds stored in the
// wargear bags, because Wargear_GetWargearType returns the stored kind as a plain number.
constexpr LuaConstant kConstants[] = {
    {"WQ_Common", 0},     {"WQ_Rare", 1},      {"WQ_Epic", 2},      {"WQ_Legendary", 3},
    {"WT_Weapon", 0},     {"WT_Armour", 1},    {"WT_Accessory", 2}, {"WT_CommanderAccessory", 3},
    {"WT_Consumable", 4}, {"WT_Expendable", 5}};

// The wargear bag of a wargear blueprint; null for none or a blueprint of another type.
const Wargear* WargearBagOf(const PropertyBagGroup* group)
{
    // The type is tested before the query, so the bag is looked up only on a blueprint of the
    // wargear type.
    return group != nullptr && group->GetType() == Wargear::kGroupType ? QueryWargearBag(group)
                                                                       : nullptr;
}

// The wargear blueprint of the name (every function taking a wargear name).
const PropertyBagGroup& FindWargear(const char* name)
{
    // A string_view must not be built from a null pointer, so null becomes empty text and gets the
    // same error as an empty name. Past that test name is known to be non-null, and the later
    // messages can print it.
    const std::string_view text = name != nullptr ? name : "";
    if (text.empty())
    {
        ThrowLuaBindingException("No wargear name specified");
    }
    if (text.size() > LuaWargear::kMaxWargearName)
    {
        ThrowLuaBindingException(
            "Wargear name is too long, you're probably passing in something crazy, maximum is "
            "%d: %s",
            static_cast<int>(LuaWargear::kMaxWargearName + 1), name);
    }
    const PropertyBagGroupManager* blueprints = PropertyBagGroupManager::Instance();
    const PropertyBagGroup* group = blueprints != nullptr ? blueprints->GetGroup(text) : nullptr;
    // A name that exists but belongs to another blueprint type gets the same error as an unknown
    // one. Because each failure throws, callers receive a reference and need no null test.
    if (group == nullptr || !group->IsLoadedWithoutProblems() || WargearBagOf(group) == nullptr)
    {
        ThrowLuaBindingException("Couldn't find wargear specified: %s", name);
    }
    return *group;
}

// The lenient lookup for queries: a squad without a controller or without the extension gives
// null, and the caller decides what that means.
SquadWargearExt* WargearOf(const Squad& squad)
{
    return squad.GetController() != nullptr
               ? ExtensionCast<SquadWargearExt*>(squad.GetController()->QI(SEXTID_Wargear))
               : nullptr;
}

// The strict lookup for changes. The text in what finishes the message's sentence, as in "can't
// equip wargear".
SquadWargearExt& RequireWargearOf(const Squad& squad, const char* what)
{
    SquadWargearExt* wargear = WargearOf(squad);
    if (wargear == nullptr)
    {
        const PropertyBagGroup* blueprint = squad.GetBlueprint();
        ThrowLuaBindingException(
            "Squad with blueprint %s doesn't have a wargear extension, can't %s",
            blueprint != nullptr ? blueprint->GetFilename().c_str() : "", what);
    }
    return *wargear;
}

void EquipWargear(SGroupRef group, const char* name)
{
    SimulationGuard::CheckChange("SGroup_EquipWargear");
    // Looked up once, ahead of the loop, so a wrong name is an error even when the group has no
    // spawned squad.
    const PropertyBagGroup& wargear = FindWargear(name);
    for (Squad* squad : ScriptEntity::SpawnedSquads(*group.group))
    {
        // The first squad without the extension ends the loop with an error; squads handled before
        // it keep their new wargear.
        RequireWargearOf(*squad, "equip wargear").Equip(&wargear);
    }
}

void EquipDefaultWargear(SGroupRef group)
{
    SimulationGuard::CheckChange("SGroup_EquipDefaultWargear");
    for (Squad* squad : ScriptEntity::SpawnedSquads(*group.group))
    {
        // No name is passed: each squad's own extension knows which wargear is its default.
        RequireWargearOf(*squad, "equip default wargear").EquipDefaultWargear();
    }
}

void UnequipWargear(SGroupRef group, const char* name)
{
    SimulationGuard::CheckChange("SGroup_UnequipWargear");
    const PropertyBagGroup& wargear = FindWargear(name);
    for (Squad* squad : ScriptEntity::SpawnedSquads(*group.group))
    {
        SquadWargearExt& ext = RequireWargearOf(*squad, "unequip wargear");
        // A squad that doesn't have the item is passed over quietly, so a mixed group can be
        // stripped in one call. A squad without the extension is still an error.
        if (ext.HasWargear(&wargear))
        {
            ext.Unequip(&wargear);
        }
    }
}

bool HasWargearEquipped(SGroupRef group, const char* name)
{
    const PropertyBagGroup& wargear = FindWargear(name);
    for (const Squad* squad : ScriptEntity::SpawnedSquads(*group.group))
    {
        const SquadWargearExt* ext = WargearOf(*squad);
        // One squad with the item makes the answer true. Squads without the extension count as not
        // having it, and a group with no spawned squad gives false.
        if (ext != nullptr && ext->HasWargear(&wargear))
        {
            return true;
        }
    }
    return false;
}

bool CanEquipWargear(const Squad* squad, const char* name)
{
    const PropertyBagGroup& group = FindWargear(name);
    const Wargear* wargear = WargearBagOf(&group);
    if (squad->GetBlueprint() == nullptr || wargear == nullptr)
    {
        ThrowLuaBindingException(
            "squad or wargear name was null in function Squad_CanEquipWargear");
    }
    // The answer rests on the requirements in the wargear's bag, checked for this squad and its
    // blueprint. The squad's wargear extension is not consulted, and nothing is equipped.
    return CheckPrerequisiteListForOwner(wargear->requirements, squad->GetBlueprint(),
                                         ConstOwnerPointer(squad), Prerequisite::kReasonDisplay);
}

int GetEquippedWargearCount(const Squad* squad)
{
    const SquadWargearExt* ext = WargearOf(*squad);
    // A squad without the extension counts 0, so a script loop from 1 to this count never reaches
    // the error that GetEquippedWargear throws for such a squad.
    return ext != nullptr ? static_cast<int>(ext->GetRecords().size()) : 0;
}

const char* GetEquippedWargear(const Squad* squad, int index)
{
    const SquadWargearExt* ext = WargearOf(*squad);
    if (ext == nullptr)
    {
        ThrowLuaBindingException("Squad has no wargear extension!");
    }
    const auto& records = ext->GetRecords();
    // The index is one-based: with 2 records, 1 and 2 are valid, while 0 and 3 throw. The range
    // tests must stand before the subscript, which reads the record to refuse one without wargear.
    if (index < 1 || static_cast<size_t>(index) > records.size() ||
        records[static_cast<size_t>(index) - 1].wargear == nullptr)
    {
        ThrowLuaBindingException("Invalid wargear index!");
    }
    return records[static_cast<size_t>(index) - 1].wargear->GetFilename().c_str();
}

// The common end of both drop functions. A null player makes a drop without an owner, and function
// is the script name that the guard and the finite check are given.
uint32_t Drop(const Player* player, const PropertyBagGroup& wargear, const Math::Vector3f& at,
              const char* function)
{
    SimulationGuard::CheckChange(function);
    // Must come before the clamp, since a position that is not a number has no nearest point
    // inside the world.
    ScriptArgs::RequireFinite(function, "the position", at);
    Math::Vector3f clamped = at;
    // Moves the drop to the world's edge without a log message, unlike World_Pos.
    GroundDynamicsUtils::ClampPositionInsideWorld(clamped);
    return CreateWargearDrop(clamped, player, &wargear, nullptr);
}

void DropWargearAtPosition(ModPlayer* player, const char* name, Math::Vector3f position)
{
    // FindWargear runs while the arguments are evaluated, so a wrong name is reported before Drop
    // reaches the guard. The number Drop returns is discarded here, whereas the variant without an
    // owner passes it on to the script.
    Drop(player, FindWargear(name), position, "World_DropWargearAtPosition");
}

uint32_t DropWargearWithoutOwnerAtPosition(const char* name, Math::Vector3f position)
{
    return Drop(nullptr, FindWargear(name), position, "World_DropWargearWithoutOwnerAtPosition");
}

void GenerateAndDropWargearAtPosition(ModPlayer* player, int dropType, int level,
                                      Math::Vector3f position)
{
    SimulationGuard::CheckChange("World_GenerateAndDropWargearAtPosition");
    ScriptArgs::RequireFinite("World_GenerateAndDropWargearAtPosition", "the position", position);
    const ModTuning::WargearInfo* tuning = GetWargearTuningBag();
    // The order matters: the tuning bag is tested for null before its lists are counted. With 4
    // drop lists, types 0 to 3 pass; a missing tuning bag is reported as an invalid type too.
    if (dropType < 0 || tuning == nullptr ||
        static_cast<size_t>(dropType) >= tuning->dropLists.size())
    {
        ThrowLuaBindingException("Invalid unitWargearDropType: %d", dropType);
    }
    const RaceBlueprint* race = player->GetRaceBlueprint();
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    // The player's race blueprint gives only a name, so the matching property bag group is looked
    // up under "racebps". It stays null when the race or the manager is missing, and the pick
    // below is then made with a null race group.
    const PropertyBagGroup* raceGroup =
        race != nullptr && groups != nullptr ? groups->GetGroup("racebps\\" + race->name) : nullptr;
    ModWorld& world = ScriptWorld();
    // The forced pick: neither the drop chance nor the world's drop switches apply.
    const ModTuning::WargearInfo::DropWorld drops;
    const PropertyBagGroup* wargear = const_cast<ModTuning::WargearInfo*>(tuning)->SelectDrop(
        world, drops, raceGroup, dropType, level, true);
    // The selection may come back empty; then nothing is dropped and no error is raised.
    if (wargear != nullptr)
    {
        // The position was passed by value, so clamping it in place doesn't touch the caller's
        // vector.
        GroundDynamicsUtils::ClampPositionInsideWorld(position);
        CreateWargearDrop(position, player, wargear, nullptr);
    }
}

// A negative kind reads as unsigned, so it is refused as well.
uint32_t RequireKind(int kind)
{
    const auto bits = static_cast<uint32_t>(kind);
    // The single comparison covers both ends: -1 turns into 4294967295, which is above 5. The
    // message prints the signed kind, so the script sees the number it passed.
    if (bits > kMaxWargearKind)
    {
        ThrowLuaBindingException("Invalid WargearType: %d", kind);
    }
    return bits;
}

void EnableWargearDrops(int kind)
{
    SimulationGuard::CheckChange("World_EnableWargearDrops");
    // The kind is checked before the world is changed, so a refused kind leaves the drop switches
    // untouched. DisableWargearDrops works the same way.
    ScriptWorld().EnableWargearDrops(RequireKind(kind));
}

void DisableWargearDrops(int kind)
{
    SimulationGuard::CheckChange("World_DisableWargearDrops");
    ScriptWorld().DisableWargearDrops(RequireKind(kind));
}

void ResetWargearDropsEnabled()
{
    SimulationGuard::CheckChange("World_ResetWargearDropsEnabled");
    ScriptWorld().ResetWargearDropsEnabled();
}

void SetWargearDropsDisabled()
{
    SimulationGuard::CheckChange("World_SetWargearDropsDisabled");
    ScriptWorld().SetWargearDropsDisabled();
}

EGroupRef GetWargearDropEntities(ModPlayer* player)
{
    // The group is kept under a name made for the player, and the script receives a reference to
    // it, not a copy.
    GMGroupBase& group = LuaModPlayer::PlayerEntityGroup("__Player%dWargearDropEntities", *player);
    for (const Entity* entity : LuaModPlayer::EntitiesOf(*player))
    {
        // An item counts as lying in the world when its entity is in no squad and carries the drop
        // extension. Only entities listed for this player are looked at.
        if (entity->GetSquadID() == Squad::InvalidID &&
            LuaWargear::GetEntityWargearDropExt(entity) != nullptr)
        {
            group.Add(entity->GetID());
        }
    }
    return EGroupRef{&group};
}

void WargearPickup(ModPlayer* player, Entity* entity)
{
    SimulationGuard::CheckChange("Player_WargearPickup");
    // This lookup accepts a null entity, so null ends in the same error as an entity that is not a
    // wargear drop.
    WargearDropExt* drop = LuaWargear::GetEntityWargearDropExt(entity);
    if (drop == nullptr)
    {
        ThrowLuaBindingException(
            "Invalid - Entity requires WargearDropExt in Player_WargearPickup.");
    }
    drop->Pickup(player, nullptr);
}

// The wargear bag of a dropped wargear entity; a drop that names no wargear is a script error.
const Wargear& DroppedWargear(const Entity* entity, const char* function)
{
    const WargearDropExt* drop = LuaWargear::GetEntityWargearDropExt(entity);
    if (drop == nullptr)
    {
        ThrowLuaBindingException("Invalid - Entity requires WargearDropExt in %s.", function);
    }
    // WargearBagOf accepts null, so a drop without a blueprint and one whose blueprint is of
    // another type both end in the error below.
    const Wargear* wargear = WargearBagOf(drop->GetWargear());
    if (wargear == nullptr)
    {
        ThrowLuaBindingException("Invalid - the dropped wargear names no wargear in %s.", function);
    }
    return *wargear;
}

int GetWargearType(const Entity* entity)
{
    // The result can be compared with the WT_ constants that Register publishes: 1 is WT_Armour,
    // for example.
    return static_cast<int>(DroppedWargear(entity, "Wargear_GetWargearType").kind);
}

bool IsUnique(const Entity* entity)
{
    return DroppedWargear(entity, "Wargear_IsUnique").unique;
}

bool IsInventoryItem(const Entity* entity)
{
    // Every kind but the consumable counts as an inventory item, so WT_Expendable, 5, gives true
    // and WT_Consumable, 4, gives false.
    return static_cast<int32_t>(DroppedWargear(entity, "Wargear_IsInventoryItem").kind) !=
           kConsumable;
}

const char* GetWargearBlueprintName(const Entity* entity)
{
    DroppedWargear(entity, "Wargear_GetWargearBlueprintName");  // refuses a drop without one
    // The drop is fetched again because DroppedWargear returns the bag, while the file name
    // belongs to the blueprint.
    const WargearDropExt* drop = LuaWargear::GetEntityWargearDropExt(entity);
    const PropertyBagGroup* wargear = drop != nullptr ? drop->GetWargear() : nullptr;
    return wargear != nullptr ? wargear->GetFilename().c_str() : "";
}

float GetWeaponDPS(const PropertyBagGroup* weapon)
{
    // Takes the blueprint itself, such as World_GetPBG returns, not a name. The type is tested
    // before the query, so any other blueprint leads to the error below.
    const WeaponBag* bag =
        weapon->GetType() == WeaponBag::kGroupType ? Query<WeaponBag>(*weapon) : nullptr;
    if (bag == nullptr)
    {
        ThrowLuaBindingException("Invalid - PBG must be valid WeaponBag in Util_GetWeaponDPS.");
    }
    return bag->GetEffectiveDamageRate();
}
}  // namespace

WargearDropExt* LuaWargear::GetEntityWargearDropExt(const Entity* entity)
{
    // The null and controller tests stand before the extension lookup, so callers may pass an
    // entity that has no controller, or null, and get null back.
    return entity != nullptr && entity->GetController() != nullptr ? WargearDropExt::Of(*entity)
                                                                   : nullptr;
}

bool LuaWargear::Register(Velloc& state)
{
    auto bind = [&](const char* name, auto function)
    { StoreLuaBindingObj(state, LuaBinding::Bind(state, name, function)); };
    bind("SGroup_EquipWargear", &EquipWargear);
    bind("SGroup_EquipDefaultWargear", &EquipDefaultWargear);
    bind("SGroup_UnequipWargear", &UnequipWargear);
    bind("SGroup_HasWargearEquipped", &HasWargearEquipped);
    bind("Squad_CanEquipWargear", &CanEquipWargear);
    bind("Squad_GetEquippedWargearCount", &GetEquippedWargearCount);
    bind("Squad_GetEquippedWargear", &GetEquippedWargear);
    bind("World_DropWargearAtPosition", &DropWargearAtPosition);
    bind("World_DropWargearWithoutOwnerAtPosition", &DropWargearWithoutOwnerAtPosition);
    bind("World_GenerateAndDropWargearAtPosition", &GenerateAndDropWargearAtPosition);
    bind("World_EnableWargearDrops", &EnableWargearDrops);
    bind("World_DisableWargearDrops", &DisableWargearDrops);
    bind("World_ResetWargearDropsEnabled", &ResetWargearDropsEnabled);
    bind("World_SetWargearDropsDisabled", &SetWargearDropsDisabled);
    bind("Player_GetWargearDropEntities", &GetWargearDropEntities);
    bind("Player_WargearPickup", &WargearPickup);
    bind("Wargear_GetWargearType", &GetWargearType);
    bind("Wargear_IsUnique", &IsUnique);
    bind("Wargear_IsInventoryItem", &IsInventoryItem);
    bind("Wargear_GetWargearBlueprintName", &GetWargearBlueprintName);
    bind("Util_GetWeaponDPS", &GetWeaponDPS);
    // Publishes the WQ_ and WT_ names in the same state as the functions, so scripts can write
    // WT_Armour instead of 1.
    SetLuaConstants(state, kConstants);
    return true;
}
