#pragma once

// A short-lived, ordered group of animators without duplicates: the first four live inside the
// group. Adding and removing tell the group's own hooks, which the observing group uses to
// follow its animators. ConstEntityAnimatorGroupTemp holds const animators,
// EntityAnimatorGroupTemp ones that may be called.

#include <algorithm>
#include <cstdint>

#include "engine/base/smallvector.h"
#include "game/gamemod/simulation/animator/entityanimator.h"

template <class Animator>
class EntityAnimatorGroupTempT
{
public:
    using value_type = Animator*;
    using const_iterator = Animator* const*;
    static constexpr uint32_t kInPlace = 4;

    EntityAnimatorGroupTempT() = default;
    EntityAnimatorGroupTempT(const EntityAnimatorGroupTempT&) = delete;
    EntityAnimatorGroupTempT& operator=(const EntityAnimatorGroupTempT&) = delete;
    virtual ~EntityAnimatorGroupTempT() = default;

    const_iterator begin() const { return m_items.begin(); }
    const_iterator end() const { return m_items.end(); }
    uint32_t size() const { return m_items.size(); }
    bool empty() const { return m_items.empty(); }
    Animator* operator[](uint32_t index) const { return m_items[index]; }
    bool contains(const EntityAnimator* animator) const
    {
        return std::find(m_items.begin(), m_items.end(), animator) != m_items.end();
    }
    // Whether the elements still live inside the group.
    bool IsInPlace() const { return m_items.capacity() == kInPlace; }

    // False for null and for an animator held already.
    bool push_back_no_duplicates(Animator* animator)
    {
        if (animator == nullptr || contains(animator))
        {
            return false;
        }
        m_items.push_back(animator);
        ElementAdded(*animator);
        return true;
    }
    // False when the animator is not held.
    bool erase(const EntityAnimator* animator)
    {
        auto at = std::find(m_items.begin(), m_items.end(), animator);
        if (at == m_items.end())
        {
            return false;
        }
        Animator* removed = *at;
        m_items.erase(at);
        ElementRemoved(*removed);
        return true;
    }
    // Removes every element, last first.
    void clear()
    {
        while (!m_items.empty())
        {
            Animator* removed = m_items.back();
            m_items.erase(m_items.end() - 1);
            ElementRemoved(*removed);
        }
    }

protected:
    virtual void ElementAdded(Animator&) {}
    virtual void ElementRemoved(Animator&) {}

private:
    ast::smallvector<Animator*, kInPlace> m_items;
};

using ConstEntityAnimatorGroupTemp = EntityAnimatorGroupTempT<const EntityAnimator>;
using EntityAnimatorGroupTemp = EntityAnimatorGroupTempT<EntityAnimator>;
