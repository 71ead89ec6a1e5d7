#pragma once

// What the texture tests share: the null render device, the render-animation module started on
// a data root "TexTest:" over a temporary folder, a texture configuration written there, and
// small image helpers.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "engine/filesystem/filepath.h"
#include "shared/renderanim/image.h"
#include "shared/renderanim/renderanim.h"
#include "shared/renderanim/textureconfig.h"
#include "support/renderdevice.h"
#include "support/tempfolder.h"

namespace texturetest
{
inline constexpr const char* kRoot = "TexTest:";

class TextureFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string reason;
        ASSERT_TRUE(testsupport::StartTestDevice(false, 64, 64, reason)) << reason;
        ASSERT_TRUE(fs::FilePath::AddAlias("TexTest", "test", m_folder.Path(), 0));
        ASSERT_TRUE(ra::Startup(kRoot));
    }
    void TearDown() override
    {
        ra::Shutdown();
        fs::FilePath::RemoveAlias("TexTest");
        testsupport::StopTestDevice();
    }

    // Writes the configuration file and makes the module's configuration from it anew.
    ra::TextureConfig& UseConfig(const std::string& lua)
    {
        m_folder.Write("config/textureConfig.lua", lua);
        ra::CreateTextureConfig(kRoot);
        return *ra::GetTextureConfig();
    }

    testsupport::TempFolder m_folder;
};

// An RGBA32 image of one colour (0xAARRGGBB).
inline std::unique_ptr<Image_RGBA32> SolidImage(uint32_t width, uint32_t height, uint32_t argb,
                                                const char* name = "")
{
    auto image = std::make_unique<Image_RGBA32>();
    image->Allocate(width, height, true);
    const Math::Colour colour{static_cast<uint8_t>(argb), static_cast<uint8_t>(argb >> 8),
                              static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 24)};
    Fill(*image, colour);
    image->SetName(name);
    return image;
}
}  // namespace texturetest
