/*
 * Builds the interleaved layout of a vertex set and turns locks of its elements into byte offsets.
 * Create checks the whole format while it sums offsets and stride, and only then calls the
 * constructor, which sizes the DeviceSet's bytes. Lock looks an element's offset up and passes it
 * to LockBytes with the stride, while LockAll starts at byte 0.
 */
#include "engine/prismel/vertexbuffer.h"

#include <algorithm>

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
        // Each element starts where the previous one ended, with no padding: sizes 12, 4 and 8
        // give offsets 0, 12 and 16 and a stride of 24.
        offsets.push_back(stride);
        stride += size;
    }
    return std::unique_ptr<VertexBuffer>(
        new VertexBuffer(elements, std::move(offsets), stride, count));
}

// Both factors are widened before multiplying, since the product can pass the int32_t range:
// 4194304 vertices of 1024 bytes take 4294967296 bytes.
VertexBuffer::VertexBuffer(std::vector<VertexElement> elements, std::vector<int32_t> offsets,
                           int32_t stride, int32_t count)
    : DeviceSet(static_cast<size_t>(stride) * static_cast<size_t>(count), "vertex set upload"),
      m_elements(std::move(elements)),
      m_offsets(std::move(offsets)),
      m_stride(stride),
      m_count(count)
{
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
    return LockBytes(static_cast<size_t>(offset), m_stride, out);
}

bool VertexBuffer::LockAll(Texture::LockResult& out)
{
    return LockBytes(0, m_stride, out);
}
}  // namespace pm
