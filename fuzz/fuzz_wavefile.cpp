// Fuzz target: the wave-file reader over arbitrary bytes. It must refuse bad input with a
// reason and never read past the end; what it accepts writes back to a file that reads the
// same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/murmel/wavefile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    murmel::WaveData wave;
    std::string error;
    if (!murmel::ReadWave(data, size, wave, error))
    {
        if (error.empty())
        {
            std::abort();  // a refusal always says why
        }
        return 0;
    }
    const std::vector<uint8_t> written = murmel::WriteWave(wave);
    murmel::WaveData again;
    if (!murmel::ReadWave(written.data(), written.size(), again, error) ||
        again.samples != wave.samples || again.sampleRate != wave.sampleRate ||
        again.channels != wave.channels)
    {
        std::abort();
    }
    return 0;
}
