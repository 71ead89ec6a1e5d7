#include "shared/havok/physics/collisionfilter.h"

#include <BulletCollision/CollisionDispatch/btCollisionObject.h>
#include <BulletDynamics/Dynamics/btRigidBody.h>

#include <algorithm>

#include "shared/havok/physics/animatordata.h"
#include "shared/havok/physics/havokentity.h"

namespace Havok
{
bool CollisionFilter::EntitiesCollide(const Entity& a, const Entity& b) const
{
    return PairCollides(a.GetBody(), b.GetBody());
}

bool CollisionFilter::PairCollides(const btCollisionObject* a, const btCollisionObject* b) const
{
    if (!m_rules->CanCollide(static_cast<uint32_t>(a->getUserIndex()),
                             static_cast<uint32_t>(b->getUserIndex())))
    {
        return false;
    }
    const Entity* ea = Entity::FromObject(a);
    const Entity* eb = Entity::FromObject(b);
    if (ea == nullptr || eb == nullptr)
    {
        return true;
    }
    // Both are in the kit world: the broad phase asks only of objects it holds (the one being
    // added does not know its handle yet, so its own answer could not be trusted here).
    if (ea->HasFlag(Phy::kEntityTerrain) || eb->HasFlag(Phy::kEntityTerrain))
    {
        return true;
    }
    // Every joint of ours (ball, hinge, limited hinge, cone-twist) keeps its bodies apart.
    const std::vector<Constraint*>& joints = ea->GetConstraints();
    if (std::any_of(joints.begin(), joints.end(),
                    [eb](const Constraint* c) { return c->GetA() == eb || c->GetB() == eb; }))
    {
        return false;
    }
    if (ea->HasFlag(Phy::kEntityHeldByDisabledAnimator) ||
        eb->HasFlag(Phy::kEntityHeldByDisabledAnimator))
    {
        return false;
    }
    if (ea->GetConstraints().empty() != eb->GetConstraints().empty())
    {
        return false;
    }
    if (Phy::AnimatorData::IsSameBlueprint(*ea, *eb) && ea->GetCollisionGroup().IsValid() &&
        ea->GetCollisionGroup() == eb->GetCollisionGroup())
    {
        return false;
    }
    return true;
}
}  // namespace Havok
