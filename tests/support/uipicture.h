#pragma once

// What the UI picture tests share: colour comparisons on read-back pixels, the box of a
// colour's pixels, and a fixture that starts the GL device (OpenGL through EGL on the software
// rasteriser) with the UI's renderer, the movie loader and the movie manager for a window of a
// given size. Fixtures of their own start the device with AFL2_REQUIRE_GL_THREADS of
// renderdevice.h once their "DATA" alias is there. Without an EGL device the test is skipped,
// naming EGL's error; when GL is there but the device does not start, the test fails.

#include <stdlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/filesystem/filepath.h"
#include "engine/platform/window.h"
#include "engine/prismel/device.h"
#include "engine/prismel/offscreenstart.h"
#include "engine/prismel/pngfile.h"
#include "game/scaleform/sffontglue.h"
#include "game/scaleform/sfmovieloader.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/sfrenderer.h"
#include "game/scaleform/uirenderresources.h"
#include "kits/gfx/gfx.h"
#include "kits/gfx/runtime/gfxmoviedefimpl.h"
#include "kits/gfx/uidesc/uidescription.h"
#include "shared/userinterfaceproxies/renderproxy.h"
#include "support/renderdevice.h"

namespace testsupport
{
// Makes the glyph source and the UI renderer, and the movie loader ("english") that reads
// movie descriptions and draws with them. False when the loader cannot be made.
inline bool CreateDescriptionLoader(GFxPtr<SFFontGlue>& glyphs, GFxPtr<SFRenderer>& renderer)
{
    glyphs = GFxPtr<SFFontGlue>(GFxNew<SFFontGlue>());
    renderer = GFxPtr<SFRenderer>(GFxNew<SFRenderer>(glyphs.Get()));
    if (!SFMovieLoader::Create(
            "english", MakeUIDescriptionParser(
                           [](const std::shared_ptr<const GFxMovieData>& data, const char* url)
                           { return GFxNew<GFxMovieDefImpl>(*data, url != nullptr ? url : ""); })))
    {
        return false;
    }
    SFMovieLoader::GetLoader()->SetRenderConfig(
        GFxPtr<GFxRenderConfig>(GFxNew<GFxRenderConfig>(renderer.Get(), glyphs.Get())).Get());
    return true;
}

// One 8-bit channel of a 0xAARRGGBB colour (shift 24, 16, 8 or 0).
inline int Channel(uint32_t argb, int shift)
{
    return static_cast<int>((argb >> shift) & 0xFFu);
}

// Whether two colours agree within `tolerance` in R, G and B.
inline bool Near(uint32_t a, uint32_t b, int tolerance)
{
    for (int shift : {16, 8, 0})
    {
        if (std::abs(Channel(a, shift) - Channel(b, shift)) > tolerance)
        {
            return false;
        }
    }
    return true;
}

// `colour` (0xAARRGGBB) blended over the opaque `under`.
inline uint32_t Over(uint32_t colour, uint32_t under)
{
    const int alpha = Channel(colour, 24);
    uint32_t out = 0xFF000000u;
    for (int shift : {16, 8, 0})
    {
        const int mixed =
            (Channel(colour, shift) * alpha + Channel(under, shift) * (255 - alpha)) / 255;
        out |= static_cast<uint32_t>(mixed) << shift;
    }
    return out;
}

// The smallest box holding every pixel of a colour; empty (count 0) when there is none.
struct Extent
{
    int32_t left = 1 << 30;
    int32_t top = 1 << 30;
    int32_t right = -1;  // inclusive
    int32_t bottom = -1;
    int64_t count = 0;
};

// The pixel at (x, y), y downwards, of a frame read back bottom row first.
inline uint32_t PixelAt(const pm::Device::FrameGrab& frame, int32_t x, int32_t y)
{
    return frame.pixels[static_cast<size_t>(frame.height - 1 - y) * frame.width + x];
}

// Writes the frame (read back bottom row first) as a PNG file, rows top down; false when the
// file cannot be written.
inline bool WriteFramePNG(const pm::Device::FrameGrab& frame, const std::string& path)
{
    std::vector<uint32_t> rows(frame.pixels.size());
    for (int32_t y = 0; y < frame.height; ++y)
    {
        std::copy_n(
            frame.pixels.begin() + static_cast<ptrdiff_t>(frame.height - 1 - y) * frame.width,
            frame.width, rows.begin() + static_cast<ptrdiff_t>(y) * frame.width);
    }
    return pm::WritePNG(path, rows.data(), frame.width, frame.height);
}

// The box of the frame's pixels within `tolerance` of `colour`.
inline Extent ExtentOf(const pm::Device::FrameGrab& frame, uint32_t colour, int tolerance)
{
    Extent extent;
    for (int32_t y = 0; y < frame.height; ++y)
    {
        for (int32_t x = 0; x < frame.width; ++x)
        {
            if (Near(PixelAt(frame, x, y), colour, tolerance))
            {
                extent.left = std::min(extent.left, x);
                extent.top = std::min(extent.top, y);
                extent.right = std::max(extent.right, x);
                extent.bottom = std::max(extent.bottom, y);
                ++extent.count;
            }
        }
    }
    return extent;
}

// Gives the view a viewport of the whole width x height frame and advances it one frame.
inline void ShowWholeFrame(GFxMovieView& view, int32_t width, int32_t height)
{
    GFxViewport viewport;
    viewport.bufferWidth = width;
    viewport.bufferHeight = height;
    viewport.width = width;
    viewport.height = height;
    view.SetViewport(viewport);
    view.Advance(1.0f / 30.0f, 2);
}

// The movie `name` made through the movie loader, as a view shown over the whole width x height
// frame; null when the movie or its view cannot be made.
inline GFxPtr<GFxMovieView> OpenWholeFrameView(const char* name, int32_t width, int32_t height)
{
    GFxPtr<GFxMovieDef> definition(SFMovieLoader::CreateMovieDef(name));
    GFxPtr<GFxMovieView> view(definition ? definition->CreateInstance(true) : nullptr);
    if (view)
    {
        ShowWholeFrame(*view, width, height);
    }
    return view;
}

// One frame of a single movie view (the fixtures that draw a view of their own rather than
// the movie manager's layers): the view advanced one step of 1/30 s unless `advance` is false,
// drawn over `clearColour`, and the frame read back into `frame`, which must be width x height.
inline void DrawViewFrame(GFxMovieView& view, uint32_t clearColour, int32_t width, int32_t height,
                          std::unique_ptr<pm::Device::FrameGrab>& frame, bool advance = true)
{
    pm::Device& device = *pm::Device::Instance();
    ASSERT_TRUE(device.BeginScene());
    device.Clear(pm::kClearColour | pm::kClearDepth, clearColour, 1.0f, 0);
    if (advance)
    {
        view.Advance(1.0f / 30.0f, 2);
    }
    view.Display();
    device.EndScene();
    frame = device.GrabScreen();
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->width, width);
    ASSERT_EQ(frame->height, height);
}

// What differs between the picture fixtures.
struct UIPictureSetup
{
    const char* dataSource = "uipicture-data";  // the name the "DATA" alias is added under
    const char* threads = "0";                  // LP_NUM_THREADS when the environment has none
    uint32_t clearColour = 0xFF808080u;
};

// The GL device at width x height with the window of that size, the render proxy, the UI's
// render resources, the movie loader ("english") given the render config, and the movie
// manager. The source tree's data folder (AFL2_SOURCE_DIR) is "DATA" while the test runs.
class UIPictureTest : public ::testing::Test
{
protected:
    explicit UIPictureTest(UIPictureSetup setup = {}) : m_setup(setup) {}

    void SetUp() override
    {
        const char* root = std::getenv("AFL2_SOURCE_DIR");
        ASSERT_NE(root, nullptr);
        ASSERT_TRUE(fs::FilePath::AddAlias("DATA", m_setup.dataSource,
                                           std::string(root) + "/data/GameAssets/Data", 0));
        AFL2_REQUIRE_GL_THREADS(m_setup.threads, width, height);
        ASSERT_TRUE(Plat::Window::SetClientSize(width, height));
        RenderProxy::Init();
        UIRenderResources::Startup();
        ASSERT_TRUE(SFMovieLoader::Create("english"));
        UIRenderResources::InstallRenderConfig(SFMovieLoader::GetLoader());
        SFMovieManager::Create();
        started = true;
    }
    void TearDown() override
    {
        if (started)
        {
            SFMovieManager::Destroy();
            SFMovieLoader::Destroy();
            UIRenderResources::Shutdown();
            RenderProxy::Shutdown();
        }
        pm::Device::Shutdown();
        fs::FilePath::RemoveAlias("DATA", m_setup.dataSource);
    }

    // One frame: the movies advance, then every layer is drawn over the clear colour and the
    // frame read back.
    void DrawFrame(float seconds = 1.0f / 30.0f)
    {
        SFMovieManager::Instance()->Update(seconds);
        pm::Device& device = *pm::Device::Instance();
        ASSERT_TRUE(device.BeginScene());
        device.Clear(pm::kClearColour | pm::kClearDepth, m_setup.clearColour, 1.0f, 0);
        SFMovieManager::Instance()->RenderLayers();
        device.EndScene();
        frame = device.GrabScreen();
        ASSERT_NE(frame, nullptr);
        ASSERT_EQ(frame->width, width);
        ASSERT_EQ(frame->height, height);
    }
    // The pixel at (x, y), y downwards.
    uint32_t At(int32_t x, int32_t y) const { return PixelAt(*frame, x, y); }
    Extent ExtentOf(uint32_t colour, int tolerance) const
    {
        return testsupport::ExtentOf(*frame, colour, tolerance);
    }
    // `colour` blended over the clear colour.
    uint32_t OverClear(uint32_t colour) const { return Over(colour, m_setup.clearColour); }

    // Everything started again for a window of another size.
    void Restart(int32_t newWidth, int32_t newHeight)
    {
        TearDown();
        started = false;
        width = newWidth;
        height = newHeight;
        SetUp();
    }

    int32_t width = 1024;  // the window's size
    int32_t height = 768;
    bool started = false;
    std::unique_ptr<pm::Device::FrameGrab> frame;

private:
    UIPictureSetup m_setup;
};
}  // namespace testsupport
