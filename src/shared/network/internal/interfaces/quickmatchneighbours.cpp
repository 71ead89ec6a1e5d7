/*
 * Gives the quick match its access to the party, match, advertisement, job and account objects
 * that the network manager owns or hands out. Apart from the clock, the methods look their object
 * up afresh through the manager and keep no pointer between calls; when the manager or that object
 * is absent they answer null, false or an empty result, or do nothing. Party messages and party
 * sender checks also need the lookup function installed through SetPartySessionLookup, which turns
 * the first party's id into a session. Until it is installed, those sends are dropped and those
 * checks answer false.
 */
#include "shared/network/internal/interfaces/quickmatchneighbours.h"

#include <cstdio>
#include <ctime>

#include "engine/base/stringhelpers.h"
#include "shared/network/core/advertisementinternal.h"
#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/core/networkmanagerinternal.h"
#include "shared/network/internal/interfaces/accountinterface.h"
#include "shared/network/internal/interfaces/matchinterface.h"
#include "shared/network/internal/interfaces/messagechannelcodes.h"
#include "shared/network/internal/interfaces/party/partymemberinfo.h"
#include "shared/network/internal/interfaces/party/partystationinfo.h"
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

// Plain shared state without a lock, so it must be set and read on one thread; null means no party
// session can be found.
PartySessionLookup g_partySessionLookup = nullptr;

// The first party's session; false when it has none.
bool FirstPartySession(const QuickMatchNeighbours& neighbours, PartySessionView& out)
{
    // The reset keeps a caller's old view from surviving a lookup that fails before writing
    // anything.
    out = PartySessionView();
    const uint64_t partyID = neighbours.FirstPartyID();
    // The order matters: the lookup is called only with a real party id and once installed. A true
    // answer guarantees a non-null link, which the callers dereference without checking again;
    // `session` carries no such guarantee.
    return partyID != PartyInterface::kInvalidID && g_partySessionLookup != nullptr &&
           g_partySessionLookup(partyID, out) && out.link != nullptr;
}
}  // namespace

void SetPartySessionLookup(PartySessionLookup lookup)
{
    g_partySessionLookup = lookup;
}

// The party

uint64_t QuickMatchNeighbours::FirstPartyID() const
{
    std::vector<uint64_t> ids;
    if (const PartyInterface* party = Party())
    {
        party->GetPartyIDs(ids);
    }
    // A missing party object and an empty party list look the same to the caller: both leave `ids`
    // empty and give kInvalidID. Otherwise the front is the oldest party, since the ids come in
    // order of creation.
    return ids.empty() ? PartyInterface::kInvalidID : ids.front();
}

bool QuickMatchNeighbours::IsPartyHost() const
{
    const PartyInterface* party = Party();
    // Without a party this asks about kInvalidID, which the party object answers with false, so a
    // lone player is not reported as a host here.
    return party != nullptr && party->IsHost(FirstPartyID());
}

void QuickMatchNeighbours::GetPartyMemberIDs(std::vector<uint64_t>& out) const
{
    // Cleared before any early return, so a failed member query leaves an empty list rather than
    // the previous one.
    out.clear();
    std::vector<PartyMemberInfo> members;
    PartyInterface* party = Party();
    if (party == nullptr || !party->GetMembers(FirstPartyID(), members))
    {
        return;
    }
    for (const PartyMemberInfo& member : members)
    {
        out.push_back(member.userID);
    }
}

void QuickMatchNeighbours::SetPartyJoinable(bool joinable)
{
    if (PartyInterface* party = Party())
    {
        party->SetJoinable(FirstPartyID(), joinable);
    }
}

void QuickMatchNeighbours::SendToParty(const std::vector<uint8_t>& message)
{
    PartySessionView view;
    MessageInternal* messages = Messages();
    if (messages != nullptr && FirstPartySession(*this, view))
    {
        messages->SendDataToAll(view.link, kQuickMatchChannel, message);
    }
}

void QuickMatchNeighbours::SendToPartyHost(const std::vector<uint8_t>& message)
{
    PartySessionView view;
    MessageInternal* messages = Messages();
    // The session test must come before GetHostPeerId, because only its success makes `view.link`
    // usable. A host id of 0 means no host is known, and the message is dropped.
    if (messages != nullptr && FirstPartySession(*this, view) && view.link->GetHostPeerId() != 0)
    {
        messages->SendDataToPeer(view.link, kQuickMatchChannel, message,
                                 view.link->GetHostPeerId());
    }
}

// `hostText` is filled whatever the answer, so a trace can also name the expected host when a
// sender is turned down. Host 0x1A2B on machine "DEN" gives "1A2B DEN"; without a station record
// it is just "1A2B", and without a session "none".
bool QuickMatchNeighbours::IsPartyHostStation(uint64_t sender, const void* origin,
                                              std::string& hostText) const
{
    PartySessionView view;
    if (!FirstPartySession(*this, view))
    {
        hostText = "none";
        return false;
    }
    const uint64_t host = view.link->GetHostPeerId();
    // A 64-bit id takes at most 16 hex digits plus the terminator, so 32 characters cannot
    // truncate it.
    char text[32];
    std::snprintf(text, sizeof(text), "%llX", static_cast<unsigned long long>(host));
    hostText = text;
    PartyStationInfo station;
    PartyInterface* party = Party();
    if (party != nullptr && party->GetStation(FirstPartyID(), host, station))
    {
        hostText += " " + ast::WideToUtf8String(station.machineName);
    }
    // The first test stops a sender of 0 from matching a session whose host is still unknown. The
    // origin must be the party's own session, as a matching id on another session is not enough.
    return host != 0 && sender == host && origin == view.session;
}

bool QuickMatchNeighbours::IsPartyStation(uint64_t sender, const void* origin) const
{
    PartySessionView view;
    PartyStationInfo station;
    PartyInterface* party = Party();
    // `station` is only there to receive the record; what counts is whether GetStation finds one
    // for the sender.
    return sender != 0 && FirstPartySession(*this, view) && origin == view.session &&
           party != nullptr && party->GetStation(FirstPartyID(), sender, station);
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
    // A host id of 0 is ruled out first, otherwise a sender of 0 would pass as host while the
    // session has none.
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
    // Pending keys count as well as the running job, so a requested refresh is seen as running
    // even when no job of that name is active.
    return !cache.GetPendingKeys().empty() || cache.IsJobRunning("GetAdvertisementsAsync", nullptr);
}

void QuickMatchNeighbours::RefreshSearch(uint32_t matchTypeID)
{
    if (AdvertisementInternal* advertisement = Advertisement())
    {
        advertisement->GetAdvertisementCache().ForceRefresh(matchTypeID);
    }
}

// False always comes with an empty `out`. True with an empty list is a different answer: the entry
// is valid and simply holds no advertisements.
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
    // The find may give null, so that is tested before the state; an entry in any other state than
    // valid is not handed out.
    if (entry == nullptr || entry->GetState() != kCacheStateValid)
    {
        return false;
    }
    // Copied, because the entry belongs to the cache and the caller's list must not change with
    // it.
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

// The caller must not touch `job` after this call, since it may already be deleted.
void QuickMatchNeighbours::AddJob(AsyncJob* job)
{
    NetworkManagerInternal* manager = Manager();
    AsyncJobDriver* jobs = manager != nullptr ? manager->GetJobDriver() : nullptr;
    if (jobs == nullptr)
    {
        // Deleting here keeps the ownership promise when no driver exists. It needs the full
        // AsyncJob type, which this class's header only forward-declares.
        delete job;
        return;
    }
    jobs->AddJob(job);
}

// The local machine

bool AutomatchScoringTraced()
{
    NetworkManagerInternal* manager = Manager();
    std::string value;
    // Only GetOption's answer counts; the text it puts in `value` is ignored.
    return manager != nullptr && manager->GetOption("trace_automatch_scoring", value);
}

bool QuickMatchNeighbours::TraceAutomatchScoring() const
{
    return AutomatchScoringTraced();
}

bool QuickMatchNeighbours::GetLocalUserID(uint64_t& out) const
{
    NetworkManagerInternal* manager = Manager();
    const AccountInterface* account = manager != nullptr ? manager->GetAccountInterface() : nullptr;
    // When the manager or account object is missing, `out` is left as it was, so callers must test
    // the result before using it.
    return account != nullptr && account->GetLocalUserID(0, out);
}

void QuickMatchNeighbours::GetModIdentity(StringTriple& out) const
{
    // Reset first, so that without an advertisement object the caller gets a cleared record
    // instead of its old contents.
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
