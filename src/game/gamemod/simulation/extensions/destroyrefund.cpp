/*
 * Works out what is given back for a destroyed entity or a refunded structure. Both calculations
 * start from GetCostForEntity, the blueprint cost after modifiers; ComputeDestroyRefund scales it
 * by health and tuning values, ComputeStructureRefund by construction progress. The Compute
 * functions only report amounts, while RefundDestroyedEntity pays the owner and
 * ReturnStructureSquadCharges hands a slot item and energy back to a squad.
 */
#include "game/gamemod/simulation/extensions/destroyrefund.h"

#include <algorithm>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/squadenergyext.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"
#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"
#include "game/gamemod/simulation/propertybags/constructionextinfo.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemod/simulation/wargear/slotitemcontainer.h"
#include "game/gamemod/simulation/wargear/slotitemcontainerfinder.h"

namespace
{
constexpr char kCostBag[] = "cost_ext";
constexpr char kBuildingInfo[] = "building_info";
constexpr uint32_t kCostRequisitionModifier = 2;  // cost_requisition_modifier
constexpr uint32_t kCostPowerModifier = 3;        // cost_power_modifier

// Health over maximum health; 0 without a HealthExt or without health left.
float HealthFraction(const Entity& entity)
{
    const EntityController* controller = entity.GetController();
    const auto* health = controller != nullptr
                             ? static_cast<const HealthExt*>(controller->QI(EXTID_Health))
                             : nullptr;
    // A result of 0 here makes the whole destroy refund 0 for requisition and power.
    if (health == nullptr || health->GetHealth() <= 0.0f)
    {
        return 0.0f;
    }
    const float cached = health->GetCachedMaxHealth();
    // The cached maximum counts unless it holds the "not cached" marker; only then is the maximum
    // asked for.
    const float maximum =
        cached != HealthExt::kMaxHealthNotCached ? cached : health->GetMaxHealth();
    return health->GetHealth() / maximum;
}
}  // namespace

ResourceAmount GetCostForEntity(const Entity& entity)
{
    // Indexed by resource kind, so the order of the paths must match the order of kinds in
    // ResourceAmount.
    static constexpr const char* kFields[ResourceAmount::kKinds] = {
        "time_cost/cost/requisition", "time_cost/cost/power", "time_cost/cost/popcap",
        "time_cost/cost/grakka"};
    ResourceAmount cost;
    const BlueprintAccess& access = BlueprintAccess::Instance();
    for (size_t kind = 0; kind < ResourceAmount::kKinds; ++kind)
    {
        cost[kind] = access.GetValue(entity.GetBlueprint(), kCostBag, kFields[kind], 0.0f);
    }
    const BlueprintCostModifiers& modifiers = BlueprintCostModifiers::Instance();
    // Modifiers apply to requisition and power only; the other two kinds keep their blueprint
    // values.
    cost.requisition =
        modifiers.ModifyEntityValue(cost.requisition, &entity, kCostRequisitionModifier);
    cost.power = modifiers.ModifyEntityValue(cost.power, &entity, kCostPowerModifier);
    return cost;
}

ResourceAmount ComputeDestroyRefund(const Entity& entity)
{
    ResourceAmount refund;
    // Without an owner there is nobody to pay. An entity still under construction gets nothing by
    // this route either.
    if (entity.GetOwnerID() == Player::InvalidID || IsEntityUnderConstruction(entity) ||
        !BlueprintAccess::Instance().HasBag(entity.GetBlueprint(), kCostBag))
    {
        return refund;
    }
    const BlueprintAccess& access = BlueprintAccess::Instance();
    const float health = HealthFraction(entity);
    // Only requisition and power receive a fraction. With a requisition cost of 200, a tuning
    // value of 0.5 and 60% health, the fraction is 0.3 and the refund 60.
    ResourceAmount fraction;
    fraction[ResourceAmount::RK_Requisition] =
        access.GetTuningValue(kBuildingInfo, "requisition_back_percentage", 0.0f) * health;
    fraction[ResourceAmount::RK_Power] =
        access.GetTuningValue(kBuildingInfo, "power_back_percentage", 0.0f) * health;
    const ResourceAmount cost = GetCostForEntity(entity);
    for (size_t kind = 0; kind < ResourceAmount::kKinds; ++kind)
    {
        refund[kind] = cost[kind] * fraction[kind];
    }
    return refund;
}

void RefundDestroyedEntity(const Entity& entity)
{
    // Has to run while the entity still has health, because the refund is scaled by the health at
    // this moment.
    const ResourceAmount refund = ComputeDestroyRefund(entity);
    if (refund != ResourceAmount{})
    {
        ModMatchRules::Instance().AddResources(entity.GetOwnerID(), refund);
    }
}

bool ComputeStructureRefund(const Entity& structure, float progress, ResourceAmount& out,
                            float* energy)
{
    // Both outputs are cleared first, so a false return leaves zeros and no stale values. The
    // energy pointer is optional.
    out = {};
    if (energy != nullptr)
    {
        *energy = 0.0f;
    }
    const BlueprintAccess& access = BlueprintAccess::Instance();
    if (structure.GetBlueprint() == nullptr || !access.HasBag(structure.GetBlueprint(), kCostBag))
    {
        return false;
    }
    out = GetCostForEntity(structure);
    float energyBack = access.GetValue(structure.GetBlueprint(), kCostBag, "energy", 0.0f);
    // A blueprint without this field counts as refunding by percentage. When it is switched off,
    // the full cost and energy are returned whatever the progress.
    const bool byPercentage = access.GetValue(structure.GetBlueprint(), "construction_ext",
                                              "use_refund_percentage", 1.0f) != 0.0f;
    if (!byPercentage)
    {
        if (energy != nullptr)
        {
            *energy = energyBack;
        }
        return true;
    }
    const float percentage = access.GetValue(structure.GetBlueprint(), "construction_ext",
                                             "cancel_refund_percentage", 1.0f);
    // Written as a negated test so that a NaN percentage also ends in the zero refund.
    if (!(percentage > 0.0f))
    {
        out = {};
        energyBack = 0.0f;
    }
    else if (progress > 0.0f)
    {
        // At progress 0.25 and percentage 0.8 the share is 0.75 * 0.8 = 0.6, so a cost of 300
        // returns 180. The cap at 1 keeps the share from turning negative. At progress 0 or below
        // this branch is skipped, and a positive percentage, even 0.5, leaves the full cost.
        const float share = (1.0f - std::min(progress, 1.0f)) * percentage;
        for (size_t kind = 0; kind < ResourceAmount::kKinds; ++kind)
        {
            out[kind] *= share;
        }
        energyBack *= share;
    }
    if (energy != nullptr)
    {
        *energy = energyBack;
    }
    return true;
}

void ReturnStructureSquadCharges(const PropertyBagGroup& blueprint, const Squad* squad,
                                 float energy)
{
    if (squad == nullptr)
    {
        return;
    }
    const ConstructionExtInfo* info = QueryConstructionExtInfo(blueprint);
    // The item and the energy are independent: either is returned without the other, and one whose
    // container or pool isn't found is passed over silently.
    if (info != nullptr && info->useSlotItem != nullptr)
    {
        if (SlotItemContainer* container =
                FindSlotItemContainer(info->useSlotItem, ConstOwnerPointer(squad)))
        {
            container->AddItem(info->useSlotItem);
        }
    }
    if (energy > 0.0f)
    {
        if (SquadEnergyExt* pool = FindSquadEnergyExt(squad))
        {
            pool->AddEnergy(energy);
        }
    }
}
