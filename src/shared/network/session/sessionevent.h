/*
 * Models what a session reports as heap objects tagged with their kind. Each final class hands its
 * own Type constant to the SessionEvent base, which keeps it unchanged for the event's life, so a
 * receiver can switch on GetType and cast to the one matching class. Constructors take their
 * payload by value and move it into members, leaving the event as sole owner of its buffers.
 * SessionEventPtr then destroys any kind through the base pointer.
 */
#pragma once

// What a peer-to-peer session tells its owner: one queue of events, first in, first out, taken
// with Net::Session::GetEvent (the caller then owns and deletes each). Peers travel as a copy of
// their id and flags, never as pointers, so an event stays valid after its peer is gone.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shared/network/core/address.h"
#include "shared/network/core/networkmemorypool.h"

namespace Net
{
// Why something ended: a code and a text for the log and the owner.
struct SessionReason
{
    static constexpr int32_t kSuccess = 0;
    static constexpr int32_t kTimeout = 1;
    static constexpr int32_t kSession = 2;

    // A default reason has the success code but an empty text, unlike Success(), which also fills
    // the text in.
    int32_t code = kSuccess;
    std::string text;

    static SessionReason Success() { return {kSuccess, "SessionOperationInfo::SUCCESS"}; }
    static SessionReason Timeout() { return {kTimeout, "SessionOperationInfo::TIMEOUT"}; }
    static SessionReason Session(std::string text = "SessionOperationInfo::SESSION")
    {
        return {kSession, std::move(text)};
    }
};

// A peer as an event carries it.
struct SessionPeerInfo
{
    // 0 is not usable as a single target when answering an event: SendTraffic reads it as every
    // other active peer.
    uint16_t id = 0;
    bool isLocal = false;
    bool isHost = false;
};

class SessionEvent : public SessionMemoryPool
{
public:
    enum Type : int32_t
    {
        // Numbering starts at 1, so a zeroed value matches no kind. A new kind needs its own
        // class, since receivers pick the cast from this number.
        kNewPeerAccepted = 1,
        kPeerDisconnection = 2,
        kGameDataReceived = 3,
        kGameVoiceReceived = 4,
        kPeerHostMigration = 5,
        kSessionFound = 6,
        kConnection = 7,
    };

    // Must stay virtual: events are deleted as SessionEvent, and the vectors, strings and
    // addresses of the derived classes would otherwise not be released.
    virtual ~SessionEvent() = default;
    Type GetType() const { return m_type; }

protected:
    // Protected, so a bare SessionEvent without a payload class cannot be created from outside.
    explicit SessionEvent(Type type) : m_type(type) {}

private:
    Type m_type;
};

struct SessionEventDeleter
{
    void operator()(SessionEvent* event) const { delete event; }
};
using SessionEventPtr = std::unique_ptr<SessionEvent, SessionEventDeleter>;

class NewPeerAcceptedEventEx final : public SessionEvent
{
public:
    // In the initializer list, the name inside std::move is the parameter and the one outside is
    // the member, so the caller's buffer is moved in, not assigned to itself. The other
    // constructors rely on the same rule.
    NewPeerAcceptedEventEx(SessionPeerInfo peer, std::vector<uint8_t> customData)
        : SessionEvent(kNewPeerAccepted), peer(peer), customData(std::move(customData))
    {
    }
    SessionPeerInfo peer;
    std::vector<uint8_t> customData;
};

class PeerDisconnectionEvent final : public SessionEvent
{
public:
    PeerDisconnectionEvent(SessionReason reason, SessionPeerInfo peer,
                           std::vector<uint8_t> customData)
        : SessionEvent(kPeerDisconnection),
          reason(std::move(reason)),
          peer(peer),
          customData(std::move(customData))
    {
    }
    SessionReason reason;
    SessionPeerInfo peer;
    std::vector<uint8_t> customData;
};

class GameDataReceivedEvent final : public SessionEvent
{
public:
    GameDataReceivedEvent(SessionPeerInfo source, std::vector<uint8_t> data, int32_t channel)
        : SessionEvent(kGameDataReceived), source(source), data(std::move(data)), channel(channel)
    {
    }
    SessionPeerInfo source;
    std::vector<uint8_t> data;
    int32_t channel = 0;
};

class GameVoiceReceivedEvent final : public SessionEvent
{
public:
    GameVoiceReceivedEvent(SessionPeerInfo sender, std::vector<uint8_t> data)
        : SessionEvent(kGameVoiceReceived), sender(sender), data(std::move(data))
    {
    }
    SessionPeerInfo sender;
    std::vector<uint8_t> data;
};

class PeerHostMigrationEvent final : public SessionEvent
{
public:
    // Both peers have the same type, so swapped arguments would compile without complaint: the old
    // host comes first.
    PeerHostMigrationEvent(SessionPeerInfo oldHost, SessionPeerInfo newHost,
                           std::string newHostAddress)
        : SessionEvent(kPeerHostMigration),
          oldHost(oldHost),
          newHost(newHost),
          newHostAddress(std::move(newHostAddress))
    {
    }
    SessionPeerInfo oldHost;
    SessionPeerInfo newHost;
    std::string newHostAddress;
};

class SessionFoundEvent final : public SessionEvent
{
public:
    SessionFoundEvent(std::unique_ptr<Address> hostAddress, std::vector<uint8_t> sessionData,
                      int64_t foundSeconds)
        : SessionEvent(kSessionFound),
          hostAddress(std::move(hostAddress)),
          sessionData(std::move(sessionData)),
          foundSeconds(foundSeconds)
    {
    }
    // The unique_ptr makes this event non-copyable, so it can only be passed on by pointer.
    std::unique_ptr<Address> hostAddress;
    std::vector<uint8_t> sessionData;
    int64_t foundSeconds = 0;
};

// Has no separate success flag: the outcome of connecting is read from reason.code.
class ConnectionEvent final : public SessionEvent
{
public:
    explicit ConnectionEvent(SessionReason reason)
        : SessionEvent(kConnection), reason(std::move(reason))
    {
    }
    SessionReason reason;
};
}  // namespace Net
