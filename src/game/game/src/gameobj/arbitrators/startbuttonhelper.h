#pragma once

// The lobby's watcher of the start countdown: a peer joining or leaving, a changed slot list
// or option set stops the host's countdown (and marks every player not ready), and a host
// whose players all became ready starts at once. A ranked lobby keeps its countdown running:
// its slots are fixed by the match making.
//
// Main thread.

#include <cstdint>
#include <functional>

namespace Net
{
class MatchInfo;
}

namespace MatchSetupHelpers
{
class SetupArbitrator;

class StartButtonHelper
{
public:
    // The match events it reacts to.
    enum EventKind : int32_t
    {
        kPeerJoined = 0,
        kPeerLeft = 1,
        kMatchChanged = 4,  // the match record changed: the record before and after
        kReadyChanged = 6,  // a player changed its ready state
    };
    static constexpr int32_t kModeHosting = 4;
    static constexpr int32_t kModeJoined = 1;

    // `markAllNotReady`: the lobby's helper that marks every player not ready. With
    // `ignoreHeroChanges`, a slot's hero byte is not compared.
    StartButtonHelper(SetupArbitrator& arbitrator, std::function<void()> markAllNotReady,
                      bool ignoreHeroChanges);

    // `before` and `after` are read for kMatchChanged only (null: nothing compared).
    void OnMatchEvent(int32_t kind, const Net::MatchInfo* before, const Net::MatchInfo* after);

    // Whether two match records differ in what makes the players confirm again: the slot
    // count; a slot's status, user, name, team or difficulty; its hero unless ignored; its
    // race outside a ranked lobby; the options; the map.
    static bool RecordsDiffer(const Net::MatchInfo& before, const Net::MatchInfo& after,
                              bool ignoreHeroChanges, bool ranked);

    int32_t GetMode() const { return m_mode; }
    bool HasSeenMatchEvent() const { return m_seen; }

private:
    void StopUnlessRanked();

    SetupArbitrator& m_arbitrator;
    std::function<void()> m_markAllNotReady;
    int32_t m_mode;
    bool m_ignoreHeroChanges;
    bool m_seen = false;
};
}  // namespace MatchSetupHelpers
