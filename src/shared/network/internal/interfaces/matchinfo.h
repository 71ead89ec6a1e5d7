#pragma once

// The host's full description of a network match, which it distributes to every station: the
// advertisement part, the stations with their players, the description's change number, the
// numeric match type, the players that left since the last distribution and the ranked flag.
// The password never leaves the host.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "shared/network/internal/interfaces/advertisementinfo.h"
#include "shared/network/internal/interfaces/matchoptions.h"
#include "shared/network/internal/interfaces/matchplayerinfo.h"
#include "shared/network/internal/interfaces/matchslotinfo.h"
#include "shared/network/internal/interfaces/memberremovedinfo.h"
#include "shared/network/internal/interfaces/stationinfo.h"

namespace Net
{
class MatchInfo : public AdvertisementInfo
{
public:
    // The advertisement, two empty lists, two 32-bit values and the ranked flag.
    static constexpr size_t kMinWireBytes = AdvertisementInfo::kMinWireBytes + 17;

    // Resets the advertisement part too.
    void Reset() { *this = MatchInfo(); }
    // The advertisement part, stations, changeNumber, matchTypeID, departures, isRanked; false
    // at the first field that fails.
    bool Write(MessageBuffer& out) const;
    bool Read(MessageBuffer& in);
    // The station holding a player of that user, or all ones.
    uint64_t FindStationOfUser(uint64_t userID) const;

    bool operator==(const MatchInfo&) const = default;

    std::vector<StationInfo> stations;  // every machine of the match, the host's included
    std::u16string password;            // what a joiner must present; empty for an open match
    int32_t changeNumber = 1;           // raised by the host on every change
    bool isRanked = false;              // joiners must supply their rating
    uint32_t matchTypeID = 255;         // the numeric match type
    std::vector<DepartedPlayerInfo> departures;  // since the last distribution
};
}  // namespace Net
