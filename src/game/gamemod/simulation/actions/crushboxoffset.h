#pragma once

// The crush box change the crush-box actions read: "offset_scale_x/y/z" and
// "offset_centre_x/y/z" (default 0 each). A scale of 0 leaves that axis as it is (the crush
// extension's neutral scale is 1, a zero scale would leave no box), and all six at 0 is no
// change at all.

#include <vector>

#include "engine/math/vector.h"

class AttributesInterface;
class Entity;
class Target;

struct CrushBoxOffset
{
    Math::Vector3f scale;
    Math::Vector3f centre;

    void Load(AttributesInterface& attributes);
    // Writes the offset into the crush extension of each entity that has one.
    void Apply(const std::vector<Entity*>& entities) const;
    // The extension's neutral box again.
    static void Reset(const std::vector<Entity*>& entities);
    // The target's entities that have a crush extension.
    static std::vector<Entity*> WithCrush(const Target& target);
};
