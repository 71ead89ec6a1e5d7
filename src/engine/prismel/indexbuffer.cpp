#include "engine/prismel/indexbuffer.h"

#include "engine/prismel/device.h"
#include "engine/prismel/gl/glcontext.h"
#include "engine/prismel/gl/glheaders.h"

namespace pm
{
std::unique_ptr<IndexBuffer> IndexBuffer::Create(int32_t count)
{
    if (count < 1 || count > kMaxCount)
    {
        return nullptr;
    }
    return std::unique_ptr<IndexBuffer>(new IndexBuffer(count));
}

IndexBuffer::IndexBuffer(int32_t count) : m_indices(static_cast<size_t>(count), 0) {}

IndexBuffer::~IndexBuffer()
{
    if (m_locked)
    {
        Unlock();
    }
    gl::ReleaseName(gl::NameKind::Buffer, m_glName, m_glGeneration);
}

bool IndexBuffer::Lock(Texture::LockResult& out)
{
    out = Texture::LockResult{};
    Device::GetResourceMutex().lock();
    if (m_locked)
    {
        Device::GetResourceMutex().unlock();
        return false;
    }
    m_locked = true;
    out.data = reinterpret_cast<uint8_t*>(m_indices.data());
    out.rowPitch = static_cast<int32_t>(sizeof(uint16_t));
    out.slicePitch = static_cast<int32_t>(m_indices.size() * sizeof(uint16_t));
    return true;
}

void IndexBuffer::Unlock()
{
    if (!m_locked)
    {
        return;
    }
    m_locked = false;
    ++m_revision;
    Device::GetResourceMutex().unlock();
}

uint32_t IndexBuffer::GetGLName() const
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
        m_glRevision = m_revision + 1;
    }
    if (m_glRevision != m_revision)
    {
        glNamedBufferData(m_glName, static_cast<GLsizeiptr>(m_indices.size() * sizeof(uint16_t)),
                          m_indices.data(), GL_STATIC_DRAW);
        m_glRevision = m_revision;
        gl::CheckErrors("index set upload");
    }
    return m_glName;
}
}  // namespace pm
