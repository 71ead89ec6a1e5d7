/*
 * Turns the current frame into a picture file: the frame is grabbed and flipped, the overlay
 * blended in, the picture halved if asked, then saved. A single ScreenshotManager, made on first
 * use, holds the overlay pixels and the next number, and the free functions for taking and naming
 * screenshots forward to it. Image objects here only borrow their pixels, so the buffer behind
 * them must outlive them. One mutex covers making and destroying the manager, another the number.
 */
#include "shared/renderanim/screenshot.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "engine/debug/format.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/filepath.h"
#include "engine/filesystem/pathutil.h"
#include "engine/prismel/device.h"
#include "shared/renderanim/imagefile.h"

namespace
{
constexpr const char* kFolder = "screen:";
constexpr const char* kPrefix = "vantor";
constexpr const char* kExtension = ".jpg";
constexpr const char* kOverlayPath = "DATA:art/plug.tga";

std::atomic<int32_t> g_requests{0};
std::mutex g_instanceMutex;  // guards g_instance
std::unique_ptr<ScreenshotManager> g_instance;

// The current frame from the running device (without one, from the read-back hook that stands
// in for it), turned so that its first row is the top one.
bool GrabFrame(pm::Device::FrameGrab& grab)
{
    if (pm::Device* device = pm::Device::Instance())
    {
        std::unique_ptr<pm::Device::FrameGrab> frame = device->GrabScreen();
        if (frame == nullptr)
        {
            return false;
        }
        grab = std::move(*frame);
    }
    else if (!pm::Device::ReadBackFrame(grab))
    {
        return false;
    }
    // The flip and the stamping index by width and height, so the pixel count must match them
    // exactly. The casts come first so that the product is not computed in int.
    if (grab.width <= 0 || grab.height <= 0 ||
        grab.pixels.size() != static_cast<size_t>(grab.width) * static_cast<size_t>(grab.height))
    {
        return false;
    }
    const size_t width = static_cast<size_t>(grab.width);
    uint32_t* pixels = grab.pixels.data();
    // Rows are swapped in pairs from the outside in: with 5 rows, 0 and 4, then 1 and 3 change
    // places and row 2 stays. The height check above keeps the subtraction from wrapping.
    for (size_t top = 0, bottom = static_cast<size_t>(grab.height) - 1; top < bottom;
         ++top, --bottom)
    {
        std::swap_ranges(pixels + top * width, pixels + (top + 1) * width, pixels + bottom * width);
    }
    return true;
}

// The weights add up to 255 while the shift divides by 256, so the sum is at most 254 and fits a
// byte. Over 200, under 100 and alpha 128 give 100 + 49 = 149.
uint8_t BlendChannel(uint32_t over, uint32_t under, uint32_t alpha)
{
    return static_cast<uint8_t>(((over * alpha) >> 8) + ((under * (255 - alpha)) >> 8));
}
}  // namespace

ScreenshotManager::ScreenshotManager()
{
    const std::unique_ptr<Image> plug(LoadTGAImage(kOverlayPath));
    if (plug != nullptr && plug->GetType() == IMAGETYPE_RGBA32 && plug->GetDataSize() > 0)
    {
        // The pixels are copied because plug is freed when the constructor ends. The image points
        // into the vector, so the vector must not be resized afterwards.
        m_overlayPixels.assign(plug->GetData(), plug->GetData() + plug->GetDataSize());
        AttachPixels(*this, reinterpret_cast<Math::Colour*>(m_overlayPixels.data()),
                     plug->GetWidth(), plug->GetHeight());
    }
}

ScreenshotManager& ScreenshotManager::Instance()
{
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    if (g_instance == nullptr)
    {
        g_instance.reset(new ScreenshotManager());
    }
    return *g_instance;
}

// References obtained from Instance dangle after this, so nobody may still be using the manager.
void ScreenshotManager::DestroyInstance()
{
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    g_instance.reset();
}

bool ScreenshotManager::TakeScreenshot(const std::string& name, bool overlay, bool halve)
{
    pm::Device::FrameGrab grab;
    if (!GrabFrame(grab))
    {
        dbTracef("Unable to grab screen-shot from device.");
        return false;
    }
    const auto width = static_cast<uint32_t>(grab.width);
    const auto height = static_cast<uint32_t>(grab.height);
    // Stamping comes before halving, so the overlay shrinks together with the frame.
    if (overlay && HasOverlay())
    {
        StampOverlay(*this, grab.pixels.data(), width, height);
    }
    // The name is picked only after a successful grab, so a failed grab uses up no number.
    const std::string path = name.empty() ? NextScreenshotName() : name;
    Image_RGBA32 picture;
    AttachPixels(picture, reinterpret_cast<Math::Colour*>(grab.pixels.data()), width, height);
    if (halve)
    {
        CreateMipMapInPlace(picture);
    }
    const bool saved = SaveImageFile(path.c_str(), picture);
    if (!saved)
    {
        dbTracef("Unable to save screen-shot [%s].", path.c_str());
    }
    return saved;
}

std::string ScreenshotManager::NextScreenshotName()
{
    std::lock_guard<std::mutex> lock(m_numberMutex);
    // A negative number means the folder has not been searched yet. If the highest file is
    // vantor00041.jpg, the first name is screen:vantor00042.jpg and the next call gives 00043.
    if (m_nextNumber < 0)
    {
        m_nextNumber = FindNextScreenshotNumber();
    }
    return db::Format("%s%s%05d%s", kFolder, kPrefix, m_nextNumber++, kExtension);
}

bool TakeScreenshot(const std::string& name, bool overlay, bool halve)
{
    // Counted before the attempt, so failed requests are included.
    ++g_requests;
    return ScreenshotManager::Instance().TakeScreenshot(name, overlay, halve);
}

int32_t GetScreenshotRequestCount()
{
    return g_requests.load();
}

std::string GetNextScreenshotName()
{
    return ScreenshotManager::Instance().NextScreenshotName();
}

int32_t FindNextScreenshotNumber()
{
    const fs::FilePath::FileSet files =
        fs::FilePath::FindFiles(std::string(kFolder) + kPrefix + "*" + kExtension, false);
    int32_t next = 0;
    const size_t prefixLength = std::char_traits<char>::length(kPrefix);
    for (size_t index = 0; index < files.GetCount(); ++index)
    {
        std::string base;
        fs::SplitPath(files.GetFullPathAt(index), nullptr, nullptr, &base, nullptr);
        if (base.size() <= prefixLength)
        {
            continue;
        }
        const char* digits = base.c_str() + prefixLength;
        char* end = nullptr;
        const long number = std::strtol(digits, &end, 10);
        // At least one digit must follow the prefix; text after the digits is ignored, so
        // vantor00012b counts as 12. The upper bound keeps number + 1 within int32_t.
        if (end != digits && number >= 0 && number < 0x7FFFFFFF)
        {
            next = std::max(next, static_cast<int32_t>(number) + 1);
        }
    }
    return next;
}

void ResetScreenshotNumbering()
{
    ScreenshotManager::DestroyInstance();
}

void AttachPixels(Image_RGBA32& image, Math::Colour* pixels, uint32_t width, uint32_t height)
{
    image.AttachExternalPixels(pixels, width, height);
}

void StampOverlay(const Image_RGBA32& overlay, uint32_t* pixels, uint32_t width, uint32_t height)
{
    const uint32_t rows = std::min(overlay.GetHeight(), height);
    const uint32_t columns = std::min(overlay.GetWidth(), width);
    // A 256 wide overlay on a 1920 wide frame starts at column 1664. The test keeps the unsigned
    // subtraction from wrapping when the overlay is wider; its leftmost columns are then the ones
    // shown.
    const uint32_t shift = width > overlay.GetWidth() ? width - overlay.GetWidth() : 0;
    for (uint32_t y = 0; y < rows; ++y)
    {
        const Math::Colour* from = overlay.GetPixels() + size_t{y} * overlay.GetWidth();
        uint32_t* to = pixels + size_t{y} * width + shift;
        for (uint32_t x = 0; x < columns; ++x)
        {
            const Math::Colour over = from[x];
            const uint32_t under = to[x];
            const uint32_t a = over.alpha;
            to[x] = (under & 0xFF000000u) |
                    uint32_t{BlendChannel(over.red, (under >> 16) & 0xFF, a)} << 16 |
                    uint32_t{BlendChannel(over.green, (under >> 8) & 0xFF, a)} << 8 |
                    uint32_t{BlendChannel(over.blue, under & 0xFF, a)};
        }
    }
}
