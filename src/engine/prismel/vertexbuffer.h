#pragma once

// A vertex set of the render device: a format (a list of elements) and a count of vertices,
// kept as one CPU copy of interleaved vertices (each element at its offset in a vertex of
// GetStride bytes, in the order of the list). The GL back end makes its buffer from the copy on
// the context thread at first use and uploads it again after the copy changed (DeviceSet). Made
// by Device::CreateVertexBuffer; its owner keeps and deletes it.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/prismel/deviceset.h"
#include "engine/prismel/devicetypes.h"

namespace pm
{
class VertexBuffer : public DeviceSet
{
public:
    // Null for an empty format, an element of a type that holds nothing, a kind outside 0 to
    // 23, a (kind, index) pair given twice, or a count below 1 or above kMaxCount.
    static std::unique_ptr<VertexBuffer> Create(const std::vector<VertexElement>& elements,
                                                int32_t count);
    static constexpr int32_t kMaxCount = 1 << 22;

    // Format
    const std::vector<VertexElement>& GetElements() const { return m_elements; }
    int32_t GetCount() const { return m_count; }
    int32_t GetStride() const { return m_stride; }
    // The element's offset in a vertex; -1 when the format has no such element.
    int32_t GetElementOffset(int32_t elementKind, int32_t index) const;

    // Locks one element of every vertex: data points at the first vertex's element, rowPitch
    // is the stride between vertices and slicePitch the bytes of the whole set. False (out
    // cleared) when the format has no such element or this thread holds a lock of the set
    // already; a lock another thread holds is waited for.
    bool Lock(int32_t elementKind, int32_t index, Texture::LockResult& out);
    // Locks whole vertices: data at the first vertex, rowPitch the stride.
    bool LockAll(Texture::LockResult& out);

private:
    VertexBuffer(std::vector<VertexElement> elements, std::vector<int32_t> offsets, int32_t stride,
                 int32_t count);

    std::vector<VertexElement> m_elements;
    std::vector<int32_t> m_offsets;  // per element
    int32_t m_stride = 0;
    int32_t m_count = 0;
};
}  // namespace pm
