/*
 * Searches Steam for match lobbies and turns the result into the content of one advertisement
 * cache entry. The constructor takes the entry and the quick-match state, StartRequest builds the
 * filters of a pass, OnLobby handles each lobby found, and EndRequest either asks for another pass
 * or completes the entry. A calibrating pass only counts lobbies; the pass after it fills the
 * entry. The search time and the quick-match stage live in the service, so they carry over from
 * one job to the next.
 */
#include "shared/network/steam/steamgetadvertisementsasync.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/debug/trace.h"
#include "kits/steam/steamapps.h"
#include "shared/network/core/networkclock.h"
#include "shared/network/internal/interfaces/stringtriple.h"
#include "shared/network/steam/lobbydata.h"
#include "shared/network/steam/steamadvertisementservice.h"
#include "shared/network/steam/steamservice.h"

namespace Net
{
SteamGetAdvertisementsAsync::SteamGetAdvertisementsAsync(CacheFetchRequest& request,
                                                         SteamAdvertisementService& service)
    : SteamRequestLobbyListAsync(kName, request), m_service(service)
{
    // Only the first requested key is served. The cast gives null for an entry of another type,
    // and StartRequest then refuses to start.
    if (!GetKeys().empty())
    {
        m_matchTypeID = GetKeys().begin()->first;
        m_entry = dynamic_cast<AdvertisementCache::Entry*>(GetKeys().begin()->second);
    }
    m_automatch = m_matchTypeID != 0;
    const SteamAdvertisementService::Neighbours& neighbours = service.GetNeighbours();
    SteamAdvertisementService::QuickMatchSearch search;
    // Both the running quick-match search and the tuning of this match type are needed; if either
    // is missing, the search keeps one free slot, iteration 0 and no map preferences.
    if (neighbours.GetQuickMatchSearch(search) &&
        neighbours.GetMatchTypeTuning(static_cast<uint32_t>(m_matchTypeID), m_tuning))
    {
        m_tuningValid = true;
        m_freeSlots = search.playerCount;
        m_iteration = search.iteration;
        m_mapPreferences = std::move(search.mapPreferences);
        // Calibration happens only on iteration 0, and only if there is a Close or Far stage; with
        // both counts 0 the search is already worldwide and there is nothing to skip.
        m_calibrating = m_automatch && m_iteration == 0 &&
                        (m_tuning.CloseIterations != 0 || m_tuning.FarIterations != 0);
    }
    m_hasLocalRating = neighbours.GetLocalMatchmakingRating(m_localRating);
}

// The stages lie end to end. With CloseIterations 2 and FarIterations 3, iteration 1 is Close at
// stage iteration 1, iteration 4 is Far at 2, and iteration 6 is Worldwide at 1. The bounds are
// summed in 64 bits so that large counts cannot wrap.
ELobbyDistanceFilter SteamGetAdvertisementsAsync::DistanceForIteration(
    const AutomatchTuning& tuning, uint32_t iteration, uint32_t& stageIteration)
{
    const uint64_t close = tuning.CloseIterations;
    const uint64_t far = close + tuning.FarIterations;
    if (iteration < close)
    {
        stageIteration = iteration;
        return k_ELobbyDistanceFilterClose;
    }
    if (iteration < far)
    {
        stageIteration = iteration - tuning.CloseIterations;
        return k_ELobbyDistanceFilterFar;
    }
    stageIteration = static_cast<uint32_t>(iteration - far);
    return k_ELobbyDistanceFilterWorldwide;
}

bool SteamGetAdvertisementsAsync::IsWaiting(float* secondsLeft)
{
    if (!m_service.HasSearched())
    {
        return false;
    }
    const int64_t waited = NetworkClock::CalendarNow() - m_service.GetLastSearchTime();
    // A negative wait means the calendar clock was set back; treating it as over keeps the search
    // from being blocked until the clock catches up.
    if (waited >= SteamAdvertisementService::kSearchSpacingSeconds || waited < 0)
    {
        return false;
    }
    if (secondsLeft != nullptr)
    {
        *secondsLeft =
            static_cast<float>(SteamAdvertisementService::kSearchSpacingSeconds - waited);
    }
    return true;
}

bool SteamGetAdvertisementsAsync::StartRequest(uint32_t /*pass*/)
{
    ISteamApps* apps = SteamApps();
    if (apps == nullptr || m_entry == nullptr)
    {
        return false;
    }
    const bool vacBanned = apps->BIsVACBanned();
    // The spacing is counted from the start of a search, which is the time IsWaiting compares
    // against.
    m_service.MarkSearchStarted(NetworkClock::CalendarNow());

    m_description.clear();
    ELobbyDistanceFilter distance = k_ELobbyDistanceFilterWorldwide;
    if (m_automatch && m_tuningValid)
    {
        distance = DistanceForIteration(m_tuning, m_iteration, m_stageIteration);
        if (m_calibrating)
        {
            m_description = std::string("calibrating:") + DistanceName(distance) + ", ";
        }
        else
        {
            m_description = std::string("iteration:") + DistanceName(distance) + "/" +
                            std::to_string(m_stageIteration) + ", ";
        }
        // The difference is the first iteration of the current stage. With CloseIterations 2,
        // iteration 4 has stage iteration 2, so the stage is reported as starting at 2.
        m_service.GetNeighbours().ResetQuickMatchStage(m_iteration - m_stageIteration);
    }
    else if (m_automatch)
    {
        // An automatch search without tuning has no stages to widen through and uses Steam's
        // default distance, while a custom match list stays worldwide.
        distance = k_ELobbyDistanceFilterDefault;
    }

    AddBaseFilter(m_description, m_automatch ? kLobbyKindAutomatch : kLobbyKindMatch,
                  SteamAdvertisementService::kSearchResultCount, distance,
                  static_cast<int32_t>(m_freeSlots));
    AddBuildFilters(vacBanned);
    // Id 0 is the custom match list, which takes matches of any type, so no type filter is added
    // for it.
    if (m_matchTypeID != 0)
    {
        AddNumericalFilter(m_description, LobbyData::kKeyMatchTypeID,
                           static_cast<int32_t>(m_matchTypeID), k_ELobbyComparisonEqual);
    }
    AddMapFilters();
    AddRatingFilters();

    dbTracef("SteamGetAdvertisementsAsync::StartRequest: calling RequestLobbyList (%s)",
             m_description.c_str());
    // These belong to one pass. Clearing them here keeps the counts of a calibrating pass out of
    // the trace and result of the pass that follows.
    m_accepted.clear();
    m_ignored = 0;
    m_calibrationCount = 0;
    return true;
}

void SteamGetAdvertisementsAsync::AddBuildFilters(bool vacBanned)
{
    StringTriple build;
    m_service.GetNeighbours().GetLocalBuild(build);
    AddNumericalFilter(m_description, LobbyData::kKeyVersion,
                       static_cast<int32_t>(LobbyData::kMatchVersion), k_ELobbyComparisonEqual);
    AddNumericalFilter(m_description, LobbyData::kKeyIsVACBanned, vacBanned ? 1 : 0,
                       k_ELobbyComparisonEqual);
    AddNumericalFilter(m_description, LobbyData::kKeyIsDevMode, build.isDevMode ? 1 : 0,
                       k_ELobbyComparisonEqual);
    // An automatch search demands the same program, data and mod, because the players are put
    // together without choosing the match. The custom list compares only the mod version, and only
    // as internal or not.
    if (m_automatch)
    {
        AddStringFilter(m_description, LobbyData::kKeyAppBinaryCRC,
                        LobbyData::FormatCRC(build.appBinaryCRC).c_str(), k_ELobbyComparisonEqual);
        AddStringFilter(m_description, LobbyData::kKeyDataCRC,
                        LobbyData::FormatCRC(build.dataCRC).c_str(), k_ELobbyComparisonEqual);
        AddStringFilter(m_description, LobbyData::kKeyModDllCRC,
                        LobbyData::FormatCRC(build.modDllCRC).c_str(), k_ELobbyComparisonEqual);
        AddStringFilter(m_description, LobbyData::kKeyModVersion, build.modVersion.c_str(),
                        k_ELobbyComparisonEqual);
        return;
    }
    // Developer builds and released ones never see each other's custom matches.
    AddStringFilter(m_description, LobbyData::kKeyModVersion,
                    SteamAdvertisementService::kInternalModVersion,
                    build.modVersion == SteamAdvertisementService::kInternalModVersion
                        ? k_ELobbyComparisonEqual
                        : k_ELobbyComparisonNotEqual);
}

void SteamGetAdvertisementsAsync::AddMapFilters()
{
    // Map preferences hold for the first MapPreferenceIterations of each stage, as the test uses
    // the stage iteration. With a limit of 2, stage iterations 0 and 1 filter by map and 2 no
    // longer does. A calibrating pass ignores them.
    if (!m_tuningValid || m_calibrating ||
        (AutomatchTuning::IsSet(m_tuning.MapPreferenceIterations) &&
         m_stageIteration >= m_tuning.MapPreferenceIterations))
    {
        return;
    }
    // A preference of 1 is a wanted map and 2 a refused one. Steam applies all filters together,
    // so two equality filters on the map name would match nothing; only the first wanted map is
    // used.
    const auto wanted = std::find_if(m_mapPreferences.begin(), m_mapPreferences.end(),
                                     [](const auto& map) { return map.second == 1; });
    std::string text;
    if (wanted != m_mapPreferences.end())
    {
        if (LobbyData::FormatWide(wanted->first, text))
        {
            AddStringFilter(m_description, LobbyData::kKeyMapName, text.c_str(),
                            k_ELobbyComparisonEqual);
        }
        // A wanted map makes the refusals below pointless. This also returns when its name could
        // not be converted, and then the pass has no map filter.
        return;
    }
    const bool anyUnwanted = std::any_of(m_mapPreferences.begin(), m_mapPreferences.end(),
                                         [](const auto& map) { return map.second == 2; });
    const bool anyOther = std::any_of(m_mapPreferences.begin(), m_mapPreferences.end(),
                                      [](const auto& map) { return map.second != 2; });
    if (!anyUnwanted || !anyOther)
    {
        return;  // refusing every map would find nothing
    }
    // Unlike equality, several not-equal filters can hold at once. Preferences 2, 2 and 0 add two
    // filters; 2, 2 and 2 add none, because of the test above.
    for (const auto& map : m_mapPreferences)
    {
        if (map.second == 2 && LobbyData::FormatWide(map.first, text))
        {
            AddStringFilter(m_description, LobbyData::kKeyMapName, text.c_str(),
                            k_ELobbyComparisonNotEqual);
        }
    }
}

void SteamGetAdvertisementsAsync::AddRatingFilters()
{
    // PassesRatingCheck reads both flags, so they are cleared first: a pass without rating filters
    // must not reject lobbies by the band of an earlier pass.
    m_ratingFilters = false;
    m_bandUsed = false;
    if (!m_automatch || !m_hasLocalRating)
    {
        return;
    }
    const int32_t rating = m_localRating;
    if (m_tuningValid && AutomatchTuning::IsSet(m_tuning.WindowTimeFactor))
    {
        const auto minimum = static_cast<int32_t>(m_tuning.MinimumRating);
        const auto maximum = static_cast<int32_t>(m_tuning.MaximumRating);
        int64_t low = minimum;
        int64_t high = maximum;
        if (m_calibrating)
        {
            // Calibration looks through the widest band the tuning allows: the rating plus or
            // minus WindowMaximum, or the whole range from minimum to maximum when no such limit
            // is set.
            if (AutomatchTuning::IsSet(m_tuning.WindowMaximum))
            {
                low = std::max<int64_t>(minimum, int64_t{rating} - m_tuning.WindowMaximum);
                high = std::min<int64_t>(maximum, int64_t{rating} + m_tuning.WindowMaximum);
            }
        }
        else
        {
            // The band widens with each iteration of a stage. With factor 50, stage iteration 3,
            // WindowMinimum 200 and rating 1000, half is 150, raised to 200, and the band is 800
            // to 1200 before the rating limits cut it. The product is taken in 64 bits so it
            // cannot overflow.
            uint64_t half = uint64_t{m_tuning.WindowTimeFactor} * m_stageIteration;
            if (AutomatchTuning::IsSet(m_tuning.WindowMinimum) && half < m_tuning.WindowMinimum)
            {
                half = m_tuning.WindowMinimum;
            }
            if (AutomatchTuning::IsSet(m_tuning.WindowMaximum) && half > m_tuning.WindowMaximum)
            {
                half = m_tuning.WindowMaximum;
            }
            // Capped before the cast, so that adding it to or subtracting it from the rating stays
            // well within 64 bits.
            const auto signedHalf = static_cast<int64_t>(std::min<uint64_t>(half, INT32_MAX));
            low = std::max<int64_t>(minimum, rating - signedHalf);
            high = std::min<int64_t>(maximum, rating + signedHalf);
        }
        m_bandLow = static_cast<int32_t>(low);
        m_bandHigh = static_cast<int32_t>(high);
        m_bandUsed = true;
        AddNumericalFilter(m_description, LobbyData::kKeyRating, m_bandLow,
                           k_ELobbyComparisonEqualToOrGreaterThan);
        AddNumericalFilter(m_description, LobbyData::kKeyRating, m_bandHigh,
                           k_ELobbyComparisonEqualToOrLessThan);
    }
    // These two work the other way round from the band: the lobby's own window must contain the
    // local rating. Together with the band, each side has to accept the other.
    AddNumericalFilter(m_description, LobbyData::kKeyRatingMin, rating,
                       k_ELobbyComparisonEqualToOrLessThan);
    AddNumericalFilter(m_description, LobbyData::kKeyRatingMax, rating,
                       k_ELobbyComparisonEqualToOrGreaterThan);
    AddNearFilter(m_description, LobbyData::kKeyRating, rating);
    m_ratingFilters = true;
}

// Applies the same tests as the request's filters to the values read from the lobby. Both flags
// are false for a custom match list, so every lobby passes there.
bool SteamGetAdvertisementsAsync::PassesRatingCheck(CSteamID lobby) const
{
    int32_t rating = 0;
    int32_t low = 0;
    int32_t high = 0;
    LobbyData::ReadInt(lobby, LobbyData::kKeyRating, rating);
    LobbyData::ReadInt(lobby, LobbyData::kKeyRatingMin, low);
    LobbyData::ReadInt(lobby, LobbyData::kKeyRatingMax, high);
    if (m_bandUsed && (rating < m_bandLow || rating > m_bandHigh))
    {
        return false;
    }
    // A window of 0 to 0 counts as no window. For a local rating of 1500, a lobby window of 1200
    // to 1600 passes and one of 1550 to 1700 does not.
    if (m_ratingFilters && !(low == 0 && high == 0) &&
        !(low <= m_localRating && m_localRating <= high))
    {
        return false;
    }
    return true;
}

void SteamGetAdvertisementsAsync::OnLobby(CSteamID lobby)
{
    if (m_entry == nullptr)
    {
        return;
    }
    AdvertisementInfo info;
    // Reading starts from the listed record if there is one, so what GetLobbyData does not set is
    // kept from the earlier search.
    const bool wasListed = AdvertisementCache::FindByMatchID(*m_entry, lobby.ToUint64(), info);
    if (!wasListed)
    {
        info.Reset();
    }
    // A lobby that cannot be read is not accepted, so EndRequest drops it from the entry even if
    // it was listed before.
    if (!SteamAdvertisementService::GetLobbyData(
            lobby, info, m_automatch ? kLobbyKindAutomatch : kLobbyKindMatch))
    {
        return;
    }
    if (!PassesRatingCheck(lobby))
    {
        ++m_ignored;
        return;
    }
    // Counted after the rating check, so the count holds only lobbies the local player could join
    // by rating. The entry is left untouched.
    if (m_calibrating)
    {
        ++m_calibrationCount;
        return;
    }
    // The host's name is requested once, when a custom match is first listed; later searches find
    // the match in the entry and skip this.
    if (!m_automatch && !wasListed && info.hostUserID != 0)
    {
        if (SteamService* steam = SteamService::Get())
        {
            steam->RequestUserName(CSteamID(info.hostUserID));
        }
    }
    AdvertisementCache::AddOrUpdate(*m_entry, info);
    m_accepted.push_back(lobby.ToUint64());
}

bool SteamGetAdvertisementsAsync::EndRequest()
{
    if (m_calibrating)
    {
        if (m_service.GetNeighbours().TraceAutomatchScoring() || m_ignored > 0)
        {
            dbTracef(
                "SteamGetAdvertisementsAsync::EndRequest: request completed "
                "(lobbies=%u,ignored=%u)",
                m_calibrationCount, m_ignored);
        }
        // An empty Close calibration skips the rest of that stage. With CloseIterations 3, the
        // iteration jumps from 0 to 3, so the next pass starts past the Close stage, and the
        // service is told so that later searches continue from there.
        if (m_calibrationCount == 0 && m_iteration < m_tuning.CloseIterations)
        {
            m_iteration = m_tuning.CloseIterations;
            m_service.GetNeighbours().ResetQuickMatchStage(m_tuning.CloseIterations);
        }
        m_calibrating = false;
        // True asks for another pass, which is the real search now that m_calibrating is off.
        return true;
    }
    dbTracef("SteamGetAdvertisementsAsync::EndRequest: request completed (lobbies=%u,ignored=%u)",
             static_cast<uint32_t>(m_accepted.size()), m_ignored);
    if (m_entry == nullptr)
    {
        return false;
    }
    // Lobbies must be dropped before the cache is told of the success, so that the completed entry
    // holds no stale matches.
    AdvertisementCache::RetainOnly(*m_entry, m_accepted);
    Cache& cache = GetCache();
    GetKeys().erase(m_matchTypeID);
    cache.OnFetchSucceeded(m_entry);
    AdvertisementInfo found;
    // If a lobby accepted by this pass is missing from the entry after completion, the list is out
    // of step with the search and is fetched again. One refresh covers the whole entry, so the
    // loop stops at the first miss.
    for (const uint64_t lobby : m_accepted)
    {
        if (!AdvertisementCache::FindByMatchID(*m_entry, lobby, found))
        {
            cache.ForceRefresh(m_matchTypeID);
            break;
        }
    }
    return false;
}

SteamGetPingAsync::SteamGetPingAsync(CacheFetchRequest& request)
    : SteamCacheAsyncJob(kName, request)
{
}

// Ends on its first call and sends nothing to Steam, so a ping request never waits for a network
// answer.
JobState SteamGetPingAsync::Process()
{
    Finish();
    return kJobFinished;
}
}  // namespace Net
