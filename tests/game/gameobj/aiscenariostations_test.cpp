// A scenario that steers a computer player, on two stations of one match and in the replay's
// playback: the host of the first player runs on station A only. A's orders reach B through the
// datagram hub as the command items the replay keeps; the scenario script runs everywhere and
// feeds the answers of AI_IsEnabled and AI_GetDifficulty into the simulation, and forces an
// attack. Every station must give the same checksum stream.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/worldcommand.h"
#include "engine/velloc/lualibman.h"
#include "game/game/src/gameobj/replay/worldcommandcodec.h"
#include "game/gamemod/ai/aihosttally.h"
#include "game/gamemod/ai/luaai.h"
#include "game/gamemod/mod/modlualibraries.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/vesk.h"
#include "game/gameobj/p2ptestsupport.h"
#include "support/aiskirmish.h"

namespace
{
constexpr int kFrames = 240;
constexpr uint64_t kStationA = 1;
constexpr uint64_t kStationB = 2;
constexpr uint32_t kChannel = 0x41494F52;  // 'AIOR': a frame's orders

// The scenario: the first player's computer player plays hard from step 60 and is forced to
// attack the second in step 120; every tenth step the second gets requisition by what the
// scenario hears of the first's computer player.
constexpr const char* kScenario = R"lua(
function StationTest_Rule()
	local frame = World_GetGameTicks() + 1
	local attacker = Player_FromId(World_GetPlayerIDAt(1))
	local target = Player_FromId(World_GetPlayerIDAt(2))
	if frame == 60 then
		AI_SetDifficulty(attacker, AD_Hard)
	end
	if frame == 120 then
		AI_ForceAttack(attacker, target)
	end
	if frame % 10 == 0 then
		local bonus = AI_GetDifficulty(attacker)
		if AI_IsEnabled(attacker) then
			bonus = bonus + 1
		end
		StationTest_Bonuses = (StationTest_Bonuses or 0) + bonus
		Player_SetResource(target, RT_Requisition, Player_GetResource(target, RT_Requisition) + bonus)
	end
end
Rule_Add(StationTest_Rule)
)lua";

std::string SampleData()
{
    const char* root = std::getenv("AFL2_SOURCE_DIR");
    return std::string(root != nullptr ? root : ".") + "/data/GameAssets/Data";
}

// A frame's orders as a message: the frame number, then the replay's command records.
std::vector<uint8_t> EncodeFrame(uint32_t frame,
                                 const std::vector<std::unique_ptr<WorldCommand>>& commands)
{
    std::vector<uint8_t> body(4);
    for (int i = 0; i < 4; ++i)
    {
        body[i] = static_cast<uint8_t>(frame >> (8 * i));
    }
    for (const std::unique_ptr<WorldCommand>& command : commands)
    {
        EXPECT_TRUE(WorldCommandCodec::Encode(*command, body));
    }
    return body;
}

uint32_t FrameOf(const std::vector<uint8_t>& body)
{
    uint32_t frame = 0;
    for (int i = 0; i < 4 && i < static_cast<int>(body.size()); ++i)
    {
        frame |= static_cast<uint32_t>(body[i]) << (8 * i);
    }
    return frame;
}

struct StationRun
{
    bool loaded = false;
    std::vector<uint32_t> checksums;
    size_t orders = 0;  // orders carried to the world
    uint32_t forceAttacks = 0;
    double bonuses = 0.0;  // what the scenario gave, so that it surely ran
};

// One station's match. With a host, its orders of each frame go from station A to station B of
// `hub` (and into `recording`); without, the orders of each frame come from `in` (what station
// B received), else from `recording`.
StationRun Play(bool host, p2ptest::StationHub* hub, const std::vector<Net::MessageEvent>* in,
                std::vector<std::vector<uint8_t>>& recording)
{
    StationRun run;
    AIHostTally::Reset();
    testsupport::AISkirmish::Options options;
    options.hosts = host;
    options.hostCount = 1;
    testsupport::AISkirmish skirmish(SampleData(), options);
    ModWorld* world = skirmish.GetWorld();
    if (world == nullptr)
    {
        return run;
    }
    Velloc& scenario = world->GetVesk()->GetState();
    for (const auto set : {ModLuaLibraries::GetModSet(), ModLuaLibraries::GetWorldSet()})
    {
        ModLuaLibraries::RegisterSet(scenario, set);
    }
    if (!scenario.RunString(kScenario, false))
    {
        ADD_FAILURE() << scenario.GetLastError();
        return run;
    }
    run.loaded = true;
    std::map<uint32_t, std::vector<uint8_t>> received;
    for (uint32_t frame = 0; frame < static_cast<uint32_t>(kFrames); ++frame)
    {
        if (!host)
        {
            std::vector<uint8_t> item;
            if (in != nullptr)
            {
                for (const Net::MessageEvent& event : *in)
                {
                    if (event.channel == kChannel)
                    {
                        received[FrameOf(event.body)] = event.body;
                    }
                }
                item = received[frame];
            }
            else if (frame < recording.size())
            {
                item = recording[frame];
            }
            std::vector<std::unique_ptr<WorldCommand>> commands;
            if (item.size() > 4)
            {
                EXPECT_TRUE(WorldCommandCodec::DecodeItem(
                    std::vector<uint8_t>(item.begin() + 4, item.end()), commands, world));
            }
            for (std::unique_ptr<WorldCommand>& command : commands)
            {
                skirmish.Inject(std::move(command));
            }
        }
        skirmish.Step();
        if (host)
        {
            recording.push_back(EncodeFrame(frame, skirmish.GetLastCommands()));
            hub->Inject(kStationA, kStationB, kChannel, recording.back());
            hub->Pump(1);
        }
    }
    run.checksums = skirmish.GetChecksums();
    run.orders = skirmish.GetCommandsExecuted();
    run.forceAttacks = AIHostTally::GetScenarioControl().forceAttacks;
    scenario.GetNumber("StationTest_Bonuses", run.bonuses);
    return run;
}

TEST(AIScenarioStations, TheHostsStationAnotherAndThePlaybackKeepOneChecksumStream)
{
    const bool installed = LuaLibMan::FindLibrary(LuaAI::kName) != nullptr;
    AILibraries::Register();
    p2ptest::StationHub hub;
    ASSERT_TRUE(hub.Ensure({kStationA, kStationB}));
    std::vector<Net::MessageEvent> atB;
    hub.MachineOf(kStationB).messages.CreateChannel(kChannel, true, true);
    hub.SetSink(kStationB,
                [&atB](const Net::Event& event)
                {
                    if (const auto* message = Net::EventAs<Net::MessageEvent>(event))
                    {
                        atB.push_back(*message);
                    }
                });
    std::vector<std::vector<uint8_t>> recording;

    const StationRun onA = Play(true, &hub, nullptr, recording);
    ASSERT_TRUE(onA.loaded);
    ASSERT_TRUE(hub.PumpUntil([&] { return atB.size() >= recording.size(); }));
    hub.SetSink(kStationB, {});
    const StationRun onB = Play(false, nullptr, &atB, recording);
    const StationRun playback = Play(false, nullptr, nullptr, recording);

    ASSERT_EQ(onA.checksums.size(), static_cast<size_t>(kFrames));
    EXPECT_GT(onA.orders, 0u) << "the host gave no order";
    EXPECT_EQ(onB.orders, onA.orders);
    EXPECT_EQ(playback.orders, onA.orders);
    EXPECT_EQ(onA.forceAttacks, 1u) << "the host heard the forced attack";
    EXPECT_EQ(onB.forceAttacks, 0u);
    EXPECT_EQ(onB.checksums, onA.checksums);
    EXPECT_EQ(playback.checksums, onA.checksums);
    // 1 for enabled and the difficulty (the match description's AD_Easy, from step 60 AD_Hard):
    // 5 times 1 and 19 times 3, on every station.
    for (const StationRun* run : {&onA, &onB, &playback})
    {
        EXPECT_EQ(run->bonuses, 62.0);
    }
    if (!installed)
    {
        AILibraries::Unregister();
    }
}
}  // namespace
