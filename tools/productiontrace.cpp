// productiontrace: the production match and the trace of its checksums and state.
//
// The production match (tests/game/gamemod/abilityfield/productionmatch.h), on the sample mod
// in data/: the vendrake keep is given three orders for mortar teams through the command path,
// the third is cancelled while it waits, the first team walks to the rally point, is ordered to
// attack the ordovar line beyond it and switches its rally cry on and off. Printed, one line a
// tick: the tick, the world's checksum and the draws of the tick, for the first 150 ticks with
// every draw's four-letter id in the order drawn; at fixed ticks the player's resources and
// population, the queue's entries, the rally cry's timer and every fighter's place (with the
// bits of its coordinates) and hit points; last the draws of the whole run by id. The release
// build (-O2) writes the golden trace (tests/golden/production_trace.txt, `make golden`); the
// test build (-O0, sanitizers) must print the same.
//
//   productiontrace                    prints the trace
//   productiontrace --compare <file>   compares it with the file: "production trace: equal (N
//                                      lines)", else the first line that differs; exit code 1
//                                      then, 2 when the file cannot be read or the match cannot
//                                      be set up
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/corvane/randomdrawtally.h"
#include "game/gamemod/abilityfield/productionmatch.h"
#include "goldentrace.h"

namespace
{
using namespace productionmatch;

constexpr int kTracedTicks = 150;

bool PlayAndTrace(std::vector<std::string>& lines)
{
    ProductionMatch match;
    if (!match.IsReady())
    {
        return false;
    }
    RandomDrawTally tally;
    RandomDrawTrace trace;
    SetRandomDrawTally(match.World(), &tally);
    SetRandomDrawTrace(match.World(), &trace);
    lines.push_back(
        "production world: a keep queues three mortar teams through the command "
        "path, cancels the third, the first fights a line of four slingers and "
        "toggles its rally cry; " +
        std::to_string(kTicks) + " ticks, the draws of the first " + std::to_string(kTracedTicks) +
        " in order");
    size_t snapshot = 0;
    for (int tick = 1; tick <= kTicks; ++tick)
    {
        trace.clear();
        const uint32_t checksum = match.Step(tick);
        lines.push_back(
            goldentrace::TickLine(match.World().GetTick(), checksum, trace, tick <= kTracedTicks));
        if (snapshot < std::size(kSnapshotTicks) && kSnapshotTicks[snapshot] == tick)
        {
            lines.push_back(match.Snapshot(tick));
            ++snapshot;
        }
    }
    SetRandomDrawTrace(match.World(), nullptr);
    SetRandomDrawTally(match.World(), nullptr);
    std::string counts = "draws " + std::to_string(match.World().GetRandomDrawCount()) + " by id:";
    for (const auto& [id, count] : tally)
    {
        counts += " " + goldentrace::Tag(id) + " " + std::to_string(count);
    }
    lines.push_back(counts);
    lines.push_back("first team made on tick " + std::to_string(match.FirstTeamTick()) +
                    ", teams " + std::to_string(match.Teams().size()));
    return true;
}
}  // namespace

int main(int argc, char** argv)
{
    const bool compare = argc == 3 && std::strcmp(argv[1], "--compare") == 0;
    if (!compare && argc != 1)
    {
        std::fprintf(stderr, "usage: productiontrace [--compare <golden trace>]\n");
        return 2;
    }
    std::vector<std::string> lines;
    if (!PlayAndTrace(lines))
    {
        std::fprintf(stderr, "productiontrace: the production match could not be set up\n");
        return 2;
    }
    if (compare)
    {
        return goldentrace::Compare(lines, argv[2], "production trace");
    }
    for (const std::string& line : lines)
    {
        std::printf("%s\n", line.c_str());
    }
    return 0;
}
