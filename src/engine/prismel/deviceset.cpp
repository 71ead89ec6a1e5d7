/*
 * Keeps a byte array in memory and mirrors it into a GL buffer on demand. Writers lock, fill the
 * bytes and unlock, which bumps a revision; the context thread compares that revision with the
 * uploaded one and sends the whole array again when they differ.
 */
#include "engine/prismel/deviceset.h"

#include <mutex>

#include "engine/prismel/device.h"
#include "engine/prismel/gl/glcontext.h"
#include "engine/prismel/gl/glheaders.h"

namespace pm
{
DeviceSet::DeviceSet(size_t bytes, const char* what) : m_bytes(bytes, 0), m_what(what) {}

DeviceSet::~DeviceSet()
{
    if (m_locked)
    {
        Unlock();
    }
    gl::ReleaseName(gl::NameKind::Buffer, m_glName, m_glGeneration);
}

bool DeviceSet::LockBytes(size_t offset, int32_t rowPitch, Texture::LockResult& out)
{
    out = Texture::LockResult{};
    Device::GetResourceMutex().lock();
    // The mutex is recursive, so a second lock by the same thread gets through and only this flag
    // catches it. The extra unlock balances the count.
    if (m_locked)
    {
        Device::GetResourceMutex().unlock();
        return false;
    }
    m_locked = true;
    out.data = m_bytes.data() + offset;
    out.rowPitch = rowPitch;
    out.slicePitch = static_cast<int32_t>(m_bytes.size());
    return true;
}

void DeviceSet::Unlock()
{
    if (!m_locked)
    {
        return;
    }
    m_locked = false;
    ++m_revision;
    Device::GetResourceMutex().unlock();
}

uint32_t DeviceSet::GetGLName() const
{
    if (!gl::IsContextThread())
    {
        return 0;
    }
    std::lock_guard<std::recursive_mutex> lock(Device::GetResourceMutex());
    const uint32_t generation = gl::GetContextGeneration();
    if (m_glName == 0 || m_glGeneration != generation)
    {
        m_glName = 0;
        glCreateBuffers(1, &m_glName);
        m_glGeneration = generation;
        // A new buffer has no storage, so the revisions must differ: with both at 0, the upload
        // below would be skipped.
        m_glRevision = m_revision + 1;  // not uploaded yet
    }
    if (m_glRevision != m_revision)
    {
        glNamedBufferData(m_glName, static_cast<GLsizeiptr>(m_bytes.size()), m_bytes.data(),
                          GL_STATIC_DRAW);
        m_glRevision = m_revision;
        gl::CheckErrors(m_what);
    }
    return m_glName;
}
}  // namespace pm
