#include "shared/renderanim/screenshot.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>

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

std::atomic<int32_t> g_requests{0};
std::mutex g_numberMutex;
int32_t g_nextNumber = -1;
}  // namespace

bool TakeScreenshot(const std::string& name, int32_t /*flag*/)
{
    ++g_requests;
    pm::Device::FrameGrab grab;
    if (!pm::Device::ReadBackFrame(grab))
    {
        dbTracef("Unable to grab screen-shot from device.");
        return false;
    }
    const std::string path = name.empty() ? GetNextScreenshotName() : name;
    Image32 image{grab.width, grab.height, std::move(grab.pixels)};
    if (!SaveImageFile(path, image))
    {
        dbTracef("Unable to save screen-shot [%s].", path.c_str());
        return false;
    }
    return true;
}

int32_t GetScreenshotRequestCount()
{
    return g_requests.load();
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
        if (end != digits && number >= 0 && number < 0x7FFFFFFF)
        {
            next = std::max(next, static_cast<int32_t>(number) + 1);
        }
    }
    return next;
}

std::string GetNextScreenshotName()
{
    std::lock_guard<std::mutex> lock(g_numberMutex);
    if (g_nextNumber < 0)
    {
        g_nextNumber = FindNextScreenshotNumber();
    }
    return db::Format("%s%s%05d%s", kFolder, kPrefix, g_nextNumber++, kExtension);
}

void ResetScreenshotNumbering()
{
    std::lock_guard<std::mutex> lock(g_numberMutex);
    g_nextNumber = -1;
}
