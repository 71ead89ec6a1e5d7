// The cost of the match statistics: the skirmish scene of bench_skirmish on the sample map
// ash_fields with four armies of ten squads (attack-moves every 300 frames, so the armies meet
// and fight), 3,000 frames after a 100-frame warm-up, once with the statistics attached as the
// program attaches them (the match statistics started on the world: their game-event listener
// and their observer of every player, updated after each step; and the records' listener of
// the game events) and once without them, in the same run. Both runs dispatch the game events;
// only the statistics differ. Printed: the step's time a frame in each (the statistics' update
// included), the share the statistics add to the step, what they counted, and whether the two
// runs' checksum streams are equal (the statistics never change what they observe). Each
// scene runs three times and its fastest run counts; the spread of its runs shows the noise.
// Goal: the statistics add under 2 % to the step.
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "../tests/support/ashfieldsstart.h"
#include "engine/base/crc.h"
#include "engine/util/crc/crcblock.h"
#include "game/gamemod/contentmanagement/statlogging.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "skirmishscene.h"

#ifndef AFL2_SAMPLE_DATA
#define AFL2_SAMPLE_DATA "data/GameAssets/Data"  // the build gives the source tree's
#endif

namespace
{
using skirmishscene::kMeasuredFrames;
using skirmishscene::kOrderPeriod;
using skirmishscene::kSquadsPerPlayer;
using skirmishscene::kWarmUpFrames;
constexpr size_t kPlayers = 4;

struct SceneResult
{
    bool loaded = false;
    double stepSeconds = 0.0;  // in the measured frames' steps
    size_t entities = 0;
    size_t deaths = 0;
    size_t productions = 0;
    int32_t kills = 0;
    int32_t squadsLost = 0;
    uint32_t checksumStream = 0;  // every frame's checksum folded in turn
};

SceneResult RunScene(bool statistics)
{
    SceneResult result;
    const testsupport::AshFieldsMatch match(AFL2_SAMPLE_DATA, kPlayers);
    ModWorld* world = match.GetWorld();
    if (world == nullptr)
    {
        return result;
    }
    GameEventSys events;
    GameEventSys::SetInstance(&events);
    StatLogging& logging = StatLogging::Instance();
    logging.Reset();
    world->UnLockRandom();
    world->SimulatePre(true);
    if (statistics)
    {
        logging.StartMatch();
        logging.AttachEvents(events);
        logging.StartMatchStatistics(*world, true);
    }
    world->Simulate();
    skirmishscene::SpawnArmies(*world, kPlayers, kSquadsPerPlayer);
    result.entities = world->GetEntityCount();
    int round = 0;
    for (int frame = 0; frame < kWarmUpFrames + kMeasuredFrames; ++frame)
    {
        if (frame % kOrderPeriod == 0)
        {
            skirmishscene::OrderArmies(*world, kPlayers, round++);
        }
        const auto start = std::chrono::steady_clock::now();
        world->Simulate();
        if (statistics)
        {
            logging.UpdateMatchStatistics(*world);
        }
        const auto end = std::chrono::steady_clock::now();
        if (frame >= kWarmUpFrames)
        {
            result.stepSeconds += std::chrono::duration<double>(end - start).count();
        }
        AnimatorDispatch::Instance().Flush(ActorAnimator::Instance());
        const uint32_t checksum = testsupport::WorldChecksum(*world);
        result.checksumStream = CRC32Update(result.checksumStream, &checksum, sizeof(checksum));
    }
    if (const StatLoggingInternal* log = logging.GetInternal())
    {
        result.deaths = log->deaths.size();
        result.productions = log->productions.size();
        for (const PlayerStatsEntry& entry : log->players)
        {
            result.kills += entry.kills;
            result.squadsLost += entry.squadsLost;
        }
    }
    logging.Reset();
    GameEventSys::SetInstance(nullptr);
    result.loaded = true;
    return result;
}
}  // namespace

int main()
{
    std::printf(
        "Match statistics on ash_fields: %zu armies of %d squads, %d frames after %d of warm-up, "
        "attack-moves every %d frames\n",
        kPlayers, kSquadsPerPlayer, kMeasuredFrames, kWarmUpFrames, kOrderPeriod);
    // Each scene three times, taking turns to go first, and the fastest of each kept: the
    // machine's noise is larger than the difference measured.
    SceneResult without;
    SceneResult with;
    double slowestWithout = 0.0;
    double slowestWith = 0.0;
    for (int pass = 0; pass < 6; ++pass)
    {
        const bool counting = pass % 2 == (pass / 2) % 2;
        const SceneResult run = RunScene(counting);
        if (!run.loaded)
        {
            std::printf("the sample match did not load\n");
            return 1;
        }
        SceneResult& best = counting ? with : without;
        double& slowest = counting ? slowestWith : slowestWithout;
        slowest = std::max(slowest, run.stepSeconds);
        if (!best.loaded || run.stepSeconds < best.stepSeconds)
        {
            best = run;
        }
    }
    const double bareFrame = 1e6 * without.stepSeconds / kMeasuredFrames;
    const double countedFrame = 1e6 * with.stepSeconds / kMeasuredFrames;
    // The spread: how much slower the slowest of the three runs of a kind was than its fastest.
    const auto spread = [](double slowest, double fastest)
    { return 100.0 * (slowest - fastest) / fastest; };
    std::printf("%-24s %10s %10s %14s\n", "", "us/frame", "entities", "runs' spread");
    std::printf("%-24s %10.1f %10zu %13.1f%%\n", "without the statistics", bareFrame,
                without.entities, spread(slowestWithout, without.stepSeconds));
    std::printf("%-24s %10.1f %10zu %13.1f%%\n", "with the statistics", countedFrame, with.entities,
                spread(slowestWith, with.stepSeconds));
    std::printf(
        "statistics' share of the step: %+.2f%% (they counted %d kills, %d squads lost, "
        "%zu deaths, %zu productions)\n",
        100.0 * (with.stepSeconds - without.stepSeconds) / without.stepSeconds, with.kills,
        with.squadsLost, with.deaths, with.productions);
    const bool same = with.checksumStream == without.checksumStream;
    std::printf("checksum streams: %s (%08x, %08x)\n", same ? "equal" : "DIFFER",
                with.checksumStream, without.checksumStream);
    std::printf("Goal: the statistics add under 2%% to the step.\n");
    return same ? 0 : 1;
}
