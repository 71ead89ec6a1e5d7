#pragma once

// The water reflection manager's texture source over the render device: water textures loaded
// by path and the three default water textures ("default" in each water folder). Installed by
// the render state. Main thread.

#include <map>
#include <memory>
#include <string>

#include "game/dirt/waterreflectiontexturemanager.h"

namespace pm
{
class Device;
}

namespace Dirt
{
class DeviceWaterTextureSource final : public WaterReflectionTextureManager::TextureSource
{
public:
    explicit DeviceWaterTextureSource(pm::Device& device) : m_device(&device) {}

    std::shared_ptr<const pm::Texture> Load(const std::string& path) override;
    std::shared_ptr<const pm::Texture> GetDefault(const char* folder) override;

private:
    pm::Device* m_device;
    std::map<std::string, std::shared_ptr<const pm::Texture>> m_defaults;  // by folder
};
}  // namespace Dirt
