// Transitions between front end and game: the requests, the dispatcher that runs the pending
// one at the start of a frame, and each transition.
#include <memory>
#include <string>
#include <vector>

#include "engine/base/asciicase.h"
#include "engine/debug/fatal.h"
#include "engine/debug/trace.h"
#include "game/game/src/app/appconfig.h"
#include "game/game/src/app/gameapp.h"
#include "game/game/src/app/gameappdata.h"
#include "game/game/src/app/gameinfo/gameinfomodsetup.h"
#include "game/game/src/app/playbacksetup.h"
#include "game/game/src/app/stats/matchstartreport.h"
#include "game/game/src/app/teammutestatus.h"
#include "game/game/src/gameobj/arbitrators/concessionarbitrator.h"
#include "game/game/src/gameobj/arbitrators/lagarbitrator.h"
#include "game/game/src/gameobj/network/gameobjcontroller.h"
#include "game/game/src/gameobj/network/loadarbitrator.h"
#include "game/game/src/gameobj/network/programmatch.h"
#include "game/game/src/gameobj/network/sessionloadnetwork.h"
#include "game/game/src/gameobj/replay/replaylist.h"
#include "game/game/src/gameobj/sync/echosynchronization.h"
#include "game/game/src/gameobj/sync/p2pnetworksynchronization.h"
#include "game/game/src/gameobj/sync/playbacksynchronization.h"
#include "game/gameengine/savedgames.h"
#include "game/gameengine/worldmanager.h"
#include "game/gamemod/contentmanagement/bastionmanager.h"
#include "game/gamemod/contentmanagement/modachievement.h"
#include "game/gamemod/mod/modsetup.h"
#include "shared/network/core/networkmanagerinternal.h"
#include "shared/network/internal/interfaces/accountinterface.h"
#include "shared/network/internal/interfaces/match/matchinternal.h"
#include "shared/network/internal/interfaces/party/partyinternal.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"
#include "shared/network/internal/interfaces/voiceinternal.h"

namespace
{
constexpr uint32_t kPlaybackType = GT_PLAYBACK;
constexpr uint32_t kScenarioFileTypeSaved = 2;
constexpr int32_t kViewRecordedGameAchievement = 23;
}  // namespace

// Works out the voice mute of each other occupied slot afresh from the current match information,
// so it can be called again at any time. TransitionGameStart passes true once the peers are
// registered; TransitionQuitCommon and TransitionNetworkQuit pass false, which unmutes those
// slots.
void UpdateTeamMuteStatus(bool muteOpponents)
{
    Net::NetworkManager* network = Net::NetworkManager::Get();
    Net::MatchInfo info;
    // Without a network, a match interface or match information the function returns before it
    // touches the voice interface, so earlier mutes stay as they were.
    if (network == nullptr || network->GetMatchInterface() == nullptr ||
        !network->GetMatchInterface()->GetMatchInfo(info))
    {
        dbTracef("Unable to mute opposing team, could not get the MatchInfo");
        return;
    }
    // May be null. The loop below still runs then, and only the trace shows the outcome.
    Net::VoiceInterface* voice = network->GetVoiceInterface();
    // The local member: the logged-in user, or the machine's own on the local network.
    uint64_t localUser = 0;
    if (const Net::AccountInterface* account = network->GetAccountInterface();
        account == nullptr || !account->GetLocalUserID(0, localUser))
    {
        // A failed lookup must leave 0, because the search below skips user ID 0. The local slot
        // then stays null and nobody is muted.
        localUser = 0;
    }
    const Net::MatchSlotInfo* local = nullptr;
    for (const Net::MatchSlotInfo& slot : info.slots)
    {
        if (slot.userID != 0 && slot.userID == localUser)
        {
            local = &slot;
        }
    }
    for (const Net::MatchSlotInfo& slot : info.slots)
    {
        // Comparing addresses works because both loops walk info.slots by reference and the
        // container does not change in between.
        if (slot.userID == 0 || &slot == local)
        {
            continue;
        }
        const bool observer = slot.status == Net::kSlotObserver;
        bool muted = false;
        // Players hear only the players of their own team, and observers hear only observers. With
        // the local player on team 1, a player of team 1 stays audible, while an observer carrying
        // team 1 and a player of team 2 are both muted. With a local observer the team numbers
        // play no part.
        if (muteOpponents && local != nullptr)
        {
            if (local->status == Net::kSlotObserver)
            {
                muted = !observer;
            }
            else if (slot.teamID == local->teamID)
            {
                muted = observer;
            }
            else
            {
                muted = true;
            }
        }
        if (voice != nullptr)
        {
            voice->SetMuted(slot.userID, Net::VoiceInterface::kTeamMute, muted);
        }
        dbTracef(
            "UpdateTeamMuteStatus() -- %ws (slot %d, team %u; ours %d, team %d) is now %s",
            slot.name.c_str(), static_cast<int>(slot.slotIndex), static_cast<unsigned>(slot.teamID),
            local != nullptr ? static_cast<int>(local->slotIndex) : -1,
            local != nullptr ? static_cast<int>(local->teamID) : -1, muted ? "muted" : "unmuted");
    }
}

namespace
{

// The version-record mode of a game type: 0 campaign, 2 survival mode, 1 otherwise.
int32_t VersionModeOf(uint32_t gameType)
{
    // The campaign bits are tested first, so a type that also carried a survival bit would still
    // give 0.
    if ((gameType & GameInfo::kCampaignTypes) != 0)
    {
        return 0;
    }
    return (gameType & GameInfo::kBastionTypes) != 0 ? 2 : 1;
}
}  // namespace

// Requests

void GameApp::RequestGameStart()
{
    // There is a single pending slot and no queue: a later request made before the next dispatch
    // replaces this one.
    m_data->pendingTransition = TRANSITION_GameStart;
}

bool GameApp::StartPlayback(const std::string& path)
{
    // The description goes straight into the application's gameInfo, which TransitionGameStart
    // reads when the request is run. If building it fails, no transition is requested.
    if (!BuildPlaybackGameInfo(m_data->recorder.get(), path, m_data->gameInfo))
    {
        return false;
    }
    RequestGameStart();
    return true;
}

void GameApp::RequestGameStop()
{
    // The overlay is needed only when a match is being left. In other modes the request is still
    // stored, but TransitionGameStop returns without doing anything.
    if (m_data->mode == MODE_Game)
    {
        ShowLoadingOverlay();
    }
    m_data->pendingTransition = TRANSITION_GameStop;
}

void GameApp::RequestGameLoad(const ScenarioInfo& scenario)
{
    // The scenario is copied because the transition runs later, when the caller's object may be
    // gone.
    m_data->pendingScenario = std::make_unique<ScenarioInfo>(scenario);
    if (m_data->mode == MODE_Game)
    {
        // Loading the scenario that is already being played becomes a restart. The copy stays in
        // pendingScenario, where TransitionRestart prefers it to the current scenario.
        if (scenario.GetName() == m_data->gameInfo.GetScenarioInfo().GetName())
        {
            RequestRestart();
            return;
        }
        ShowLoadingOverlay();
    }
    m_data->pendingTransition = TRANSITION_GameLoad;
}

void GameApp::RequestRestart()
{
    // The front end and a match restart through different transitions. In a match the request is
    // accepted only while the load state is LOAD_None; otherwise it is dropped and whatever was
    // pending stays pending.
    if (m_data->mode == MODE_FrontEnd)
    {
        m_data->pendingTransition = TRANSITION_RestartFrontEnd;
    }
    else if (m_data->mode == MODE_Game && m_data->gameObj != nullptr &&
             m_data->gameObj->GetLoadState() == GameObj::LOAD_None)
    {
        // The match's loading screen covers the restart.
        m_data->gameObj->ShowLoadPanel();
        m_data->pendingTransition = TRANSITION_GameRestart;
    }
}

void GameApp::RequestStopToBridge()
{
    if (m_data->mode == MODE_Game)
    {
        ShowLoadingOverlay();
    }
    m_data->pendingTransition = TRANSITION_StopToBridge;
}

void GameApp::RequestStopToPerformanceTest()
{
    if (m_data->mode == MODE_Game)
    {
        ShowLoadingOverlay();
    }
    m_data->pendingTransition = TRANSITION_StopToPerfTest;
}

int32_t GameApp::GetPendingTransition() const
{
    return m_data->pendingTransition;
}

bool GameApp::IsRestartTransition() const
{
    // True only while RunPendingTransition is inside one of the two restarts, since it sets
    // currentTransition before the call and clears it afterwards. That includes the
    // TransitionGameStart which TransitionRestart calls.
    return m_data->currentTransition == TRANSITION_GameRestart ||
           m_data->currentTransition == TRANSITION_RestartFrontEnd;
}

// The dispatcher

void GameApp::RunPendingTransition()
{
    const int32_t code = m_data->pendingTransition;
    // Cleared before the transition runs, because a transition may itself make a request:
    // RefuseGameStart and TransitionRestart both call RequestGameStop. Clearing it afterwards
    // would lose that request; this way it waits for the next dispatch.
    m_data->pendingTransition = TRANSITION_None;
    m_data->currentTransition = code;
    switch (code)
    {
        case TRANSITION_GameStart:
            dbTracef("APP -- Game Start");
            TransitionGameStart(true);
            break;
        case TRANSITION_GameStop:
            dbTracef("APP -- Game Stop");
            TransitionGameStop();
            break;
        case TRANSITION_GameLoad:
            dbTracef("APP -- Game Load");
            TransitionGameLoad();
            break;
        case TRANSITION_GameRestart:
            dbTracef("APP -- Game Restart");
            TransitionRestart();
            break;
        case TRANSITION_RestartFrontEnd:
            dbTracef("APP -- Game Restart FE");
            TransitionRestartFrontEnd();
            break;
        case TRANSITION_NetworkQuit:
            dbTracef("APP - Network quit");
            TransitionNetworkQuit();
            break;
        case TRANSITION_StopToBridge:
            dbTracef("APP -- Game Stop To Bridge");
            TransitionStopToBridge();
            break;
        case TRANSITION_StopToPerfTest:
            dbTracef("APP -- Game Stop To Performance Test");
            TransitionStopToPerformanceTest();
            break;
        // A dispatch with nothing requested arrives here with TRANSITION_None.
        default:
            break;
    }
    m_data->currentTransition = TRANSITION_None;
}

// The transitions

void GameApp::StartFrontEndOrQuit(int32_t reason, const ScenarioInfo* scenario)
{
    // A missing front end counts as a failed start. The scenario may be null and is passed on as
    // it is.
    if (m_data->frontEnd == nullptr || !m_data->frontEnd->Start(reason, scenario))
    {
        dbTracef("APP -- The front end failed to start (reason %d)", reason);
        if (m_data->running)
        {
            Quit(kExitFrontEndFailed);  // a front end that quit as it failed keeps its code
        }
    }
}

// The part shared by the transitions that leave a match for good: voices are unmuted, the
// recording ends, the simulation ends and then the achievement tracker is told. It does nothing
// outside MODE_Game, so callers must change the mode after this call and not before. The GameObj
// itself is kept, and TransitionGameStart uses it again.
void GameApp::TransitionQuitCommon()
{
    dbTracef("GameApp::TransitionQuitCommon");
    if (m_data->mode != MODE_Game)
    {
        return;
    }
    UpdateTeamMuteStatus(false);
    m_data->performanceRecorder.EndRecording();
    if (m_data->gameObj != nullptr)
    {
        m_data->gameObj->EndGameObj();
    }
    // The simulation has stopped: the tracker leaves the match's events.
    if (ModAchievement* achievements = ModAchievement::Instance())
    {
        achievements->OnGameEnd();
    }
}

// Chooses the synchronisation strategy for the game type, shuts the front end down, starts the
// match object and then sets MODE_Game. The refusals come before the front end is shut down, so a
// start refused there leaves it running. The dispatcher passes true for reportStats and
// TransitionRestart passes false, so a restart is neither counted nor reported as a new match.
void GameApp::TransitionGameStart(bool reportStats)
{
    Data& d = *m_data;
    // A match whose description does not hold does not start.
    int32_t validation = 0;
    // On failure the validation code goes to the trace through RefuseGameStart.
    if (!d.gameInfo.Validate(true, validation))
    {
        RefuseGameStart("the match description is not valid", validation);
        return;
    }
    const uint32_t type = d.gameInfo.GetGameType();
    std::unique_ptr<SynchronizationInterface> strategy;
    std::shared_ptr<LoadArbitrator> loadArbitrator;
    if ((type & GameInfo::kMultiplayerTypes) != 0)
    {
        // The peer-to-peer strategy comes with the online match; without match information
        // and a session to carry the commands there is nothing to synchronise with.
        Net::MatchInfo info;
        Net::NetworkManager* network = Net::NetworkManager::Get();
        // An empty station list is refused as well, since there would be no peer to register.
        if (network == nullptr || network->GetMatchInterface() == nullptr ||
            !network->GetMatchInterface()->GetMatchInfo(info) || info.stations.empty())
        {
            RefuseGameStart("no match information", 0);
            return;
        }
        if (!ProgramMatch::Get().IsConnected())
        {
            RefuseGameStart("no network session", 0);
            return;
        }
        auto p2p = std::make_unique<P2PNetworkSynchronization>(P2PServices::FromProgram());
        // Each station of the match, the local one included, must be registered before the
        // strategy is moved into StartGameObj.
        for (const Net::StationInfo& station : info.stations)
        {
            p2p->RegisterPeer(station.stationID, station.isLocal);
        }
        UpdateTeamMuteStatus(true);
        strategy = std::move(p2p);
        // Without a match the load arbitrator stays null, and StartGameObj receives that null
        // pointer.
        if (ProgramMatch::Get().HasMatch())
        {
            loadArbitrator = std::make_shared<LoadArbitrator>(
                std::make_unique<SessionLoadNetwork>(ProgramMatch::Get()));
        }
    }
    else if ((type & GameInfo::kSinglePlayerTypes) != 0)
    {
        strategy = std::make_unique<EchoSynchronization>();
    }
    else if (type == kPlaybackType)
    {
        strategy = std::make_unique<PlaybackSynchronization>(*d.recorder);
    }
    else
    {
        dbFatalf("APP - Unknown game type!");
        return;
    }
    // On a restart the mode is still MODE_Game, so the front end is left alone.
    if (d.mode == MODE_FrontEnd)
    {
        if (d.frontEnd != nullptr)
        {
            d.frontEnd->Shutdown(FESHUTDOWN_ToGame);
        }
    }
    // The host and the match object are created on the first start and reused by later ones. The
    // host comes first because GameObj is given a plain pointer to it, so it must also outlive the
    // GameObj.
    if (d.sessionHost == nullptr)
    {
        d.sessionHost = std::make_unique<GameAppSessionHost>(*this);
    }
    if (d.gameObj == nullptr)
    {
        d.gameObj = std::make_unique<GameObj>(d.sessionHost.get());
    }
    // A network match turns the network's station losses and notices into session calls.
    // Its lag and concession arbitrators come with it.
    std::shared_ptr<GameObjController> controller;
    std::shared_ptr<LagArbitrator> lagArbitrator;
    std::shared_ptr<ConcessionArbitrator> concessionArbitrator;
    // These helpers are made from the GameObj, so this has to follow its creation. For the other
    // game types all three pointers stay null.
    if ((type & GameInfo::kMultiplayerTypes) != 0)
    {
        controller = std::make_shared<GameObjController>(*d.gameObj);
        lagArbitrator = d.gameObj->MakeLagArbitrator(false);
        concessionArbitrator = d.gameObj->MakeConcessionArbitrator();
    }
    // Ownership of the strategy and the helpers passes to the match object here; the local
    // pointers are empty afterwards.
    d.gameObj->StartGameObj(std::move(strategy), std::move(loadArbitrator), std::move(controller),
                            std::move(lagArbitrator), std::move(concessionArbitrator));
    d.visFrame.Reset();
    // The performance test's match is measured from its start; the end of the recording
    // traces the report ("Performance Test Mode").
    if (d.gameInfo.GetPerfTestMode())
    {
        // The mode is set before the recording starts. TransitionQuitCommon ends the recording.
        d.performanceRecorder.SetPerformanceTestMode(true);
        d.performanceRecorder.StartRecording(static_cast<int32_t>(d.gameInfo.GetPlayerCount()));
    }
    // A survival match's local progress starts hearing the match once its event system
    // exists (GameAppSessionHost::CreateWorld).
    if (ModAchievement* achievements = ModAchievement::Instance())
    {
        achievements->OnGameStart();
        // Starting a playback is itself what counts as viewing a recorded game, so one step of
        // progress is added here.
        if (type == kPlaybackType)
        {
            achievements->AddProgressByIndex(kViewRecordedGameAchievement, 1,
                                             ModAchievement::kAnySession);
        }
    }
    // Reached only when nothing refused the start; a refusal above leaves the previous mode
    // standing.
    d.mode = MODE_Game;
    if (reportStats)
    {
        dbTracef("APP -- Match start: game type %u", type);
        // The count lives in the user settings; without them (a program without its
        // configuration) the matches of this run stand in.
        MatchStartReport::MatchCount count{d.matchesStarted, d.matchesStarted == 0 ? 1 : 0};
        // Without the configuration the first start passes {0, 1} and the third {2, 0}, because
        // matchesStarted grows only after the count has been built.
        if (AppConfig* config = AppConfig::Instance())
        {
            count = MatchStartReport::CountMatch(config->GetLocalConfig());
        }
        ++d.matchesStarted;
        Net::StatsInterface* stats = GetStatsInterface();
        // With no statistics interface Send is not called, and the trace says "not reported".
        const bool sent = stats != nullptr &&
                          MatchStartReport::Send(*stats, d.gameInfo, 1, d.gameInfo.GetOnlineId(),
                                                 count, MatchStartReport::ReadPlatformFacts("."));
        dbTracef("APP -- Match-start statistics %s", sent ? "reported" : "not reported");
    }
}

void GameApp::RefuseGameStart(const char* reason, int32_t code)
{
    // A refusal does not end the program. The reason is traced and kept as exit information, and a
    // refused start from the front end does nothing more.
    dbTracef("APP -- The game does not start: %s (%d)", reason, static_cast<int>(code));
    SetExitInfo(reason);
    if (m_data->mode == MODE_Game)
    {
        // A restart whose match cannot start goes back to the front end.
        RequestGameStop();
    }
}

void GameApp::TransitionGameStop()
{
    dbTracef("GameApp::TransitionGameStop");
    if (m_data->mode != MODE_Game)
    {
        return;
    }
    // Must come before the mode changes, because TransitionQuitCommon returns at once outside
    // MODE_Game.
    TransitionQuitCommon();
    m_data->mode = MODE_FrontEnd;
    StartFrontEndOrQuit(FESTART_AfterGameStop, nullptr);
    // The match's loading overlay goes: while it shows, no front-end movie is updated and the
    // front end's loading screen would never end.
    ClearOverlayMovie();
    // The type of the match just left selects the version record; after a campaign match, for
    // example, SetVersionInfo receives 0.
    const uint32_t type = m_data->gameInfo.GetGameType();
    m_data->gameInfo.SetScenario(ScenarioInfo());
    SetVersionInfo(VersionModeOf(type));
}

void GameApp::TransitionStopToBridge()
{
    dbTracef("GameApp::TransitionGameStop");
    if (m_data->mode != MODE_Game)
    {
        return;
    }
    // The save is removed only when the type has the single-player campaign bit; for other types
    // the call on the right is not made. This happens while the match still exists, before
    // TransitionQuitCommon ends it.
    if ((m_data->gameInfo.GetGameType() & GT_SINGLEPLAYER_CAMPAIGN) != 0 &&
        SavedGames::RemoveMidMissionSave())
    {
        dbTracef("APP -- The mid-mission save was removed");
    }
    TransitionQuitCommon();
    m_data->mode = MODE_FrontEnd;
    // A different start reason tells the front end that it was entered from this transition and
    // not from an ordinary stop.
    StartFrontEndOrQuit(FESTART_AfterStopToHub, nullptr);
    ClearOverlayMovie();
    m_data->gameInfo.SetScenario(ScenarioInfo());
}

void GameApp::TransitionStopToPerformanceTest()
{
    dbTracef("GameApp::TransitionGameStopToPerformanceTest");
    if (m_data->mode != MODE_Game)
    {
        return;
    }
    // The same order as in TransitionGameStop, but the scenario in gameInfo and the version record
    // are left as they are.
    TransitionQuitCommon();
    m_data->mode = MODE_FrontEnd;
    StartFrontEndOrQuit(FESTART_AfterStopToPerfTest, nullptr);
    ClearOverlayMovie();
}

void GameApp::TransitionGameLoad()
{
    dbTracef("GameApp::TransitionGameLoad");
    // Whatever is running is ended first: the front end is shut down, or the match object is
    // ended. Either way the front end is then started again and handed the scenario to load.
    if (m_data->mode == MODE_FrontEnd && m_data->frontEnd != nullptr)
    {
        m_data->frontEnd->Shutdown(FESHUTDOWN_ToGame);
    }
    else if (m_data->mode == MODE_Game && m_data->gameObj != nullptr)
    {
        m_data->gameObj->EndGameObj();
    }
    m_data->mode = MODE_FrontEnd;
    // Moving the scenario out empties the member, so a later restart cannot pick it up by mistake.
    // The local pointer keeps the object alive until Start returns, and is null if no scenario was
    // pending.
    const std::unique_ptr<ScenarioInfo> scenario = std::move(m_data->pendingScenario);
    StartFrontEndOrQuit(FESTART_GameLoad, scenario.get());
}

void GameApp::TransitionRestartFrontEnd()
{
    dbTracef("GameApp::TransitionRestartFE");
    // A running front end is shut down before it is started again. If a match is running instead,
    // it is ended and the mode corrected, so StartFrontEndOrQuit finds the same state in both
    // cases.
    if (m_data->mode == MODE_FrontEnd && m_data->frontEnd != nullptr)
    {
        m_data->frontEnd->Shutdown(FESHUTDOWN_ToGame);
    }
    else if (m_data->mode == MODE_Game)
    {
        if (m_data->gameObj != nullptr)
        {
            m_data->gameObj->EndGameObj();
        }
        m_data->mode = MODE_FrontEnd;
    }
    StartFrontEndOrQuit(FESTART_Restart, nullptr);
}

// Ends the match, resets the mod setup, settles which scenario to play, fills the setup again from
// gameInfo and starts the match anew. The mode stays MODE_Game throughout, so the front end is not
// involved unless the restart fails.
void GameApp::TransitionRestart()
{
    Data& d = *m_data;
    dbTracef("GameApp::TransitionRestart");
    if (d.gameObj != nullptr)
    {
        d.gameObj->EndGameObj();
    }
    ModSetup* setup = ModSetup::Instance();
    // The setup must be emptied before ApplyGameInfoToModSetup fills it again below. Without a
    // usable setup there is no match to return to, so the program quits.
    if (setup == nullptr || !setup->Reset())
    {
        dbTracef("GameApp -- failed SetupCreate");
        ClearOverlayMovie();
        Quit(kExitRestartSetupFailed);
        return;
    }
    // Zero is the type GameInfo::Reset leaves, so there is no description to restart from. The
    // stop requested here runs at the next dispatch, where the mode is still MODE_Game.
    if (d.gameInfo.GetGameType() == 0)
    {
        dbTracef("GameApp -- game info has not been setup yet");
        ClearOverlayMovie();
        RequestGameStop();
        return;
    }
    // Serves as the "nothing chosen" value for the comparisons below.
    const ScenarioInfo empty;
    const ScenarioInfo& current = d.gameInfo.GetScenarioInfo();
    ScenarioInfo chosen;
    // A pending scenario from RequestGameLoad comes first. Otherwise the current one is looked up
    // again by file name, except for a saved game. If neither yields a scenario, chosen stays
    // empty and gameInfo keeps the one it has.
    if (d.pendingScenario != nullptr && d.pendingScenario->IsDifferentScenario(empty))
    {
        chosen = *d.pendingScenario;
    }
    else if (current.GetFileType() != static_cast<int32_t>(kScenarioFileTypeSaved))
    {
        if (WorldManager* worlds = WorldManager::Instance())
        {
            // The path is lowered and both separators are tried, so "Maps\PvP" and "maps/pvp" both
            // count as multiplayer.
            const std::string lower = base::ToLowerAscii(current.GetPath());
            const bool multiplayer = lower.find("maps\\pvp") != std::string::npos ||
                                     lower.find("maps/pvp") != std::string::npos;
            chosen = worlds->FindScenarioByFileName(current.GetFileName(), multiplayer);
        }
    }
    if (chosen.IsDifferentScenario(empty))
    {
        // The player slots in gameInfo are carried over unchanged, so the new scenario must have
        // the same size: four slots need a scenario for four players.
        if (static_cast<size_t>(chosen.GetMaxPlayers()) != d.gameInfo.GetPlayerCount())
        {
            dbFatalf(
                "APP - Restarting to a scenario that has a different number of players than "
                "the current game or savegame");
        }
        // The reference named current points into gameInfo, so it shows the new scenario from here
        // on.
        d.gameInfo.SetScenario(chosen);
    }
    // Dropped once used, so the next plain restart goes by the scenario in gameInfo.
    d.pendingScenario.reset();
    ClearOverlayMovie();
    ApplyGameInfoToModSetup(d.gameInfo);
    TransitionGameStart(false);
}

void GameApp::TransitionNetworkQuit()
{
    dbTracef("GameApp::TransitionNetworkQuit");
    if (m_data->mode != MODE_Game)
    {
        return;
    }
    if (Net::NetworkManagerInternal* network = Net::NetworkManagerInternal::Get())
    {
        Net::MatchInternal* match = network->GetMatch();
        if (match != nullptr && match->IsConnected())
        {
            // Done while the match is still connected, because UpdateTeamMuteStatus needs its
            // information to find the slots. TransitionQuitCommon repeats the call below, when the
            // information may no longer be available.
            UpdateTeamMuteStatus(false);
            dbTracef("Calling match disconnect...");
            match->DisconnectAsync();
            // The network is updated by hand after each request to leave, since this transition
            // ends in Quit and does not wait for later frames.
            network->Update();
        }
        Net::PartyInternal* party = network->GetParty();
        if (party != nullptr && !party->AllPartiesIdle())
        {
            dbTracef("Calling party disconnect...");
            party->LeaveAllParties();
            network->Update();
        }
    }
    TransitionQuitCommon();
    ClearOverlayMovie();
    // Neither a match nor a front end is running now, so the mode is neither of theirs.
    m_data->mode = MODE_None;
    Quit(0);
}

// The overlay movie

void GameApp::SetOverlayMovie(SFMovie* movie, bool notOwned)
{
    // The previous movie goes first; if the application owned it, it is hidden and destroyed here.
    ClearOverlayMovie();
    m_data->overlayMovie = movie;
    // overlayMovie is the pointer others read, whoever owns the movie. ownedOverlayMovie is filled
    // only when ownership is handed over, and it decides whether ClearOverlayMovie destroys the
    // movie.
    if (!notOwned && movie != nullptr)
    {
        m_data->ownedOverlayMovie.reset(movie);
    }
}

void GameApp::ClearOverlayMovie()
{
    if (m_data->ownedOverlayMovie != nullptr)
    {
        // The application's own movie: never in a layer of the movie manager.
        m_data->ownedOverlayMovie->SetVisible(false);
        m_data->ownedOverlayMovie.reset();
    }
    // Reset for movies of either kind, so GetOverlayMovie never returns the one just destroyed.
    // When no overlay is set, these two assignments are all that happens.
    m_data->overlayMovie = nullptr;
    m_data->overlayPassesInput = false;
}

void GameApp::ShowLoadingOverlay()
{
    // While leaving a match the screen takes every event.
    ShowGameLoadPanel();
    // Set after the panel is shown, so that this value holds whatever the call above did to the
    // flag.
    m_data->overlayPassesInput = false;
}

SFMovie* GameApp::GetOverlayMovie() const
{
    return m_data->overlayMovie;
}
