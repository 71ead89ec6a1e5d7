/*
 * Answers whether a structure may be built, by whom, and if not, for which reasons.
 * ValidateStructureConstruction makes the checks common to each kind of builder and clears the
 * reason list; the squad, entity, self and blueprint variants call it first and then append their
 * own findings. The result is true exactly when the list ends empty, so a variant must not report
 * a problem without pushing a code. Below them stand the capability queries, which ask about
 * construction menus and permitted structures, and the tests for helping on an unfinished site.
 */
#include "game/gamemod/mod/constructionchecks.h"

#include <algorithm>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/target/ownerpointer.h"
#include "engine/corvane/world.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/slotitemholders.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "game/gamemod/simulation/extensions/squadenergyext.h"
#include "game/gamemod/simulation/extensions/strategicpointext.h"
#include "game/gamemod/simulation/prerequisites/prerequisite.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/costextinfo.h"
#include "game/gamemod/simulation/propertybags/populationextinfo.h"
#include "game/gamemod/simulation/propertybags/requirementchecks.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/queries/relationshipqueries.h"

namespace
{
// The two availability values that end the common check at once; with another value it goes on.
constexpr int32_t kAvailabilityLocked = 0;
constexpr int32_t kAvailabilityUnavailable = 2;

const ConstructionExtInfo* ConstructionOf(const PropertyBagGroup* structure)
{
    return structure != nullptr ? QueryConstructionExtInfo(*structure) : nullptr;
}

// Adds one code however many requirements fail. A null structure adds nothing here, as the common
// check has already reported it as CR_NoConstruction.
void CheckRequirements(const PropertyBagGroup* structure, const ConstOwnerPointer& owner,
                       ConstructionReasons& reasons)
{
    if (structure != nullptr &&
        !CheckEntityBlueprintRequirements(*structure, owner, Prerequisite::kReasonAll))
    {
        reasons.push_back(CR_Requirements);
    }
}

// Timers are kept per player and structure blueprint, so a recharge holds for whichever builder
// asks. Without a player nothing counts as recharging.
bool IsRecharging(const ModPlayer* player, const PropertyBagGroup* structure)
{
    return player != nullptr && player->GetConstructionRechargeTimers().IsRecharging(structure);
}

// The point the structure is tied to takes another add-on; true when it is tied to none.
bool TiedPointTakesAddon(const ConstructionExt& construction)
{
    const StrategicPointExt* point = GetEntityStrategicPointExt(construction.GetTiedEntity());
    return point == nullptr || point->CanAddAddon();
}

bool IsPointHeld(const StrategicPointExt& point)
{
    // Any other capture state counts as not held, which keeps the point from building.
    const int32_t state = point.GetCaptureState();
    return state == StrategicPointExt::CS_Captured || state == StrategicPointExt::CS_Secured;
}

// The point data that decides which listening points and add-ons an entity may build: its
// own blueprint's, else that of the point its construction is tied to.
const StrategicPointExtInfo* BuilderPointInfo(const Entity& entity)
{
    // Dereferences the entity's blueprint without a test, so the caller must have made sure it has
    // one. The entity's own point data wins even when it is also tied to another point.
    if (const StrategicPointExtInfo* own = QueryStrategicPointExtInfo(*entity.GetBlueprint()))
    {
        return own;
    }
    const ConstructionExt* construction = GetEntityConstructionExt(entity);
    const Entity* tied = construction != nullptr ? construction->GetTiedEntity() : nullptr;
    return tied != nullptr && tied->GetBlueprint() != nullptr
               ? QueryStrategicPointExtInfo(*tied->GetBlueprint())
               : nullptr;
}

// The energy the structure costs; 0 for none.
float EnergyCostOf(const PropertyBagGroup* structure)
{
    const CostExtInfo* cost = structure != nullptr ? QueryCostExtInfo(*structure) : nullptr;
    return cost != nullptr ? cost->energy : 0.0f;
}
}  // namespace

// Returns the first capacity that is exceeded, personnel before vehicle, or -1 when both fit or
// there is no player. Callers test for >= 0.
int32_t FindPopulationShortfall(const ModPlayer* player, const PopulationPair& current,
                                const PopulationPair& need)
{
    if (player == nullptr)
    {
        return -1;
    }
    const PopulationPair cap = player->GetMaxPopulation();
    // In 64 bits: a need and a current population near the int32 bounds do not wrap.
    auto shortOf = [](int32_t capValue, int32_t currentValue, int32_t needValue)
    {
        // Reaching the cap exactly is allowed: with cap 100 and current 95, a need of 5 gives 100
        // < 100, which is no shortfall, while 6 gives 100 < 101. A need of 0 never falls short,
        // even for a player already over the cap.
        return needValue != 0 &&
               static_cast<int64_t>(capValue) < static_cast<int64_t>(needValue) + currentValue;
    };
    if (shortOf(cap.personnel, current.personnel, need.personnel))
    {
        return CT_Personnel;
    }
    if (shortOf(cap.vehicle, current.vehicle, need.vehicle))
    {
        return CT_Vehicle;
    }
    return -1;
}

// A snapshot replaces the player's live resources and current population, so a caller can test
// against amounts other than the present ones. The population cap, the blueprint availability and
// the squad limit still come from the player, and are not tested without one.
bool ValidateStructureConstruction(const ModPlayer* player, const PropertyBagGroup* structure,
                                   uint32_t count, const ConstructionSnapshot* snapshot,
                                   ConstructionReasons& reasons)
{
    // Variants rely on this clearing; they must call this before pushing codes of their own, or
    // those would be lost.
    reasons.clear();
    const ConstructionExtInfo* construction = ConstructionOf(structure);
    if (construction == nullptr)
    {
        reasons.push_back(CR_NoConstruction);
        // Leaving here also guarantees that structure is not null for the dereferences further
        // down, since ConstructionOf gives null for a null structure.
        return false;
    }
    if (player != nullptr)
    {
        const int32_t availability = player->GetBlueprintAvailability(structure);
        if (availability == kAvailabilityLocked || availability == kAvailabilityUnavailable)
        {
            reasons.push_back(availability == kAvailabilityLocked ? CR_Locked : CR_Unavailable);
            // A locked or unavailable structure gets this one code and no cost or population
            // findings. The two returns are the early stops; from here on the checks accumulate.
            return false;
        }
    }

    if (snapshot != nullptr || player != nullptr)
    {
        const ResourceAmount cost = GetEntityBlueprintTotalCost(*structure, count, player);
        const ResourceAmount available =
            snapshot != nullptr ? snapshot->resources : player->GetResources();
        // Yields the index of a short resource, and an index below kKinds means that something is
        // short. The second code is an offset from CR_ResourceShort: index 2 is reported as
        // CR_ResourceShort + 2, so the codes after that base have to follow the order of the
        // resource kinds.
        const size_t kind = ResourceAmount::FirstShortfall(cost, available);
        if (kind < ResourceAmount::kKinds)
        {
            reasons.push_back(CR_CannotPay);
            reasons.push_back(CR_ResourceShort + static_cast<int32_t>(kind));
        }
    }

    if (player != nullptr)
    {
        const PopulationPair need = GetEntityBlueprintPopulation(*structure, count);
        const PopulationPair current =
            snapshot != nullptr ? snapshot->population : player->GetCurrentPopulation();
        if (FindPopulationShortfall(player, current, need) >= 0)
        {
            reasons.push_back(CR_PopulationCap);
        }
        const PropertyBagGroup* squad = construction->onConstructionSquad;
        const SquadAvailabilityTracker& availability = player->GetSquadAvailability();
        // Applies to a structure that brings a squad with it on construction. A squad without a
        // limit is never refused here, so GetRemaining is asked just for limited ones.
        if (squad != nullptr && availability.IsLimited(squad) &&
            availability.GetRemaining(squad) <= 0)
        {
            reasons.push_back(CR_SquadUnavailable);
        }
    }
    return reasons.empty();
}

bool ValidateSquadConstruction(const ModPlayer* player, const Squad* squad,
                               const PropertyBagGroup* structure, uint32_t count,
                               const ConstructionSnapshot* snapshot, ConstructionReasons& reasons)
{
    // The builder's steps run on after the common check, also when it stopped at 0, 5 or 6.
    ValidateStructureConstruction(player, structure, count, snapshot, reasons);
    const ConstructionExtInfo* construction = ConstructionOf(structure);
    CheckRequirements(structure, ConstOwnerPointer(squad), reasons);
    // This asks whether a member has a fitting construction menu, the next test whether a member
    // lists the structure. Each scans the squad on its own, so the two may be satisfied by
    // different members.
    if (!CanSquadBuildStructure(structure, squad))
    {
        reasons.push_back(CR_BuilderCannotBuild);
    }
    // A squad may be able to build the menu and still not be permitted this structure: the
    // code then stands twice.
    if (!SquadHasPermittedBuilder(squad, structure))
    {
        reasons.push_back(CR_BuilderCannotBuild);
    }
    // Energy is drawn from the squad and is not part of the resource cost above. Having exactly
    // the cost is enough; a squad without the energy extension cannot pay at all.
    if (const float energyCost = EnergyCostOf(structure); energyCost > 0.0f)
    {
        const SquadEnergyExt* energy = GetSquadEnergyExt(squad);
        if (energy == nullptr || energy->GetCurrentEnergy() < energyCost)
        {
            // CR_CannotPay may already be in the list from the resource or may follow again from
            // the slot item: the codes are a sequence of findings, not a set.
            reasons.push_back(CR_CannotPay);
            reasons.push_back(CR_EnergyShort);
        }
    }
    // The item must be carried where it designates for the squad, with a use left that no
    // reservation has promised away.
    if (const PropertyBagGroup* item =
            construction != nullptr ? construction->useSlotItem : nullptr)
    {
        const SlotItemContainer* container = GetSlotItemContainer(item, ConstOwnerPointer(squad));
        if (container == nullptr || !container->HasUnreservedUsableItem(item))
        {
            reasons.push_back(CR_CannotPay);
        }
    }
    if (IsRecharging(player, structure))
    {
        reasons.push_back(CR_Recharging);
    }
    return reasons.empty();
}

// Unlike the squad variant this one has early returns, so a busy or recharging builder hides the
// findings that would come after it.
bool ValidateEntityConstruction(const ModPlayer* player, const Entity* entity,
                                const PropertyBagGroup* structure, uint32_t count,
                                const ConstructionSnapshot* snapshot, ConstructionReasons& reasons)
{
    ValidateStructureConstruction(player, structure, count, snapshot, reasons);
    const ConstructionExtInfo* construction = ConstructionOf(structure);
    CheckRequirements(structure, ConstOwnerPointer(entity), reasons);
    // No energy is looked up for a single entity, so any structure with an energy cost is refused
    // for it.
    if (EnergyCostOf(structure) > 0.0f)
    {
        reasons.push_back(CR_CannotPay);
        reasons.push_back(CR_EnergyShort);
    }
    if (construction != nullptr && construction->useSlotItem != nullptr)
    {
        reasons.push_back(CR_CannotPay);  // a single entity holds no slot items
    }
    // A structure builds nothing while it is being built itself, nor more add-ons than the
    // point it is tied to takes; a point builds only once it is held.
    const ConstructionExt* own = entity != nullptr ? GetEntityConstructionExt(*entity) : nullptr;
    const StrategicPointExt* point = GetEntityStrategicPointExt(entity);
    // Three separate obstacles share one code: the builder is unfinished, the point it is tied to
    // takes no further add-on, or the builder is a point that is not held. An entity with neither
    // extension passes.
    if ((own != nullptr && (own->HasConstructionLeft() || !TiedPointTakesAddon(*own))) ||
        (point != nullptr && !IsPointHeld(*point)))
    {
        reasons.push_back(CR_BuilderCannotBuild);
        return false;
    }
    if (IsRecharging(player, structure))
    {
        reasons.push_back(CR_Recharging);
        return false;
    }
    // Both conditions are needed, but unlike for a squad a failure of either or both is reported
    // once. A null entity fails here.
    if (!CanEntityBuildStructure(structure, entity) ||
        !IsStructurePermittedForBuilder(entity, structure))
    {
        reasons.push_back(CR_BuilderCannotBuild);
    }
    return reasons.empty();
}

// For structures placed without a builder: the player stands as the owner for the requirements,
// and the blueprint's own canSelfConstruct flag takes the place of the menu and permission tests.
bool ValidateSelfConstruction(const ModPlayer* player, const PropertyBagGroup* structure,
                              uint32_t count, const ConstructionSnapshot* snapshot,
                              ConstructionReasons& reasons)
{
    ValidateStructureConstruction(player, structure, count, snapshot, reasons);
    const ConstructionExtInfo* construction = ConstructionOf(structure);
    CheckRequirements(structure, ConstOwnerPointer(static_cast<const Player*>(player)), reasons);
    // A structure that cannot construct itself is not also reported as recharging, since waiting
    // would not help.
    if (construction == nullptr || !construction->canSelfConstruct)
    {
        reasons.push_back(CR_BuilderCannotBuild);
    }
    else if (IsRecharging(player, structure))
    {
        reasons.push_back(CR_Recharging);
    }
    return reasons.empty();
}

// Judges a builder that need not exist in the world, for a single structure. With no entity or
// squad to ask, requirements, energy, slot items and recharge are not tested.
bool ValidateBlueprintConstruction(const ModPlayer* player, const PropertyBagGroup* builder,
                                   const ConstructionSnapshot* snapshot,
                                   ConstructionReasons& reasons, const PropertyBagGroup* structure)
{
    ValidateStructureConstruction(player, structure, 1, snapshot, reasons);
    if (!CanBlueprintBuildStructure(structure, builder))
    {
        reasons.push_back(CR_BuilderCannotBuild);
    }
    return reasons.empty();
}

// A squad blueprint is judged by the entity blueprint it reinforces with, and the type test after
// that applies to both routes. Other group types, and a squad without such an entity, cannot
// build.
bool CanBlueprintBuildMenu(const PropertyBagGroup* builder, int32_t menuType)
{
    if (builder != nullptr && builder->GetType() == BGT_Squad)
    {
        const SquadLoadoutExtInfo* loadout = RequireSquadLoadoutExtInfo(*builder);
        builder = loadout != nullptr ? loadout->GetReinforceEBP() : nullptr;
    }
    if (builder == nullptr || builder->GetType() != BGT_Entity)
    {
        return false;
    }
    const EngineerExtInfo* engineer = QueryEngineerExtInfo(*builder);
    return engineer != nullptr && engineer->HasConstructionMenu(menuType);
}

// One shared menu is enough: for a structure in menus 1 and 4, a builder having just menu 4
// qualifies. A structure in no menu can be built by nobody through this test.
bool CanBlueprintBuildStructure(const PropertyBagGroup* structure, const PropertyBagGroup* builder)
{
    const ConstructionExtInfo* construction = ConstructionOf(structure);
    return construction != nullptr &&
           std::any_of(construction->constructionMenus.begin(),
                       construction->constructionMenus.end(),
                       [builder](const ConstructionExtInfo::ConstructionMenu& menu)
                       { return CanBlueprintBuildMenu(builder, menu.menuType); });
}

bool CanEntityBuildStructure(const PropertyBagGroup* structure, const Entity* entity)
{
    return entity != nullptr && entity->GetBlueprint() != nullptr &&
           QueryEngineerExtInfo(*entity->GetBlueprint()) != nullptr &&
           CanBlueprintBuildStructure(structure, entity->GetBlueprint());
}

// One able member makes the squad able; a squad without members is not.
bool CanSquadBuildStructure(const PropertyBagGroup* structure, const Squad* squad)
{
    const std::vector<Entity*> members = GetSquadMembers(squad, false);
    return std::any_of(members.begin(), members.end(),
                       [structure](const Entity* member)
                       { return CanEntityBuildStructure(structure, member); });
}

// Permission is a second condition beside the menu. It comes from the engineer's own structure
// list or, failing that, from the listening points and add-ons of the strategic point concerned.
bool IsStructurePermittedForBuilder(const Entity* entity, const PropertyBagGroup* structure)
{
    const PropertyBagGroup* blueprint = entity != nullptr ? entity->GetBlueprint() : nullptr;
    const EngineerExtInfo* engineer =
        blueprint != nullptr ? QueryEngineerExtInfo(*blueprint) : nullptr;
    if (engineer == nullptr)
    {
        return false;
    }
    if (std::find(engineer->structures.begin(), engineer->structures.end(), structure) !=
        engineer->structures.end())
    {
        return true;
    }
    // Dereferencing is sound here: having found engineer data implies both an entity and a
    // blueprint.
    const StrategicPointExtInfo* point = BuilderPointInfo(*entity);
    if (point == nullptr)
    {
        return false;
    }
    auto holds = [structure](const std::vector<StrategicPointExtInfo::RacePair>& pairs)
    {
        // Just the entity of each pair is compared, so a match under any pair grants the
        // permission.
        return std::any_of(pairs.begin(), pairs.end(),
                           [structure](const StrategicPointExtInfo::RacePair& pair)
                           { return pair.entity == structure; });
    };
    return holds(point->listeningPoints) || holds(point->addons);
}

bool SquadHasPermittedBuilder(const Squad* squad, const PropertyBagGroup* structure)
{
    const std::vector<Entity*> members = GetSquadMembers(squad, false);
    return std::any_of(members.begin(), members.end(),
                       [structure](const Entity* member)
                       { return IsStructurePermittedForBuilder(member, structure); });
}

// True for a live, spawned site that has work left and whose construction is enabled; a finished
// or disabled one takes no help.
bool IsUnfinishedConstruction(const Entity* entity)
{
    if (entity == nullptr || !entity->IsAliveAndSpawned())
    {
        return false;
    }
    const ConstructionExt* construction = GetEntityConstructionExt(*entity);
    return construction != nullptr && construction->HasConstructionLeft() &&
           construction->IsConstructionEnabled();
}

// Asks about the player alone, so it can be true while none of the player's units is able to build
// the structure.
bool CanPlayerHelpConstruct(const Entity* site, const Player* player)
{
    return IsUnfinishedConstruction(site) && IsEntityOwnedOrAllied(player, site);
}

bool CanEntityHelpConstruct(const Entity* site, const Entity* helper)
{
    // The site test covers a null site too, which the use of its blueprint below depends on.
    if (!IsUnfinishedConstruction(site) || helper == nullptr || g_World == nullptr)
    {
        return false;
    }
    const Player* owner = g_World->GetPlayerFromID(helper->GetOwnerID());
    // Allied sites count as well as own ones. The helper needs a matching construction menu but is
    // not held to IsStructurePermittedForBuilder, so it may help finish a structure it could not
    // start itself.
    return IsEntityOwnedOrAllied(owner, site) &&
           CanEntityBuildStructure(site->GetBlueprint(), helper);
}
