// The "text" scene: the sample fonts through the font database, a debug frame through the
// debug-draw facade and its proxy, the statistics graph and a frame of the sample movie.

#include "rendershot/textscene.h"

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "engine/prismel/device.h"
#include "engine/util/debugrender.h"
#include "engine/util/statgraph.h"
#include "rendershot/scenes.h"
#include "shared/font/compiledtext.h"
#include "shared/font/fontdb.h"
#include "shared/fontproxy/fontrenderimp.h"
#include "shared/fontproxy/fonttypefacefactoryfreetype.h"
#include "shared/renderanim/screenshot.h"
#include "shared/userinterfaceproxies/debugrenderproxyimp.h"
#include "shared/userinterfaceproxies/statgraphrenderer.h"

namespace rendershot
{
namespace
{
using namespace rendershot::text;

struct TextCounts
{
    size_t fonts = 0;
    size_t glyphs = 0;
    uint32_t pages = 0;
    int32_t debugPrimitives = 0;
};

// The database as the program's "Fonts" start-up step makes it.
bool StartFonts()
{
    if (!FontDB::Create())
    {
        return false;
    }
    FontDB& fonts = *FontDB::Instance();
    fonts.SetRenderer(std::make_unique<FontRenderImp>());
    fonts.RegisterTypefaceFactory(std::make_unique<FontTypefaceFactoryFreeType>());
    return fonts.LoadFontFolder("Data:Font") && fonts.GetLoadedFontCount() > 0;
}

// The labels, each also laid out on its own to count its glyphs.
void DrawLabels(TextCounts& counts)
{
    FontDB& fonts = *FontDB::Instance();
    const int32_t width = fonts.GetLayoutWidth();
    const int32_t height = fonts.GetLayoutHeight();
    fonts.BeginRender();
    for (const Label& label : kLabels)
    {
        const std::u16string_view text(label.text);
        const FontTextFormat format =
            MakeLabelFormat(label, static_cast<uint32_t>(text.size()), width, height);
        fonts.DrawText(format, text);
        CompiledText compiled;
        FontTypeface* typeface = nullptr;
        if (compiled.CompileTextLines(text, format, static_cast<uint32_t>(width), typeface) &&
            typeface != nullptr)
        {
            compiled.CompileTextQuads(format, *typeface, 1.0f / static_cast<float>(width),
                                      1.0f / static_cast<float>(height));
            counts.glyphs += compiled.GetTextQuads().size();
        }
    }
    fonts.EndRender();
}

Math::Vector3f Ground(float x, float height, float z)
{
    return {x, height, z};
}

// The debug frame's primitives, each through the facade; their count.
int32_t AddDebugPrimitives()
{
    int32_t count = 0;
    const auto left = static_cast<float>(kDebugArea.x);
    const auto top = static_cast<float>(kDebugArea.y);
    const auto right = static_cast<float>(kDebugArea.x + kDebugArea.width);
    const auto bottom = static_cast<float>(kDebugArea.y + kDebugArea.height);
    const auto line = [&count](Math::Vector3f from, Math::Vector3f to)
    {
        DebugRender::Draw(DebugRender::Line{from, to, kLineColour}, kDebugFrame);
        ++count;
    };
    // The outline, then a grid of three lines each way.
    line(Ground(left, 0, top), Ground(right, 0, top));
    line(Ground(right, 0, top), Ground(right, 0, bottom));
    line(Ground(right, 0, bottom), Ground(left, 0, bottom));
    line(Ground(left, 0, bottom), Ground(left, 0, top));
    for (int32_t k = 1; k <= 3; ++k)
    {
        const float x = left + (right - left) * static_cast<float>(k) / 4.0f;
        const float z = top + (bottom - top) * static_cast<float>(k) / 4.0f;
        line(Ground(x, 0, top), Ground(x, 0, bottom));
        line(Ground(left, 0, z), Ground(right, 0, z));
    }

    DebugRender::Cube cube;
    const auto x0 = static_cast<float>(kCubeSquare.x);
    const auto z0 = static_cast<float>(kCubeSquare.y);
    const auto x1 = static_cast<float>(kCubeSquare.x + kCubeSquare.width);
    const auto z1 = static_cast<float>(kCubeSquare.y + kCubeSquare.height);
    const float side = x1 - x0;
    cube.corners[0] = Ground(x0, side, z0);
    cube.corners[1] = Ground(x1, side, z0);
    cube.corners[2] = Ground(x1, side, z1);
    cube.corners[3] = Ground(x0, side, z1);
    for (int32_t i = 0; i < 4; ++i)
    {
        cube.corners[i + 4] = cube.corners[i];
        cube.corners[i + 4].y = 0.0f;
    }
    cube.colour = kCubeColour;
    cube.filled = true;
    DebugRender::Draw(cube, kDebugFrame);
    ++count;

    DebugRender::Sphere sphere;
    sphere.centre =
        Ground(static_cast<float>(kSphereX), kSphereRadius, static_cast<float>(kSphereZ));
    sphere.radius = kSphereRadius;
    sphere.colour = kSphereColour;
    DebugRender::Draw(sphere, kDebugFrame);
    ++count;

    DebugRender::Text2D label2D;
    label2D.x = left / static_cast<float>(kWidth);
    label2D.y = (bottom + 24.0f) / static_cast<float>(kHeight);
    label2D.text = "debug frame: 10 lines, a cube, a sphere";
    label2D.colour = kLabelColour;
    DebugRender::Draw(label2D, kDebugFrame);
    ++count;

    DebugRender::Text3D label3D;
    label3D.position = Ground(static_cast<float>(kSphereX) - kSphereRadius, kSphereRadius,
                              static_cast<float>(kSphereZ) + kSphereRadius + 8.0f);
    label3D.text = "sphere";
    label3D.colour = kLabelColour;
    DebugRender::Draw(label3D, kDebugFrame);
    ++count;
    return count;
}

// The debug frame through the program's proxy, in the ground view.
int32_t DrawDebugFrame()
{
    DebugRenderProxyImp proxy;
    DebugRender::Register(&proxy);
    const int32_t count = AddDebugPrimitives();
    pm::Device& device = *pm::Device::Instance();
    const pm::View saved = device.GetView();
    device.SetView(GroundView());
    DebugRender::Render(false);
    device.SetView(saved);
    DebugRender::Clear(kDebugFrame);
    DebugRender::Unregister(&proxy);
    return count;
}

// Two channels of 50 samples each: a slow ramp and a saw, both within 20..60 % of the maximum.
void DrawStatGraph()
{
    const StatGraph::Handle channels[2] = {
        StatGraph::ChannelCreate("frame ms", 1, kChannelMaximum),
        StatGraph::ChannelCreate("draw calls", 1, kChannelMaximum)};
    for (size_t i = 0; i < StatGraph::kSampleCount; ++i)
    {
        const auto step = static_cast<float>(i);
        StatGraph::ChannelSubmit(channels[0], 20.0f + step * 0.8f);
        StatGraph::ChannelSubmit(channels[1], 30.0f + static_cast<float>(i % 10) * 3.0f);
    }
    StatGraphRenderer renderer;
    StatGraph::Register(&renderer);
    for (const StatGraph::Handle handle : channels)
    {
        StatGraph::ChannelEnable(handle, true);
    }
    StatGraph::Render(true);
    StatGraph::Unregister(&renderer);
    for (const StatGraph::Handle handle : channels)
    {
        StatGraph::ChannelDestroy(handle);
    }
}

uint32_t PageCount()
{
    uint32_t pages = 0;
    for (const Label& label : kLabels)
    {
        if (FontTypeface* typeface = FontDB::Instance()->FindTypeface(label.font))
        {
            pages += typeface->GetPageCount();
        }
    }
    return pages;
}
}  // namespace

int RunTextScene(const std::string& screenName)
{
    if (!StartFonts())
    {
        std::fprintf(stderr, "rendershot: the sample fonts did not load\n");
        FontDB::Destroy();
        return 1;
    }
    pm::Device& device = *pm::Device::Instance();
    TextCounts counts;
    const bool drawn = device.BeginScene();
    if (drawn)
    {
        device.Clear(pm::kClearColour | pm::kClearDepth, text::kClearColour, 1.0f, 0);
        DrawLabels(counts);
        counts.debugPrimitives = DrawDebugFrame();
        DrawStatGraph();
        device.EndScene();
    }
    counts.fonts = FontDB::Instance()->GetLoadedFontCount();
    counts.pages = PageCount();
    const bool saved = drawn && TakeScreenshot(screenName, false, false);
    if (saved)
    {
        std::printf("text: %s, %zu fonts, %zu glyphs on %u pages, %d debug primitives\n",
                    screenName.c_str(), counts.fonts, counts.glyphs, counts.pages,
                    counts.debugPrimitives);
    }
    else
    {
        std::fprintf(stderr, "rendershot: the picture was not drawn or not written\n");
    }
    FontDB::Destroy();
    return saved ? 0 : 1;
}
}  // namespace rendershot
