#pragma once

// The animation resource that play lists and model instances play. Two kinds exist: matrix
// animations (matrixanim.h: member animations weighted over a space of owner variables) and
// discontinuous animations (discontinuousanim.h: member animations placed on one time line).
// An animation is a named resource owned by a model's object bag and deleted through its
// virtual destructor; its storage comes from the "AnimStatic" pool. Playing it goes through an
// instance (ra::AnimInstance) made by CreateInstance and given back to ReleaseInstance; an
// animation plays as one or more layers, each naming a member animation by its key pair
// (animation key, group key). Main thread.

#include <cstddef>
#include <cstdint>

#include "engine/util/resource/namedresource.h"
#include "shared/renderanim/dcakeypair.h"

namespace dca
{
class Data;
}  // namespace dca

namespace ra
{
class AnimInstance;
class RenderModel;

// What an animation reports of its memory: its name and a byte count.
struct AnimMemoryUsage
{
    const char* name = "";
    size_t byteCount = 0;
};

class Anim : public Inv::NamedResource
{
public:
    using Inv::NamedResource::NamedResource;
    ~Anim() override = default;

    // Storage of every animation kind ("AnimStatic").
    static void* operator new(size_t size);
    static void operator delete(void* storage) noexcept;

    // Finishing after the whole model file was read (checks of the member animations against
    // the model's animation data). Nothing by default.
    virtual void LinkToModel(const RenderModel& model) { (void)model; }
    // Seconds; 0 while not settled.
    virtual float Length() const = 0;
    virtual void GetMemoryUsage(AnimMemoryUsage& out) const;

    // The member animations: their count and key pairs (the invalid pair of
    // keys::kInvalidDcaKeyPair for an index out of range).
    virtual int32_t GetAnimationCount() const = 0;
    virtual const DcaKeyPair* GetAnimationKeys(int32_t index) const = 0;

    // Playing. `owner` gives the variables an animation may follow (null: none). Null when
    // the kind has no instances or the pool is exhausted.
    virtual AnimInstance* CreateInstance(const dca::Data* owner) const;
    // Deletes an instance this animation made (nothing for null).
    virtual void ReleaseInstance(AnimInstance* instance) const { (void)instance; }
    // Brings the instance to `time` (seconds); whether what the layers show may have changed.
    virtual bool UpdateInstance(float time, float previousTime, AnimInstance& instance) const = 0;
    // The layers the instance plays now: their count, the time each plays at, their keys.
    virtual float LayerTime(const AnimInstance& instance, int32_t layer, float time) const = 0;
    virtual int32_t LayerCount() const = 0;
    virtual const DcaKeyPair* LayerKeys(const AnimInstance& instance, int32_t layer) const = 0;
    // Whether the instance shows nothing now and the owner must look again next frame.
    virtual bool NeedsUpdate(const AnimInstance& instance) const = 0;
};
}  // namespace ra
