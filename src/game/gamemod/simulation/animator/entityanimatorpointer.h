#pragma once

// One observed animator: null when empty or once the animator is destroyed. A copy observes
// the same animator on its own.

#include "game/gamemod/simulation/animator/entityanimator.h"
#include "game/gamemod/simulation/animator/ientityanimatorobserver.h"

template <class Animator>
class EntityAnimatorPointerT final : private IEntityAnimatorObserver
{
public:
    EntityAnimatorPointerT() = default;
    explicit EntityAnimatorPointerT(Animator* animator) { reset(animator); }
    EntityAnimatorPointerT(const EntityAnimatorPointerT& other) { reset(other.m_animator); }
    EntityAnimatorPointerT& operator=(const EntityAnimatorPointerT& other)
    {
        if (this != &other)
        {
            reset(other.m_animator);
        }
        return *this;
    }
    ~EntityAnimatorPointerT() { reset(nullptr); }

    // Observes the new animator instead of the current one; the previous one.
    Animator* reset(Animator* animator)
    {
        Animator* previous = m_animator;
        if (previous != nullptr)
        {
            previous->DetachObserver(this);
        }
        m_animator = animator;
        if (animator != nullptr)
        {
            animator->AttachObserver(this);
        }
        return previous;
    }
    Animator* get() const { return m_animator; }
    Animator* operator->() const { return m_animator; }
    explicit operator bool() const { return m_animator != nullptr; }

private:
    void EntityAnimatorDestroy(const EntityAnimator& animator) override
    {
        if (&animator == m_animator)
        {
            m_animator->DetachObserver(this);
            m_animator = nullptr;
        }
    }

    Animator* m_animator = nullptr;
};

using ConstEntityAnimatorPointer = EntityAnimatorPointerT<const EntityAnimator>;
using EntityAnimatorPointer = EntityAnimatorPointerT<EntityAnimator>;
