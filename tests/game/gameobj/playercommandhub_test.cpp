// Player commands across three stations of one match on the datagram hub, each with its own
// game world: one station forges commands (for another player, as another player, of a wrong
// custom-data kind, a path count of 2^30, truncated data). Every station drops the same ones, keeps
// the same checksums, and the honest stations' cheat and donation go by the game type.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/worldcommand.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gameobj/p2ptestsupport.h"
#include "support/tracecapture.h"

namespace
{
using p2ptest::Members;
constexpr size_t kStations = 3;
constexpr uint32_t kCheatsOption = 0x43484541;  // "CHEA"

std::vector<uint8_t> U32(uint32_t value)
{
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
}

class Station
{
public:
    Station(p2ptest::StationHub& hub, size_t index, const std::vector<uint64_t>& all)
        : station(all[index]),
          playerId(Player::Base_PlayerID + static_cast<uint32_t>(index)),
          m_hub(hub)
    {
        hub.Ensure(all);
        hub.SetSink(station, [this](const Net::Event& event) { listener.OnEvent(event); });
        for (uint32_t i = 0; i < all.size(); ++i)
        {
            world.AddPlayer(world.CreateModPlayer(Player::Base_PlayerID + i));
            Player(i).SetResources({100.0f, 100.0f, 0.0f, 0.0f});
        }
        world.GetAlliance().UpdateGameTeams(*ModSetup::Instance(), false);
        std::vector<simtest::Slot> slots;
        for (size_t i = 0; i < all.size(); ++i)
        {
            slots.push_back({i == index ? GameInfo::LocalHuman : GameInfo::RemoteHuman, all[i],
                             static_cast<int32_t>(Player::Base_PlayerID + i)});
        }
        session.SetSlots(GT_MULTIPLAYER_SKIRMISH, slots);
        for (size_t i = 0; i < all.size(); ++i)
        {
            session.gameInfo.GetPlayer(i).userId = 100 + all[i];
        }
        session.world = &world;
        session.match = hub.Program(station);
        P2PServices services;
        services.messages = session.match.GetMessages();
        services.match = session.match.GetMatch();
        services.clockMicros = [&hub] { return static_cast<int64_t>(hub.GetNow()); };
        auto strategy = std::make_unique<P2PNetworkSynchronization>(services);
        for (const uint64_t peer : all)
        {
            strategy->RegisterPeer(peer, peer == station);
        }
        controller = std::make_unique<SimulationController>(std::move(strategy), &log, session);
        listener.AddDelegate(NetworkEventDelegate(this, &Station::OnNetworkEvent));
    }

    ~Station() { m_hub.SetSink(station, {}); }

    void OnNetworkEvent(const Net::Event& event) { controller->OnNetworkEvent(event); }
    ModPlayer& Player(size_t i) { return dynamic_cast<ModPlayer&>(*world.GetPlayerAt(i)); }

    // A command of this station's player (or one claiming to be `claimedSender`'s) to player
    // `receiver`, with custom data of `kind`.
    void Issue(uint32_t code, size_t receiver, uint8_t kind, const std::vector<uint8_t>& bytes,
               uint32_t claimedSender = Player::InvalidID)
    {
        std::unique_ptr<WorldCommand> command = WorldDoCommandPlayer(
            code, false, world.GetPlayerFromID(playerId), *world.GetPlayerAt(receiver));
        if (claimedSender != Player::InvalidID)
        {
            command->SetPlayerID(claimedSender);
        }
        if (kind != WorldCommand::kNoCustomData)
        {
            ASSERT_TRUE(command->SetCustomDataRaw(kind, bytes.data(), bytes.size()));
        }
        pending.push_back(std::move(command));
    }

    void Step(float dt)
    {
        world.MakeCurrent();
        m_hub.StepStation(station);
        ProgramMatch::Scope scope(session.match);
        for (std::unique_ptr<WorldCommand>& command : pending)
        {
            controller->DoCommand(std::move(command));
        }
        pending.clear();
        const bool due = controller->Update(dt);
        if (controller->Simulate(due) == 1)
        {
            log.entries.back().checksum = p2ptest::WorldChecksum(world);
        }
    }

    uint64_t station;
    uint32_t playerId;
    ModWorld world;
    p2ptest::StationSession session;
    NetworkListenerWrapper listener;
    p2ptest::FrameLog log;
    std::unique_ptr<SimulationController> controller;
    std::vector<std::unique_ptr<WorldCommand>> pending;

private:
    p2ptest::StationHub& m_hub;
};

class PlayerCommandHubTest : public ::testing::TestWithParam<int32_t>
{
protected:
    void SetUp() override
    {
        m_setup.Reset();
        m_setup.SetGameType(GetParam());
        m_setup.SetSlotCount(kStations);
        m_setup.SetOption(kCheatsOption, 0);
        m_setup.SetPlayerMap({{0, Player::Base_PlayerID, 0},
                              {1, Player::Base_PlayerID + 1, 0},
                              {2, Player::Base_PlayerID + 2, 1}});
        ModSetup::SetInstance(&m_setup);
    }
    void TearDown() override { ModSetup::SetInstance(nullptr); }

    ModSetup m_setup;
};

TEST_P(PlayerCommandHubTest, EveryStationDropsTheSameForgedCommands)
{
    p2ptest::StationHub hub(p2ptest::StationHub::Settings{1, 10000, 0});
    std::vector<uint64_t> ids;
    for (size_t i = 0; i < kStations; ++i)
    {
        ids.push_back(kStations - i);
    }
    std::vector<std::unique_ptr<Station>> stations;
    for (size_t i = 0; i < kStations; ++i)
    {
        stations.push_back(std::make_unique<Station>(hub, i, ids));
    }
    // Honest: player 1000 cheats for itself, 1001 donates 30 to 1000.
    stations[0]->Issue(PCMD_CheatResources, 0, 5, U32(500));
    stations[1]->Issue(PCMD_RequisitionDonation, 0, 5, U32(30));
    // Forged by 1002: orders for player 1000, a wrong kind, a huge path count, short data.
    Station& forger = *stations[2];
    forger.Issue(PCMD_CheatKillSelf, 0, WorldCommand::kNoCustomData, {});
    forger.Issue(PCMD_CheatResources, 0, 5, U32(9999));
    forger.Issue(PCMD_CheatBastionSelfInvulnerability, 0, WorldCommand::kNoCustomData, {});
    forger.Issue(PCMD_CheatResources, 2, 1, U32(9999));
    forger.Issue(PCMD_ChangeAlliance, 2, 31,
                 []
                 {
                     std::vector<uint8_t> bytes = U32(0);
                     const std::vector<uint8_t> count = U32(1u << 30);
                     bytes.insert(bytes.end(), count.begin(), count.end());
                     return bytes;
                 }());
    forger.Issue(PCMD_RequisitionDonation, 1, 5, {0x10, 0x27});
    // Sent as player 1000: the stations refuse a sender the sending station does not play.
    forger.Issue(PCMD_CheatKillSelf, 0, WorldCommand::kNoCustomData, {}, Player::Base_PlayerID);
    forger.Issue(PCMD_RequisitionDonation, 2, 5, U32(50), Player::Base_PlayerID + 1);

    testsupport::TraceCapture dropped("dropped command");
    testsupport::TraceCapture spoofed("Detected spoofed world command");
    constexpr uint32_t kFrames = 40;
    for (int step = 0; step < 20000; ++step)
    {
        bool done = true;
        for (const auto& station : stations)
        {
            station->Step(0.01f);
            done = done && station->world.GetTick() >= kFrames;
        }
        hub.Advance(10000);
        if (done)
        {
            break;
        }
    }
    const bool cheats = (GetParam() & ModWorld::kCompetitiveGameTypes) == 0;
    // Each station's world refused the bad payloads: the wrong kind, the path count and the
    // short donation; in a game without cheats the cheat gate drops the first and the last.
    EXPECT_EQ(dropped.Lines().size(), (cheats ? 3u : 1u) * kStations);
    EXPECT_EQ(spoofed.Lines().size(), 2u * kStations);
    const std::vector<p2ptest::FrameLogEntry>& reference = stations[0]->log.entries;
    ASSERT_GE(reference.size(), kFrames);
    for (size_t i = 0; i < kStations; ++i)
    {
        SCOPED_TRACE(i);
        Station& station = *stations[i];
        ASSERT_GE(station.log.entries.size(), kFrames);
        for (uint32_t f = 0; f < kFrames; ++f)
        {
            ASSERT_EQ(station.log.entries[f], reference[f]) << "frame " << f + 1;
        }
        EXPECT_FALSE(station.Player(0).IsKilled());
        EXPECT_FALSE(station.Player(0).IsBastionInvulnerable());
        EXPECT_EQ(station.Player(0).GetResources().requisition, cheats ? 630.0f : 100.0f);
        EXPECT_EQ(station.Player(1).GetResources().requisition, cheats ? 70.0f : 100.0f);
        EXPECT_EQ(station.Player(2).GetResources().requisition, 100.0f);
    }
}

// 4: a skirmish that allows cheats and donations; 16: the multiplayer skirmish, which drops
// both before they reach a player.
INSTANTIATE_TEST_SUITE_P(GameTypes, PlayerCommandHubTest, ::testing::Values(4, 16));
}  // namespace
