// Fuzz target: the ambient action reader ("TACT") over arbitrary bytes, as saved worlds arrive from
// other users. It must refuse bad input only with the stream or chunk exceptions; what it
// accepts is saved under fresh instance names, and that save must load and save again to the
// same bytes.

#include <cstddef>
#include <cstdint>
#include <memory>

#include "chunkroundtrip.h"
#include "game/gameengine/ambientactionmanager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// Loading orders the records by name, so the comparison starts after the first save.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzsupport::RoundTrip(
        data, size,
        [](fs::Chunky& chunky)
        {
            auto actions = std::make_unique<AmbientActionManager>(nullptr);
            actions->Load(chunky);
            return actions;
        },
        [](const AmbientActionManager& actions, fs::Chunky& chunky) { actions.Save(chunky); }, 2);
}
