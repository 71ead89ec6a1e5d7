/*
 * Builds a game entity in three separate steps: the entity with its collision attributes, then its
 * actor, then its controller around the movement dynamics. The virtual creation methods forward to
 * static ones, so one part can be rebuilt without a factory object. The entity has to exist first,
 * because the actor and the controller are made from a reference to it. Both the entity step and
 * the controller step set the blueprint's flags.
 */
#include "game/gamemod/simulation/controllers/entityfactoryimp.h"

#include "engine/corvane/entity/entity.h"
#include "game/gamemod/simulation/animator/modactor.h"
#include "game/gamemod/simulation/controllers/entitydynamicsfactory.h"
#include "game/gamemod/simulation/controllers/modcontroller.h"
#include "game/gamemod/simulation/controllers/modgathercollisionattributes.h"
#include "game/gamemod/simulation/controllers/simentity.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"

namespace
{
constexpr float kSelectNone = 0.0f;
constexpr float kSelectSquad = 4.0f;  // what a "ui_ext" without a selection type has
constexpr float kSelectTargettable = 5.0f;

// EF_Selectable and EF_PathfindingObstacle as the blueprint gives them.
void SetBlueprintFlags(Entity& entity)
{
    const BlueprintAccess& access = BlueprintAccess::Instance();
    const PropertyBagGroup* blueprint = entity.GetBlueprint();
    const bool hasUI = access.HasBag(blueprint, "ui_ext");
    const float selection =
        hasUI ? access.GetValue(blueprint, "ui_ext", "selection_type", kSelectSquad) : kSelectNone;
    // Without a "ui_ext" the value is 0 and the flag stays as it was; with the bag but no
    // selection type it is 4 and the flag is set. Flags are only added here, so a repeated call
    // never removes one.
    if (selection != kSelectNone && selection != kSelectTargettable)
    {
        entity.SetEntityFlag(Entity::EF_Selectable);
    }
    entity.SetEntityFlag(Entity::EF_Alive);
    if (access.HasBag(blueprint, "moving_ext") || access.HasBag(blueprint, "impass_ext") ||
        access.HasBag(blueprint, "crushee_ext"))
    {
        entity.SetEntityFlag(Entity::EF_PathfindingObstacle);
    }
}
}  // namespace

std::unique_ptr<Entity> EntityFactoryImp::CreateEntity(uint32_t id,
                                                       const PropertyBagGroup* blueprint)
{
    return CreateSimEntity(blueprint, id);
}

std::unique_ptr<EntityActor> EntityFactoryImp::CreateActor(Entity& entity)
{
    return CreateModActor(m_animator, entity);
}

std::unique_ptr<EntityController> EntityFactoryImp::CreateController(Entity& entity)
{
    return SetupEntityFlagsAndController(entity);
}

std::unique_ptr<Entity> EntityFactoryImp::CreateSimEntity(const PropertyBagGroup* blueprint,
                                                          uint32_t id)
{
    auto entity = std::make_unique<SimEntity>(id, blueprint,
                                              std::make_unique<ModGatherCollisionAttributes>());
    // Set here and not in SetBlueprintFlags, so rebuilding the controller leaves visibility as it
    // finds it.
    entity->SetEntityFlag(Entity::EF_Visible);
    SetBlueprintFlags(*entity);
    return entity;
}

std::unique_ptr<EntityController> EntityFactoryImp::SetupEntityFlagsAndController(Entity& entity)
{
    // Comes before the ModController constructor, so the extension and state creators it runs find
    // the flags already set.
    SetBlueprintFlags(entity);
    return std::make_unique<ModController>(entity,
                                           EntityDynamicsFactory::CreateEntityDynamics(entity));
}

std::unique_ptr<ModActor> EntityFactoryImp::CreateModActor(AnimatorFactoryInterface* animator,
                                                           const Entity& entity)
{
    return std::make_unique<ModActor>(animator, entity);
}
