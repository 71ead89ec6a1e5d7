#pragma once

// What vertex and index sets of the render device share: their CPU copy (bytes), its lock and
// revision, and the GL buffer made from it. The GL back end makes the buffer on the context
// thread at first use and uploads it again after the copy changed. A lock holds the device's
// resource lock (Device::GetResourceMutex) until its Unlock on the same thread, so a loader
// thread may fill a set while the main thread draws (a draw uploads under that lock). A set must
// not be deleted while locked.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/prismel/texture.h"

namespace pm
{
class DeviceSet : public Object
{
public:
    ~DeviceSet() override;
    DeviceSet(const DeviceSet&) = delete;
    DeviceSet& operator=(const DeviceSet&) = delete;

    // Ends a lock; the copy counts as changed.
    void Unlock();
    bool IsLocked() const { return m_locked; }

    // The CPU copy (read it under the resource lock while others may write).
    const std::vector<uint8_t>& GetBytes() const { return m_bytes; }
    // Bumped by every unlock.
    uint32_t GetRevision() const { return m_revision; }

    // GL side (context thread only): the buffer name, made or uploaded from the CPU copy when
    // the copy changed since; 0 without a GL context.
    uint32_t GetGLName() const;

protected:
    // `what` names the set in GL error traces.
    DeviceSet(size_t bytes, const char* what);
    // Locks the copy: data at `offset`, rowPitch as given, slicePitch the bytes of all. False
    // (out cleared) when this thread holds a lock of the set already; a lock another thread
    // holds is waited for.
    bool LockBytes(size_t offset, int32_t rowPitch, Texture::LockResult& out);

    std::vector<uint8_t> m_bytes;

private:
    const char* m_what;
    bool m_locked = false;
    uint32_t m_revision = 0;

    // GL copy (context thread)
    mutable uint32_t m_glName = 0;
    mutable uint32_t m_glGeneration = 0;
    mutable uint32_t m_glRevision = 0;
};
}  // namespace pm
