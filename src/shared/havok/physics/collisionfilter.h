#pragma once

// The one broad-phase filter of the kit world: the layer rules first, then the game's pair
// exclusions (terrain always meets; joined bodies, bodies of a disabled physics animator, a
// constrained limb against free debris and two bodies of one blueprint's instances in one collision
// group never meet). Objects carry their collision filter word as the kit's user index.

#include <cstdint>

#include "shared/havok/physics/collisionlayerrules.h"

class btCollisionObject;

namespace Havok
{
class Entity;

class CollisionFilter
{
public:
    explicit CollisionFilter(const Phy::CollisionLayerRules* rules) : m_rules(rules) {}

    bool PairCollides(const btCollisionObject* a, const btCollisionObject* b) const;
    // The same test on the bodies of two entities.
    bool EntitiesCollide(const Entity& a, const Entity& b) const;

private:
    const Phy::CollisionLayerRules* m_rules;  // the world's, not owned
};
}  // namespace Havok
