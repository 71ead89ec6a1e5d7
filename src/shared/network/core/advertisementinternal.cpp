/*
 * Keeps the lists of online and local-network matches, starts and cancels join and host jobs,
 * works out slot pings and takes events from the match's session. The online list comes from the
 * advertisement cache; the local-network one is built from m_localNetwork, which OnSessionFound
 * fills and ExpireLocalNetworkList thins out. Process drives the recurring part: it publishes
 * changes of the hosted lobby, drops old local-network answers and then drains the session's
 * events. Joining and hosting only put a job into m_jobs. The job pool, the account, the match
 * core and the two matchmaking objects may be null, which is tested before they are used.
 */
#include "shared/network/core/advertisementinternal.h"

#include "engine/base/stringhelpers.h"
#include "engine/debug/fatal.h"
#include "engine/debug/trace.h"
#include "shared/assist/messagebuffer.h"
#include "shared/network/core/advertisementevents.h"
#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/core/hostasync.h"
#include "shared/network/core/joinasync.h"
#include "shared/network/core/listener.h"
#include "shared/network/core/matchcontrol.h"
#include "shared/network/core/networkclock.h"
#include "shared/network/core/onlineadvertisementjobs.h"
#include "shared/network/core/serviceinterface.h"
#include "shared/network/internal/interfaces/accountinterface.h"
#include "shared/network/internal/interfaces/automatchinternal.h"
#include "shared/network/internal/interfaces/matchinfo.h"
#include "shared/network/internal/interfaces/quickmatchinternal.h"

namespace Net
{
namespace
{
// The largest uint16_t stands for a ping that failed; a slot ping of 0, by contrast, means that
// none is known.
constexpr uint16_t kUnreachable = 0xFFFF;
constexpr uint16_t kLocalNetworkPing = 5;
// A local-network answer is dropped this many whole seconds after it arrived.
constexpr int64_t kLocalNetworkLifetimeSeconds = 10;
// A slot's ping read from the session is kept this long.
constexpr int64_t kSessionPingSeconds = 2;
// A listing stops queuing pings once this many are waiting.
constexpr int32_t kListingPingLimit = 5;

// The description the host calls start from (match type id 0).
MatchInfo HostedMatch(uint32_t serviceType, const std::u16string& sessionName,
                      const std::u16string& mapName, uint32_t maxPlayerCount, int32_t matchType)
{
    // Privacy, password and rank stay at their defaults; the host calls set what they need on top.
    MatchInfo match;
    match.serviceType = serviceType;
    match.sessionName = sessionName;
    match.mapName = mapName;
    match.maxPlayerCount = maxPlayerCount;
    match.matchType = matchType;
    match.matchTypeID = 0;
    return match;
}
}  // namespace

// The caches get `this` before the object is complete, which works because their constructors only
// store the pointer. Starting m_lastUpdateSeconds at the present second makes UpdateLobbyData wait
// for the clock to move on before its first job.
AdvertisementInternal::AdvertisementInternal(AdvertisementService* service)
    : AsyncJob("AdvertisementInternal"),
      m_service(service),
      m_advertisements(service, this),
      m_pings(service, this),
      m_lastUpdateSeconds(NetworkClock::CalendarNow())
{
}

AdvertisementInternal::~AdvertisementInternal() = default;

void AdvertisementInternal::DispatchEvent(const Event& event) const
{
    if (m_sink)
    {
        m_sink(event);
        return;
    }
    ListenerRegistry::Dispatch(event);
}

bool AdvertisementInternal::IsProfileSelected() const
{
    return m_account != nullptr && m_account->IsProfileSelected(0);
}

// False without an account or when the account has no user id to give, so the zero that `local`
// starts with is not compared then.
bool AdvertisementInternal::IsLocalUser(uint64_t userID) const
{
    uint64_t local = 0;
    return m_account != nullptr && m_account->GetLocalUserID(0, local) && local == userID;
}

bool AdvertisementInternal::IsAutomatchActive() const
{
    return m_automatch != nullptr && m_automatch->IsActive();
}

bool AdvertisementInternal::IsQuickMatchActive() const
{
    return m_quickMatch != nullptr && m_quickMatch->IsPolling();
}

bool AdvertisementInternal::IsQuickMatchPartyLeader() const
{
    return m_quickMatch != nullptr && m_quickMatch->IsPartyLeader();
}

void AdvertisementInternal::OnJoinComplete(const AdvertisementInfo& advertisement, bool succeeded)
{
    if (m_automatch != nullptr)
    {
        m_automatch->OnJoinComplete(advertisement, succeeded);
    }
    if (m_quickMatch != nullptr)
    {
        m_quickMatch->OnJoinComplete(advertisement, succeeded);
    }
}

void AdvertisementInternal::OnHostComplete(bool succeeded)
{
    if (m_automatch != nullptr)
    {
        m_automatch->OnHostComplete(succeeded);
    }
    if (m_quickMatch != nullptr)
    {
        m_quickMatch->OnHostComplete(succeeded);
    }
}

// The lists

bool AdvertisementInternal::GetAdvertisements(int32_t listKind, std::vector<AdvertisementInfo>& out)
{
    // The local-network list needs no selected profile, so it is answered before that test.
    if (listKind == kListLocalNetwork)
    {
        BuildLocalNetworkList(out);
        return true;
    }
    if (listKind != kListOnline)
    {
        return true;
    }
    if (!IsProfileSelected())
    {
        return false;
    }
    const AdvertisementCache::Entry* entry = m_advertisements.Find();
    out.clear();
    // Without an entry the list is empty and the answer is still true; for the online list, false
    // means that no profile is selected.
    if (entry != nullptr)
    {
        m_advertisements.BuildList(*entry, out);
    }
    RequestListingPings(out);
    return true;
}

// The online list is searched first and so wins when both hold the id. With no profile selected it
// stays empty and the search goes on to the local network. The lists are built anew for each
// search, and building the online one may also ask for pings, so this is more than a plain
// look-up.
bool AdvertisementInternal::FindAdvertisement(uint64_t matchID, AdvertisementInfo& out)
{
    for (const int32_t kind : {kListOnline, kListLocalNetwork})
    {
        std::vector<AdvertisementInfo> list;
        GetAdvertisements(kind, list);
        for (const AdvertisementInfo& info : list)
        {
            if (info.matchID == matchID)
            {
                out = info;
                return true;
            }
        }
    }
    return false;
}

void AdvertisementInternal::RefreshAdvertisements()
{
    if (IsProfileSelected())
    {
        m_advertisements.ForceRefresh(0);
    }
}

void AdvertisementInternal::ClearAdvertisements()
{
    if (!IsProfileSelected())
    {
        return;
    }
    // The entry is emptied, not removed, and stays in the cache. With no entry there is nothing to
    // change, so no event is sent.
    auto* entry = static_cast<AdvertisementCache::Entry*>(
        Cache::UInt64MapFind(m_advertisements.GetEntries(), 0));
    if (entry == nullptr)
    {
        return;
    }
    entry->advertisements.clear();
    DispatchEvent(GetAdvertisementsEvent(GetAdvertisementsEvent::kListOnline, {}));
}

// Joining

void AdvertisementInternal::Join(const AdvertisementInfo& advertisement)
{
    StartJoin(advertisement, false, u"", {}, false);
}

void AdvertisementInternal::JoinWithPassword(const AdvertisementInfo& advertisement,
                                             const std::u16string& password)
{
    StartJoin(advertisement, true, password, {}, false);
}

void AdvertisementInternal::JoinByInvitation(const AdvertisementInfo& advertisement)
{
    StartJoin(advertisement, false, u"", {}, true);
}

void AdvertisementInternal::JoinWithGroup(const AdvertisementInfo& advertisement,
                                          const std::u16string& password,
                                          const std::vector<uint64_t>& groupUserIDs)
{
    // Here an empty password means none, while JoinWithPassword counts even an empty one as given.
    StartJoin(advertisement, !password.empty(), password, groupUserIDs, false);
}

void AdvertisementInternal::StartJoin(const AdvertisementInfo& advertisement, bool hasPassword,
                                      const std::u16string& password,
                                      std::vector<uint64_t> groupUserIDs, bool byInvitation)
{
    // Zeroed so that a number left from an earlier match cannot hold back the next one's updates:
    // with 7 left over, UpdateLobbyData would skip changes 1 to 7.
    m_publishedChangeNumber = 0;
    if (m_jobs == nullptr)
    {
        return;
    }
    // A job the pool has no room for adds nothing; no event follows.
    m_jobs->AddJob(new JoinAsync(*this, advertisement, hasPassword, password,
                                 std::move(groupUserIDs), byInvitation));
}

void AdvertisementInternal::CancelJoin()
{
    if (m_jobs == nullptr)
    {
        return;
    }
    AsyncJobDriver::JobList joins;
    m_jobs->CollectJobs(joins, JoinAsync::kJobName);
    for (const AsyncJobDriver::JobEntry& entry : joins)
    {
        static_cast<JoinAsync*>(entry.job)->Cancel();
        // The platform's lobby entries stop writing into the join job, which goes at its next
        // step, and leave a lobby they entered for nobody.
        AsyncJobDriver::JobList entries;
        m_jobs->CollectJobs(entries, OnlineJoinAsync::kName);
        for (const AsyncJobDriver::JobEntry& lobbyEntry : entries)
        {
            static_cast<OnlineJoinAsync*>(lobbyEntry.job)->Cancel();
        }
    }
}

void AdvertisementInternal::SetJoinOperationInfo(const SessionReason& reason)
{
    if (m_jobs == nullptr)
    {
        return;
    }
    AsyncJobDriver::JobList joins;
    m_jobs->CollectJobs(joins, JoinAsync::kJobName);
    for (const AsyncJobDriver::JobEntry& entry : joins)
    {
        dbTracef("JoinAsync - got operation info %d:%s", reason.code, reason.text.c_str());
        static_cast<JoinAsync*>(entry.job)->SetOperationInfo(reason);
    }
}

bool AdvertisementInternal::IsJoinRunning() const
{
    return IsJobRunning(JoinAsync::kJobName);
}

bool AdvertisementInternal::IsJobRunning(const char* name, const AsyncJob* except) const
{
    return m_jobs != nullptr && m_jobs->IsJobRunning(name, except);
}

void AdvertisementInternal::ResetSession(SessionControl& session)
{
    session.Reset({999, "AdvertisementInternal::ResetSession()"});
}

// Hosting

void AdvertisementInternal::Host(uint32_t serviceType, const std::u16string& sessionName,
                                 const std::u16string& mapName, uint32_t maxPlayerCount,
                                 int32_t matchType, const std::vector<uint64_t>& groupUserIDs)
{
    MatchInfo match = HostedMatch(serviceType, sessionName, mapName, maxPlayerCount, matchType);
    StartHost(match, groupUserIDs);
}

void AdvertisementInternal::HostPrivate(uint32_t serviceType, const std::u16string& sessionName,
                                        const std::u16string& mapName, uint32_t maxPlayerCount,
                                        int32_t matchType)
{
    MatchInfo match = HostedMatch(serviceType, sessionName, mapName, maxPlayerCount, matchType);
    match.isPrivate = true;
    StartHost(match, {});
}

void AdvertisementInternal::HostWithPassword(uint32_t serviceType,
                                             const std::u16string& sessionName,
                                             const std::u16string& mapName, uint32_t maxPlayerCount,
                                             int32_t matchType, const std::u16string& password)
{
    MatchInfo match = HostedMatch(serviceType, sessionName, mapName, maxPlayerCount, matchType);
    match.password = password;
    // Asked for a password even when it is empty.
    match.hasPassword = true;
    StartHost(match, {});
}

void AdvertisementInternal::HostQuickMatch(const std::u16string& mapName, uint32_t matchTypeID,
                                           const std::u16string& password,
                                           const std::vector<uint64_t>& groupUserIDs)
{
    MatchInfo match;
    match.serviceType = AdvertisementInfo::kServiceLobby;
    match.sessionName = u"QM";
    match.mapName = mapName;
    match.maxPlayerCount = 8;
    match.password = password;
    match.hasPassword = true;
    match.isRanked = true;
    match.matchTypeID = matchTypeID;
    StartHost(match, groupUserIDs);
}

// The common end of the host calls. It fills in the host and the compatibility, so the callers
// leave them alone; without a profile, hostUserID keeps its default.
void AdvertisementInternal::StartHost(MatchInfo& match, std::vector<uint64_t> groupUserIDs)
{
    ProfileInfo profile;
    if (m_account != nullptr && m_account->GetProfileInfo(0, profile))
    {
        match.hostUserID = profile.userID;
    }
    match.compatibility = m_compatibility;
    m_publishedChangeNumber = 0;
    if (m_jobs == nullptr)
    {
        return;
    }
    m_jobs->AddJob(new HostAsync(*this, match, std::move(groupUserIDs)));
}

bool AdvertisementInternal::IsHostRunning() const
{
    return IsJobRunning(HostAsync::kJobName);
}

// Pings

void AdvertisementInternal::RefreshSlotPings(AdvertisementInfo& info) const
{
    if (info.hostUserID == 0)
    {
        dbTracef("Invalid hostUserID for ad name=%s version=%d",
                 ast::WideToUtf8String(info.sessionName).c_str(),
                 static_cast<int32_t>(info.version));
    }
    // Zero stays when the host has no finished ping. Both zero and kUnreachable rule out the
    // estimate further down.
    uint16_t hostPing = 0;
    // The map is read directly, as PingCache::Find is not const and this method is.
    if (const auto* host = static_cast<const PingCache::Entry*>(
            Cache::UInt64MapFind(m_pings.GetEntries(), info.hostUserID)))
    {
        if (host->GetState() == kCacheStateValid)
        {
            hostPing = static_cast<uint16_t>(host->ping);
        }
        else if (host->GetState() == kCacheStateFailed)
        {
            hostPing = kUnreachable;
        }
    }
    const int64_t now = NetworkClock::CalendarNow();
    for (MatchSlotInfo& slot : info.slots)
    {
        // Saved before the reset, because a session ping that is still young is put back below.
        const uint16_t oldPing = slot.currentPingMS;
        slot.currentPingMS = 0;
        slot.pingEstimated = false;
        if (slot.userID == 0 || IsLocalUser(slot.userID))
        {
            continue;
        }
        uint16_t sessionPing = 0;
        if (SessionPingOfPlayer(slot.userID, sessionPing))
        {
            // For a player in the current session the session's ping wins over the cache. With
            // pingTime 100 the old value holds at 101, and a new one is taken from 102 on; only
            // then does pingTime move.
            if (now - slot.pingTime < kSessionPingSeconds)
            {
                slot.currentPingMS = oldPing;
            }
            else
            {
                slot.pingTime = now;
                slot.currentPingMS = sessionPing;
            }
            continue;
        }
        if (info.serviceType == AdvertisementInfo::kServiceLocalNetwork)
        {
            // A starting value: a valid or failed cache entry below still replaces it.
            slot.currentPingMS = kLocalNetworkPing;
        }
        const auto* entry = static_cast<const PingCache::Entry*>(
            Cache::UInt64MapFind(m_pings.GetEntries(), slot.userID));
        if (entry == nullptr)
        {
            continue;
        }
        if (entry->GetState() == kCacheStateValid)
        {
            // Pings are stored signed and read unsigned, so a stored -1 comes out as 65535, which
            // is kUnreachable, and can still lead to the estimate below.
            slot.currentPingMS = static_cast<uint16_t>(entry->ping);
            slot.pingTime = now;
            slot.pingEstimated = false;
        }
        else if (entry->GetState() == kCacheStateFailed)
        {
            slot.currentPingMS = kUnreachable;
            slot.pingTime = 0;
        }
        // A player who cannot be reached is estimated by way of the host when both legs are known:
        // 40 to the host and 35 between host and player give 75. The host's own slot is left out,
        // since hostPing already covers it. Slots without a ping entry were passed over earlier
        // and get no estimate.
        if (slot.currentPingMS == kUnreachable && hostPing != 0 && hostPing != kUnreachable &&
            slot.pingToHostMS != 0 && slot.pingToHostMS != kUnreachable &&
            slot.userID != info.hostUserID)
        {
            slot.currentPingMS = static_cast<uint16_t>(hostPing + slot.pingToHostMS);
            slot.pingTime = now;
            slot.pingEstimated = true;
        }
    }
}

// True with kUnreachable says that the ping was tried and failed; false says that there is no
// finished answer to give.
bool AdvertisementInternal::GetCachedPing(uint64_t userID, uint16_t& out)
{
    out = 0;
    const auto* entry = static_cast<const PingCache::Entry*>(m_pings.Find(userID));
    if (entry == nullptr)
    {
        return false;
    }
    if (entry->GetState() == kCacheStateFailed)
    {
        out = kUnreachable;
        return true;
    }
    if (entry->GetState() == kCacheStateValid)
    {
        out = static_cast<uint16_t>(entry->ping);
        return true;
    }
    return false;
}

void AdvertisementInternal::RequestListingPings(const std::vector<AdvertisementInfo>& list)
{
    // Nothing new is asked during a match or while earlier pings still wait, so repeated listings
    // do not pile up requests.
    if (!MatchIsIdle() || !m_pings.GetPendingKeys().empty())
    {
        return;
    }
    std::vector<ProfileInfo> locals;
    if (m_account != nullptr)
    {
        m_account->GetLocalProfiles(locals);
    }
    int32_t queued = 0;
    for (const AdvertisementInfo& info : list)
    {
        // Tested between advertisements, so the slots of one match are looked up together: with 4
        // waiting, a match with 3 more pending users brings the count to 7 before the listing
        // stops.
        if (queued >= kListingPingLimit)
        {
            return;
        }
        for (const MatchSlotInfo& slot : info.slots)
        {
            bool local = false;
            for (const ProfileInfo& profile : locals)
            {
                local = local || profile.userID == slot.userID;
            }
            if (slot.userID == 0 || local)
            {
                continue;
            }
            const CacheEntry* entry = m_pings.Find(slot.userID);
            if (entry != nullptr && entry->IsPending())
            {
                ++queued;
            }
        }
    }
}

// The local-network list

bool AdvertisementInternal::UpdateLanSessionData(const MatchInfo& match,
                                                 SessionControl& session) const
{
    MessageBuffer buffer;
    // Written through the AdvertisementInfo base, the form that OnSessionFound and
    // BuildLocalNetworkList read back.
    static_cast<const AdvertisementInfo&>(match).Write(buffer);
    // Only a local-network match puts its description into the session; for others the answer is
    // true with the session left alone.
    if (match.serviceType == AdvertisementInfo::kServiceLocalNetwork)
    {
        session.SetSessionData(buffer.GetBytes());
    }
    return true;
}

void AdvertisementInternal::BuildLocalNetworkList(std::vector<AdvertisementInfo>& out) const
{
    out.clear();
    // The size of a blank advertisement is the yardstick: session data no larger than that is not
    // read, and the host is listed with a blank one.
    MessageBuffer resetForm;
    AdvertisementInfo().Write(resetForm);
    const size_t resetBytes = resetForm.GetBytes().size();
    for (const FoundPtr& found : m_localNetwork)
    {
        AdvertisementInfo info;
        if (found->sessionData.size() > resetBytes)
        {
            MessageBuffer buffer(found->sessionData);
            // Read into a separate object, so a read that fails halfway leaves `info` blank.
            AdvertisementInfo read;
            // Data that fails reading lists as the reset advertisement.
            if (read.Read(buffer))
            {
                info = std::move(read);
            }
        }
        // The id and url come from the host's address, not from the advertised data, so the id in
        // this list can differ from the one the host wrote. FindAdvertisement has to be asked with
        // the id given here.
        info.matchID = found->hostAddress != nullptr ? found->hostAddress->GetIdentifier() : 0;
        info.url = found->hostAddress != nullptr ? found->hostAddress->ToString() : std::string();
        // Must be set before RefreshSlotPings, which picks the local-network ping by it.
        info.serviceType = AdvertisementInfo::kServiceLocalNetwork;
        bool localUserSeated = false;
        for (size_t index = 0; index < info.slots.size(); ++index)
        {
            info.slots[index].slotIndex = static_cast<int32_t>(index);
            localUserSeated = localUserSeated || (info.slots[index].userID != 0 &&
                                                  IsLocalUser(info.slots[index].userID));
        }
        // A match in which the local user already has a slot is not offered.
        if (localUserSeated)
        {
            continue;
        }
        RefreshSlotPings(info);
        info.maxPlayerCount = AdvertisementCache::CountPlaces(info);
        out.push_back(std::move(info));
    }
}

void AdvertisementInternal::AnnounceLocalNetworkList() const
{
    std::vector<AdvertisementInfo> list;
    BuildLocalNetworkList(list);
    DispatchEvent(
        GetAdvertisementsEvent(GetAdvertisementsEvent::kListLocalNetwork, std::move(list)));
}

void AdvertisementInternal::OnSessionFound(FoundPtr found)
{
    if (found == nullptr || found->hostAddress == nullptr)
    {
        return;
    }
    const std::vector<uint8_t>& data = found->sessionData;
    // The version is the first four bytes, lowest first: 2, 1, 0, 0 reads as 258. An answer with
    // another version is dropped; data too short to hold one skips this test.
    if (data.size() >= 4)
    {
        const uint32_t version =
            static_cast<uint32_t>(data[0]) | (static_cast<uint32_t>(data[1]) << 8) |
            (static_cast<uint32_t>(data[2]) << 16) | (static_cast<uint32_t>(data[3]) << 24);
        if (version != AdvertisementInfo::kVersion)
        {
            return;
        }
    }
    AdvertisementInfo advertised;
    {
        MessageBuffer buffer(data);
        if (!advertised.Read(buffer))
        {
            // A failed read may leave some fields set, so they are cleared before the id is
            // compared.
            advertised.Reset();
        }
    }
    // Keeps this machine's own match out of the list. The id compared is the advertised one, not
    // the address identifier that the list shows.
    if (const MatchInfo* own = MatchDescription();
        own != nullptr && own->matchID == advertised.matchID)
    {
        return;
    }
    for (FoundPtr& stored : m_localNetwork)
    {
        if (stored->hostAddress->Equals(*found->hostAddress))
        {
            // Compared before the move, which leaves `found` null and destroys the older answer.
            const bool changed = stored->sessionData != found->sessionData;
            // The newer answer is stored even when its data is the same, because its arrival time
            // keeps the host listed. Listeners hear only of changed data.
            stored = std::move(found);
            if (changed)
            {
                AnnounceLocalNetworkList();
            }
            return;
        }
    }
    m_localNetwork.push_back(std::move(found));
    AnnounceLocalNetworkList();
}

void AdvertisementInternal::ExpireLocalNetworkList()
{
    const int64_t now = NetworkClock::CalendarNow();
    for (auto it = m_localNetwork.begin(); it != m_localNetwork.end();)
    {
        // The limit itself still counts as fresh: an answer found at second 100 is listed at 110
        // and goes at 111.
        if (now - (*it)->foundSeconds > kLocalNetworkLifetimeSeconds)
        {
            it = m_localNetwork.erase(it);
            AnnounceLocalNetworkList();
        }
        else
        {
            ++it;
        }
    }
}

// The step

JobState AdvertisementInternal::Process()
{
    UpdateLobbyData();
    if (MatchIsIdle())
    {
        m_publishedChangeNumber = 0;
    }
    // This runs before the session's events are read, so a host whose answer has run out is
    // dropped even when a new one is waiting. It is then added again as new, and both steps are
    // announced.
    ExpireLocalNetworkList();
    HandleSessionEvents();
    return kJobWaiting;
}

void AdvertisementInternal::UpdateLobbyData()
{
    MatchInfo* match = MatchDescription();
    // Only the connected host of a lobby match publishes, and not once the game is running. The
    // null tests stand first because the later ones read through those pointers.
    if (match == nullptr || m_match == nullptr || !m_match->IsConnected() || !m_match->IsHost() ||
        match->serviceType != AdvertisementInfo::kServiceLobby || match->matchID == ~uint64_t{0} ||
        match->matchState == AdvertisementInfo::kStateInGame)
    {
        return;
    }
    const int64_t now = NetworkClock::CalendarNow();
    // Holds back when nothing has changed, when an update was already started in this same second,
    // and while a host or update job is running, so that two updates do not run side by side. A
    // change passed over here is not lost, as the next step compares the numbers again.
    if (m_publishedChangeNumber >= match->changeNumber || now == m_lastUpdateSeconds ||
        m_jobs == nullptr || m_service == nullptr ||
        m_jobs->IsJobRunning(HostAsync::kJobName, nullptr) ||
        m_jobs->IsJobRunning(OnlineUpdateAdvertisementAsync::kName, nullptr))
    {
        return;
    }
    // The job keeps the description it writes from; the match core keeps it alive.
    m_jobs->AddJob(m_service->Create_UpdateAdvertisementAsync(*match).release());
    m_lastUpdateSeconds = now;
}

void AdvertisementInternal::HandleSessionEvents()
{
    SessionControl* session = MatchSession();
    if (session == nullptr)
    {
        return;
    }
    while (SessionEventPtr event = session->GetEvent())
    {
        HandleSessionEvent(std::move(event));
    }
}

void AdvertisementInternal::HandleSessionEvent(SessionEventPtr event)
{
    switch (event->GetType())
    {
        case SessionEvent::kNewPeerAccepted:
            dbTracef("AdvertisementInternal::Process - EVENT_NEWPEER");
            break;
        case SessionEvent::kPeerDisconnection:
            dbTracef("AdvertisementInternal::Process - EVENT_DESTROYPEER");
            break;
        case SessionEvent::kPeerHostMigration:
            dbTracef("AdvertisementInternal::Process - EVENT_HOSTMIGRATION");
            break;
        case SessionEvent::kGameDataReceived:
        case SessionEvent::kGameVoiceReceived:
            break;
        case SessionEvent::kSessionFound:
            // The event itself becomes the stored answer: release gives up ownership and FoundPtr
            // takes it over. `event` is null after that, so this case must return before the
            // hand-over to the match core.
            OnSessionFound(FoundPtr(static_cast<SessionFoundEvent*>(event.release())));
            return;
        case SessionEvent::kConnection:
            // A connection's reason concerns the joins under way and stops here; the match core
            // does not see it.
            SetJoinOperationInfo(static_cast<const ConnectionEvent&>(*event).reason);
            return;
        default:
            dbFatalf("AdvertisementInternal::Process - Unhandled event type for session object");
    }
    // New and removed peers, game data (the match hands it to the message service), voice and
    // host migrations go to the match core.
    if (m_match != nullptr)
    {
        m_match->HandleSessionEvent(*event);
    }
}

// The match core

MatchInfo* AdvertisementInternal::MatchDescription() const
{
    return m_match != nullptr ? m_match->GetMatchInfo() : nullptr;
}

SessionControl* AdvertisementInternal::MatchSession() const
{
    return m_match != nullptr ? m_match->GetSession() : nullptr;
}

bool AdvertisementInternal::MatchIsIdle() const
{
    return m_match == nullptr || m_match->IsIdle();
}

bool AdvertisementInternal::SessionPingOfPlayer(uint64_t userID, uint16_t& out) const
{
    out = 0;
    SessionControl* session = MatchSession();
    const MatchInfo* match = MatchDescription();
    // The description's own look-up: the match core's refreshes the slot pings.
    const uint64_t station = match != nullptr ? match->FindStationOfUser(userID) : ~uint64_t{0};
    // All ones marks a user without a station. A session can only come from a match core, so by
    // the time the connection is asked about, m_match is known to be set.
    if (session == nullptr || station == ~uint64_t{0} || !m_match->IsConnected())
    {
        return false;
    }
    const uint32_t ping = session->GetPingForPeer(static_cast<uint16_t>(station));
    // Capped to fit: 70000 is given as 65535, which reads as unreachable, instead of wrapping
    // round to 4464.
    out = ping >= kUnreachable ? kUnreachable : static_cast<uint16_t>(ping);
    return true;
}

// The driver gets plain pointers to members of this object, so the object must stay alive and in
// place for as long as the driver steps them.
void AdvertisementInternal::RegisterCaches(AsyncJobDriver* cacheDriver)
{
    if (cacheDriver != nullptr)
    {
        cacheDriver->RegisterJob(&m_advertisements);
        cacheDriver->RegisterJob(&m_pings);
    }
}
}  // namespace Net
