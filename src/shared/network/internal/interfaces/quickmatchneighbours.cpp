#include "shared/network/internal/interfaces/quickmatchneighbours.h"

#include <ctime>

#include "shared/network/core/advertisementinternal.h"
#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/core/networkmanagerinternal.h"
#include "shared/network/internal/interfaces/accountinterface.h"
#include "shared/network/internal/interfaces/matchinterface.h"
#include "shared/network/internal/interfaces/messagechannelcodes.h"
#include "shared/network/internal/interfaces/stringtriple.h"
#include "shared/network/session/messageinternal.h"

namespace Net
{
namespace
{
NetworkManagerInternal* Manager()
{
    return NetworkManagerInternal::Get();
}

AdvertisementInternal* Advertisement()
{
    NetworkManagerInternal* manager = Manager();
    return manager != nullptr ? manager->GetAdvertisement() : nullptr;
}

MessageInternal* Messages()
{
    NetworkManagerInternal* manager = Manager();
    return manager != nullptr ? manager->GetMessage() : nullptr;
}

PartyInterface* Party()
{
    NetworkManagerInternal* manager = Manager();
    return manager != nullptr ? manager->GetPartyInterface() : nullptr;
}
}  // namespace

// The party

uint64_t QuickMatchNeighbours::FirstPartyID() const
{
    std::vector<uint64_t> ids;
    if (PartyInterface* party = Party())
    {
        party->GetParties(ids);
    }
    return ids.empty() ? ~uint64_t{0} : ids.front();
}

bool QuickMatchNeighbours::IsPartyHost() const
{
    return false;
}

void QuickMatchNeighbours::GetPartyMemberIDs(std::vector<uint64_t>& out) const
{
    out.clear();
}

void QuickMatchNeighbours::SetPartyJoinable(bool) {}

void QuickMatchNeighbours::SendToParty(const std::vector<uint8_t>&) {}

void QuickMatchNeighbours::SendToPartyHost(const std::vector<uint8_t>&) {}

bool QuickMatchNeighbours::IsPartyHostStation(uint64_t, const void*, std::string& hostText) const
{
    hostText = "none";
    return false;
}

// The match

MatchInterface* QuickMatchNeighbours::GetMatch() const
{
    NetworkManagerInternal* manager = Manager();
    return manager != nullptr ? manager->GetMatchInterface() : nullptr;
}

void QuickMatchNeighbours::SendToMatch(const std::vector<uint8_t>& message)
{
    if (MessageInternal* messages = Messages())
    {
        messages->SendDataToAll(messages->GetMatchSession(), kQuickMatchChannel, message);
    }
}

bool QuickMatchNeighbours::IsMatchHostStation(uint64_t sender, const void*) const
{
    const MessageInternal* messages = Messages();
    const MessageSession* session = messages != nullptr ? messages->GetMatchSession() : nullptr;
    return session != nullptr && session->GetHostPeerId() != 0 &&
           session->GetHostPeerId() == sender;
}

// The advertisement object

void QuickMatchNeighbours::HostQuickMatch(const std::u16string& mapName, uint32_t matchTypeID,
                                          const std::u16string& joinKey,
                                          const std::vector<uint64_t>& memberIDs)
{
    if (AdvertisementInternal* advertisement = Advertisement())
    {
        advertisement->HostQuickMatch(mapName, matchTypeID, joinKey, memberIDs);
    }
}

void QuickMatchNeighbours::JoinQuickMatch(const AdvertisementInfo& advertisementInfo,
                                          const std::u16string& joinKey,
                                          const std::vector<uint64_t>& memberIDs)
{
    if (AdvertisementInternal* advertisement = Advertisement())
    {
        advertisement->JoinWithGroup(advertisementInfo, joinKey, memberIDs);
    }
}

bool QuickMatchNeighbours::IsSearchRunning() const
{
    AdvertisementInternal* advertisement = Advertisement();
    if (advertisement == nullptr)
    {
        return false;
    }
    const AdvertisementCache& cache = advertisement->GetAdvertisementCache();
    return !cache.GetPendingKeys().empty() || cache.IsJobRunning("GetAdvertisementsAsync", nullptr);
}

void QuickMatchNeighbours::RefreshSearch(uint32_t matchTypeID)
{
    if (AdvertisementInternal* advertisement = Advertisement())
    {
        advertisement->GetAdvertisementCache().ForceRefresh(matchTypeID);
    }
}

bool QuickMatchNeighbours::GetSearchResult(uint32_t matchTypeID,
                                           std::vector<AdvertisementInfo>& out) const
{
    out.clear();
    AdvertisementInternal* advertisement = Advertisement();
    if (advertisement == nullptr)
    {
        return false;
    }
    AdvertisementCache& cache = advertisement->GetAdvertisementCache();
    const auto* entry = static_cast<const AdvertisementCache::Entry*>(
        Cache::UInt64MapFind(cache.GetEntries(), matchTypeID));
    if (entry == nullptr || entry->GetState() != kCacheStateValid)
    {
        return false;
    }
    out = entry->advertisements;
    return true;
}

// The job driver

bool QuickMatchNeighbours::IsJobRunning(const char* name) const
{
    NetworkManagerInternal* manager = Manager();
    const AsyncJobDriver* jobs = manager != nullptr ? manager->GetJobDriver() : nullptr;
    return jobs != nullptr && jobs->IsJobRunning(name, nullptr);
}

void QuickMatchNeighbours::AddJob(AsyncJob* job)
{
    NetworkManagerInternal* manager = Manager();
    AsyncJobDriver* jobs = manager != nullptr ? manager->GetJobDriver() : nullptr;
    if (jobs == nullptr)
    {
        delete job;
        return;
    }
    jobs->AddJob(job);
}

// The local machine

bool QuickMatchNeighbours::TraceAutomatchScoring() const
{
    NetworkManagerInternal* manager = Manager();
    std::string value;
    return manager != nullptr && manager->GetOption("trace_automatch_scoring", value);
}

bool QuickMatchNeighbours::GetLocalUserID(uint64_t& out) const
{
    NetworkManagerInternal* manager = Manager();
    const AccountInterface* account = manager != nullptr ? manager->GetAccountInterface() : nullptr;
    return account != nullptr && account->GetLocalUserID(0, out);
}

void QuickMatchNeighbours::GetModIdentity(StringTriple& out) const
{
    out.Reset();
    if (const AdvertisementInternal* advertisement = Advertisement())
    {
        advertisement->GetCompatibilityInfo(out);
    }
}

uint64_t QuickMatchNeighbours::Now() const
{
    return static_cast<uint64_t>(std::time(nullptr));
}

StatsInterface* QuickMatchNeighbours::GetStats() const
{
    NetworkManagerInternal* manager = Manager();
    return manager != nullptr ? manager->GetStatsInterface() : nullptr;
}
}  // namespace Net
