// The "text" scene: the sample fonts through the font database, a debug frame through the
// debug-draw facade and its proxy, the statistics graph and a frame of the sample movie.

#include "rendershot/textscene.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/prismel/device.h"
#include "engine/util/debugrender.h"
#include "engine/util/statgraph.h"
#include "kits/movie/testpattern.h"
#include "rendershot/scenes.h"
#include "shared/font/compiledtext.h"
#include "shared/font/fontdb.h"
#include "shared/fontproxy/fontrenderimp.h"
#include "shared/fontproxy/fonttypefacefactoryfreetype.h"
#include "shared/renderanim/divxmovie.h"
#include "shared/renderanim/moviemanager.h"
#include "shared/renderanim/screenshot.h"
#include "shared/userinterfaceproxies/debugrenderproxyimp.h"
#include "shared/userinterfaceproxies/statgraphrenderer.h"

namespace rendershot
{
namespace
{
using namespace rendershot::text;

// The scene runs in one pass: the fonts are loaded, then labels, debug frame, statistics graph and
// movie are drawn between BeginScene and EndScene, and the finished frame is read back and written
// as a screenshot. This struct gathers what the steps report on the way and feeds the single
// summary line printed at the end. The font database, the device and the movie manager are reached
// through their Instance() calls, so the order of creation and destruction in RunTextScene matters
// to every helper. Helpers that change the device's view put the previous one back, so the steps
// do not disturb each other's view.
struct TextCounts
{
    size_t fonts = 0;
    size_t glyphs = 0;
    uint32_t pages = 0;
    int32_t debugPrimitives = 0;
    bool movieShown = false;
    int32_t movieFrame = -1;  // as read back from the picture
    // Stays -1 when the frame could not be read back; a measured error counts as a match from 0 to
    // kMovieBarTolerance.
    int32_t movieBarError = -1;
};

// The database as the program's "Fonts" start-up step makes it.
bool StartFonts()
{
    if (!FontDB::Create())
    {
        return false;
    }
    FontDB& fonts = *FontDB::Instance();
    // The renderer and the typeface factory are installed before the folder is loaded, so both are
    // in place when the fonts come in.
    fonts.SetRenderer(std::make_unique<FontRenderImp>());
    fonts.RegisterTypefaceFactory(std::make_unique<FontTypefaceFactoryFreeType>());
    // A load that succeeds but leaves no font in the database is a failure too, as the labels
    // would have nothing to draw with.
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
        // The length in UTF-16 units becomes the caret index, which puts the caret behind the last
        // character: the first label has 25 units, so its caret index is 25, while its selection
        // 11..16 covers "draws".
        const FontTextFormat format =
            MakeLabelFormat(label, static_cast<uint32_t>(text.size()), width, height);
        fonts.DrawText(format, text);
        // This second layout is only for the count and draws nothing. It uses the same format and
        // width as the DrawText call, so that the count describes the text on the screen.
        CompiledText compiled;
        FontTypeface* typeface = nullptr;
        if (compiled.CompileTextLines(text, format, static_cast<uint32_t>(width), typeface) &&
            typeface != nullptr)
        {
            // One layout pixel as a fraction of the layout, matching the label's position, which
            // is also given in fractions.
            compiled.CompileTextQuads(format, *typeface, 1.0f / static_cast<float>(width),
                                      1.0f / static_cast<float>(height));
            counts.glyphs += compiled.GetTextQuads().size();
        }
    }
    fonts.EndRender();
}

// Takes the height in the middle, in the order of the world axes; in the ground view x and z
// choose the pixel and the height only affects depth.
Math::Vector3f Ground(float x, float height, float z)
{
    return {x, height, z};
}

// The debug frame's primitives, each through the facade; their count.
int32_t AddDebugPrimitives()
{
    // Counted by hand next to each Draw call: 10 lines, the cube, the sphere and two texts give
    // 14, the value of kDebugPrimitives. A primitive added here needs its own increment and a
    // change to that constant.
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
        // Quarter points of the area, leaving out the edges already drawn: x = 180, 320, 460 and z
        // = 315, 390, 465.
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
    // Corners 0 to 3 are the top face, going round the square at height 140 (the side); the loop
    // below copies them to 4 to 7 at height 0, so corner i + 4 lies straight under corner i.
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
    // The centre is raised by the radius, so the sphere rests on the ground instead of being cut
    // by it.
    sphere.centre =
        Ground(static_cast<float>(kSphereX), kSphereRadius, static_cast<float>(kSphereZ));
    sphere.radius = kSphereRadius;
    sphere.colour = kSphereColour;
    DebugRender::Draw(sphere, kDebugFrame);
    ++count;

    DebugRender::Text2D label2D;
    // Screen texts are placed in fractions of the picture, unlike the world-space primitives: 40 /
    // 1280 = 0.03125 across and (540 + 24) / 720 = 0.783 down, just below the outline.
    label2D.x = left / static_cast<float>(kWidth);
    label2D.y = (bottom + 24.0f) / static_cast<float>(kHeight);
    label2D.text = "debug frame: 10 lines, a cube, a sphere";
    label2D.colour = kLabelColour;
    DebugRender::Draw(label2D, kDebugFrame);
    ++count;

    DebugRender::Text3D label3D;
    // Starts at the sphere's left edge and 8 units beyond its lower edge, at (370, 468) in the
    // ground view, so the text does not cover the sphere.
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
    // The proxy is a local whose address goes to the facade, so it must be unregistered before
    // this function returns. Rendering has to come after the primitives are added and before the
    // frame is cleared.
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
        // The ramp climbs from 20 to 59.2 over samples 0 to 49; the saw below repeats every 10
        // samples from 30 to 57. With a maximum of 100 these values are also percentages.
        StatGraph::ChannelSubmit(channels[0], 20.0f + step * 0.8f);
        StatGraph::ChannelSubmit(channels[1], 30.0f + static_cast<float>(i % 10) * 3.0f);
    }
    StatGraphRenderer renderer;
    StatGraph::Register(&renderer);
    for (const StatGraph::Handle handle : channels)
    {
        StatGraph::ChannelEnable(handle, true);
    }
    // Drawn while the renderer is registered and both channels are filled and enabled; the
    // channels are destroyed only afterwards.
    StatGraph::Render(true);
    StatGraph::Unregister(&renderer);
    for (const StatGraph::Handle handle : channels)
    {
        StatGraph::ChannelDestroy(handle);
    }
}

// A picture column or row as a clip-space coordinate (y upwards).
float ClipX(int32_t column)
{
    return -1.0f + 2.0f * static_cast<float>(column) / static_cast<float>(kWidth);
}
// Rows grow downwards and clip y upwards, hence the flipped sign: row 0 gives 1, row 360 gives 0
// and row 720 gives -1.
float ClipY(int32_t row)
{
    return 1.0f - 2.0f * static_cast<float>(row) / static_cast<float>(kHeight);
}

// The sample movie sought to its frame and drawn into its rectangle, one texel a pixel; the
// movie (to be destroyed after the scene), or null when it did not load.
DivXMovie* DrawMovie()
{
    MovieManager* manager = MovieManager::Instance();
    DivXMovie* movie = manager != nullptr ? manager->CreateMovie(kMovieDescription) : nullptr;
    if (movie == nullptr)
    {
        return nullptr;
    }
    const Rect r = kMovieRect;
    // Left, right, bottom, top: the rectangle's lower row is passed first because it has the
    // smaller clip y. Here that is 0.375, 0.875, -0.722, -0.222.
    movie->SetScreenRect(ClipX(r.x), ClipX(r.x + r.width), ClipY(r.y + r.height), ClipY(r.y), 0.0f);
    movie->Seek(kMovieSeconds);
    pm::Device& device = *pm::Device::Instance();
    const pm::View saved = device.GetView();
    // The rectangle is already in clip space, so a default view replaces the scene's one for this
    // draw.
    device.SetView(pm::View{});
    movie->Render();
    device.SetView(saved);
    return movie;
}

// Reads the movie's rectangle back from the drawn frame: the frame number its blocks show and
// the error of its bars.
void ReadBackMovie(TextCounts& counts)
{
    const std::unique_ptr<pm::Device::FrameGrab> grab = pm::Device::Instance()->GrabScreen();
    const Rect r = kMovieRect;
    // Guards the row copies below, which would otherwise read outside the grab. On this early
    // return both movie fields keep -1, and the summary calls the frame number unreadable.
    if (grab == nullptr || grab->width < r.x + r.width || grab->height < r.y + r.height)
    {
        return;
    }
    // The grab's first row is the bottom of the frame.
    std::vector<uint32_t> region(static_cast<size_t>(r.width) * r.height);
    for (int32_t row = 0; row < r.height; ++row)
    {
        // Flips the rows so that the region starts with the movie's top row. With a 1280 x 720
        // grab, row 0 comes from grab row 720 - 1 - 440 = 279, and the last row, 179, from grab
        // row 100.
        const size_t from = static_cast<size_t>(grab->height - 1 - (r.y + row)) * grab->width + r.x;
        std::copy_n(grab->pixels.begin() + static_cast<std::ptrdiff_t>(from), r.width,
                    region.begin() + static_cast<std::ptrdiff_t>(row) * r.width);
    }
    // The pitch is in bytes, four to a pixel: 320 * 4 = 1280.
    const int32_t pitch = r.width * 4;
    counts.movieFrame = movie::ReadFrameNumber(region.data(), r.width, r.height, pitch);
    counts.movieBarError = movie::BarError(region.data(), r.width, r.height, pitch);
}

std::string MovieSummary(const TextCounts& counts)
{
    if (!counts.movieShown)
    {
        return "movie not shown";
    }
    if (counts.movieFrame < 0)
    {
        return "movie shown, its frame number unreadable";
    }
    // Needs both the expected frame, 45, and a bar error from 0 to 8. The outcome changes only the
    // printed text, not the program's exit code.
    const bool matches = counts.movieFrame == kMovieFrame && counts.movieBarError >= 0 &&
                         counts.movieBarError <= kMovieBarTolerance;
    return "movie frame " + std::to_string(counts.movieFrame) + " decoded (" +
           (matches ? std::string("pattern matches")
                    : "pattern differs: bar error " + std::to_string(counts.movieBarError)) +
           ")";
}

// Sums over the labels, not over the loaded fonts, so a font named by two labels would be counted
// twice; the present labels name different fonts. It must run before the font database is
// destroyed.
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

// Returns 0 only when the scene began and the screenshot was written; a movie that did not load is
// just reported in the summary line.
int RunTextScene(const std::string& screenName)
{
    if (!StartFonts())
    {
        std::fprintf(stderr, "rendershot: the sample fonts did not load\n");
        FontDB::Destroy();
        return 1;
    }
    pm::Device& device = *pm::Device::Instance();
    MovieManager::Create();
    TextCounts counts;
    const bool drawn = device.BeginScene();
    if (drawn)
    {
        // The text:: qualifier is required: rendershot has a kClearColour of its own, and with the
        // using directive above the bare name would be ambiguous.
        device.Clear(pm::kClearColour | pm::kClearDepth, text::kClearColour, 1.0f, 0);
        DrawLabels(counts);
        counts.debugPrimitives = DrawDebugFrame();
        DrawStatGraph();
        DivXMovie* movie = DrawMovie();
        // The movie is kept until the scene has ended, then read back from the finished frame and
        // destroyed while its manager still exists.
        device.EndScene();
        counts.movieShown = movie != nullptr;
        if (movie != nullptr)
        {
            ReadBackMovie(counts);
            MovieManager::Instance()->DestroyMovie(movie);
        }
    }
    MovieManager::Destroy();
    // Fonts and pages are counted here, after the drawing and before FontDB::Destroy below takes
    // the database away.
    counts.fonts = FontDB::Instance()->GetLoadedFontCount();
    counts.pages = PageCount();
    // When the scene did not begin, no screenshot is attempted, so an undrawn picture is never
    // written.
    const bool saved = drawn && TakeScreenshot(screenName, false, false);
    if (saved)
    {
        std::printf("text: %s, %zu fonts, %zu glyphs on %u pages, %d debug primitives, %s\n",
                    screenName.c_str(), counts.fonts, counts.glyphs, counts.pages,
                    counts.debugPrimitives, MovieSummary(counts).c_str());
    }
    else
    {
        std::fprintf(stderr, "rendershot: the picture was not drawn or not written\n");
    }
    FontDB::Destroy();
    return saved ? 0 : 1;
}
}  // namespace rendershot
