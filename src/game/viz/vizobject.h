#pragma once

// A visual object of the visual manager, as the manager records it: the name it was made
// from, its transform, its enabled byte, its record flags and the render mask derived from
// them, and its bounding box in its own space, which the manager's picking and volume queries
// test. Nothing is drawn without a render device; the record is what callers change. Kinds of
// visual (the animator visuals) derive from it and may answer the ray test more exactly.

#include <cstdint>
#include <string>
#include <utility>

#include "engine/math/frustum.h"
#include "engine/math/matrix.h"
#include "engine/math/obb.h"
#include "engine/math/shapes.h"

namespace Viz
{
class Object
{
public:
    // Record flags
    static constexpr uint32_t kHiddenFlag = 0x08;
    // The render mask of a shown object; a hidden one has none.
    static constexpr uint32_t kAllViews = 0xFFFFFFFFu;

    Object(uint32_t id, std::string name, const Math::Matrix43f& transform)
        : m_id(id), m_name(std::move(name)), m_transform(transform)
    {
    }
    virtual ~Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    uint32_t GetID() const { return m_id; }
    const std::string& GetName() const { return m_name; }
    const Math::Matrix43f& GetTransform() const { return m_transform; }
    void SetTransform(const Math::Matrix43f& transform) { m_transform = transform; }
    bool IsEnabled() const { return m_enabled != 0; }
    void SetEnabled(bool enabled) { m_enabled = enabled ? 1 : 0; }

    uint32_t GetRecordFlags() const { return m_flags; }
    void SetRecordFlag(uint32_t flag, bool set)
    {
        m_flags = set ? (m_flags | flag) : (m_flags & ~flag);
    }
    uint32_t GetRenderMask() const { return m_renderMask; }
    // The render mask from the record flags, as the manager's visibility update sets it.
    void RefreshRenderMask() { m_renderMask = (m_flags & kHiddenFlag) != 0 ? 0u : kAllViews; }

    // Bounds: the box in the object's own space (a point at the origin at first) and the box
    // moved into the world by the transform.
    const Math::OBBf& GetBoundingBox() const { return m_box; }
    void SetBoundingBox(const Math::OBBf& box) { m_box = box; }
    Math::OBBf GetWorldBoundingBox() const;

    // The exact ray test: on a hit, the distance from the ray's origin to the hit point along a
    // unit direction. This object's test is its world box; `flags` belong to the kinds that
    // test more exactly.
    virtual bool IntersectRay(const Math::Rayf& ray, float& distance, uint32_t flags) const;
    // Whether the world box reaches into the frustum.
    virtual bool IsVisibleIn(const Math::Frustum& frustum) const;

    // Updates queued with the manager and not yet run.
    uint32_t GetQueuedUpdates() const { return m_queuedUpdates; }
    void QueueUpdate() { ++m_queuedUpdates; }
    void RunUpdates() { m_queuedUpdates = 0; }

private:
    uint32_t m_id;
    std::string m_name;
    Math::Matrix43f m_transform;
    uint8_t m_enabled = 1;
    uint32_t m_flags = 0;
    uint32_t m_renderMask = kAllViews;
    uint32_t m_queuedUpdates = 0;
    Math::OBBf m_box;
};
}  // namespace Viz
