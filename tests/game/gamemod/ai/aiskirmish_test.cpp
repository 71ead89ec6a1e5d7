// Computer players in the sample match's world, end to end: two hosts on the sample AI scripts
// think for 1,200 frames, take the strategic point near a base, train their armies and send
// them at each other through the command path. The same seed gives
// the same orders and the same world; another seed other orders; and hosts whose orders are
// thrown away leave the world exactly as a match without them, so the AI only reads it.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/filepath.h"
#include "engine/filesystem/ramstream.h"
#include "game/gameengine/worldmanager.h"
#include "game/gamemod/ai/aihosttally.h"
#include "game/gamemod/ai/aiplayer.h"
#include "game/gamemod/ai/aitactic.h"
#include "game/gamemod/ai/aitask.h"
#include "support/aiskirmish.h"
#include "support/tempfolder.h"

namespace
{
constexpr int kFrames = 1200;

std::string SampleData()
{
    const char* root = std::getenv("AFL2_SOURCE_DIR");
    return std::string(root != nullptr ? root : ".") + "/data/GameAssets/Data";
}

struct Played
{
    bool loaded = false;
    std::vector<uint32_t> checksums;
    std::vector<uint32_t> commands;
    size_t executed = 0;
    bool hostsEnabled = true;
    size_t combatTasks = 0;  // the most combat tasks the hosts held at once
    uint32_t pointsCaptured = 0;
    // The earliest first capture and first attack of the hosts (-1 for none).
    int32_t firstCapture = -1;
    int32_t firstAttack = -1;
    size_t constructionTasks = 0;  // the most construction tasks the hosts held at once
    // The tactics the hosts' squads started, by tactic type.
    std::array<uint32_t, AIHostRecord::kTacticTypes> tactics{};
};

// The earlier of two frames, -1 meaning none.
int32_t EarlierFrame(int32_t a, int32_t b)
{
    return a < 0 ? b : (b < 0 ? a : std::min(a, b));
}

Played Play(const testsupport::AISkirmish::Options& options)
{
    Played run;
    testsupport::AISkirmish skirmish(SampleData(), options);
    if (skirmish.GetWorld() == nullptr)
    {
        return run;
    }
    run.loaded = true;
    for (int frame = 0; frame < kFrames; ++frame)
    {
        skirmish.Step();
        size_t combat = 0;
        size_t construction = 0;
        for (const auto& host : skirmish.GetHosts())
        {
            combat += host->CountTasksOfKind(AITask::TASK_Combat);
            construction += host->CountTasksOfKind(AITask::TASK_Construction);
        }
        run.combatTasks = std::max(run.combatTasks, combat);
        run.constructionTasks = std::max(run.constructionTasks, construction);
    }
    for (const auto& host : skirmish.GetHosts())
    {
        run.hostsEnabled = run.hostsEnabled && host->IsEnabled();
        run.pointsCaptured += host->GetPointsCaptured();
        run.firstCapture = EarlierFrame(run.firstCapture, host->GetFirstCaptureFrame());
        run.firstAttack = EarlierFrame(run.firstAttack, host->GetFirstAttackFrame());
        for (size_t type = 0; type < run.tactics.size(); ++type)
        {
            run.tactics[type] += host->GetTacticsStarted()[type];
        }
    }
    run.checksums = skirmish.GetChecksums();
    run.commands = skirmish.GetCommandDigests();
    run.executed = skirmish.GetCommandsExecuted();
    return run;
}

// The world's part of a saved game (what a save writes of the world, without its dated header).
std::vector<uint8_t> SaveWorld(const testsupport::AISkirmish& skirmish)
{
    fs::RamStream stream;
    EXPECT_TRUE(stream.Open(1u << 20));
    {
        fs::Chunky chunky(stream);
        WorldManager::WriteScenarioWorld(ScenarioInfo::kFileTypeSavedGame, chunky, {}, {},
                                         *skirmish.GetEngineWorld());
    }
    return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength());
}

size_t CountOrders(const std::vector<uint32_t>& digests)
{
    size_t frames = 0;
    for (const uint32_t digest : digests)
    {
        frames += digest != 0;
    }
    return frames;
}
}  // namespace

TEST(AISkirmishTest, TheSameSeedPlaysTheSameMatchAndAnotherSeedOtherOrders)
{
    testsupport::AISkirmish::Options options;
    options.startRequisition = 100.0f;  // the skirmish scenario's start bonus: enough to build
    const Played first = Play(options);
    ASSERT_TRUE(first.loaded);
    EXPECT_TRUE(first.hostsEnabled);
    ASSERT_GT(first.executed, 0u) << "the computer players gave no order";
    EXPECT_GT(first.combatTasks, 0u) << "the armies never fought";
    // The strategic point near its base is taken before the first attack.
    EXPECT_GT(first.pointsCaptured, 0u);
    EXPECT_GE(first.firstCapture, 0);
    EXPECT_TRUE(first.firstAttack < 0 || first.firstCapture < first.firstAttack)
        << first.firstCapture << " " << first.firstAttack;
    EXPECT_GT(first.constructionTasks, 0u) << "nothing was built";
    // The squads take cover in their fights.
    EXPECT_GT(first.tactics[AITactic::TT_Cover], 0u);
    const Played again = Play(options);
    EXPECT_EQ(again.commands, first.commands);
    EXPECT_EQ(again.tactics, first.tactics);
    EXPECT_EQ(again.checksums, first.checksums);

    options.seed = 7;
    const Played other = Play(options);
    EXPECT_GT(CountOrders(other.commands), 0u);
    EXPECT_NE(other.commands, first.commands);
}

TEST(AISkirmishTest, HostsWhoseOrdersAreThrownAwayLeaveTheWorldAsWithoutThem)
{
    testsupport::AISkirmish::Options options;
    options.hosts = false;
    const Played without = Play(options);
    ASSERT_TRUE(without.loaded);
    options.hosts = true;
    options.dropCommands = true;
    const Played dropped = Play(options);
    EXPECT_GT(CountOrders(dropped.commands), 0u);
    EXPECT_EQ(dropped.executed, 0u);
    EXPECT_EQ(dropped.checksums, without.checksums);
}

// A game saved at frame 50 while the computer players fight, loaded twice with new hosts: both
// go on alike for 300 frames, orders and world, so nothing of a host's past decides its future
// but what the world holds.
TEST(AISkirmishTest, AFrame50SaveLoadedTwiceGoesOnAlike)
{
    testsupport::TempFolder folder;
    ASSERT_TRUE(fs::FilePath::AddAlias("SAVE", "aiskirmish", folder.Path(), 0));
    const std::string path = "SAVE:aiskirmish_f50.sv";
    {
        testsupport::AISkirmish::Options options;
        testsupport::AISkirmish skirmish(SampleData(), options);
        ASSERT_NE(skirmish.GetWorld(), nullptr);
        for (int frame = 0; frame < 50; ++frame)
        {
            skirmish.Step();
        }
        ASSERT_TRUE(skirmish.WriteSavedGame(path));
    }
    Played loaded[2];
    for (Played& run : loaded)
    {
        testsupport::AISkirmish::Options options;
        options.savedGame = path;
        testsupport::AISkirmish skirmish(SampleData(), options);
        ASSERT_NE(skirmish.GetWorld(), nullptr);
        EXPECT_GE(skirmish.GetWorld()->GetTick(), 50u);
        for (int frame = 0; frame < 300; ++frame)
        {
            skirmish.Step();
        }
        run.loaded = true;
        run.checksums = skirmish.GetChecksums();
        run.commands = skirmish.GetCommandDigests();
        run.executed = skirmish.GetCommandsExecuted();
    }
    fs::FilePath::RemoveAlias("SAVE", "aiskirmish");
    EXPECT_GT(loaded[0].executed, 0u) << "the new hosts gave no order";
    EXPECT_EQ(loaded[1].commands, loaded[0].commands);
    EXPECT_EQ(loaded[1].checksums, loaded[0].checksums);
}

// Nothing of a host is saved: a world saved at frame 50 with its computer players disabled
// from the start is byte for byte the world saved without them.
TEST(AISkirmishTest, ASaveWithDisabledHostsEqualsOneWithout)
{
    std::vector<uint8_t> saved[2];
    for (const bool hosts : {true, false})
    {
        testsupport::AISkirmish::Options options;
        options.hosts = hosts;
        testsupport::AISkirmish skirmish(SampleData(), options);
        ASSERT_NE(skirmish.GetWorld(), nullptr);
        for (const auto& host : skirmish.GetHosts())
        {
            host->SetEnabled(false);
        }
        for (int frame = 0; frame < 50; ++frame)
        {
            skirmish.Step();
        }
        saved[hosts ? 0 : 1] = SaveWorld(skirmish);
    }
    ASSERT_GT(saved[0].size(), 1000u);
    EXPECT_EQ(saved[0], saved[1]);
}
