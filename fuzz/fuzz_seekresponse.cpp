// Fuzz target: a datagram that reaches a session's broadcast listener, once handed to the
// listener as the transport would hand it and once as it comes off the wire (the compact
// transport header in front). Whatever the bytes, the listener makes at most one found event
// per packet, each with a host address, and never reads past what arrived.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "shared/network/session/broadcastlistener.h"
#include "shared/network/session/sessionmessage.h"
#include "shared/network/transport/transport.h"

namespace
{
class TextAddress final : public Net::Address
{
public:
    explicit TextAddress(std::string text) : m_text(std::move(text)) {}
    std::string ToString() const override { return m_text; }
    bool Equals(const Address& other) const override { return other.ToString() == m_text; }
    uint32_t GetIdentifier() const override { return static_cast<uint32_t>(m_text.size()); }
    bool IsLocalNetwork() const override { return true; }

private:
    std::string m_text;
};

class FuzzTransport final : public Net::Transport
{
public:
    FuzzTransport() : Transport(nullptr), m_local("me"), m_broadcast("all") {}
    const Net::Address* GetLocalLanAddress() const override { return &m_local; }
    const Net::Address* GetBroadcastAddress() const override { return &m_broadcast; }
    std::unique_ptr<Net::Address> CreateAddress(const std::string& text) const override
    {
        const std::string name = text.substr(0, text.find(';'));
        return name.empty() ? nullptr : std::make_unique<TextAddress>(name);
    }
    uint16_t GetMaxPacketSize() const override { return 1200; }

private:
    TextAddress m_local;
    TextAddress m_broadcast;
};

void Check(bool condition)
{
    if (!condition)
    {
        std::abort();
    }
}

void CheckFound(Net::BroadcastListener& listener, size_t most)
{
    const std::vector<Net::SessionEventPtr> found = listener.TakeFoundEvents();
    Check(found.size() <= most);
    for (const Net::SessionEventPtr& event : found)
    {
        const auto& session = static_cast<const Net::SessionFoundEvent&>(*event);
        Check(session.GetType() == Net::SessionEvent::kSessionFound);
        Check(session.hostAddress != nullptr);
        Check(session.sessionData.size() <= Net::SessionMessage::kSeekResponseBufferBytes);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzTransport transport;
    Net::BroadcastListener listener(transport);
    const uint16_t id = transport.Connection(&listener, *transport.GetBroadcastAddress());
    Check(id != 0);

    const TextAddress stranger("stranger");
    const Net::Transport::Buffer payload(data, data + size);
    listener.OnUnconnectedPacket({0, stranger, payload});
    CheckFound(listener, 1);
    listener.TakeSeekSeen();

    transport.ReceiveFromWire(std::make_unique<TextAddress>("stranger"), data, size, 0);
    transport.ProcessIncomingPackets();
    transport.ProcessConnections();
    CheckFound(listener, 1);

    // Our own broadcasts never count.
    listener.OnUnconnectedPacket({0, *transport.GetLocalLanAddress(), payload});
    CheckFound(listener, 0);
    Check(!listener.TakeSeekSeen());
    transport.Close(id);
    return 0;
}
