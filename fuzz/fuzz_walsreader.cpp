// Fuzz target: the wall reader ("WALS") over arbitrary bytes, as saved worlds arrive from
// other users, against a world holding a few entities. It must refuse bad input only with
// the stream or chunk exceptions; what it accepts must save and load again to the same bytes,
// and its next wall id must lie above every loaded one.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "chunkroundtrip.h"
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
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// Whatever loads also hands out ids above every loaded one.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzsupport::RoundTrip(
        data, size, [](fs::Chunky& chunky) { return WallSplineManager::Load(chunky, TheWorld()); },
        [](const WallSplineManager& manager, fs::Chunky& chunky) { manager.Save(chunky); },
        [](const WallSplineManager& manager)
        {
            for (const auto& spline : manager.GetSplines())
            {
                if (spline->id >= manager.GetNextId())
                {
                    return false;
                }
            }
            return true;
        });
}
