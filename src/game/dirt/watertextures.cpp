/*
 * Hands out water textures by path and a default texture for each known water folder. Load goes to
 * the device loader on every call, while GetDefault keeps its results in m_defaults, so a folder
 * is worked out once. When the painted default file does not load, a small texture of one colour
 * from kDefaults is created on the device instead.
 */
#include "game/dirt/watertextures.h"

#include <cstring>

#include "engine/prismel/device.h"
#include "engine/prismel/texture.h"
#include "shared/renderanim/textureset.h"

namespace Dirt
{
namespace
{
struct DefaultWaterTexture
{
    const char* folder;
    const char* name;
    uint32_t colour;  // 0xAARRGGBB, as texmake paints "default" in the folder
};

// The pictures data/texmake/terrain_water.lua paints; the same colours stand in when the
// painted file is not there.
constexpr DefaultWaterTexture kDefaults[] = {
    {WaterReflectionTextureManager::kColourWindFolder, "Default Wind Colour Texture", 0xFF1E5AA0u},
    {WaterReflectionTextureManager::kNormalMapFolder, "Default Normal Map", 0xFF8080FFu},
    {WaterReflectionTextureManager::kFoamFolder, "Default Foam Texture", 0xFFFFFFFFu},
};

std::shared_ptr<const pm::Texture> Share(std::unique_ptr<pm::Texture> texture)
{
    return std::shared_ptr<const pm::Texture>(std::move(texture));
}
}  // namespace

std::shared_ptr<const pm::Texture> DeviceWaterTextureSource::Load(const std::string& path)
{
    return Share(ra::LoadDeviceTexture(path.c_str(), 0));
}

std::shared_ptr<const pm::Texture> DeviceWaterTextureSource::GetDefault(const char* folder)
{
    // Must come before the lookup, since the map key is a std::string and cannot be built from
    // null.
    if (folder == nullptr)
    {
        return nullptr;
    }
    const auto known = m_defaults.find(folder);
    if (known != m_defaults.end())
    {
        return known->second;
    }
    const DefaultWaterTexture* entry = nullptr;
    for (const DefaultWaterTexture& candidate : kDefaults)
    {
        if (std::strcmp(candidate.folder, folder) == 0)
        {
            entry = &candidate;
        }
    }
    // An unknown folder gets null before anything is loaded or cached.
    if (entry == nullptr)
    {
        return nullptr;
    }
    std::shared_ptr<const pm::Texture> texture =
        Share(ra::LoadDeviceTexture((std::string("data:") + folder + "\\default.dds").c_str(), 0));
    if (texture == nullptr)
    {
        pm::Texture::Format format;
        format.width = 8;
        format.height = 8;
        format.texelType = pm::Texture::kTexelDXT5;
        std::unique_ptr<pm::Texture> made =
            m_device->CreateTexture(format, entry->name, pm::Texture::kUsageDefault);
        if (made != nullptr)
        {
            made->ResetContents(&entry->colour);
            texture = Share(std::move(made));
        }
    }
    // A null result is kept too: after both the load and the creation have failed, later calls
    // return null without trying again.
    m_defaults[folder] = texture;
    return texture;
}
}  // namespace Dirt
