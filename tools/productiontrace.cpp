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
#include <string>
#include <vector>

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
    lines.push_back(
        "production world: a keep queues three mortar teams through the command "
        "path, cancels the third, the first fights a line of four slingers and "
        "toggles its rally cry; " +
        std::to_string(kTicks) + " ticks, the draws of the first " + std::to_string(kTracedTicks) +
        " in order");
    RandomDrawTally tally;
    size_t snapshot = 0;
    goldentrace::TraceTicks(
        match.World(), kTicks, kTracedTicks, tally, lines, [&](int i) { return match.Step(i + 1); },
        [&](int i)
        {
            const int tick = i + 1;
            if (snapshot < std::size(kSnapshotTicks) && kSnapshotTicks[snapshot] == tick)
            {
                lines.push_back(match.Snapshot(tick));
                ++snapshot;
            }
        });
    lines.push_back(goldentrace::DrawsByID(
        "draws " + std::to_string(match.World().GetRandomDrawCount()) + " by id:", tally));
    lines.push_back("first team made on tick " + std::to_string(match.FirstTeamTick()) +
                    ", teams " + std::to_string(match.Teams().size()));
    return true;
}
}  // namespace

int main(int argc, char** argv)
{
    return goldentrace::Main(argc, argv, "productiontrace", "production trace",
                             "the production match", &PlayAndTrace);
}
