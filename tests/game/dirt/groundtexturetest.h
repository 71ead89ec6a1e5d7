#pragma once

// What the ground-texture tests share: the null render device over a data folder of the
// test's own ("DATA:" on a temporary folder, the render layer started on it), textures written
// there as TGA files, and chunks written to bytes and read back.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/filepath.h"
#include "engine/prismel/device.h"
#include "shared/renderanim/image.h"
#include "shared/renderanim/imagefile.h"
#include "shared/renderanim/renderanim.h"
#include "support/chunkbytes.h"
#include "support/renderdevice.h"
#include "support/tempfolder.h"

namespace groundtest
{
using testsupport::Bytes;
using testsupport::Read;
using testsupport::Write;

// An RGBA32 image of one colour (0xAARRGGBB).
inline std::unique_ptr<Image_RGBA32> Solid(uint32_t width, uint32_t height, uint32_t argb)
{
    auto image = std::make_unique<Image_RGBA32>();
    image->Allocate(width, height, true);
    Fill(*image, Math::Colour{static_cast<uint8_t>(argb), static_cast<uint8_t>(argb >> 8),
                              static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 24)});
    return image;
}

class DataFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The device start mounts the source tree's data (its shaders) as "DATA"; the test's
        // own folder is a second source of it.
        std::string reason;
        ASSERT_TRUE(testsupport::StartTestDevice(false, 64, 64, reason)) << reason;
        ASSERT_TRUE(fs::FilePath::AddAlias("DATA", "ground-test", m_data.Path(), 1));
        ASSERT_TRUE(ra::Startup("DATA:"));
        m_device = pm::Device::Instance();
        ASSERT_NE(m_device, nullptr);
    }
    void TearDown() override
    {
        fs::FilePath::RemoveAlias("DATA", "ground-painted");
        ra::Shutdown();
        testsupport::StopTestDevice();
        fs::FilePath::RemoveAlias("DATA", "ground-test");
    }

    // A texture file `name` (below the data folder, with its extension) of side x side texels.
    void WriteTexture(const std::string& name, uint32_t side, uint32_t argb = 0xFF806040)
    {
        m_data.Write(name, "");
        ASSERT_TRUE(SaveTGAImage(*Solid(side, side, argb), m_data.File(name).c_str())) << name;
    }
    // The textures the build paints, as a further source of "DATA".
    static void MountPaintedTextures()
    {
        ASSERT_TRUE(fs::FilePath::AddAlias("DATA", "ground-painted", AFL2_GENERATED_DATA, 2));
    }
    void RemoveFile(const std::string& name) { std::filesystem::remove(m_data.File(name)); }

    testsupport::TempFolder m_data;
    pm::Device* m_device = nullptr;
};
}  // namespace groundtest
