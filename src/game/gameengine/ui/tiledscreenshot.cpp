/*
 * Renders the current view tile by tile, into separate image files or one assembled picture, and
 * turns a rectangle given in screen fractions into a closed clip-space outline.
 * TakeTiledScreenshot pushes one local camera, and RenderTile narrows that same camera's viewport
 * for each tile before it renders and reads the frame back. The first tile fixes the size that the
 * later ones must match. A failure ends both loops yet still reaches the camera pop. The options
 * are state shared by the whole process and are copied when a shot begins.
 */
#include "game/gameengine/ui/tiledscreenshot.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <thread>

#include "engine/debug/format.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/pathutil.h"
#include "engine/prismel/device.h"
#include "shared/renderanim/cameramanager.h"
#include "shared/renderanim/imagefile.h"
#include "shared/renderanim/screenshot.h"

namespace
{
// The assembled picture is refused beyond this size (bytes).
constexpr uint64_t kMaxImageBytes = uint64_t{1} << 30;
constexpr uint32_t kClearAll = 15;
constexpr uint32_t kClearColour = 0xFF000000u;

// Renders one tile and reads it back into grab; the result is that of the read-back alone. The
// camera keeps the tile's viewport afterwards, so each call sets it anew.
bool RenderTile(const TileRenderer& render, Math::Camera& camera, int32_t tiles, int32_t row,
                int32_t column, pm::Device::FrameGrab& grab)
{
    pm::Device* device = pm::Device::Instance();
    // Without a device, or when the scene can't begin, clear and end are skipped, but the callback
    // still runs and the read-back decides the outcome.
    const bool scene = device != nullptr && device->BeginScene();
    if (scene)
    {
        device->Clear(kClearAll, kClearColour, 1.0f, 0);
    }
    const float n = static_cast<float>(tiles);
    // The tile's share of the view: with 4 tiles per side, column 1 covers x from 0.25 to 0.5.
    const Math::Rect2f rect{static_cast<float>(column) / n, static_cast<float>(column + 1) / n,
                            static_cast<float>(row) / n, static_cast<float>(row + 1) / n};
    camera.SetViewportRect(rect);
    const float cx = (rect.x0 + rect.x1) / 2.0f;
    const float cy = (rect.y0 + rect.y1) / 2.0f;
    // Half the tile's size, enlarged by a fifth. For column 1 of 4 the centre is 0.375 and the
    // half width 0.125 becomes 0.15, so the visibility volume spans x from 0.225 to 0.525 while
    // the viewport stays at 0.25 to 0.5.
    const float hx = (rect.x1 - rect.x0) / 2.0f * 1.2f;
    const float hy = (rect.y1 - rect.y0) / 2.0f * 1.2f;
    Math::Frustum visibility;
    Math::Camera::BuildRectFrustum(camera, visibility, {cx - hx, cx + hx, cy - hy, cy + hy},
                                   {0.0f, 1.0f, 0.0f, 1.0f}, camera.GetBaseAspect());
    if (render)
    {
        render(camera, visibility);
    }
    if (scene)
    {
        device->EndScene();
    }
    // The frame is read only after EndScene, when the tile's drawing has been closed.
    return pm::Device::ReadBackFrame(grab);
}
}  // namespace

TiledScreenshotOptions& TiledScreenshotOptions::Get()
{
    static TiledScreenshotOptions options;
    return options;
}

// Splits the path and puts the suffix between base name and extension, so alias, folder and file
// type are kept. Row 2, column 11 of a base "shot" gives "shot_Row02_Col11".
std::string TiledScreenshotTileName(const std::string& fileName, int32_t row, int32_t column)
{
    std::string alias;
    std::string folder;
    std::string base;
    std::string extension;
    fs::SplitPath(fileName, &alias, &folder, &base, &extension);
    return fs::MakePath(alias, folder, base + db::Format("_Row%02d_Col%02d", row, column),
                        extension);
}

bool TakeTiledScreenshot(const TileRenderer& render, int32_t tiles, const std::string& fileName)
{
    // A count below 1 would render nothing and one above 16 would make the assembled picture
    // overflow its size: both are taken to the nearest sensible count.
    const int32_t n =
        std::clamp(tiles, TiledScreenshotOptions::kMinTiles, TiledScreenshotOptions::kMaxTiles);
    // A copy, so a change to the shared options while the callback runs can't switch between
    // separate and assembled tiles halfway through.
    const TiledScreenshotOptions options = TiledScreenshotOptions::Get();
    const std::string name = fileName.empty() ? GetNextScreenshotName() : fileName;

    ra::CameraManager* manager = ra::CameraManager::Instance();
    Math::Camera camera = manager != nullptr ? manager->GetCurrentCamera() : Math::Camera();
    // The view is reset to the full rectangle before the tiles divide it.
    camera.SetViewportRect({0.0f, 1.0f, 0.0f, 1.0f});
    if (manager != nullptr)
    {
        // The manager is handed the address of a local variable, so the matching pop must run
        // before this function returns. That is why failures below clear ok and break instead of
        // returning.
        manager->PushCamera(&camera);
    }

    bool ok = true;
    Image32 big;
    int32_t tileWidth = 0;
    int32_t tileHeight = 0;
    for (int32_t row = 0; row < n && ok; ++row)
    {
        for (int32_t column = 0; column < n && ok; ++column)
        {
            pm::Device::FrameGrab grab;
            if (!RenderTile(render, camera, n, row, column, grab))
            {
                dbTracef("SCREENSHOT -- tile %d, %d could not be read back: '%s' not taken", row,
                         column, name.c_str());
                ok = false;
                break;
            }
            if (row == 0 && column == 0)
            {
                tileWidth = grab.width;
                tileHeight = grab.height;
                const uint64_t bytes = uint64_t{4} * static_cast<uint64_t>(n) *
                                       static_cast<uint64_t>(tileWidth) * static_cast<uint64_t>(n) *
                                       static_cast<uint64_t>(tileHeight);
                if (!options.individualTiles)
                {
                    // The limits apply to the assembled picture only, and are checked in 64 bits
                    // before any memory is taken. Tiles of 1920 x 1080 at 4 per side make 7680 x
                    // 4320 pixels, or 132710400 bytes, and pass; 16 tiles of width 4096 make
                    // 65536, one more than a side may have.
                    if (bytes > kMaxImageBytes || static_cast<int64_t>(n) * tileWidth > 0xFFFF ||
                        static_cast<int64_t>(n) * tileHeight > 0xFFFF)
                    {
                        dbTracef("SCREENSHOT -- '%s' not taken: the picture would be too big",
                                 name.c_str());
                        ok = false;
                        break;
                    }
                    big.width = n * tileWidth;
                    big.height = n * tileHeight;
                    big.pixels.assign(
                        static_cast<size_t>(big.width) * static_cast<size_t>(big.height), 0u);
                }
            }
            else if (grab.width != tileWidth || grab.height != tileHeight)
            {
                dbTracef("SCREENSHOT -- tile %d, %d has another size: '%s' not taken", row, column,
                         name.c_str());
                ok = false;
                break;
            }
            if (options.individualTiles)
            {
                // The pixels are moved out of the grab, which is not used again: the next tile
                // gets a new one.
                ok = SaveImageFile(TiledScreenshotTileName(name, row, column),
                                   Image32{grab.width, grab.height, std::move(grab.pixels)});
            }
            else
            {
                const size_t x0 = static_cast<size_t>(tileWidth) * static_cast<size_t>(column);
                // Row 0 is the lowest band of the picture. With 4 rows of height 100, row 0 starts
                // at y 300 and row 3 at y 0.
                const size_t y0 =
                    static_cast<size_t>(tileHeight) * static_cast<size_t>(n - 1 - row);
                for (int32_t y = 0; y < tileHeight; ++y)
                {
                    // Copied line by line, because a line of the picture is n tiles wide and a
                    // tile's lines are therefore not adjacent in it.
                    std::copy_n(grab.pixels.begin() + static_cast<ptrdiff_t>(y) * tileWidth,
                                tileWidth,
                                big.pixels.begin() +
                                    static_cast<ptrdiff_t>((y0 + static_cast<size_t>(y)) *
                                                               static_cast<size_t>(big.width) +
                                                           x0));
                }
            }
            if (options.intervalMilliseconds > 0)
            {
                std::this_thread::sleep_for(
                    std::chrono::milliseconds(options.intervalMilliseconds));
            }
        }
    }

    if (manager != nullptr)
    {
        // Reached on success and failure alike, with the same address that was pushed.
        manager->PopCamera(&camera);
    }
    if (ok && !options.individualTiles)
    {
        // The assembled picture is written only when every tile has been copied into it.
        ok = SaveImageFile(name, big);
    }
    return ok;
}

ScreenRectangle ScreenRectangle::Empty()
{
    // Left and top at the largest float, right and bottom at the lowest: an inverted rectangle
    // that no real screen fraction matches.
    constexpr float kLargest = std::numeric_limits<float>::max();
    return ScreenRectangle{kLargest, -kLargest, kLargest, -kLargest};
}

bool ScreenRectangle::IsEmpty() const
{
    const ScreenRectangle empty = Empty();
    // Exact comparison works because both sides come from the same constants. A rectangle of zero
    // area is not empty in this sense.
    return left == empty.left && right == empty.right && top == empty.top && bottom == empty.bottom;
}

bool BuildScreenRectangle(const ScreenRectangle& rectangle, Math::Vector3f (&out)[5])
{
    if (rectangle.IsEmpty())
    {
        return false;
    }
    // Maps fractions 0..1 to clip space -1..1, drawn in by 0.001 on each side so that the edges of
    // a full-screen rectangle stay inside: left 0 gives -0.999 and right 1 gives 0.999. The y
    // values are negated because screen fractions grow downwards and clip space grows upwards, so
    // top 0 gives 0.999.
    const float xl = rectangle.left * 2.0f - 0.999f;
    const float xr = rectangle.right * 2.0f - 1.001f;
    const float yt = -(rectangle.top * 2.0f - 0.999f);
    const float yb = -(rectangle.bottom * 2.0f - 1.001f);
    out[0] = {xl, yt, 1.0f};
    out[1] = {xr, yt, 1.0f};
    out[2] = {xr, yb, 1.0f};
    out[3] = {xl, yb, 1.0f};
    out[4] = {xl, yt, 1.0f};
    return true;
}

int32_t DrawScreenRectangle(const ScreenRectangle& rectangle, uint32_t, uint32_t)
{
    Math::Vector3f corners[5];
    if (!BuildScreenRectangle(rectangle, corners))
    {
        return 0;
    }
    // The null device draws nothing: the fill (triangle fan) and the edge (line strip) are
    // the two draws it would make.
    return 2;
}
