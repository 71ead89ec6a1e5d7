// What the sample scenario script costs a simulation step: the two-player match on ash_fields
// as the game sets it up, once with the map's scenario script ("ash_fields.vesk" with its "_ID"
// file) loaded as the match loader loads it, and once without it, in the same run. Each match
// steps as fast as it can for 600 frames (a minute of play, in which the script spawns its
// squads, orders them along their routes, watches the gate each second and ends the match once
// a squad arrives) with its checksum taken every frame. Printed: the mean step of each match,
// the share of the scripted match's step spent in the scenario rules (the scripts' rules with
// the commands they give, timed inside the step), and the ratio of the two matches' steps.
// Goal: the script's rules add under 5% to a step.
#include <chrono>
#include <cstdio>
#include <string>

#include "../tests/support/ashfieldsscript.h"
#include "../tests/support/ashfieldsstart.h"
#include "engine/corvane/controller/stepphasetimers.h"
#include "game/gamemod/mod/vesk.h"
#include "game/gamemod/scripting/scriptinglibraries.h"

#ifndef AFL2_SAMPLE_DATA
#define AFL2_SAMPLE_DATA "data/GameAssets/Data"  // the build gives the source tree's
#endif

namespace
{
constexpr int kFrames = 600;

struct MatchResult
{
    bool loaded = false;
    bool scriptLoaded = false;
    double seconds = 0.0;
    double ruleSeconds = 0.0;
    size_t squads = 0;
    bool gameOver = false;
    uint32_t lastChecksum = 0;
};

MatchResult RunMatch(bool withScript)
{
    MatchResult result;
    const testsupport::AshFieldsMatch match(AFL2_SAMPLE_DATA, 2);
    ModWorld* world = match.GetWorld();
    if (world == nullptr || world->GetVesk() == nullptr)
    {
        return result;
    }
    result.loaded = true;
    if (withScript)
    {
        result.scriptLoaded = testsupport::LoadAshFieldsScript(*world->GetVesk());
    }
    world->SimulatePre(true);
    StepPhaseTimers timers;
    StepPhaseTimers::SetActive(&timers);
    const auto start = std::chrono::steady_clock::now();
    for (int frame = 0; frame < kFrames; ++frame)
    {
        world->Simulate();
        result.lastChecksum = testsupport::WorldChecksum(*world);
    }
    const auto end = std::chrono::steady_clock::now();
    StepPhaseTimers::SetActive(nullptr);
    result.seconds = std::chrono::duration<double>(end - start).count();
    result.ruleSeconds = timers.GetTotalSeconds(StepPhaseTimers::kScenarioRules);
    result.squads = world->GetSquadCount();
    result.gameOver = world->IsGameOver();
    return result;
}
}  // namespace

int main()
{
    ScriptingLibraries::Register();
    const MatchResult scripted = RunMatch(true);
    const MatchResult plain = RunMatch(false);
    ScriptingLibraries::Unregister();
    if (!scripted.loaded || !plain.loaded || !scripted.scriptLoaded)
    {
        std::printf("bench_scenarioscript: the sample match or its script did not load\n");
        return 1;
    }
    const auto perStep = [](const MatchResult& r) { return 1e6 * r.seconds / kFrames; };
    std::printf("Sample scenario script on ash_fields, two players, %d frames each:\n", kFrames);
    std::printf("  %-18s %10s %14s %8s %10s\n", "match", "us/step", "rules us/step", "squads",
                "game over");
    std::printf("  %-18s %10.1f %14.2f %8zu %10s\n", "with the script", perStep(scripted),
                1e6 * scripted.ruleSeconds / kFrames, scripted.squads,
                scripted.gameOver ? "yes" : "no");
    std::printf("  %-18s %10.1f %14.2f %8zu %10s\n", "without it", perStep(plain),
                1e6 * plain.ruleSeconds / kFrames, plain.squads, plain.gameOver ? "yes" : "no");
    std::printf(
        "  the script's rules: %.2f%% of the scripted step; scripted / plain step: %.2fx "
        "(the script's squads walk and fight as well)\n",
        100.0 * scripted.ruleSeconds / scripted.seconds, scripted.seconds / plain.seconds);
    std::printf("Goal: the script's rules add under 5%% to a step.\n");
    return 0;
}
