/*
 * Answers requirement checks by reading live simulation state, with nothing cached, so each call
 * reflects the moment it is made. Most answers follow one path: take the entity's controller or
 * the squad, look up the extension that holds the value, and copy the value out. A missing
 * extension is an ordinary outcome: it comes back as an empty optional, a null, false or an
 * untouched output list, so callers can tell "has no such thing" from "has zero of it" where an
 * optional is used. Questions about several objects go through g_World, and those on teams and
 * races through the match rules. The class keeps no state of its own here, which is what lets one
 * constant object serve all callers.
 */
#include "game/gamemod/simulation/controllers/modprerequisiteownerqueries.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/world.h"
#include "game/gamemod/simulation/actions/core/action.h"
#include "game/gamemod/simulation/actions/core/levelingtarget.h"
#include "game/gamemod/simulation/actions/setsimvaractioninfo.h"
#include "game/gamemod/simulation/combat/combathelpers.h"
#include "game/gamemod/simulation/controllers/spawnhelpers.h"
#include "game/gamemod/simulation/cover/coverext.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/camouflageext.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "game/gamemod/simulation/extensions/elementext.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/holdext.h"
#include "game/gamemod/simulation/extensions/productionqueueext.h"
#include "game/gamemod/simulation/extensions/squadcombatstanceext.h"
#include "game/gamemod/simulation/extensions/squadenergyext.h"
#include "game/gamemod/simulation/extensions/squadholdableext.h"
#include "game/gamemod/simulation/extensions/strategicpointext.h"
#include "game/gamemod/simulation/extensions/wargearext.h"
#include "game/gamemod/simulation/hold/holdqueries.h"
#include "game/gamemod/simulation/production/productionitem.h"
#include "game/gamemod/simulation/propertybags/levelingbase.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemod/simulation/queries/relationshipqueries.h"
#include "game/gamemod/simulation/queries/unitclassifiers.h"
#include "game/gamemod/simulation/states/squadstatecombat.h"
#include "game/gamemod/simulation/states/squadstatemelee.h"
#include "game/gamemod/simulation/states/stateids.h"
#include "game/gamemod/simulation/wargear/slotitemcontainer.h"
#include "game/gamemod/simulation/wargear/slotitemcontainerfinder.h"
#include "game/gamemod/simulation/weapon/weapon.h"
#include "game/gamemod/simulation/weapon/weaponhardpoint.h"
#include "game/gamemod/simulation/weapon/weaponservices.h"

// The squad is tried before the entity, and the two branches use different lookups. An owner that
// is neither, such as a player, leaves the pointer null and gets an empty answer, the same as a
// squad or entity without levelling.
std::optional<PrerequisiteOwnerQueries::LevelingPoints>
ModPrerequisiteOwnerQueries::GetLevelingPoints(const ConstOwnerPointer& owner) const
{
    const Leveling::LevelingBase* leveling = nullptr;
    if (const Squad* squad = owner.GetSquad())
    {
        leveling = GetSquadLevelingBase(*squad);
    }
    else if (const Entity* entity = owner.GetEntity())
    {
        leveling = GetEntityLevelingBase(*entity);
    }
    if (leveling == nullptr)
    {
        return std::nullopt;
    }
    return LevelingPoints{leveling->GetLevel(), leveling->GetTotalPoints(),
                          leveling->GetSpentPoints(), leveling->GetBonusPoints()};
}

std::optional<PrerequisiteOwnerQueries::HealthValues> ModPrerequisiteOwnerQueries::GetEntityHealth(
    const Entity& entity) const
{
    const EntityController* controller = entity.GetController();
    // Both the controller and the extension may be absent. The controller has to be tested first
    // because QI is called through it.
    const auto* health = controller != nullptr
                             ? ExtensionCast<const HealthExt*>(controller->QI(EXTID_Health))
                             : nullptr;
    if (health == nullptr)
    {
        return std::nullopt;
    }
    return HealthValues{health->GetHealth(), health->GetMaxHealth()};
}

// An empty answer means the squad has no energy extension at all, while 0.0 means it has one that
// is drained. Callers should keep the two apart.
std::optional<float> ModPrerequisiteOwnerQueries::GetSquadAvailableEnergy(const Squad& squad) const
{
    const SquadEnergyExt* energy = GetSquadEnergyExt(&squad);
    if (energy == nullptr)
    {
        return std::nullopt;
    }
    return energy->GetCurrentEnergy();
}

const SimVarCont* ModPrerequisiteOwnerQueries::GetSimVars(const ConstOwnerPointer& owner) const
{
    // The kind is tested first so that an empty owner is never turned into a target.
    return owner.GetKind() != OwnerPointer::OP_None ? GetSimVarContainer(OwnerAsTarget(owner))
                                                    : nullptr;
}

bool ModPrerequisiteOwnerQueries::IsEntityUnderConstruction(const Entity& entity) const
{
    // The leading :: is essential. Without it the name would resolve to this member function,
    // which takes the same argument, and the call would recurse without end.
    return ::IsEntityUnderConstruction(entity);
}

bool ModPrerequisiteOwnerQueries::IsEntityOwnedOrAllied(const Player& player,
                                                        const Entity& entity) const
{
    // The global helper takes pointers where this method takes references. The :: is needed
    // because the member of the same name would otherwise hide it.
    return ::IsEntityOwnedOrAllied(&player, &entity);
}

// The arguments run entity first, then player, the reverse of IsEntityOwnedOrAllied.
bool ModPrerequisiteOwnerQueries::IsEntityHostileToPlayer(const Entity& entity,
                                                          const Player& player) const
{
    return ::IsEntityHostileToPlayer(&entity, &player);
}

int32_t ModPrerequisiteOwnerQueries::GetGameTeamID(const Player& player) const
{
    return ModMatchRules::Instance().GetGameTeamID(player.GetID());
}

std::optional<float> ModPrerequisiteOwnerQueries::GetSquadMaxEnergy(const Squad& squad) const
{
    const SquadEnergyExt* energy = GetSquadEnergyExt(&squad);
    if (energy == nullptr)
    {
        return std::nullopt;
    }
    return energy->GetMaxEnergy();
}

namespace
{
// Shared lookup for the entity queries below; null when the entity has no controller or the
// extension is not found. The type and the id are passed separately, so each caller must name the
// id that belongs to Ext, as in StrategicPointExt with EXTID_StrategicPoint.
template <class Ext>
const Ext* EntityExt(const Entity& entity, int32_t id)
{
    const EntityController* controller = entity.GetController();
    return controller != nullptr ? ExtensionCast<const Ext*>(controller->QI(id)) : nullptr;
}
}  // namespace

const Entity* ModPrerequisiteOwnerQueries::GetStrategicPointEntity(const Entity& point) const
{
    const auto* ext = EntityExt<StrategicPointExt>(point, EXTID_StrategicPoint);
    // The empty test guards the front() call below, which has no defined result on an empty list.
    if (ext == nullptr || ext->GetSecureEntityIDs().empty() || g_World == nullptr)
    {
        return nullptr;
    }
    // Only the first id counts: a list of 31 and 44 looks up 31 and ignores 44.
    return g_World->GetEntityFromID(ext->GetSecureEntityIDs().front());
}

std::optional<int32_t> ModPrerequisiteOwnerQueries::GetEntityElement(const Entity& entity) const
{
    const auto* ext = EntityExt<ElementExt>(entity, EXTID_Element);
    if (ext == nullptr)
    {
        return std::nullopt;
    }
    return ext->GetElementID();
}

// Unlike its neighbours this one has no empty answer to give. Without a cover extension it falls
// back on the base class's default, so changing that default changes the result here too.
int32_t ModPrerequisiteOwnerQueries::GetEntityCoverType(const Entity& entity) const
{
    const auto* ext = EntityExt<CoverExt>(entity, EXTID_Cover);
    return ext != nullptr ? static_cast<int32_t>(ext->GetCoverType())
                          : PrerequisiteOwnerQueries::GetEntityCoverType(entity);
}

std::optional<int32_t> ModPrerequisiteOwnerQueries::GetEntityCamouflageState(
    const Entity& entity) const
{
    const auto* ext = EntityExt<CamouflageExt>(entity, EXTID_Camouflage);
    if (ext == nullptr)
    {
        return std::nullopt;
    }
    return ext->GetCamouflageState();
}

bool ModPrerequisiteOwnerQueries::IsEntityInKnockback(const Entity& entity) const
{
    // The :: selects the global helper; the bare name would call this method again, endlessly.
    return ::IsEntityInKnockback(entity);
}

// Appends to `out` and does not clear it, so a caller can gather the weapons of several entities
// in one list.
void ModPrerequisiteOwnerQueries::GetEntityWeapons(const Entity& entity,
                                                   std::vector<const WeaponBag*>& out) const
{
    const auto* combat = EntityExt<CombatExt>(entity, EXTID_Combat);
    if (combat == nullptr)
    {
        return;
    }
    for (size_t i = 0; i < combat->GetHardpointCount(); ++i)
    {
        const Weapon* weapon = combat->GetHardpointAt(i)->GetCurrentWeapon();
        // Hardpoints without a current weapon, or whose weapon has no bag, are skipped. With three
        // hardpoints and the middle one empty, two bags are added, so a position in `out` is not a
        // hardpoint index.
        if (weapon != nullptr && weapon->GetWeaponBag() != nullptr)
        {
            out.push_back(weapon->GetWeaponBag());
        }
    }
}

bool ModPrerequisiteOwnerQueries::EntityHasSetupWeapon(const Entity& entity) const
{
    return GetEntitySetupWeapon(&entity) != nullptr;
}

bool ModPrerequisiteOwnerQueries::IsEntitySetupWeaponSetUp(const Entity& entity) const
{
    return IsEntitySetupWeaponDeployed(&entity);
}

void ModPrerequisiteOwnerQueries::GetEntityWargear(const Entity& entity,
                                                   std::vector<const PropertyBagGroup*>& out) const
{
    if (const auto* wargear = EntityExt<WargearExt>(entity, EXTID_Wargear))
    {
        // Appends as GetEntityWeapons does, leaving what the caller already collected in place.
        out.insert(out.end(), wargear->GetEquipped().begin(), wargear->GetEquipped().end());
    }
}

std::optional<int32_t> ModPrerequisiteOwnerQueries::GetSquadCeaseFire(const Squad& squad) const
{
    const SquadCombatStanceExt* stance = GetSquadCombatStance(&squad);
    if (stance == nullptr)
    {
        return std::nullopt;
    }
    return stance->GetCeaseFire();
}

// The flags are set independently, so more than one may be true at once. Without a controller the
// default-constructed activity is returned.
PrerequisiteOwnerQueries::SquadActivity ModPrerequisiteOwnerQueries::GetSquadActivity(
    const Squad& squad) const
{
    SquadActivity activity;
    const SquadController* controller = squad.GetController();
    if (controller == nullptr)
    {
        return activity;
    }
    activity.moving = controller->IsStateActive(SSID_Move) != nullptr;
    // IsStateActive yields the state object itself, or null when it is not active. The forced flag
    // is read only from an active state and otherwise keeps its default.
    if (const auto* melee =
            ExtensionCast<const SquadStateMelee*>(controller->IsStateActive(SSID_Melee)))
    {
        activity.melee = true;
        activity.meleeForced = melee->IsForcedTarget();
    }
    if (const auto* combat =
            ExtensionCast<const SquadStateCombat*>(controller->IsStateActive(SSID_Combat)))
    {
        activity.combat = true;
        activity.combatForced = combat->IsForcedTarget();
    }
    return activity;
}

bool ModPrerequisiteOwnerQueries::IsSquadInBuilding(const Squad& squad) const
{
    // Three separate signs of being held, any one of which is enough: the squad's own hold status,
    // a shared hold that owns it, or being listed in its hold.
    return IsSquadInHold(&squad) || FindSharedHoldOwner(&squad) != nullptr ||
           IsSquadListedInItsHold(&squad);
}

// Walks the player's entities, skips those that are gone or have no production queue, and counts
// matching entries across the remaining queues.
int32_t ModPrerequisiteOwnerQueries::CountQueuedSquads(const Player& player,
                                                       const PropertyBagGroup& squad) const
{
    if (g_World == nullptr)
    {
        return 0;
    }
    int32_t count = 0;
    for (uint32_t id : player.GetEntities())
    {
        const Entity* entity = g_World->GetEntityFromID(id);
        const auto* queue =
            entity != nullptr
                ? ExtensionCast<const ProductionQueueExt*>(GetEntityProductionQueueExt(entity))
                : nullptr;
        if (queue == nullptr)
        {
            continue;
        }
        for (const ProductionQueueEntry& entry : queue->GetQueued())
        {
            // The blueprint is compared by address, so `squad` must be the same object the item
            // refers to, not an equal copy. A queue of spawn A, a non-spawn item, spawn A and
            // spawn B counts 2 for A.
            if (entry.item != nullptr && entry.item->GetKind() == ProductionItem::PITEM_Spawn &&
                entry.item->GetBlueprint() == &squad)
            {
                ++count;
            }
        }
    }
    return count;
}

bool ModPrerequisiteOwnerQueries::IsPlayerHeroInSharedHold(const Player& player) const
{
    if (g_World == nullptr)
    {
        return false;
    }
    for (uint32_t id : player.GetSquads())
    {
        const Squad* squad = g_World->GetSquadFromID(id);
        // A hero counts only through its own squad: squads outside a shared hold are passed over
        // before their members are looked at.
        if (squad == nullptr || FindSharedHoldOwner(squad) == nullptr)
        {
            continue;
        }
        for (const Entity* member : GetPrerequisiteSquadMembers(*squad))
        {
            if (IsHeroEntity(member))
            {
                return true;
            }
        }
    }
    return false;
}

const PropertyBagGroup* ModPrerequisiteOwnerQueries::GetPlayerRace(const Player& player) const
{
    return ModMatchRules::Instance().GetPlayerRace(player.GetID());
}

// The number returned is the uses left on the item's record, not how many records there are: one
// item with 3 uses left gives 3. An owner without a container, or a container without the item,
// gives an empty answer, which differs from a held item with 0 uses.
std::optional<int32_t> ModPrerequisiteOwnerQueries::GetHeldSlotItemCount(
    const ConstOwnerPointer& owner, const PropertyBagGroup& item) const
{
    const SlotItemContainer* holder = FindSlotItemContainer(&item, owner);
    // FindItem needs somewhere to write the position; only the record is used here.
    size_t index = 0;
    const SlotItemContainer::ItemRecord* record =
        holder != nullptr ? holder->FindItem(&item, index) : nullptr;
    if (record == nullptr)
    {
        return std::nullopt;
    }
    return record->remainingUses;
}

const ModPrerequisiteOwnerQueries& ModPrerequisiteOwnerQueries::Get()
{
    // Built on the first call and shared from then on, so references to it stay valid until the
    // program shuts down.
    static const ModPrerequisiteOwnerQueries queries;
    return queries;
}
