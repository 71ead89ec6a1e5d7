#pragma once

// The bytes a controller saves, and loading them back.

#include <cstdint>
#include <vector>

#include "engine/corvane/controller/controllerbase.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"

namespace simtest
{
inline std::vector<uint8_t> SaveBytes(const ControllerBase& controller)
{
    fs::RamStream stream;
    stream.Open(256);
    fs::Chunky chunky(stream);
    if (!controller.Save(chunky))
    {
        return {};
    }
    return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength());
}

inline bool LoadBytes(ControllerBase& controller, const std::vector<uint8_t>& bytes)
{
    fs::RamStream stream;
    stream.Attach(bytes.data(), bytes.size());
    fs::Chunky chunky(stream);
    return controller.Load(chunky);
}
}  // namespace simtest
