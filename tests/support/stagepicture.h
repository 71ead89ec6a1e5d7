#pragma once

// Pixel facts of the pictures a program's UI script takes ("shot" steps, in the user folder's
// AFL2/Screenshots): the screens' 1024 by 768 stage is shown whole and centred in the window,
// so a box of the stage is found in a picture of any size. The pictures are read with the
// render library's PNG reader.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/prismel/pngfile.h"
#include "support/tempfolder.h"

namespace testsupport
{
// The picture `name` the UI script of the program with that user folder took, or nothing.
inline std::optional<pm::PNGImage> ReadStagePicture(const std::filesystem::path& userFolder,
                                                    const std::string& name)
{
    const std::string bytes =
        ReadFile((userFolder / "AFL2/Screenshots" / (name + ".png")).string());
    return pm::ReadPNG(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// A box of the stage, in stage pixels.
struct StageBox
{
    float left, top, right, bottom;
};

// How many pixels of the stage box have `colour` (0xRRGGBB, a few steps of tolerance for the
// rasteriser's blending).
inline size_t CountStageColour(const pm::PNGImage& image, const StageBox& box, uint32_t colour)
{
    const float scale = std::min(static_cast<float>(image.width) / 1024.0f,
                                 static_cast<float>(image.height) / 768.0f);
    const float x = (static_cast<float>(image.width) - 1024.0f * scale) / 2.0f;
    const float y = (static_cast<float>(image.height) - 768.0f * scale) / 2.0f;
    const auto near = [colour](uint32_t pixel, int shift)
    {
        return std::abs(static_cast<int>((pixel >> shift) & 0xFF) -
                        static_cast<int>((colour >> shift) & 0xFF)) <= 6;
    };
    size_t count = 0;
    const int32_t x0 = std::max(static_cast<int32_t>(x + box.left * scale), 0);
    const int32_t x1 = std::min(static_cast<int32_t>(x + box.right * scale), image.width);
    const int32_t y0 = std::max(static_cast<int32_t>(y + box.top * scale), 0);
    const int32_t y1 = std::min(static_cast<int32_t>(y + box.bottom * scale), image.height);
    for (int32_t row = y0; row < y1; ++row)
    {
        for (int32_t column = x0; column < x1; ++column)
        {
            const uint32_t pixel =
                image.pixels[static_cast<size_t>(row) * static_cast<size_t>(image.width) +
                             static_cast<size_t>(column)];
            count += near(pixel, 16) && near(pixel, 8) && near(pixel, 0) ? 1 : 0;
        }
    }
    return count;
}

// The pixels of a stage box.
inline size_t StageArea(const pm::PNGImage& image, const StageBox& box)
{
    const float scale = std::min(static_cast<float>(image.width) / 1024.0f,
                                 static_cast<float>(image.height) / 768.0f);
    return static_cast<size_t>((box.right - box.left) * scale) *
           static_cast<size_t>((box.bottom - box.top) * scale);
}
}  // namespace testsupport
