/*
 * Answers the advertisement service's questions from the network manager's match, quick-match and
 * advertisement objects. Each call looks the manager up afresh and keeps no pointer, so the
 * answers follow the manager as it appears, changes or goes away. A missing manager or object is
 * an ordinary case: questions answer false and the stage reset does nothing. The search, tuning
 * and build queries clear their output before looking anything up, while the current-match query
 * leaves its output alone when there is no match object.
 */
#include "shared/network/steam/steamadvertisementneighbours.h"

#include <string>

#include "shared/network/core/advertisementinternal.h"
#include "shared/network/core/networkmanagerinternal.h"
#include "shared/network/internal/interfaces/matchinfo.h"
#include "shared/network/internal/interfaces/matchinterface.h"
#include "shared/network/internal/interfaces/quickmatchinternal.h"
#include "shared/network/internal/interfaces/stringtriple.h"

namespace Net
{
namespace
{
const MatchInterface* NetworkManagerMatch()
{
    NetworkManagerInternal* manager = NetworkManagerInternal::Get();
    return manager != nullptr ? manager->GetMatchInterface() : nullptr;
}

QuickMatchInternal* NetworkManagerQuickMatch()
{
    NetworkManagerInternal* manager = NetworkManagerInternal::Get();
    return manager != nullptr ? manager->GetQuickMatch() : nullptr;
}
}  // namespace

bool SteamAdvertisementNeighbours::GetQuickMatchSearch(QuickMatchSearch& out) const
{
    // Cleared before the polling check, so a reused struct holds zeros and no maps on a false
    // answer, and the appends below start from an empty list.
    out = QuickMatchSearch();
    const QuickMatchInternal* quickMatch = NetworkManagerQuickMatch();
    if (quickMatch == nullptr || !quickMatch->IsPolling())
    {
        return false;
    }
    out.iteration = quickMatch->GetIteration();
    out.playerCount = static_cast<uint32_t>(quickMatch->GetPlayerList().size());
    for (const QuickMatchMap& map : quickMatch->GetMapList())
    {
        // The search's list can hold maps of other match types; skipping them keeps the remaining
        // ones in the search's order.
        if (map.matchTypeID == quickMatch->GetMatchTypeID())
        {
            out.mapPreferences.emplace_back(map.mapName, map.preference);
        }
    }
    return true;
}

bool SteamAdvertisementNeighbours::GetMatchTypeTuning(uint32_t matchTypeID,
                                                      AutomatchTuning& out) const
{
    // Without a quick-match object the caller gets false and a cleared record, not the tuning of
    // an earlier query.
    out.Reset();
    const QuickMatchInternal* quickMatch = NetworkManagerQuickMatch();
    return quickMatch != nullptr && quickMatch->FindTuning(matchTypeID, out);
}

void SteamAdvertisementNeighbours::ResetQuickMatchStage(uint32_t iteration)
{
    if (QuickMatchInternal* quickMatch = NetworkManagerQuickMatch())
    {
        quickMatch->ResetStage(iteration);
    }
}

bool SteamAdvertisementNeighbours::GetCurrentMatch(MatchInfo& out) const
{
    const MatchInterface* match = NetworkManagerMatch();
    return match != nullptr && match->GetMatchInfo(out);
}

bool SteamAdvertisementNeighbours::IsMatchHost() const
{
    const MatchInterface* match = NetworkManagerMatch();
    return match != nullptr && match->IsHost();
}

bool SteamAdvertisementNeighbours::GetLocalBuild(StringTriple& out) const
{
    out.Reset();
    NetworkManagerInternal* manager = NetworkManagerInternal::Get();
    const AdvertisementInternal* advertisement =
        manager != nullptr ? manager->GetAdvertisement() : nullptr;
    if (advertisement == nullptr)
    {
        return false;
    }
    advertisement->GetCompatibilityInfo(out);
    return true;
}

bool SteamAdvertisementNeighbours::TraceAutomatchScoring() const
{
    return AutomatchScoringTraced();
}
}  // namespace Net
