/*
 * Drives the front end's life as a state machine that Update steps. Start creates the movies and
 * hands the reason's slow work to a loader thread; Update waits for that thread, then
 * OnStartWorkDone starts a match or queues the start-up movies or the loading screen. Later steps
 * queue one another through pendingAction, which a following Update takes, so movie callbacks need
 * not change screens while they run. Account and invitation events act at once or leave a flag or
 * a pending join for Update, depending on the state. UnloadFrontEnd takes everything down in
 * dependency order.
 */
#include "game/game/src/frontend/scaleformfrontend/scaleformfrontend.h"
#include "game/game/src/frontend/scaleformfrontend/frontendloaded.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "engine/debug/trace.h"
#include "engine/localizer/localizer.h"
#include "engine/murmel/murmel.h"
#include "engine/murmel/singleton.h"
#include "engine/murmel/volumemanager.h"
#include "engine/platform/options.h"
#include "engine/platform/window.h"
#include "engine/util/resource/inventory.h"
#include "engine/velloc/globallua.h"
#include "game/game/src/app/appconfig.h"
#include "game/game/src/app/appswitches.h"
#include "game/game/src/app/gameapp.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/app/gameinfo/gameinfomodsetup.h"
#include "game/game/src/app/initlist/loadthread.h"
#include "game/game/src/app/monitors/invitationwatcher.h"
#include "game/game/src/frontend/scaleformfrontend/apploadingform.h"
#include "game/game/src/frontend/scaleformfrontend/baseform.h"
#include "game/game/src/frontend/scaleformfrontend/bridgecursor.h"
#include "game/game/src/frontend/scaleformfrontend/creditsscreen.h"
#include "game/game/src/frontend/scaleformfrontend/femessageboxmanager.h"
#include "game/game/src/frontend/scaleformfrontend/formmanager.h"
#include "game/game/src/frontend/scaleformfrontend/forms/armypainter.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/chatchannelspanel.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroomcontroller.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/warroom/warroommovies.h"
#include "game/game/src/frontend/scaleformfrontend/frontendvis.h"
#include "game/game/src/frontend/scaleformfrontend/inputboxmanager.h"
#include "game/game/src/frontend/scaleformfrontend/loadingscreenhelper.h"
#include "game/game/src/frontend/scaleformfrontend/optionssettings.h"
#include "game/game/src/frontend/scaleformfrontend/popupmenumanager.h"
#include "game/game/src/frontend/scaleformfrontend/startupmovies.h"
#include "game/game/src/frontend/scaleformfrontend/tooltipmanager.h"
#include "game/game/src/frontend/scaleformfrontend/transitioncontrolform.h"
#include "game/game/src/gameobj/gameobj.h"
#include "game/gameengine/scenarioinfo.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/contentmanagement/bastionmanager.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemodui/panels/fullscreendisplaypanel.h"
#include "game/gamemodui/panels/tooltippanel.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfmovieloader.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/viz/worldviscontext.h"
#include "shared/network/core/invitationevents.h"
#include "shared/network/internal/interfaces/accountinterface.h"
#include "shared/velloc/binding/luaargs.h"

namespace
{
// The sounds of the online services' events, ready before any of them happens.
constexpr const char* kOnlineEventSounds[] = {
    "UI\\OnlineEventsUI\\playerjoinsyourgame", "UI\\OnlineEventsUI\\invitation",
    "UI\\OnlineEventsUI\\countdown",           "UI\\OnlineEventsUI\\friendLogin",
    "UI\\OnlineEventsUI\\friendRequest",       "UI\\OnlineEventsUI\\automatchfound",
    "UI\\OnlineEventsUI\\automatchlaunch",
};

// The volume layer the front end silences while the window has no focus.
constexpr const char* kFocusVolumeOwner = "FrontEndFocus";

// The folder of the form movies and their picture lists.
constexpr const char* kFormMovieFolder = "ui\\movies\\front_end\\";

// The screen kind that stands for every owner of the 3D view.
constexpr int32_t kAnyActiveOwner = 6;

// Which layers take input once the overlays are reset: all but the modal dialogs' layer.
struct LayerInput
{
    int32_t layer;
    bool input;
};
constexpr LayerInput kOverlayLayerInput[] = {
    {0, true}, {1, true}, {2, true},  {3, true}, {4, true},  {5, true},
    {6, true}, {7, true}, {8, false}, {9, true}, {10, true},
};

// The texts of the platform errors 0 to 3; 0 for another code.
uint32_t SteamErrorText(int32_t code)
{
    switch (code)
    {
        case 0:
            return 9148557;
        case 1:
            return 9148560;
        case 2:
            return 9148558;
        case 3:
            return 9148559;
        // OnSteamError takes 0 as "nothing to show" and stops there.
        default:
            return 0;
    }
}

void SetAllSoundsMuted(bool muted)
{
    // Without a running sound engine the request is dropped; the muted flag that MuteFocus keeps
    // is separate and changes all the same.
    if (!murmel::initialized() || !murmel::Singleton<murmel::VolumeManager>::valid())
    {
        return;
    }
    // Sets the front end's own named layer on the master volume to 0 or 1, so unmuting restores
    // this layer's factor and does not write the volumes of other owners.
    murmel::Singleton<murmel::VolumeManager>::instance().set(
        kFocusVolumeOwner, murmel::VolumeManager::kMaster, muted ? 0.0f : 1.0f, 0.0f, true);
}

template <typename T>
T* FindPanel(int32_t slot)
{
    SFMovieManager* movies = SFMovieManager::Instance();
    const int32_t id = GetPanelMovieID(slot);
    if (movies == nullptr || id == PanelMovieIDs::kNoMovie)
    {
        return nullptr;
    }
    // Null when the slot's movie is not loaded or is of another type than T, so callers need one
    // check for both.
    return dynamic_cast<T*>(movies->FindMovie(id));
}

void HidePanel(int32_t slot)
{
    if (SFMovie* panel = FindPanel<SFMovie>(slot); panel != nullptr && panel->IsVisible())
    {
        panel->SetVisible(false);
    }
}

// Whether the application shows a front end (none while a match runs); a front end without
// an application (a test) stands alone and counts as one.
bool HasFrontEnd()
{
    const GameApp* app = GameApp::Instance();
    return app == nullptr ||
           (app->GetMode() == GameApp::MODE_FrontEnd && app->GetFrontEnd() != nullptr);
}

// Leaves a campaign or survival run the player was in: the campaign manager goes and the
// survival mode is no longer active.
void LeaveCampaign(bool resetSetup)
{
    if (CampaignManager::Exists())
    {
        CampaignManager::Destroy();
        // The mod set-up is reset just when a campaign was really running and the caller asked for
        // it: an accepted invitation passes true, a platform error passes false.
        if (ModSetup* setup = ModSetup::Instance(); resetSetup && setup != nullptr)
        {
            setup->Reset();
        }
    }
    if (BastionManager* bastion = BastionManager::Instance();
        bastion != nullptr && bastion->IsActive())
    {
        bastion->SetActive(false);
    }
}

// The console's TransitionToScreen("news"): the transition a screen's button would start.
void LuaTransitionToScreen(const char* screen)
{
    if (screen == nullptr || *screen == '\0')
    {
        ThrowLuaBindingException("TransitionToScreen: no screen name");
    }
    TransitionToScreen(screen);
}

}  // namespace

// Runs the start work of a start reason on a loader thread and keeps whether it succeeded.
class ScaleformFrontEnd::ScaleformLoadThread : public LoadThread
{
public:
    ScaleformLoadThread(ScaleformFrontEnd& frontEnd, int32_t reason)
        : m_frontEnd(frontEnd), m_reason(reason)
    {
        // Starting comes last in the constructor, because Run reads the front end and the reason
        // from the new thread at once.
        Start();
    }
    // Waits for StartWork to return before the members that Run uses are destroyed. Resetting
    // loadTask therefore blocks the caller until the work is over.
    ~ScaleformLoadThread() override { Join(); }

    // Read once IsFinished is true.
    bool Succeeded() const { return m_succeeded.load(); }

private:
    int32_t Run() override
    {
        m_succeeded = m_frontEnd.StartWork(m_reason);
        return m_succeeded ? 1 : 0;
    }

    ScaleformFrontEnd& m_frontEnd;
    int32_t m_reason;
    std::atomic<bool> m_succeeded{false};
};

ScaleformFrontEnd::ScaleformFrontEnd() : m_data(std::make_unique<ScaleformFrontEndData>()) {}

ScaleformFrontEnd::~ScaleformFrontEnd()
{
    // The loader thread works on this object's members, so it has to end before any of them goes.
    m_data->loadTask.reset();
    // The screens hold the modal tracker: they go first.
    if (m_screensCreated)
    {
        UnloadFrontEnd();
    }
}

// Life

bool ScaleformFrontEnd::Start(int32_t reason, const ScenarioInfo* scenario)
{
    dbTracef("GAME -- Beginning FE");
    m_data->loadTask.reset();  // an earlier start's work ends first
    // Everything an earlier start left behind is cleared here, because the same object can be
    // started again: a stale entry screen would otherwise win in FirstScreen.
    m_startReason = reason;
    m_startExitCode = 0;
    m_savedGame.reset();
    m_entryScreen.clear();
    m_entryNewCampaignSession = false;
    if (reason == FESTART_AfterStopToPerfTest)
    {
        SetPerformanceTestResultPending(true);  // the options screen shows it
    }
    // Copied because the scenario is used in OnStartWorkDone, some frames after this call has
    // returned to its caller.
    if (reason == FESTART_GameLoad && scenario != nullptr)
    {
        m_savedGame = std::make_unique<ScenarioInfo>();
        m_savedGame->Assign(*scenario);
    }
    return StartFrontEnd(reason);
}

bool ScaleformFrontEnd::StartFrontEnd(int32_t reason)
{
    dbTracef("starting fe");
    // The screens' loading list reads the reason (after a match it keeps the mod set-up).
    m_data->loadArgument = reason;
    if (!LoadFrontEnd())
    {
        return false;
    }
    // The reason's own work runs on the loader thread; the frames poll it.
    m_data->loadStage = kLoadStageThreaded;
    // The constructor starts the thread, so what StartWork reads, such as m_formIds and m_vis,
    // must be in place by now. That is why LoadFrontEnd runs first.
    m_data->loadTask = std::make_unique<ScaleformLoadThread>(*this, reason);
    return true;
}

bool ScaleformFrontEnd::LoadFrontEnd()
{
    dbTracef("ScaleformFrontEnd - Loading Front End");
    if (murmel::initialized())
    {
        // Unloading does not unmute, so a mute from an earlier run is lifted here, together with
        // the flag below. If the window is inactive, the first full Update mutes again.
        SetAllSoundsMuted(false);
        for (const char* sound : kOnlineEventSounds)
        {
            murmel::precache(sound);
        }
    }
    m_data->muted = false;
    if (!CreateScreens())
    {
        dbTracef("FE -- failed to load UI screens");
        if (GameApp* app = GameApp::Instance())
        {
            app->Quit(kExitScreensFailed);
        }
        return false;
    }
    LoadStartupMovieList();
    BindConsoleFunctions();
    // The 3D backdrop: no render views until a screen sets it up.
    m_vis.reset();
    // The view is given a bare pointer to its environment. So the old view goes before the old
    // environment is replaced, and the new view is made after the new environment.
    m_visEnvironment = FrontEndVis::CreateEnvironment();
    m_vis = std::make_unique<FrontEndVis>(m_visEnvironment.get());
    m_vis->GetUIModels().Load(FrontEndUIModelTable::kDefaultFile);
    return true;
}

void ScaleformFrontEnd::BindConsoleFunctions()
{
    // Bound with the "dev" option alone, and once: a filled list means that an earlier load has
    // bound the function already.
    if (!Plat::Options::Exist("dev") || !m_data->luaFunctions.empty())
    {
        return;
    }
    if (MTGlobalLua::ScopedState state; state)
    {
        m_data->luaFunctions.push_back(
            LuaBinding::Bind(*state.Get(), "TransitionToScreen", &LuaTransitionToScreen));
    }
}

void ScaleformFrontEnd::UnbindConsoleFunctions()
{
    if (m_data->luaFunctions.empty())
    {
        return;
    }
    // Held across the clear, so the bindings are released while the Lua state is taken.
    MTGlobalLua::ScopedState state;
    m_data->luaFunctions.clear();
}

void ScaleformFrontEnd::LoadStartupMovieList()
{
    // A list file set on this object wins; the default one is read when none is set.
    m_data->startupMovies = FEHelpers::LoadStartupMovieList(
        m_movieListFile.empty() ? FEHelpers::kStartupMovieListFile : m_movieListFile.c_str());
    AppConfig* config = AppConfig::Instance();
    m_data->moviesSkippable = FEHelpers::AreStartupMoviesSkippable(
        config != nullptr ? &config->GetLocalConfig() : nullptr);
}

// Runs on the loader thread. A first start and restarts for size or device need no work here.
// After a match the mod set-up is left as it is and the pictures are precached. The remaining
// reasons reset the set-up, and all of them but FESTART_AppRestartOther precache too;
// FESTART_GameLoad, for example, does both.
bool ScaleformFrontEnd::StartWork(int32_t reason)
{
    switch (reason)
    {
        case FESTART_First:
        case FESTART_AppRestartSize:
        case FESTART_AppRestartDevice:
            break;
        case FESTART_AfterGameStop:
        case FESTART_AfterStopToHub:
            Precache();
            break;
        default:
        {
            ModSetup* setup = ModSetup::Instance();
            if (setup == nullptr || !setup->Reset())
            {
                dbTracef("FE -- failed MODSetupCreate");
                // Only stored here: Update quits the application with this code once it has seen
                // the thread end.
                m_startExitCode = GameApp::kExitRestartSetupFailed;
                return false;
            }
            if (reason != FESTART_AppRestartDevice && reason != FESTART_AppRestartOther)
            {
                Precache();
            }
            break;
        }
    }
    dbTracef("starting fe done");
    return true;
}

void ScaleformFrontEnd::OnStartWorkDone()
{
    // Called by Update after the loader thread is gone, so members can be used freely. Each way
    // out starts a match, queues one action for the next frame, or goes straight to the menus
    // state.
    const int32_t reason = m_data->loadArgument;
    if (reason == FESTART_GameLoad && m_savedGame != nullptr)
    {
        // Moved into a local, so the saved game is used up by this one attempt whether or not the
        // match starts.
        const std::unique_ptr<ScenarioInfo> saved = std::move(m_savedGame);
        if (StartGame(saved.get()))
        {
            return;
        }
        // The saved game does not start: the player gets the menus instead.
        m_data->pendingAction = kActionShowLoadingScreen;
        return;
    }
    // The returns from a campaign mission and from a campaign's game go their own way.
    FrontEndEntryRoute route;
    if (OnFrontEndLoaded(reason, route))
    {
        m_entryScreen = route.screen;
        m_entryNewCampaignSession = route.newCampaignSession;
        if (!route.menus)
        {
            // No screen is queued on this route. The menus state still matters: it makes CanQuit
            // answer true and lets an invitation be joined at once.
            m_data->state = kStateMenus;
            return;
        }
        m_data->pendingAction = kActionShowLoadingScreen;
        return;
    }
    // The movies play on the very first start alone, and either switch turns them off. A start
    // with "+connect_lobby" thus goes straight to the loading screen.
    const bool movies = reason == FESTART_First && !AppSwitches::Exist("nomovies") &&
                        !AppSwitches::Exist("+connect_lobby");
    m_data->pendingAction = movies ? kActionStartMovies : kActionShowLoadingScreen;
}

void ScaleformFrontEnd::Shutdown(int32_t reason)
{
    if (reason == FESHUTDOWN_Quit)
    {
        dbTracef("ShutdownFrontEnd-- FE_ShutdownQuit.");
    }
    // Dialogs are closed while their movies still exist, since UnloadFrontEnd below clears the
    // movies.
    if (m_data->state == kStateMovies || m_data->state == kStateMenus)
    {
        ResetOverlays();
        m_data->modalTracker.Update();
    }
    dbTracef("GAME -- Ending FE");
    m_data->loadTask.reset();  // the start work ends before what it touches goes
    m_data->loadStage = kLoadStageNone;
    UnloadFrontEnd();
}

void ScaleformFrontEnd::UnloadFrontEnd()
{
    dbTracef("ScaleformFrontEnd - Unloading Front End");
    // The registered manager is one of the movies about to be cleared, so it is unhooked first.
    // Another manager that was registered in its place is left alone.
    if (FEMessageBoxManager* boxes = GetMessageBoxes();
        boxes != nullptr && MessageBoxManager::GetFrontEnd() == boxes)
    {
        MessageBoxManager::SetFrontEnd(nullptr);
    }
    // The War Room goes before its movies (a campaign mission starts; the way back makes it
    // anew).
    DestroyWarRoomController();
    // The movies are cleared just when this front end created them, and the shutting-down flag
    // covers the clear alone, so that the next load finds the manager usable.
    if (SFMovieManager* movies = SFMovieManager::Instance(); movies != nullptr && m_screensCreated)
    {
        movies->SetShuttingDown(true);
        movies->Clear();
        movies->SetShuttingDown(false);
    }
    // Also tells the destructor that the screens are gone, so it does not unload a second time.
    m_screensCreated = false;
    UnbindConsoleFunctions();
    m_ownLoader.reset();
    m_layerIsolation = LayerIsolation();
    m_vis.reset();  // its views and camera controller go before the environment
    m_visEnvironment.reset();
    const GameApp* app = GameApp::Instance();
    // The inventory's contents are kept through a restart transition. Without an application they
    // are flushed whenever the inventory is set up.
    if ((app == nullptr || !app->IsRestartTransition()) && Inv::Inventory::IsSetup())
    {
        Inv::Inventory::Flush();
    }
    m_data->modalTracker.Reset();
    m_data->pendingAction = kActionNone;
    m_data->state = kStateNotLoaded;
}

// Screens

bool ScaleformFrontEnd::CreateScreens()
{
    SFMovieManager* movies = SFMovieManager::Instance();
    // A missing movie manager counts as success: the front end runs on without screens,
    // m_screensCreated stays false, and ShowLoadingScreen later steps the load list by itself.
    if (movies == nullptr)
    {
        dbTracef("FE -- No movie manager: the front end shows no screens");
        return true;
    }
    movies->Clear();
    movies->SetActive(true);
    movies->SetShuttingDown(false);
    // Visibility is set before the movie joins its layer, so a hidden movie is hidden from the
    // start. The new movie is handed to the manager, and nothing here deletes it.
    const auto add = [movies](SFMovie* movie, int32_t layer, bool visible)
    {
        movie->SetVisibleQuiet(visible);
        movies->AddMovie(movie, layer);
    };
    // The drag cursor (layer 10) comes first; then the queue runs once.
    add(new BridgeCursor(), BridgeCursor::kLayer, false);
    movies->ProcessRequestQueue();
    const GameApp* app = GameApp::Instance();
    // Both callbacks capture this object, so the form must not outlive it; the destructor unloads
    // the screens for that reason. The second callback leads to OnLoadingScreenDone, which queues
    // the main menu.
    add(new AppLoadingForm(
            std::make_unique<FEHelpers::LoadingScreenHelper>([this] { Precache(); },
                                                             KeepsModSetup()),
            [this] { OnLoadingScreenDone(); }, app != nullptr ? app->GetRatingRegion() : 0),
        AppLoadingForm::kLayer, false);
    add(new FullScreenDisplayPanel(), 0, false);
    CreateWarRoomMovies(*movies);
    // The War Room, survival inventory and chat channels movies join this list
    // with their screens. The tooltip panel stays visible: it draws only a shown tooltip.
    TooltipPanel::AddToLayer(*movies, TooltipPanel::kFrontEndLayer);
    add(new FormManager(), 2, false);
    // The army painter waits hidden over the screens until the main menu opens it.
    add(new ArmyPainter(), ArmyPainter::kLayer, false);
    add(new PopupMenuManager(), PopupMenuManager::kLayer, false);
    add(new ToolTipManager(), ToolTipManager::kLayer, false);
    FEMessageBoxManager* boxes = new FEMessageBoxManager(&m_data->modalTracker);
    add(boxes, FEMessageBoxManager::kLayer, true);
    add(new InputBoxManager(&m_data->modalTracker), InputBoxManager::kLayer, false);
    add(new CreditsScreen(), CreditsScreen::kLayer, false);
    // The chat lobby waits hidden until a form opens it.
    if (!AppSwitches::Exist("nochatlobby"))
    {
        add(new ChatChannelsPanel(), ChatChannelsPanel::kLayer, false);
    }
    movies->ProcessRequestQueue();
    // The modal layer starts without input, the same state that ResetOverlays brings back.
    movies->SetLayerInputEnabled(ModalTracker::kModalLayer, false);
    movies->ProcessRequestQueue();
    MessageBoxManager::SetFrontEnd(boxes);
    if (FormManager* forms = GetFormManagerMovie())
    {
        m_formIds = forms->GetFormIds();  // read by the precache, also on the loader thread
    }
    m_screensCreated = true;
    return true;
}

void ScaleformFrontEnd::ResetOverlays()
{
    // The dialogs go first, then the tracker forgets them, and the layers' input is set last. That
    // way nothing a closing dialog does to the input can outlast the reset.
    if (FEMessageBoxManager* boxes = GetMessageBoxes())
    {
        boxes->DeleteAllMessageBoxes();
    }
    if (InputBoxManager* input = FindPanel<InputBoxManager>(PanelMovieIDs::kInputBoxManager);
        input != nullptr && input->IsShown())
    {
        input->Close();
    }
    m_data->modalTracker.Reset();
    if (SFMovieManager* movies = SFMovieManager::Instance())
    {
        for (const LayerInput& entry : kOverlayLayerInput)
        {
            movies->SetLayerInputEnabled(entry.layer, entry.input);
        }
        movies->ProcessRequestQueue();
    }
}

FormManager* ScaleformFrontEnd::GetFormManagerMovie()
{
    return FindPanel<FormManager>(PanelMovieIDs::kFormManager);
}

FEMessageBoxManager* ScaleformFrontEnd::GetMessageBoxes()
{
    return FEMessageBoxManager::GetFrontEndMessageBoxManager();
}

BaseForm* ScaleformFrontEnd::FindForm(const char* name) const
{
    FormManager* forms = GetFormManagerMovie();
    return forms != nullptr && name != nullptr ? forms->FindForm(name) : nullptr;
}

bool ScaleformFrontEnd::KeepsModSetup() const
{
    // As the start work after a match does: the set-up keeps the match's players.
    return m_data->loadArgument == FESTART_AfterGameStop;
}

// The screen of the entry route comes first. Otherwise the main menu is the answer unless three
// things hold together: the front end was entered after a match, the match was a multiplayer game
// or a playback, and the form manager has the post-game form.
const char* ScaleformFrontEnd::FirstScreen() const
{
    // Back from a network match (or its replay) the players see the post-game statistics
    // first, when the program has that screen.
    if (!m_entryScreen.empty())
    {
        return m_entryScreen.c_str();
    }
    GameApp* app = GameApp::Instance();
    if (m_data->loadArgument != FESTART_AfterGameStop || app == nullptr)
    {
        return kMainMenuScreen;
    }
    const uint32_t type = app->GetGameInfo().GetGameType();
    // The multiplayer types are tested as bits of a mask, while a playback must equal its type
    // exactly.
    if ((type & GameInfo::kMultiplayerTypes) == 0 && type != GT_PLAYBACK)
    {
        return kMainMenuScreen;
    }
    const FormManager* forms = GetFormManagerMovie();
    if (forms == nullptr)
    {
        return kMainMenuScreen;
    }
    const std::vector<std::string> ids = forms->GetFormIds();
    return std::find(ids.begin(), ids.end(), kPostGameScreen) != ids.end() ? kPostGameScreen
                                                                           : kMainMenuScreen;
}

void ScaleformFrontEnd::ShowScreen(const char* screen)
{
    // Set even when there is no form manager, so a front end without screens still reaches the
    // menus state and can quit.
    m_data->state = kStateMenus;
    dbTracef("FE -- Showing the screen '%s'", screen != nullptr ? screen : "");
    if (FormManager* forms = GetFormManagerMovie())
    {
        forms->SetVisible(true);
        forms->SetStartScreen(screen);
    }
}

// Frames

bool ScaleformFrontEnd::MoviesAreUpdated()
{
    const GameApp* app = GameApp::Instance();
    // Without an application the manager's presence is enough; with one, its UI update setting
    // decides as well.
    return SFMovieManager::Instance() != nullptr && (app == nullptr || app->GetUIUpdate());
}

// The order matters. A quit request is looked at first, then a running loader thread ends the call
// early. After that one pending action is carried out, and the mute state, dialogs, 3D view and
// War Room are stepped. The loading screen comes next, so one that the action has just opened is
// stepped in the same call. What needs the player's attention is last and waits for an active
// window.
void ScaleformFrontEnd::Update(bool, float seconds)
{
    ScaleformFrontEndData& d = *m_data;
    GameApp* shell = GameApp::Instance();
    const bool active = Plat::Window::IsActive() || (shell != nullptr && shell->IsForceActive());

    // The request stays set until the state allows it: one made during the loading screen is
    // carried out once the menus are reached.
    if (d.quitRequested && CanQuit())
    {
        dbTracef("ScaleformFrontEnd::Process: shutdown requested");
        d.quitRequested = false;
        if (GameApp* app = GameApp::Instance())
        {
            app->Quit(0);
        }
    }

    if (d.loadTask != nullptr)
    {
        // Nothing below runs while the thread works, which keeps the frame away from the data that
        // StartWork uses, such as the 3D view it precaches models for.
        if (!d.loadTask->IsFinished())
        {
            return;
        }
        const bool started = d.loadTask->Succeeded();
        // Cleared before the follow-up work, so IsStarting already answers false when
        // OnStartWorkDone starts a match or picks the next step.
        d.loadTask.reset();
        d.loadStage = kLoadStageNone;
        dbTracef("ScaleformFrontEnd::Process - threaded loading task complete");
        if (!started)
        {
            if (GameApp* app = GameApp::Instance())
            {
                app->Quit(m_startExitCode.load());
            }
            return;
        }
        OnStartWorkDone();
        return;
    }

    const int32_t action = d.pendingAction;
    // Cleared before the action runs, because the action may queue the next one: PlayNextMovie
    // asks for the loading screen when no movie is left. Clearing afterwards would lose that
    // request.
    d.pendingAction = kActionNone;
    switch (action)
    {
        case kActionStartMovies:
            d.state = kStateMovies;
            PlayNextMovie();
            break;
        case kActionShowLoadingScreen:
            d.state = kStateLoadingScreen;
            ShowLoadingScreen();
            break;
        case kActionShowMainMenu:
            // The mod has been read again by now: the session's descriptions point at its
            // blueprints.
            if (std::exchange(m_entryNewCampaignSession, false) && !CampaignManager::Exists())
            {
                // The flag that leads here is used up even when a campaign manager exists already,
                // so a later return to the main menu does not create one by surprise.
                CampaignManager::Create();
            }
            ShowScreen(FirstScreen());
            // An invitation accepted before the menus were up is handled now, after the screen is
            // shown, so that a message about being offline has the menus behind it.
            if (d.pendingJoin.IsSet())
            {
                JoinPendingGroup();
            }
            break;
        default:
            break;
    }

    MuteFocus(active);
    d.modalTracker.Update();
    if (SFMovieManager* movies = SFMovieManager::Instance())
    {
        m_layerIsolation.Update(*movies);
    }
    if (m_vis != nullptr)
    {
        m_vis->Update3D(seconds);
    }
    if (WarRoomController* warRoom = WarRoomController::Instance())
    {
        warRoom->Update(seconds);
    }

    // Without movie updates the front end steps its loading screen itself.
    if (d.state == kStateLoadingScreen)
    {
        if (m_ownLoader != nullptr)
        {
            // The end is checked before the next step, so the loader is removed in the call after
            // its last step. OnLoadingScreenDone then queues the main menu for the call after
            // that.
            if (m_ownLoader->IsDone())
            {
                m_ownLoader.reset();
                OnLoadingScreenDone();
            }
            else if (!m_ownLoader->HasFailed())
            {
                m_ownLoader->Step();
            }
        }
        else if (!MoviesAreUpdated())
        {
            // The form exists but its manager is not updating it, so it is updated here; otherwise
            // its load list would not advance and the menus would not come.
            if (AppLoadingForm* form = FindPanel<AppLoadingForm>(AppLoadingForm::kPanelSlot);
                form != nullptr && form->IsVisible())
            {
                form->Update(seconds);
            }
        }
    }

    // The disconnect box set off by OnAccountEvent is held back until the window is active, and
    // the flag keeps it until then. Several disconnects in the meantime show one box.
    if (!active)
    {
        return;
    }
    if (d.showDisconnectBox)
    {
        d.showDisconnectBox = false;
        ShowMessageBox(kDisconnectTitle, kDisconnectText);
    }
}

void ScaleformFrontEnd::UpdateSecond(float) {}

void ScaleformFrontEnd::Render()
{
    // The backdrop goes into its render texture before the movies draw over and with it.
    if (m_vis != nullptr)
    {
        m_vis->Render3D();
    }
}

void ScaleformFrontEnd::Quit()
{
    dbTracef("ScaleformFrontEnd::RequestQuit");
    // Only marks the wish; Update passes it to the application when CanQuit allows.
    m_data->quitRequested = true;
}

bool ScaleformFrontEnd::CanQuit()
{
    // Both states come after the start work and outside the loading screen, so quitting does not
    // cut into a load.
    return m_data->state == kStateMovies || m_data->state == kStateMenus;
}

bool ScaleformFrontEnd::IsStarting() const
{
    return m_data->loadTask != nullptr;
}

void ScaleformFrontEnd::Precache()
{
    // Counted before the check for a UI, so a run that loads nothing counts as well. Precache is
    // reached from the loader thread through StartWork and again from the loading screen's helper,
    // but not at the same time: Update does not show the loading screen until the thread has
    // ended.
    ++m_precaches;
    if (SFMovieLoader::GetLoader() == nullptr)
    {
        return;  // no UI: nothing draws the pictures
    }
    // The pictures each form movie lists, as its screen will ask for them.
    for (const std::string& form : m_formIds)
    {
        // The form's id doubles as its file name: "news" gives "ui\movies\front_end\news".
        SFMovieLoader::PrecacheMovieTextures((std::string(kFormMovieFolder) + form).c_str());
    }
    // The screens' default models (the table is read before the start work begins).
    if (m_vis != nullptr)
    {
        m_vis->PrecacheUIModels();
    }
}

void ScaleformFrontEnd::MuteFocus(bool active)
{
    // Acts on a change of focus alone: the flag remembers the last setting, so frames without a
    // change send nothing to the sound engine.
    if (active && m_data->muted)
    {
        m_data->muted = false;
        SetAllSoundsMuted(false);
    }
    else if (!active && !m_data->muted)
    {
        m_data->muted = true;
        SetAllSoundsMuted(true);
    }
}

// Start-up movies and the loading screen

void ScaleformFrontEnd::PlayNextMovie()
{
    ScaleformFrontEndData& d = *m_data;
    // The front end may have left the movies since this was queued, and then no further movie may
    // start.
    if (d.state != kStateMovies)
    {
        return;
    }
    if (!MoviesAreUpdated() && !d.startupMovies.empty())
    {
        // Nothing would play them: on to the loading screen.
        dbTracef("FE -- No movie updates: the start-up movies are skipped");
        d.startupMovies.clear();
    }
    FullScreenDisplayPanel* panel =
        FindPanel<FullScreenDisplayPanel>(PanelMovieIDs::kFullScreenDisplay);
    while (!d.startupMovies.empty())
    {
        const std::string name = d.startupMovies.front();
        // Taken off the list before it is opened, so a movie that cannot be opened is passed over
        // and not tried again: with "a" missing and "b" present, the loop goes on to play "b" in
        // the same call.
        d.startupMovies.erase(d.startupMovies.begin());
        char file[128];
        std::snprintf(file, sizeof(file), kStartupMovieFormat, name.c_str());
        if (panel != nullptr && panel->LoadMovie(file))
        {
            panel->SetSkippable(d.moviesSkippable);
            panel->SetModal(true);
            panel->SetVisible(true);
            // Set before playback begins. When the movie ends or is skipped, OnMovieFinished
            // queues kActionStartMovies, and Update calls PlayNextMovie again until the list is
            // empty.
            panel->SetFinishedCallback({this, &ScaleformFrontEnd::OnMovieFinished});
            panel->Play(false);
            dbTracef("FE -- Playing the start-up movie '%s'", file);
            return;
        }
        dbTracef("'%s' could not be opened", file);
    }
    // Reached with an empty list, whether all movies have played, none could be opened or there
    // were none.
    d.pendingAction = kActionShowLoadingScreen;
}

void ScaleformFrontEnd::OnMovieFinished(int32_t reason)
{
    dbTracef("FE -- The start-up movie %s", reason == 1 ? "was skipped" : "ended");
    StopStartupMovie();
    // The next one starts in the next frame, outside the video's own update.
    if (m_data->state == kStateMovies && m_data->pendingAction == kActionNone)
    {
        // An action that is queued already is kept, such as the loading screen that an invitation
        // asks for during the movies.
        m_data->pendingAction = kActionStartMovies;
    }
}

void ScaleformFrontEnd::StopStartupMovie()
{
    if (FullScreenDisplayPanel* panel =
            FindPanel<FullScreenDisplayPanel>(PanelMovieIDs::kFullScreenDisplay))
    {
        panel->Stop();
        panel->SetVisible(false);
    }
}

void ScaleformFrontEnd::ShowLoadingScreen()
{
    // With the form present, the helper given to it in CreateScreens does the loading, and
    // m_ownLoader stays empty.
    if (AppLoadingForm* form = FindPanel<AppLoadingForm>(AppLoadingForm::kPanelSlot))
    {
        form->SetVisible(true);
        return;
    }
    // No screens: the load list still runs, stepped by the frames.
    m_ownLoader =
        std::make_unique<FEHelpers::LoadingScreenHelper>([this] { Precache(); }, KeepsModSetup());
}

void ScaleformFrontEnd::OnLoadingScreenDone()
{
    dbTracef("FE -- Front end loaded");
    // Both the loading form and the front end's own loader end here. Queuing the menu keeps the
    // form from being replaced by screens inside its own callback.
    m_data->pendingAction = kActionShowMainMenu;
}

// Online services

bool ScaleformFrontEnd::IsPlayerOnline() const
{
    // A check set on this object replaces the account interface's answer.
    return m_online ? m_online() : Net::GetAccountInterface().IsConnected();
}

void ScaleformFrontEnd::JoinPendingGroup()
{
    PendingJoin& join = m_data->pendingJoin;
    if (IsPlayerOnline())
    {
        dbTracef("FE -- Joining the group %llu (type %d)",
                 static_cast<unsigned long long>(join.groupId), join.groupType);
        if (m_joinGroup)
        {
            m_joinGroup(join.groupId, join.groupType, true);
        }
    }
    else
    {
        ShowMessageBox(kOfflineJoinTitle, kOfflineJoinText);
    }
    // Cleared on both paths, so a join refused for being offline is dropped and not tried again at
    // the next main menu.
    join = PendingJoin{};
}

void ScaleformFrontEnd::ShowMessageBox(uint32_t title, uint32_t text, int32_t button1Kind)
{
    dbTracef("FE -- Message box %u: %u", title, text);
    if (MessageBoxManager* boxes = MessageBoxManager::GetFrontEnd())
    {
        boxes->CreateSimpleMessageBox(Localizer::GetString(title), Localizer::GetString(text),
                                      button1Kind, 0);
    }
}

void ScaleformFrontEnd::OnAccountEvent(const Net::AccountEvent& event)
{
    // Two events are handled before the general front-end check. A disconnect is only noted, for
    // Update to show later. The overlay's visibility goes to the application even while a match
    // runs, when there is no front end.
    switch (event.kindType)
    {
        case kAccountEventDisconnected:
            if (HasFrontEnd())
            {
                m_data->showDisconnectBox = true;
            }
            return;
        case Net::kAccountEventOverlay:
            if (const auto* overlay = Net::EventAs<Net::OverlayVisibilityToggledEvent>(event))
            {
                if (GameApp* app = GameApp::Instance())
                {
                    app->SetOverlayShown(overlay->visible);
                }
            }
            return;
        default:
            break;
    }
    if (!HasFrontEnd())
    {
        return;
    }
    switch (event.kindType)
    {
        case kAccountEventSystemUpdate:
        {
            const auto* update = Net::EventAs<Net::SystemUpdateEvent>(event);
            // Code 2, which ends the application, needs an update event that reports a client
            // failure; an event that cannot be read falls back to code 1.
            OnSteamError(update != nullptr && update->clientFailure ? 2 : 1);
            break;
        }
        case Net::kAccountEventUsedRemotely:
            OnSteamError(3);
            break;
        case Net::kAccountEventConnect:
            // A successful connect needs no message.
            if (!event.succeeded)
            {
                OnSteamError(0);
            }
            break;
        default:
            break;
    }
}

void ScaleformFrontEnd::OnSteamError(int32_t code)
{
    dbTracef("ScaleformFrontEnd::OnSteamError - error[%d]", code);
    const uint32_t text = SteamErrorText(code);
    if (text == 0)
    {
        return;
    }
    if (code == 2)
    {
        // The platform client failed: nothing online works any more.
        const std::string titleText =
            Localizer::LocString2String(Localizer::GetString(kSteamErrorTitle));
        const std::string bodyText = Localizer::LocString2String(Localizer::GetString(text));
        // Shown as a window message and not as a front-end box, because the application quits
        // right after it and no further frame would draw a box.
        Plat::Window::ShowMessage(titleText.c_str(), bodyText.c_str(), 0);
        if (GameApp* app = GameApp::Instance())
        {
            app->Quit(0);
        }
        return;
    }
    // Back to the main menu, from wherever the player was.
    BaseForm* transition = FindForm(TransitionControlForm::kFormId);
    // Without the transition form there is no way to the main menu, so nothing is closed and no
    // message is shown.
    if (transition == nullptr)
    {
        return;
    }
    if (SFMovie* movie = transition->GetMovie(); movie != nullptr && !movie->IsVisible())
    {
        movie->SetVisible(true);
        if (SFMovieManager* movies = SFMovieManager::Instance())
        {
            movies->ProcessRequestQueue();
        }
        HidePanel(PanelMovieIDs::kArmyPainter);
    }
    if (FullScreenDisplayPanel* display =
            FindPanel<FullScreenDisplayPanel>(PanelMovieIDs::kFullScreenDisplay);
        display != nullptr && display->IsVisible())
    {
        display->Stop();
        display->SetVisible(false);
    }
    HidePanel(PanelMovieIDs::kUIDimmer);
    HidePanel(PanelMovieIDs::kSurvivalInventory);
    // Passing false leaves the mod set-up as it is.
    LeaveCampaign(false);
    LeaveNetworkMatch();
    // The order counts: ResetOverlays deletes all message boxes, so the error's own box has to be
    // created after it.
    ResetOverlays();
    TransitionToScreen(kMainMenuScreen);
    ShowMessageBox(kSteamErrorTitle, text, 3);
}

void ScaleformFrontEnd::OnInvitationEvent(const Net::InvitationEvent& event)
{
    if (!HasFrontEnd())
    {
        return;
    }
    ScaleformFrontEndData& d = *m_data;
    if (event.kindType == Net::ReplyToInvitationEvent::kType)
    {
        const Net::ReplyToInvitationEvent* reply = Net::EventAs<Net::ReplyToInvitationEvent>(event);
        // Any reply, a refusal included, replaces what was chosen before, so an older stored join
        // cannot fire later.
        d.pendingJoin = PendingJoin{};
        const bool positive = reply != nullptr && reply->succeeded && reply->answer != 0;
        if (!positive)
        {
            return;
        }
        if (!IsPlayerOnline())
        {
            ShowMessageBox(kOfflineJoinTitle, kOfflineJoinText);
            return;
        }
        const int32_t groupType = reply->invitationType;
        // Groups of another type are ignored before anything is closed, so the player stays where
        // they were.
        if (groupType != 1 && groupType != 2)
        {
            return;
        }
        // Open dialogs and a running campaign go before the wait box is made; the reset would
        // delete that box if it came later.
        ResetOverlays();
        LeaveCampaign(true);
        dbTracef("FE -- Accepted the invitation to group %llu (type %d)",
                 static_cast<unsigned long long>(reply->groupId), groupType);
        if (MessageBoxManager* boxes = MessageBoxManager::GetFrontEnd())
        {
            // The join is handed to the watcher that goes with the wait box. The callback copies
            // the join function, the group's id and its type, since it can run after this event
            // and its reply are gone.
            boxes->CreateMessageBox(Localizer::GetString(InvitationWatcher::kWaitTitle),
                                    Localizer::GetString(InvitationWatcher::kWaitText), 0, 0, {},
                                    std::make_unique<InvitationWatcher>(
                                        reply->groupId, groupType,
                                        [join = m_joinGroup, group = reply->groupId, groupType]
                                        {
                                            if (join)
                                            {
                                                join(group, groupType, true);
                                            }
                                        }));
        }
        else if (m_joinGroup)
        {
            // With no box manager there is nothing to wait in, so the group is joined right away.
            m_joinGroup(reply->groupId, groupType, true);
        }
        return;
    }
    const Net::ExtendInvitationReceivedEvent* invitation =
        event.kindType == Net::ExtendInvitationReceivedEvent::kType
            ? Net::EventAs<Net::ExtendInvitationReceivedEvent>(event)
            : nullptr;
    if (invitation == nullptr || !invitation->valid)
    {
        return;
    }
    // An invitation that arrives while a box is open is dropped, not kept for later.
    if (const MessageBoxManager* boxes = MessageBoxManager::GetFrontEnd();
        boxes != nullptr && boxes->HasMessageBoxes())
    {
        return;
    }
    if (invitation->failed)
    {
        // With fewer than two entries the plain text is enough; from two on, the text is filled
        // with the three counts.
        if (invitation->entryCount < 2)
        {
            ShowMessageBox(kInvitationFailedTitle, kInvitationFailedText);
            return;
        }
        LocString text;
        Localizer::FormatText(text, kInvitationFailedCountsText, invitation->counts[0],
                              invitation->counts[1], invitation->counts[2]);
        dbTracef("FE -- Message box %u: %u", kInvitationFailedTitle, kInvitationFailedCountsText);
        if (MessageBoxManager* boxes = MessageBoxManager::GetFrontEnd())
        {
            boxes->CreateSimpleMessageBox(Localizer::GetString(kInvitationFailedTitle), text, 3, 0);
        }
        return;
    }
    const PendingJoin join{invitation->groupId, invitation->invitationType};
    // What happens depends on how far the front end has come. Before the menus the join is stored,
    // and Update hands it to JoinPendingGroup once the main menu is shown; in the menus the group
    // is joined at once.
    switch (d.state)
    {
        case kStateNotLoaded:
        case kStateLoadingScreen:
            d.pendingJoin = join;
            break;
        case kStateMovies:
            StopStartupMovie();
            // Emptied so that no further movie can start, and the loading screen queued below
            // replaces any action that was waiting.
            d.startupMovies.clear();
            d.pendingAction = kActionShowLoadingScreen;
            d.pendingJoin = join;
            break;
        case kStateMenus:
            if (FullScreenDisplayPanel* display =
                    FindPanel<FullScreenDisplayPanel>(PanelMovieIDs::kFullScreenDisplay))
            {
                display->Stop();
            }
            dbTracef("FE -- Joining the group %llu (type %d)",
                     static_cast<unsigned long long>(join.groupId), join.groupType);
            if (m_joinGroup)
            {
                m_joinGroup(join.groupId, join.groupType, true);
            }
            break;
        default:
            break;
    }
}

// The 3D view's owner

void ScaleformFrontEnd::SetActiveOwner(int32_t kind, ActiveOwnerDelegate delegate)
{
    // The owner being replaced hears the new kind first, while it is still the registered one.
    if (m_data->activeOwnerDelegate)
    {
        m_data->activeOwnerDelegate(kind);
    }
    m_data->activeOwnerKind = kind;
    m_data->activeOwnerDelegate = delegate;
}

bool ScaleformFrontEnd::IsActiveOwner(int32_t kind) const
{
    return m_data->activeOwnerKind == kind;
}

void ScaleformFrontEnd::ClearActiveOwner(int32_t kind)
{
    // An owner can clear just its own claim, so a screen that closes late does not take the view
    // from its successor. The kind 6 clears whichever owner is set.
    if (kind != m_data->activeOwnerKind && kind != kAnyActiveOwner)
    {
        return;
    }
    // The delegate is copied and the record cleared before the call, so an owner that the delegate
    // sets during the call is not wiped afterwards. The 0 it receives means that nobody owns the
    // view now.
    const ActiveOwnerDelegate delegate = m_data->activeOwnerDelegate;
    m_data->activeOwnerKind = 0;
    m_data->activeOwnerDelegate.clear();
    if (delegate)
    {
        delegate(0);
    }
}

// The campaign's end

void ScaleformFrontEnd::EndCampaign()
{
    ShowCreditsAfterCampaign(CampaignManager::Instance());
}

// Starting a match

bool ScaleformFrontEnd::StartGame(const ScenarioInfo* savedGame)
{
    GameApp* app = GameApp::Instance();
    // A match description set on this object comes before the application's.
    GameInfo* gameInfo =
        m_gameInfo != nullptr ? m_gameInfo : (app != nullptr ? &app->GetGameInfo() : nullptr);
    if (gameInfo == nullptr)
    {
        dbTracef("ScaleformFrontEnd::StartGame: no match description");
        return false;
    }
    if (savedGame != nullptr)
    {
        // A saved game without a path counts as not loaded: the application is asked to stop the
        // game, and the false answer makes OnStartWorkDone fall back to the menus.
        if (savedGame->GetPath().empty())
        {
            dbTracef("FE -- failed to load savegame");
            if (app != nullptr)
            {
                app->RequestGameStop();
            }
            return false;
        }
        gameInfo->SetScenario(*savedGame);
    }
    int32_t code = 0;
    // Both checks come before ApplyGameInfoToModSetup, so a refused match leaves the mod set-up
    // unchanged. Each check reports its own code, which goes into the message for the player.
    if (!gameInfo->Validate(true, code))
    {
        dbTracef("ScaleformFrontEnd::StartGame: GameInfo failed validation: %d", code);
        ShowStartFailure(code);
        return false;
    }
    code = 0;
    if (!gameInfo->ValidateAgainstMod(code))
    {
        dbTracef("ScaleformFrontEnd::StartGame: Mod failed validation: %d", code);
        ShowStartFailure(code);
        return false;
    }
    ApplyGameInfoToModSetup(*gameInfo);
    if (app != nullptr)
    {
        app->RequestGameStart();
    }
    // Counts the starts that passed both checks, with or without an application to run them.
    ++m_gameStarts;
    return true;
}

void ScaleformFrontEnd::ShowStartFailure(int32_t code)
{
    dbTracef("FE -- Message box %u: %u", kStartGameFailedTitle, kStartGameFailedText);
    MessageBoxManager* boxes = MessageBoxManager::GetFrontEnd();
    if (boxes == nullptr)
    {
        return;
    }
    LocString text;
    // The code is written into the text, so the player can see which check result stopped the
    // match.
    Localizer::FormatText(text, kStartGameFailedText, code);
    boxes->CreateSimpleMessageBox(Localizer::GetString(kStartGameFailedTitle), text, 3, 0);
}

std::unique_ptr<FrontEnd> ScaleformFrontEndFactory::Create()
{
    return std::make_unique<ScaleformFrontEnd>();
}
