#pragma once

// The network manager's advertisement object: the service through which the program finds
// hosted matches and starts hosting or joining one. It keeps the local build's compatibility
// record, the online list (the advertisement cache, key 0), the local-network list built from
// the seek answers the match session receives, and the ping cache behind every slot's ping. It
// creates the join and host jobs, keeps a hosted online match's lobby data current, and its
// step hands every event of the match session on (match core, message service, join jobs, the
// local-network list). Its job part is stepped by the service driver, its caches by the cache
// driver.
//
// Main thread. Several objects may live in one process (one per match stack in tests): each
// reaches its neighbours only through what it was given.

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "shared/network/core/advertisementcaches.h"
#include "shared/network/core/asyncjob.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"
#include "shared/network/internal/interfaces/stringtriple.h"
#include "shared/network/session/sessionevent.h"

namespace Net
{
class AccountInterface;
class AsyncJobDriver;
class AutomatchInternal;
class Event;
class MatchInfo;
class MatchControl;
class MessageInternal;
class QuickMatchInternal;
class SessionControl;

class AdvertisementInternal : public AdvertisementInterface, public AsyncJob
{
public:
    using EventSink = std::function<void(const Event&)>;

    // The service may be null.
    explicit AdvertisementInternal(AdvertisementService* service = nullptr);
    ~AdvertisementInternal() override;

    // Wiring (not owned; each may be null): the driver that runs the join and host jobs, the
    // account that names the local user, the match core, the message service that takes the
    // match session's game data, the quick match, and where events go (the listener registry
    // unless set).
    void SetJobDriver(AsyncJobDriver* jobs) { m_jobs = jobs; }
    void SetAccount(const AccountInterface* account) { m_account = account; }
    void SetMatch(MatchControl* match) { m_match = match; }
    void SetMessages(MessageInternal* messages) { m_messages = messages; }
    void SetQuickMatch(QuickMatchInternal* quickMatch) { m_quickMatch = quickMatch; }
    // The automatch, told how the hosts and joins it waits for ended (not owned).
    void SetAutomatch(AutomatchInternal* automatch) { m_automatch = automatch; }
    void SetEventSink(EventSink sink) { m_sink = std::move(sink); }
    AsyncJobDriver* GetJobDriver() const { return m_jobs; }
    // Whether a job of that name other than `except` runs on the job driver; false without one.
    bool IsJobRunning(const char* name, const AsyncJob* except = nullptr) const;
    // Starts the match's session afresh before a host or a join.
    static void ResetSession(SessionControl& session);
    AdvertisementService* GetPlatformService() const { return m_service; }
    const AccountInterface* GetAccount() const { return m_account; }
    MatchControl* GetMatch() const { return m_match; }
    void DispatchEvent(const Event& event) const;

    // The compatibility record
    void SetCompatibilityInfo(const StringTriple& info) override { m_compatibility = info; }
    void GetCompatibilityInfo(StringTriple& out) const override { out = m_compatibility; }

    // The lists
    bool GetAdvertisements(int32_t listKind, std::vector<AdvertisementInfo>& out) override;
    bool FindAdvertisement(uint64_t matchID, AdvertisementInfo& out) override;
    void RefreshAdvertisements() override;
    void ClearAdvertisements() override;

    // Joining
    void Join(const AdvertisementInfo& advertisement) override;
    void JoinWithPassword(const AdvertisementInfo& advertisement,
                          const std::u16string& password) override;
    // As Join, for an accepted invitation.
    void JoinByInvitation(const AdvertisementInfo& advertisement);
    // Presents the password when it is not empty, and arrives with a group.
    void JoinWithGroup(const AdvertisementInfo& advertisement, const std::u16string& password,
                       const std::vector<uint64_t>& groupUserIDs);
    // Cancels every join job (and the platform's lobby entries they wait for).
    void CancelJoin();
    // Gives the reason of the match session's connection event to every join job.
    void SetJoinOperationInfo(const SessionReason& reason);
    bool IsJoinRunning() const;

    // Hosting
    void Host(uint32_t serviceType, const std::u16string& sessionName,
              const std::u16string& mapName, uint32_t maxPlayerCount, int32_t matchType,
              const std::vector<uint64_t>& groupUserIDs) override;
    void HostPrivate(uint32_t serviceType, const std::u16string& sessionName,
                     const std::u16string& mapName, uint32_t maxPlayerCount,
                     int32_t matchType) override;
    void HostWithPassword(uint32_t serviceType, const std::u16string& sessionName,
                          const std::u16string& mapName, uint32_t maxPlayerCount, int32_t matchType,
                          const std::u16string& password) override;
    // A ranked online match of eight named "QM" for the quick match.
    void HostQuickMatch(const std::u16string& mapName, uint32_t matchTypeID,
                        const std::u16string& password, const std::vector<uint64_t>& groupUserIDs);
    bool IsHostRunning() const;
    // The description's change number as last published to the lobby (0: none).
    int32_t GetPublishedChangeNumber() const { return m_publishedChangeNumber; }
    void SetPublishedChangeNumber(int32_t changeNumber) { m_publishedChangeNumber = changeNumber; }

    // The step: lobby updates while the published change number is behind, the local-network
    // list's expiry and the match session's events. Never finishes.
    JobState Process() override;
    // Hands one event of the match session on by its type (the receiver owns it); an unknown
    // type is a fatal stop.
    void HandleSessionEvent(SessionEventPtr event);

    // Pings
    // Fills each slot's ping fields: measured through the match session for a player of the
    // current match, else from the ping cache without asking for a measurement (0xFFFF for
    // one that failed), or an estimate through the host where only that is known.
    void RefreshSlotPings(AdvertisementInfo& info) const;
    // The user's cached ping (0xFFFF: unreachable); a missing or stale entry is queued for a
    // measurement. False, out 0, while nothing is known.
    bool GetCachedPing(uint64_t userID, uint16_t& out);
    // Queues ping measurements for the players of a listing: none while the match core is busy
    // or a measurement is still queued, and no further advertisement once five are waiting.
    void RequestListingPings(const std::vector<AdvertisementInfo>& list);

    // The local-network list
    // A local-network host's answer to seekers: the description's advertisement, given to the
    // session as its session data. Nothing for an online match.
    bool UpdateLanSessionData(const MatchInfo& match, SessionControl& session) const;
    // A seek answer (owned from here): kept, one per host address, unless it is of another
    // version or from this machine's own match.
    void OnSessionFound(std::unique_ptr<SessionFoundEvent, SessionEventDeleter> found);
    // Drops the answers older than ten seconds, announcing the list after each.
    void ExpireLocalNetworkList();

    // The automatch and the quick match: whether they are under way, whether this machine
    // leads the quick match's party, and how a join or host they may wait for ended.
    bool IsAutomatchActive() const;
    bool IsQuickMatchActive() const;
    bool IsQuickMatchPartyLeader() const;
    void OnJoinComplete(const AdvertisementInfo& advertisement, bool succeeded);
    void OnHostComplete(bool succeeded);

    AdvertisementCache& GetAdvertisementCache() { return m_advertisements; }
    PingCache& GetPingCache() { return m_pings; }
    // Hands the caches to the driver that steps them (not owned); null does nothing.
    void RegisterCaches(AsyncJobDriver* cacheDriver);

private:
    using FoundPtr = std::unique_ptr<SessionFoundEvent, SessionEventDeleter>;

    bool IsProfileSelected() const;
    bool IsLocalUser(uint64_t userID) const;
    void StartHost(MatchInfo& match, std::vector<uint64_t> groupUserIDs);
    void StartJoin(const AdvertisementInfo& advertisement, bool hasPassword,
                   const std::u16string& password, std::vector<uint64_t> groupUserIDs,
                   bool byInvitation);
    void BuildLocalNetworkList(std::vector<AdvertisementInfo>& out) const;
    void AnnounceLocalNetworkList() const;
    // The step's parts.
    void UpdateLobbyData();
    void HandleSessionEvents();

    // What this object asks of the match core: its description (null when not in a match),
    // its session (null when none), whether it is idle, and the ping through the session to
    // the station of a player of the match (false when the player has none).
    MatchInfo* MatchDescription() const;
    SessionControl* MatchSession() const;
    bool MatchIsIdle() const;
    bool SessionPingOfPlayer(uint64_t userID, uint16_t& out) const;

    AdvertisementService* m_service;
    AsyncJobDriver* m_jobs = nullptr;
    const AccountInterface* m_account = nullptr;
    MatchControl* m_match = nullptr;
    MessageInternal* m_messages = nullptr;
    QuickMatchInternal* m_quickMatch = nullptr;
    AutomatchInternal* m_automatch = nullptr;
    EventSink m_sink;

    std::list<FoundPtr> m_localNetwork;  // in order of first arrival
    StringTriple m_compatibility;
    AdvertisementCache m_advertisements;
    PingCache m_pings;
    int64_t m_lastUpdateSeconds;          // when the last lobby-data update started
    int32_t m_publishedChangeNumber = 0;  // signed: compared as such
};
}  // namespace Net
