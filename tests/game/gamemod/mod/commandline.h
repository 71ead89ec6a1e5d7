#pragma once

// Sets the command line for one scope and clears it afterwards.

#include <vector>

#include "engine/platform/options.h"

namespace testsupport
{
struct CommandLine
{
    explicit CommandLine(std::vector<const char*> switches)
    {
        switches.insert(switches.begin(), "afl2");
        Plat::Options::SetCommandLine(static_cast<int>(switches.size()), switches.data());
    }
    ~CommandLine() { Plat::Options::SetCommandLine(0, nullptr); }
    CommandLine(const CommandLine&) = delete;
    CommandLine& operator=(const CommandLine&) = delete;
};
}  // namespace testsupport
