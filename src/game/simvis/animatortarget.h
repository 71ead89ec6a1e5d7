#pragma once

// The named targets of a visual's data-condition-action context: each names either a visual
// (followed until it goes away) or a fixed transform, and answers markers, transforms and ray
// tests for the commands that address it. A target list owns its targets and keeps them
// registered with one context at a time. Main thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/matrix.h"
#include "engine/math/shapes.h"
#include "engine/math/vector.h"
#include "engine/util/dcakey.h"
#include "game/viz/visual.h"
#include "shared/dataconditionaction/dcacontext.h"

namespace AnimatorTarget
{
class Target final : public dca::Context::Target, private VisualObserver
{
public:
    explicit Target(dca::Key name);
    ~Target() override;
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;

    dca::Key GetName() const { return m_name; }
    // Follows the visual (null: none) in place of the one followed.
    void SetVisual(Visual* visual);
    // Null once the visual has gone.
    Visual* GetVisual() const { return m_visual; }
    // A fixed transform; the visual is no longer followed.
    void SetTransform(const Math::Matrix43f& transform);
    const Math::Matrix43f& GetCachedTransform() const { return m_cached; }

    // The visual's marker; -1 without a visual.
    int32_t FindMarker(const char* name) const override;
    // Without a visual: the cached transform, true. Marker -1: the visual's transform. Else
    // the visual's marker; a missing marker gives the identity and false. What is found is
    // cached.
    bool GetMarkerTransform(int32_t marker, Math::Matrix43f& out) override;
    // The visual's precise ray test; false without a visual.
    bool IntersectRay(const Math::Rayf& ray, Math::Vector3f& hit) const override;

private:
    void OnVisualDestroyed(Visual* visual) override;

    dca::Key m_name;
    Visual* m_visual = nullptr;  // observed: cleared when it goes
    Math::Matrix43f m_cached;
};

class TargetList
{
public:
    TargetList() = default;
    // Every target leaves the context and is deleted.
    ~TargetList();
    TargetList(const TargetList&) = delete;
    TargetList& operator=(const TargetList&) = delete;

    // The target of that name takes the transform and stops following its visual; a new name
    // is appended and registered with the context.
    void SetTargetTransform(dca::Key name, const Math::Matrix43f& transform);
    // The target of that name follows the visual; a new name is appended and registered.
    void SetTargetVisual(dca::Key name, Visual* visual);
    // Moves every target from the old context (null: none) to the new one (null: none).
    void SetContext(dca::Context* context);
    dca::Context* GetContext() const { return m_context; }

    // Null when no target has the name.
    Target* Find(dca::Key name) const;
    size_t GetCount() const { return m_targets.size(); }

private:
    Target& Add(dca::Key name);

    dca::Context* m_context = nullptr;               // not owned
    std::vector<std::unique_ptr<Target>> m_targets;  // in the order added
};
}  // namespace AnimatorTarget
