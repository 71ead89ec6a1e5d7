#pragma once

// One machine's match session: its transport, the match's members (MatchSession) and the
// message interface it sends through (MessageInternal: the network manager's, to which the
// session attaches itself while it lives, or a message object of its own). Pump turns what the
// transport received into network events: a message of a registered channel from a member becomes a
// message event whose sender is the transport's; a member whose link is lost leaves the member list
// and raises a destroyed-peer match event; a member whose link comes up raises an added-player
// event. A member's message on a channel this machine has not registered yet is held (in arrival
// order, within a bound) and delivered once the channel exists: the machines of a match
// register their channels at slightly different times, and a message sent meanwhile must
// not be lost. Events go to the sink given at construction: the listener registry in the
// program, a station's own listener in tests that run several stations in one process.
//
// Main thread (or the one thread that drives the station).

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "shared/network/core/listener.h"
#include "shared/network/internal/interfaces/matchinfo.h"
#include "shared/network/session/matchsession.h"
#include "shared/network/session/messageinternal.h"
#include "shared/network/transport/stationlink.h"

namespace Net
{
class NetworkSession : public MessageSession
{
public:
    using Sink = std::function<void(const Event&)>;

    // `members` includes the local member (the transport's station). Without a sink, events
    // go to ListenerRegistry::Dispatch. With `messages` (not owned, outliving the session) the
    // session sends through that message object and its channels, else through its own.
    NetworkSession(std::unique_ptr<StationLink> transport, std::vector<MatchPlayerInfo> members,
                   Sink sink = {}, MessageInternal* messages = nullptr);
    ~NetworkSession() override;
    NetworkSession(const NetworkSession&) = delete;
    NetworkSession& operator=(const NetworkSession&) = delete;

    // The session of the program's running network match, or null (not owned).
    static NetworkSession* Instance();
    static void SetInstance(NetworkSession* session);

    // Delivers what arrived since the last call; returns the number of events delivered.
    size_t Pump();
    // This machine lost the match session: the session disconnects and delivers a
    // destroyed-peer event for the local station (marked kicked when its host removed it).
    void LoseSession(bool kicked = false);

    // The session's own channel "NSES": the host's removal notice, u32 type 1, u8 kicked,
    // u32 length and the reason text (at most kMaxReasonLength bytes). The member it names
    // leaves the match (its links go, so every machine sees it leave); a notice from any
    // station but the host, or a damaged one, is dropped and traced.
    static constexpr uint32_t kSessionChannel = 0x4E534553;  // "NSES"
    static constexpr uint32_t kRemovalNotice = 1;
    static constexpr size_t kMaxReasonLength = 256;
    // Sent by the host only, to another member; false otherwise or when it could not be sent.
    bool RemoveMember(uint64_t station, bool kicked, std::string_view reason);
    // The notice's body (the reason cut to kMaxReasonLength), and its reader: false for
    // anything but one whole notice.
    static std::vector<uint8_t> EncodeRemovalNotice(bool kicked, std::string_view reason);
    static bool DecodeRemovalNotice(const std::vector<uint8_t>& body, bool& kicked,
                                    std::string& reason);
    // Messages the transport received before the session existed, taken as if they had
    // arrived first (held until their channels exist).
    void AddEarlyMessages(std::vector<StationLinkEvent> messages);
    size_t GetHeldCount() const { return m_held.size(); }

    static constexpr size_t kMaxHeldMessages = 4096;
    static constexpr size_t kMaxHeldBytes = size_t{8} << 20;

    // Messages dropped because their sender is not a member: the first from each sender is
    // traced, the rest only counted (hostile peers would otherwise fill the trace). At most
    // kMaxDropSenders senders are told apart; later ones go into the total alone.
    static constexpr size_t kMaxDropSenders = 64;
    uint64_t GetDroppedMessageCount() const { return m_droppedMessages; }
    // Dropped messages of one sender told apart (0 for others).
    uint64_t GetDroppedMessageCount(uint64_t station) const;

    // The round trip the transport measures to a member's station in milliseconds; 0 for
    // this machine's own station, a station that runs no member, or a link that measures none.
    uint32_t GetRoundTripMs(uint64_t station) const;

    StationLink& GetTransport() { return *m_transport; }
    MatchSession& GetMatch() { return m_match; }
    MessageInternal& GetMessages() { return *m_messages; }

    // MessageSession: to one member other than this machine, or with peer 0 to every other
    // member; false when the session is not connected. Every link is reliable and ordered, so
    // the delivery mode changes nothing.
    bool SendData(uint32_t channel, const std::vector<uint8_t>& data, int32_t mode,
                  uint64_t peer) override;
    uint64_t GetHostPeerId() const override { return m_match.GetHostStation(); }
    // The shared message object went first: the session goes on with its own.
    void OnMessageObjectDestroyed() override;
    uint64_t GetLocalStation() const { return m_match.GetLocalStationID(); }

private:
    void Deliver(const Event& event);
    void DeliverMessage(StationLinkEvent& received);
    // Holds a member's message for a channel not registered yet; false when over the bound.
    bool Hold(StationLinkEvent& received);
    size_t DeliverHeld();
    void CountDroppedMessage(uint64_t station);
    void OnSessionMessage(const StationLinkEvent& received);

    std::unique_ptr<StationLink> m_transport;
    MatchSession m_match;
    MessageInternal m_ownMessages;
    MessageInternal* m_messages;  // m_ownMessages or the one given
    Sink m_sink;
    std::vector<StationLinkEvent> m_received;
    std::deque<StationLinkEvent> m_held;
    size_t m_heldBytes = 0;
    std::map<uint64_t, uint64_t> m_droppedBySender;  // at most kMaxDropSenders entries
    uint64_t m_droppedMessages = 0;
};
}  // namespace Net
