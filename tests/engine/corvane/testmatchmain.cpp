// The test match built at one optimisation level: prints the checksum streams of the flat and
// the sloped match, one hexadecimal checksum a line, for the corvane tests to compare.

#include <cstdio>

#include "engine/corvane/testmatch.h"

int main()
{
    for (const bool sloped : {false, true})
    {
        corvanetest::MatchOptions options;
        options.sloped = sloped;
        for (const uint32_t checksum : corvanetest::RunTestMatch(options))
        {
            std::printf("%08x\n", checksum);
        }
    }
    return 0;
}
