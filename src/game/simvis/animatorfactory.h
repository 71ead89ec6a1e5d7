#pragma once

// The presentation side's lookup from an animator visual to the entity animator it shows.
// Main thread.

class AnimatorVisual;
class EntityAnimator;

class EntityAnimatorLookup
{
public:
    virtual ~EntityAnimatorLookup() = default;
    // The animator kept under the visual's animator key; null for a null visual, the key 0 or
    // an unknown key.
    virtual EntityAnimator* FindEntityAnimator(const AnimatorVisual* visual) const = 0;
};
