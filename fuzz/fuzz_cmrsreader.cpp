// Fuzz target: the start camera reader ("CMRS") over arbitrary bytes, as saved worlds arrive from
// other users. It must refuse bad input only with the stream or chunk exceptions; what it
// accepts must save and load again to the same bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "game/gameengine/scenariocamera.h"

namespace
{
std::vector<uint8_t> Save(const ScenarioCamera& camera)
{
    fs::RamStream stream;
    stream.Open(256);
    {
        fs::Chunky chunky(stream);
        camera.Save(chunky);
    }
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
}

std::unique_ptr<ScenarioCamera> Load(const uint8_t* data, size_t size)
{
    fs::RamStream stream;
    if (!stream.Attach(data, size))
    {
        return nullptr;
    }
    fs::Chunky chunky(stream);
    auto camera = std::make_unique<ScenarioCamera>();
    camera->Load(chunky);
    return camera;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try
    {
        const auto loaded = Load(data, size);
        if (loaded == nullptr)
        {
            return 0;
        }
        const std::vector<uint8_t> first = Save(*loaded);
        const auto again = Load(first.data(), first.size());
        if (again == nullptr || Save(*again) != first)
        {
            std::abort();
        }
    }
    catch (const fs::ByteStream::Exception&)
    {
    }
    return 0;
}
