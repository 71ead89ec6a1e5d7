#pragma once

// The lobby's watcher of the start countdown: a peer joining or leaving, a changed slot list
// or option set stops the host's countdown (and marks every player not ready), and a host
// whose players all became ready starts at once. A ranked lobby keeps its countdown running:
// its slots are fixed by the match making.
//
// It also drives the lobby's two buttons, button 0 (start or ready) and button 1 (cancel the
// countdown), through a text and an enabled-state delegate, and keeps what a press of button
// 0 does, computed by Refresh:
//   0 start now            (the host, every player ready)
//   1 begin the countdown  (the host, players not all ready)
//   2 stop the countdown   (the host, a countdown runs and every player is ready)
//   3 toggle ready         (a client)
//   4 start now            (the host alone in the match)
//
// Main thread.

#include <cstdint>
#include <functional>
#include <string_view>

namespace Net
{
class MatchInfo;
class MatchInterface;
class MatchPlayerInfo;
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

    // ---- The buttons
    enum State : int32_t
    {
        kStateStartNow = 0,
        kStateBeginCountdown = 1,
        kStateStopCountdown = 2,
        kStateToggleReady = 3,
        kStateStartAlone = 4,
    };
    enum Button : int32_t
    {
        kStartButton = 0,
        kCancelButton = 1,
    };
    // The captions (localised strings 555020 to 555024, 559092, 559112 to 559116).
    static constexpr uint32_t kReadyText = 555020;
    static constexpr uint32_t kNotReadyText = 555021;
    static constexpr uint32_t kBeginCountdownText = 555022;
    static constexpr uint32_t kCountdownText = 555023;  // %1%: the seconds left
    static constexpr uint32_t kStartNowText = 555024;
    static constexpr uint32_t kStartAloneText = 559092;
    static constexpr uint32_t kStartAloneTip = 559112;
    static constexpr uint32_t kBeginCountdownTip = 559113;
    static constexpr uint32_t kStartNowTip = 559114;
    static constexpr uint32_t kReadyTip = 559115;
    static constexpr uint32_t kCountdownTip = 559116;

    // Fills the match description from the match for the game kind before a countdown
    // begins; false refuses the countdown.
    using FillDescription = std::function<bool(int32_t gameKind)>;
    // A button's caption and tooltip, and whether it can be pressed.
    using ButtonText =
        std::function<void(int32_t button, std::u16string_view text, std::u16string_view tooltip)>;
    using ButtonState = std::function<void(int32_t button, bool enabled)>;
    // The match the buttons read and ask (null: the network manager's), the description
    // filler and the buttons' display. Refreshes the buttons, validating the set-up.
    void SetLobby(Net::MatchInterface* match, FillDescription fill, ButtonText text,
                  ButtonState state);

    // Recomputes the state, the captions and the enabled states from the match and the
    // countdown; with `recompute` the host validates the set-up again (whether the match can
    // start). Nothing but both buttons disabled while the start is launching.
    void Refresh(bool recompute);
    // Refresh with the pending flag (set by every match event), which it clears.
    void Reset();
    // What a press of button 0 does in the state (see the class comment); the arbitrator's
    // answer for a start, 0 otherwise, and state - 4 for a state beyond 4.
    int32_t OnPress();
    // The press as in `state`, whatever the button shows (the lobby's start button presses
    // as in state 0).
    int32_t PressAs(int32_t state);
    // The cancel button: stops the running countdown of a lobby that is not ranked, reopening
    // the match to joins; nothing while the cancel button is free (no countdown shown).
    void OnCancel();

    int32_t GetState() const { return m_state; }
    bool IsPending() const { return m_pending; }
    bool IsCancelButtonFree() const { return m_cancelButtonFree; }
    bool CanStart() const { return m_canStart; }

private:
    void StopUnlessRanked();
    Net::MatchInterface* Match() const;
    // The local user's player record in the match; false without one.
    bool GetLocalPlayer(const Net::MatchInterface& match, Net::MatchPlayerInfo& out) const;
    void SetText(int32_t button, uint32_t text, uint32_t tooltip) const;
    void SetText(int32_t button, std::u16string_view text, uint32_t tooltip) const;
    void Enable(int32_t button, bool enabled) const;

    SetupArbitrator& m_arbitrator;
    std::function<void()> m_markAllNotReady;
    int32_t m_mode;
    bool m_ignoreHeroChanges;
    bool m_seen = false;

    Net::MatchInterface* m_match = nullptr;  // not owned; null: the network manager's
    FillDescription m_fill;
    ButtonText m_text;
    ButtonState m_enable;
    int32_t m_state;
    bool m_pending = true;
    bool m_cancelButtonFree = true;  // no countdown shown: the cancel button does nothing
    bool m_canStart = false;         // the host's last validation of the set-up
};
}  // namespace MatchSetupHelpers
