#pragma once

// The network manager's message object: the table of message channels (four-character codes,
// each with its delivery mode), sending a message's body on its channel to one peer, to every
// peer or to the host of a session, and turning received game data into message events for
// the listeners. It exists without a session; a running match attaches its session while it
// runs (the match object's link to its peer session) and the match sends go to that session.
// The channel list is guarded by the object's critical section; sends and deliveries run
// outside it. Main thread.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <vector>

#include "engine/platform/recursivemutex.h"
#include "shared/network/core/networkmemorypool.h"

namespace Net
{
class Event;
class NetworkMessage;

// A session that carries game data: SendData to one peer, or to every other peer with peer 0;
// false when nothing was sent (not connected, or no such peer).
class MessageSession
{
public:
    virtual ~MessageSession() = default;
    virtual bool SendData(uint32_t channel, const std::vector<uint8_t>& data, int32_t mode,
                          uint64_t peer) = 0;
    virtual uint64_t GetHostPeerId() const = 0;
    // The message object the session is attached to is going away.
    virtual void OnMessageObjectDestroyed() {}
};

struct MessageChannel
{
    uint32_t code = 0;
    bool reliable = false;
    bool sequenced = false;
};

class MessageInterface
{
public:
    // False (traced) when the channel exists already / does not exist.
    virtual bool CreateChannel(uint32_t code, bool reliable, bool sequenced) = 0;
    virtual bool DestroyChannel(uint32_t code) = 0;
    // Sends on the match session; false when no match session is attached or it sent nothing.
    virtual bool SendToMatchPeer(const NetworkMessage& message, uint64_t peer) = 0;
    virtual bool SendToMatch(const NetworkMessage& message) = 0;
    // Sends to every member of a party; false when no party has the id.
    virtual bool SendToParty(const NetworkMessage& message, uint64_t partyID) = 0;
    virtual bool SendToMatchHost(const NetworkMessage& message) = 0;
    virtual ~MessageInterface() = default;
    // The same on a given session (null sends nothing).
    virtual bool SendMessageToPeer(MessageSession* session, const NetworkMessage& message,
                                   uint64_t peer) = 0;
    virtual bool SendDataToPeer(MessageSession* session, uint32_t code,
                                const std::vector<uint8_t>& data, uint64_t peer) = 0;
    virtual bool SendMessageToAll(MessageSession* session, const NetworkMessage& message) = 0;
    virtual bool SendDataToAll(MessageSession* session, uint32_t code,
                               const std::vector<uint8_t>& data) = 0;
    virtual bool SendMessageToHost(MessageSession* session, const NetworkMessage& message) = 0;
};

class MessageInternal : public MessageInterface, public NetworkMemoryPool
{
public:
    // Delivery modes of SendData.
    static constexpr int32_t kModeReliableSequenced = 0;
    static constexpr int32_t kModeReliable = 1;
    static constexpr int32_t kModeSequenced = 2;
    static constexpr int32_t kModeUnreliable = 3;

    MessageInternal() = default;
    ~MessageInternal() override;
    MessageInternal(const MessageInternal&) = delete;
    MessageInternal& operator=(const MessageInternal&) = delete;

    bool CreateChannel(uint32_t code, bool reliable, bool sequenced) override;
    bool DestroyChannel(uint32_t code) override;
    bool SendToMatchPeer(const NetworkMessage& message, uint64_t peer) override;
    bool SendToMatch(const NetworkMessage& message) override;
    bool SendToParty(const NetworkMessage& message, uint64_t partyID) override;
    bool SendToMatchHost(const NetworkMessage& message) override;
    bool SendMessageToPeer(MessageSession* session, const NetworkMessage& message,
                           uint64_t peer) override;
    bool SendDataToPeer(MessageSession* session, uint32_t code, const std::vector<uint8_t>& data,
                        uint64_t peer) override;
    bool SendMessageToAll(MessageSession* session, const NetworkMessage& message) override;
    bool SendDataToAll(MessageSession* session, uint32_t code,
                       const std::vector<uint8_t>& data) override;
    bool SendMessageToHost(MessageSession* session, const NetworkMessage& message) override;

    // Copies the channel's entry; an unknown code is traced, clears the entry and answers false.
    bool PrepareMessage(uint32_t code, MessageChannel& out) const;
    // 0 reliable and sequenced, 1 reliable only, 2 sequenced only, 3 neither (and unknown).
    int32_t GetSendMode(uint32_t code) const;
    bool HasChannel(uint32_t code) const;
    // Game data a session received: a message event for the listeners of a known channel.
    // `origin`: the session that carried it, when known (the event names it). Data of a
    // session on a channel not created yet is held, in arrival order and within the bounds
    // below, until DeliverHeld finds its channel: the machines of a match create their
    // channels at slightly different times, and a message sent meanwhile must not be lost.
    // Data on an unknown channel without a session, or over the bounds, is traced and dropped.
    void ReceiveGameData(uint64_t sender, const std::vector<uint8_t>& data, uint32_t code,
                         const void* origin = nullptr);
    // Delivers the held data whose channel exists now (each session's in arrival order);
    // returns the number delivered.
    size_t DeliverHeld();
    // Forgets what a session's data left held (its match ended).
    void DropHeld(const void* origin);
    size_t GetHeldCount() const;
    static constexpr size_t kMaxHeldMessages = 4096;
    static constexpr size_t kMaxHeldBytes = size_t{8} << 20;

    // Where the message events go (empty: the listener registry). A test that runs several
    // machines in one process gives each machine's message object its own.
    void SetSink(std::function<void(const Event&)> sink) { m_sink = std::move(sink); }

    // The running match's session (null: none); not owned. Detach only forgets `session` when
    // it is the one attached.
    void AttachMatchSession(MessageSession* session) { m_matchSession = session; }
    void DetachMatchSession(const MessageSession* session);
    MessageSession* GetMatchSession() const { return m_matchSession; }

    // The code as its four characters, '?' for those that are not printable.
    static void FormatChannel(uint32_t code, char (&text)[5]);

private:
    std::list<MessageChannel> m_channels;  // in creation order; guarded by m_mutex
    mutable Plat::RecursiveMutex m_mutex;
    MessageSession* m_matchSession = nullptr;

    struct Held
    {
        uint64_t sender = 0;
        std::vector<uint8_t> data;
        uint32_t code = 0;
        const void* origin = nullptr;
    };
    void Deliver(const MessageChannel& channel, uint64_t sender, const std::vector<uint8_t>& data,
                 const void* origin) const;
    std::deque<Held> m_held;  // guarded by m_mutex
    size_t m_heldBytes = 0;
    std::function<void(const Event&)> m_sink;
};
}  // namespace Net
