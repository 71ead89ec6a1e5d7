// The game session's pause and resume by mode, and the pause requests of peers.

#include <algorithm>
#include <chrono>
#include <vector>

#include "engine/base/utf.h"
#include "engine/debug/fatal.h"
#include "engine/debug/trace.h"
#include "engine/platform/input.h"
#include "game/game/src/gameobj/gameobj.h"
#include "game/game/src/gameobj/gameobjdata.h"
#include "game/game/src/gameobj/network/programmatch.h"
#include "shared/network/internal/interfaces/match/matchinternal.h"

namespace
{
constexpr uint32_t kMenuOnlyTypes = 0x510;   // multiplayer skirmish and free-for-all
// Adds the single bit 0x040 to the mask above, so whatever matches the first mask matches this one
// too.
constexpr uint32_t kNeverStopTypes = 0x550;  // ... and multiplayer survival
constexpr int64_t kPauseRateWindowSeconds = 60;
constexpr int32_t kPauseScriptError = 3;
constexpr int32_t kPauseOverlay = 6;
// The HUD lines of the pauses: "paused", the script's error, the computer player's error.
constexpr const char* kLinePaused = "1750";
constexpr const char* kLineScriptError = "1754";
constexpr const char* kLineAIError = "1757";
constexpr uint32_t kTitleScriptError = 1754;
constexpr uint32_t kTitleAIError = 1757;

int64_t NowSeconds()
{
    // The steady clock ignores changes to the system time; only differences between two readings
    // mean anything.
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A refused join: every member of the match whose station holds no slot of the match (a peer
// that asked to join and is not yet in the game) is removed from the match.
void RemoveMembersNotInTheGame(const GameInfo& info)
{
    const ProgramMatch match = ProgramMatch::Get();
    std::vector<Net::MatchPlayerInfo> members;
    // Without a match or a member list nobody is removed.
    if (match.GetMatch() == nullptr || !match.GetMatch()->GetMembers(members))
    {
        return;
    }
    // Stations are gathered first and listed once each, so a station with several members is
    // kicked a single time.
    std::vector<uint64_t> joining;
    for (const Net::MatchPlayerInfo& member : members)
    {
        // The local station is excluded even if it holds no slot.
        if (member.stationID != match.GetLocalStation() &&
            info.FindPlayerByAddress(member.stationID) == nullptr &&
            std::find(joining.begin(), joining.end(), member.stationID) == joining.end())
        {
            joining.push_back(member.stationID);
        }
    }
    for (const uint64_t station : joining)
    {
        // A failed removal is only logged, and the remaining stations are still tried.
        if (!match.KickStation(station, 0, "GameObj::SimSafeOnApproveCoopJoin"))
        {
            dbTracef("GAME -- The match service did not remove the joining station %llu",
                     static_cast<unsigned long long>(station));
        }
    }
}
}  // namespace

// Only requests a pause: it records the mode and requester and sets the pending flag, and DoPause
// later makes it effective. Multiplayer types that must not stop get the pause menu instead and
// leave before anything becomes pending. Callers in this document pass station 0 for a request
// that did not come from a peer.
void GameObj::Pause(int32_t mode, bool pauseMusic, uint64_t station)
{
    Data& d = *m_data;
    // A second request before DoPause has run is dropped, so the first one's mode and requester
    // stay intact.
    if (d.pauseModePending)
    {
        return;
    }
    const GameInfo& info = Info();
    const uint32_t type = info.GetGameType();
    // A replay skips the multiplayer rules below and can really be paused.
    if (type != GT_PLAYBACK)
    {
        if ((type & kMenuOnlyTypes) != 0)
        {
            const int32_t observer = info.GetLocalObserverIndex();
            const bool referee =
                observer >= 0 && info.GetPlayer(static_cast<size_t>(observer)).referee;
            // A local request just opens the menu. A referee's request with a non-zero mode, or
            // one from a station, falls through to the toggle below, since 0x550 holds every bit
            // of 0x510; neither reaches the real pause.
            if (station == 0 && !(referee && mode != 0))
            {
                d.pauseMode = mode;
                d.pauseMenuShown = true;
                // The second argument enables the menu's resume choice, which is off once a sync
                // error was seen.
                d.gameUI->SetPauseMenuVisible(true, !IsSyncErrorSeen());
                return;
            }
        }
        // Here the menu toggles: a second request closes what the first one opened, and the
        // simulation is not paused.
        if ((type & kNeverStopTypes) != 0)
        {
            d.pauseMenuShown = !d.pauseMenuShown;
            d.gameUI->SetPauseMenuVisible(d.pauseMenuShown, !IsSyncErrorSeen());
            return;
        }
    }
    // A pause already in effect keeps its mode; it has to be lifted before another mode can be
    // set.
    if (d.paused)
    {
        return;
    }
    d.pauseModePending = true;
    d.pauseRequester = station;
    d.pauseMusic = pauseMusic;
    d.pauseMode = mode;
    dbTracef("GameObj::Pause - m_PausePending is now true. m_PauseMode[%d]",
             static_cast<int>(mode));
    // The "paused" line needs the match's visuals, so it is skipped until they have started.
    if ((mode == 1 || mode == 6) && d.host != nullptr && d.gameVisStarted)
    {
        d.host->ShowMessage(kLinePaused);
        d.gameUI->ShowHudLine(kLinePaused);
    }
    // Modes 0 and 4 open the pause menu; a script error (3), a join request (5) or the overlay (6)
    // pauses without it.
    if (mode == 0 || mode == 4)
    {
        d.pauseMenuShown = true;
        d.gameUI->SetPauseMenuVisible(true, !IsSyncErrorSeen());
    }
}

// Second half of a pause: turns the pending request into the effective state and tells the
// controller which station asked. The requester is copied before it is cleared, so the next pause
// starts without a leftover station.
void GameObj::DoPause()
{
    Data& d = *m_data;
    dbTracef("GameObj::Pause - paused. m_PauseMode[%d]", static_cast<int>(d.pauseMode));
    d.paused = true;
    d.pauseModePending = false;
    const uint64_t requester = d.pauseRequester;
    d.pauseRequester = 0;
    if (d.controller != nullptr)
    {
        d.controller->Pause(true, requester);
    }
}

// Lifts the pause if the given mode is allowed to, then clears the pause and error lines and
// closes the menu. It also serves matches where only the menu was shown and nothing was ever
// paused.
void GameObj::UnPause(int32_t mode, uint64_t station)
{
    Data& d = *m_data;
    if (d.loadState != LOAD_None)
    {
        return;
    }
    dbTracef("GameObj::UnPause - mode[%d], m_Paused[%d], m_PausePending[%d], m_PauseMode[%d]",
             static_cast<int>(mode), static_cast<int>(d.paused),
             static_cast<int>(d.pauseModePending), static_cast<int>(d.pauseMode));
    // A resume that arrives before DoPause is dropped, not queued. A caller whose resume must
    // count has to wait, as ApplyCoopJoinAnswer does.
    if (d.pauseModePending)
    {
        return;
    }
    // Cleared ahead of the mode checks, so even a refused resume resets it.
    d.kickCandidate = -1;
    if (d.paused)
    {
        // Modes 4 (a peer's pause) and 5 (a join request) yield only to their own mode, and mode 0
        // does not yield to mode 1. With pauseMode 5, UnPause(0) returns here and UnPause(5) goes
        // on; a script error's mode 3 can be lifted by any mode.
        const bool ownModeOnly = (d.pauseMode == 5 || d.pauseMode == 4) && mode != d.pauseMode;
        if (ownModeOnly || (d.pauseMode == 0 && mode == 1))
        {
            return;
        }
        d.paused = false;
        if (d.controller != nullptr)
        {
            d.controller->Pause(false, station);
        }
        if (mode == kPauseOverlay && d.gameVisStarted && d.host != nullptr)
        {
            d.host->HideMessage(kLinePaused);
            d.gameUI->HideHudLine(kLinePaused);
        }
    }
    if (d.paused)
    {
        return;
    }
    // Without started visuals there are no lines to hide, but the error flags below are still
    // cleared.
    GameObjHost* ui = d.gameVisStarted ? d.host : nullptr;
    // After a sync error the line stays up.
    if (d.pauseMode == 1 && !IsSyncErrorSeen() && ui != nullptr)
    {
        ui->HideMessage(kLinePaused);
        d.gameUI->HideHudLine(kLinePaused);
    }
    // Only the shown flag is reset; a message box still pending is raised by ShowPendingErrors
    // regardless of this resume.
    if (d.veskErrorShown)
    {
        d.veskErrorShown = false;
        if (ui != nullptr)
        {
            ui->HideMessage(kLineScriptError);
        }
    }
    if (d.aiErrorShown)
    {
        d.aiErrorShown = false;
        if (ui != nullptr)
        {
            ui->HideMessage(kLineAIError);
        }
    }
    // Reached with no pause in effect as well, which is how the menu closes in the match types
    // that never stop.
    d.pauseMenuShown = false;
    d.gameUI->SetPauseMenuVisible(false, true);
}

void GameObj::OnVeskFatal(const std::string& text)
{
    Data& d = *m_data;
    dbTracef("GAME -- The scenario script reported an error: %s", text.c_str());
    // A replay goes on as its match did: the pause is no part of the recording, and a network
    // match never stopped for it.
    if (Info().GetGameType() != GT_PLAYBACK)
    {
        Pause(kPauseScriptError, true, 0);
    }
    // Set even if Pause refused the request. The shown flag lets UnPause take the line down; the
    // pending flag makes ShowPendingErrors raise the box once.
    d.veskErrorShown = true;
    d.veskErrorPending = true;
    d.veskErrorText = text;
}

// Picks the outcome of a script error: a headless match that is not a replay ends with an error
// code, while every other case pauses and reports through OnVeskFatal.
void GameObj::OnFatalScriptError(const std::string& text)
{
    Data& d = *m_data;
    if (d.host == nullptr || !d.host->IsHeadless() || Info().GetGameType() == GT_PLAYBACK)
    {
        OnVeskFatal(text);
        return;
    }
    dbTracef("GAME -- A script error ends the headless match: %s", text.c_str());
    // Stored before the check below, so GetFatalScriptErrorText returns it even when the match is
    // not running or is already quitting.
    d.veskErrorText = text;
    if (!d.running || d.quitting)
    {
        return;
    }
    // Set first so that a further script error returns above and the match is ended and reported
    // only once.
    d.quitting = true;
    SetEndCode(kEndCodeScriptError);
    ReportStats();
    d.host->RequestGameStop();
}

const std::string& GameObj::GetFatalScriptErrorText() const
{
    return m_data->veskErrorText;
}

void GameObj::ShowPendingErrors()
{
    Data& d = *m_data;
    if (d.host == nullptr || !d.gameVisStarted)
    {
        return;  // the in-game UI is not there yet: shown once it is
    }
    if (d.veskErrorPending)
    {
        if (d.host->HasSwitch("silentbugreport"))
        {
            dbFatalf("VESK error '%s' occured in automated test mode (-silentbugreport)!",
                     d.veskErrorText.c_str());
        }
        // Cleared before the box is opened, so a later call does not open it again.
        d.veskErrorPending = false;
        d.host->ShowBasicMessageBox(kTitleScriptError, d.veskErrorText);
    }
    if (d.aiErrorPending)
    {
        d.aiErrorPending = false;
        d.host->ShowBasicMessageBox(kTitleAIError, std::string());
    }
}

// Pauses a local match when the window loses focus or the overlay opens. In a network game, or
// with focus back and no overlay, it pauses nothing and only lifts a pause it marked as its own.
void GameObj::ApplyFocusRule(bool active, bool overlayShown)
{
    Data& d = *m_data;
    if ((active && !overlayShown) || IsNetworkGame())
    {
        if (d.autoPaused)
        {
            d.autoPaused = false;
            UnPause(0, 0);
        }
        return;
    }
    // Leaves an existing or pending pause alone, so the user's own pause is not marked as
    // automatic.
    if (IsPausedOrPending() || d.loadPanelShown)
    {
        return;
    }
    Pause(overlayShown ? kPauseOverlay : 0, true, 0);
    // Only a pause made while the device was lost is lifted when the focus returns; others
    // wait for the user.
    if (d.host != nullptr && d.host->IsRenderDeviceLost())
    {
        d.autoPaused = true;
    }
}

// Applies a peer's pause or resume after two checks: the match type, and a limit per station. Both
// kinds of request count towards the limit, and each refusal is counted.
void GameObj::OnMsgPauseRequest(bool paused, uint64_t station)
{
    Data& d = *m_data;
    dbTracef("GameObj::OnMsgPauseRequest - setting pause to %d", static_cast<int>(paused));
    // Only the co-operative campaign pauses for a peer; elsewhere the request would toggle
    // every machine's menu.
    if ((Info().GetGameType() & GT_MULTIPLAYER_CAMPAIGN) == 0)
    {
        ++d.refusedPauseRequests;
        return;
    }
    // A station's first request creates its empty list here.
    std::vector<int64_t>& times = d.pauseRequestTimes[station];
    const int64_t now = NowSeconds();
    // Sliding window: a request made at second 100 still counts at 159 and is dropped at 160, when
    // the difference reaches 60.
    times.erase(std::remove_if(times.begin(), times.end(),
                               [now](int64_t t) { return now - t >= kPauseRateWindowSeconds; }),
                times.end());
    if (times.size() >= static_cast<size_t>(kPauseRequestsPerMinute))
    {
        ++d.refusedPauseRequests;
        return;
    }
    // Only accepted requests are recorded, so refused ones do not prolong the wait.
    times.push_back(now);
    if (paused)
    {
        // Mode 4 opens the menu and can only be lifted by a resume of mode 4, which is what the
        // other branch sends.
        Pause(4, true, station);
    }
    else
    {
        UnPause(4, station);
    }
}

// Counts the pending stage too, so a caller does not ask for a pause that is already on its way.
bool GameObj::IsPausedOrPending() const
{
    return m_data->pauseModePending || IsPaused();
}

int32_t GameObj::GetPauseMode() const
{
    return m_data->pauseMode;
}

bool GameObj::IsPauseMenuShown() const
{
    return m_data->pauseMenuShown;
}

int32_t GameObj::GetRefusedPauseRequests() const
{
    return m_data->refusedPauseRequests;
}

// Puts back the fields only; neither the controller nor the UI is told, so it does not replace
// UnPause for a running match.
void GameObj::ResetPauseState()
{
    Data& d = *m_data;
    d.paused = false;
    d.pauseMode = 0;
    d.pauseModePending = false;
    d.pauseMusic = true;
    d.pauseRequester = 0;
    d.pauseMenuShown = false;
    d.pauseRequestTimes.clear();
    d.refusedPauseRequests = 0;
    d.coopJoinAnswer = 0;
    d.autoPaused = false;
    d.veskErrorShown = false;
    d.veskErrorPending = false;
    d.veskErrorText.clear();
    d.aiErrorShown = false;
    d.aiErrorPending = false;
    d.aiFailures = 0;
}

// The co-operative join request

namespace
{
constexpr int32_t kPauseJoinRequest = 5;
constexpr int32_t kButtonLeaveToHub = 5;
constexpr int32_t kButtonKeepPlaying = 6;
constexpr uint32_t kTextJoinTitle = 9108993;
constexpr uint32_t kTextJoinRequest = 9150145;
constexpr uint32_t kTextLeaveTitle = 550028;
constexpr uint32_t kTextLeaveToHub = 9106326;
constexpr uint32_t kTextLeaveMatch = 550027;
}  // namespace

void GameObj::ShowCoopJoinRequest(const std::u16string& name)
{
    Data& d = *m_data;
    dbTracef("GAME -- Co-operative join request from %s", base::Utf16ToUtf8(name).c_str());
    // Pause ignores a request while another pause is in effect, so that one is asked to lift
    // first.
    if (IsPausedOrPending())
    {
        d.kickCandidate = -1;
        UnPause(0, 0);
    }
    // The box needs the cursor; it is hidden again once the request is answered.
    d.coopJoinCursorShown = !Plat::Input::IsCursorVisible();
    if (d.coopJoinCursorShown)
    {
        Plat::Input::ShowCursor(true);
    }
    Pause(kPauseJoinRequest, true, 0);
    if (d.host == nullptr)
    {
        // With no host nobody can answer; "keep playing" is stored and takes the same route
        // through ApplyCoopJoinAnswer.
        d.coopJoinAnswer = kButtonKeepPlaying;
        return;
    }
    // The answer is applied by the session's frame once it is given.
    d.host->AskMessageBoxLater(kTextJoinTitle, kTextJoinRequest, kButtonLeaveToHub,
                               kButtonKeepPlaying,
                               [this](int32_t answer) { m_data->coopJoinAnswer = answer; });
}

void GameObj::ApplyCoopJoinAnswer()
{
    Data& d = *m_data;
    // The answer waits until the request's pause took effect, so its resume can lift it.
    if (d.coopJoinAnswer == 0 || d.pauseModePending)
    {
        return;
    }
    SimSafeCall(
        [](void* self)
        {
            GameObj& session = *static_cast<GameObj*>(self);
            const int32_t answer = session.m_data->coopJoinAnswer;
            // Back to zero, meaning no answer, so one answer is applied once.
            session.m_data->coopJoinAnswer = 0;
            session.SimSafeOnApproveCoopJoin(answer);
        },
        this);
}

void GameObj::SimSafeOnApproveCoopJoin(int32_t answer)
{
    dbTracef("GAME -- The co-operative join request was answered %d", static_cast<int>(answer));
    if (m_data->coopJoinCursorShown)
    {
        m_data->coopJoinCursorShown = false;
        Plat::Input::ShowCursor(false);
    }
    // The box's leave button is 5, but OnLeaveToHub accepts only 1, hence the fixed argument. The
    // pause is not lifted on this path.
    if (answer == kButtonLeaveToHub)
    {
        OnLeaveToHub(1);
        return;
    }
    // Staying in the match refuses the join: the waiting stations are removed, then the request's
    // own mode lifts its pause.
    RemoveMembersNotInTheGame(Info());
    UnPause(kPauseJoinRequest, 0);
}

void GameObj::LeaveToHub(bool confirm)
{
    Data& d = *m_data;
    if (!d.running)
    {
        return;
    }
    dbTracef("GameObj::LeaveToHub");
    // Shared by the box and the direct path. It runs when the answer comes, possibly long after
    // this method returned, and parks the answer in the session data for the callback that
    // captures nothing.
    auto proceed = [this](int32_t answer)
    {
        m_data->leaveAnswer = answer;
        SimSafeCall(
            [](void* self)
            {
                GameObj& session = *static_cast<GameObj*>(self);
                session.OnLeaveToHub(session.m_data->leaveAnswer);
            },
            this);
    };
    if (confirm && d.host != nullptr)
    {
        // The usual question while the match holds (or there is none); the warning once the
        // match broke.
        const ProgramMatch match = ProgramMatch::Get();
        const bool holding = !IsNetworkGame() || match.IsConnected();
        // The buttons return 1 and 2, and OnLeaveToHub goes on only for 1.
        d.host->AskMessageBoxLater(kTextLeaveTitle, holding ? kTextLeaveToHub : kTextLeaveMatch, 1,
                                   2, proceed);
        return;
    }
    // Without a question, or without a host to ask it, leaving counts as confirmed.
    proceed(1);
}

void GameObj::OnLeaveToHub(int32_t answer)
{
    Data& d = *m_data;
    if (answer != 1)
    {
        return;
    }
    d.quitting = true;
    // The end code is set before the statistics are reported and the host is asked to stop, the
    // same order as in OnFatalScriptError.
    SetEndCode(kEndCodeAbort);
    ReportStats();
    if (d.host != nullptr)
    {
        d.host->RequestStopToHub();
    }
}
