/*
 * Reads blueprint values by bag key and field name for simulation code that does not know the bag
 * classes. Each look-up goes through FindBag, directly or by way of a helper, apart from the squad
 * loadout, which uses a typed query. Bags with known classes are read from their members, and
 * others through the value table they expose as BagValues. Whatever is absent comes back as the
 * caller's fallback, an empty list or a plan with its flags down, so callers need no error path.
 */
#include "game/gamemod/simulation/blueprintaccessimpl.h"

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/bagvaluetable.h"
#include "game/gamemod/simulation/propertybags/combatextinfo.h"
#include "game/gamemod/simulation/propertybags/healthextinfo.h"
#include "game/gamemod/simulation/propertybags/squadloadoutextinfo.h"
#include "game/gamemod/simulation/propertybags/typeextinfo.h"

namespace
{
// The entity's type bag when `bagKey` names it.
const TypeExtInfo* FindTypeExtInfo(const PropertyBagGroup* blueprint, std::string_view bagKey)
{
    // The static_cast rests on the key and the group type both matching. A blueprint of another
    // group type gives null here, and the callers then go on to the value table look-up.
    return bagKey == TypeExtInfo::kKey.text && blueprint != nullptr &&
                   blueprint->GetType() == TypeExtInfo::kGroupType
               ? static_cast<const TypeExtInfo*>(BlueprintAccessImpl::FindBag(blueprint, bagKey))
               : nullptr;
}

const BagValueTable* FindValueTable(const PropertyBagGroup* blueprint, std::string_view bagKey)
{
    // Bags that do not implement BagValues, and a bag that was not found, both give null from the
    // dynamic_cast.
    const auto* values =
        dynamic_cast<const BagValues*>(BlueprintAccessImpl::FindBag(blueprint, bagKey));
    return values != nullptr ? &values->GetValueTable() : nullptr;
}

// The values the simulation reads by name from the bags with readers of their own; false when
// the bag is not one of them, or it has no such value.
bool FindBagValue(const PropertyBagGroup* blueprint, std::string_view bagKey,
                  std::string_view field, float& out)
{
    if (bagKey == CombatExtInfo::kKey.text)
    {
        const auto* combat =
            static_cast<const CombatExtInfo*>(BlueprintAccessImpl::FindBag(blueprint, bagKey));
        // On every false return `out` is left as it was.
        if (combat == nullptr || field != "max_range")
        {
            return false;
        }
        out = combat->GetMaxWeaponRange();
        return true;
    }
    if (bagKey == HealthExtInfo::kKey.text)
    {
        const auto* health =
            static_cast<const HealthExtInfo*>(BlueprintAccessImpl::FindBag(blueprint, bagKey));
        if (health == nullptr || field != "hitpoints")
        {
            return false;
        }
        out = health->hitpoints;
        return true;
    }
    return false;
}

float FindValue(const PropertyBagGroup* blueprint, std::string_view bagKey, std::string_view field,
                float fallback)
{
    float bagValue = fallback;
    // A false answer is not final: a field the typed readers do not know, such as "is_meleeable"
    // of the health bag, is still looked for in the bag's value table, and the fallback comes
    // last.
    if (FindBagValue(blueprint, bagKey, field, bagValue))
    {
        return bagValue;
    }
    const BagValueTable* table = FindValueTable(blueprint, bagKey);
    float value = fallback;
    return table != nullptr && table->Find(field, value) ? value : fallback;
}
}  // namespace

const PropertyBag* BlueprintAccessImpl::FindBag(const PropertyBagGroup* blueprint,
                                                std::string_view bagKey)
{
    // A group that is still loading counts as having no bags, so callers get their fallbacks until
    // the load is complete.
    if (blueprint == nullptr || !blueprint->IsLoadComplete())
    {
        return nullptr;
    }
    for (size_t i = 0; i < blueprint->GetBagCount(); ++i)
    {
        if (bagKey == blueprint->GetBagKey(i).text)
        {
            return &blueprint->GetBag(i);
        }
    }
    return nullptr;
}

bool BlueprintAccessImpl::HasBag(const PropertyBagGroup* blueprint, std::string_view bagKey) const
{
    return FindBag(blueprint, bagKey) != nullptr;
}

float BlueprintAccessImpl::GetValue(const PropertyBagGroup* blueprint, std::string_view bagKey,
                                    std::string_view field, float fallback) const
{
    // Once the type bag is found it answers alone: an unknown field gives the fallback without a
    // look into a value table. The two enum-like members are handed out as floats because that is
    // the interface's one value type.
    if (const TypeExtInfo* type = FindTypeExtInfo(blueprint, bagKey))
    {
        if (field == "armor_type")
        {
            return static_cast<float>(type->armourType);
        }
        if (field == "armour_class")
        {
            return static_cast<float>(type->armourClass);
        }
        return fallback;
    }
    return FindValue(blueprint, bagKey, field, fallback);
}

float BlueprintAccessImpl::GetTuningValue(std::string_view bagKey, std::string_view field,
                                          float fallback) const
{
    return FindValue(GetTuningGroup(), bagKey, field, fallback);
}

std::vector<int32_t> BlueprintAccessImpl::GetIndexList(const PropertyBagGroup* blueprint,
                                                       std::string_view bagKey,
                                                       std::string_view field) const
{
    // Returns a copy, so the caller may keep or change it. A missing bag, a missing field and an
    // empty list all look the same to the caller.
    if (const TypeExtInfo* type = FindTypeExtInfo(blueprint, bagKey))
    {
        return field == "unit_type_list"
                   ? std::vector<int32_t>(type->unitTypes.begin(), type->unitTypes.end())
                   : std::vector<int32_t>{};
    }
    const BagValueTable* table = FindValueTable(blueprint, bagKey);
    const std::vector<int32_t>* list = table != nullptr ? table->FindList(field) : nullptr;
    return list != nullptr ? *list : std::vector<int32_t>{};
}

TurnPlan BlueprintAccessImpl::GetTurnPlan(const PropertyBagGroup* blueprint) const
{
    constexpr int32_t kTurnPlans = 3;
    TurnPlan plan;
    const BagValueTable* moving = FindValueTable(blueprint, "moving_ext");
    const std::string* name = moving != nullptr ? moving->FindText("turn_plan") : nullptr;
    // `named` and `bagFound` are separate answers: a blueprint may name a plan whose group is
    // absent, of another type or not loaded, which gives named true and bagFound false.
    plan.named = name != nullptr && !name->empty();
    const PropertyBagGroupManager* manager = PropertyBagGroupManager::Instance();
    const PropertyBagGroup* turnPlan =
        plan.named && manager != nullptr ? manager->GetGroup(*name) : nullptr;
    plan.bagFound = turnPlan != nullptr && turnPlan->GetType() == kTurnPlans &&
                    FindBag(turnPlan, "turn_plan_bag") != nullptr;
    return plan;
}

SquadLoadout BlueprintAccessImpl::GetSquadLoadout(const PropertyBagGroup* blueprint) const
{
    // The load and type tests come before the query, and failing either gives an empty loadout.
    // Otherwise the entries keep the order of the unit list.
    const SquadLoadoutExtInfo* bag = blueprint != nullptr && blueprint->IsLoadComplete() &&
                                             blueprint->GetType() == SquadLoadoutExtInfo::kGroupType
                                         ? Query<SquadLoadoutExtInfo>(*blueprint)
                                         : nullptr;
    SquadLoadout loadout;
    if (bag == nullptr)
    {
        return loadout;
    }
    loadout.reserve(bag->unitList.size());
    for (const SquadLoadoutExtInfo::UnitEntry& entry : bag->unitList)
    {
        loadout.push_back(SquadLoadoutEntry{entry.max, entry.num, entry.entityBlueprint});
    }
    return loadout;
}
