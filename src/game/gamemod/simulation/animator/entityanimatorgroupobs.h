#pragma once

// A group of animators that may be kept across ticks: it observes every animator it holds and
// drops one as soon as it is destroyed, so it never holds a destroyed animator. Destroying the
// group detaches it from every animator still held.

#include "game/gamemod/simulation/animator/entityanimatorgrouptemp.h"
#include "game/gamemod/simulation/animator/ientityanimatorobserver.h"

template <class Animator>
class EntityAnimatorGroupObsT final : public EntityAnimatorGroupTempT<Animator>,
                                      private IEntityAnimatorObserver
{
public:
    EntityAnimatorGroupObsT() = default;
    ~EntityAnimatorGroupObsT() override { this->clear(); }

private:
    void ElementAdded(Animator& animator) override { animator.AttachObserver(this); }
    void ElementRemoved(Animator& animator) override { animator.DetachObserver(this); }
    void EntityAnimatorDestroy(const EntityAnimator& animator) override { this->erase(&animator); }
};

using ConstEntityAnimatorGroupObs = EntityAnimatorGroupObsT<const EntityAnimator>;
using EntityAnimatorGroupObs = EntityAnimatorGroupObsT<EntityAnimator>;
