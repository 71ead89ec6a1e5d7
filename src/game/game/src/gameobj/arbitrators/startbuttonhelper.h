#pragma once

// The lobby's watcher of the start countdown: a peer joining or leaving, a changed slot list
// or option set stops the host's countdown (and marks every player not ready), and a host
// whose players all became ready starts at once. A ranked lobby keeps its countdown running:
// its slots are fixed by the match making.
//
// It also keeps the state of the lobby's start button, computed from the host, the players'
// readiness and the countdown:
//   0 start now            (pressed through the lobby's own start button)
//   1 begin the countdown  (the host, every player ready)
//   2 stop the countdown   (a countdown is shown; a ranked lobby's cannot be stopped)
//   3 toggle ready         (a client, or a host whose players are not all ready yet)
//   4 start now            (the host alone in the match)
// and what a press of the button does in each state (OnPress).
//
// Main thread.

#include <cstdint>
#include <functional>

namespace Net
{
class MatchInfo;
class MatchInterface;
}  // namespace Net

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

    // ---- The start button
    enum State : int32_t
    {
        kStateStartNow = 0,
        kStateBeginCountdown = 1,
        kStateStopCountdown = 2,
        kStateToggleReady = 3,
        kStateStartAlone = 4,
    };
    // Fills the match description from the match for the game kind before a countdown
    // begins; false refuses the countdown.
    using FillDescription = std::function<bool(int32_t gameKind)>;
    // Told the button's state when it changes (or when a pending re-evaluation asks).
    using ShowState = std::function<void(int32_t state)>;
    // The match the button reads and asks (null: the network manager's), the description
    // filler and the button's display. Re-evaluates the button.
    void SetLobby(Net::MatchInterface* match, FillDescription fill, ShowState show);

    // The state from the match and the countdown now.
    int32_t ComputeState() const;
    // Takes the computed state; the display hears it when it changed or with `force`. The
    // no-countdown mark is clear exactly while a start countdown is shown.
    void Evaluate(bool force);
    // Evaluate with the pending flag (set by every match event), which it clears.
    void Reset();
    // What the press does in the state (see the class comment); the arbitrator's answer for
    // a start, 0 otherwise, and state - 4 for a state beyond 4.
    int32_t OnPress();
    // The press as in `state`, whatever the button shows (the lobby's start button presses
    // as in state 0).
    int32_t PressAs(int32_t state);
    // Stops a running countdown of a lobby that is not ranked, reopening the match to joins;
    // nothing while the no-countdown mark is set.
    void CancelCountdown();

    int32_t GetState() const { return m_state; }
    bool IsPending() const { return m_pending; }
    bool HasNoCountdownMark() const { return m_noCountdown; }

private:
    void StopUnlessRanked();
    Net::MatchInterface* Match() const;

    SetupArbitrator& m_arbitrator;
    std::function<void()> m_markAllNotReady;
    int32_t m_mode;
    bool m_ignoreHeroChanges;
    bool m_seen = false;

    Net::MatchInterface* m_match = nullptr;  // not owned; null: the network manager's
    FillDescription m_fill;
    ShowState m_show;
    int32_t m_state = kStateToggleReady;
    bool m_pending = true;
    bool m_noCountdown = true;
};
}  // namespace MatchSetupHelpers
