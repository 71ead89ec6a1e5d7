#pragma once

// The game's entity factory: every entity is a SimEntity with the game's collision attributes
// and engine flags, a ModActor and a ModController around the movement dynamics its blueprint
// asks for.
//
// Engine flags of a new entity: EF_Visible and EF_Alive; EF_Selectable when the blueprint has a
// "ui_ext" whose selection type (1 single entity, 2 multi entity, 3 multi entity kind, 4 squad
// select, the default, 5 targettable, 0 none) is neither none nor targettable;
// EF_PathfindingObstacle when it has a "moving_ext", "impass_ext" or "crushee_ext" bag. A
// rebuilt controller sets the last two again.

#include <memory>

#include "engine/corvane/entity/entityfactory.h"

class AnimatorFactoryInterface;
class ModActor;

class EntityFactoryImp : public EntityFactory
{
public:
    // The animator factory the actors are made with; null: the simulation's own
    // (AnimatorFactory::Instance).
    void SetAnimatorFactory(AnimatorFactoryInterface* animator) { m_animator = animator; }

    std::unique_ptr<Entity> CreateEntity(uint32_t id, const PropertyBagGroup* blueprint) override;
    std::unique_ptr<EntityActor> CreateActor(Entity& entity) override;
    std::unique_ptr<EntityController> CreateController(Entity& entity) override;

    // The construction steps, also for those who rebuild a part of an entity.
    static std::unique_ptr<Entity> CreateSimEntity(const PropertyBagGroup* blueprint, uint32_t id);
    static std::unique_ptr<EntityController> SetupEntityFlagsAndController(Entity& entity);
    static std::unique_ptr<ModActor> CreateModActor(AnimatorFactoryInterface* animator,
                                                    const Entity& entity);

private:
    AnimatorFactoryInterface* m_animator = nullptr;
};
