#pragma once

// The base of the program's network messages: a body of bytes and the four-character code of
// the channel it travels on. A received message is rebuilt from an event's body by copying it.

#include <cstdint>
#include <vector>

namespace Net
{
class NetworkMessage
{
public:
    NetworkMessage() = default;
    explicit NetworkMessage(const std::vector<uint8_t>& body) : m_body(body) {}
    virtual ~NetworkMessage() = default;

    virtual uint32_t GetChannel() const = 0;

    const std::vector<uint8_t>& GetBody() const { return m_body; }
    std::vector<uint8_t>& GetBody() { return m_body; }

private:
    std::vector<uint8_t> m_body;
};
}  // namespace Net
