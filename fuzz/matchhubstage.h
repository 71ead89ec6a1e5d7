#pragma once

// The stage of the fuzz targets that drive match objects over a real session: a virtual clock,
// the datagram hub on it and the network clock installed over it, and Run, which steps the
// machines together in 20 ms passes.

#include <cstdint>
#include <initializer_list>

#include "shared/network/interfaces/matchmachine.h"

namespace fuzzsupport
{
struct MatchHubStage
{
    explicit MatchHubStage(uint64_t hubSeed) : hub(clock, hubSeed), netClock(clock)
    {
        Net::NetworkClock::Install(&netClock);
    }

    void Run(uint32_t ms, std::initializer_list<matchtest::Machine*> machines)
    {
        for (uint32_t done = 0; done < ms; done += 20)
        {
            clock.Advance(20);
            for (matchtest::Machine* machine : machines)
            {
                matchtest::StepMachine(*machine);
            }
        }
    }

    SteamKit::VirtualDatagramClock clock;
    SteamKit::DatagramHub hub;
    testsupport::HubClock netClock;
};
}  // namespace fuzzsupport
