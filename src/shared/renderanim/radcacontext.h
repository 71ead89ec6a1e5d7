#pragma once

// The action context of one render-model instance: what the data-condition-action engine's
// actions, conditions and command functions see of an animated model. It keeps no state of its
// own beyond the engine's context; starting and stopping actions, the name, the radius and the
// markers all go to the owning instance (or its model). The instance makes its context, or is
// handed one, and sets itself as the owner right after; until then the context has no owner and
// answers as the plain engine context does. Main thread.

#include <cstdint>

#include "engine/math/matrix.h"
#include "engine/util/dcakey.h"
#include "shared/dataconditionaction/dcacontext.h"

namespace ra
{
class RenderModelInstance;

class DCAContext : public dca::Context
{
public:
    DCAContext() = default;
    ~DCAContext() override = default;

    RenderModelInstance* GetOwner() const { return m_owner; }
    void SetOwner(RenderModelInstance* owner) { m_owner = owner; }

    // The owner's StartAction with the key, the flag as its persistent flag, the parameter as
    // its time, id 0 (a new automatic id), no name and the transform: {action id, invalid} when
    // it started, {0, invalid} when not (or without an owner).
    dca::ActionHandle StartAction(dca::Key action, int32_t flag, float parameter,
                                  const Math::Matrix43f* transform) override;
    // A non-zero id leaves the owner's running actions and its instances are stopped.
    void StopAction(int32_t id, Dictionary::Key attachment) override;
    // The horizontal radius of the model's box: sqrt(x half-extent² + z half-extent²); the y
    // extent does not count. 0 without an owner.
    float GetRadius() const override;
    // The name of the owner's model ("" without one).
    const char* GetName() const override;
    // -1 for the empty text; otherwise the owner's FindMarker (null is passed on as it is).
    int32_t FindMarker(const char* name) const override;
    // The owner's marker transform (without bone matrices); always true.
    bool GetMarkerTransform(int32_t marker, Math::Matrix43f& out) override;
    // A render model alone has nothing to hit.
    bool IntersectRay(const Math::Rayf& ray, Math::Vector3f& hit) const override;

private:
    RenderModelInstance* m_owner = nullptr;
};
}  // namespace ra
