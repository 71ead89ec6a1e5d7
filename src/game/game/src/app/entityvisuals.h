#pragma once

// The least visual layer of a headless match: one AnimatorVisual for each spawned entity of
// the world, with the entity's box and placement, kept in step with the world between
// simulation steps, and the animator factory's lookup from those visuals to the entities'
// animators. Each visual's handle id is its entity's id.
//
// Main thread, and only while no simulation step runs: Sync and the lookup read the world.
// Nothing here is read by the simulation.

#include <cstddef>
#include <cstdint>
#include <map>

#include "game/simvis/animatorfactory.h"

class AnimatorVisual;
class World;

namespace Viz
{
class Factory;
class Manager;
}  // namespace Viz

class EntityVisuals final : public EntityAnimatorLookup
{
public:
    // Half extents of the box of an entity without a size.
    static constexpr float kMinimumHalfExtent = 0.5f;

    // Registers the factory that destroys the visuals with the manager.
    explicit EntityVisuals(Viz::Manager& visuals);
    ~EntityVisuals() override;
    EntityVisuals(const EntityVisuals&) = delete;
    EntityVisuals& operator=(const EntityVisuals&) = delete;

    // Visuals for new spawned entities, placements for the others, and the visuals of
    // entities gone or despawned destroyed (the manager tells its observers first).
    void Sync(World& world);
    // Destroys every visual (`world` may be null: none left).
    void Clear(World* world);

    // EntityAnimatorLookup: the animator of the visual's entity while it lives, as of the
    // last Sync.
    EntityAnimator* FindEntityAnimator(const AnimatorVisual* visual) const override;

    size_t GetVisualCount() const { return m_shown.size(); }
    // The visual of the entity as of the last Sync; null when none.
    AnimatorVisual* FindVisual(uint32_t entityID) const;

private:
    struct Shown
    {
        AnimatorVisual* visual = nullptr;
        EntityAnimator* animator = nullptr;  // valid while the entity lives
    };
    // The entity's animator when it is in the world (spawned) and has an actor.
    static EntityAnimator* LiveAnimator(const World& world, uint32_t entityID);

    Viz::Manager& m_visuals;
    Viz::Factory* m_factory;            // owned by the manager
    World* m_world = nullptr;           // of the last Sync
    std::map<uint32_t, Shown> m_shown;  // by entity id
};
