#pragma once

// The Steam advertisement service: matches advertised as Steam lobbies. It answers the jobs
// that host a match's lobby (or a local-network game without one), join and leave a match
// lobby, publish the host's description into the lobby data (docs/formats/lobbydata.md),
// record the other players as played with, search the lobby list and complete ping requests;
// and it reads a match lobby's data back into an advertisement. Main thread.
//
// What it needs of the rest of the network layer it asks its neighbours
// (steamadvertisementneighbours.h), which default to the network manager's objects.

#include <cstdint>
#include <string>
#include <vector>

#include "kits/steam/steamid.h"
#include "shared/network/core/serviceinterface.h"
#include "shared/network/internal/interfaces/automatchtuning.h"
#include "shared/network/steam/steamadvertisementneighbours.h"
#include "shared/network/steam/steamlobbyservice.h"

namespace Net
{
class AdvertisementInfo;
class MatchInfo;

class SteamAdvertisementService : public AdvertisementService, public SteamLobbyService
{
public:
    using AdvertisementService::operator new;
    using AdvertisementService::operator delete;

    using QuickMatchSearch = SteamAdvertisementNeighbours::QuickMatchSearch;
    using PlayerRating = SteamAdvertisementNeighbours::PlayerRating;
    using Neighbours = SteamAdvertisementNeighbours;

    // The seconds a search waits after the start of the previous one.
    static constexpr int64_t kSearchSpacingSeconds = 10;
    // Lobbies asked for per search pass.
    static constexpr int32_t kSearchResultCount = 50;
    // The mod version of developer builds, whose lobbies only developer builds list.
    static constexpr const char* kInternalModVersion = "Internal";

    // The start of the last search is the creation time.
    SteamAdvertisementService();
    ~SteamAdvertisementService() override;

    // Null restores the network manager's (not owned).
    void SetNeighbours(Neighbours* neighbours);
    const Neighbours& GetNeighbours() const { return *m_neighbours; }
    Neighbours& GetNeighbours() { return *m_neighbours; }
    // The running Steam service's advertisement service, or null.
    static SteamAdvertisementService* Current();

    // AdvertisementService
    OwnedJob Create_FindAdvertisementsAsync(OwnedRequest request) override;
    OwnedJob Create_GetPingAsync(OwnedRequest request) override;
    OwnedJob Create_HostAsync(MatchInfo& match) override;
    OwnedJob Create_UpdateAdvertisementAsync(MatchInfo& match) override;
    OwnedJob Create_UpdateStateAsync(MatchInfo& match) override;
    OwnedJob Create_JoinAsync(const AdvertisementInfo& advertisement, bool hasPassword,
                              const std::u16string& password, int32_t& result, std::string& url,
                              std::vector<PeerPingInfo>& pings) override;
    OwnedJob Create_LeaveAsync(const AdvertisementInfo& advertisement) override;
    // A Steam lobby's joinable flag from the advertisement.
    void SetJoinable(const AdvertisementInfo& advertisement) override;
    // After a successful host: the lobby data from the current match unless it is a
    // local-network one.
    void OnHostComplete(bool succeeded) override;
    // With `fetch`: the lobby data from the current match unless it is a local-network one.
    void RefreshLobbyData(bool fetch) override;

    // Writes the description into its lobby: "url", "sessionName", "mapName",
    // "maxPlayerCount", "matchType", "matchTypeID", "options", "serviceBlob", "matchState",
    // the build keys, "isVACBanned" (with the application interface) and "region"; then,
    // while the match is in set-up or in game, a "slot.<n>" key per slot, the member limit
    // from the member places (slot statuses 0, 3, 4 and 5) and, for a ranked match with rated
    // slots, "rating" (and the window keys while the quick-match search polls); "version"
    // last. Answers whether any key was set.
    bool SetLobbyData(const MatchInfo& match);

    // Reads a match (`expectedKind` 1) or automatch (2) lobby into `info`: false without the
    // matchmaking interface, for another kind or version, when the lobby's owner cannot be
    // settled (traced), for the lobby of the match the local machine is in, or when it has no
    // slots (traced; then the lobby id is all ones, the owner 0 and the address empty). A slot
    // whose key is missing or does not decode keeps what it held but its number.
    // The own match and the ratings are those of the running Steam service's neighbours, or
    // of `neighbours`.
    static bool GetLobbyData(CSteamID lobby, AdvertisementInfo& info, int32_t expectedKind);
    static bool GetLobbyData(CSteamID lobby, AdvertisementInfo& info, int32_t expectedKind,
                             const Neighbours& neighbours);

    // Whether a slot of that status is a place a member takes: a player or observer slot, and
    // statuses 3 and 4; not a closed slot or a computer player.
    static bool IsMemberPlace(int32_t status);

    // The match quality of two ratings under a tuning record, 1 for equal ones.
    static double CompareRatings(const AutomatchTuning& tuning, uint32_t first, uint32_t second);

    // The lobby search's spacing: when the last pass of any search started, and whether one
    // ever did.
    int64_t GetLastSearchTime() const { return m_lastSearchTime; }
    bool HasSearched() const { return m_searched; }
    void MarkSearchStarted(int64_t now)
    {
        m_lastSearchTime = now;
        m_searched = true;
    }

private:
    Neighbours* m_neighbours;
    int64_t m_lastSearchTime;
    bool m_searched = false;
};
}  // namespace Net
