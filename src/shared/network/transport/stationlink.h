#pragma once

// A station's link to the other stations of a match. Each sender's messages on one channel
// arrive complete and in the order sent; the sender of every message is the station the
// transport knows the link by, never a value taken from the message. Stations are unsigned
// 64-bit identities. One thread uses an endpoint at a time.

#include <cstdint>
#include <vector>

namespace Net
{
struct StationLinkEvent
{
    enum Kind : int32_t
    {
        kPeerConnected = 0,
        kMessage = 1,
        kPeerLost = 2,  // the peer left cleanly, timed out or was cut off
    };

    Kind kind = kMessage;
    uint64_t station = 0;  // the peer the event is about; of a message its sender
    uint32_t channel = 0;  // four-character code of a message's channel
    std::vector<uint8_t> body;
};

class StationLink
{
public:
    virtual ~StationLink() = default;

    virtual uint64_t GetLocalStation() const = 0;
    // Queues `body` for `station` on `channel`; false when no link to that station is open.
    virtual bool Send(uint64_t station, uint32_t channel, const std::vector<uint8_t>& body) = 0;
    // Appends the events that arrived since the last call, in arrival order.
    virtual void Poll(std::vector<StationLinkEvent>& out) = 0;
    // Leaves cleanly: what was sent before still arrives, then each peer sees kPeerLost.
    virtual void Disconnect() = 0;
    // The measured round trip to the station in milliseconds; 0 where the link measures none
    // or there is no link to that station.
    virtual uint32_t GetRoundTripMs(uint64_t station) const
    {
        static_cast<void>(station);
        return 0;
    }
};
}  // namespace Net
