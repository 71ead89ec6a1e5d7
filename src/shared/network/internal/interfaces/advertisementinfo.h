#pragma once

// What a host publishes of its match: ids and address, names, the slot table, the host's build
// and the match state. The match description (MatchInfo) begins with it, and a local-network
// host answers searches with its bytes.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "shared/network/internal/interfaces/matchslotinfo.h"
#include "shared/network/internal/interfaces/stringtriple.h"

class MessageBuffer;

namespace Net
{
class AdvertisementInfo
{
public:
    static constexpr uint32_t kVersion = 17;
    // How the match is advertised.
    static constexpr uint32_t kServiceLobby = 0;
    static constexpr uint32_t kServiceLocalNetwork = 1;
    static constexpr uint32_t kServiceNone = 2;
    // Match states.
    static constexpr uint32_t kStateSetup = 0;
    static constexpr uint32_t kStateInGame = 1;
    static constexpr uint32_t kStateNone = 2;
    // The fixed fields, empty texts, bytes and slot table, and an empty build identity.
    static constexpr size_t kMinWireBytes = 62 + StringTriple::kMinWireBytes;

    void Reset() { *this = AdvertisementInfo(); }
    // version, matchID, hostUserID, url, isPrivate, isJoinable, isVisible, serviceBlob,
    // hostSetting, sessionName, mapName, maxPlayerCount, options, hasPassword, serviceType (low
    // byte), slots, compatibility, matchState (low byte), matchType; quality and reservedValue
    // stay behind. False at the first field that fails. The slots are read over the table's
    // entries (ReadMatchSlots) and keep their numbers.
    bool Write(MessageBuffer& out) const;
    bool Read(MessageBuffer& in);

    bool operator==(const AdvertisementInfo&) const = default;

    uint32_t version = kVersion;
    uint64_t matchID = ~uint64_t{0};  // the match's id at the lobby service
    std::string serviceBlob;          // opaque bytes of the lobby service
    std::string url;                  // the address under which the match is joined
    uint64_t hostUserID = 0;
    std::u16string sessionName;
    std::u16string mapName;
    uint32_t maxPlayerCount = 0;
    int32_t matchType = -1;  // the front end's match type code
    std::string options;     // the front end's game options (a MatchOptions record)
    bool hasPassword = false;
    uint32_t serviceType = kServiceNone;  // one byte on the wire
    std::vector<MatchSlotInfo> slots;     // index = slot number
    StringTriple compatibility;           // the host's build
    uint32_t matchState = kStateNone;     // one byte on the wire
    double quality = 1.0;                 // computed when listing; does not travel
    uint64_t reservedValue = 0;           // copied only; does not travel
    bool isPrivate = false;
    bool isJoinable = true;    // false refuses every join
    bool isVisible = true;     // listed in searches
    uint32_t hostSetting = 1;  // set by the host; 0 marks a co-operative match
};
}  // namespace Net
