// The game session's end of a match: the end code, set once, and the ways a network match is
// left.

#include "engine/corvane/player.h"
#include "engine/debug/trace.h"
#include "game/game/src/gameobj/gameobj.h"
#include "game/game/src/gameobj/gameobjdata.h"
#include "game/game/src/gameobj/gameui.h"
#include "game/game/src/gameobj/messages/modmessage.h"
#include "game/game/src/gameobj/network/programmatch.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "shared/network/internal/interfaces/matchplayerinfo.h"

// Holds the end code in the host and lets the first one stand: a code is accepted while the match
// is running and refused afterwards, so the ways out below can each set theirs without checking
// who came first. Leaving and quitting share one path: a question, the answer parked in the
// session data, then a SimSafeCall to a handler that sets the code, settles the local player and
// reports statistics. ResumeEndCode is the way back to a running match, used when a lost account
// does not have to end it.
bool GameObj::SetEndCode(int32_t code)
{
    Data& d = *m_data;
    if (d.host == nullptr)
    {
        return false;
    }
    const int32_t current = d.host->GetEndCode();
    // If OnLeaveMatch has set kEndCodeAbort, a later OnGameOver gets false here and the match
    // stays aborted.
    if (current != kEndCodeRunning)
    {
        dbTracef("GAME -- End code %d kept; %d not set", static_cast<int>(current),
                 static_cast<int>(code));
        return false;
    }
    d.host->SetEndCode(code);
    return true;
}

namespace
{
// A campaign mission that ended: the campaign stops following the match and records its end
// (its result is settled in the campaign hub), and the session stops to the hub.
void EndCampaignMission(uint32_t gameType, GameObjHost* host)
{
    if ((gameType & GameInfo::kCampaignTypes) == 0)
    {
        return;
    }
    // The campaign hears of the end before the stop to the hub is requested.
    if (CampaignManager* campaign = CampaignManager::Instance())
    {
        campaign->OnMissionOver();
    }
    if (host != nullptr)
    {
        host->RequestStopToHub();
    }
}
}  // namespace

// Writes to the host directly, because SetEndCode would refuse: the code is no longer
// kEndCodeRunning when this is needed.
void GameObj::ResumeEndCode()
{
    if (m_data->host != nullptr)
    {
        m_data->host->SetEndCode(kEndCodeRunning);
    }
}

// Without a host the match reads as running, although SetEndCode then fails. A check for
// kEndCodeRunning therefore passes again on later calls.
int32_t GameObj::GetEndCode() const
{
    return m_data->host != nullptr ? m_data->host->GetEndCode() : kEndCodeRunning;
}

void GameObj::ShutdownSessionVotedOut()
{
    Data& d = *m_data;
    if (d.votedOut)
    {
        return;  // the vote seen here and the kick notice both end the match once
    }
    d.votedOut = true;
    dbTracef("GameObj::ShutdownSessionVotedOut");
    if (d.host != nullptr)
    {
        d.host->ShowMessage("559083");
    }
    d.quitting = true;
    SetEndCode(kEndCodeKickedOut);
    // Announced before the stop is requested, since AnnouncePlayerLeaving sends nothing once the
    // match is not connected.
    AnnouncePlayerLeaving(kLeaveVotedOut);
    ReportStats();
    SimSafeCall(
        [](void* self)
        {
            // The host is looked up when the call runs, not when it is queued, so one that has
            // gone by then is skipped.
            GameObjHost* host = static_cast<GameObj*>(self)->m_data->host;
            if (host != nullptr)
            {
                host->RequestGameStop();
            }
        },
        this);
}

// Settles every army in one pass. With team 2 losing its last human and humans left on team 1
// alone, team 2 is killed with leave reason 0, which MapKillType turns into 5; team 1 wins, and a
// computer team 3 loses.
void GameObj::EndGameWithOnlyOneHumanTeam(uint32_t team, uint32_t humanTeam)
{
    Data& d = *m_data;
    // The stand-in match service keeps no disconnection reason: the match ended in play.
    dbTracef("GameObj::EndGameWithOnlyOneHumanTeam - match disconnection reason [%d].", 2);
    SetEndCode(kEndCodeGameOver);
    const GameInfo& info = Info();
    for (size_t i = 0; i < info.GetPlayerCount(); ++i)
    {
        const GameInfo::PlayerInfo& slot = info.GetPlayer(i);
        if (!GameInfo::FieldsArmy(slot.kind))
        {
            continue;
        }
        Player* player = d.world != nullptr
                             ? d.world->GetPlayerFromID(static_cast<uint32_t>(slot.playerId))
                             : nullptr;
        if (slot.team == team)
        {
            // In all three branches the replay entry is written next to the simulation call with
            // the same player, because the simulation calls record nothing themselves.
            RecordKill(slot.playerId, 0);
            SimKillPlayer(slot.playerId, 0);
        }
        else if (player != nullptr && !player->IsKilled() && !player->HasPlayerWon())
        {
            if (slot.team == humanTeam)
            {
                RecordWin(slot.playerId);
                SimSetPlayerWon(static_cast<uint32_t>(slot.playerId));
            }
            else
            {
                RecordLoss(slot.playerId);
                SimSetPlayerLost(static_cast<uint32_t>(slot.playerId));
            }
        }
    }
}

// The match part and the simulation part remember their success separately. If the first succeeds
// and the second fails, this returns false and the next call repeats just the second. False also
// comes back when all was reported before, so it does not by itself mean a failure.
bool GameObj::ReportStats()
{
    Data& d = *m_data;
    if (d.statsReported || d.host == nullptr)
    {
        dbTracef("ReportStats - already reported or no need to report for match %s",
                 Info().GetGuid().c_str());
        return false;
    }
    const bool match = d.matchStatsReported || d.host->ReportMatchStatistics();
    d.matchStatsReported = match;
    if (!d.simStatsReported)
    {
        d.simStatsReported = d.host->ReportSimulationStatistics();
    }
    // A failed report leaves the match unreported, so that it can be made again.
    d.statsReported = match && d.simStatsReported;
    return d.statsReported;
}

bool GameObj::IsStatsReported() const
{
    return m_data->statsReported;
}

// Stores once whether this machine hosts: -1 is unknown, 1 is host, 0 is joined. It waits for a
// connection, and stays unset if a departure or an end code is noted first, so the role is one
// seen while the match was still whole.
void GameObj::NoteHostRole()
{
    Data& d = *m_data;
    if (d.hostRole != -1 || GetEndCode() != kEndCodeRunning)
    {
        return;
    }
    {
        std::lock_guard lock(d.dropMutex);
        if (!d.droppedPeers.empty() || !d.scheduledPeers.empty() || !d.dropSchedule.empty())
        {
            return;
        }
    }
    const ProgramMatch match = ProgramMatch::Get();
    if (!match.IsConnected())
    {
        return;
    }
    d.hostRole = match.IsHost() ? 1 : 0;
    dbTracef("GameObj::NoteHostRole - this machine %s the match",
             d.hostRole == 1 ? "hosts" : "joined");
}

// False for the host and also while the role is still unknown.
bool GameObj::IsMatchJoiner() const
{
    return m_data->hostRole == 0;
}

void GameObj::AnnouncePlayerLeaving(uint32_t reason)
{
    const ProgramMatch match = ProgramMatch::Get();
    if (!match.IsConnected())
    {
        return;
    }
    Net::MatchPlayerInfo local;
    match.GetStationPlayer(match.GetLocalStation(), local);
    ModMessage message;
    // The reason travels in one byte, so leave reasons have to stay within 0 to 255.
    message.WritePlayerLeaving(
        {match.GetLocalStation(), local.userID, static_cast<uint8_t>(reason)});
    SendModMessage(message);
}

namespace
{
// This mask and the next share no bit (0x510 is 0x400, 0x100 and 0x10; 0x48 is 0x40 and 0x08), so
// the order of the two tests in OnLeaveMatch does not matter. A type in neither mask just gets the
// end code, the statistics and the stop.
constexpr uint32_t kLeaveKillTypes = 0x510;    // multiplayer skirmish and free-for-all
constexpr uint32_t kLeaveNetworkTypes = 0x48;  // multiplayer campaign and survival
constexpr uint32_t kLeaveWarningTypes = 0x74;  // skirmish and survival types
constexpr int32_t kButtonYes = 1;
constexpr int32_t kButtonNo = 2;
constexpr int32_t kButtonOk = 3;
}  // namespace

void GameObj::LeaveMatch(bool confirm)
{
    Data& d = *m_data;
    if (!d.running)
    {
        return;
    }
    dbTracef("GameObj::LeaveMatch");
    // Set while the question is still open; OnLeaveMatch takes it back if the answer is no.
    d.leaving = true;
    auto proceed = [this](int32_t answer)
    {
        m_data->leaveAnswer = answer;
        SimSafeCall(
            [](void* self) {
                static_cast<GameObj*>(self)->OnLeaveMatch(
                    static_cast<GameObj*>(self)->m_data->leaveAnswer);
            },
            this);
    };
    if (confirm && d.host != nullptr)
    {
        // The warning text is for a match still being fought. A missing world counts as not over,
        // so the warning is shown then too.
        const bool warn = (Info().GetGameType() & kLeaveWarningTypes) != 0 &&
                          (d.world == nullptr || !d.world->IsGameOver());
        d.host->AskMessageBoxLater(550028, warn ? 9100300 : 550027, kButtonYes, kButtonNo, proceed);
        return;
    }
    // Reached when no question was wanted, and also when there is no host to ask: leaving then
    // goes ahead as if confirmed.
    proceed(kButtonYes);
}

void GameObj::OnLeaveMatch(int32_t answer)
{
    Data& d = *m_data;
    if (answer != kButtonYes && answer != kButtonOk)
    {
        d.leaving = false;
        return;
    }
    d.quitting = true;
    // If the match has already ended, nobody is killed and nothing is announced; the statistics
    // and the stop still follow.
    if (GetEndCode() == kEndCodeRunning)
    {
        SetEndCode(kEndCodeAbort);
        const uint32_t type = Info().GetGameType();
        if ((type & kLeaveKillTypes) != 0)
        {
            KillLocalPlayerForLeave();
        }
        else if ((type & kLeaveNetworkTypes) != 0)
        {
            // The announcement needs the connection, so it goes before LeaveNetworkMatch.
            AnnouncePlayerLeaving(1);
            LeaveNetworkMatch();
        }
    }
    ReportStats();
    if (d.host != nullptr)
    {
        d.host->RequestGameStop();
    }
}

// Follows the same path as LeaveMatch but does not set leaving, so a refused question has nothing
// to undo.
void GameObj::QuitGame(bool confirm)
{
    Data& d = *m_data;
    if (!d.running)
    {
        return;
    }
    dbTracef("GameObj::QuitGame");
    auto proceed = [this](int32_t answer)
    {
        m_data->quitAnswer = answer;
        SimSafeCall(
            [](void* self) {
                static_cast<GameObj*>(self)->OnQuitFinal(
                    static_cast<GameObj*>(self)->m_data->quitAnswer);
            },
            this);
    };
    if (confirm && d.host != nullptr)
    {
        d.host->AskMessageBoxLater(550028, 550027, kButtonYes, kButtonNo, proceed);
        return;
    }
    proceed(kButtonYes);
}

void GameObj::OnQuitFinal(int32_t answer)
{
    Data& d = *m_data;
    if (answer != kButtonYes)
    {
        return;
    }
    d.quitting = true;
    if (GetEndCode() == kEndCodeRunning)
    {
        SetEndCode(kEndCodeAbort);
        // Wider than in OnLeaveMatch, which picks by type mask: here the local player is killed in
        // any network game.
        if (IsNetworkGame())
        {
            KillLocalPlayerForLeave();
        }
    }
    ReportStats();
    dbTracef("GameObj::OnQuitFinal: shutdown requested");
}

void GameObj::KillLocalPlayerForLeave()
{
    Data& d = *m_data;
    // Id 0 stands for no local player.
    if (d.localPlayer == 0)
    {
        return;
    }
    // Not recorded: this machine leaves at this frame and its replay ends with it, while the
    // others take the player over at the drop frame the strategy fixes; a recorded kill would
    // make this machine's replay differ from theirs.
    SimKillPlayer(static_cast<int32_t>(d.localPlayer), 1);
}

// Runs when the simulation finds the match decided. The result is handed to the host and the party
// first, then come the end screen and the statistics; the campaign is last because it requests the
// stop to the hub.
void GameObj::OnGameOver()
{
    Data& d = *m_data;
    d.quitting = true;
    if (Info().GetGameType() == GT_PLAYBACK)
    {
        return;  // the replay's own end (OnReplayEnded)
    }
    SetEndCode(kEndCodeGameOver);
    // The local player won when the world's game is over and it is among the winners.
    const Player* local = d.world != nullptr && d.localPlayer != 0
                              ? d.world->GetPlayerFromID(d.localPlayer)
                              : nullptr;
    // The world has to be over as well: a player marked as winner while the game goes on does not
    // count as having won.
    const bool won =
        d.world != nullptr && d.world->IsGameOver() && local != nullptr && local->HasPlayerWon();
    dbTracef("GAME -- Game over: the local player %s", won ? "won" : "did not win");
    if (d.host != nullptr)
    {
        d.host->SetExitWon(won);
    }
    // The party's progression takes the result; a party goes back to its screen after the
    // countdown (the survival debrief has its own).
    if (d.host != nullptr)
    {
        // GetEndCode is read back instead of passing kEndCodeGameOver, since SetEndCode may have
        // kept an earlier code.
        d.host->HandPartyResult(won, GetEndCode());
    }
    if ((Info().GetGameType() & GameInfo::kBastionTypes) == 0 && HasConnectedParty())
    {
        StartPartyCountdown();
    }
    // The end screen: the in-game UI's end-of-match view, then the statistics.
    if (InGameUI* ui = d.gameUI != nullptr ? d.gameUI->GetInGameUI() : nullptr)
    {
        ui->OnGameFinished();
    }
    ReportStats();
    EndCampaignMission(Info().GetGameType(), d.host);
}

// The lobby and account events

namespace
{
constexpr uint32_t kCampaignTypes = GameInfo::kCampaignTypes;
constexpr uint32_t kTextQuitTitle = 9110549;
constexpr uint32_t kTextAccountNoticeTitle = 550046;
constexpr uint32_t kTextAccountNotice = 9150149;
}  // namespace

void GameObj::LobbyUpdate()
{
    Data& d = *m_data;
    GameObjLobbyListener* lobby = d.lobbyListener.get();
    // While loading, nothing is consumed: the reason, a pending join and the notice stay with the
    // listener until loading is done.
    if (lobby == nullptr || d.loadState != LOAD_None)
    {
        return;
    }
    const int32_t reason = lobby->GetEndReason();
    switch (reason)
    {
        case GameObjLobbyListener::kEndReasonNone:
            // A join that arrives during a pause stays pending and is requested at an update after
            // the pause.
            if (lobby->IsJoinPending() && !IsPausedOrPending() && d.lobbyHost != nullptr)
            {
                d.lobbyHost->RequestCoopJoin(lobby->GetPendingJoinName());
                lobby->ClearPendingJoin();
            }
            break;
        case GameObjLobbyListener::kEndReasonLogInFailed:
        case GameObjLobbyListener::kEndReasonSignedOutFlagged:
        case GameObjLobbyListener::kEndReasonAccountLost:
        case GameObjLobbyListener::kEndReasonSignedOut:
            return;  // GameQuitForSteamInternal
        default:
            // Once: the stop request is made a single time.
            if (!d.quitting)
            {
                dbTracef("GameObj::LobbyUpdate - the match ends, endReason[%d]",
                         static_cast<int>(reason));
                d.quitting = true;
                // The lobby's reason itself becomes the end code. The quitting test above keeps
                // this from being repeated at the next update, because the reason stays set in the
                // listener.
                SetEndCode(reason);
                ReportStats();
                if (d.host != nullptr)
                {
                    d.host->RequestGameStop();
                }
            }
            break;
    }
    if (lobby->HasAccountNotice())
    {
        // Cleared before the box is opened, so the same notice is not raised again by a later
        // update.
        lobby->ClearAccountNotice();
        if (d.host != nullptr)
        {
            d.host->AskMessageBox(kTextAccountNoticeTitle, kTextAccountNotice, kButtonOk, 0);
        }
    }
}

// Matches between program instances connect directly, never through an online service, so
// every network match is a local-network one.
bool GameObj::IsLocalNetworkGame() const
{
    return IsNetworkGame();
}

void GameObj::GameQuitForSteamInternal()
{
    Data& d = *m_data;
    // Works from the session's own endReason, not the listener's; both have to be reset once the
    // reason is dealt with.
    const int32_t reason = d.endReason;
    dbTracef("GameObj::GameQuitForSteamInternal - endReason[%d]", static_cast<int>(reason));
    const uint32_t type = Info().GetGameType();
    const bool campaign = (type & kCampaignTypes) != 0;
    uint32_t text = 0;
    switch (reason)
    {
        case GameObjLobbyListener::kEndReasonLogInFailed:
            text = campaign ? 9150582 : 9148557;
            break;
        case GameObjLobbyListener::kEndReasonSignedOutFlagged:
            // Signed out for good: the program quits at once.
            if (d.host != nullptr)
            {
                d.host->ShowMessage("9148558");
                d.host->QuitProgram(0);
            }
            // This case returns ahead of the local-network test below, so it ends network matches
            // too, and it sets no end code and reports no statistics.
            d.quitting = true;
            d.endReason = kEndReasonNone;
            return;
        case GameObjLobbyListener::kEndReasonAccountLost:
            // The bastion test comes first, so a type that also carries a campaign bit would get
            // the bastion text.
            text = (type & GT_MULTIPLAYER_BASTION) != 0 ? kTextQuitTitle
                   : campaign                           ? 9150582
                                                        : 9148559;
            break;
        case GameObjLobbyListener::kEndReasonSignedOut:
            text = 9148560;
            break;
        default:
            return;  // kept, handled again at the next update
    }
    // A network match does not depend on the account, so the reason is discarded and play goes on.
    // What passes this point is therefore not a network game.
    if (IsLocalNetworkGame())
    {
        dbTracef(
            "GameObj::GameQuitForSteamInternal -- ignored endReason[%d] since it's a LAN game.",
            static_cast<int>(reason));
        if (d.lobbyListener != nullptr)
        {
            // Without this reset LobbyUpdate would meet the same reason again at each update and
            // return before its account notice.
            d.lobbyListener->SetEndReason(kEndReasonNone);
        }
        d.endReason = kEndReasonNone;
        return;
    }
    d.quitting = true;
    SetEndCode(reason);
    d.endReason = kEndReasonNone;
    ReportStats();
    // Without a host the one possible answer is assumed, so the final step still runs.
    const int32_t answer =
        d.host != nullptr ? d.host->AskMessageBox(kTextQuitTitle, text, kButtonOk, 0) : kButtonOk;
    OnQuitForSteamFinal(answer);
}

void GameObj::OnQuitForSteamFinal(int32_t answer)
{
    static_cast<void>(answer);  // the box has one button
    Data& d = *m_data;
    const uint32_t type = Info().GetGameType();
    const bool connectedCampaign =
        (type & GT_MULTIPLAYER_CAMPAIGN) != 0 && ProgramMatch::Get().IsConnected();
    if ((type & GameInfo::kSinglePlayerTypes) != 0 || connectedCampaign)
    {
        dbTracef("GameObj::OnQuitForSteamFinal - resume the game. gameType[%d]",
                 static_cast<int>(type));
        // Undoes what GameQuitForSteamInternal set before asking: the quitting flag, then the end
        // code, which would otherwise block later endings through SetEndCode. The statistics
        // already reported are not taken back.
        d.quitting = false;
        ResumeEndCode();
        if (d.lobbyListener != nullptr)
        {
            d.lobbyListener->SetEndReason(kEndReasonNone);
        }
        return;
    }
    dbTracef("GameObj::OnQuitForSteamFinal - end the game. gameType[%d]", static_cast<int>(type));
    // The network match is left before the host is asked to stop.
    LeaveNetworkMatch();
    if (d.host != nullptr)
    {
        d.host->RequestGameStop();
    }
}
