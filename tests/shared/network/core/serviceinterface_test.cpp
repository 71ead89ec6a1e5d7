/*
 * Checks that the plain services turn requests away without keeping them or leaving anything
 * waiting. Requests are handed over by owning pointer: an unsupported one is destroyed within the
 * call and gives no job, which a counting request makes visible. The advertisement and chat
 * services are the exception, as a cache refresh gets a job that completes its entries without
 * data. Some tests use the services directly and others go through the network manager, which is
 * reached globally and is therefore destroyed at the end of each test that creates it.
 */
#include "shared/network/core/serviceinterface.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "shared/network/core/advertisementcaches.h"
#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/core/callmanager.h"
#include "shared/network/core/chatchannelcache.h"
#include "shared/network/core/networkmanagerinternal.h"
#include "shared/network/core/refreshcacheasync.h"
#include "shared/network/internal/interfaces/automatchinternal.h"
#include "shared/network/internal/interfaces/messagechannelcodes.h"
#include "shared/network/internal/interfaces/quickmatchinternal.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"
#include "shared/network/session/messageinternal.h"

namespace
{
// Tells the test when the service destroyed it.
class WatchedRequest : public Net::ServiceRequest
{
public:
    // Keeps a reference to the caller's counter, so the counter has to outlive the request.
    // Several requests may share one counter.
    explicit WatchedRequest(int& destroyed) : m_destroyed(destroyed) {}
    ~WatchedRequest() override { ++m_destroyed; }

private:
    int& m_destroyed;
};

TEST(ServiceSetTest, EveryPositionHoldsABaseThatSupportsNothing)
{
    // BuildServiceSet gives the set to its caller, and the pointer destroys it at the end of the
    // test.
    std::unique_ptr<Net::ServiceInterface> set(Net::BuildServiceSet());
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->CountServices(), Net::ServiceInterface::kServiceCount);
    ASSERT_NE(set->GetCallManager(), nullptr);
    EXPECT_EQ(set->GetCallManager()->GetCallCount(), 0u);
    // The answer must not depend on the argument, so a negative, zero, small and large one are
    // tried.
    for (const int32_t argument : {-1, 0, 1, 2, 1000})
    {
        EXPECT_FALSE(set->ServiceQuery1(argument)) << argument;
        EXPECT_FALSE(set->ServiceQuery2(argument)) << argument;
        set->ServiceOperation1(argument);
    }
    set->ServiceOperation2();
    set->Pump();
    EXPECT_FALSE(set->CheckForStartupInvitation());
    EXPECT_FALSE(set->GetLoginService()->IsConnected());

    // A request handed over with an operation goes at once, with no job.
    int destroyed = 0;
    // The request is moved in, so the test no longer owns it. A null job together with a higher
    // counter shows that the service destroyed it and did not hold on to it.
    EXPECT_EQ(set->GetAutomatchService()->CreateGetAutomatchMapsJob(
                  std::make_unique<WatchedRequest>(destroyed)),
              nullptr);
    EXPECT_EQ(set->GetAccountManagementService()->CreateAccountJob(
                  std::make_unique<WatchedRequest>(destroyed)),
              nullptr);
    // Pointers to member functions let the three news requests share one check.
    for (auto create : {&Net::NewsService::CreateGetTipsJob, &Net::NewsService::CreateGetNewsJob,
                        &Net::NewsService::CreateGetOnlineStatsJob})
    {
        EXPECT_EQ((set->GetNewsService()->*create)(std::make_unique<WatchedRequest>(destroyed)),
                  nullptr);
    }
    // One automatch request, one account request and three news requests make 5; a lower number
    // would mean that one is still held.
    EXPECT_EQ(destroyed, 5);
}

// Account management, automatch and quick match are not supported by the plain services: a
// request starts no job, so nothing runs and no event can follow.
TEST(ServiceSetTest, UnsupportedRequestsStartNoJob)
{
    Net::NetworkManager* manager =
        Net::NetworkManager::Create("AFL2", u"", 19, u"", nullptr, 0, nullptr);
    ASSERT_NE(manager, nullptr);
    // The same manager seen from inside, needed to reach the job driver and the automatch object.
    // It is valid only between Create and Destroy.
    Net::NetworkManagerInternal& internal = *Net::NetworkManagerInternal::Get();
    Net::AccountCreationRequest online;
    online.accountName = u"Sentinel";
    // Gives nothing back to check, so the job list below has to show that it started nothing.
    manager->GetAccountManagementInterface()->CreateAccount(online, {});
    EXPECT_FALSE(internal.GetAutomatch()->RequestMaps());
    EXPECT_FALSE(manager->GetAutomatchInterface()->IsActive());
    EXPECT_FALSE(manager->GetQuickMatchInterface()->IsPolling());
    Net::AsyncJobDriver::JobList jobs;
    // Looked at before the update: a job that finished within one update would be gone afterwards
    // and pass unseen.
    internal.GetJobDriver()->CollectJobs(jobs, nullptr);
    EXPECT_TRUE(jobs.empty());
    manager->Update();
    std::vector<std::string> names;
    manager->GetRunningJobNames(names);
    EXPECT_TRUE(names.empty());
    for (const int32_t argument : {0, 1, 5})
    {
        EXPECT_FALSE(manager->ServiceQuery1(argument));
        EXPECT_FALSE(manager->ServiceQuery2(argument));
    }
    EXPECT_FALSE(manager->CheckForStartupInvitation());
    // Ends the global manager, so the next test's Create does not meet this one.
    Net::NetworkManager::Destroy();
}

// The manager's quick match has its channel; without a party that this machine hosts it leads
// no search: polling hosts and joins nothing until it is stopped.
TEST(ServiceSetTest, QuickMatchWithoutAHostedPartyLeadsNothing)
{
    Net::NetworkManager* manager =
        Net::NetworkManager::Create("AFL2", u"", 19, u"", nullptr, 0, nullptr);
    ASSERT_NE(manager, nullptr);
    Net::NetworkManagerInternal& internal = *Net::NetworkManagerInternal::Get();
    // The channel is there from the manager's creation, before any polling starts.
    EXPECT_TRUE(internal.GetMessage()->HasChannel(Net::kQuickMatchChannel));
    Net::QuickMatchInterface* quickMatch = manager->GetQuickMatchInterface();
    ASSERT_EQ(quickMatch, internal.GetQuickMatch());
    // Match type 6 gets its tuning before polling for that same type begins.
    quickMatch->SetMatchTypeTuning(6, Net::AutomatchTuning(), -1);
    quickMatch->StartPolling(6, 2, {}, {u"alice"});
    EXPECT_TRUE(quickMatch->IsPolling());
    EXPECT_FALSE(quickMatch->IsPartyLeader());
    // Several updates, since a search might start hosting or a job only at a later one.
    for (int i = 0; i < 5; ++i)
    {
        manager->Update();
    }
    EXPECT_FALSE(quickMatch->IsHosting());
    std::vector<std::string> names;
    manager->GetRunningJobNames(names);
    EXPECT_TRUE(names.empty());
    // Polling does not end by itself, even though nothing can come of it without a hosted party.
    quickMatch->StopPolling();
    EXPECT_FALSE(quickMatch->IsPolling());
    Net::NetworkManager::Destroy();
}
// The plain advertisement and chat services answer a refresh with a job that completes the
// entries without data, so no entry waits for an answer that never comes; another kind of
// request gives no job and goes with the call.
TEST(ServiceSetTest, PlainRefreshesCompleteTheirEntriesWithoutData)
{
    // The services are declared before the caches that point to them, so they are destroyed after
    // them.
    Net::AdvertisementService advertisements;
    Net::ChatService chat;
    Net::AdvertisementCache advertisementCache(&advertisements, nullptr);
    Net::ChatChannelCache chatCache(&chat, nullptr);
    // The casts give both caches one common type, without which the list could not be formed.
    for (Net::Cache* cache :
         {static_cast<Net::Cache*>(&advertisementCache), static_cast<Net::Cache*>(&chatCache)})
    {
        SCOPED_TRACE(cache->GetName());
        Net::CacheEntry* entry = cache->Find(0);
        ASSERT_NE(entry, nullptr);
        // Looking up a key that is not cached makes an entry which waits for its fetch. The
        // pointer is used again after the two steps below, so the entry has to survive them.
        EXPECT_TRUE(entry->IsPending());
        cache->Process();  // starts the refresh
        cache->Process();  // runs it
        EXPECT_FALSE(entry->IsPending());
        // Completing without data is recorded as a failed fetch, which ends the waiting without
        // claiming that an empty answer is valid.
        EXPECT_EQ(entry->GetState(), Net::kCacheStateFailed);
    }

    struct Case
    {
        Net::OwnedJob job;
        const char* name;
        const char* description;
    };
    // An empty key map will do here, since only the kind of job and its texts are checked and the
    // jobs are never run.
    Case cases[] = {
        {advertisements.Create_FindAdvertisementsAsync(
             std::make_unique<Net::CacheFetchRequest>(advertisementCache, Net::CacheKeyMap{})),
         "GetAdvertisementsAsync", "Net::AdvertisementService::Create_FindAdvertisementsAsync"},
        {chat.CreateChatChannelsAsync(
             std::make_unique<Net::CacheFetchRequest>(chatCache, Net::CacheKeyMap{})),
         "GetChatChannelsAsync", "Net::ChatService::CreateChatChannelsAsync"},
    };
    for (Case& c : cases)
    {
        // The cast gives null for a missing job as well as for one of another type, so this one
        // check covers both.
        const auto* refresh = dynamic_cast<Net::RefreshCacheAsync*>(c.job.get());
        ASSERT_NE(refresh, nullptr) << c.name;
        EXPECT_EQ(refresh->GetName(), c.name);
        EXPECT_EQ(refresh->GetDescription(), c.description);
    }
    // A request that is not a cache fetch names no entries to complete, so no job is made for it
    // and it is destroyed within the call.
    int destroyed = 0;
    EXPECT_EQ(
        advertisements.Create_FindAdvertisementsAsync(std::make_unique<WatchedRequest>(destroyed)),
        nullptr);
    EXPECT_EQ(chat.CreateChatChannelsAsync(std::make_unique<WatchedRequest>(destroyed)), nullptr);
    EXPECT_EQ(destroyed, 2);
}
}  // namespace
