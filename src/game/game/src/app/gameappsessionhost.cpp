#include "game/game/src/app/gameappsessionhost.h"

#include "engine/prismel/device.h"

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/utf.h"
#include "engine/corvane/player.h"
#include "engine/corvane/world.h"
#include "engine/debug/fatal.h"
#include "engine/debug/trace.h"
#include "engine/localizer/localizer.h"
#include "game/game/src/app/appconfig.h"
#include "game/game/src/app/appdata.h"
#include "game/game/src/app/appsettings.h"
#include "game/game/src/app/console/console.h"
#include "game/game/src/app/console/performancerecorder.h"
#include "game/game/src/app/console/scriptconsole.h"
#include "game/game/src/app/gameapp.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/app/hudchatsession.h"
#include "game/game/src/app/lua/execscripts.h"
#include "game/game/src/app/lua/gamelib.h"
#include "game/game/src/app/lua/matchluasession.h"
#include "game/game/src/app/stats/matchstatsdigest.h"
#include "game/game/src/app/stats/matchstatsgather.h"
#include "game/game/src/app/stats/matchstatsreport.h"
#include "game/game/src/app/stats/simstatsreport.h"
#include "game/game/src/frontend/partyprogression/partyprogressionhelper.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper.h"
#include "game/game/src/frontend/scaleformfrontend/gameloadpanel.h"
#include "game/game/src/frontend/scaleformfrontend/scriptedfrontend2.h"
#include "game/game/src/gameobj/gameobj.h"
#include "game/game/src/gameobj/gameui.h"
#include "game/game/src/gameobj/network/programmatch.h"
#include "game/game/src/gameobj/sync/synchronizationinterface.h"
#include "game/gameengine/engineworld.h"
#include "game/gameengine/savedgames.h"
#include "game/gameengine/worldmanager.h"
#include "game/gamemod/campaign/campaigndescription.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaignmission.h"
#include "game/gamemod/campaign/campaignnetwork.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/contentmanagement/bastionmanager.h"
#include "game/gamemod/contentmanagement/modachievement.h"
#include "game/gamemod/contentmanagement/statlogging.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/teamcolourmanager.h"
#include "game/gamemod/mod/vesk.h"
#include "game/gamemod/mod/weaponhit.h"
#include "game/gamemodui/bindings/bindingconcedematch.h"
#include "game/gamemodui/bindings/bindingdebrief.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindings/bindingingamemenu.h"
#include "game/gamemodui/bindings/bindingkickvotebox.h"
#include "game/gamemodui/bindings/bindingveskerror.h"
#include "game/gamemodui/bindings/menusessionservices.h"
#include "game/gamemodui/luauispeech.h"
#include "game/gamemodui/modui.h"
#include "game/gamemodui/panels/messageboxmanager.h"
#include "game/gamemodui/uiworld.h"
#include "shared/network/internal/interfaces/accountinterface.h"
#include "shared/network/internal/interfaces/match/matchinternal.h"
#include "shared/network/internal/interfaces/matchinterface.h"
#include "shared/network/internal/interfaces/networkmanager.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"

GameAppSessionHost::GameAppSessionHost(GameApp& app)
    : m_app(app),
      // The results and ratings go to the program's network match, whose match service keeps
      // them.
      m_matchResults([]
                     { return static_cast<Net::MatchInterface*>(ProgramMatch::Get().GetMatch()); })
{
    // The matches of this program mirror their world for the in-game UI.
    UIWorld::InstallCreator();
}

GameAppSessionHost::~GameAppSessionHost()
{
    if (m_librariesInstalled)
    {
        UninstallMatchLuaLibraries();
    }
    DetachScriptConsole();
}

GameInfo& GameAppSessionHost::GetGameInfo()
{
    return m_app.GetGameInfo();
}

std::unique_ptr<EngineWorld> GameAppSessionHost::CreateWorld(const GameInfo& info)
{
    // The game world of the match's scenario file or saved game, then one game player for each
    // playing slot when the world data brought no players. Its weapons thin their hit effects by
    // this machine's effect density (read when each weapon is made; no setting leaves it as is).
    static const int32_t kEffectsDensity = AppSettings::FindQualityIndex("EffectsDensity");
    if (kEffectsDensity >= 0)
    {
        WeaponHit::ApplyEffectsDensitySetting(AppSettings::GetSetting(
            AppSettings::GetKeys().quality[static_cast<size_t>(kEffectsDensity)]));
    }
    const ScenarioInfo& scenario = info.GetScenarioInfo();
    const int32_t type = scenario.GetFileType();
    const bool savedGame = type == ScenarioInfo::kFileTypeSavedGame;
    WorldManager* worlds = WorldManager::Instance();
    if (worlds == nullptr ||
        (scenario.GetPathOverride().empty() && type != ScenarioInfo::kFileTypeScenario &&
         type != ScenarioInfo::kFileTypeWorldBuilder))
    {
        dbTracef("GAME -- Unable to load scenario '%s': '%s'", scenario.GetPath().c_str(),
                 worlds == nullptr ? "no world manager" : "unknown scenario file type");
        dbTracef("GEWorld loading failed!");
        return nullptr;
    }
    if (!worlds->PreloadScenario(scenario))
    {
        dbTracef("GEWorld loading failed!");
        return nullptr;
    }
    // A saved game's application chunks ride inside its world folder: the saved description
    // gives the match its slots' player ids (a replay played on over the save has none, its
    // match was recorded before they were assigned), the state is read after the world data.
    AppData& appData = m_app.GetAppData();
    std::unique_ptr<EngineWorld> engineWorld = worlds->LoadGameWorld(
        scenario, [&appData](fs::Chunky& chunky, int32_t) { appData.PeekAppData(chunky); },
        [&appData](fs::Chunky& chunky, EngineWorld&, int32_t stage)
        {
            if (stage == 0)
            {
                appData.LoadAppState(chunky, false);
            }
        });
    if (engineWorld == nullptr)
    {
        return nullptr;
    }
    StatLogging& statistics = StatLogging::Instance();
    if (!savedGame)
    {
        // A new match's statistics; a saved game's came with it.
        statistics.Reset();
        statistics.StartMatch();
    }
    if (StatLoggingInternal* log = statistics.GetInternal())
    {
        log->humanPlayers = static_cast<int32_t>(info.GetPlayerKindCount(GameInfo::LocalHuman) +
                                                 info.GetPlayerKindCount(GameInfo::RemoteHuman));
        log->totalPlayers = static_cast<int32_t>(info.GetPlayerKindCount(GameInfo::LocalHuman) +
                                                 info.GetPlayerKindCount(GameInfo::RemoteHuman) +
                                                 info.GetPlayerKindCount(GameInfo::LocalComputer) +
                                                 info.GetPlayerKindCount(GameInfo::RemoteComputer));
    }
    if (GameEventSys* events = GameEventSys::Instance())
    {
        statistics.AttachEvents(*events);
        m_survivalTally.Attach(*events);
        // A survival match: the local progress is saved and hears the match's events.
        if (BastionManager* bastion = BastionManager::Instance();
            bastion != nullptr && (info.GetGameType() & GameInfo::kBastionTypes) != 0)
        {
            bastion->OnGameStart();
        }
    }
    m_standings.clear();
    ModWorld& world = *engineWorld->GetModWorld();
    ModSetup* setup = ModSetup::Instance();
    if (world.GetPlayerCount() > 0)
    {
        // The map brought its players: the set-up links its slots to their start positions
        // (every map player is one while the survival mode runs).
        // The survival mode's rules follow the match description (its game type), never the
        // local progress: a playback or another station has none.
        if (setup != nullptr)
        {
            setup->SetSurvivalModeActive((static_cast<uint32_t>(setup->GetRecord().gameType) &
                                          ModSetup::kSurvivalTypes) != 0);
        }
        if (setup != nullptr && !setup->AssignPlayers(world))
        {
            // A saved game's player map is data from a file: one that does not fit the match
            // refuses the save (the cause is traced), as any other damage of it does.
            if (savedGame)
            {
                dbTracef(
                    "GAME -- Unable to load the saved game '%s': its player map does not "
                    "fit the match",
                    base::Utf16ToUtf8(scenario.GetPathOverride()).c_str());
                dbTracef("GEWorld loading failed!");
                return nullptr;
            }
            dbFatalf("Unable to assign FE players to simulation players");
            return nullptr;
        }
        return engineWorld;
    }
    // A map without players of its own: one world player per set-up slot, in slot order,
    // with the slot's team.
    std::vector<ModPlayerMapEntry> playerMap;
    uint32_t next = Player::Base_PlayerID;
    for (size_t i = 0; i < info.GetPlayerCount(); ++i)
    {
        const GameInfo::PlayerInfo& slot = info.GetPlayer(i);
        if (slot.kind == GameInfo::LocalHuman || slot.kind == GameInfo::LocalComputer ||
            slot.kind == GameInfo::RemoteHuman || slot.kind == GameInfo::RemoteComputer)
        {
            const uint32_t id = next++;
            std::unique_ptr<ModPlayer> player = world.CreateModPlayer(id);
            if (player == nullptr || !world.AddPlayer(std::move(player)))
            {
                dbTracef("GAME -- failed to load scenario: no world player for slot %u",
                         static_cast<unsigned>(i));
                return nullptr;
            }
            const uint32_t setupIndex = static_cast<uint32_t>(playerMap.size());
            const int32_t team =
                setup != nullptr && setupIndex < setup->GetRecord().slots.size()
                    ? static_cast<int32_t>(setup->GetRecord().slots[setupIndex].Team)
                    : static_cast<int32_t>(slot.team);
            playerMap.push_back(ModPlayerMapEntry{setupIndex, id, team});
        }
    }
    if (setup != nullptr)
    {
        setup->SetPlayerMap(std::move(playerMap));
    }
    return engineWorld;
}

GameRecorder* GameAppSessionHost::GetRecorder()
{
    return m_app.GetGameRecorder();
}

void GameAppSessionHost::ShowLoadPanel()
{
    m_app.ShowGameLoadPanel();
}

void GameAppSessionHost::SetLoadPanelProgress(float progress)
{
    if (GameLoadPanel* panel = m_app.GetGameLoadPanel())
    {
        panel->SetProgress(progress);
    }
}

void GameAppSessionHost::ShowLoadPanelDone(bool waitingForOthers)
{
    GameLoadPanel* panel = m_app.GetGameLoadPanel();
    if (panel == nullptr)
    {
        return;
    }
    if (waitingForOthers)
    {
        panel->ShowWaiting();
    }
    else
    {
        panel->ShowComplete();
    }
    m_app.NoteGameLoadPanelEnd();
}

void GameAppSessionHost::ClearLoadPanelWait()
{
    if (GameLoadPanel* panel = m_app.GetGameLoadPanel())
    {
        panel->ClearWaitForUser();
        m_app.NoteGameLoadPanelEnd();
    }
}

bool GameAppSessionHost::IsLoadPanelWaitingForUser() const
{
    const GameLoadPanel* panel = m_app.GetGameLoadPanel();
    return panel != nullptr && panel->IsVisible() && panel->IsWaitingForUser();
}

void GameAppSessionHost::HideLoadPanel()
{
    m_app.HideGameLoadPanel();
}

void GameAppSessionHost::SetExitRunning()
{
    m_app.GetGameExitInfo().endCode = 1;
    m_app.GetGameExitInfo().won = false;
}

void GameAppSessionHost::SetEndCode(int32_t code)
{
    m_app.GetGameExitInfo().endCode = code;
}

void GameAppSessionHost::SetExitWon(bool won)
{
    m_app.GetGameExitInfo().won = won;
}

void GameAppSessionHost::HandPartyResult(bool won, int32_t endCode)
{
    PartyProgressionHelper::PartyProgresser& progression =
        PartyProgressionHelper::PartyProgresser::Instance();
    progression.Reset();
    progression.TakeMatchResult({won, endCode});
}

bool GameAppSessionHost::AreScriptedEventsRunning() const
{
    auto* world = m_session != nullptr ? dynamic_cast<ModWorld*>(m_session->GetWorld()) : nullptr;
    return world != nullptr && world->GetEventSystem().GetWaitCount() > 0;
}

bool GameAppSessionHost::IsRenderDeviceLost() const
{
    const pm::Device* device = pm::Device::Instance();
    return device != nullptr && device->HasMode() && !device->IsUsable();
}

int32_t GameAppSessionHost::GetEndCode() const
{
    return m_app.GetGameExitInfo().endCode;
}

void GameAppSessionHost::RequestGameStop()
{
    m_app.RequestGameStop();
}

void GameAppSessionHost::RequestRestart()
{
    m_app.RequestRestart();
}

const InputCodeTable* GameAppSessionHost::GetInputCodeTable() const
{
    return m_app.GetInputCodeTable();
}

namespace
{
// What the in-game menu asks of the application and its session: the mid-mission save path,
// the network match and the scenario's scripted events.
class MenuSessionBridge final : public MenuSessionServices
{
public:
    explicit MenuSessionBridge(GameApp& app) : m_app(app) {}

    bool QuickSave() override { return m_app.SaveMidMission(); }
    void QuickLoad() override
    {
        if (!m_app.LoadMidMission())
        {
            dbTracef("APP -- The quick save is not loaded");
        }
    }
    bool QuickSaveExists() const override
    {
        const std::string& name = SavedGames::GetCurrentSaveName();
        return !name.empty() && GameApp::SavedGameExists(name);
    }
    bool IsMatchConnected() const override { return ProgramMatch::Get().IsConnected(); }
    bool IsMatchHost() const override { return ProgramMatch::Get().IsHost(); }
    void DisconnectMatch() override { ProgramMatch::Get().Leave(); }
    // The peers the session's synchronisation steps with (the local machine counts).
    int32_t GetPeerCount() const override
    {
        const GameObj* session = m_app.GetGameObj();
        const SynchronizationInterface* strategy =
            session != nullptr ? session->GetStrategy() : nullptr;
        return strategy != nullptr ? static_cast<int32_t>(strategy->GetPeerCount()) : 0;
    }
    bool IsScriptedEventRunning() const override
    {
        const GameObj* session = m_app.GetGameObj();
        auto* world = session != nullptr ? dynamic_cast<ModWorld*>(session->GetWorld()) : nullptr;
        return world != nullptr && world->GetEventSystem().GetWaitCount() > 0;
    }
    bool SkipScriptedEvent() override
    {
        const GameObj* session = m_app.GetGameObj();
        auto* world = session != nullptr ? dynamic_cast<ModWorld*>(session->GetWorld()) : nullptr;
        if (world == nullptr || world->GetEventSystem().GetWaitCount() == 0)
        {
            return false;
        }
        world->GetEventSystem().SkipEvent();
        return true;
    }

private:
    GameApp& m_app;
};

// The session's view of the in-game UI root: one ModUI for the match, destroyed with the bridge.
class ModUIBridge final : public InGameUI
{
public:
    ModUIBridge(ModUI& ui, GameApp& app) : m_ui(ui), m_menuSession(app)
    {
        MenuSessionServices::SetInstance(&m_menuSession);
    }
    ~ModUIBridge() override
    {
        // The interface gives back an animatic's hold on the steps as it goes.
        ModUI::Destroy();
        SetScriptAnimaticHooks({});
        MenuSessionServices::SetInstance(nullptr);
    }
    ModUIBridge(const ModUIBridge&) = delete;
    ModUIBridge& operator=(const ModUIBridge&) = delete;

    void Update(float elapsedSeconds, bool frozen) override { m_ui.Update(elapsedSeconds, frozen); }
    Dictionary::Key GetCursorName() const override { return m_ui.GetCursorName(); }
    void SetWorldInputBlocked(bool blocked, bool value) override
    {
        m_ui.SetWorldInputBlocked(blocked, value);
    }
    // The UI has no message display of its own yet: the session's messages stay in its trace.
    void ShowMessage(const char* /*text*/) override {}
    // The HUD's status line is the paused caption.
    void ShowHudLine(const char* text) override { m_ui.ShowHudLine(text); }
    void HideHudLine(const char* /*text*/) override { m_ui.HidePausedText(); }
    void SelectPlayer(uint32_t playerId) override { m_ui.ResetForPlayer(FindPlayer(playerId)); }
    void OnSimulationFrame() override { m_ui.Refresh(false); }
    std::string Describe() const override { return m_ui.Describe(); }
    void OnGameFinished() override { m_ui.OnGameFinished(); }
    void SetPauseMenuVisible(bool visible, bool resumeEnabled) override
    {
        m_ui.SetPauseMenuVisible(visible, resumeEnabled);
    }
    // The cheat functions and "game_showui".
    void RegisterLua(Velloc& state) override { m_ui.RegisterLua(state); }
    void UnregisterLua(Velloc& state) override { m_ui.UnregisterLua(state); }

    static Player* FindPlayer(uint32_t playerId)
    {
        ModWorld* world = ModWorld::Instance();
        return world != nullptr && playerId != 0 ? world->GetPlayerFromID(playerId) : nullptr;
    }

private:
    ModUI& m_ui;
    MenuSessionBridge m_menuSession;
};
}  // namespace

std::unique_ptr<InGameUI> GameAppSessionHost::CreateInGameUI(const UICreationContext& context,
                                                             uint32_t localPlayer,
                                                             UIWorldInterface* mirror)
{
    // The questions of an earlier interface went with its boxes.
    m_questions.clear();
    ModUI* ui = ModUI::Create(ModUIBridge::FindPlayer(localPlayer), dynamic_cast<UIWorld*>(mirror),
                              context);
    if (ui == nullptr)
    {
        return nullptr;
    }
    // A script's animatic holds this session's steps while it plays.
    ScriptAnimaticHooks animatic;
    animatic.setStepAllowed = [this](bool allowed)
    {
        if (GameObj* session = m_app.GetGameObj())
        {
            session->SetStepAllowed(allowed);
        }
    };
    animatic.markVideoSeen = [](const char* name) { FEHelper::MarkVideoSeen(name); };
    animatic.isCoopNetwork = []
    {
        const CampaignManager* campaign = CampaignManager::Instance();
        return campaign != nullptr && CampaignNetworkHasValidID(campaign->GetNetwork());
    };
    SetScriptAnimaticHooks(std::move(animatic));
    // The campaign debriefing's quick load and the movies it marks as seen.
    DebriefAppHooks debrief;
    debrief.quickSaveExists = [](const char* name) { return GameApp::SavedGameExists(name); };
    debrief.quickLoad = []
    {
        if (GameApp* app = GameApp::Instance(); app == nullptr || !app->LoadMidMission())
        {
            dbTracef("APP -- The quick save is not loaded");
        }
    };
    debrief.markVideoSeen = [](const char* name) { FEHelper::MarkVideoSeen(name); };
    BindingDebrief::SetAppHooks(debrief);
    // The HUD's chat speaks through this session's chat.
    if (BindingHost* bindings = ui->GetBindingHost())
    {
        if (auto* chat = dynamic_cast<BindingInGameChatPanelMP*>(
                bindings->GetFieldBinding(BindingHostField::InGameChat)))
        {
            chat->SetSession(MakeHudChatSession(m_app));
        }
    }
    return std::make_unique<ModUIBridge>(*ui, m_app);
}

void GameAppSessionHost::ShowChatLine(const ChatLine& line)
{
    if (ModUI* ui = ModUI::Instance())
    {
        ui->ShowChatMessage(ToHudChatMessage(line));
    }
}

void GameAppSessionHost::RequestStopToHub()
{
    m_app.RequestStopToBridge();
}

bool GameAppSessionHost::ReportMatchStatistics()
{
    const GameObj* session = m_app.GetGameObj();
    const GameInfo& info = GetGameInfo();
    StatLogging& logging = StatLogging::Instance();
    if (session != nullptr && session->GetWorld() != nullptr && logging.GetInternal() != nullptr)
    {
        MatchStatsGather::SetFinalStates(*logging.GetInternal(), *session->GetWorld());
    }
    // A match on the local network reports as such (nothing is recorded for it); a match
    // through the online service's lobby reports as an online match, whose statistics the
    // service keeps.
    const ProgramMatch program = ProgramMatch::Get();
    Net::MatchInfo match;
    int32_t reportType = MatchResultService::RT_Custom;
    if (program.HasMatch() && program.GetMatch()->GetMatchInfo(match))
    {
        // A hosted match has no automatch type (-1): a custom match. A ranked match of a quick
        // match reports as its quick-match type, whose ids are the report types.
        reportType = match.matchType >= 0 ? match.matchType
                     : match.isRanked && match.matchTypeID <= MatchResultService::RT_FreeForAllTeams
                         ? static_cast<int32_t>(match.matchTypeID)
                         : MatchResultService::RT_Custom;
        const int32_t networkKind =
            match.serviceType == Net::AdvertisementInfo::kServiceLocalNetwork
                ? MatchResultService::kNetworkLocal
                : MatchResultService::kNetworkOnline;
        m_matchResults.SetMatchRecord({info.GetOnlineId(), networkKind, reportType, false});
    }
    else
    {
        m_matchResults.ClearMatchRecord();
    }
    MatchStatsReport::Context context;
    context.service = &m_matchResults;
    context.logging = &logging;
    context.achievements = ModAchievement::Instance();
    context.campaignLoaded =
        CampaignManager::Exists() && CampaignManager::Instance()->GetCurrentState() != nullptr;
    context.networkGame = session != nullptr && session->IsNetworkGame();
    context.rankedStatsRead = info.GetPlayerStatsRead();
    const int32_t local = info.GetLocalPlayerIndex();
    if (local >= 0 && info.GetPlayer(static_cast<size_t>(local)).userId != 0)
    {
        context.localUser = info.GetPlayer(static_cast<size_t>(local)).userId;
    }
    context.endCode = m_app.GetGameExitInfo().endCode;
    context.endReason = session != nullptr ? session->GetEndReason() : 0;
    context.minimumMatchSeconds = 0;  // no multiplayer tuning and rank table in our data
    context.highestRankThreshold = INT32_MAX;
    context.ratingParameters = m_app.GetContentManager().GetRatingParameters(reportType);
    context.standings = m_standings;
    if (session != nullptr)
    {
        for (size_t i = 0; i < info.GetPlayerCount(); ++i)
        {
            const uint64_t user = info.GetPlayer(i).userId;
            const StatReader::Standing* read = session->GetStatReader().FindStanding(user);
            if (user != 0 && read != nullptr && context.standings.count(user) == 0)
            {
                context.standings[user] = {read->rankPoints, read->rating, read->rating, false,
                                           read->displayRating};
            }
        }
    }
    context.bastionDataCrc = m_app.GetContentManager().GetBastionDataCRC();
    Net::NetworkManager* manager = Net::NetworkManager::Get();
    const Net::AdvertisementInterface* advertisement =
        manager != nullptr ? manager->GetAdvertisementInterface() : nullptr;
    Net::StringTriple compatibility;
    if (advertisement != nullptr)
    {
        advertisement->GetCompatibilityInfo(compatibility);
    }
    // A cleared record: the application has published no build yet.
    if (compatibility != Net::StringTriple{})
    {
        context.advertisedContentCrc = compatibility.dataCRC;
    }
    context.findBastionHero = [](size_t slotIndex)
    {
        const BastionManager* bastion = BastionManager::Instance();
        if (bastion == nullptr)
        {
            return MatchStatsReport::BastionHero{};
        }
        const BastionManager::HeroSnapshot& last = bastion->GetLastHero();
        return MatchStatsGather::FindBastionHero(bastion->IsActive(), bastion->GetState(),
                                                 {last.level, last.experience, last.prestige},
                                                 slotIndex);
    };
    context.bastionHeroOutcome = m_bastionHeroOutcome;
    // The survival achievements go to the signed-in user, the offline profile too.
    Net::ProfileInfo profile;
    if ((info.GetGameType() & GameInfo::kBastionTypes) != 0 && !context.localUser &&
        Net::GetAccountInterface().GetLocalUser(0, profile))
    {
        context.localUser = profile.userID;
    }
    // A survival match reports its own way, online or not.
    const bool reported = (info.GetGameType() & GameInfo::kBastionTypes) != 0
                              ? MatchStatsReport::ReportSurvivalMatch(info, context)
                              : MatchStatsReport::ReportMatchStats(info, context);
    m_standings = std::move(context.standings);
    m_bastionHeroOutcome = context.bastionHeroOutcome;
    return reported;
}

bool GameAppSessionHost::ReportSimulationStatistics()
{
    const GameObj* session = m_app.GetGameObj();
    const GameInfo& info = GetGameInfo();
    if (session == nullptr)
    {
        dbTracef("ReportSimStats - no game obj, nothing to do");
        return false;
    }
    if (session->GetWorld() == nullptr)
    {
        return false;
    }
    const uint64_t matchId = info.GetOnlineId();
    if (matchId == ~uint64_t{0})
    {
        dbTracef("ReportSimStats - LAN game, nothing to do");
        return true;
    }
    dbTracef("ReportSimStats - storing simulation results for match %u:%u",
             static_cast<unsigned>(matchId >> 32), static_cast<unsigned>(matchId & 0xFFFFFFFFu));
    // In a multiplayer match only its host reports: the host as all its machines played it, so
    // that a joiner whose host left first (the session then disconnected, or made it the host)
    // does not report the match a second time.
    constexpr uint32_t kMultiplayerTypes = 0x558;
    if ((info.GetGameType() & kMultiplayerTypes) != 0 && session->IsMatchJoiner())
    {
        const ProgramMatch program = ProgramMatch::Get();
        dbTracef("ReportSimStats - joined the match (now connected %d, host %d): its host reports",
                 program.IsConnected() ? 1 : 0, program.IsHost() ? 1 : 0);
        return true;
    }
    StatLoggingInternal* log = StatLogging::Instance().GetInternal();
    if (log == nullptr)
    {
        return false;
    }
    MatchStatsGather::SetFinalStates(*log, *session->GetWorld());
    MatchStatsGather::Sources sources;
    sources.world = session->GetWorld();
    sources.setup = ModSetup::Instance();
    sources.campaign =
        CampaignManager::Exists() ? CampaignManager::Instance()->GetCurrentState() : nullptr;
    sources.developerMode = m_app.IsDeveloperMode();
    BastionManager* bastion = BastionManager::Instance();
    sources.survivalActive = bastion != nullptr && bastion->IsActive();
    sources.bastionState = bastion != nullptr ? bastion->GetState() : nullptr;
    sources.standings = &m_standings;
    Net::StatsInterface* stats = GameApp::GetStatsInterface();
    SimStatsReport::Counts rows;
    if (stats == nullptr ||
        !SimStatsReport::Send(*stats, MatchStatsGather::GatherSimStats(info, *log, sources), &rows))
    {
        return false;
    }
    m_app.SetLastMatchReport(rows, stats->GetLastSubmission());
    return true;
}

void GameAppSessionHost::QuitProgram(int32_t exitCode)
{
    m_app.Quit(exitCode);
}

void GameAppSessionHost::AddFileLogComment(const char* text)
{
    m_app.AddFileLogComment(text);
}

void GameAppSessionHost::ShowMessage(const char* text)
{
    dbTracef("APP -- Message box: %s", text);
}

void GameAppSessionHost::AskMessageBoxLater(uint32_t title, uint32_t text, int32_t first,
                                            int32_t second, AnswerCallback answer)
{
    const ModUI* ui = ModUI::Instance();
    MessageBoxManager* boxes = ui != nullptr ? ui->GetMessageBoxManager() : nullptr;
    if (boxes == nullptr || IsHeadless())
    {
        answer(AskMessageBox(title, text, first, second));
        return;
    }
    const int32_t box = boxes->CreateMessageBox(
        Localizer::GetString(title), Localizer::GetString(text), first, second,
        fastdelegate::MakeDelegate(this, &GameAppSessionHost::OnQuestionAnswered), nullptr);
    m_questions[box] = std::move(answer);
}

void GameAppSessionHost::OnQuestionAnswered(int32_t boxId, int32_t buttonKind)
{
    const auto found = m_questions.find(boxId);
    if (found == m_questions.end())
    {
        return;
    }
    const AnswerCallback answer = std::move(found->second);
    m_questions.erase(found);
    answer(buttonKind);
}

void GameAppSessionHost::ShowHudNotice(const HudNotice& notice)
{
    GameObjHost::ShowHudNotice(notice);
    if (notice.kind == HudNotice::kConcedePending)
    {
        if (auto* concede =
                FindHUDBinding<BindingConcedeMatchButton>(BindingHostField::ConcedeMatchButton))
        {
            concede->Disable();
        }
    }
    // The session's concede question slides the concede window in, or out once it closed.
    if (notice.kind == HudNotice::kConcedeQuestion)
    {
        if (auto* window = FindHUDBinding<BindingConcedeMatch>(BindingHostField::ConcedeMatch))
        {
            window->Show(notice.flag);
        }
    }
    // A lagging station's prompt or another player's kick vote, and the end of a departed
    // station's votes.
    const ModUI* ui = ModUI::Instance();
    BindingHost* bindings = ui != nullptr ? ui->GetBindingHost() : nullptr;
    if (notice.kind == HudNotice::kKickVote)
    {
        KickVoteNotices::OnKickVote(bindings, notice.station, notice.asker);
    }
    if (notice.kind == HudNotice::kPlayerDropped)
    {
        KickVoteNotices::OnStationLeft(bindings, notice.station);
    }
}

void GameAppSessionHost::ShowBasicMessageBox(uint32_t titleId, const std::string& text)
{
    dbTracef("APP -- Message box %u: %s", titleId, text.c_str());
    if (auto* box = FindHUDBinding<BindingVeskError>(BindingHostField::VeskError))
    {
        box->ShowError(Localizer::GetString(titleId), LocString(base::Utf8ToUtf16(text)));
    }
}

bool GameAppSessionHost::IsHeadless() const
{
    return dynamic_cast<const ScriptedFrontEnd2*>(m_app.GetFrontEnd()) != nullptr;
}

bool GameAppSessionHost::IsPushToTalkHeld() const
{
    return m_app.IsPushToTalkDown();
}

float GameAppSessionHost::GetFrameRate() const
{
    return m_app.GetPerformanceRecorder().GetWindowFrameRate();
}

bool GameAppSessionHost::IsMultithreadLoading() const
{
    return m_app.IsMultithreadLoading();
}

void GameAppSessionHost::OnMatchStarted(GameObj& session)
{
    m_session = &session;
    m_luaSession = std::make_unique<MatchLuaSession>(session, m_app.GetGameInfo());
    m_bastionHeroOutcome.reset();
    // The survival results add to the hero's statistics as they stand before the match.
    const GameInfo& info = m_app.GetGameInfo();
    const int32_t local = info.GetLocalPlayerIndex();
    if ((info.GetGameType() & GameInfo::kBastionTypes) != 0 && local >= 0)
    {
        const GameInfo::PlayerInfo& player = info.GetPlayer(static_cast<size_t>(local));
        StatLogging::Instance().LoadBastionStats(player.userId,
                                                 MatchStatsReport::GetBastionHeroIndex(player));
    }
}

InitList::LoadResult GameAppSessionHost::LoadStep(const char* name)
{
    // "LUA": the match's libraries join the global Lua state.
    if (std::strcmp(name, kLuaStep) == 0 && m_luaSession != nullptr)
    {
        InstallMatchLuaLibraries(m_luaSession.get());
        m_librariesInstalled = true;
    }
    if (std::strcmp(name, kSessionStep) == 0)
    {
        AttachScriptConsole();
    }
    return InitList::Done;
}

void GameAppSessionHost::UnloadStep(const char* name)
{
    if (std::strcmp(name, kLuaStep) == 0 && m_librariesInstalled)
    {
        UninstallMatchLuaLibraries();
        m_librariesInstalled = false;
    }
    if (std::strcmp(name, kSessionStep) == 0)
    {
        DetachScriptConsole();
    }
}

void GameAppSessionHost::AttachScriptConsole()
{
    Console* console = Console::Instance();
    auto* world = m_session != nullptr ? dynamic_cast<ModWorld*>(m_session->GetWorld()) : nullptr;
    Vesk* vesk = world != nullptr ? world->GetVesk() : nullptr;
    if (console == nullptr || vesk == nullptr)
    {
        return;
    }
    std::string key;
    if (AppConfig* config = AppConfig::Instance(); config != nullptr)
    {
        ConfigFile& engine = config->GetEngineConfig();
        engine.SelectSection("");
        engine.GetString(ScriptConsole::kKeySetting, key);
    }
    m_consoleState = &vesk->GetState();
    ScriptConsole::Attach(*console, *m_consoleState, key,
                          [this](std::function<void()> command)
                          {
                              m_consoleCommands.push_back(std::move(command));
                              if (m_session != nullptr)
                              {
                                  m_session->SimSafeCall(&GameAppSessionHost::RunConsoleCommands,
                                                         this);
                              }
                          });
}

void GameAppSessionHost::DetachScriptConsole()
{
    m_consoleCommands.clear();
    if (Console* console = Console::Instance(); console != nullptr && m_consoleState != nullptr)
    {
        ScriptConsole::Detach(*console, *m_consoleState);
    }
    m_consoleState = nullptr;
}

void GameAppSessionHost::RunConsoleCommands(void* self)
{
    auto& host = *static_cast<GameAppSessionHost*>(self);
    while (!host.m_consoleCommands.empty())
    {
        std::function<void()> command = std::move(host.m_consoleCommands.front());
        host.m_consoleCommands.pop_front();
        command();
    }
}

namespace
{
// The chapter names of a campaign match's players, from the current campaign state.
std::vector<std::string> CampaignChapters(const GameInfo& info)
{
    const CampaignManager* campaigns = CampaignManager::Instance();
    const CampaignState* state = campaigns != nullptr ? campaigns->GetCurrentState() : nullptr;
    const CampaignDescription* description =
        state != nullptr ? state->GetCampaignRecord() : nullptr;
    if (description == nullptr)
    {
        return {};
    }
    std::vector<std::string> playerChapters;
    for (int32_t i = 0; i < description->GetPlayerChapterNameCount(); ++i)
    {
        const char* name = description->GetPlayerChapterName(i);
        playerChapters.emplace_back(name != nullptr ? name : "");
    }
    // A networked campaign's joining machine sees the two players the other way round.
    bool joined = false;
    if ((info.GetGameType() & GT_MULTIPLAYER_CAMPAIGN) != 0)
    {
        Net::NetworkManager* network = Net::NetworkManager::Get();
        const Net::MatchInterface* match =
            network != nullptr ? network->GetMatchInterface() : nullptr;
        joined = match != nullptr && !match->IsHost();
    }
    // The chapter key of each computer player of the deployed mission, in order.
    std::vector<std::string> computerChapters;
    if (const CampaignMission* mission = state->GetCurrentMission())
    {
        for (const MissionPlayerEntry& player : mission->GetNonHumanPlayers())
        {
            computerChapters.emplace_back(FixedTextView(player.chapterKeyName));
        }
    }
    return TeamColourManager::CampaignChapterNames(playerChapters, description->IsArmyBuilder(),
                                                   joined, computerChapters);
}
}  // namespace

void GameAppSessionHost::RunMissionStartScripts()
{
    // A campaign mission is deployed as it starts: the campaign follows the match's events.
    if ((m_app.GetGameInfo().GetGameType() & GameInfo::kCampaignTypes) != 0)
    {
        if (CampaignManager* campaign = CampaignManager::Instance())
        {
            campaign->OnDeploy(false);
        }
    }
    // Every player's colour scheme, its race's first default chapter unless the set-up gave one.
    World* world = m_session != nullptr ? m_session->GetWorld() : nullptr;
    if (TeamColourManager* colours = TeamColourManager::Instance();
        colours != nullptr && world != nullptr)
    {
        std::vector<TeamColourManager::MatchPlayer> players;
        // The set-up's colour record of each player in its player map (kept for the call).
        const ModSetup* setup = ModSetup::Instance();
        std::vector<ArmyColours> records;
        records.reserve(world->GetPlayerCount());
        for (size_t index = 0; index < world->GetPlayerCount(); ++index)
        {
            const Player* player = world->GetPlayerAt(index);
            if (player == nullptr)
            {
                continue;
            }
            const auto* modPlayer = dynamic_cast<const ModPlayer*>(player);
            const ArmyColours* record = nullptr;
            if (setup != nullptr && setup->IsPlayerInMap(player->GetID()))
            {
                records.push_back(setup->GetSlotLoadout(player->GetID()));
                record = &records.back();
            }
            // The player's kind and user id resolve a custom badge of its record.
            const GameInfo::PlayerInfo* described =
                m_app.GetGameInfo().FindPlayerById(static_cast<int32_t>(player->GetID()));
            players.push_back(
                {player->GetID(),
                 modPlayer != nullptr ? modPlayer->GetRaceID() : TeamColourManager::kUnknownRace,
                 record, described != nullptr ? static_cast<int32_t>(described->kind) : -1,
                 described != nullptr ? described->userId : 0});
            if (modPlayer != nullptr)
            {
                colours->SetPlayerOnlineLevel(player->GetID(), modPlayer->GetOnlineLevel());
            }
        }
        std::vector<std::string> campaignChapters;
        const bool campaign = (m_app.GetGameInfo().GetGameType() &
                               (GT_SINGLEPLAYER_CAMPAIGN | GT_MULTIPLAYER_CAMPAIGN)) != 0;
        if (campaign)
        {
            campaignChapters = CampaignChapters(m_app.GetGameInfo());
        }
        colours->OnSimStart(players, campaign ? &campaignChapters : nullptr,
                            m_app.GetGameInfo().GetGameType(),
                            setup != nullptr && setup->GetRecord().isPlayback);
    }
    if (m_session != nullptr)
    {
        m_app.StartMatchPresentation(*m_session);
    }
    RunMissionStartExecScripts();
}

void GameAppSessionHost::OnMatchFrame()
{
    if (Console* console = Console::Instance())
    {
        console->UpdateTimers();
    }
}

void GameAppSessionHost::RunGameEndScripts()
{
    RunGameEndExecScripts();
}

void GameAppSessionHost::OnMatchEnding()
{
    // A survival match's end saves the local progress and stops it hearing the match.
    if (BastionManager* bastion = BastionManager::Instance();
        bastion != nullptr && (m_app.GetGameInfo().GetGameType() & GameInfo::kBastionTypes) != 0)
    {
        bastion->OnGameEnd();
    }
    // What the world's teardown does is no part of the match: the statistics stop counting
    // and leave its event system and players while they still stand.
    StatLogging& statistics = StatLogging::Instance();
    statistics.DetachEvents();
    m_survivalTally.Detach();
    if (StatLoggingInternal* log = statistics.GetInternal())
    {
        statistics.StopMatchStatistics();
        log->Detach();
        m_endStatisticsPlayers = MatchStatsDigest::DescribePlayers(*log);
        m_endStatistics = MatchStatsDigest::Describe(*log);
    }
}

void GameAppSessionHost::OnMatchEnded(const MatchSummary& summary)
{
    if (m_librariesInstalled)
    {
        UninstallMatchLuaLibraries();
        m_librariesInstalled = false;
    }
    m_luaSession.reset();
    MatchSummary ended = summary;
    ended.statisticsPlayers = std::exchange(m_endStatisticsPlayers, std::string());
    ended.statistics = std::exchange(m_endStatistics, std::string());
    ended.survival = m_survivalTally.Describe();
    ended.survivalProgress = m_survivalTally.GetStartProgress();
    m_app.OnMatchEnded(ended);
    if (TeamColourManager* colours = TeamColourManager::Instance())
    {
        colours->SimShutdown();
    }
    m_session = nullptr;
}
