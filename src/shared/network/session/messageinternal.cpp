/*
 * Keeps the table of message channels and moves message bodies both ways through it. The send
 * calls narrow down to SendDataToPeer, which looks up the channel's mode and hands the bytes to a
 * session. Received data is matched to its channel and becomes an event for the sink or the
 * listener registry; data that comes before its channel exists waits in a bounded queue. Creating
 * a channel does not release that queue: DeliverHeld has to be called afterwards.
 */
#include "shared/network/session/messageinternal.h"

#include <algorithm>
#include <mutex>

#include "engine/debug/trace.h"
#include "shared/network/core/listener.h"
#include "shared/network/core/messageevent.h"
#include "shared/network/session/networkmessage.h"

namespace Net
{
MessageInternal::~MessageInternal()
{
    // A session still attached holds a pointer to this object, so it is told in time to stop using
    // it.
    if (m_matchSession != nullptr)
    {
        m_matchSession->OnMessageObjectDestroyed();
    }
}

void MessageInternal::FormatChannel(uint32_t code, char (&text)[5])
{
    for (int i = 0; i < 4; ++i)
    {
        // The highest byte comes first: 0x47535450 gives 'G' from the shift by 24, then 'S', 'T'
        // and 'P'. Bytes outside 0x20 to 0x7E become '?', so the text can go into a trace.
        const char c = static_cast<char>((code >> (24 - 8 * i)) & 0xFF);
        text[i] = (c >= 0x20 && c < 0x7F) ? c : '?';
    }
    text[4] = '\0';
}

bool MessageInternal::CreateChannel(uint32_t code, bool reliable, bool sequenced)
{
    std::lock_guard lock(m_mutex);
    char name[5];
    FormatChannel(code, name);
    // The check and the insertion share one lock, so a code cannot be added twice. HasChannel
    // locks the same mutex again, which is why it has to be recursive. An existing channel keeps
    // its first flags.
    if (HasChannel(code))
    {
        dbTracef("MessageInternal::CreateChannel: Channel %s already exists", name);
        return false;
    }
    m_channels.push_back(MessageChannel{code, reliable, sequenced});
    dbTracef("MessageInternal::CreateChannel: Created channel %s", name);
    return true;
}

bool MessageInternal::DestroyChannel(uint32_t code)
{
    std::lock_guard lock(m_mutex);
    char name[5];
    FormatChannel(code, name);
    const auto found = std::find_if(m_channels.begin(), m_channels.end(),
                                    [code](const MessageChannel& c) { return c.code == code; });
    if (found == m_channels.end())
    {
        dbTracef("MessageInternal::DestroyChannel: Channel %s does not exist", name);
        return false;
    }
    m_channels.erase(found);
    dbTracef("MessageInternal::DestroyChannel: Destroyed channel %s", name);
    return true;
}

bool MessageInternal::HasChannel(uint32_t code) const
{
    std::lock_guard lock(m_mutex);
    return std::any_of(m_channels.begin(), m_channels.end(),
                       [code](const MessageChannel& c) { return c.code == code; });
}

bool MessageInternal::PrepareMessage(uint32_t code, MessageChannel& out) const
{
    std::lock_guard lock(m_mutex);
    for (const MessageChannel& channel : m_channels)
    {
        if (channel.code == code)
        {
            out = channel;
            return true;
        }
    }
    dbTracef("MessageInternal::PrepareMessage: Channel %08x does not exist", code);
    out = MessageChannel{};
    return false;
}

int32_t MessageInternal::GetSendMode(uint32_t code) const
{
    MessageChannel channel;
    PrepareMessage(code, channel);  // an unknown code leaves neither flag set
    // A missing reliable flag adds 2 and a missing sequenced flag adds 1: a reliable, unsequenced
    // channel gives 0 + 1 = 1, and an unknown code gives 2 + 1 = 3.
    return (channel.reliable ? 0 : 2) + (channel.sequenced ? 0 : 1);
}

bool MessageInternal::SendToMatchPeer(const NetworkMessage& message, uint64_t peer)
{
    return SendMessageToPeer(m_matchSession, message, peer);
}

bool MessageInternal::SendToMatch(const NetworkMessage& message)
{
    return SendMessageToAll(m_matchSession, message);
}

bool MessageInternal::SendToParty(const NetworkMessage&, uint64_t)
{
    return false;  // no party holds a session yet, so no party has the id
}

bool MessageInternal::SendToMatchHost(const NetworkMessage& message)
{
    return SendMessageToHost(m_matchSession, message);
}

bool MessageInternal::SendMessageToPeer(MessageSession* session, const NetworkMessage& message,
                                        uint64_t peer)
{
    return SendDataToPeer(session, message.GetChannel(), message.GetBody(), peer);
}

bool MessageInternal::SendDataToPeer(MessageSession* session, uint32_t code,
                                     const std::vector<uint8_t>& data, uint64_t peer)
{
    // The mode is looked up before the session is checked, so an unknown channel is traced even
    // when there is no session to send on.
    const int32_t mode = GetSendMode(code);
    return session != nullptr && session->SendData(code, data, mode, peer);
}

bool MessageInternal::SendMessageToAll(MessageSession* session, const NetworkMessage& message)
{
    return SendDataToAll(session, message.GetChannel(), message.GetBody());
}

bool MessageInternal::SendDataToAll(MessageSession* session, uint32_t code,
                                    const std::vector<uint8_t>& data)
{
    // Peer 0 stands for every other peer in MessageSession::SendData.
    return SendDataToPeer(session, code, data, 0);
}

bool MessageInternal::SendMessageToHost(MessageSession* session, const NetworkMessage& message)
{
    // Peer 0 would mean every peer: a session that knows no host sends nothing.
    return session != nullptr && session->GetHostPeerId() != 0 &&
           SendMessageToPeer(session, message, session->GetHostPeerId());
}

void MessageInternal::ReceiveGameData(uint64_t sender, const std::vector<uint8_t>& data,
                                      uint32_t code, const void* origin)
{
    MessageChannel channel;
    bool known = false;
    {
        // The lock covers only the lookup and the queue. The channel is copied out so that Deliver
        // runs unlocked and does not depend on the list entry staying there.
        std::lock_guard lock(m_mutex);
        for (const MessageChannel& entry : m_channels)
        {
            if (entry.code == code)
            {
                channel = entry;
                known = true;
                break;
            }
        }
        if (!known)
        {
            // The held bytes never exceed the limit, so the subtraction cannot wrap. With 8388600
            // of the 8388608 bytes in use, an 8-byte body still fits and a 9-byte one is dropped.
            if (origin != nullptr && m_held.size() < kMaxHeldMessages &&
                data.size() <= kMaxHeldBytes - m_heldBytes)
            {
                m_held.push_back({sender, data, code, origin});
                m_heldBytes += data.size();
                return;
            }
            dbTracef("Received a message for an unknown channel %08x", code);
            return;
        }
    }
    // Data for a known channel goes out at once, without a look at the queue. For held data to
    // come first, DeliverHeld has to run between creating the channel and the next receive.
    Deliver(channel, sender, data, origin);
}

size_t MessageInternal::DeliverHeld()
{
    size_t delivered = 0;
    // Each round searches from the front again, because a listener called by Deliver may create
    // channels or change the queue. With A1, B1, A2 held and only channel A created, A1 and A2 go
    // out, B1 stays and the result is 2.
    for (;;)
    {
        Held next;
        MessageChannel channel;
        {
            std::lock_guard lock(m_mutex);
            // The first held message whose channel exists: a channel's messages become
            // deliverable together, so each channel keeps its arrival order.
            auto found = m_held.end();
            for (auto it = m_held.begin(); it != m_held.end(); ++it)
            {
                const auto entry =
                    std::find_if(m_channels.begin(), m_channels.end(),
                                 [&](const MessageChannel& c) { return c.code == it->code; });
                if (entry != m_channels.end())
                {
                    channel = *entry;
                    found = it;
                    break;
                }
            }
            if (found == m_held.end())
            {
                return delivered;
            }
            next = std::move(*found);
            // The size is read from the new owner, since the queue entry has been moved from.
            m_heldBytes -= next.data.size();
            m_held.erase(found);
        }
        Deliver(channel, next.sender, next.data, next.origin);
        ++delivered;
    }
}

void MessageInternal::DropHeld(const void* origin)
{
    std::lock_guard lock(m_mutex);
    for (auto it = m_held.begin(); it != m_held.end();)
    {
        if (it->origin == origin)
        {
            // The byte count must fall with each entry removed, or the space would stay taken for
            // later messages. Held entries have a non-null origin, so a null argument removes
            // nothing.
            m_heldBytes -= it->data.size();
            it = m_held.erase(it);
        }
        else
        {
            ++it;
        }
    }
}

size_t MessageInternal::GetHeldCount() const
{
    std::lock_guard lock(m_mutex);
    return m_held.size();
}

void MessageInternal::Deliver(const MessageChannel& channel, uint64_t sender,
                              const std::vector<uint8_t>& data, const void* origin) const
{
    MessageEvent event;
    event.channel = channel.code;
    event.reliable = channel.reliable;
    event.sequenced = channel.sequenced;
    event.sender = sender;
    event.body = data;
    event.origin = origin;
    // A sink replaces the listener registry; an event does not go to both.
    if (m_sink)
    {
        m_sink(event);
        return;
    }
    ListenerRegistry::Dispatch(event);
}

void MessageInternal::DetachMatchSession(const MessageSession* session)
{
    // A session that ends after another has been attached must not detach its successor.
    if (m_matchSession == session)
    {
        m_matchSession = nullptr;
    }
}
}  // namespace Net
