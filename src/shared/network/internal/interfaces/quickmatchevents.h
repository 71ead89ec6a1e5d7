#pragma once

// The quick-match events (listener kind 15) the search raises itself; the host event (type 1)
// is the advertisement object's (core/advertisementevents.h).

#include <cstdint>

#include "shared/network/core/event.h"
#include "shared/network/internal/interfaces/quickmatchpollstate.h"

namespace Net
{
// The leader's search state as it reached this machine (the leader hears its own).
class QuickMatchPollEvent : public QuickMatchEvent
{
public:
    static constexpr int32_t kType = 0;

    explicit QuickMatchPollEvent(const QuickMatchPollState& state)
        : QuickMatchEvent(kType, 1),
          advertisementsFound(state.advertisementsFound),
          candidates(state.candidates),
          playersInMatch(state.playersInMatch),
          playersWanted(state.playersWanted)
    {
    }

    uint32_t advertisementsFound;
    uint32_t candidates;
    uint32_t playersInMatch;
    uint32_t playersWanted;
};

// The match found is complete and starts.
class QuickMatchCompleteEvent : public QuickMatchEvent
{
public:
    static constexpr int32_t kType = 2;

    QuickMatchCompleteEvent() : QuickMatchEvent(kType, 1) {}
};
}  // namespace Net
