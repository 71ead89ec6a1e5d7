#pragma once

// The lobby search behind the advertisement cache: an entry of match type id 0 is the list of
// custom matches, any other id an automatch search for that match type. One pass (after a
// calibration pass on an automatch search's first iteration) asks Steam for at most 50 lobbies
// of the kind, version, cheat-ban flag, developer mode and build of this program, at a distance
// that widens with the quick-match search's iteration (Close, then Far, then Worldwide, each
// client from its own region), within the local rating window; each lobby read is rated and
// added to the entry, those not found again are dropped, and the entry is completed. Searches
// start at least 10 seconds apart program-wide. The ping job completes its requests without
// data: Steam matches carry no measured ping. Main thread.

#include <cstdint>
#include <string>
#include <vector>

#include "shared/network/core/advertisementcaches.h"
#include "shared/network/internal/interfaces/automatchtuning.h"
#include "shared/network/steam/steamcacheasyncjob.h"
#include "shared/network/steam/steamrequestlobbylistasync.h"

namespace Net
{
class SteamAdvertisementService;

class SteamGetAdvertisementsAsync : public SteamRequestLobbyListAsync
{
public:
    // The name the advertisement cache knows its fetch job by.
    static constexpr const char* kName = "GetAdvertisementsAsync";

    SteamGetAdvertisementsAsync(CacheFetchRequest& request, SteamAdvertisementService& service);

    // The distance of a pass at `iteration` of a search with `tuning`, and the iteration within
    // that distance's stage.
    static ELobbyDistanceFilter DistanceForIteration(const AutomatchTuning& tuning,
                                                     uint32_t iteration, uint32_t& stageIteration);

    bool IsAutomatch() const { return m_automatch; }
    bool IsCalibrating() const { return m_calibrating; }
    uint32_t GetIteration() const { return m_iteration; }
    uint32_t GetFreeSlotsWanted() const { return m_freeSlots; }
    // The description of the last pass's request (what its trace shows).
    const std::string& GetDescription() const { return m_description; }

protected:
    bool StartRequest(uint32_t pass) override;
    void OnLobby(CSteamID lobby) override;
    bool EndRequest() override;
    bool IsWaiting(float* secondsLeft) override;

private:
    // The pass's filters past the base ones.
    void AddBuildFilters(bool vacBanned);
    void AddMapFilters();
    void AddRatingFilters();
    // Whether the lobby's rating keys pass the band and the window.
    bool PassesRatingCheck(CSteamID lobby) const;

    SteamAdvertisementService& m_service;
    uint64_t m_matchTypeID = 0;
    AdvertisementCache::Entry* m_entry = nullptr;
    AutomatchTuning m_tuning;
    std::vector<std::pair<std::u16string, int32_t>> m_mapPreferences;
    std::vector<uint64_t> m_accepted;
    uint32_t m_ignored = 0;
    uint32_t m_calibrationCount = 0;
    uint32_t m_iteration = 0;
    uint32_t m_stageIteration = 0;
    uint32_t m_freeSlots = 1;
    int32_t m_localRating = 0;
    int32_t m_bandLow = 0;
    int32_t m_bandHigh = 0;
    std::string m_description;
    bool m_hasLocalRating = false;
    bool m_ratingFilters = false;
    bool m_bandUsed = false;
    bool m_calibrating = false;
    bool m_automatch = false;
    bool m_tuningValid = false;
};

class SteamGetPingAsync : public SteamCacheAsyncJob
{
public:
    static constexpr const char* kName = "GetPingAsync";
    explicit SteamGetPingAsync(CacheFetchRequest& request);
    // Completes every requested entry without data.
    JobState Process() override;
};
}  // namespace Net
