// Fuzz target: the cinematic file's header reader. Any input gives a length within the limit
// or none; it never crashes.

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "engine/filesystem/ramstream.h"
#include "game/game/src/gameobj/gamenis.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fs::RamStream stream;
    stream.Attach(data, size);
    if (const std::optional<float> length = GameNIS::ReadLength(stream))
    {
        if (!std::isfinite(*length) || *length < 0.0f || *length > GameNIS::kMaxLength)
        {
            __builtin_trap();
        }
    }
    return 0;
}
