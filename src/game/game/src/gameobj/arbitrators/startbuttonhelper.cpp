/*
 * Turns match events and button presses into calls on the start countdown, and shows the outcome
 * on two buttons. OnMatchEvent stops the countdown or starts the match at once, and raises a
 * pending flag that the next Reset consumes. Refresh reads the match and the countdown, sets
 * captions and enabled states, and stores in m_state what a press will do. OnPress acts on that
 * stored value, so a press follows the last Refresh, not the live match. SetLobby supplies the
 * delegates and runs a full Refresh.
 */
#include "game/game/src/gameobj/arbitrators/startbuttonhelper.h"

#include <utility>
#include <vector>

#include "engine/debug/trace.h"
#include "engine/localizer/localizer.h"
#include "game/game/src/app/gameinfo/gameinfobuilders.h"
#include "game/game/src/gameobj/arbitrators/setuparbitrator.h"
#include "shared/network/internal/interfaces/matchinfo.h"
#include "shared/network/internal/interfaces/matchinterface.h"
#include "shared/network/internal/interfaces/networkmanager.h"

namespace MatchSetupHelpers
{
// The mode is taken from the arbitrator once, here, and does not follow a later change of host.
// The state is a starting value that Refresh replaces once it has a match.
StartButtonHelper::StartButtonHelper(SetupArbitrator& arbitrator,
                                     std::function<void()> markAllNotReady, bool ignoreHeroChanges)
    : m_arbitrator(arbitrator),
      m_markAllNotReady(std::move(markAllNotReady)),
      m_mode(arbitrator.IsHosting() ? kModeHosting : kModeJoined),
      m_ignoreHeroChanges(ignoreHeroChanges),
      m_state(arbitrator.IsHosting() ? kStateStartAlone : kStateBeginCountdown)
{
}

void StartButtonHelper::StopUnlessRanked()
{
    if (m_arbitrator.IsHosting() && m_arbitrator.IsCountingDown() &&
        m_arbitrator.GetSetupKind() != SetupArbitrator::kRanked)
    {
        dbTracef("StartButtonHelper - the lobby changed; the countdown stops");
        m_arbitrator.StopCountdown(false);
    }
}

void StartButtonHelper::OnMatchEvent(int32_t kind, const Net::MatchInfo* before,
                                     const Net::MatchInfo* after)
{
    // Set for every kind, even those the switch ignores, so that the next Reset asks the host to
    // validate the set-up again.
    m_pending = true;
    const bool ranked = m_arbitrator.GetSetupKind() == SetupArbitrator::kRanked;
    switch (kind)
    {
        case kPeerJoined:
        case kPeerLeft:
            m_seen = true;
            StopUnlessRanked();
            break;
        case kMatchChanged:
            if (before != nullptr && after != nullptr &&
                RecordsDiffer(*before, *after, m_ignoreHeroChanges, ranked))
            {
                // A ranked lobby withdraws readiness here too; only the stop below is skipped for
                // it.
                if (m_markAllNotReady)
                {
                    m_markAllNotReady();
                }
                StopUnlessRanked();
            }
            break;
        case kReadyChanged:
            // AllPlayersReady holds only on the host, so a client never starts from here. Without
            // the countdown test, the last player becoming ready would launch a match whose
            // countdown nobody had begun.
            if (!ranked && m_arbitrator.AllPlayersReady(true) && m_arbitrator.IsCountingDown())
            {
                m_arbitrator.StartNow();
            }
            break;
        default:
            break;
    }
}

bool StartButtonHelper::RecordsDiffer(const Net::MatchInfo& before, const Net::MatchInfo& after,
                                      bool ignoreHeroChanges, bool ranked)
{
    // Equal sizes let the loop index both lists with one counter.
    if (before.slots.size() != after.slots.size())
    {
        return true;
    }
    for (size_t i = 0; i < before.slots.size(); ++i)
    {
        const Net::MatchSlotInfo& a = before.slots[i];
        const Net::MatchSlotInfo& b = after.slots[i];
        // Slots are compared by position, so two users trading places count as a change. The ready
        // flag is left out, so toggling it does not make everyone confirm again. If only factionID
        // goes from 2 to 3, the result is true, or false with ignoreHeroChanges.
        if (a.status != b.status || a.userID != b.userID || a.name != b.name ||
            a.teamID != b.teamID || a.raceStat1 != b.raceStat1 ||
            (!ignoreHeroChanges && a.factionID != b.factionID) || (!ranked && a.raceID != b.raceID))
        {
            return true;
        }
    }
    const Net::MatchOptions optionsBefore = Net::MatchOptions::Of(before.options);
    const Net::MatchOptions optionsAfter = Net::MatchOptions::Of(after.options);
    return optionsBefore.winConditionIndex != optionsAfter.winConditionIndex ||
           optionsBefore.options != optionsAfter.options || before.mapName != after.mapName;
}

// ---- The buttons ---------------------------------------------------------------------------

namespace
{
// The survival set-up validates its own way; every other game kind as a custom match.
constexpr int32_t kSurvivalKind = 3;
}  // namespace

void StartButtonHelper::SetLobby(Net::MatchInterface* match, FillDescription fill, ButtonText text,
                                 ButtonState state)
{
    m_match = match;
    m_fill = std::move(fill);
    m_text = std::move(text);
    m_enable = std::move(state);
    // Comes last because it calls the delegates stored just above.
    Refresh(true);
}

Net::MatchInterface* StartButtonHelper::Match() const
{
    if (m_match != nullptr)
    {
        return m_match;
    }
    // Looked up on each call and not stored, so a network manager that appears later is picked up.
    Net::NetworkManager* network = Net::NetworkManager::Get();
    return network != nullptr ? network->GetMatchInterface() : nullptr;
}

bool StartButtonHelper::GetLocalPlayer(const Net::MatchInterface& match,
                                       Net::MatchPlayerInfo& out) const
{
    // The user id comes from the network manager even when SetLobby gave the match. Use `out` only
    // when this returns true.
    Net::NetworkManager* network = Net::NetworkManager::Get();
    const Net::UserService* users = network != nullptr ? network->GetUserService() : nullptr;
    return users != nullptr && match.GetPlayer(users->GetLocalUserID(), out);
}

void StartButtonHelper::SetText(int32_t button, std::u16string_view text, uint32_t tooltip) const
{
    if (m_text)
    {
        // The tip lives only until the delegate returns, so a delegate that keeps the text should
        // copy it.
        const LocString tip = Localizer::GetString(tooltip);
        m_text(button, text, tip.GetText());
    }
}

void StartButtonHelper::SetText(int32_t button, uint32_t text, uint32_t tooltip) const
{
    const LocString caption = Localizer::GetString(text);
    SetText(button, caption.GetText(), tooltip);
}

void StartButtonHelper::Enable(int32_t button, bool enabled) const
{
    if (m_enable)
    {
        m_enable(button, enabled);
    }
}

void StartButtonHelper::Refresh(bool recompute)
{
    // Tested before the match, so a launching start locks both buttons even when there is no
    // match. Captions and m_state stay as they were.
    if (m_arbitrator.IsStarted())
    {
        Enable(kCancelButton, false);
        Enable(kStartButton, false);
        return;
    }
    Net::MatchInterface* match = Match();
    if (match == nullptr)
    {
        return;
    }
    const int32_t countdown = m_arbitrator.GetCountdown().countdown;
    LocString countdownText;
    // A countdown of 0 is still shown; only a negative value means that none runs.
    if (countdown >= 0)
    {
        Localizer::FormatText(countdownText, kCountdownText, countdown);
    }
    if (match->IsHost())
    {
        // Without `recompute` the last result in m_canStart is used, so redrawing the countdown
        // does not validate again.
        if (recompute)
        {
            m_canStart = m_arbitrator.GetSetupKind() == kSurvivalKind ? ValidateBastionMatchSetup(0)
                                                                      : ValidateMatchSetup(0);
        }
        Enable(kStartButton, m_canStart);
        Enable(kCancelButton, m_canStart);
        // The lone host is tested first: AllPlayersReady needs at least two peers, so it would end
        // up in the begin-countdown state.
        if (match->GetPlayerCount() == 1)
        {
            SetText(kStartButton, kStartAloneText, kStartAloneTip);
            m_state = kStateStartAlone;
        }
        else if (m_arbitrator.AllPlayersReady(true))
        {
            SetText(kStartButton, kStartNowText, kStartNowTip);
            m_state = kStateStartNow;
        }
        else
        {
            SetText(kStartButton, kBeginCountdownText, kBeginCountdownTip);
            m_state = kStateBeginCountdown;
        }
        Enable(kCancelButton, false);
        m_cancelButtonFree = true;
        if (countdown >= 0)
        {
            // A running countdown can be cancelled; it can be stopped by button 0 only once
            // every player is ready, else that button waits.
            SetText(kCancelButton, countdownText.GetText(), kCountdownTip);
            Enable(kStartButton, m_canStart);
            Enable(kCancelButton, true);
            // With the countdown at 7 and one of two players not ready, the state stays 1 and
            // button 0 is disabled. Once both are ready, state 0 becomes 2 and the same button
            // stops the countdown.
            if (m_state != kStateStartNow)
            {
                Enable(kStartButton, false);
            }
            else
            {
                m_state = kStateStopCountdown;
            }
            m_cancelButtonFree = false;
        }
        return;
    }
    Enable(kStartButton, true);
    Enable(kCancelButton, true);
    if (countdown < 0)
    {
        Enable(kCancelButton, false);
        m_cancelButtonFree = true;
    }
    else
    {
        SetText(kCancelButton, countdownText.GetText(), kCountdownTip);
        m_cancelButtonFree = false;
    }
    Net::MatchPlayerInfo player;
    // A missing player record counts as not ready.
    const bool ready = GetLocalPlayer(*match, player) && player.slot.isReady;
    SetText(kStartButton, ready ? kNotReadyText : kReadyText, kReadyTip);
    m_state = kStateToggleReady;
}

void StartButtonHelper::Reset()
{
    Refresh(m_pending);
    m_pending = false;
}

int32_t StartButtonHelper::OnPress()
{
    return PressAs(m_state);
}

int32_t StartButtonHelper::PressAs(int32_t state)
{
    const bool ranked = m_arbitrator.GetSetupKind() == SetupArbitrator::kRanked;
    switch (state)
    {
        case kStateStartNow:
        case kStateStartAlone:
            // Passing true keeps the match closed to joins while the start goes out. A ranked
            // countdown is left running.
            if (!ranked && m_arbitrator.IsCountingDown())
            {
                m_arbitrator.StopCountdown(true);
            }
            return m_arbitrator.SendStartMessage() ? 1 : 0;
        case kStateBeginCountdown:
            // The host test comes first, so a client never runs the filler. With no filler set,
            // the countdown may begin.
            if (m_arbitrator.IsHosting() && (!m_fill || m_fill(m_arbitrator.GetSetupKind())))
            {
                m_arbitrator.StartCountdown();
                Refresh(false);
            }
            return 0;
        case kStateStopCountdown:
            if (!ranked)
            {
                m_arbitrator.StopCountdown(false);
                Refresh(false);
            }
            return 0;
        case kStateToggleReady:
        {
            Net::MatchInterface* match = Match();
            Net::MatchPlayerInfo player;
            if (match != nullptr && GetLocalPlayer(*match, player))
            {
                // Asks for the opposite of the recorded flag; the caption changes at a later
                // Refresh.
                match->SetPlayerReady(player.userID, !player.slot.isReady);
            }
            return 0;
        }
        default:
            // State 6 returns 2, for example.
            return state - 4;
    }
}

void StartButtonHelper::OnCancel()
{
    // The flag dates from the last Refresh, on host and client alike.
    if (m_cancelButtonFree || m_arbitrator.GetSetupKind() == SetupArbitrator::kRanked)
    {
        return;
    }
    m_arbitrator.StopCountdown(false);
    Refresh(false);
}
}  // namespace MatchSetupHelpers
