#pragma once

// An index set of the render device: 16-bit indices kept as a CPU copy (DeviceSet). Made by
// Device::CreateIndexBuffer; its owner keeps and deletes it.

#include <cstdint>
#include <memory>
#include <span>

#include "engine/prismel/deviceset.h"

namespace pm
{
class IndexBuffer : public DeviceSet
{
public:
    // Null for a count below 1 or above kMaxCount.
    static std::unique_ptr<IndexBuffer> Create(int32_t count);
    static constexpr int32_t kMaxCount = 1 << 22;

    int32_t GetCount() const { return static_cast<int32_t>(m_bytes.size() / sizeof(uint16_t)); }

    // Locks every index: data points at the first (uint16_t), rowPitch is 2 and slicePitch
    // the bytes of all. False (out cleared) when this thread holds a lock of the set already;
    // a lock another thread holds is waited for.
    bool Lock(Texture::LockResult& out) { return LockBytes(0, sizeof(uint16_t), out); }

    std::span<const uint16_t> GetIndices() const
    {
        return {reinterpret_cast<const uint16_t*>(m_bytes.data()),
                m_bytes.size() / sizeof(uint16_t)};
    }

private:
    explicit IndexBuffer(int32_t count);
};
}  // namespace pm
