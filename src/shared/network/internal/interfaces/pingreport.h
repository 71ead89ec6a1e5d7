#pragma once

// One ping a joining station reports to the match host with its join request; the host keeps
// it for every player of that station.

#include <cstddef>
#include <cstdint>
#include <string>

class MessageBuffer;

namespace Net
{
class PingReport
{
public:
    // The id, an empty name, the ping and the flag.
    static constexpr size_t kMinWireBytes = 15;

    void Reset() { *this = PingReport(); }
    // id, name, pingMS, flag; false at the first field that fails.
    bool Write(MessageBuffer& out) const;
    bool Read(MessageBuffer& in);

    bool operator==(const PingReport&) const = default;

    uint64_t id = 0;
    std::u16string name;
    uint16_t pingMS = 0;
    bool flag = false;
};

// The name the match's join data uses for it.
using PeerPingInfo = PingReport;
}  // namespace Net
