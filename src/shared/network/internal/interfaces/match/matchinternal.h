#pragma once

// The process's one match object: it owns the peer-to-peer session of a network match and the
// match description that every machine of the match shares. The host is the authority: only
// it changes slots, players, visibility and the match state, and each change it commits raises
// the description's change number; the next tick sends the whole description on channel
// 'GSTP' to every peer, which replaces its copy, raises the events of players that came and
// went and acknowledges the change. Requests only the host may grant travel to the host.
//
// Who sent a message is always the session's station of the packet, never a field of its
// body, and a body that fails reading changes nothing.
//
// The network manager builds it at start-up (through the factory this library installs, see
// core/matchfactory.h) and steps it as the job "MatchInternal" on its service driver. The
// session's events reach it through HandleSessionEvent. Main thread; the session's fields are
// read through the session's own locked operations.
//
// The slot and swap members and the join members live in matchinternalslots.cpp and
// matchinternaljoin.cpp.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shared/network/core/asyncjob.h"
#include "shared/network/core/listener.h"
#include "shared/network/core/matchcontrol.h"
#include "shared/network/internal/interfaces/match/matchservicelink.h"
#include "shared/network/internal/interfaces/matchinfo.h"
#include "shared/network/internal/interfaces/matchinterface.h"
#include "shared/network/internal/interfaces/matchmessagebodies.h"
#include "shared/network/internal/interfaces/messagechannelcodes.h"
#include "shared/network/internal/interfaces/peeraddinfo.h"
#include "shared/network/internal/interfaces/swapslotrequest.h"
#include "shared/network/session/messageinternal.h"
#include "shared/network/session/session.h"
#include "shared/network/session/sessionevent.h"
#include "shared/network/session/sessionmessagelink.h"

namespace Net
{
class AccountInternal;
class AdvertisementInternal;
class AdvertisementService;
class AsyncJobDriver;
class InvitationInternal;
class AutomatchInternal;
class MatchInternal;
class MatchService;
class MessageEvent;
class NetworkManagerInternal;
class PartyStatsCache;
class SessionManager;
class UserStatsCache;
class VoiceService;

// The match's say on who joins its session: it asks the match.
class ConnectionCallback : public Session::ConnectionCallback, public SessionMemoryPool
{
public:
    explicit ConnectionCallback(MatchInternal& match) : m_match(match) {}
    ~ConnectionCallback() override = default;
    bool ValidateCustomData(const std::vector<uint8_t>& customData, uint64_t peerId,
                            uint32_t peerFlags, SessionReason& reason) override;

private:
    MatchInternal& m_match;
};

// What the match works with. Everything but the session manager may be null: a match without a
// message object sends nothing, without a job driver it runs no job and sees none, without an
// advertisement object it measures no ping, without a platform advertisement service it makes
// no server call.
struct MatchServices
{
    SessionManager* sessions = nullptr;
    MessageInternal* messages = nullptr;
    AsyncJobDriver* jobs = nullptr;  // the network job driver
    AdvertisementInternal* advertisement = nullptr;
    AdvertisementService* platformAdvertisement = nullptr;
    // The voice the peers send is decoded and raised by the platform voice.
    VoiceService* platformVoice = nullptr;
    InvitationInternal* invitation = nullptr;
    AccountInternal* account = nullptr;
    // The statistics joiners bring go here, and seats take their race's bytes from them.
    UserStatsCache* userStats = nullptr;
    PartyStatsCache* partyStats = nullptr;
    // The session thread is switched off: the match updates its session every tick.
    bool pumpSession = false;
    // The match service's part (null: a plain MatchServiceLink; owned by the caller).
    MatchServiceLink* matchService = nullptr;
    // The service set's match service: statistics, results and ratings (null: none).
    MatchService* platformMatch = nullptr;
    // Where the match's events go (empty: the listener registry).
    std::function<void(const Event&)> sink;
    // The automatch, which answers swap requests during its search and hears of the start
    // (empty or null: none; the manager builds it after the match).
    std::function<AutomatchInternal*()> automatch;

    // The network manager's objects.
    static MatchServices Of(NetworkManagerInternal& manager);
};

class MatchInternal : public MatchControl, public MessageListener, public AsyncJob
{
public:
    // Reason codes the match gives the session.
    static constexpr int32_t kReasonNoSlot = 109;
    static constexpr int32_t kReasonUserDisconnect = 999;
    static constexpr int32_t kReasonKickBase = 1000;

    // A connected peer and the join data it came with.
    struct Peer
    {
        SessionPeerInfo peer;
        std::vector<uint8_t> joinData;
    };

    explicit MatchInternal(const MatchServices& services);
    ~MatchInternal() override;
    MatchInternal(const MatchInternal&) = delete;
    MatchInternal& operator=(const MatchInternal&) = delete;

    // The network manager's factory (core/matchfactory.h); installs itself with Install.
    static void Install();

    // Reading the match
    using MatchControl::GetMatchInfo;
    const MatchInfo* GetMatchInfo() const override { return m_matchInfo.get(); }
    MatchInfo* GetMatchInfo() override { return m_matchInfo.get(); }
    bool CopyMatchInfo(MatchInfo& out) const override;
    uint32_t GetPlayerCount() const override;
    void GetPlayers(std::vector<MatchPlayerInfo>& out) const override;
    bool GetPlayer(uint64_t userID, MatchPlayerInfo& out) const override;
    bool GetStation(uint64_t stationID, StationInfo& out) const override;
    bool GetStationOfPlayer(uint64_t userID, StationInfo& out) const override;
    bool GetLocalStation(StationInfo& out) const override;
    // The description's match state, 1 without one.
    int32_t GetMatchState() const;

    // Requests to the host (the host handles its own at once)
    void RequestSlot(uint64_t userID, int32_t slot, uint8_t teamID, uint8_t factionID,
                     uint8_t raceID, const std::vector<uint8_t>& metaData) override;
    void SetPlayerReady(uint64_t userID, bool ready) override;
    void ReplySwapSlot(uint32_t requestID, uint32_t reply) override;
    void ReplySwapSlotEx(uint32_t requestID, uint32_t reply, uint8_t teamID, uint8_t factionID,
                         uint8_t raceID, const std::vector<uint8_t>& metaData) override;
    void ReportTimePerFrame(uint16_t frameMS) override;

    // Host-only setters
    void SetMapName(const std::u16string& mapName) override;
    void SetHostSetting(uint32_t setting) override;
    void SetOptions(const std::string& options) override;
    void SetMaxPlayers(uint32_t count) override;
    int32_t SetSlot(int32_t slot, int32_t status, uint8_t teamID, uint8_t factionID, uint8_t raceID,
                    uint8_t raceStat1, const std::vector<uint8_t>* metaData, bool setFlag,
                    bool flag) override;
    bool SwapSlots(int32_t first, int32_t second) override;
    void SetMoveSlotBehavior(MoveSlotBehavior* behavior) override;
    MoveSlotBehavior* GetMoveSlotBehavior() const { return m_moveSlotBehavior; }
    void SetConnectionCallbacks(ValidateCustomDataDelegate validate,
                                CreateCustomDataDelegate create) override;
    void SetPeerCustomDataCallback(PeerCustomDataDelegate peerData) override;
    void KickStation(uint64_t stationID, uint32_t kickCode, const std::string& text) override;
    void DisconnectAsync() override;
    bool ReturnToSetup() override;
    void SetMatchState(int32_t state) override;
    void SetVisible(bool visible) override;
    void SetJoinable(bool joinable) override;
    void SetSlotRandomRaceAndHero(int32_t slotIndex, uint8_t raceID, uint8_t factionID) override;
    void ResetSlot(int32_t slotIndex) override;
    // KickStation with code 0.
    bool KickMember(uint64_t station, std::string_view reason) override;

    // Statistics and results of an online match (matchinternalresults.cpp)
    OwnedSessionStats CreateSessionStats(uint32_t userHigh, uint32_t userLow, int32_t teamID,
                                         int32_t resultValue) override;
    bool SubmitSessionStats(int32_t localUserIndex, OwnedSessionStats stats, int32_t value,
                            RatingRecord* newRating = nullptr) override;
    bool ReportMatchResults(int32_t localUserIndex, int32_t value) override;
    // By the team of the slot.
    bool GetRatingChageForLosing(int32_t slotIndex, float& change) const override;
    bool GetWinProbability(int32_t teamID, float& probability) const override;

    // The connection
    bool IsIdle() const override;
    bool IsConnecting() const override;
    bool IsConnected() const override;
    bool IsDisconnecting() const override;
    bool IsHost() const override;
    bool GetLastDisconnectReason(int32_t& code) const override;

    // For the host and join jobs and the other match objects
    // A fresh distribution of the description (created when there is none).
    MatchInfo* CreateMatchInfo() override;
    // The online lobby was joined: a leave must be reported.
    void OnJoinAdvertisementSuccess() override;
    void LeaveMatchInternal();
    void DestroyMatchInfo() override;
    // The host's commit of a change: the next tick distributes it.
    void UpdateMatchInfo();
    // The host's seating of every player; `displaced` holds copies of slots just removed or
    // changed, and is emptied.
    void UpdateSlotInfo(std::vector<MatchSlotInfo>& displaced);
    bool ValidateMatchInvitation(uint64_t matchID, uint64_t userID,
                                 const std::u16string& password) const;
    Session* GetSession() const override { return m_session; }
    bool NeedsLeave() const { return m_leaveRequired; }
    // The advertisement object's join jobs stop (the disconnect job's, when nothing is
    // connected).
    void CancelPendingJoins();
    const std::vector<Peer>& GetPeers() const { return m_peers; }
    int32_t GetLastDistributedChange() const { return m_lastDistributedChange; }
    const std::vector<SwapSlotRequest>& GetSwapRequests() const { return m_swapRequests; }

    // The join data
    // The local machine's join data and its bytes; false when there is no local user or a
    // ranked match lacks a rating.
    bool CreatePeerAddInfo(const std::u16string& password, PeerAddInfo& out,
                           std::vector<uint8_t>& bytes, const std::vector<PeerPingInfo>& pings,
                           const std::vector<uint64_t>& groupUserIDs, bool stationFlag) override;
    // The session's admission question; false refuses with `refusal` filled in.
    bool ValidateCustomData(const std::vector<uint8_t>& customData, uint64_t peerId,
                            uint32_t peerFlags, SessionReason& refusal);

    // The session's events (the advertisement object's dispatch hands them on): a new peer, a
    // removed peer, game data (to the message object, marked as this session's), voice, a host
    // migration. False for the types the match does not take (found sessions, connection
    // results), which stay with the caller's handling.
    bool HandleSessionEvent(const SessionEvent& event) override;
    void OnPeerAdded(const NewPeerAcceptedEventEx& event);
    void PeerRemove(uint16_t peerId, const SessionReason& reason);
    void PeerRemoveAll() override;
    void OnHostMigration(const PeerHostMigrationEvent& event);
    void OnPeerVoice(const GameVoiceReceivedEvent& event);

    // Messages
    void OnMessageEvent(const MessageEvent& event) override;
    // One received 'GSTP' message from the session's station `sender`.
    void Dispatch(uint64_t sender, const std::vector<uint8_t>& message);
    void SendChatToPlayer(uint64_t userID, uint8_t flag, const std::u16string& text) override;
    void SendChatToAll(uint8_t flag, const std::u16string& text) override;
    // The new host tells every machine where the match now lives.
    void SendHostMigrationComplete(const std::string& url);

    // Raises one of the match's events through the sink.
    void Post(const Event& event) const;

    // The "MatchInternal" step: distribution, peer clean-up, ping classes.
    JobState Process() override;

private:
    friend class ConnectionCallback;

    // The behaviour the match starts with.
    static MoveSlotBehavior* NewDefaultMoveSlotBehavior();

    // On the host with a description: sets the field and distributes the change.
    template <typename Field, typename Owner>
    void SetHostField(Field Owner::*field, const Field& value);

    // Session look-ups (0 when none).
    uint64_t HostStationID() const;
    uint64_t LocalStationID() const;
    bool LocalIsHost() const;
    bool SessionConnectedOrConnecting() const;
    bool JobRunning(const char* name) const;
    // The first local user: the account's, else the local station's first player; 0 none.
    uint64_t FirstLocalUserID() const;
    // The user's name when the account's user-name cache holds a valid entry for it.
    bool CachedUserName(uint64_t userID, std::u16string& out) const;
    void AddJob(std::unique_ptr<AsyncJob> job);
    void CancelJobs(const char* name);
    StationInfo* FindStation(uint64_t stationID);
    const StationInfo* FindStation(uint64_t stationID) const;
    const StationInfo* FindStationOfUser(uint64_t userID) const;
    Peer* FindPeer(uint16_t peerId);
    // Fills each player's slot from the slot table.
    void FillPlayerSlots(StationInfo& station) const;
    std::string StationText(uint64_t stationID) const;

    // Sending on 'GSTP'.
    bool SendToStation(uint64_t stationID, const std::vector<uint8_t>& message);
    bool SendToAll(const std::vector<uint8_t>& message);
    bool SendToHost(const std::vector<uint8_t>& message);

    // The advertisement object's part.
    void RefreshSlotPings(MatchInfo& info) const;
    bool GetCachedPing(uint64_t userID, uint16_t& out) const;
    void UpdateLanSessionData();
    void CancelJoin();
    void UpdateJoinableState();
    void DropPendingInvitations();

    // The handlers, by message type (sender: the session's station of the packet).
    void OnMatchInfoToEveryone(uint64_t sender, const std::vector<uint8_t>& message);
    void OnChatMessage(uint64_t sender, const std::vector<uint8_t>& message);
    void OnPlayerReadyRequest(uint64_t sender, const std::vector<uint8_t>& message);
    void OnPlayerSlotRequest(uint64_t sender, const std::vector<uint8_t>& message);
    void OnSwapSlotRequest(uint64_t sender, const std::vector<uint8_t>& message);
    void OnMatchInfoAck(uint64_t sender, const std::vector<uint8_t>& message);
    void OnSwapSlotReplyToHost(uint64_t sender, const std::vector<uint8_t>& message);
    void OnSwapSlotReplyToPlayer(uint64_t sender, const std::vector<uint8_t>& message);
    void OnTimePerFrame(uint64_t sender, const std::vector<uint8_t>& message);
    void OnHostMigrationComplete(uint64_t sender, const std::vector<uint8_t>& message);

    // The host's handling of requests, also of its own.
    void HandleReadyRequest(const PlayerReadyRequest& request);
    void HandleSlotRequest(const PlayerSlotRequest& request);
    void HandleTimePerFrame(uint64_t stationID, uint16_t frameMS);
    void HandleSwapSlotRequest(const SwapSlotRequest& request);
    // `sender`: the answering station, which must hold the asked player.
    void HandleSwapSlotReplyToHost(uint64_t sender, const SwapSlotReplyToHost& reply);
    void HandleSwapSlotReplyToPlayer(const SwapSlotReplyToPlayer& reply);
    // Clears the group leader's slot reservations; the other users seated in them go to
    // `seatedUsers`.
    void ReleaseGroupReservation(uint64_t leaderID, std::vector<uint64_t>& seatedUsers);
    // The swap of an accepted request; false (traced) when it cannot run.
    bool SwapSlotsForRequest(uint32_t requestID, const SwapSlotReplyToHost& reply);

    // A client applying a received description.
    void ApplyMatchInfoDifference(const MatchInfo& before);
    // True when a slot's ping class changed.
    bool RefreshPingClasses();
    // The tick's peer checks.
    void CheckPeers();
    // PeerRemove without the pending migration's follow-up.
    void RemovePeer(uint16_t peerId, const SessionReason& reason);
    // The migration once the old host's station is gone.
    void ApplyHostMigration(const SessionPeerInfo& oldHost, const SessionPeerInfo& newHost,
                            const std::string& newHostAddress);

    ConnectionCallback m_callback;
    Session* m_session = nullptr;  // the session manager's, given back at destruction
    std::vector<SwapSlotRequest> m_swapRequests;
    MoveSlotBehavior* m_moveSlotBehavior = nullptr;  // owned
    uint32_t m_swapRequestCounter = 0;
    std::vector<Peer> m_peers;  // in arrival order
    std::unique_ptr<MatchInfo> m_matchInfo;
    int32_t m_lastDistributedChange = 0;
    MatchInfo m_previous;  // the copy of the last distribution
    bool m_leaveRequired = false;
    ValidateCustomDataDelegate m_validateCustomData;
    CreateCustomDataDelegate m_createCustomData;
    PeerCustomDataDelegate m_peerCustomData;

    MatchServices m_services;
    std::unique_ptr<SessionMessageLink> m_link;
    std::unique_ptr<MatchServiceLink> m_ownMatchService;  // when the services bring none
    MatchServiceLink* m_matchService = nullptr;
    std::vector<int32_t> m_pingClasses;  // per slot, of the last refresh
    bool m_pingClassesChanged = false;
    bool m_delivering = false;  // the message object delivers this session's data
    // A migration told before its old host's removal, waiting for it.
    struct PendingMigration
    {
        SessionPeerInfo oldHost;
        SessionPeerInfo newHost;
        std::string newHostAddress;
    };
    std::unique_ptr<PendingMigration> m_pendingMigration;
};
}  // namespace Net
