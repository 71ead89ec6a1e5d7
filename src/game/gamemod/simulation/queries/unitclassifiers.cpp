/*
 * Classifies units by which data bags their blueprints carry and what those bags hold. Each
 * predicate first makes sure there is a blueprint, then queries the bags it needs, where a null
 * bag means the blueprint lacks that data. Squads are judged through the first unit of their
 * loadout, entities through their own blueprint.
 */
#include "game/gamemod/simulation/queries/unitclassifiers.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"

namespace
{
// The placement type of a blueprint's construction data that places a structure.
constexpr float kPlacementStructure = 0.0f;
constexpr int32_t kEntityBlueprints = 0;

const TypeExtInfo* TypeOf(const Entity* entity)
{
    // The null blueprint is caught here, so callers need only one test, on the returned type data.
    return entity != nullptr && entity->GetBlueprint() != nullptr
               ? QueryTypeExtInfo(*entity->GetBlueprint())
               : nullptr;
}
}  // namespace

bool IsVehicleSquad(const Squad* squad)
{
    if (squad == nullptr || squad->GetBlueprint() == nullptr)
    {
        return false;
    }
    // A loadout naming no valid unit holds one placeholder entry without a blueprint.
    const PropertyBagGroup* first =
        RequireSquadLoadoutExtInfo(*squad->GetBlueprint())->GetUnitEBP(0);
    // A missing bag is what qualifies here: a first unit with either posture or structure data
    // makes the answer false.
    return first != nullptr && QueryPostureExtInfo(*first) == nullptr &&
           QueryStructureExtInfo(*first) == nullptr;
}

bool EntityHasUnitTypeIndex(const Entity* entity, int32_t unitTypeIndex)
{
    const TypeExtInfo* type = TypeOf(entity);
    return type != nullptr && type->HasUnitTypeIndex(unitTypeIndex);
}

bool IsHeroEntity(const Entity* entity)
{
    const TypeExtInfo* type = TypeOf(entity);
    return type != nullptr && type->IsHero();
}

bool IsPowerProducer(const Entity* entity)
{
    if (entity == nullptr || entity->GetBlueprint() == nullptr)
    {
        return false;
    }
    const PropertyBagGroup& blueprint = *entity->GetBlueprint();
    // Strategic points are excluded before their resources are looked at, so one that yields power
    // still answers false.
    if (QueryStrategicPointExtInfo(blueprint) != nullptr)
    {
        return false;
    }
    const TypeExtInfo* type = QueryTypeExtInfo(blueprint);
    // An entity without type data is not excluded here; it goes on to the resource test.
    if (type != nullptr && type->IsHQ())
    {
        return false;
    }
    const ResourceExtInfo* resources = QueryResourceExtInfo(blueprint);
    // The comparison is strict, so resource data with a power total of 0 does not count.
    return resources != nullptr && resources->GetTotalResources(*entity).power > 0.0f;
}

bool IsPlacedStructureBlueprint(const PropertyBagGroup* entityBlueprint)
{
    // The blueprint's type is checked before its bags, and both bags must exist before the
    // placement type is read.
    if (entityBlueprint == nullptr || entityBlueprint->GetType() != kEntityBlueprints ||
        QueryStructureExtInfo(*entityBlueprint) == nullptr ||
        QueryConstructionExtInfo(*entityBlueprint) == nullptr)
    {
        return false;
    }
    // The placement type is read as a float and compared exactly, so only a value of exactly 0
    // passes.
    return BlueprintAccess::Instance().GetValue(entityBlueprint, "construction_ext",
                                                "placement_type",
                                                kPlacementStructure) == kPlacementStructure;
}
