#include "engine/prismel/texture.h"

#include <algorithm>
#include <utility>

namespace pm
{
size_t TextureDesc::GetByteSize() const
{
    if (width <= 0 || height <= 0)
    {
        return 0;
    }
    return static_cast<size_t>(width) * static_cast<size_t>(height) * 4u;
}

Texture::Texture(std::string name, const TextureDesc& desc, int32_t mode)
    : m_name(std::move(name)), m_desc(desc), m_mode(mode), m_bytes(desc.GetByteSize(), 0xCD)
{
}

void Texture::Clear()
{
    std::fill(m_bytes.begin(), m_bytes.end(), uint8_t{0});
}

bool Texture::Upload(const uint8_t* bytes, size_t size)
{
    if (bytes == nullptr || size != m_bytes.size())
    {
        return false;
    }
    std::copy(bytes, bytes + size, m_bytes.begin());
    ++m_uploads;
    return true;
}
}  // namespace pm
