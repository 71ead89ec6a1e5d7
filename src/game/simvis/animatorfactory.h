#pragma once

// The visual layer's animator factory as the presentation side asks it: which entity animator
// an animator visual shows. Main thread.

class AnimatorVisual;
class EntityAnimator;

class AnimatorFactoryInterface
{
public:
    virtual ~AnimatorFactoryInterface() = default;
    // The animator kept under the visual's animator key; null for a null visual, the key 0 or
    // an unknown key.
    virtual EntityAnimator* FindEntityAnimator(const AnimatorVisual* visual) const = 0;
};
