#pragma once

// What a holder of an EntityAnimator reference is told: the animator is being destroyed. The
// holder drops its reference during the call and makes no call on the animator afterwards.

class EntityAnimator;

class IEntityAnimatorObserver
{
public:
    virtual void EntityAnimatorDestroy(const EntityAnimator& animator) = 0;

protected:
    ~IEntityAnimatorObserver() = default;
};
