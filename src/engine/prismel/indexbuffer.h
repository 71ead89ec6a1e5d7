#pragma once

// An index set of the render device: 16-bit indices kept as a CPU copy; the GL back end makes
// its element buffer from the copy on the context thread at first use and uploads it again
// after the copy changed. Made by Device::CreateIndexBuffer; its owner keeps and deletes it.
// A lock holds the device's resource lock until its Unlock on the same thread, as a vertex
// set's does.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/prismel/texture.h"

namespace pm
{
class IndexBuffer : public Object
{
public:
    // Null for a count below 1 or above kMaxCount.
    static std::unique_ptr<IndexBuffer> Create(int32_t count);
    static constexpr int32_t kMaxCount = 1 << 22;

    ~IndexBuffer() override;
    IndexBuffer(const IndexBuffer&) = delete;
    IndexBuffer& operator=(const IndexBuffer&) = delete;

    int32_t GetCount() const { return static_cast<int32_t>(m_indices.size()); }

    // Locks every index: data points at the first (uint16_t), rowPitch is 2 and slicePitch
    // the bytes of all. False (out cleared) when this thread holds a lock of the set already;
    // a lock another thread holds is waited for.
    bool Lock(Texture::LockResult& out);
    // Ends a lock; the copy counts as changed.
    void Unlock();
    bool IsLocked() const { return m_locked; }

    const std::vector<uint16_t>& GetIndices() const { return m_indices; }
    uint32_t GetRevision() const { return m_revision; }

    // GL side (context thread only): the element buffer name, made or uploaded from the CPU
    // copy when it changed since; 0 without a GL context.
    uint32_t GetGLName() const;

private:
    explicit IndexBuffer(int32_t count);

    std::vector<uint16_t> m_indices;
    bool m_locked = false;
    uint32_t m_revision = 0;

    mutable uint32_t m_glName = 0;
    mutable uint32_t m_glGeneration = 0;
    mutable uint32_t m_glRevision = 0;
};
}  // namespace pm
