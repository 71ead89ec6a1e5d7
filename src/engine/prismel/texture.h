#pragma once

// A texture of the null device: its description, name and creation mode, and the bytes last
// uploaded into it (nothing is drawn). The device makes textures (Device::CreateTexture); their
// owner keeps and releases them. Main thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pm
{
// Formats of a texture description.
inline constexpr uint32_t kFormatColour32 = 1;  // four bytes a texel

struct TextureDesc
{
    int32_t width = 0;
    int32_t height = 0;
    uint32_t format = kFormatColour32;
    int32_t mipLevels = 1;

    // The bytes of the top level.
    size_t GetByteSize() const;
};

class Texture
{
public:
    // Creation modes: 1 the device's managed memory, 3 system memory.
    static constexpr int32_t kModeManaged = 1;
    static constexpr int32_t kModeSystem = 3;

    Texture(std::string name, const TextureDesc& desc, int32_t mode);
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    const std::string& GetName() const { return m_name; }
    const TextureDesc& GetDesc() const { return m_desc; }
    int32_t GetCreationMode() const { return m_mode; }

    // Every byte 0.
    void Clear();
    // The whole top level; false (nothing changed) for another size.
    bool Upload(const uint8_t* bytes, size_t size);
    const std::vector<uint8_t>& GetBytes() const { return m_bytes; }
    int32_t GetUploadCount() const { return m_uploads; }

private:
    std::string m_name;
    TextureDesc m_desc;
    int32_t m_mode;
    std::vector<uint8_t> m_bytes;
    int32_t m_uploads = 0;
};
}  // namespace pm
