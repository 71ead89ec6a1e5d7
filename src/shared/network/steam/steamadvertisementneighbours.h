#pragma once

// What the Steam advertisement service asks of the rest of the network layer: the match the
// local machine is in, the local build, player ratings and the quick-match search. The base
// answers from the network manager's objects (the quick match's search and tuning); ratings
// answer "none" until the rating logic fills them. Tests give their own. Main thread.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "shared/network/internal/interfaces/automatchtuning.h"

namespace Net
{
class MatchInfo;
class StringTriple;

class SteamAdvertisementNeighbours
{
public:
    // The quick-match search as the lobby search and the writer see it while it polls.
    struct QuickMatchSearch
    {
        uint32_t iteration = 0;    // the search's iteration counter
        uint32_t playerCount = 0;  // the players to place
        // The maps with their preference values (1 wanted, 2 unwanted), in the search's order.
        std::vector<std::pair<std::u16string, int32_t>> mapPreferences;
    };

    // A player's matchmaking rating with its reliability and the player's streak.
    struct PlayerRating
    {
        int32_t rating = 0;
        double reliability = 0.0;
        int32_t streak = 0;
    };

    virtual ~SteamAdvertisementNeighbours() = default;
    // The description of the match the local machine is in (the network manager's match);
    // false when it is in none.
    virtual bool GetCurrentMatch(MatchInfo& out) const;
    // Whether the local machine hosts that match.
    virtual bool IsMatchHost() const;
    // The local build record (the advertisement object's); false until it is known.
    virtual bool GetLocalBuild(StringTriple& out) const;
    // The rating the match logic knows for a user; none so far.
    virtual bool GetPlayerRating(uint64_t /*userID*/, PlayerRating& /*out*/) const { return false; }
    // The local matchmaking rating (the party's average, or the local user's); none so far.
    virtual bool GetLocalMatchmakingRating(int32_t& /*rating*/) const { return false; }
    // False while the quick-match search does not poll; else its state, with the maps of the
    // searched type.
    virtual bool GetQuickMatchSearch(QuickMatchSearch& out) const;
    // The tuning of an automatch type (the content catalog's, as the quick match holds it).
    virtual bool GetMatchTypeTuning(uint32_t matchTypeID, AutomatchTuning& out) const;
    // Whether "trace_automatch_scoring" was given (the network manager's command line).
    virtual bool TraceAutomatchScoring() const;
    // Tells the quick-match search the iteration its current distance stage began at.
    virtual void ResetQuickMatchStage(uint32_t iteration);
};
}  // namespace Net
