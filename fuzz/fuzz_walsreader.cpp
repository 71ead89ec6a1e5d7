// Fuzz target: the wall reader ("WALS") over arbitrary bytes, as saved worlds arrive from
// other users, against a world holding a few entities. It must refuse bad input only with
// the stream or chunk exceptions; what it accepts must save and load again to the same bytes,
// and its next wall id must lie above every loaded one.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "game/gameengine/wallsplinemanager.h"
#include "game/gamemod/mod/modworld.h"

namespace
{
// Entities 1 to 3, as the seeds name them.
ModWorld& TheWorld()
{
    static std::unique_ptr<ModWorld> world = []
    {
        auto made = CreateModWorld(nullptr);
        for (int i = 0; i < 3; ++i)
        {
            made->CreateEntity(nullptr, 0, {0.0f, 0.0f, 0.0f});
        }
        return made;
    }();
    return *world;
}

std::vector<uint8_t> Save(const WallSplineManager& manager)
{
    fs::RamStream stream;
    stream.Open(256);
    {
        fs::Chunky chunky(stream);
        manager.Save(chunky);
    }
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
}

std::unique_ptr<WallSplineManager> Load(const uint8_t* data, size_t size)
{
    fs::RamStream stream;
    if (!stream.Attach(data, size))
    {
        return nullptr;
    }
    fs::Chunky chunky(stream);
    return WallSplineManager::Load(chunky, TheWorld());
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
        for (const auto& spline : loaded->GetSplines())
        {
            if (spline->id >= loaded->GetNextId())
            {
                std::abort();
            }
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
