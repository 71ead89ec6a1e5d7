// Fuzz target: the start camera reader ("CMRS") over arbitrary bytes, as saved worlds arrive from
// other users. It must refuse bad input only with the stream or chunk exceptions; what it
// accepts must save and load again to the same bytes.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "chunkroundtrip.h"
#include "game/gameengine/scenariocamera.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzsupport::RoundTrip(
        data, size,
        [](fs::Chunky& chunky)
        {
            auto camera = std::make_unique<ScenarioCamera>();
            camera->Load(chunky);
            return camera;
        },
        [](const ScenarioCamera& camera, fs::Chunky& chunky) { camera.Save(chunky); });
}
