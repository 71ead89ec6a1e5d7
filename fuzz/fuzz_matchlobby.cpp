// Fuzz target: a match or automatch lobby as another host publishes it, read by the Steam
// advertisement service. The input's first byte chooses the kind expected, whether the local
// rating and the match type's rating bounds are known (the next two bytes give the bounds) and
// whether the lobby is the local machine's own match; the rest holds "key=value" lines, the
// lobby's data. A lobby read holds as many slots as it claims (at most the limit), has a
// valid owner and a finite match quality of at most 1, and is never the own match; written
// back by the service's own writer into another lobby, it reads back the same.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "fuzzcheck.h"
#include "fuzzlobbies.h"
#include "kits/steam/steamoffline.h"
#include "shared/network/internal/interfaces/advertisementinfo.h"
#include "shared/network/internal/interfaces/matchinfo.h"
#include "shared/network/internal/interfaces/stringtriple.h"
#include "shared/network/steam/lobbydata.h"
#include "shared/network/steam/steamadvertisementservice.h"
#include "shared/network/steam/steamlobbyservice.h"
#include "shared/network/steam/steamservice.h"

using fuzzsupport::Check;
namespace LobbyData = Net::LobbyData;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
using fuzzsupport::kCopy;
using fuzzsupport::kLobby;
using Matchmaking = fuzzsupport::LobbyMatchmaking;

class Neighbours : public Net::SteamAdvertisementService::Neighbours
{
public:
    bool GetCurrentMatch(Net::MatchInfo& out) const override
    {
        out.matchID = kLobby.ToUint64();
        return ownMatch;
    }
    bool IsMatchHost() const override { return false; }
    bool GetLocalBuild(Net::StringTriple& out) const override
    {
        out.Reset();
        return true;
    }
    bool GetLocalMatchmakingRating(int32_t& rating) const override
    {
        rating = 1500;
        return ratingKnown;
    }
    bool GetMatchTypeTuning(uint32_t, Net::AutomatchTuning& out) const override
    {
        out = tuning;
        return hasTuning;
    }
    bool TraceAutomatchScoring() const override { return false; }

    bool ownMatch = false;
    bool ratingKnown = false;
    bool hasTuning = false;
    Net::AutomatchTuning tuning;
};

Net::SteamAdvertisementService& Service()
{
    // Made once: the Steam service opens sockets of its own, which the target does not use.
    static const std::unique_ptr<Net::SteamService> steam = []
    {
        auto made = std::make_unique<Net::SteamService>();
        made->SetSocketInterface(nullptr);
        made->FillServiceSlots();
        return made;
    }();
    static auto* service =
        dynamic_cast<Net::SteamAdvertisementService*>(steam->GetAdvertisementService());
    return *service;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
    {
        return 0;
    }
    Net::SteamAdvertisementService& service = Service();
    Check(Net::SteamAdvertisementService::Current() == &service);
    Neighbours neighbours;
    const uint8_t flags = data[0];
    const int32_t kind = (flags & 1) != 0 ? Net::kLobbyKindAutomatch : Net::kLobbyKindMatch;
    neighbours.ratingKnown = (flags & 2) != 0;
    neighbours.hasTuning = (flags & 4) != 0;
    neighbours.ownMatch = (flags & 8) != 0;
    neighbours.tuning.MinimumRating = uint32_t{data[1]} * 10;
    neighbours.tuning.MaximumRating = uint32_t{data[2]} * 20;
    service.SetNeighbours(&neighbours);

    Matchmaking matchmaking;
    const std::string_view input(reinterpret_cast<const char*>(data) + 3, size - 3);
    for (size_t start = 0; start < input.size();)
    {
        const size_t end = std::min(input.find('\n', start), input.size());
        std::string_view line = input.substr(start, end - start);
        line = line.substr(0, line.find('\0'));  // lobby data is C text
        const size_t equals = line.find('=');
        matchmaking.data[std::string(line.substr(0, equals))] =
            equals == std::string_view::npos ? std::string() : std::string(line.substr(equals + 1));
        start = end + 1;
    }
    SteamKit::SetMatchmakingForTesting(&matchmaking);

    Net::AdvertisementInfo read;
    const bool readOk = Net::SteamAdvertisementService::GetLobbyData(kLobby, read, kind);
    if (readOk)
    {
        Check(!neighbours.ownMatch);
        Check(read.slots.size() == read.maxPlayerCount);
        Check(read.maxPlayerCount > 0 && read.maxPlayerCount <= LobbyData::kMaxSlotCount);
        Check(CSteamID(read.hostUserID).IsValid());
        Check(read.matchID == kLobby.ToUint64());
        Check(read.serviceType == Net::AdvertisementInfo::kServiceLobby);
        Check(std::isfinite(read.quality) && read.quality <= 1.0);
        for (size_t at = 0; at < read.slots.size(); ++at)
        {
            Check(read.slots[at].slotIndex == static_cast<int32_t>(at));
        }

        // The service's writer and reader agree.
        Net::MatchInfo match;
        static_cast<Net::AdvertisementInfo&>(match) = read;
        match.matchID = kCopy.ToUint64();
        service.SetLobbyData(match);
        Net::SteamLobbyService::SetAdvertisementType(kCopy, kind);
        neighbours.ownMatch = false;
        Net::AdvertisementInfo back;
        Check(Net::SteamAdvertisementService::GetLobbyData(kCopy, back, kind));
        Check(back.url == read.url && back.hostUserID == read.hostUserID);
        Check(back.sessionName == read.sessionName && back.mapName == read.mapName);
        Check(back.maxPlayerCount == read.maxPlayerCount && back.matchType == read.matchType);
        Check(back.options == read.options && back.serviceBlob == read.serviceBlob);
        Check(back.matchState == read.matchState && back.compatibility == read.compatibility);
        if (read.matchState == Net::AdvertisementInfo::kStateSetup ||
            read.matchState == Net::AdvertisementInfo::kStateInGame)
        {
            Check(back.slots == read.slots);
        }
    }
    else
    {
        Check(read.slots.empty());
    }

    SteamKit::SetMatchmakingForTesting(nullptr);
    service.SetNeighbours(nullptr);
    return 0;
}
