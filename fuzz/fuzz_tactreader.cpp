// Fuzz target: the ambient action reader ("TACT") over arbitrary bytes, as saved worlds arrive from
// other users. It must refuse bad input only with the stream or chunk exceptions; what it
// accepts is saved under fresh instance names, and that save must load and save again to the
// same bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "game/gameengine/ambientactionmanager.h"

namespace
{
std::vector<uint8_t> Save(const AmbientActionManager& actions)
{
    fs::RamStream stream;
    stream.Open(256);
    {
        fs::Chunky chunky(stream);
        actions.Save(chunky);
    }
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
}

std::unique_ptr<AmbientActionManager> Load(const uint8_t* data, size_t size)
{
    fs::RamStream stream;
    if (!stream.Attach(data, size))
    {
        return nullptr;
    }
    fs::Chunky chunky(stream);
    auto actions = std::make_unique<AmbientActionManager>(nullptr);
    actions->Load(chunky);
    return actions;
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
        const std::vector<uint8_t> renamed = Save(*loaded);
        const auto once = Load(renamed.data(), renamed.size());
        const std::vector<uint8_t> first = Save(*once);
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
