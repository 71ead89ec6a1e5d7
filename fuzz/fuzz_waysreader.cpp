// Fuzz target: the waypoint reader ("WAYS") over arbitrary bytes, as saved worlds arrive from
// other users. It must refuse bad input only with the stream or chunk exceptions; what it
// accepts must save and load again to the same bytes.

#include <cstddef>
#include <cstdint>

#include "chunkroundtrip.h"
#include "game/gameengine/waypointmanager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzsupport::RoundTrip(
        data, size, [](fs::Chunky& chunky) { return WaypointManager::Load(chunky); },
        [](const WaypointManager& manager, fs::Chunky& chunky) { manager.Save(chunky); });
}
