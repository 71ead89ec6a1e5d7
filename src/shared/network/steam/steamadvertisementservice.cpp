/*
 * Publishes the local match as key-value data on its Steam lobby and reads other lobbies' data
 * back into advertisements. The Create methods only build jobs, and the work happens when those
 * jobs are processed. A successful host or a requested refresh fetches the current match from the
 * neighbours and passes it to SetLobbyData, whose keys GetLobbyData reads on another machine, so
 * the two must agree on keys and version. The instance methods use the neighbours set on this
 * service, while the static readers find theirs through the running Steam service.
 */
#include "shared/network/steam/steamadvertisementservice.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "engine/debug/trace.h"
#include "kits/steam/steamapps.h"
#include "kits/steam/steammatchmaking.h"
#include "shared/network/core/advertisementinternal.h"
#include "shared/network/core/networkclock.h"
#include "shared/network/core/networkmanagerinternal.h"
#include "shared/network/internal/interfaces/advertisementinfo.h"
#include "shared/network/internal/interfaces/matchinfo.h"
#include "shared/network/internal/interfaces/matchinterface.h"
#include "shared/network/internal/interfaces/stringtriple.h"
#include "shared/network/steam/lobbydata.h"
#include "shared/network/steam/steamadvertisementjobs.h"
#include "shared/network/steam/steamgetadvertisementsasync.h"
#include "shared/network/steam/steamservice.h"

namespace Net
{
namespace
{
// The default for every service: the constructor and SetNeighbours both fall back to it, so
// m_neighbours is never null and is used without a check.
SteamAdvertisementService::Neighbours g_networkManagerNeighbours;

// For the static functions, which have no service object. Neighbours set on a service that is not
// the running Steam service's are therefore not seen here.
const SteamAdvertisementService::Neighbours& CurrentNeighbours()
{
    const SteamAdvertisementService* service = SteamAdvertisementService::Current();
    return service != nullptr ? service->GetNeighbours() : g_networkManagerNeighbours;
}

// Whether the match the local machine is in is the lobby's.
bool IsOwnMatch(CSteamID lobby)
{
    // Without a match object or a description the answer is false, so no lobby is held back as the
    // local machine's own.
    const MatchInterface* match = CurrentNeighbours().GetMatch();
    MatchInfo current;
    return match != nullptr && match->GetMatchInfo(current) && current.matchID == lobby.ToUint64();
}

// Statuses of the slots that count as member places of the lobby.
bool IsMemberPlace(int32_t status)
{
    return status == kSlotPlayer || status == 3 || status == 4 || status == kSlotObserver;
}

// The host's rating window around `rating` at `iteration` of the quick-match search.
void ComputeRatingWindow(const AutomatchTuning& tuning, int32_t rating, uint32_t iteration,
                         int32_t& low, int32_t& high)
{
    // The window is time factor times iteration to each side of the rating. With factor 5,
    // iteration 10, a window minimum of 100 and a rating of 1500, half is 50, raised to 100, which
    // gives 1400 to 1600; a tuning minimum rating of 1450 then lifts the low end to 1450. Without
    // a time factor the window is the tuning's whole rating range.
    const auto minimum = static_cast<int32_t>(tuning.MinimumRating);
    const auto maximum = static_cast<int32_t>(tuning.MaximumRating);
    if (!AutomatchTuning::IsSet(tuning.WindowTimeFactor))
    {
        low = minimum;
        high = maximum;
        return;
    }
    // Computed in 64 bits because the product grows with every iteration and is only capped
    // further down.
    int64_t half = static_cast<int64_t>(tuning.WindowTimeFactor) * iteration;
    if (AutomatchTuning::IsSet(tuning.WindowMinimum) &&
        half < static_cast<int32_t>(tuning.WindowMinimum))
    {
        half = static_cast<int32_t>(tuning.WindowMinimum);
    }
    // Applied after the minimum, so the maximum wins if the two conflict: a minimum of 300 with a
    // maximum of 200 gives 200.
    if (AutomatchTuning::IsSet(tuning.WindowMaximum) &&
        half > static_cast<int32_t>(tuning.WindowMaximum))
    {
        half = static_cast<int32_t>(tuning.WindowMaximum);
    }
    low = static_cast<int32_t>(std::max<int64_t>(minimum, rating - half));
    high = static_cast<int32_t>(std::min<int64_t>(maximum, rating + half));
}
}  // namespace

// ---- Neighbours ----

MatchInterface* SteamAdvertisementService::Neighbours::GetMatch() const
{
    NetworkManagerInternal* manager = NetworkManagerInternal::Get();
    return manager != nullptr ? manager->GetMatchInterface() : nullptr;
}

bool SteamAdvertisementService::Neighbours::GetLocalBuild(StringTriple& out) const
{
    // Every false answer leaves a cleared record, whether the advertisement object is missing or
    // its build is still blank.
    out.Reset();
    NetworkManagerInternal* manager = NetworkManagerInternal::Get();
    const AdvertisementInternal* advertisement =
        manager != nullptr ? manager->GetAdvertisement() : nullptr;
    if (advertisement == nullptr)
    {
        return false;
    }
    advertisement->GetCompatibilityInfo(out);
    // A cleared record: the application has not published its build yet.
    if (out == StringTriple{})
    {
        return false;
    }
    return true;
}

bool SteamAdvertisementService::Neighbours::TraceAutomatchScoring() const
{
    NetworkManagerInternal* manager = NetworkManagerInternal::Get();
    std::string value;
    // Only whether the option was given counts; its value is fetched because GetOption needs
    // somewhere to put it, then dropped.
    return manager != nullptr && manager->GetOption("trace_automatch_scoring", value);
}

// ---- The service ----

SteamAdvertisementService::SteamAdvertisementService()
    : m_neighbours(&g_networkManagerNeighbours), m_lastSearchTime(NetworkClock::CalendarNow())
{
}

SteamAdvertisementService::~SteamAdvertisementService() = default;

void SteamAdvertisementService::SetNeighbours(Neighbours* neighbours)
{
    // The pointer is borrowed, so the caller must keep the object alive until it is replaced here
    // or the service is gone.
    m_neighbours = neighbours != nullptr ? neighbours : &g_networkManagerNeighbours;
}

SteamAdvertisementService* SteamAdvertisementService::Current()
{
    // Null has two causes: no Steam service is running, or its advertisement service is of another
    // type and the cast fails.
    SteamService* steam = SteamService::Get();
    return steam != nullptr
               ? dynamic_cast<SteamAdvertisementService*>(steam->GetAdvertisementService())
               : nullptr;
}

OwnedJob SteamAdvertisementService::Create_FindAdvertisementsAsync(OwnedRequest request)
{
    return SteamCacheAsyncJob::CreateFor<SteamGetAdvertisementsAsync>(std::move(request), *this);
}

OwnedJob SteamAdvertisementService::Create_GetPingAsync(OwnedRequest request)
{
    return SteamCacheAsyncJob::CreateFor<SteamGetPingAsync>(std::move(request));
}

OwnedJob SteamAdvertisementService::Create_HostAsync(MatchInfo& match)
{
    // The job keeps a reference to this service and writes lobby id and address into `match` when
    // the lobby is confirmed, so both must outlive it.
    return OwnedJob(new SteamHostAsync(match, *this));
}

OwnedJob SteamAdvertisementService::Create_UpdateAdvertisementAsync(MatchInfo& match)
{
    return OwnedJob(new SteamUpdateAdvertisementAsync(match, *this));
}

OwnedJob SteamAdvertisementService::Create_UpdateStateAsync(MatchInfo& match)
{
    return OwnedJob(new SteamUpdateStateAsync(match, *this));
}

OwnedJob SteamAdvertisementService::Create_JoinAsync(const AdvertisementInfo& advertisement,
                                                     bool hasPassword,
                                                     const std::u16string& password,
                                                     int32_t& result, std::string& url,
                                                     std::vector<PeerPingInfo>& pings)
{
    // `result`, `url` and `pings` are outputs the job works on across its steps; the caller must
    // keep them in place until it has finished.
    return OwnedJob(
        new SteamJoinAsync(advertisement, hasPassword, password, result, url, pings, *this));
}

OwnedJob SteamAdvertisementService::Create_LeaveAsync(const AdvertisementInfo& advertisement)
{
    // Needs no service reference: the job has its own fields for the lobby id, match state and
    // service type.
    return OwnedJob(new SteamLeaveAsync(advertisement));
}

void SteamAdvertisementService::SetJoinable(const AdvertisementInfo& advertisement)
{
    // The id of a local-network advertisement is an address rather than a lobby id, so it must not
    // reach the Steam call.
    if (advertisement.serviceType == AdvertisementInfo::kServiceLobby)
    {
        SteamLobbyService::SetJoinable(CSteamID(advertisement.matchID), advertisement.isJoinable);
    }
}

void SteamAdvertisementService::OnHostComplete(bool succeeded)
{
    if (succeeded)
    {
        RefreshLobbyData(true);
    }
}

void SteamAdvertisementService::RefreshLobbyData(bool fetch)
{
    if (!fetch)
    {
        return;
    }
    // The match is asked for its description anew, so what gets published is its state now and not
    // the one a job was created with.
    const MatchInterface* match = m_neighbours->GetMatch();
    MatchInfo current;
    if (match != nullptr && match->GetMatchInfo(current) &&
        current.serviceType != AdvertisementInfo::kServiceLocalNetwork)
    {
        SetLobbyData(current);
    }
}

// ---- The lobby data writer ----

bool SteamAdvertisementService::SetLobbyData(const MatchInfo& match)
{
    const CSteamID lobby(match.matchID);
    // A match that has no lobby, for instance after a failed host, stops here before any key is
    // touched.
    if (SteamMatchmaking() == nullptr || !lobby.IsValid())
    {
        return false;
    }
    // The results are joined with |= because it evaluates its right side every time; a
    // short-circuiting || would skip the remaining keys once one had been set.
    bool written = LobbyData::SetString(lobby, LobbyData::kKeyUrl, match.url);
    written |= LobbyData::SetWide(lobby, LobbyData::kKeySessionName, match.sessionName);
    written |= LobbyData::SetWide(lobby, LobbyData::kKeyMapName, match.mapName);
    // The number of slots, closed ones included. The reader sizes its slot list by it and asks for
    // that many slot keys, so it must match the indices written below.
    written |= LobbyData::SetInt(lobby, LobbyData::kKeyMaxPlayerCount,
                                 static_cast<int32_t>(match.slots.size()));
    written |= LobbyData::SetInt(lobby, LobbyData::kKeyMatchType, match.matchType);
    written |= LobbyData::SetInt(lobby, LobbyData::kKeyMatchTypeID,
                                 static_cast<int32_t>(match.matchTypeID));
    written |= LobbyData::SetString(lobby, LobbyData::kKeyOptions, match.options);
    written |=
        LobbyData::SetBytes(lobby, LobbyData::kKeyServiceBlob, std::string_view(match.serviceBlob));
    written |=
        LobbyData::SetInt(lobby, LobbyData::kKeyMatchState, static_cast<int32_t>(match.matchState));
    written |= LobbyData::WriteModIdentity(lobby, match.compatibility);
    // Without the application interface the key is left as it stands on the lobby instead of being
    // written as false.
    if (ISteamApps* apps = SteamApps())
    {
        written |= LobbyData::SetFlag(lobby, LobbyData::kKeyIsVACBanned, apps->BIsVACBanned());
    }
    const SteamService* steam = SteamService::Get();
    written |= LobbyData::SetString(lobby, LobbyData::kKeyRegion,
                                    steam != nullptr ? steam->GetRegion() : std::string());

    // In other states the slot keys, member limit and rating keys are not touched and keep what
    // was last written.
    if (match.matchState == AdvertisementInfo::kStateSetup ||
        match.matchState == AdvertisementInfo::kStateInGame)
    {
        int32_t places = 0;
        int64_t ratingSum = 0;
        uint32_t rated = 0;
        for (uint32_t at = 0; at < match.slots.size(); ++at)
        {
            const MatchSlotInfo& slot = match.slots[at];
            // Written before the status check, so closed and computer slots get their keys too and
            // the reader finds one for each index.
            written |= LobbyData::WriteMatchSlot(lobby, at, slot);
            if (slot.status == kSlotClosed || slot.status == kSlotComputer ||
                slot.status == kSlotClosedObserver)
            {
                continue;
            }
            if (IsMemberPlace(slot.status))
            {
                ++places;
            }
            // A slot reserved for a user who has not arrived counts with that user's rating, so
            // the lobby's average already reflects who is expected.
            const uint64_t user = slot.userID != 0 ? slot.userID : slot.reservedByUserID;
            int32_t rating = 0;
            if (user != 0 && m_neighbours->GetPlayerRating(user, rating))
            {
                ratingSum += rating;
                ++rated;
            }
            else if (slot.userID != 0)
            {
                // Traced for seated users only; an empty slot or a reservation without a known
                // rating is passed over silently.
                dbTracef("SetLobbyData: unable to determine rating for slot %u (%s)", at,
                         SteamService::SteamIDToString(CSteamID(slot.userID)).c_str());
            }
        }
        // Slots taken by computers and closed slots do not count: two player slots, one observer
        // slot and one computer give a limit of 3. The lobby was created with room for the host
        // alone, so others can enter only after this call.
        SetLobbyMemberLimit(lobby, places);

        // The test on `rated` also protects the division below from a zero divisor.
        if (match.isRanked && rated > 0)
        {
            // The average over the rated slots only, with the fraction dropped: 1500 and 1601 give
            // 3101 / 2 = 1550. Unrated players neither raise nor lower it.
            const auto rating = static_cast<int32_t>(ratingSum / static_cast<int64_t>(rated));
            // Kept apart from `written` so that the trace appears only when this key was set, not
            // whenever some other key was.
            const bool changed = LobbyData::SetInt(lobby, LobbyData::kKeyRating, rating);
            written |= changed;
            if (changed && m_neighbours->TraceAutomatchScoring())
            {
                dbTracef("SetLobbyData: lobby %s has rating=%d from %u slots",
                         SteamService::SteamIDToString(lobby).c_str(), rating, rated);
            }
            QuickMatchSearch search;
            AutomatchTuning tuning;
            // The window widens with the search's iteration, so it needs a polling search as well
            // as a tuning. When either is missing the window keys keep their earlier values.
            if (m_neighbours->GetQuickMatchSearch(search) &&
                m_neighbours->GetMatchTypeTuning(match.matchTypeID, tuning))
            {
                int32_t low = 0;
                int32_t high = 0;
                ComputeRatingWindow(tuning, rating, search.iteration, low, high);
                written |= LobbyData::SetInt(lobby, LobbyData::kKeyRatingMin, low);
                written |= LobbyData::SetInt(lobby, LobbyData::kKeyRatingMax, high);
            }
        }
    }
    // Set last, so on a first write the version the reader checks for follows the keys it stands
    // for.
    written |= LobbyData::SetInt(lobby, LobbyData::kKeyVersion,
                                 static_cast<int32_t>(LobbyData::kMatchVersion));
    return written;
}

// ---- The lobby data reader ----

double SteamAdvertisementService::CompareRatings(const AutomatchTuning& tuning, uint32_t first,
                                                 uint32_t second)
{
    // Also the divisor below, hence the early answer when both limits are equal.
    const uint32_t range = tuning.MaximumRating - tuning.MinimumRating;
    if (range == 0)
    {
        return 1.0;  // one rating for everyone: every match is as good
    }
    // Both ratings are scaled so that the tuning's minimum becomes 0 and its maximum 1.
    const double a = static_cast<double>(first - tuning.MinimumRating) / range;
    const double b = static_cast<double>(second - tuning.MinimumRating) / range;
    // With limits 0 and 2000, ratings 1000 and 1200 scale to 0.5 and 0.6; the squares differ by
    // 0.11, whose root is about 0.33, so the quality is about 0.67. Squaring makes the same gap
    // weigh more near the top: 1800 and 2000 give about 0.56.
    const double quality = 1.0 - std::sqrt(std::fabs(a * a - b * b));
    if (CurrentNeighbours().TraceAutomatchScoring())
    {
        dbTracef("CompareRatings: rating=%u/%u, value=%f/%f, quality=%lf", first, second, a, b,
                 quality);
    }
    return quality;
}

bool SteamAdvertisementService::GetLobbyData(CSteamID lobby, AdvertisementInfo& info,
                                             int32_t expectedKind)
{
    uint32_t version = 0;
    // Kind and version are checked before anything is read, so a refused lobby leaves `info`
    // untouched.
    if (SteamMatchmaking() == nullptr ||
        (expectedKind != kLobbyKindMatch && expectedKind != kLobbyKindAutomatch) ||
        !CheckAdvertisedLobbyType(lobby, expectedKind, LobbyData::kMatchVersion, version))
    {
        return false;
    }
    // Read ahead of the other fields because the owner lookup takes the address. `info.url` may
    // therefore already have changed when the owner or own-match check answers false.
    LobbyData::ReadString(lobby, LobbyData::kKeyUrl, info.url);
    CSteamID owner;
    if (!GetLobbyOwner(owner, lobby, 'M', info.url))
    {
        dbTracef(
            "SteamAdvertisementService::GetLobbyData: unable to determine lobby owner for match "
            "(lobby=%s)",
            SteamService::SteamIDToString(lobby).c_str());
        return false;
    }

    if (IsOwnMatch(lobby))
    {
        return false;  // the own match is never among the advertisements
    }

    info.version = version;
    LobbyData::ReadWide(lobby, LobbyData::kKeySessionName, info.sessionName);
    LobbyData::ReadWide(lobby, LobbyData::kKeyMapName, info.mapName);
    // Starts at 0, a count the range check below refuses, in case the read leaves it alone.
    int32_t maxPlayerCount = 0;
    LobbyData::ReadInt(lobby, LobbyData::kKeyMaxPlayerCount, maxPlayerCount);
    LobbyData::ReadInt(lobby, LobbyData::kKeyMatchType, info.matchType);
    LobbyData::ReadString(lobby, LobbyData::kKeyOptions, info.options);
    LobbyData::ReadBytes(lobby, LobbyData::kKeyServiceBlob, info.serviceBlob);
    int32_t matchState = 0;
    LobbyData::ReadInt(lobby, LobbyData::kKeyMatchState, matchState);
    info.matchState = static_cast<uint32_t>(matchState);
    LobbyData::ReadModIdentity(lobby, info.compatibility);
    // Stays 0 for ordinary matches, and for automatch lobbies when the local rating, the tuning or
    // one of its rating limits is missing.
    info.quality = 0.0;
    if (expectedKind == kLobbyKindAutomatch)
    {
        const Neighbours& neighbours = CurrentNeighbours();
        int32_t localRating = 0;
        int32_t matchTypeID = 0;
        LobbyData::ReadInt(lobby, LobbyData::kKeyMatchTypeID, matchTypeID);
        AutomatchTuning tuning;
        // Both limits must be set because CompareRatings scales by the range between them.
        if (neighbours.GetLocalMatchmakingRating(localRating) &&
            neighbours.GetMatchTypeTuning(static_cast<uint32_t>(matchTypeID), tuning) &&
            tuning.MinimumRating != AutomatchTuning::kUnset &&
            tuning.MaximumRating != AutomatchTuning::kUnset)
        {
            int32_t lobbyRating = 0;
            LobbyData::ReadInt(lobby, LobbyData::kKeyRating, lobbyRating);
            info.quality = CompareRatings(tuning, static_cast<uint32_t>(lobbyRating),
                                          static_cast<uint32_t>(localRating));
        }
    }

    // The count comes from the lobby's data, so it is bounded before the slot list is sized by it.
    if (maxPlayerCount <= 0 || maxPlayerCount > LobbyData::kMaxSlotCount)
    {
        if (maxPlayerCount <= 0)
        {
            dbTracef(
                "SteamAdvertisementService::GetLobbyData: advertisement has no slots (lobby=%s)",
                SteamService::SteamIDToString(lobby).c_str());
        }
        else
        {
            dbTracef(
                "SteamAdvertisementService::GetLobbyData: advertisement has too many slots "
                "(lobby=%s, slots=%d)",
                SteamService::SteamIDToString(lobby).c_str(), maxPlayerCount);
        }
        // The fields read so far stay filled in, so the lobby id, owner and address are what mark
        // the record as unusable to a caller that reuses it.
        info.matchID = ~uint64_t{0};
        info.hostUserID = 0;
        info.url.clear();
        return false;
    }
    const auto count = static_cast<uint32_t>(maxPlayerCount);
    if (!info.slots.empty() && info.slots.size() != count)
    {
        dbTracef("SteamAdvertisementService::GetLobbyData: resizing lobby %s from %u to %u slots",
                 SteamService::SteamIDToString(lobby).c_str(),
                 static_cast<uint32_t>(info.slots.size()), count);
    }
    // Slots already in the list survive the resize, which lets a repeated read into the same
    // record keep the details of a slot that cannot be read this time.
    info.slots.resize(count);
    for (uint32_t slot = 0; slot < count; ++slot)
    {
        if (!LobbyData::ReadMatchSlot(lobby, slot, info.slots[slot]))
        {
            // A slot newly added by the resize has no number of its own yet, so it gets its
            // position even though nothing else was read.
            info.slots[slot].slotIndex = static_cast<int32_t>(slot);
        }
    }
    info.maxPlayerCount = count;
    // Id and owner are filled in only once all checks have passed; the earlier false answers,
    // before the slot count check, leave the previous ones standing, so callers must go by the
    // return value.
    info.matchID = lobby.ToUint64();
    info.serviceType = AdvertisementInfo::kServiceLobby;
    info.hostUserID = owner.ToUint64();
    return true;
}
}  // namespace Net
