#include "kits/steam/datagram/lossydatagramendpoint.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

#include "kits/steam/datagram/udpdatagramendpoint.h"

namespace SteamKit
{
std::optional<DatagramLoss> ParseDatagramLoss(std::string_view text)
{
    DatagramLoss loss;
    const std::string_view rateText = text.substr(0, text.find(':'));
    const char* rateEnd = rateText.data() + rateText.size();
    const auto rate = std::from_chars(rateText.data(), rateEnd, loss.rate);
    if (rateText.empty() || rate.ec != std::errc() || rate.ptr != rateEnd ||
        !(loss.rate >= 0.0 && loss.rate <= 1.0))
    {
        return std::nullopt;
    }
    if (rateText.size() == text.size())
    {
        return loss;
    }
    const std::string_view seedText = text.substr(rateText.size() + 1);
    const char* seedEnd = seedText.data() + seedText.size();
    const auto seed = std::from_chars(seedText.data(), seedEnd, loss.seed);
    if (seedText.empty() || seed.ec != std::errc() || seed.ptr != seedEnd)
    {
        return std::nullopt;
    }
    return loss;
}

LossyDatagramEndpoint::LossyDatagramEndpoint(std::unique_ptr<DatagramEndpoint> inner,
                                             const DatagramLoss& loss)
    : m_inner(std::move(inner)), m_rate(loss.rate), m_random(loss.seed)
{
}

DatagramResult LossyDatagramEndpoint::Send(const DatagramAddress& to,
                                           std::span<const uint8_t> bytes)
{
    if (DrawUnitInterval(m_random) < m_rate)
    {
        ++m_dropped;
        return DatagramResult::Ok;
    }
    return m_inner->Send(to, bytes);
}

std::unique_ptr<DatagramEndpoint> OpenUdpDatagramEndpoint(const DatagramAddress& bind,
                                                          std::string* error)
{
    std::unique_ptr<DatagramEndpoint> endpoint = UdpDatagramEndpoint::Open(bind, error);
    const char* value = std::getenv(kDatagramLossVariable);
    if (endpoint == nullptr || value == nullptr)
    {
        return endpoint;
    }
    const std::optional<DatagramLoss> loss = ParseDatagramLoss(value);
    if (!loss)
    {
        std::fprintf(stderr, "%s=%s is not \"rate[:seed]\" with a rate from 0 to 1; ignored\n",
                     kDatagramLossVariable, value);
        return endpoint;
    }
    return std::make_unique<LossyDatagramEndpoint>(std::move(endpoint), *loss);
}
}  // namespace SteamKit
