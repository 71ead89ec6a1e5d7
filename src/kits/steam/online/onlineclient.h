#pragma once

// The kit's client of our online service: one TCP connection, logged in as one user.
//
// States: Connecting (a TCP connect is under way), LoggingIn (Hello sent, its answer awaited),
// LoggedOn, Waiting (no connection; the next attempt is 2 s away) and Stopped (the service
// refused the user or logged it in elsewhere: no further attempt).
//
// Everything runs on the caller's thread: Pump reads what arrived, answers calls, turns the
// service's notices into callback records (queued, delivered by SteamAPI_RunCallbacks), sends
// heartbeats and retries. SteamAPI_RunCallbacks pumps the running client, and so does every
// synchronous call while it waits.
//
// Callbacks of the link:
//   - the first connection fails (refused, dropped before the login): one
//     SteamServerConnectFailure_t (NoConnection, still retrying);
//   - the service does not know the user: SteamServerConnectFailure_t (InvalidPassword, not
//     retrying), and the client stops;
//   - logged on: SteamServersConnected_t (the first time and after each return), and
//     IPCountry_t when the country the service gave differs from the one before;
//   - the connection of a logged-on client is lost (5 s of silence, closed, a refused stream):
//     SteamServersDisconnected_t (NoConnection), a LobbyKicked_t (disconnect) for each joined
//     lobby, every pending call fails (NetworkFailure); the user's id is kept;
//   - the service logged the user in elsewhere: the same with LoggedInElsewhere, then Stopped.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "kits/steam/online/onlinesocket.h"
#include "kits/steam/protocol/badframecounter.h"
#include "kits/steam/protocol/frame.h"
#include "kits/steam/protocol/framereader.h"
#include "kits/steam/protocol/heartbeattracker.h"
#include "kits/steam/steamtypes.h"

namespace SteamKit::Online
{
class OnlineFriendsModel;
class OnlineLobbyModel;

enum class LinkState
{
    Connecting,
    LoggingIn,
    LoggedOn,
    Waiting,
    Stopped,
};

// How a call ended.
struct CallOutcome
{
    enum class Kind
    {
        Answered,  // `body` holds the answer
        Refused,   // the service answered with an Error frame (`error`)
        Lost,      // the connection went before the answer
        TimedOut,  // a synchronous wait gave up
    };
    Kind kind = Kind::Lost;
    std::vector<uint8_t> body;
    uint16_t error = 0;
};
using CallHandler = std::function<void(const CallOutcome&)>;

// Who the service says the user is (the Hello answer).
struct OnlineIdentity
{
    CSteamID steamID;
    std::string personaName;
    std::string country;
    std::string region;
    uint64_t serverTime = 0;     // the service's clock at the answer (seconds since 1970; 0 none)
    int64_t serverTimeAtMs = 0;  // the client's clock then
    uint16_t httpPort = 0;       // the service's HTTP side on the service's address; 0 none
};

class OnlineClient
{
public:
    static constexpr int64_t kSyncCallTimeoutMs = 5000;
    // Bytes waiting to be sent beyond which the connection counts as lost.
    static constexpr size_t kMaxQueuedBytes = size_t{16} * 1024 * 1024;

    OnlineClient(std::string host, uint16_t port, std::string userName, AppId_t appID);
    ~OnlineClient();
    OnlineClient(const OnlineClient&) = delete;
    OnlineClient& operator=(const OnlineClient&) = delete;

    // The first connect (SteamAPI_Init).
    void Start();
    // Closes the connection; pending calls fail (SteamGone). No callback.
    void Stop();
    void Pump();

    LinkState GetState() const { return m_state; }
    bool IsLoggedOn() const { return m_state == LinkState::LoggedOn; }
    // The user's id once known (kept while the connection is gone).
    const OnlineIdentity& GetIdentity() const { return m_identity; }
    AppId_t GetAppID() const { return m_appID; }
    // The service's address as configured (the one connected to).
    const std::string& GetHost() const { return m_host; }

    // Sends a call; its handler runs from Pump when it ends (also when the connection goes).
    // 0, and the handler never runs, when not logged on or the body cannot be framed.
    uint32_t Call(Protocol::FrameKind kind, std::span<const uint8_t> body, CallHandler handler);
    // Pumps until the call ended (its handler ran) or `timeoutMs` passed on the client's
    // clock (the call then ends TimedOut). Callbacks are queued meanwhile, not delivered.
    void Wait(uint32_t callID, int64_t timeoutMs = kSyncCallTimeoutMs);
    // A call sent and waited for: the outcome.
    CallOutcome CallAndWait(Protocol::FrameKind kind, std::span<const uint8_t> body,
                            int64_t timeoutMs = kSyncCallTimeoutMs);

    OnlineFriendsModel& Friends() { return *m_friends; }
    OnlineLobbyModel& Lobbies() { return *m_lobbies; }

    // Frames refused from the service so far (a bad answer or notice changes nothing).
    uint32_t GetRefusedFrameCount() const { return m_refusedFrames; }
    // An answer whose body its reader refused: counted as a refused frame (an Error frame to
    // the service; the third one drops the connection).
    void RefuseAnswer(uint32_t callID);

private:
    void BeginConnect();
    void OnTcpConnected();
    void SendHello();
    void OnHelloOutcome(const CallOutcome& outcome);
    // The connection ended; `result` says why (NoConnection or LoggedInElsewhere).
    void OnLinkLost(EResult result, bool retry);
    void HandleFrame(Protocol::Frame& frame);
    void HandleNotice(std::span<const uint8_t> body);
    // A frame from the service could not be read: answered with an Error frame, and the third
    // one drops the connection.
    void RefuseFrame(uint32_t callID, Protocol::FrameError error);
    void SendFrame(Protocol::FrameKind kind, uint32_t callID, std::span<const uint8_t> body);
    void EndCall(uint32_t callID, const CallOutcome& outcome);
    void FailAllCalls(CallOutcome::Kind kind);
    void ReadSocket();

    // Where and who
    std::string m_host;
    uint16_t m_port = 0;
    std::string m_userName;
    AppId_t m_appID = 0;

    // The link
    LinkState m_state = LinkState::Waiting;
    OnlineSocket m_socket;
    Protocol::FrameReader m_reader;
    // Kept from read to read, so that large answers find their room already taken.
    std::vector<uint8_t> m_received;
    Protocol::Frame m_frame;
    Protocol::BadFrameCounter m_badFrames;
    Protocol::HeartbeatTracker m_heartbeat{Protocol::HeartbeatTracker::Reconnect::Every2s};
    int64_t m_connectStartedMs = 0;  // a connect not taken in 5 s is given up
    bool m_everLoggedOn = false;
    bool m_connectFailureRaised = false;
    uint32_t m_refusedFrames = 0;
    bool m_pumping = false;  // Pump is not re-entered from a handler

    // Calls
    uint32_t m_nextCallID = 1;
    uint32_t m_helloCallID = 0;
    std::map<uint32_t, CallHandler> m_pending;
    // Calls whose wait gave up, so that their late answers are dropped quietly.
    static constexpr size_t kMaxAbandonedCalls = 64;
    std::set<uint32_t> m_abandoned;

    // What the service told
    OnlineIdentity m_identity;
    std::unique_ptr<OnlineFriendsModel> m_friends;
    std::unique_ptr<OnlineLobbyModel> m_lobbies;
};
}  // namespace SteamKit::Online
