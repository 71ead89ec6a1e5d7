#pragma once

// The service set over Steam, and the state every Steam service shares:
//   - the process-wide Steam callbacks (overlay, region, lobby entry, kick, lobby data and
//     membership changes), registered once;
//   - the known lobbies: every lobby the local user is in, with its kind, owner and members,
//     which decide who may open a peer-to-peer session with the local user;
//   - the known and deferred peer-to-peer sessions;
//   - the lobbies whose members changed, handed to the chat service once per update;
//   - the local user's region text, the overlay flag and the local user's address;
//   - the local Steam id, Steam id texts and user names.
//
// The network manager builds it (CreateServiceSet) when a Steam client runs and answers a user
// interface; its Update is the one place that runs the Steam callbacks. Other Steam services
// reach it through Get(). The known lobbies and the sessions are read from the session thread
// too: a re-entrant lock guards them; everything else runs on the main thread.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/recursivemutex.h"
#include "kits/steam/datagram/datagramendpoint.h"
#include "kits/steam/steamcallbacks.h"
#include "kits/steam/steamtypes.h"
#include "shared/network/core/serviceinterface.h"
#include "shared/network/steam/steamaddress.h"

namespace Net
{
class SteamLoginService;

class SteamService : public ServiceInterface
{
public:
    // What a known lobby is for.
    enum KnownLobbyKind : int32_t
    {
        kKnownLobbyNone = 0,
        kKnownLobbyMatch = 1,
        kKnownLobbyAutomatch = 2,
        kKnownLobbyParty = 3,
        kKnownLobbyChat = 4,
    };

    struct KnownLobby
    {
        CSteamID lobby;
        int32_t kind = kKnownLobbyNone;
        CSteamID owner;  // nil until known
        std::vector<CSteamID> members;
    };

    // A peer whose session was accepted, with the session state last traced.
    class KnownP2PSession
    {
    public:
        explicit KnownP2PSession(CSteamID peer) : user(peer) {}
        virtual ~KnownP2PSession() = default;

        CSteamID user;
        P2PSessionState_t state;
    };

    // The local-network sockets (steamsocketinterface.cpp): this instance's own socket on
    // 127.0.0.1, at a port of its own, which every datagram leaves from and which hears the
    // answers sent back to it; and the broadcast socket on 127.255.255.255 at the broadcast
    // port (6112), shared by every instance on the machine, which hears what is broadcast
    // there. Either may be missing (the layer then works without it). Nothing binds any other
    // address. Reads and sends never wait.
    class SocketInterface
    {
    public:
        // Which socket ReceivePacket reads.
        enum Socket : int32_t
        {
            kLocalSocket = 0,
            kBroadcastSocket = 1,
        };
        static constexpr uint16_t kDefaultBroadcastPort = 6112;
        // The largest datagram read or sent: a channel byte and a packet of 1,200 bytes.
        static constexpr int32_t kMaxDatagramSize = 1201;
        // Moves the broadcast port for multi-process tests that must not meet other runs.
        static constexpr const char* kBroadcastPortVariable = "AFL2_LAN_PORT";

        // The port AFL2_LAN_PORT names (1 to 65535); 6112 when it is unset or not a port.
        static uint16_t DefaultBroadcastPort();
        // UDP sockets (with the kit's loss switch when it is on); a socket that cannot be
        // opened is traced and left out.
        static std::unique_ptr<SocketInterface> OpenUdp(
            uint16_t broadcastPort = DefaultBroadcastPort(), uint16_t localPort = 0);

        // Over the endpoints given, either null (tests give the hub's).
        SocketInterface(std::unique_ptr<SteamKit::DatagramEndpoint> local,
                        std::unique_ptr<SteamKit::DatagramEndpoint> broadcast,
                        uint16_t broadcastPort);
        ~SocketInterface();
        SocketInterface(const SocketInterface&) = delete;
        SocketInterface& operator=(const SocketInterface&) = delete;

        // Reads one datagram from `socket` into `buffer` (room for kMaxDatagramSize bytes) and
        // its sender, as a socket address, into `from`; answers its length, 0 when nothing was
        // read. An empty datagram is skipped; a larger one is dropped and counted; reading goes
        // on behind either.
        int32_t ReceivePacket(SteamAddress& from, uint8_t* buffer, int32_t socket);
        // Sends `length` bytes from the local socket to the socket address `to`; false when
        // they did not leave, with `wouldBlock` set when the socket takes nothing now.
        bool SendPacket(int32_t length, const SteamAddress& to, const uint8_t* data,
                        bool& wouldBlock);

        // The local socket's address (lan://127.0.0.1:port); null without a local socket.
        const SteamAddress* GetLocalAddress() const;
        // Moves the local socket to `port` on 127.0.0.1, where a host's joiners look for it (the
        // setting "netport"); the address GetLocalAddress gives keeps its place. False, the
        // socket as it was, when the port cannot be bound; the port it has already is kept.
        bool MoveLocalSocket(uint16_t port);
        // 127.255.255.255 at the broadcast port.
        const SteamAddress& GetBroadcastAddress() const { return m_broadcastAddress; }
        bool HasBroadcastSocket() const { return m_broadcast != nullptr; }
        // Datagrams dropped because they were larger than kMaxDatagramSize.
        uint64_t GetOversizeCount() const { return m_oversize; }

    private:
        std::unique_ptr<SteamKit::DatagramEndpoint> m_local;
        std::unique_ptr<SteamKit::DatagramEndpoint> m_broadcast;
        SteamAddress m_localAddress;
        SteamAddress m_broadcastAddress;
        uint64_t m_oversize = 0;
    };

    // The service Create built that is running now, or null.
    static SteamService* Get();
    // The Steam service set with its slots filled; null (the caller builds the plain bases)
    // without a running Steam client or without SteamUser().
    static ServiceInterface* CreateServiceSet();

    // The service with empty slots (FillServiceSlots fills them); becomes Get() until it goes.
    SteamService();
    // Leaves every known lobby (ownership handed on), then the base deletes the services.
    ~SteamService() override;
    // The seventeen slots, in their order; the services not built for Steam yet are the plain
    // bases.
    void FillServiceSlots();
    // The statistics service posting to the online service's HTTP side.
    static StatsService* MakeOnlineStatsService();

    // ServiceInterface
    void ServiceOperation1(int32_t) override {}
    void ServiceOperation2() override {}
    bool CheckForStartupInvitation() override;
    bool ServiceQuery1(int32_t) override { return false; }
    bool ServiceQuery2(int32_t) override { return false; }
    void Pump() override { Update(); }

    // Runs the Steam callbacks, tells the login service the logged-on state, then hands the
    // changed lobbies to the chat service.
    void Update();

    // ---- Known lobbies (all under the lock) ----
    // Records a lobby the local user entered or created; a known one is only refreshed (it
    // keeps its kind); an invalid id is ignored.
    void AddKnownLobby(CSteamID lobby, int32_t kind);
    // Refreshes owner and members from Steam.
    void UpdateKnownLobby(CSteamID lobby);
    // Hands ownership on when the local user owns it, leaves the Steam lobby, forgets it.
    void LeaveKnownLobby(CSteamID lobby);
    // Forgets a lobby without leaving it (Steam says the local user is out).
    void RemoveKnownLobby(CSteamID lobby);
    bool IsKnownLobby(CSteamID lobby) const;
    // kKnownLobbyNone when unknown.
    int32_t GetKnownLobbyKind(CSteamID lobby) const;
    // True when known and the recorded owner is valid; `owner` is set whenever it is known.
    bool GetKnownLobbyOwner(CSteamID lobby, CSteamID& owner) const;
    bool GetKnownLobbyMemberCount(CSteamID lobby, int32_t& count) const;
    // `members` is emptied first.
    bool GetKnownLobbyMembers(std::vector<CSteamID>& members, CSteamID lobby) const;
    // Whether the user is a recorded member of a known match, automatch or party lobby (chat
    // lobbies do not count).
    bool IsMemberOfKnownLobby(CSteamID user) const;
    // The lobbies whose members changed since the last update, in order, without duplicates.
    std::vector<CSteamID> GetChangedLobbies() const;

    // ---- Peer-to-peer sessions (under the lock) ----
    bool IsKnownP2PSession(CSteamID user) const;
    // Drops the deferred request and records the session unless known.
    void AddKnownP2PSession(CSteamID user);
    // Unless known, records the request (once) until a lobby in common shows up.
    void DeferP2PSession(CSteamID user);
    bool IsDeferredP2PSession(CSteamID user) const;
    // A deferred request of a user now seen in a lobby: accepted with the transport.
    void AcceptDeferredP2PSession(CSteamID user);
    // Closes and forgets a session; false when it was not known (nothing is closed then).
    bool RemoveKnownP2PSession(CSteamID user);
    // Traces the sessions whose state changed; forgets those whose state cannot be read.
    void DumpP2PSessionStatus();

    // ---- The local user and names ----
    // The nil id without SteamUser().
    static CSteamID GetLocalSteamID();
    static bool IsLocalSteamID(CSteamID id) { return id.IsValid() && id == GetLocalSteamID(); }
    // Whether the id is one of the local user's groups.
    static bool IsLocalUserClan(CSteamID id);
    // The id's text form ("steam://pub/user/12345").
    static std::string SteamIDToString(CSteamID id);
    // The UTF-8 name as wide text; the account id in decimal when the name is absent, empty
    // or not UTF-8.
    static void PersonaNameToWide(std::u16string& out, const char* name, CSteamID id);
    // Whether the user's name is known now (asking Steam for it when not).
    bool RequestUserName(CSteamID user);
    // The user's current name into `name`, published to the name caches when it is new.
    void UpdateUserName(CSteamID user, std::u16string& name);

    // ---- Shared state ----
    const std::string& GetRegion() const { return m_region; }
    bool IsOverlayActive() const { return m_overlayActive; }
    const SteamAddress& GetLocalAddress() const { return m_localAddress; }
    // The program-wide lobby list turn (one lobby list request at a time).
    bool IsLobbyListTurnTaken() const { return m_lobbyListTurn; }
    void SetLobbyListTurnTaken(bool taken) { m_lobbyListTurn = taken; }
    // Null when the sockets were not made.
    SocketInterface* GetSocketInterface() const { return m_sockets.get(); }
    // Tests: other sockets (the datagram hub's) in place of the UDP ones.
    void SetSocketInterface(std::unique_ptr<SocketInterface> sockets)
    {
        m_sockets = std::move(sockets);
    }
    SteamLoginService* GetSteamLoginService() const;

private:
    class Callbacks;

    // Callback handlers.
    void OnOverlayActivated(GameOverlayActivated_t* record);
    void OnRegionChanged(IPCountry_t* record);
    void OnLobbyEnter(LobbyEnter_t* record);
    void OnLobbyKicked(LobbyKicked_t* record);
    void OnLobbyDataUpdate(LobbyDataUpdate_t* record);
    void OnLobbyChatUpdate(LobbyChatUpdate_t* record);

    // What SteamAddress takes for this machine: the local Steam id (no local socket yet).
    class LocalMachine : public SteamAddress::LocalMachine
    {
    public:
        CSteamID GetLocalSteamID() const override { return SteamService::GetLocalSteamID(); }
        uint32_t GetLocalIPv4() const override { return 0; }
    };

    KnownLobby* FindKnownLobby(CSteamID lobby);
    const KnownLobby* FindKnownLobby(CSteamID lobby) const;
    void Refresh(KnownLobby& record);
    void MarkChanged(CSteamID lobby);
    void ForgetChanged(CSteamID lobby);
    // The next changed lobby taken off the list; false when it is empty.
    bool TakeChangedLobby(CSteamID& lobby);

    LocalMachine m_localMachine;
    std::unique_ptr<Callbacks> m_callbacks;
    std::unique_ptr<SocketInterface> m_sockets;
    bool m_overlayActive = false;
    bool m_lobbyListTurn = false;
    SteamAddress m_localAddress;
    std::string m_region;

    mutable Plat::RecursiveMutex m_lock;  // guards the four lists below
    std::vector<KnownLobby> m_knownLobbies;
    std::vector<std::unique_ptr<KnownP2PSession>> m_knownSessions;
    std::vector<CSteamID> m_deferredSessions;
    std::vector<CSteamID> m_changedLobbies;
};
}  // namespace Net
