#include "kits/steam/online/onlineclient.h"

#include <optional>
#include <utility>

#include "engine/base/bytereader.h"
#include "engine/debug/trace.h"
#include "kits/steam/online/onlinefriendsmodel.h"
#include "kits/steam/online/onlinelobbymodel.h"
#include "kits/steam/online/onlineservice.h"
#include "kits/steam/protocol/calls.h"
#include "kits/steam/steamcallbacks.h"
#include "kits/steam/steamclient.h"

namespace SteamKit::Online
{
namespace
{
using Protocol::FrameKind;
}  // namespace

OnlineClient::OnlineClient(std::string host, uint16_t port, std::string userName, AppId_t appID)
    : m_host(std::move(host)),
      m_port(port),
      m_userName(std::move(userName)),
      m_appID(appID),
      m_friends(std::make_unique<OnlineFriendsModel>(*this)),
      m_lobbies(std::make_unique<OnlineLobbyModel>(*this))
{
}

OnlineClient::~OnlineClient() = default;

void OnlineClient::Start()
{
    BeginConnect();
    Pump();
}

void OnlineClient::Stop()
{
    m_socket.Close();
    m_state = LinkState::Stopped;
    FailAllCalls(CallOutcome::Kind::Lost);
    m_lobbies->Forget(false);
}

void OnlineClient::BeginConnect()
{
    m_abandoned.clear();
    m_reader = Protocol::FrameReader();
    m_badFrames = Protocol::BadFrameCounter();
    m_state = LinkState::Connecting;
    m_connectStartedMs = NowMs();
    if (!m_socket.Connect(m_host, m_port))
    {
        dbTracef(
            "STEAM -- online service address '%s:%u' is not an IPv4 address; the client "
            "stays offline",
            m_host.c_str(), static_cast<unsigned>(m_port));
        m_state = LinkState::Stopped;
    }
}

void OnlineClient::OnTcpConnected()
{
    m_heartbeat.OnConnected(NowMs());
    SendHello();
}

void OnlineClient::SendHello()
{
    std::vector<uint8_t> body;
    if (!Protocol::WriteBody(body, Protocol::HelloRequest{m_userName, m_appID}))
    {
        dbTracef("STEAM -- the online user name is too long; the client stays offline");
        m_socket.Close();
        m_state = LinkState::Stopped;
        return;
    }
    m_state = LinkState::LoggingIn;
    m_helloCallID = m_nextCallID++;
    m_pending[m_helloCallID] = [this](const CallOutcome& outcome) { OnHelloOutcome(outcome); };
    SendFrame(FrameKind::Hello, m_helloCallID, body);
}

void OnlineClient::OnHelloOutcome(const CallOutcome& outcome)
{
    m_helloCallID = 0;
    if (outcome.kind != CallOutcome::Kind::Answered)
    {
        // Lost: the link's loss raises what is due. Refused: the service could not read our
        // Hello; the link goes and the client tries again.
        if (outcome.kind == CallOutcome::Kind::Refused)
        {
            OnLinkLost(k_EResultNoConnection, true);
        }
        return;
    }
    Protocol::HelloAnswer answer;
    if (!Protocol::ReadBody(outcome.body, answer) ||
        (answer.result == Protocol::CallResult::OK &&
         (!CSteamID(answer.steamId).IsValid() ||
          CSteamID(answer.steamId).GetAccountType() != CSteamID::kAccountTypeIndividual)))
    {
        // An answer we cannot read: the login did not happen; the link goes and the client
        // tries again.
        RefuseFrame(0, Protocol::FrameError::BadBody);
        OnLinkLost(k_EResultNoConnection, true);
        return;
    }
    if (answer.result != Protocol::CallResult::OK)
    {
        // The service does not know the user: no retry can help.
        dbTracef(
            "STEAM -- the online service refused the user (result %u); the client stays "
            "offline",
            static_cast<unsigned>(answer.result));
        m_socket.Close();
        m_state = LinkState::Stopped;
        FailAllCalls(CallOutcome::Kind::Lost);
        SteamServerConnectFailure_t failure;
        failure.m_eResult = k_EResultInvalidPassword;
        failure.m_bStillRetrying = false;
        SteamKit::PostCallback(failure);
        return;
    }
    // The country the user seems to be in changed (offline it is kOfflineCountry).
    const auto countryOf = [](const std::string& country)
    { return country.empty() ? std::string(kOfflineCountry) : country; };
    const bool countryChanged = countryOf(m_identity.country) != countryOf(answer.country);
    m_identity.steamID = CSteamID(answer.steamId);
    m_identity.personaName = answer.personaName;
    m_identity.country = answer.country;
    m_identity.region = answer.region;
    m_identity.serverTime = answer.serverTime;
    m_identity.serverTimeAtMs = NowMs();
    m_identity.httpPort = answer.httpPort;
    m_state = LinkState::LoggedOn;
    m_everLoggedOn = true;
    m_connectFailureRaised = false;
    dbTracef("STEAM -- logged on to the online service as account %u",
             m_identity.steamID.GetAccountID());
    m_friends->OnLoggedOn();
    SteamKit::PostCallback(SteamServersConnected_t{});
    if (countryChanged)
    {
        SteamKit::PostCallback(IPCountry_t{});
    }
}

void OnlineClient::OnLinkLost(EResult result, bool retry)
{
    const bool wasLoggedOn = m_state == LinkState::LoggedOn;
    m_socket.Close();
    m_heartbeat.OnDisconnected(NowMs());
    m_state = retry ? LinkState::Waiting : LinkState::Stopped;
    FailAllCalls(CallOutcome::Kind::Lost);
    SteamKit::ClientCallResults().FailAll(k_ESteamAPICallFailureNetworkFailure);
    if (wasLoggedOn)
    {
        dbTracef("STEAM -- the online service connection was lost (result %d)%s",
                 static_cast<int>(result), retry ? ", retrying every 2 s" : "");
        m_lobbies->Forget(true);
        m_friends->OnLoggedOff();
        SteamServersDisconnected_t disconnected;
        disconnected.m_eResult = result;
        SteamKit::PostCallback(disconnected);
        return;
    }
    if (!m_everLoggedOn && !m_connectFailureRaised)
    {
        m_connectFailureRaised = true;
        SteamServerConnectFailure_t failure;
        failure.m_eResult = k_EResultNoConnection;
        failure.m_bStillRetrying = retry;
        SteamKit::PostCallback(failure);
    }
}

void OnlineClient::Pump()
{
    if (m_pumping || m_state == LinkState::Stopped)
    {
        return;
    }
    m_pumping = true;
    const int64_t now = NowMs();
    if (m_state == LinkState::Connecting)
    {
        const OnlineSocket::State socketState = m_socket.Poll();
        if (socketState == OnlineSocket::State::Connected)
        {
            OnTcpConnected();
        }
        else if (socketState == OnlineSocket::State::Closed ||
                 now - m_connectStartedMs >= Protocol::HeartbeatTracker::kSilenceLimitMs)
        {
            OnLinkLost(k_EResultNoConnection, true);
        }
    }
    if (m_state == LinkState::LoggingIn || m_state == LinkState::LoggedOn)
    {
        ReadSocket();
    }
    if (m_state != LinkState::Stopped)
    {
        switch (m_heartbeat.Tick(now))
        {
            case Protocol::LinkAction::SendHeartbeat:
                SendFrame(FrameKind::Heartbeat, 0, {});
                break;
            case Protocol::LinkAction::Drop:
                OnLinkLost(k_EResultNoConnection, true);
                break;
            case Protocol::LinkAction::Reconnect:
                if (m_state == LinkState::Waiting || m_state == LinkState::Connecting)
                {
                    BeginConnect();
                    if (m_socket.Poll() == OnlineSocket::State::Connected)
                    {
                        OnTcpConnected();
                    }
                }
                break;
            case Protocol::LinkAction::None:
                break;
        }
    }
    m_socket.Flush();
    if (m_socket.GetQueuedBytes() > kMaxQueuedBytes &&
        (m_state == LinkState::LoggingIn || m_state == LinkState::LoggedOn))
    {
        // The service no longer reads what we send.
        OnLinkLost(k_EResultNoConnection, true);
    }
    m_pumping = false;
}

void OnlineClient::ReadSocket()
{
    std::vector<uint8_t>& bytes = m_received;
    bytes.clear();
    const bool open = m_socket.Receive(bytes);
    if (!bytes.empty())
    {
        m_reader.AppendTaking(m_received);  // taken without a copy where nothing is pending
    }
    Protocol::Frame& frame = m_frame;
    while (m_state == LinkState::LoggingIn || m_state == LinkState::LoggedOn)
    {
        const Protocol::FrameStatus status = m_reader.Next(frame);
        if (status == Protocol::FrameStatus::NeedMore)
        {
            break;
        }
        if (status == Protocol::FrameStatus::Refused)
        {
            RefuseFrame(m_reader.GetRefusedCallId(), m_reader.GetError());
            if (m_reader.IsStreamLost())
            {
                break;
            }
            continue;
        }
        m_heartbeat.OnHeard(NowMs());
        HandleFrame(frame);
    }
    if (!open && (m_state == LinkState::LoggingIn || m_state == LinkState::LoggedOn))
    {
        OnLinkLost(k_EResultNoConnection, true);
    }
}

void OnlineClient::HandleFrame(Protocol::Frame& frame)
{
    switch (frame.kind)
    {
        case FrameKind::Heartbeat:
            return;
        case FrameKind::Answer:
        {
            if (m_pending.count(frame.callId) == 0)
            {
                // The late answer of a call given up on is dropped; any other is refused.
                if (m_abandoned.erase(frame.callId) == 0)
                {
                    RefuseFrame(frame.callId, Protocol::FrameError::BadBody);
                }
                return;
            }
            CallOutcome outcome;
            outcome.kind = CallOutcome::Kind::Answered;
            // The body is lent to the call and taken back, its room kept for the next frame.
            outcome.body.swap(frame.body);
            EndCall(frame.callId, outcome);
            frame.body.swap(outcome.body);
            return;
        }
        case FrameKind::Error:
        {
            CallOutcome outcome;
            outcome.kind = CallOutcome::Kind::Refused;
            base::ByteReader reader(frame.body);
            reader.ReadU16(outcome.error);
            if (frame.callId != 0 && m_pending.count(frame.callId) != 0)
            {
                EndCall(frame.callId, outcome);
            }
            else
            {
                dbTracef("STEAM -- the online service refused a frame (code %u)",
                         static_cast<unsigned>(outcome.error));
            }
            return;
        }
        case FrameKind::Notice:
            if (m_state == LinkState::LoggedOn)
            {
                HandleNotice(frame.body);
            }
            return;
        default:
            // A call kind coming from the service: the client answers no calls.
            RefuseFrame(frame.callId, Protocol::FrameError::UnknownKind);
            return;
    }
}

void OnlineClient::HandleNotice(std::span<const uint8_t> body)
{
    const std::optional<Protocol::NoticeType> type = Protocol::ReadNoticeType(body);
    if (type == Protocol::NoticeType::LoggedInElsewhere)
    {
        Protocol::LoggedInElsewhereNotice notice;
        if (!Protocol::ReadBody(body, notice))
        {
            RefuseFrame(0, Protocol::FrameError::BadBody);
            return;
        }
        OnLinkLost(k_EResultLoggedInElsewhere, false);
        return;
    }
    if (!type.has_value() ||
        (!m_friends->OnNotice(*type, body) && !m_lobbies->OnNotice(*type, body)))
    {
        RefuseFrame(0, Protocol::FrameError::BadBody);
    }
}

void OnlineClient::RefuseFrame(uint32_t callID, Protocol::FrameError error)
{
    ++m_refusedFrames;
    std::vector<uint8_t> out;
    Protocol::WriteErrorFrame(out, callID, error);
    m_socket.Send(out);
    if (m_badFrames.Record(error) == Protocol::BadFrameAction::AnswerErrorAndClose)
    {
        dbTracef("STEAM -- closing the online connection after refused frames");
        m_socket.Flush();
        OnLinkLost(k_EResultNoConnection, true);
    }
}

void OnlineClient::RefuseAnswer(uint32_t callID)
{
    RefuseFrame(callID, Protocol::FrameError::BadBody);
}

void OnlineClient::SendFrame(FrameKind kind, uint32_t callID, std::span<const uint8_t> body)
{
    std::vector<uint8_t> out;
    if (Protocol::WriteFrame(out, kind, callID, body))
    {
        m_socket.Send(out);
    }
}

uint32_t OnlineClient::Call(FrameKind kind, std::span<const uint8_t> body, CallHandler handler)
{
    if (m_state != LinkState::LoggedOn || body.size() > Protocol::kMaxBodyBytes)
    {
        return 0;
    }
    const uint32_t callID = m_nextCallID++;
    if (m_nextCallID == 0)
    {
        m_nextCallID = 1;
    }
    m_pending[callID] = std::move(handler);
    SendFrame(kind, callID, body);
    return callID;
}

void OnlineClient::Wait(uint32_t callID, int64_t timeoutMs)
{
    if (m_pumping)
    {
        // Asked from inside a pump (a call handler): nothing can arrive before it returns.
        CallOutcome outcome;
        outcome.kind = CallOutcome::Kind::TimedOut;
        EndCall(callID, outcome);
        return;
    }
    const int64_t deadline = NowMs() + timeoutMs;
    while (m_pending.count(callID) != 0)
    {
        if (NowMs() >= deadline)
        {
            if (m_abandoned.size() >= kMaxAbandonedCalls)
            {
                m_abandoned.erase(m_abandoned.begin());
            }
            m_abandoned.insert(callID);
            CallOutcome outcome;
            outcome.kind = CallOutcome::Kind::TimedOut;
            EndCall(callID, outcome);
            return;
        }
        if (!RunOnlineWaitHook())
        {
            m_socket.WaitReadable(10);
        }
        Pump();
    }
}

CallOutcome OnlineClient::CallAndWait(FrameKind kind, std::span<const uint8_t> body,
                                      int64_t timeoutMs)
{
    CallOutcome result;
    bool ended = false;
    const uint32_t callID = Call(kind, body,
                                 [&result, &ended](const CallOutcome& outcome)
                                 {
                                     result = outcome;
                                     ended = true;
                                 });
    if (callID == 0)
    {
        return result;  // Lost: no call could be made
    }
    Wait(callID, timeoutMs);
    if (!ended)
    {
        result.kind = CallOutcome::Kind::Lost;
    }
    return result;
}

void OnlineClient::EndCall(uint32_t callID, const CallOutcome& outcome)
{
    auto it = m_pending.find(callID);
    if (it == m_pending.end())
    {
        return;
    }
    CallHandler handler = std::move(it->second);
    m_pending.erase(it);
    if (handler)
    {
        handler(outcome);
    }
}

void OnlineClient::FailAllCalls(CallOutcome::Kind kind)
{
    std::map<uint32_t, CallHandler> pending;
    pending.swap(m_pending);
    CallOutcome outcome;
    outcome.kind = kind;
    for (auto& [callID, handler] : pending)
    {
        if (handler)
        {
            handler(outcome);
        }
    }
}
}  // namespace SteamKit::Online
