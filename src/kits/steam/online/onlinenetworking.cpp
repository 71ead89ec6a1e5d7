#include "kits/steam/online/onlinenetworking.h"

#include <array>
#include <cstring>
#include <utility>

#include "kits/steam/datagram/lossydatagramendpoint.h"
#include "kits/steam/online/onlineclient.h"
#include "kits/steam/protocol/calls.h"
#include "kits/steam/steamcallbacks.h"
#include "kits/steam/steamclient.h"

namespace SteamKit::Online
{
using namespace SteamKit::Protocol;

std::optional<KitDatagram> ReadKitDatagram(std::span<const uint8_t> bytes)
{
    if (bytes.size() <= kKitDatagramHeaderBytes || bytes.size() > kMaxKitDatagramBytes ||
        bytes[0] != kKitDatagramVersion)
    {
        return std::nullopt;
    }
    KitDatagram datagram;
    for (size_t i = 0; i < 8; ++i)
    {
        datagram.sender |= static_cast<uint64_t>(bytes[1 + i]) << (8 * i);
    }
    if (datagram.sender == 0)
    {
        return std::nullopt;
    }
    datagram.channel = bytes[9];
    datagram.payload = bytes.subspan(kKitDatagramHeaderBytes);
    return datagram;
}

std::vector<uint8_t> WriteKitDatagram(uint64_t sender, uint8_t channel,
                                      std::span<const uint8_t> payload)
{
    std::vector<uint8_t> out;
    out.reserve(kKitDatagramHeaderBytes + payload.size());
    out.push_back(kKitDatagramVersion);
    for (size_t i = 0; i < 8; ++i)
    {
        out.push_back(static_cast<uint8_t>(sender >> (8 * i)));
    }
    out.push_back(channel);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

OnlineNetworking::OnlineNetworking(OnlineClient& client, std::unique_ptr<DatagramEndpoint> endpoint)
    : m_client(client),
      m_endpoint(std::move(endpoint)),
      m_self(std::make_shared<OnlineNetworking*>(this))
{
    if (m_endpoint == nullptr)
    {
        m_endpoint = OpenUdpDatagramEndpoint({kLoopbackAddress, 0});
    }
}

OnlineNetworking::~OnlineNetworking()
{
    *m_self = nullptr;
}

void OnlineNetworking::Pump()
{
    if (m_endpoint == nullptr)
    {
        return;
    }
    if (!m_client.IsLoggedOn())
    {
        // A new login hands out a new token.
        m_tokenAsked = false;
        m_token = 0;
        m_registered = false;
    }
    else
    {
        Register();
    }
    ReadEndpoint();
}

void OnlineNetworking::Register()
{
    if (!m_tokenAsked)
    {
        m_tokenAsked = true;
        std::vector<uint8_t> body;
        WriteBody(body, RequestDatagramTokenRequest{});
        std::weak_ptr<OnlineNetworking*> self = m_self;
        m_client.Call(
            FrameKind::RequestDatagramToken, body,
            [self](const CallOutcome& outcome)
            {
                const auto alive = self.lock();
                if (alive == nullptr || *alive == nullptr)
                {
                    return;
                }
                OnlineNetworking& me = **alive;
                RequestDatagramTokenAnswer answer;
                if (outcome.kind != CallOutcome::Kind::Answered || !ReadBody(outcome.body, answer))
                {
                    me.m_tokenAsked = false;  // asked again on the next pump
                    return;
                }
                me.m_token = answer.token;
                me.m_service = {kLoopbackAddress, answer.udpPort};
                me.m_lastTokenSentMs = NowMs() - kTokenResendMs;
            });
    }
    if (m_token != 0 && !m_registered && NowMs() - m_lastTokenSentMs >= kTokenResendMs)
    {
        std::array<uint8_t, kDatagramTokenBytes> bytes{};
        std::memcpy(bytes.data(), &m_token, sizeof(m_token));
        m_endpoint->Send(m_service, bytes);
        m_lastTokenSentMs = NowMs();
    }
}

void OnlineNetworking::ReadEndpoint()
{
    std::array<uint8_t, kMaxKitDatagramBytes> buffer{};
    for (;;)
    {
        size_t size = 0;
        DatagramAddress from;
        const DatagramResult result = m_endpoint->Receive(buffer, &size, &from);
        if (result == DatagramResult::WouldBlock || result == DatagramResult::Error)
        {
            return;
        }
        if (result == DatagramResult::TooLarge)
        {
            ++m_dropped;
            continue;
        }
        const std::span<const uint8_t> bytes(buffer.data(), size);
        if (m_token != 0 && from == m_service)
        {
            if (size == kDatagramTokenBytes && std::memcmp(bytes.data(), &m_token, size) == 0)
            {
                m_registered = true;
            }
            continue;
        }
        Take(from, bytes);
    }
}

void OnlineNetworking::Take(const DatagramAddress& from, std::span<const uint8_t> bytes)
{
    const std::optional<KitDatagram> datagram = ReadKitDatagram(bytes);
    if (!datagram || datagram->sender == m_client.GetIdentity().steamID.ToUint64())
    {
        ++m_dropped;
        return;
    }
    Session& session = m_sessions[datagram->sender];
    if (session.refused)
    {
        ++m_dropped;
        return;
    }
    if (!session.endpoint)
    {
        // Checked once the service gave the sender's endpoint.
        if (m_held.size() >= kMaxHeldDatagrams)
        {
            ++m_dropped;
            return;
        }
        m_held.push_back({from, std::vector<uint8_t>(bytes.begin(), bytes.end())});
        Lookup(datagram->sender);
        return;
    }
    if (from != *session.endpoint)
    {
        ++m_dropped;
        return;
    }
    Deliver(datagram->sender, session, datagram->channel, datagram->payload);
}

void OnlineNetworking::Deliver(uint64_t sender, Session& session, uint8_t channel,
                               std::span<const uint8_t> payload)
{
    if (m_receivedCount >= kMaxReceivedPackets)
    {
        ++m_dropped;
        return;
    }
    session.heard = true;
    if (!session.accepted)
    {
        if (session.unaccepted.size() >= kMaxQueuedPackets)
        {
            ++m_dropped;
            return;
        }
        session.unaccepted.emplace_back(channel,
                                        std::vector<uint8_t>(payload.begin(), payload.end()));
        if (!session.requestRaised)
        {
            session.requestRaised = true;
            P2PSessionRequest_t request;
            request.m_steamIDRemote = CSteamID(sender);
            PostCallback(request);
        }
        return;
    }
    m_received[channel].push_back({sender, std::vector<uint8_t>(payload.begin(), payload.end())});
    ++m_receivedCount;
}

void OnlineNetworking::Lookup(uint64_t user)
{
    Session& session = m_sessions[user];
    if (session.lookupPending || session.endpoint || session.refused)
    {
        return;
    }
    std::vector<uint8_t> body;
    WriteBody(body, RequestPeerEndpointRequest{user});
    std::weak_ptr<OnlineNetworking*> self = m_self;
    const uint32_t call =
        m_client.Call(FrameKind::RequestPeerEndpoint, body,
                      [self, user](const CallOutcome& outcome)
                      {
                          const auto alive = self.lock();
                          if (alive == nullptr || *alive == nullptr)
                          {
                              return;
                          }
                          RequestPeerEndpointAnswer answer;
                          const bool read = outcome.kind == CallOutcome::Kind::Answered &&
                                            ReadBody(outcome.body, answer);
                          (*alive)->OnLookup(user, read && answer.result == CallResult::OK,
                                             {answer.ip, answer.port});
                      });
    session.lookupPending = call != 0;
    if (call == 0)
    {
        OnLookup(user, false, {});
    }
}

void OnlineNetworking::OnLookup(uint64_t user, bool ok, const DatagramAddress& endpoint)
{
    auto found = m_sessions.find(user);
    if (found == m_sessions.end())
    {
        return;  // closed meanwhile
    }
    Session& session = found->second;
    session.lookupPending = false;
    if (ok)
    {
        session.endpoint = endpoint;
        while (!session.outgoing.empty())
        {
            SendNow(endpoint, session.outgoing.front().first, session.outgoing.front().second);
            session.outgoing.pop_front();
        }
    }
    else
    {
        // Until a send asks again, the user's datagrams are dropped.
        session.refused = true;
        session.outgoing.clear();
        if (session.accepted)
        {
            // Only a session this side opened is told; a stranger's datagrams just go.
            P2PSessionConnectFail_t fail;
            fail.m_steamIDRemote = CSteamID(user);
            fail.m_eP2PSessionError = k_EP2PSessionErrorDestinationNotLoggedIn;
            PostCallback(fail);
        }
    }
    // The datagrams held for this sender are checked now.
    std::deque<Held> held;
    held.swap(m_held);
    for (Held& entry : held)
    {
        const std::optional<KitDatagram> datagram = ReadKitDatagram(entry.bytes);
        if (datagram && datagram->sender == user)
        {
            Take(entry.from, entry.bytes);
        }
        else
        {
            m_held.push_back(std::move(entry));
        }
    }
    // A refused user that only sent to us leaves nothing behind, so forged ids do not pile up.
    const auto after = m_sessions.find(user);
    if (!ok && after != m_sessions.end() && !after->second.accepted)
    {
        m_sessions.erase(after);
    }
}

bool OnlineNetworking::SendNow(const DatagramAddress& to, uint8_t channel,
                               std::span<const uint8_t> payload)
{
    const std::vector<uint8_t> bytes =
        WriteKitDatagram(m_client.GetIdentity().steamID.ToUint64(), channel, payload);
    return m_endpoint->Send(to, bytes) == DatagramResult::Ok;
}

bool OnlineNetworking::SendP2PPacket(CSteamID remote, const void* data, uint32_t size,
                                     EP2PSend sendType, int channel)
{
    if (m_endpoint == nullptr || !m_client.IsLoggedOn() || !remote.IsValid() ||
        remote == m_client.GetIdentity().steamID || data == nullptr || size == 0 ||
        size > kMaxP2PPacketSize || channel < 0 || channel > 255 ||
        sendType < k_EP2PSendUnreliable || sendType > k_EP2PSendReliableWithBuffering)
    {
        return false;
    }
    const std::span<const uint8_t> payload(static_cast<const uint8_t*>(data), size);
    const uint64_t user = remote.ToUint64();
    Session& session = m_sessions[user];
    AcceptP2PSessionWithUser(remote);
    // A refused user is asked for again: the two may share a lobby by now.
    session.refused = false;
    if (session.endpoint)
    {
        return SendNow(*session.endpoint, static_cast<uint8_t>(channel), payload);
    }
    if (session.outgoing.size() >= kMaxQueuedPackets)
    {
        return false;
    }
    session.outgoing.emplace_back(static_cast<uint8_t>(channel),
                                  std::vector<uint8_t>(payload.begin(), payload.end()));
    Lookup(user);
    return true;
}

bool OnlineNetworking::IsP2PPacketAvailable(uint32_t* size, int channel)
{
    const auto found = m_received.find(channel);
    if (found == m_received.end() || found->second.empty())
    {
        return false;
    }
    if (size != nullptr)
    {
        *size = static_cast<uint32_t>(found->second.front().bytes.size());
    }
    return true;
}

bool OnlineNetworking::ReadP2PPacket(void* destination, uint32_t destinationSize, uint32_t* size,
                                     CSteamID* remote, int channel)
{
    const auto found = m_received.find(channel);
    if (found == m_received.end() || found->second.empty())
    {
        return false;
    }
    const Packet& packet = found->second.front();
    if (destination == nullptr || packet.bytes.size() > destinationSize)
    {
        return false;
    }
    std::memcpy(destination, packet.bytes.data(), packet.bytes.size());
    if (size != nullptr)
    {
        *size = static_cast<uint32_t>(packet.bytes.size());
    }
    if (remote != nullptr)
    {
        *remote = CSteamID(packet.sender);
    }
    found->second.pop_front();
    --m_receivedCount;
    return true;
}

bool OnlineNetworking::AcceptP2PSessionWithUser(CSteamID remote)
{
    const auto found = m_sessions.find(remote.ToUint64());
    if (found == m_sessions.end())
    {
        return false;
    }
    Session& session = found->second;
    if (!session.accepted)
    {
        session.accepted = true;
        while (!session.unaccepted.empty())
        {
            auto& [channel, bytes] = session.unaccepted.front();
            Deliver(found->first, session, channel, bytes);
            session.unaccepted.pop_front();
        }
    }
    return true;
}

bool OnlineNetworking::CloseP2PSessionWithUser(CSteamID remote)
{
    const uint64_t user = remote.ToUint64();
    const auto found = m_sessions.find(user);
    if (found == m_sessions.end())
    {
        return false;
    }
    for (auto& [channel, queue] : m_received)
    {
        const size_t before = queue.size();
        std::erase_if(queue, [user](const Packet& packet) { return packet.sender == user; });
        m_receivedCount -= before - queue.size();
    }
    std::erase_if(m_held,
                  [user](const Held& held)
                  {
                      const auto datagram = ReadKitDatagram(held.bytes);
                      return datagram && datagram->sender == user;
                  });
    m_sessions.erase(found);
    return true;
}

bool OnlineNetworking::GetP2PSessionState(CSteamID remote, P2PSessionState_t* state)
{
    if (state == nullptr)
    {
        return false;
    }
    *state = {};
    const auto found = m_sessions.find(remote.ToUint64());
    if (found == m_sessions.end())
    {
        return false;
    }
    const Session& session = found->second;
    state->m_bConnectionActive = session.heard && session.endpoint ? 1 : 0;
    state->m_bConnecting = state->m_bConnectionActive == 0 ? 1 : 0;
    for (const auto& entry : session.outgoing)
    {
        state->m_nBytesQueuedForSend += static_cast<int32_t>(entry.second.size());
        ++state->m_nPacketsQueuedForSend;
    }
    if (session.endpoint)
    {
        state->m_nRemoteIP = session.endpoint->ip;
        state->m_nRemotePort = session.endpoint->port;
    }
    return true;
}
}  // namespace SteamKit::Online
