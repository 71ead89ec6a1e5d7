// squadtrace: squads in formation that move, fight and are saved, and the trace of their
// checksums and random draws.
//
// The squad match of the squad movement tests (tests/game/squadmove/squadmatch.h): two squads
// cross a ridge in formation and leapfrog between cover bands, a melee squad charges a standing
// enemy squad. Printed, one line a tick: the tick, the world's checksum and the draws of the tick,
// for the first 100 ticks with every draw's four-letter id in the order drawn. Then whether a
// second match whose controllers were saved and loaded at the save tick went on with the same
// checksums and draws, the draws of the whole run by id, the leapfrogs, cover spots and charge,
// and where every member of the two moving squads stands (with the bits of its coordinates).
// The release build (-O2) writes the golden trace (tests/golden/squads_trace.txt, `make
// golden`); the test build (-O0, sanitizers) and other compilers must print the same.
//
//   squadtrace                    prints the trace
//   squadtrace --compare <file>   compares it with the file: "squads trace: equal (N lines)",
//                                 else the first line that differs; exit code 1 then, 2 when
//                                 the file cannot be read or the match cannot be set up
#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "game/squadmove/squadmatch.h"
#include "goldentrace.h"

namespace
{
using namespace squadmatch;

constexpr int kTracedTicks = 100;

std::string Point(const Math::Vector2f& p)
{
    char text[96];
    std::snprintf(text, sizeof(text), "%.4f %.4f (%08X %08X)", static_cast<double>(p.x),
                  static_cast<double>(p.y), std::bit_cast<uint32_t>(p.x),
                  std::bit_cast<uint32_t>(p.y));
    return text;
}

// The second match, saved and loaded at the save tick: how its later checksums and its draws
// compare with the uninterrupted match's.
std::string Resume(const MatchRun& first)
{
    SquadMatch match;
    for (int tick = 0; tick < kSaveTick; ++tick)
    {
        match.Step();
    }
    const std::string head = "saved and loaded at tick " + std::to_string(kSaveTick) + ": ";
    if (match.SaveAndLoadControllers() != nullptr)
    {
        return head + "a controller's saved bytes did not come back alike";
    }
    for (int tick = kSaveTick; tick < kTicks; ++tick)
    {
        if (match.Step() != first.checksums[static_cast<size_t>(tick)])
        {
            return head + "the checksums differ first at tick " + std::to_string(tick + 1);
        }
    }
    MatchRun run;
    match.Finish(run);
    if (run.draws != first.draws || run.controlCRC != first.controlCRC)
    {
        return head + "the same checksums, other draws";
    }
    return head + "the same checksums to tick " + std::to_string(kTicks) + " and the same draws";
}

bool PlayAndTrace(std::vector<std::string>& lines)
{
    MatchRun run;
    RandomDrawTally tally;
    {
        SquadMatch match;
        lines.push_back(
            "squads world: two squads of 6 and 8 in formation cross a ridge and "
            "leapfrog, 4 fighters charge 5 past a friendly squad; " +
            std::to_string(kTicks) + " ticks, the draws of the first " +
            std::to_string(kTracedTicks) + " in order");
        goldentrace::TraceTicks(match.sim.world, kTicks, kTracedTicks, tally, lines,
                                [&](int)
                                {
                                    run.checksums.push_back(match.Step());
                                    return run.checksums.back();
                                });
        match.Finish(run);
    }
    if (!run.ready)
    {
        return false;
    }
    lines.push_back(Resume(run));
    lines.push_back(
        goldentrace::DrawsByID("draws " + std::to_string(run.draws) + " by id:", tally));
    lines.push_back("leapfrogs " + std::to_string(run.leapfrogs) + ", cover spots taken " +
                    std::to_string(run.coverSpotsTaken) + ", charged " +
                    (run.charged ? "yes" : "no"));
    for (size_t k = 0; k < run.moverPositions.size(); ++k)
    {
        lines.push_back("mover " + std::to_string(k) + " at " + Point(run.moverPositions[k]) +
                        ", goal " + Point(run.moverGoals[k]));
    }
    return true;
}
}  // namespace

int main(int argc, char** argv)
{
    return goldentrace::Main(argc, argv, "squadtrace", "squads trace", "the squad match",
                             &PlayAndTrace);
}
