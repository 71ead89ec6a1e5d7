/*
 * Checks the count before construction, so the size given to DeviceSet stays between 2 and 8388608
 * bytes (4194304 indices).
 */
#include "engine/prismel/indexbuffer.h"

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

IndexBuffer::IndexBuffer(int32_t count)
    : DeviceSet(static_cast<size_t>(count) * sizeof(uint16_t), "index set upload")
{
}
}  // namespace pm
