// The whole simulation measured: a headless skirmish on the sample map ash_fields. Each
// player of the scene (computer slots, Vendrake and Ordovar in turn, teams alternating) gets
// ten squads of its race beside its start position; every 300 frames each squad is sent by an
// attack-move to the start position of the next player, so the armies cross the map and fight
// on the way. The world steps as fast as it can for 3,000 frames after a 100-frame warm-up,
// taking its checksum and draining the presentation hand-off every frame as a match does.
// Printed per scene: simulated frames per second and the multiple of real time (10 frames a
// second), the shares of the step spent in movement and pathfinding, in the extensions (combat
// and weapons), in the state machines and in the sync token, heap allocations per frame in
// each of those phases, and heap bytes per entity. The scene runs with 1, 2, 4 and 6 players'
// armies (the sample map has six start positions), so the table shows how the cost grows, and
// a line fitted through those four scenes parts the cost of a frame that does not depend on
// the armies from the cost of each entity. A larger battle follows: six armies of thirty
// squads (some 900 entities), in groups of ten side by side. Last, matches of computer players
// (1, 2 and 4, each with its starting units and its host on the sample AI scripts): the hosts'
// share of the frame, the share of it the squads' tactics spent in their script calls, and the
// match's multiple of real time beside the same match without them, and the part of the hosts'
// time spent in the construction placement search (its searches and spots tested), so a
// growing spiral shows.
// Goals: at least 50 times real time on one core, the sync token under 5% of the step, and no
// heap allocation per frame in movement and combat after the warm-up. The pools of lent lists
// and recycled blocks reach their working size only when the armies first meet and fight (the
// most shells in flight, the most plan steps at once), some 600 to 900 frames in: the
// allocations are also counted apart for the frames after the first kSettlingFrames measured,
// which tells a pool growing once to its working size from allocation in every frame.
#include <malloc.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "../tests/support/aiskirmish.h"
#include "../tests/support/ashfieldsstart.h"
#include "countingallocator.h"
#include "engine/base/crc.h"
#include "engine/corvane/controller/stepphasetimers.h"
#include "engine/corvane/entity/entity.h"
#include "engine/util/crc/crcblock.h"
#include "game/gamemod/ai/aiconstructionsupport.h"
#include "game/gamemod/ai/aitactic.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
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
// The measured frames from which on allocations are also counted apart (see above).
constexpr int kSettlingFrames = 1000;
constexpr double kSettled = kMeasuredFrames - kSettlingFrames;
// The larger battle: six armies of this many squads (some 900 entities).
constexpr int kLargeSquadsPerPlayer = 30;
constexpr double kFramesPerSecond = 10.0;

size_t HeapBytes()
{
    return mallinfo2().uordblks;
}

struct SceneResult
{
    bool loaded = false;
    size_t players = 0;
    int squadsPerPlayer = kSquadsPerPlayer;
    size_t squads = 0;
    size_t entities = 0;
    size_t squadMembersAtEnd = 0;  // members alive after the measured frames
    double seconds = 0.0;
    std::array<double, StepPhaseTimers::kPhaseCount> phaseSeconds{};
    double syncSeconds = 0.0;
    std::array<uint64_t, StepPhaseTimers::kPhaseCount> phaseAllocations{};
    uint64_t syncAllocations = 0;
    // The same, for the measured frames after the first kSettlingFrames.
    std::array<uint64_t, StepPhaseTimers::kPhaseCount> settledPhaseAllocations{};
    uint64_t settledSyncAllocations = 0;
    uint64_t frameAllocations = 0;
    double bytesPerEntity = 0.0;
    size_t tokenEntries = 0;  // entries of the last frame's sync token
    uint32_t tokenBytes = 0;  // bytes it folded
    // Every frame's checksum folded in turn: a change that means to compute the same must
    // leave it equal.
    CRC checksumStream;
};

SceneResult RunScene(size_t players, int squadsPerPlayer)
{
    SceneResult result;
    result.players = players;
    result.squadsPerPlayer = squadsPerPlayer;
    const testsupport::AshFieldsMatch match(AFL2_SAMPLE_DATA, players);
    ModWorld* world = match.GetWorld();
    if (world == nullptr)
    {
        return result;
    }
    world->UnLockRandom();
    world->SimulatePre(true);
    world->Simulate();
    const size_t heapBefore = HeapBytes();
    const size_t entitiesBefore = world->GetEntityCount();
    skirmishscene::SpawnArmies(*world, players, squadsPerPlayer);
    result.squads = world->GetSquadCount();
    result.entities = world->GetEntityCount();
    const size_t spawned = result.entities - entitiesBefore;
    result.bytesPerEntity =
        spawned > 0 ? static_cast<double>(HeapBytes() - heapBefore) / static_cast<double>(spawned)
                    : 0.0;

    StepPhaseTimers timers;
    int round = 0;
    uint64_t syncAllocationsAtSettling = 0;
    std::array<uint64_t, StepPhaseTimers::kPhaseCount> phaseAllocationsAtSettling{};
    const auto step = [&](int frame, bool measured)
    {
        if (frame % kOrderPeriod == 0)
        {
            skirmishscene::OrderArmies(*world, players, round++);
        }
        const uint64_t before = g_heapAllocations.load();
        world->Simulate();
        const uint64_t afterStep = g_heapAllocations.load();
        // The session drains the presentation hand-off between steps (into the default sink,
        // which drops it), so the step reuses the hand-off's nodes as it does in a match.
        AnimatorDispatch::Instance().Flush(ActorAnimator::Instance());
        const uint64_t afterHandOff = g_heapAllocations.load();
        const auto syncStart = std::chrono::steady_clock::now();
        const uint32_t checksum = testsupport::WorldChecksum(*world);
        const auto syncEnd = std::chrono::steady_clock::now();
        if (measured)
        {
            result.syncSeconds += std::chrono::duration<double>(syncEnd - syncStart).count();
            result.syncAllocations += g_heapAllocations.load() - afterHandOff;
            result.frameAllocations += afterStep - before;
        }
        CRC::AddUInt32(&checksum, result.checksumStream);
    };
    for (int frame = 0; frame < kWarmUpFrames; ++frame)
    {
        step(frame, false);
    }
    StepPhaseTimers::SetActive(&timers);
    StepPhaseTimers::SetAllocationCounter([] { return g_heapAllocations.load(); });
    const auto start = std::chrono::steady_clock::now();
    for (int frame = kWarmUpFrames; frame < kWarmUpFrames + kMeasuredFrames; ++frame)
    {
        if (frame == kWarmUpFrames + kSettlingFrames)
        {
            syncAllocationsAtSettling = result.syncAllocations;
            for (size_t phase = 0; phase < StepPhaseTimers::kPhaseCount; ++phase)
            {
                phaseAllocationsAtSettling[phase] =
                    timers.GetAllocations(static_cast<StepPhaseTimers::Phase>(phase));
            }
        }
        step(frame, true);
    }
    const auto end = std::chrono::steady_clock::now();
    StepPhaseTimers::SetAllocationCounter(nullptr);
    StepPhaseTimers::SetActive(nullptr);
    result.seconds = std::chrono::duration<double>(end - start).count();
    {
        CRCBlock block;
        world->GetSyncToken(block);
        for (const CRCEntry* e = block.GetEntryList().GetFirst(); e != nullptr; e = e->GetNext())
        {
            ++result.tokenEntries;
        }
        result.tokenBytes = block.GetCRC().byteCount;
    }
    for (const Entity* entity : world->GetEntitiesInIdOrder())
    {
        if (entity->GetSquadID() != 0 && entity->IsAliveAndSpawned())
        {
            ++result.squadMembersAtEnd;
        }
    }
    for (size_t phase = 0; phase < StepPhaseTimers::kPhaseCount; ++phase)
    {
        result.phaseSeconds[phase] =
            timers.GetTotalSeconds(static_cast<StepPhaseTimers::Phase>(phase));
        result.phaseAllocations[phase] =
            timers.GetAllocations(static_cast<StepPhaseTimers::Phase>(phase));
        result.settledPhaseAllocations[phase] =
            result.phaseAllocations[phase] - phaseAllocationsAtSettling[phase];
    }
    result.settledSyncAllocations = result.syncAllocations - syncAllocationsAtSettling;
    result.loaded = true;
    return result;
}
// A match of computer players on the sample map: each player's starting units and its host on
// the sample AI scripts, which trains squads through the command path. The same frames with
// and without the hosts: the whole frame's time, and the hosts' share of it.
struct AISceneResult
{
    bool loaded = false;
    double seconds = 0.0;      // the measured frames, orders, steps and hosts
    double hostSeconds = 0.0;  // in the hosts' Simulate
    // Of the measured frames: the time the tactics spent in their script calls (part of the
    // hosts' time), and the number of those calls.
    double tacticScriptSeconds = 0.0;
    uint64_t tacticScriptCalls = 0;
    // The construction placement searches of the whole run, warm-up included, and the hosts'
    // time over the same frames.
    PlacementSearchStats placement;
    double wholeHostSeconds = 0.0;
    size_t commands = 0;
    size_t entities = 0;
    // Every frame's command digest and checksum folded in turn: a change that means to
    // compute the same must leave it equal.
    uint32_t stream = 0;
};

// The requisition the sample skirmish's scenario gives each player at the start.
constexpr float kSkirmishStartRequisition = 100.0f;

AISceneResult RunAIScene(size_t players, bool hosts, float startRequisition = 0.0f)
{
    AISceneResult result;
    testsupport::AISkirmish::Options options;
    options.players = players;
    options.hosts = hosts;
    options.startRequisition = startRequisition;
    testsupport::AISkirmish skirmish(AFL2_SAMPLE_DATA, options);
    if (skirmish.GetWorld() == nullptr)
    {
        return result;
    }
    ResetPlacementSearchStats();
    for (int frame = 0; frame < kWarmUpFrames; ++frame)
    {
        skirmish.Step(&result.wholeHostSeconds);
        AnimatorDispatch::Instance().Flush(ActorAnimator::Instance());
    }
    AITacticScriptTiming::Reset();
    AITacticScriptTiming::SetEnabled(true);
    const auto start = std::chrono::steady_clock::now();
    for (int frame = 0; frame < kMeasuredFrames; ++frame)
    {
        skirmish.Step(&result.hostSeconds);
        AnimatorDispatch::Instance().Flush(ActorAnimator::Instance());
    }
    result.seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    AITacticScriptTiming::SetEnabled(false);
    result.tacticScriptSeconds =
        static_cast<double>(AITacticScriptTiming::GetElapsedNanoseconds()) * 1e-9;
    result.tacticScriptCalls = AITacticScriptTiming::GetCallCount();
    result.placement = GetPlacementSearchStats();
    result.wholeHostSeconds += result.hostSeconds;
    result.commands = skirmish.GetCommandsExecuted();
    result.entities = skirmish.GetWorld()->GetEntityCount();
    for (size_t i = 0; i < skirmish.GetChecksums().size(); ++i)
    {
        const uint32_t words[2] = {skirmish.GetCommandDigests()[i], skirmish.GetChecksums()[i]};
        result.stream = CRC32Update(result.stream, words, sizeof(words));
    }
    result.loaded = true;
    return result;
}

void PrintAIScenes(const std::vector<size_t>& counts)
{
    std::printf(
        "\nComputer players on ash_fields (their starting units, the sample AI scripts), %d frames "
        "after %d of warm-up\n",
        kMeasuredFrames, kWarmUpFrames);
    std::printf("%7s %8s %9s %8s %11s %13s %9s %17s %9s\n", "players", "entities", "frames/s",
                "x real", "hosts' share", "tactic calls", "commands", "x real, no hosts", "stream");
    for (const size_t players : counts)
    {
        const AISceneResult with = RunAIScene(players, true);
        const AISceneResult without = RunAIScene(players, false);
        if (!with.loaded || !without.loaded)
        {
            std::printf("%7zu: the sample match did not load\n", players);
            continue;
        }
        const double fps = kMeasuredFrames / with.seconds;
        const double bare = kMeasuredFrames / without.seconds;
        std::printf("%7zu %8zu %9.0f %8.1f %10.1f%% %12.2f%% %9zu %17.1f  %08x\n", players,
                    with.entities, fps, fps / kFramesPerSecond,
                    100.0 * with.hostSeconds / with.seconds,
                    100.0 * with.tacticScriptSeconds / with.seconds, with.commands,
                    bare / kFramesPerSecond, with.stream);
        std::printf(
            "        tactic script calls: %llu, %.2f us each, %.1f%% of the hosts' time\n",
            static_cast<unsigned long long>(with.tacticScriptCalls),
            with.tacticScriptCalls > 0
                ? 1e6 * with.tacticScriptSeconds / static_cast<double>(with.tacticScriptCalls)
                : 0.0,
            with.hostSeconds > 0.0 ? 100.0 * with.tacticScriptSeconds / with.hostSeconds : 0.0);
        // With the sample skirmish's start bonus the Vendrake players build a structure: the
        // share of the hosts' thinking turns (warm-up included) its placement searches took.
        const AISceneResult building = RunAIScene(players, true, kSkirmishStartRequisition);
        if (building.loaded)
        {
            std::printf(
                "        with the skirmish's start bonus: placement searches %.2f%% of the "
                "hosts' thinking turns (%llu searches, %llu spots tested)\n",
                building.hostSeconds > 0.0
                    ? 100.0 * building.placement.seconds / building.hostSeconds
                    : 0.0,
                static_cast<unsigned long long>(building.placement.searches),
                static_cast<unsigned long long>(building.placement.spotsTested));
        }
    }
    std::printf(
        "Goals: the hosts (their tactics' script calls included) under 10%% of the frame at 4 "
        "players; the match of computer players at least 50x real time.\n");
}
}  // namespace

// Arguments, if any, are the scenes to run: an army count (1 to 6) of ten squads each, or
// "<armies>x<squads>" (up to 30 squads), or "ai" for the matches of computer players alone
// (followed by player counts, 1 to 6, it runs those; else 1, 2 and 4); by default 1, 2, 4 and 6
// armies of ten, the larger battle of 6 armies of 30, then the matches of computer players.
namespace
{
struct Scene
{
    size_t players = 0;
    int squads = kSquadsPerPlayer;
};
}  // namespace

int main(int argc, char** argv)
{
    const std::vector<size_t> aiCounts = {1, 2, 4};
    if (argc >= 2 && std::string(argv[1]) == "ai")
    {
        std::vector<size_t> counts;
        for (int i = 2; i < argc; ++i)
        {
            char* end = nullptr;
            const long players = std::strtol(argv[i], &end, 10);
            if (players < 1 || players > 6 || end == nullptr || *end != '\0')
            {
                std::fprintf(stderr,
                             "bench_skirmish: after ai, a player count of 1 to 6, not '%s'\n",
                             argv[i]);
                return 2;
            }
            counts.push_back(static_cast<size_t>(players));
        }
        PrintAIScenes(counts.empty() ? aiCounts : counts);
        return 0;
    }
    std::vector<Scene> scenes;
    for (int i = 1; i < argc; ++i)
    {
        char* end = nullptr;
        const long players = std::strtol(argv[i], &end, 10);
        long squads = kSquadsPerPlayer;
        if (end != nullptr && *end == 'x')
        {
            squads = std::strtol(end + 1, &end, 10);
        }
        if (players < 1 || players > 6 || squads < 1 || squads > kLargeSquadsPerPlayer ||
            end == nullptr || *end != '\0')
        {
            std::fprintf(stderr,
                         "bench_skirmish: a scene is an army count of 1 to 6, or <armies>x<squads> "
                         "with 1 to %d squads, not '%s'\n",
                         kLargeSquadsPerPlayer, argv[i]);
            return 2;
        }
        scenes.push_back({static_cast<size_t>(players), static_cast<int>(squads)});
    }
    if (scenes.empty())
    {
        scenes = {{1, kSquadsPerPlayer},
                  {2, kSquadsPerPlayer},
                  {4, kSquadsPerPlayer},
                  {6, kSquadsPerPlayer},
                  {6, kLargeSquadsPerPlayer}};
    }
    std::printf(
        "Headless skirmish on ash_fields: %d squads a player unless said, %d frames after %d of "
        "warm-up, attack-moves every %d frames\n",
        kSquadsPerPlayer, kMeasuredFrames, kWarmUpFrames, kOrderPeriod);
    std::printf("%7s %6s %8s %9s %8s %9s %10s %8s %7s %14s %10s\n", "players", "squads", "entities",
                "frames/s", "x real", "movement", "extensions", "states", "sync", "allocs/frame",
                "bytes/ent");
    bool ok = true;
    double first = 0.0;
    // The scenes of ten squads a player: entities against microseconds a frame, for the fit.
    std::vector<std::pair<double, double>> points;
    for (const Scene& scene : scenes)
    {
        const SceneResult r = RunScene(scene.players, scene.squads);
        const size_t players = scene.players;
        if (!r.loaded)
        {
            std::printf("%7zu: the sample match did not load\n", players);
            ok = false;
            continue;
        }
        const double fps = kMeasuredFrames / r.seconds;
        const double step = r.seconds;
        const auto share = [&](double seconds) { return 100.0 * seconds / step; };
        std::printf("%7zu %6zu %8zu %9.0f %8.1f %8.1f%% %9.1f%% %7.1f%% %6.1f%% %14.2f %10.0f\n",
                    r.players, r.squads, r.entities, fps, fps / kFramesPerSecond,
                    share(r.phaseSeconds[StepPhaseTimers::kMovement]),
                    share(r.phaseSeconds[StepPhaseTimers::kExtensions]),
                    share(r.phaseSeconds[StepPhaseTimers::kStates]), share(r.syncSeconds),
                    static_cast<double>(r.frameAllocations + r.syncAllocations) / kMeasuredFrames,
                    r.bytesPerEntity);
        std::printf(
            "        squad members alive at the end %zu; allocations per frame: movement %.2f, "
            "extensions %.2f, states %.2f, sync token %.2f\n"
            "        after the first %d measured frames: movement %.2f, extensions %.2f, "
            "states %.2f, sync token %.2f\n"
            "        sync token: %zu entries, %u bytes folded, %.1f us a frame\n",
            r.squadMembersAtEnd,
            static_cast<double>(r.phaseAllocations[StepPhaseTimers::kMovement]) / kMeasuredFrames,
            static_cast<double>(r.phaseAllocations[StepPhaseTimers::kExtensions]) / kMeasuredFrames,
            static_cast<double>(r.phaseAllocations[StepPhaseTimers::kStates]) / kMeasuredFrames,
            static_cast<double>(r.syncAllocations) / kMeasuredFrames, kSettlingFrames,
            static_cast<double>(r.settledPhaseAllocations[StepPhaseTimers::kMovement]) / kSettled,
            static_cast<double>(r.settledPhaseAllocations[StepPhaseTimers::kExtensions]) / kSettled,
            static_cast<double>(r.settledPhaseAllocations[StepPhaseTimers::kStates]) / kSettled,
            static_cast<double>(r.settledSyncAllocations) / kSettled, r.tokenEntries, r.tokenBytes,
            1e6 * r.syncSeconds / kMeasuredFrames);
        std::printf("        checksums of the %d frames folded: %08x\n",
                    kWarmUpFrames + kMeasuredFrames, r.checksumStream.crc);
        const double micros = 1e6 * r.seconds / kMeasuredFrames;
        std::printf("        %d squads a player: %.1f us a frame, %.3f us a frame per entity\n",
                    r.squadsPerPlayer, micros, micros / static_cast<double>(r.entities));
        if (r.squadsPerPlayer != kSquadsPerPlayer)
        {
            continue;
        }
        points.emplace_back(static_cast<double>(r.entities), micros);
        if (first == 0.0)
        {
            first = r.seconds;
        }
        else
        {
            std::printf("        cost against one army: %.2fx\n", r.seconds / first);
        }
    }
    // A least-squares line through the scenes of ten squads: the cost of a frame that does not
    // depend on the armies, and the cost of each entity on top.
    if (points.size() >= 2)
    {
        double sx = 0.0;
        double sy = 0.0;
        double sxx = 0.0;
        double sxy = 0.0;
        for (const auto& [x, y] : points)
        {
            sx += x;
            sy += y;
            sxx += x * x;
            sxy += x * y;
        }
        const double n = static_cast<double>(points.size());
        const double denominator = n * sxx - sx * sx;
        if (denominator != 0.0)
        {
            const double slope = (n * sxy - sx * sy) / denominator;
            const double fixed = (sy - slope * sx) / n;
            std::printf(
                "Fit over the %zu scenes of %d squads a player: %.1f us a frame fixed, %.3f us "
                "per entity\n",
                points.size(), kSquadsPerPlayer, fixed, slope);
        }
    }
    if (argc == 1)
    {
        PrintAIScenes(aiCounts);
    }
    std::printf(
        "Goals: at least 50x real time, the sync token under 5%% of the step, no "
        "allocation per frame in movement and combat; the larger battle no dearer per entity "
        "than 6 armies of %d.\n",
        kSquadsPerPlayer);
    return ok ? 0 : 1;
}
