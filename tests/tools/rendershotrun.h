#pragma once

// Running rendershot from its picture tests and reading what it wrote.

#include <stdio.h>
#include <stdlib.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "engine/prismel/pngfile.h"
#include "support/tempfolder.h"

namespace testsupport
{
// Runs the tool on a scene and returns what it printed, then its exit status.
inline std::string RunRendershot(const std::string& scene, const std::string& out)
{
    setenv("LP_NUM_THREADS", "2", 0);
    const std::string command = std::string(AFL2_RENDERSHOT) + " " + scene + " '" + out + "' 2>&1";
    std::string printed;
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        std::array<char, 512> buffer{};
        while (fgets(buffer.data(), buffer.size(), pipe) != nullptr)
        {
            printed += buffer.data();
        }
        printed += "exit " + std::to_string(pclose(pipe)) + "\n";
    }
    return printed;
}

// The PNG file read back; empty when it is missing or unreadable.
inline std::optional<pm::PNGImage> ReadPicture(const std::string& path)
{
    const std::string bytes = ReadFile(path);
    return pm::ReadPNG(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// Whether the channels of two colours differ by at most `tolerance` (alpha ignored).
inline bool Near(uint32_t a, uint32_t b, int tolerance = 2)
{
    for (int shift = 0; shift < 24; shift += 8)
    {
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) -
                     static_cast<int>((b >> shift) & 0xFF)) > tolerance)
        {
            return false;
        }
    }
    return true;
}
}  // namespace testsupport
