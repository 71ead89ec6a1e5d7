#pragma once

// A visual object that shows an entity: it carries the key under which the animator factory
// keeps the entity's animator (0: none). Without meshes its ray test is its bounding box's.

#include <cstdint>
#include <string>
#include <utility>

#include "game/viz/vizobject.h"

class AnimatorVisual : public Viz::Object
{
public:
    AnimatorVisual(uint32_t id, std::string name, const Math::Matrix43f& transform,
                   int32_t animatorKey)
        : Viz::Object(id, std::move(name), transform), m_animatorKey(animatorKey)
    {
    }

    int32_t GetAnimatorKey() const { return m_animatorKey; }

private:
    int32_t m_animatorKey;
};
