#pragma once

// What a party's lobby advertises of it: its ids and address, its slot table and the host's
// build identity.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "shared/network/internal/interfaces/party/slotinfo.h"
#include "shared/network/internal/interfaces/stringtriple.h"

class MessageBuffer;

namespace Net
{
class PartyAdvertisement
{
public:
    static constexpr uint32_t kVersion = 9;
    // The fixed fields, empty texts and lists, and an empty build identity.
    static constexpr size_t kMinWireBytes = 41 + StringTriple::kMinWireBytes;

    void Reset() { *this = PartyAdvertisement(); }
    // Field by field in the order below; false at the first field that fails.
    bool Write(MessageBuffer& out) const;
    // As Write; the slots are numbered 0, 1, 2... by their place only when the whole record
    // was read.
    bool Read(MessageBuffer& in);

    uint32_t version = kVersion;
    uint64_t advertisementID = ~uint64_t{0};  // the party lobby's id
    uint64_t partyID = ~uint64_t{0};
    std::string url;          // the address under which the party is joined
    std::string serviceBlob;  // opaque bytes of the lobby service
    uint32_t maxPlayerCount = 0;
    std::vector<SlotInfo> slots;  // a slot's number is its place
    StringTriple compatibility;   // the party host's build
    bool isBastion = false;       // the party plays the survival mode
    std::string customText;       // what the party host sets through the party interface
};

// The name the party code uses for it.
using PartyAdvertisementInfo = PartyAdvertisement;
}  // namespace Net
