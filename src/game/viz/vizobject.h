#pragma once

// A visual object of the visual manager, as the manager records it: the name it was made
// from, its transform, its enabled byte, its record flags and the render mask derived from
// them. Nothing is drawn without a render device; the record is what callers change.

#include <cstdint>
#include <string>
#include <utility>

#include "engine/math/matrix.h"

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
};
}  // namespace Viz
