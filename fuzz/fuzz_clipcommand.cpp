// Fuzz target: the clip command reader over arbitrary container bytes. Bad input may only
// raise the stream or chunk exceptions; a command it accepts writes, reads and writes again to
// the same bytes.

#include <cstddef>
#include <cstdint>

#include "chunkroundtrip.h"
#include "shared/renderanim/clipcommands.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzsupport::RoundTrip(
        data, size, [](fs::Chunky& chunky) { return ReadClipCommand(chunky); },
        [](const raclip::CmdBase& command, fs::Chunky& chunky) { command.Write(chunky); });
}
