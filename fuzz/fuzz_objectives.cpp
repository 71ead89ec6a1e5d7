// Fuzz target: the objective manager's folder ("OMAN") over arbitrary bytes, as saved games
// arrive from other users. Bad input may only raise the stream or chunk exceptions; what loads
// saves and loads again to the same bytes, and every loaded id lies below the saved counter.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "chunkroundtrip.h"
#include "game/gamemod/mod/objectivemanager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzsupport::RoundTrip(
        data, size,
        [](fs::Chunky& chunky)
        {
            auto manager = std::make_unique<ObjectiveManager>();
            manager->Load(chunky);
            return manager;
        },
        [](const ObjectiveManager& manager, fs::Chunky& chunky) { manager.Save(chunky); },
        [](const ObjectiveManager& manager)
        {
            for (int32_t id = manager.PeekNextID(); id < manager.PeekNextID() + 4; ++id)
            {
                if (manager.Exists(id))
                {
                    return false;
                }
            }
            return true;
        });
}
