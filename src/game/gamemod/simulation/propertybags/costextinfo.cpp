/*
 * Loads the costs of an entity blueprint and works out what building it takes for a given entity
 * or player. Load keeps the costs as written; the modifiers are applied to a copy at each query,
 * so the bag itself does not change. The total cost adds the loadout of the squad named in the
 * blueprint's ConstructionExtInfo, and prices each member through that member's own CostExtInfo.
 */
#include "game/gamemod/simulation/propertybags/costextinfo.h"

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/simconversions.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"
#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"
#include "game/gamemod/simulation/propertybags/constructionextinfo.h"

const PropertyBagKey CostExtInfo::kKey{"cost_ext"};

namespace
{
// A "cost" table that leaves a resource out makes it cost the most; that is seldom meant, so
// each one left out is reported.
void WarnOfMissingCosts(AttributesInterface& attributes)
{
    // No table at all is a free blueprint, not four missing costs, so there is nothing to warn
    // about.
    if (!attributes.HasTable("cost"))
    {
        return;
    }
    attributes.EnterTable("cost");
    // For example, cost = { requisition = 100 } draws three warnings, for power, popcap and
    // grakka.
    for (const char* kind : {"requisition", "power", "popcap", "grakka"})
    {
        if (!attributes.HasValue(kind))
        {
            prop::WarningText(attributes, kind, "absent, so it costs the most (50000)");
        }
    }
    attributes.LeaveTable();
}
}  // namespace

void CostExtInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    attributes.EnterTable("time_cost");
    const ResourceAmount most{kMaxCost, kMaxCost, kMaxCost, kMaxCost};
    ReadResourceAmountRanged(attributes, ResourceAmount{}, "cost", most, cost);
    // Must run while "time_cost" is still entered, because it looks for "cost" in the current
    // table.
    WarnOfMissingCosts(attributes);
    float seconds = 0.0f;
    prop::GetFloatWithDefault(attributes, "time_seconds", 0.0f, 600.0f, 0.0f, seconds);
    time = SecondsToTicks()(seconds);
    prop::GetFloatWithDefault(attributes, "energy", 0.0f, 10000.0f, 0.0f, energy);
    attributes.LeaveTable();
    // "upkeep" and "xp_points" sit beside "time_cost", not inside it, so they are read after
    // leaving it. Unlike the cost, upkeep is read without an upper limit.
    ReadResourceAmount(attributes, "upkeep", ResourceAmount{}, upkeep);
    prop::GetFloatWithDefault(attributes, "xp_points", 0.0f, 1000000.0f, 0.0f, xpPoints);
}

namespace
{
// The same two numbers select the modifier for an entity and the cost entry for a player.
constexpr uint32_t kCostRequisitionModifier = 2;  // cost_requisition_modifier
constexpr uint32_t kCostPowerModifier = 3;        // cost_power_modifier
}  // namespace

// Popcap and grakka are returned as loaded; only requisition and power pass through modifiers.
ResourceAmount CostExtInfo::GetCostForEntity(const Entity& entity) const
{
    const BlueprintCostModifiers& modifiers = BlueprintCostModifiers::Instance();
    ResourceAmount result = cost;
    result.requisition =
        modifiers.ModifyEntityValue(result.requisition, &entity, kCostRequisitionModifier);
    result.power = modifiers.ModifyEntityValue(result.power, &entity, kCostPowerModifier);
    return result;
}

// The blueprint should be the one this bag was queried from, since its ID selects the player's
// entries while the base amounts come from this bag.
ResourceAmount CostExtInfo::GetCostForPlayer(const PropertyBagGroup& blueprint,
                                             const Player* player) const
{
    const BlueprintCostModifiers& modifiers = BlueprintCostModifiers::Instance();
    ResourceAmount result = cost;
    result.requisition = modifiers.ModifyPlayerProductionCost(
        kCostRequisitionModifier, player, blueprint.GetID(), result.requisition);
    result.power = modifiers.ModifyPlayerProductionCost(kCostPowerModifier, player,
                                                        blueprint.GetID(), result.power);
    return result;
}

ResourceAmount GetSquadLoadoutCost(const PropertyBagGroup* squadBlueprint,
                                   const PropertyBagGroup* excluded, const Player* player)
{
    ResourceAmount total;
    for (const SquadLoadoutEntry& entry :
         BlueprintAccess::Instance().GetSquadLoadout(squadBlueprint))
    {
        // Entries that name no fully loaded entity blueprint, or a count of 0 or less, add
        // nothing. This also keeps the count below from going negative when one is taken off.
        if (entry.entityBlueprint == nullptr || entry.num <= 0 ||
            entry.entityBlueprint->GetType() != BGT_Entity ||
            !entry.entityBlueprint->IsLoadComplete())
        {
            continue;
        }
        const CostExtInfo* cost = Query<CostExtInfo>(*entry.entityBlueprint);
        if (cost == nullptr)
        {
            continue;
        }
        // One unit of the excluded blueprint is already paid for by the caller: with num = 3 and a
        // cost of 100 the entry adds 200, with num = 1 it adds 0.
        const int32_t count = entry.num - (entry.entityBlueprint == excluded ? 1 : 0);
        const ResourceAmount each = cost->GetCostForPlayer(*entry.entityBlueprint, player);
        for (size_t kind = 0; kind < ResourceAmount::kKinds; ++kind)
        {
            total[kind] += each[kind] * static_cast<float>(count);
        }
    }
    return total;
}

ResourceAmount GetEntityBlueprintTotalCost(const PropertyBagGroup& blueprint, uint32_t count,
                                           const Player* owner)
{
    ResourceAmount total;
    // Without a "cost_ext" the structure's own share is zero, but its squad is still counted.
    if (const CostExtInfo* bag = Query<CostExtInfo>(blueprint))
    {
        total = bag->GetCostForPlayer(blueprint, owner);
    }
    // The squad a finished structure brings costs with it, the structure itself not twice.
    const ConstructionExtInfo* construction = Query<ConstructionExtInfo>(blueprint);
    if (construction != nullptr && construction->onConstructionSquad != nullptr)
    {
        // Only the direct loadout is priced; squads that its members would bring on construction
        // are not followed.
        total += GetSquadLoadoutCost(construction->onConstructionSquad, &blueprint, owner);
    }
    // The squad is multiplied as well: a structure costing 100 with 100 for the rest of its squad
    // comes to 600 for a count of 3. A count of 0 gives zero.
    const float times = static_cast<float>(count);
    for (size_t kind = 0; kind < ResourceAmount::kKinds; ++kind)
    {
        total[kind] *= times;
    }
    return total;
}
