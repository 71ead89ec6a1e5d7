// The party object as the network manager builds it: through the installed factory with the
// program's party and its channel, else the stand-in that keeps no party.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/core/networkmanagerinternal.h"
#include "shared/network/core/partyfactory.h"
#include "shared/network/internal/interfaces/messagechannelcodes.h"
#include "shared/network/internal/interfaces/party/partyinternal.h"
#include "support/tracecapture.h"

namespace
{
// Creates a network manager with and without an installed party factory and checks which party
// object it then offers. With the factory, the manager has a real party with one party ID, a
// message channel and a service job; without it, callers still get an interface, but one that
// keeps nothing. The factory must be installed before the manager is created. Both are global, so
// the fixture's destructor resets them between tests.
Net::NetworkManager* CreateManager()
{
    return Net::NetworkManager::Create("AFL2", u"Ashfall II", 19, u"", nullptr, 0, nullptr);
}

class PartyManagerTest : public ::testing::Test
{
protected:
    // Clearing the factory keeps the next test from inheriting it. The first test has already
    // destroyed its manager, so Destroy then runs a second time.
    ~PartyManagerTest() override
    {
        Net::NetworkManager::Destroy();
        Net::SetPartyFactory(nullptr);
    }
    // Needs a living manager, as it reads the names from that manager's service driver.
    static std::vector<std::string> ServiceJobs()
    {
        Net::AsyncJobDriver::JobList jobs;
        Net::NetworkManagerInternal::Get()->GetServiceDriver()->CollectJobs(jobs, nullptr);
        std::vector<std::string> names;
        for (const auto& entry : jobs)
        {
            names.push_back(entry.job->GetName());
        }
        return names;
    }
};

TEST_F(PartyManagerTest, TheInstalledPartyHasTheProgramsPartyAndItsChannel)
{
    Net::PartyInternal::Install();
    // Opened before the manager is created, or the line traced at construction would be missed.
    testsupport::TraceCapture trace("PartyInternal: ");
    ASSERT_NE(CreateManager(), nullptr);
    Net::NetworkManagerInternal& manager = *Net::NetworkManagerInternal::Get();
    ASSERT_NE(manager.GetParty(), nullptr);
    EXPECT_EQ(manager.GetPartyInterface(), manager.GetParty());
    std::vector<uint64_t> ids;
    manager.GetPartyInterface()->GetPartyIDs(ids);
    EXPECT_EQ(ids, (std::vector<uint64_t>{0x50525459}));
    EXPECT_TRUE(manager.GetMessage()->HasChannel(Net::kPartyChannel));
    EXPECT_EQ(manager.GetMessage()->GetSendMode(Net::kPartyChannel), 0);
    const std::vector<std::string> jobs = ServiceJobs();
    EXPECT_EQ(std::count(jobs.begin(), jobs.end(), "PartyInternal"), 1);
    // Without a session manager that makes sessions the party stays idle.
    EXPECT_TRUE(manager.GetPartyInterface()->AllPartiesIdle());
    manager.Update();
    // Destroyed inside the test because the capture is a local: the fixture's destructor would run
    // after it is gone and the closing line would be lost.
    Net::NetworkManager::Destroy();
    EXPECT_EQ(trace.Lines(), (std::vector<std::string>{"PartyInternal: Instantiating",
                                                       "PartyInternal: Fade to black"}));
}

TEST_F(PartyManagerTest, WithoutAFactoryTheStandInKeepsNoParty)
{
    ASSERT_NE(CreateManager(), nullptr);
    Net::NetworkManagerInternal& manager = *Net::NetworkManagerInternal::Get();
    EXPECT_EQ(manager.GetParty(), nullptr);
    Net::PartyInterface* party = manager.GetPartyInterface();
    ASSERT_NE(party, nullptr);
    party->CreateParty(5);
    // Starts with an entry so that an empty result proves the call clears the list.
    std::vector<uint64_t> ids = {1};
    party->GetPartyIDs(ids);
    EXPECT_TRUE(ids.empty());
    EXPECT_FALSE(party->HostParty(5, 4, false));
    EXPECT_TRUE(party->AllPartiesIdle());
    EXPECT_FALSE(manager.GetMessage()->HasChannel(Net::kPartyChannel));
    const std::vector<std::string> jobs = ServiceJobs();
    EXPECT_EQ(std::count(jobs.begin(), jobs.end(), "PartyInternal"), 1);
}
}  // namespace
