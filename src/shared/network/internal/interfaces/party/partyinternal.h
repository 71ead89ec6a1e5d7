#pragma once

// The process's one party object: it keeps every party of this machine, each in a PartyContext
// with its own peer session, the party's shared record (PartyInfo) while the party lives, and
// the stations connected in the session. One machine hosts a party; it alone changes the
// record, and each change it commits raises the record's change number. The object's tick (the
// job "PartyInternal") drains each party's session events, sends a changed record to the
// members (host) or acknowledges it (member), and raises the party events. Party messages
// travel on channel 'PRTY' with the party's id after the type.
//
// Who sent a message is always the session's station of the packet: messages only the host may
// send are dropped from anyone else, and messages for the host are dropped by a member.
//
// The network manager builds it at start-up through the factory this library installs (see
// core/partyfactory.h) and steps it on its service driver. Hosting, joining and leaving run as
// jobs on the network job driver (partyjobs.h). Main thread; the session's fields are read
// through the session's own locked accessors.
//
// The members live in partyinternal.cpp (records, interface, stations), partyinternalmessages.cpp
// (messages and events), partyinternaltick.cpp (the tick and the session's events) and
// partyinternalslots.cpp (slots, requests and swaps).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shared/network/core/asyncjob.h"
#include "shared/network/core/listener.h"
#include "shared/network/internal/interfaces/memberremovedinfo.h"
#include "shared/network/internal/interfaces/messagechannelcodes.h"
#include "shared/network/internal/interfaces/party/partyinfo.h"
#include "shared/network/internal/interfaces/party/partyjoindata.h"
#include "shared/network/internal/interfaces/party/partyslotrequestinfo.h"
#include "shared/network/internal/interfaces/party/partyswapreply.h"
#include "shared/network/internal/interfaces/party/partyswaprequest.h"
#include "shared/network/internal/interfaces/partyslots.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"
#include "shared/network/session/messageinternal.h"
#include "shared/network/session/session.h"
#include "shared/network/session/sessionevent.h"

namespace Net
{
class AccountInternal;
class AdvertisementInternal;
class AsyncJobDriver;
class Event;
class InvitationInternal;
class MessageEvent;
class NetworkManagerInternal;
class PartyInternal;
class PartyService;
class SessionManager;

// The party message types (byte 0 of every 'PRTY' message).
enum PartyMessageType : uint32_t
{
    PMT_PartyChatText = 0,
    PMT_PartyChatData = 1,
    PMT_PartyInfo = 2,
    PMT_PartyInfoAck = 3,
    PMT_HostMigrationComplete_To_Everyone = 4,
    PMT_PartySlotRequestInfo = 5,
    PMT_PlayerSlotRequest = 6,
    PMT_PlayerSwapSlotReply_To_Host = 7,
    PMT_PlayerSwapSlotReply_To_Player = 8,
};

// The party's say on who joins its session: the host's admission check of a joining station.
class PartyConnectionCallback : public Session::ConnectionCallback, public SessionMemoryPool
{
public:
    PartyConnectionCallback(PartyInternal& party, uint64_t partyID)
        : m_party(party), m_partyID(partyID)
    {
    }
    ~PartyConnectionCallback() override = default;
    // True admits; false refuses with `reason` (refusal codes 101 to 112).
    bool ValidateCustomData(const std::vector<uint8_t>& customData, uint64_t peerId,
                            uint32_t peerFlags, SessionReason& reason) override;
    uint64_t GetPartyID() const { return m_partyID; }
    PartyInternal& GetParty() const { return m_party; }

private:
    PartyInternal& m_party;
    uint64_t m_partyID;
};

// One party.
struct PartyContext : public NetworkMemoryPool
{
    PartyContext(PartyInternal& party, uint64_t id);
    PartyContext(const PartyContext&) = delete;
    PartyContext& operator=(const PartyContext&) = delete;

    uint64_t partyID = ~uint64_t{0};
    // Every station connected in the session, the local one included, in order of arrival.
    std::vector<PartyJoinData> stations;
    // From the start of hosting or joining until the party is left or fails.
    std::unique_ptr<PartyInfo> info;
    PartyConnectionCallback connectionCallback;
    Session* session = nullptr;  // registered with the session manager for the context's life
    std::unique_ptr<MessageSession> link;  // the message object's way onto the session
    int32_t lastReportedChange = 0;        // 0: none reported yet
    PartyInfo previousInfo;                // the record as it was reported last
    // The host's pending slot swaps and their running number (the first request is 1).
    uint32_t swapRequestCounter = 0;
    std::vector<PartySwapRequest> swapRequests;
    // Removals a member reported itself (its host left): the next record's report of the same
    // member is not raised again.
    std::vector<MemberRemovedInfo> reportedRemovals;
    bool needLeave = false;  // the party's lobby was entered and must be left
    bool joinable = true;
};

// What the party works with. Everything may be null: without a session manager a party has no
// session and stays idle; without a message object nothing is sent; without a job driver no job
// runs; without a party service no lobby is made or left; without an account there is no local
// user (nothing is hosted, joined or said).
struct PartyServices
{
    SessionManager* sessions = nullptr;
    MessageInternal* messages = nullptr;
    AsyncJobDriver* jobs = nullptr;  // the network job driver: the party's jobs
    PartyService* partyService = nullptr;
    AccountInternal* account = nullptr;
    AdvertisementInternal* advertisement = nullptr;  // this build's identity
    InvitationInternal* invitation = nullptr;
    // The session thread is switched off ("-nosessionthread"): the tick updates the sessions.
    bool pumpSession = false;
    // Where the party's events go (empty: the listener registry).
    std::function<void(const Event&)> sink;
    // Voice a station's first member spoke (empty: dropped).
    std::function<void(uint64_t userID, const std::vector<uint8_t>& data)> receiveVoice;
    // Stops the quick-match search when one runs (empty: none runs).
    std::function<void()> cancelQuickMatch;

    // The network manager's objects.
    static PartyServices Of(NetworkManagerInternal& manager);
};

class PartyInternal : public PartyInterface, public AsyncJob, public MessageListener
{
public:
    // Reason codes the party gives the session.
    static constexpr int32_t kReasonNoSlot = 109;
    static constexpr int32_t kReasonReset = 999;
    static constexpr int32_t kReasonKickBase = 1000;

    using PartyInterface::operator new;
    using PartyInterface::operator delete;

    explicit PartyInternal(const PartyServices& services);
    ~PartyInternal() override;
    PartyInternal(const PartyInternal&) = delete;
    PartyInternal& operator=(const PartyInternal&) = delete;

    // The network manager's factory (core/partyfactory.h): builds the object and its party.
    static void Install();

    // ---- PartyInterface ----
    void CreateParty(uint64_t partyID) override;
    void JoinParty(const PartyAdvertisement& advertisement) override;
    void DestroyParty(uint64_t partyID) override;
    bool HostParty(uint64_t partyID, uint32_t maxPlayers, bool isBastion) override;
    void LeaveParty(uint64_t partyID) override;
    void SendPartyText(uint64_t partyID, const std::u16string& text) override;
    void SendPartyData(uint64_t partyID, const std::vector<uint8_t>& data) override;
    void SendChatToPlayer(uint64_t partyID, uint64_t userID, const std::u16string& text) override;
    void KickStation(uint64_t partyID, uint64_t stationID, uint32_t reasonCode,
                     const std::string& reasonText) override;
    uint64_t GetReservedID(uint64_t partyID) const override;
    void GetPartyIDs(std::vector<uint64_t>& out) const override;
    bool GetPartyInfo(uint64_t partyID, PartyInfo& out) override;
    bool GetMembers(uint64_t partyID, std::vector<PartyMemberInfo>& out) override;
    bool GetMember(uint64_t partyID, uint64_t userID, PartyMemberInfo& out) override;
    bool GetStation(uint64_t partyID, uint64_t stationID, PartyStationInfo& out) override;
    bool GetStationOfUser(uint64_t partyID, uint64_t userID, PartyStationInfo& out) override;
    bool GetLocalStation(uint64_t partyID, PartyStationInfo& out) override;
    // Slots (partyinternalslots.cpp)
    void SetMaxPlayers(uint64_t partyID, uint32_t count) override;
    int32_t SetSlotStatus(uint64_t partyID, int32_t slot, int32_t status, uint8_t teamID,
                          const std::string* metaData) override;
    void RequestSlot(uint64_t partyID, uint64_t userID, int32_t slot, uint8_t teamID,
                     const std::string& metaData) override;
    void ReplySwapSlot(uint64_t partyID, uint32_t requestID, uint8_t answer) override;
    // State
    bool IsIdle(uint64_t partyID) const override;
    bool IsHostingOrJoining(uint64_t partyID) const override;
    bool IsConnected(uint64_t partyID) const override;
    bool IsLeaving(uint64_t partyID) const override;
    bool IsHost(uint64_t partyID) const override;
    void SetJoinable(uint64_t partyID, bool joinable) override;
    void SetCustomText(uint64_t partyID, const std::string& text) override;

    // ---- For the party's jobs and the platform's party service ----
    const PartyServices& GetServices() const { return m_services; }
    // Hands a job of the platform's party service to the job driver (dropped without one).
    void StartServiceJob(std::unique_ptr<AsyncJob> job);
    PartyContext* FindContext(uint64_t partyID) const;
    // The context whose connection callback this is.
    PartyContext* FindContextOfCallback(const PartyConnectionCallback& callback) const;
    // The party's session (null: no such party, or no session manager).
    Session* GetSession(uint64_t partyID) const;
    // The id of the first party, kInvalidID when there is none.
    uint64_t FirstPartyID() const;
    // Newly known user names reach the records and the slots (host).
    void RefreshPartyNames();
    // A fresh record for hosting or joining (the existing one when the party has one); null
    // without a party.
    PartyInfo* CreatePartyInfo(uint64_t partyID);
    // Raises DestroyPartyEvent, leaves the lobby, cancels the lobby updates and frees the record.
    void DestroyPartyInfo(uint64_t partyID);
    // The lobby was entered: leaving the party must leave it too.
    void OnServiceJoinSuccess(uint64_t partyID);
    // Has the party service leave the lobby when it was entered.
    void LeavePartyInternal(uint64_t partyID);
    // The local station's join data (`out`); false without a party or a local user.
    bool CreateStation(uint64_t partyID, const std::vector<uint64_t>& reservedBy, bool creatorFlag,
                       std::vector<uint8_t>& out);
    // Republishes the record in the party's lobby.
    void UpdatePartyAdvertisement(PartyContext& context);
    // The host's commit of a change: the next tick distributes it.
    void UpdatePartyInfo(PartyContext& context);
    // A station left the session.
    void RemoveStation(uint64_t partyID, uint64_t stationID, const SessionReason& reason);
    // A station leaves the record; its members are reported removed.
    void RemoveStationFromInfo(uint64_t partyID, uint64_t stationID, const SessionReason& reason);
    // Resets the session and drops every station and the record.
    void RemoveAllPeers(uint64_t partyID);
    // The party service moved the session to the new host: the record follows.
    void CompleteHostMigration(uint64_t partyID, const std::string& url);

    // ---- Slots (partyinternalslots.cpp) ----
    // Measures the slots' pings (at most once every 2 seconds a slot).
    void RefreshPings(PartyContext& context);
    // The host's seating of every member; `placement` (may be null) asks for a slot first.
    void UpdateSlotInfo(PartyContext& context, const PartySlotRequestInfo* placement = nullptr);
    // Type 5 at the host: a member's slot request (the dispatcher has read it and checked that
    // the requesting user plays on the sending station).
    void HandleSlotRequest(PartyContext& context, const PartySlotRequestInfo& request);
    // Type 7 at the host: the occupant's answer to a swap (read by the dispatcher; a missing
    // answer byte reads 0).
    void HandleSwapReplyToHost(PartyContext& context, uint32_t requestID, uint8_t answer);
    // Swaps the users of a pending request; false (traced) when it cannot.
    bool PerformSwap(PartyContext& context, uint32_t requestID);
    // A station arrived with a non-empty reservedBy list: its first member takes a slot held
    // for the first listed user.
    void PlaceInReservedSlot(PartyContext& context, const PartyJoinData& station);
    // Every reservation the user made goes.
    void ClearReservations(PartyContext& context, uint64_t userID);
    // --- slot helpers of the slot logic (its own block) ---
    // --- end of the slot logic's block ---

    // ---- Messages (partyinternalmessages.cpp) ----
    void OnMessageEvent(const MessageEvent& event) override;
    // One received 'PRTY' message from the session's station `sender`.
    void Dispatch(uint64_t sender, const std::vector<uint8_t>& message, const void* origin);
    // A message that passed the checks (or the host's own), by its type.
    void HandleMessage(PartyContext& context, uint64_t sender, const std::vector<uint8_t>& message);
    // Host: the record to every member; member: the acknowledgement to the host.
    void SendPartyInfo(PartyContext& context);
    void AcknowledgePartyInfo(PartyContext& context);
    void AnnounceAddedMembers(PartyContext& context);
    // Sends (or, for the host's own station, handles at once) a party message.
    void SendToAll(PartyContext& context, const std::vector<uint8_t>& message);
    void SendToStation(PartyContext& context, uint64_t stationID,
                       const std::vector<uint8_t>& message);
    void SendToHost(PartyContext& context, const std::vector<uint8_t>& message);
    // A party message: the type as U32, the party's id, the body `write` appends.
    static std::vector<uint8_t> BuildMessage(uint32_t type, uint64_t partyID,
                                             const std::function<void(MessageBuffer&)>& write);
    // Raises one of the party's events through the sink.
    void Post(const Event& event) const;

    // ---- The tick and the session's events (partyinternaltick.cpp) ----
    JobState Process() override;
    void ProcessSession(PartyContext& context);
    void HandleSessionEvent(PartyContext& context, const SessionEvent& event);
    void AddStation(PartyContext& context, const NewPeerAcceptedEventEx& event);
    void OnHostMigration(PartyContext& context, const PeerHostMigrationEvent& event);
    // Sends or acknowledges a grown record and reports it (not while a host or join job runs).
    void ReportChanges(uint64_t partyID);
    // Host: stations of the record that the session no longer has go.
    void RemoveDanglingStations(uint64_t partyID);

    // ---- Session look-ups (0 when none) ----
    uint64_t HostStationID(const PartyContext& context) const;
    uint64_t LocalStationID(const PartyContext& context) const;
    bool LocalIsHost(const PartyContext& context) const;
    bool SessionConnected(const PartyContext& context) const;
    bool SessionConnectedOrConnecting(const PartyContext& context) const;

    // ---- The party's jobs (their bodies live with the jobs, partyjobs.cpp) ----
    // The job names the party looks for.
    static constexpr const char* kHostPartyJob = "HostPartyAsync";
    static constexpr const char* kJoinPartyJob = "JoinPartyAsync";
    static constexpr const char* kDisconnectAndJoinPartyJob = "DisconnectAndJoinPartyAsync";
    static constexpr const char* kLeavePartyJob = "LeavePartyAsync";
    static constexpr const char* kUpdatePartyAdvertisementJob = "UpdatePartyAdvertisementAsync";
    // A job of that name runs on the job driver for the party.
    bool PartyJobRunning(const char* name, uint64_t partyID) const;
    // Adds a HostPartyAsync for a fresh request; false when no job could be made.
    bool StartHostPartyJob(uint64_t partyID, uint32_t maxPlayers, bool isBastion);
    // Adds a DisconnectAndJoinPartyAsync (leaves the connected parties first).
    void StartJoinPartyJob(const PartyAdvertisement& target,
                           const std::vector<uint64_t>& reservedBy);
    // Adds a LeavePartyAsync.
    void StartLeavePartyJob(uint64_t partyID);
    // The session's outcome of a connection attempt, for the party's running JoinPartyAsync.
    void OnConnectionOutcome(uint64_t partyID, const SessionReason& outcome);
    // Marks the party's running lobby updates cancelled (its record is going).
    void CancelPartyAdvertisementUpdates(uint64_t partyID);

    // The record's station / member by id (null: none).
    static PartyStationInfo* FindInfoStation(PartyInfo& info, uint64_t stationID);
    static const PartyStationInfo* FindInfoStation(const PartyInfo& info, uint64_t stationID);
    static const PartyMemberInfo* FindInfoMember(const PartyInfo& info, uint64_t userID);
    // The member's slot into `member.preferences` (cleared when it holds none).
    static void FillMemberSlot(const PartyInfo& info, PartyMemberInfo& member);
    // The resolved name the user-name cache holds; false when none.
    bool CachedUserName(uint64_t userID, std::u16string& out) const;
    // The first local user's id and name; false without a local user.
    bool FirstLocalUser(uint64_t& userID, std::u16string& name) const;
    // The trace forms of a station (by id, from the record) and of an id.
    std::string StationText(const PartyContext& context, uint64_t stationID) const;
    static std::string IdText(uint64_t id);

    // The reason kind and code of a removal, from the session's reason.
    static void ClassifyReason(const SessionReason& reason, MemberRemovedInfo& out);

private:
    // The context of a party with a record, its slot pings refreshed for a read; null otherwise.
    PartyContext* ContextForRead(uint64_t partyID);

    // The handlers of the message types; a handler drops only a message without a body.
    void OnChatText(PartyContext& context, uint64_t sender, const std::vector<uint8_t>& message);
    void OnChatData(PartyContext& context, uint64_t sender, const std::vector<uint8_t>& message);
    void OnPartyInfo(PartyContext& context, const std::vector<uint8_t>& message);
    void OnPartyInfoAck(PartyContext& context, uint64_t sender,
                        const std::vector<uint8_t>& message);
    void OnHostMigrationNotice(PartyContext& context, uint64_t sender,
                               const std::vector<uint8_t>& message);
    void OnSlotRequest(PartyContext& context, uint64_t sender, const std::vector<uint8_t>& message);
    void OnSwapRequest(PartyContext& context, const std::vector<uint8_t>& message);
    void OnSwapReplyToHost(PartyContext& context, uint64_t sender,
                           const std::vector<uint8_t>& message);
    void OnSwapReplyToPlayer(PartyContext& context, const std::vector<uint8_t>& message);
    // A chat line names a user of the station that sent it (traced otherwise).
    bool ChatSenderValid(const PartyContext& context, uint64_t sender, uint64_t userID) const;
    // The sender's name: the account's directory, else the station's join data.
    std::u16string SenderName(const PartyContext& context, uint64_t userID) const;

    // LeavePartyInternal for the lobby given.
    void LeaveLobby(uint64_t partyID, uint64_t lobbyID);

    // The platform's party service (nothing without one).
    void ServiceSetJoinable(uint64_t partyID, bool joinable);
    void ServiceLeave(uint64_t partyID, uint64_t lobbyID);
    void ServiceUpdateAdvertisement(PartyInfo& info);
    void ServiceAddVoiceRecipients(const PartyContext& context, const PartyJoinData& station);
    void ServiceRemoveVoiceRecipients(const PartyContext& context, const PartyJoinData& station);
    void ServiceMigrateHost(const PartyContext& context, uint32_t newHostPeer,
                            const std::string& address);

    PartyServices m_services;
    std::vector<std::unique_ptr<PartyContext>> m_contexts;  // in order of creation
};
}  // namespace Net
