// Fuzz target: the text form of a Steam peer address, as it arrives in lobby data, invitations
// and session data. Any text either parses or leaves an address that names nothing (kind none,
// empty text); a text that parses writes a text that parses to the same address, which writes
// the same text again.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzzcheck.h"
#include "shared/network/steam/steamaddress.h"

using fuzzsupport::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    Net::SteamAddress address(text);
    if (address.GetKind() == Net::SteamAddress::kKindNone)
    {
        Check(address.ToString().empty());
        Check(!address.IsValid() && !address.Equals(address));
        return 0;
    }

    const std::string written = address.ToString();
    Net::SteamAddress again(written);
    Check(again.GetKind() == address.GetKind());
    Check(again.GetSteamID() == address.GetSteamID());
    Check(again.GetChannel() == address.GetChannel());
    Check(again.GetSocketAddress().sin_addr.s_addr == address.GetSocketAddress().sin_addr.s_addr);
    Check(again.GetSocketAddress().sin_port == address.GetSocketAddress().sin_port);
    Check(again.Equals(address) && address.Equals(again));
    Check(again.GetIdentifier() == address.GetIdentifier());
    Check(again.ToString() == written);
    return 0;
}
