// The program's monitor services over the network manager's party service: the party the
// matchmaking and survival monitors host, and the party data their host answer hands to the
// members' slots.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "../frontend/matchmakingtestsupport.h"
#include "game/game/src/app/monitors/monitorservices.h"
#include "game/game/src/app/monitors/transitionmonitor.h"
#include "shared/network/internal/interfaces/party/partyevents.h"

namespace
{
// The matchmaking tests' party, recording the hosts asked for and every slot change in full.
class HostingParty : public mmtest::FakeParty
{
public:
    bool HostParty(uint64_t id, uint32_t maxPlayers, bool isBastion) override
    {
        hosts.emplace_back(id, maxPlayers, isBastion);
        return accepts;
    }
    int32_t SetSlotStatus(uint64_t id, int32_t slot, int32_t status, uint8_t team,
                          const std::string* metaData) override
    {
        slotChanges.push_back({id, slot, status, team, metaData != nullptr ? *metaData : "-"});
        return status;
    }

    struct SlotChange
    {
        uint64_t party;
        int32_t slot;
        int32_t status;
        uint8_t team;
        std::string metaData;
        bool operator==(const SlotChange&) const = default;
    };
    bool accepts = true;
    std::vector<std::tuple<uint64_t, uint32_t, bool>> hosts;
    std::vector<SlotChange> slotChanges;
};

class PartyNetwork : public Net::NetworkManager
{
public:
    Net::PartyInterface* GetPartyInterface() override { return &party; }
    HostingParty party;
};

class MonitorServicesPartyTest : public ::testing::Test
{
protected:
    void SetUp() override { Net::NetworkManager::InstallForTests(&m_network); }
    void TearDown() override { Net::NetworkManager::InstallForTests(nullptr); }

    // A seated slot of the party's record.
    void Seat(size_t slot, uint64_t user, int32_t status, uint8_t team)
    {
        std::vector<Net::SlotInfo>& slots = m_network.party.info.advertisement.slots;
        slots.resize(std::max(slots.size(), slot + 1));
        slots[slot].userID = user;
        slots[slot].status = status;
        slots[slot].teamID = team;
        slots[slot].metaData = "old";
    }

    PartyNetwork m_network;
    MonitorServicesImpl m_services;
};

TEST_F(MonitorServicesPartyTest, HostsThePartySessionForThreeMembers)
{
    struct Case
    {
        bool survival;
        bool accepted;
    };
    const Case cases[] = {{false, true}, {true, true}, {false, false}};
    for (const Case& c : cases)
    {
        m_network.party.hosts.clear();
        m_network.party.accepts = c.accepted;
        EXPECT_EQ(m_services.HostParty(c.survival), c.accepted) << c.survival;
        EXPECT_EQ(m_network.party.hosts, (std::vector<std::tuple<uint64_t, uint32_t, bool>>{
                                             {Net::PartyInterface::kPartyID, 3u, c.survival}}))
            << c.survival;
    }
    // Without a network manager there is nothing to host with: refused, no crash.
    Net::NetworkManager::InstallForTests(nullptr);
    EXPECT_FALSE(m_services.HostParty(false));
}

TEST_F(MonitorServicesPartyTest, SendsTheBytesToEverySeatedSlotKeepingStatusAndTeam)
{
    Seat(0, 10, 3, 1);
    Seat(1, 0, 0, 255);  // open: nobody to send to
    Seat(2, 30, 4, 0);
    const std::vector<uint8_t> bytes = {7, 0, 1, 0, 0, 0, 0, 0};
    m_services.SendToPartyMembers(bytes);
    const std::string sent(bytes.begin(), bytes.end());
    const uint64_t party = Net::PartyInterface::kPartyID;
    EXPECT_EQ(m_network.party.slotChanges,
              (std::vector<HostingParty::SlotChange>{{party, 0, 3, 255, sent},
                                                     {party, 2, 4, 255, sent}}));

    // No party record (no 'PRTY' session), or no network manager: nothing is sent.
    m_network.party.slotChanges.clear();
    m_network.party.exists = false;
    m_services.SendToPartyMembers(bytes);
    EXPECT_TRUE(m_network.party.slotChanges.empty());
    Net::NetworkManager::InstallForTests(nullptr);
    m_services.SendToPartyMembers(bytes);
}

// The matchmaking monitor on the program's services: its host request reaches the party
// service and its host answer puts the party data into the host's own slot.
TEST_F(MonitorServicesPartyTest, MatchmakingMonitorHostsAndPublishesThePartyData)
{
    MonitorServices::SetInstance(&m_services);
    Seat(0, mmtest::kLocalUser, 3, 1);
    {
        WaitForMatchMakingTransition monitor;
        monitor.Poll(1);
        EXPECT_EQ(monitor.GetState(), 1);  // WaitForHostingParty
        ASSERT_EQ(m_network.party.hosts.size(), 1u);
        EXPECT_FALSE(std::get<2>(m_network.party.hosts[0]));
        monitor.OnPartyEvent(Net::PartyEvent(0, true));
        EXPECT_EQ(monitor.GetState(), 2);  // WaitForTransition
    }
    MonitorServices::SetInstance(nullptr);
    const std::vector<uint8_t> data = PartyHostTransition::MakePartyData();
    ASSERT_EQ(m_network.party.slotChanges.size(), 1u);
    EXPECT_EQ(m_network.party.slotChanges[0].metaData, std::string(data.begin(), data.end()));
    PartySearchInfo read;
    ASSERT_TRUE(ReadMemberMetadata(m_network.party.slotChanges[0].metaData, read));
    EXPECT_EQ(read.heroIndex, 0);
    EXPECT_EQ(read.rankValue, 1u);
    EXPECT_EQ(read.maxFrameTimeMS, 0);
}
}  // namespace
