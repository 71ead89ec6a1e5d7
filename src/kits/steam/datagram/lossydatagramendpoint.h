#pragma once

// The kit's test switch for injected loss: an endpoint that drops a seeded share of the
// datagrams sent through it and passes everything else to the endpoint it wraps. Multi-process
// tests switch it on for the UDP endpoints of a station program with the environment variable
// AFL2_DATAGRAM_LOSS="rate[:seed]" (rate from 0 to 1, seed a decimal number, 1 when left out),
// e.g. AFL2_DATAGRAM_LOSS=0.05:7; unset, every endpoint is the plain UDP one
// (docs/formats/session-protocol.md, "Injected loss").

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kits/steam/datagram/datagramendpoint.h"

namespace SteamKit
{
inline constexpr const char* kDatagramLossVariable = "AFL2_DATAGRAM_LOSS";

struct DatagramLoss
{
    double rate = 0.0;  // share of sends dropped, 0 to 1
    uint64_t seed = 1;
};
// Reads "rate[:seed]"; nothing for any other text (a rate outside 0 to 1, trailing bytes...).
std::optional<DatagramLoss> ParseDatagramLoss(std::string_view text);

class LossyDatagramEndpoint final : public DatagramEndpoint
{
public:
    LossyDatagramEndpoint(std::unique_ptr<DatagramEndpoint> inner, const DatagramLoss& loss);

    // A dropped datagram answers Ok, as one lost on the way would.
    DatagramResult Send(const DatagramAddress& to, std::span<const uint8_t> bytes) override;
    DatagramResult Receive(std::span<uint8_t> buffer, size_t* size, DatagramAddress* from) override
    {
        return m_inner->Receive(buffer, size, from);
    }
    DatagramAddress GetBoundAddress() const override { return m_inner->GetBoundAddress(); }

    uint64_t GetDroppedCount() const { return m_dropped; }

private:
    std::unique_ptr<DatagramEndpoint> m_inner;
    double m_rate = 0.0;
    uint64_t m_random = 0;
    uint64_t m_dropped = 0;
};

// A UDP endpoint (UdpDatagramEndpoint::Open) wrapped with the loss AFL2_DATAGRAM_LOSS asks
// for; a value that does not parse is reported on stderr once per open and ignored.
std::unique_ptr<DatagramEndpoint> OpenUdpDatagramEndpoint(const DatagramAddress& bind,
                                                          std::string* error = nullptr);
}  // namespace SteamKit
