#pragma once

// The message object's way onto one peer session: game data goes to one peer of the session
// (peer ids fit in 16 bits; 0 sends to every other peer), and the host is the session's.

#include <cstdint>
#include <vector>

#include "shared/network/core/networkmemorypool.h"
#include "shared/network/session/messageinternal.h"
#include "shared/network/session/session.h"

namespace Net
{
class SessionMessageLink final : public MessageSession, public NetworkMemoryPool
{
public:
    // `session` may be null: nothing is sent and the host is peer 0.
    explicit SessionMessageLink(Session* session) : m_session(session) {}
    bool SendData(uint32_t channel, const std::vector<uint8_t>& data, int32_t mode,
                  uint64_t peer) override
    {
        if (m_session == nullptr || peer > 0xFFFF)
        {
            return false;
        }
        return m_session->SendData(static_cast<uint16_t>(peer), static_cast<int32_t>(channel), mode,
                                   data);
    }
    uint64_t GetHostPeerId() const override
    {
        return m_session != nullptr ? m_session->GetHostPeerId() : 0;
    }

private:
    Session* m_session;
};
}  // namespace Net
