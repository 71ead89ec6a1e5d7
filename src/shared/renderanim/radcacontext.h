#pragma once

// The action context of one render-model instance: what the data-condition-action engine's
// actions, conditions and command functions see of an animated model. It keeps no state of its
// own beyond the engine's context; starting and stopping actions, the name, the radius and the
// markers all go to the owning instance (or its model). The instance makes its context, or is
// handed one, and sets itself as the owner right after; until then the context has no owner and
// answers as the plain engine context does. Main thread.

#include <cstdint>
#include <utility>

#include "engine/math/matrix.h"
#include "engine/util/dcakey.h"
#include "shared/dataconditionaction/legacydcacontext.h"

namespace ra
{
class RenderModelInstance;

class DCAContext : public dca::legacy::Context
{
public:
    DCAContext() = default;
    ~DCAContext() override = default;

    RenderModelInstance* GetOwner() const { return m_owner; }
    void SetOwner(RenderModelInstance* owner) { m_owner = owner; }

    // The owner's StartAction with the key, the attach flag as its persistent flag, the delay
    // as its time, id 0 (a new automatic id) and no name: {action id, key} when it started,
    // {0, Key::INVALID} when not (or without an owner).
    std::pair<uint32_t, dca::Key> StartNestedAction(dca::Key key, bool attach, float delay,
                                                    const Math::Matrix43f* transform) override;
    // A non-zero id leaves the owner's running actions and is stopped here.
    void StopNestedAction(uint32_t actionId) override;
    // The horizontal radius of the model's box: sqrt(x half-extent² + z half-extent²); the y
    // extent does not count. 0 without an owner.
    virtual float GetRadius() const;
    // The name of the owner's model ("" without one).
    const char* GetName() const override;
    // -1 for the empty text; otherwise the owner's FindMarker (null is passed on as it is).
    int32_t FindMarker(const char* name) const;
    int32_t FindMarker(dca::Key name) const override;
    // The owner's marker transform (without bone matrices); always true.
    bool GetMarkerTransform(int32_t marker, Math::Matrix43f& out) const;
    Math::Matrix43f GetMarkerTransform(int32_t marker) const override;

private:
    RenderModelInstance* m_owner = nullptr;
};
}  // namespace ra
