#include "engine/prismel/vertexbuffer.h"

#include <algorithm>

#include "engine/prismel/device.h"
#include "engine/prismel/gl/glcontext.h"
#include "engine/prismel/gl/glheaders.h"

namespace pm
{
std::unique_ptr<VertexBuffer> VertexBuffer::Create(const std::vector<VertexElement>& elements,
                                                   int32_t count)
{
    if (elements.empty() || count < 1 || count > kMaxCount)
    {
        return nullptr;
    }
    std::vector<int32_t> offsets;
    int32_t stride = 0;
    for (size_t i = 0; i < elements.size(); ++i)
    {
        const VertexElement& element = elements[i];
        const int32_t size = GetDataTypeSize(element.dataType);
        if (size == 0 || element.kind < 0 || element.kind >= kElementKindCount || element.index < 0)
        {
            return nullptr;
        }
        for (size_t j = 0; j < i; ++j)
        {
            if (elements[j].kind == element.kind && elements[j].index == element.index)
            {
                return nullptr;
            }
        }
        offsets.push_back(stride);
        stride += size;
    }
    return std::unique_ptr<VertexBuffer>(
        new VertexBuffer(elements, std::move(offsets), stride, count));
}

VertexBuffer::VertexBuffer(std::vector<VertexElement> elements, std::vector<int32_t> offsets,
                           int32_t stride, int32_t count)
    : m_elements(std::move(elements)),
      m_offsets(std::move(offsets)),
      m_stride(stride),
      m_count(count),
      m_bytes(static_cast<size_t>(stride) * static_cast<size_t>(count), 0)
{
}

VertexBuffer::~VertexBuffer()
{
    if (m_locked)
    {
        Unlock();
    }
    gl::ReleaseName(gl::NameKind::Buffer, m_glName, m_glGeneration);
}

int32_t VertexBuffer::GetElementOffset(int32_t elementKind, int32_t index) const
{
    for (size_t i = 0; i < m_elements.size(); ++i)
    {
        if (m_elements[i].kind == elementKind && m_elements[i].index == index)
        {
            return m_offsets[i];
        }
    }
    return -1;
}

bool VertexBuffer::Lock(int32_t elementKind, int32_t index, Texture::LockResult& out)
{
    out = Texture::LockResult{};
    const int32_t offset = GetElementOffset(elementKind, index);
    if (offset < 0)
    {
        return false;
    }
    Device::GetResourceMutex().lock();
    if (m_locked)
    {
        Device::GetResourceMutex().unlock();
        return false;
    }
    m_locked = true;
    out.data = m_bytes.data() + offset;
    out.rowPitch = m_stride;
    out.slicePitch = static_cast<int32_t>(m_bytes.size());
    return true;
}

bool VertexBuffer::LockAll(Texture::LockResult& out)
{
    out = Texture::LockResult{};
    Device::GetResourceMutex().lock();
    if (m_locked)
    {
        Device::GetResourceMutex().unlock();
        return false;
    }
    m_locked = true;
    out.data = m_bytes.data();
    out.rowPitch = m_stride;
    out.slicePitch = static_cast<int32_t>(m_bytes.size());
    return true;
}

void VertexBuffer::Unlock()
{
    if (!m_locked)
    {
        return;
    }
    m_locked = false;
    ++m_revision;
    Device::GetResourceMutex().unlock();
}

uint32_t VertexBuffer::GetGLName() const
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
        m_glRevision = m_revision + 1;  // not uploaded yet
    }
    if (m_glRevision != m_revision)
    {
        glNamedBufferData(m_glName, static_cast<GLsizeiptr>(m_bytes.size()), m_bytes.data(),
                          GL_STATIC_DRAW);
        m_glRevision = m_revision;
        gl::CheckErrors("vertex set upload");
    }
    return m_glName;
}
}  // namespace pm
