#pragma once

// One peer-to-peer session, hosted by this machine or joined at a host's address: the local
// peer, the peers still joining (pending) and the members (active), their reliable delivery,
// the local-network advertisement, lost peers and a lost host, all turned into SessionEvents
// in one queue that the owner drains with GetEvent. The peers and their routes are in
// sessionpeer.h, the joining protocol in sessionjoin.cpp, host changes in sessionmigration.cpp.
//
// Every public operation takes the context's lock (the session manager's recursive lock that
// all sessions share), so operations may call one another and the session thread's Update and
// the main thread's calls never overlap.

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "shared/network/core/matchcontrol.h"
#include "shared/network/core/networkmemorypool.h"
#include "shared/network/session/sessionevent.h"
#include "shared/network/session/sessionmessage.h"
#include "shared/network/session/sessionplatform.h"

namespace Net
{
class BroadcastListener;

class Session : public SessionMemoryPool, public SessionControl
{
public:
    class Peer;
    class PlatformAssistant;

    // How SendData delivers.
    enum SendMode : int32_t
    {
        kReliableSequenced = 0,
        kReliable = 1,
        kSequenced = 2,
    };

    // The owner's say on who may join.
    class ConnectionCallback
    {
    public:
        virtual ~ConnectionCallback() = default;
        // `peerFlags`: is-local in the low byte, is-host in the next. False refuses, with the
        // reason filled in.
        virtual bool ValidateCustomData(const std::vector<uint8_t>& customData, uint64_t peerId,
                                        uint32_t peerFlags, SessionReason& reason) = 0;
    };

    explicit Session(const SessionContext& context);
    ~Session() override;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Lifecycle.
    bool Initialize(ConnectionCallback* callback);
    void Reset(const SessionReason& reason) override;
    bool Host(const std::string& hostAddress, uint64_t lobbyId,
              const std::vector<uint8_t>& customData) override;
    bool Connect(const std::string& hostAddress, uint64_t lobbyId,
                 const std::vector<uint8_t>& customData) override;
    void Disconnect(const SessionReason& reason) override;
    bool KickOut(uint16_t peerId, const SessionReason& reason);
    void Update();
    // The next event (the caller owns it), or null.
    SessionEventPtr GetEvent() override;

    // Settings.
    // The platform the session asks about lobbies and peer addresses; the session manager's
    // can come after the session (the program installs it once the manager is built).
    void SetPlatform(SessionPlatform* platform);
    void SetSessionData(const std::vector<uint8_t>& data) override;
    void SetHostGameStarted(bool started) override;
    void SetVisible(bool visible) override;
    // Whether SetVisible made the session visible.
    bool IsVisible() const { return m_visible; }

    // Traffic.
    bool SendData(uint16_t peerId, int32_t channel, int32_t mode, const std::vector<uint8_t>& data);
    bool SendVoice(uint16_t peerId, const std::vector<uint8_t>& data);
    uint32_t GetPingForPeer(uint16_t peerId) override;

    // Queries.
    State GetState() override;
    uint16_t GetHostPeerId();
    uint16_t GetLocalPeerId() override;
    bool IsHost() override;
    uint16_t GetNextPeerId() const { return m_nextPeerId; }
    uint64_t GetGameDataCounter() const { return m_gameDataCounter; }
    const std::string& GetHostAddress() const { return m_hostAddress; }
    Transport* GetTransport() const { return m_context.transport; }
    bool GetLocalLanAddress(std::string& text, uint64_t& identifier) const override;

    // Host migration: the lobby's new owner was reported.
    void Migrate(const std::string& newHostAddress, uint16_t expectedPeerId);

private:
    using PeerList = std::vector<Peer*>;  // owned: destroyed through DestroyPeer
    friend class SessionTestAccess;

    // Peers and lists (session.cpp).
    Peer* CreatePeer(uint16_t id, bool isLocal, bool isHost, const std::vector<uint8_t>& data);
    void DestroyPeer(Peer* peer);
    void DestroyPeers(PeerList& list);
    Peer* FindPeer(uint16_t id) const;
    Peer* FindActive(uint16_t id) const;
    Peer* FindMarkedPending(uint16_t id) const;
    Peer* FindPeerWithRouteTo(const PeerList& list, const Address& address) const;
    Peer* GetHostPeer() const;
    void MoveToActive(Peer* peer);
    void RemoveFromPending(Peer* peer);
    void QueueEvent(SessionEvent* event);
    void QueuePeerDisconnection(const Peer& peer, const SessionReason& reason);
    void ClearEvents();
    // Reliable, sequenced, compressed, control: how membership messages travel.
    static bool SendControl(Peer& peer, const SessionMessage::Message& message);
    // The local peer exists and is not marked for death (else a trace names `operation`).
    bool CanSend(const char* operation) const;
    // Game data or voice to peer `peerId` (0: every other active peer); `counted` messages
    // advance the game-data counter once per call.
    bool SendTraffic(const char* operation, uint16_t peerId, const SessionMessage::Message& message,
                     bool reliable, bool sequenced, bool compress, bool counted);
    int64_t NowSeconds() const;

    // The update's steps (session.cpp).
    void UpdateAdvertisement(int64_t now);
    void PollTransportEvents();
    void UpdateState(int64_t now);
    void UpdateHostedPeers(int64_t now);

    // Joining (sessionjoin.cpp).
    void ProcessPeerIntroductionMessages(Peer* localPeer);
    void HandleJoinRequest(const SessionMessage::RequestJoinMessage& request, uint16_t senderId,
                           const Address& source);
    void HandleRouteCheck(const SessionMessage::RouteCheckMessage& check, uint16_t senderId,
                          const Address& source);
    // The join decision for a NewPeerAcceptedEventEx; false when the event was consumed.
    bool DecideJoin(const NewPeerAcceptedEventEx& event);
    void ProcessPeerMessages(Peer& peer);
    void HandleAddPeer(const SessionMessage::AddPeerMessage& message);
    // A route to each address of a ';'-joined list (a few at most).
    void AddAnnouncedRoutes(Peer& peer, const std::string& addresses);
    // False when the message must wait for the next update.
    bool HandleRemovePeer(Peer& sender, const SessionMessage::RemovePeerMessage& message);
    void HandleDropout(Peer& sender, const SessionMessage::DropoutPeerMessage& message);
    void HandleIntegrityCheck(Peer& sender, const SessionMessage::IntegrityCheckMessage& message);
    void UpdatePeer(Peer& peer, int64_t now);
    // Updates each unmarked peer of `list` and handles its messages; false once the local peer
    // is gone.
    bool UpdatePeers(const PeerList& list, int64_t now);
    void SendRouteCheck(Peer& peer);
    void SendAddPeer(Peer& to, const Peer& about);

    // Host migration (sessionmigration.cpp).
    bool SelectNewSessionHost(Peer* oldHost);
    void SendIntegrityCheck(Peer& newHost, const Peer* except);

    SessionContext m_context;
    std::unique_ptr<PlatformAssistant> m_assistant;

    // Local-network advertisement.
    uint16_t m_broadcastId = 0;
    std::unique_ptr<BroadcastListener> m_broadcastListener;
    int64_t m_lastSeekSeconds = 0;
    std::vector<uint8_t> m_sessionData;

    // Membership.
    PeerList m_activePeers;
    PeerList m_pendingPeers;
    Peer* m_localPeer = nullptr;
    uint16_t m_nextPeerId = 0;
    uint64_t m_gameDataCounter = 1;
    std::string m_hostAddress;
    uint64_t m_lobbyId = 0;
    ConnectionCallback* m_callback = nullptr;

    // State and times (seconds).
    State m_state = STATE_INVALID;
    State m_lastReportedState = STATE_INVALID;
    bool m_failed = false;
    bool m_visible = false;
    bool m_inCallback = false;
    bool m_gameStarted = false;
    int64_t m_creationSeconds = 0;
    int64_t m_connectStartSeconds = 0;
    int64_t m_lastStatisticsSeconds = 0;
    int64_t m_lastBroadcastSendSeconds = 0;
    bool m_migrationWaiting = false;  // for the lost host to give its lobby up
    int64_t m_migrationWaitStartSeconds = 0;
    int64_t m_lastMigrationTraceSeconds = 0;

    std::deque<SessionEvent*> m_events;  // owned
};
}  // namespace Net
