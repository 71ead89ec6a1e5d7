/*
 * Builds, runs and takes down the in-game interface around one global instance. Create constructs
 * the components, adds the panels to the movie manager, applies the settings and runs a first
 * frame; Destroy undoes this in dependency order. Each frame Update carries the selection into the
 * HUD bindings, sends queued orders and advances the world-side visuals, while Refresh does the
 * work that must run between simulation steps. Input passes through HandleBlockerInput before the
 * world view's movie gets it. ResetForPlayer rebuilds the player-bound components but keeps the
 * panels, so ReleaseRebuiltComponents must let go of everything that refers to the old ones.
 */
#include "game/gamemodui/modui.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/base/utf.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/debug/format.h"
#include "engine/debug/trace.h"
#include "engine/localizer/localizer.h"
#include "engine/platform/input.h"
#include "engine/platform/options.h"
#include "engine/util/systemconfig.h"
#include "engine/velloc/luabinding.h"
#include "game/gameengine/ui/camerainterface.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaignnetwork.h"
#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/mod/modlualibraries.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/playercommandservices.h"
#include "game/gamemod/scripting/luacommand.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/racebag.h"
#include "game/gamemodui/areaoutline.h"
#include "game/gamemodui/automaticorders.h"
#include "game/gamemodui/bindings/bindingabilitybutton.h"
#include "game/gamemodui/bindings/bindingabilitybuttonmanager.h"
#include "game/gamemodui/bindings/bindingbuildbutton.h"
#include "game/gamemodui/bindings/bindingbuildtech.h"
#include "game/gamemodui/bindings/bindingbutton.h"
#include "game/gamemodui/bindings/bindingcommanderwargear.h"
#include "game/gamemodui/bindings/bindingeventcues.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindings/bindingingamechatpanelmp.h"
#include "game/gamemodui/bindings/bindingingamemenu.h"
#include "game/gamemodui/bindings/bindingingamemessageboxmanager.h"
#include "game/gamemodui/bindings/bindingmpgameover.h"
#include "game/gamemodui/bindings/bindingobserverpanel.h"
#include "game/gamemodui/bindings/bindingpausedtext.h"
#include "game/gamemodui/bindings/bindingplaybackpanel.h"
#include "game/gamemodui/bindings/bindingresourceerrorprompt.h"
#include "game/gamemodui/bindings/bindingresources.h"
#include "game/gamemodui/bindings/bindingsquadtabs.h"
#include "game/gamemodui/bindings/bindingthreatarrows.h"
#include "game/gamemodui/bindings/boxselectsm.h"
#include "game/gamemodui/bindings/menusessionservices.h"
#include "game/gamemodui/bindings/orderdragsm.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/cheatcommands.h"
#include "game/gamemodui/commandrequests.h"
#include "game/gamemodui/cursorclassifier.h"
#include "game/gamemodui/decoratorkinds.h"
#include "game/gamemodui/decorators/decorator.h"
#include "game/gamemodui/decorators/decoratormanager.h"
#include "game/gamemodui/decorators/unconsciousherompdecorator.h"
#include "game/gamemodui/decorators/worlddecoratorfactory.h"
#include "game/gamemodui/eventcues/playerpingreceiver.h"
#include "game/gamemodui/eventcues/uiblipmanager.h"
#include "game/gamemodui/eventcues/uieventcuemanager.h"
#include "game/gamemodui/eventgeneratorcommandproxy.h"
#include "game/gamemodui/gamecursorworld.h"
#include "game/gamemodui/gameeventkickers.h"
#include "game/gamemodui/gamescreen.h"
#include "game/gamemodui/hudqueries.h"
#include "game/gamemodui/infopointregistry.h"
#include "game/gamemodui/luaui.h"
#include "game/gamemodui/luauicallbacks.h"
#include "game/gamemodui/luauihints.h"
#include "game/gamemodui/luauihud.h"
#include "game/gamemodui/luauispeech.h"
#include "game/gamemodui/modghostmanager.h"
#include "game/gamemodui/modinputbinder.h"
#include "game/gamemodui/modunitocclusion.h"
#include "game/gamemodui/movecoverpreview.h"
#include "game/gamemodui/musicintensity.h"
#include "game/gamemodui/newcamerahittesting.h"
#include "game/gamemodui/newmodentityfilter.h"
#include "game/gamemodui/newselectioncl.h"
#include "game/gamemodui/newuiselection.h"
#include "game/gamemodui/panels/bastiondebriefpanel.h"
#include "game/gamemodui/panels/bastionpanel.h"
#include "game/gamemodui/panels/bastionvictorypanel.h"
#include "game/gamemodui/panels/bosshealthpanel.h"
#include "game/gamemodui/panels/concedematchpanel.h"
#include "game/gamemodui/panels/debriefpanel.h"
#include "game/gamemodui/panels/eventcuepanel.h"
#include "game/gamemodui/panels/fullscreendisplaypanel.h"
#include "game/gamemodui/panels/ingamechatpanelmp.h"
#include "game/gamemodui/panels/ingamemessageboxmanager.h"
#include "game/gamemodui/panels/ingameplayerlistpanel.h"
#include "game/gamemodui/panels/inteleventspanel.h"
#include "game/gamemodui/panels/kickvotebox.h"
#include "game/gamemodui/panels/letterboxpanel.h"
#include "game/gamemodui/panels/menubuttonpanel.h"
#include "game/gamemodui/panels/menupanel.h"
#include "game/gamemodui/panels/minimappanel.h"
#include "game/gamemodui/panels/mpgameoverpanel.h"
#include "game/gamemodui/panels/objectivearrowpanel.h"
#include "game/gamemodui/panels/objectivedialogpanel.h"
#include "game/gamemodui/panels/objectivepanel.h"
#include "game/gamemodui/panels/observerplayerlistpanel.h"
#include "game/gamemodui/panels/optionspanel.h"
#include "game/gamemodui/panels/pausedtextpanel.h"
#include "game/gamemodui/panels/playbackpanel.h"
#include "game/gamemodui/panels/pressdemosplashpanel.h"
#include "game/gamemodui/panels/resourceerrorpromptpanel.h"
#include "game/gamemodui/panels/resourcespromptdialogpanel.h"
#include "game/gamemodui/panels/scriptedpromptdialogpanel.h"
#include "game/gamemodui/panels/selectionpanel.h"
#include "game/gamemodui/panels/squadtabspanel.h"
#include "game/gamemodui/panels/tooltippanel.h"
#include "game/gamemodui/panels/uifaderpanel.h"
#include "game/gamemodui/panels/veskpanel.h"
#include "game/gamemodui/panels/victorypointpanel.h"
#include "game/gamemodui/scriptedhudsummary.h"
#include "game/gamemodui/scriptorders.h"
#include "game/gamemodui/simvispanel.h"
#include "game/gamemodui/speechsession.h"
#include "game/gamemodui/talkingheadplayer.h"
#include "game/gamemodui/uianimator.h"
#include "game/gamemodui/uientity.h"
#include "game/gamemodui/uigameeventhandler.h"
#include "game/gamemodui/uiinterface.h"
#include "game/gamemodui/uikeys.h"
#include "game/gamemodui/uiscriptstate.h"
#include "game/gamemodui/uisquad.h"
#include "game/gamemodui/uiwarnings.h"
#include "game/gamemodui/uiworld.h"
#include "game/gamemodui/worldviewsm.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/simvis/terrainanimatorimp.h"
#include "game/viz/minimapblipset.h"
#include "shared/userinterfaceproxies/renderproxy.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
// Owner of the single interface. It is still null while the constructor runs, and
// unique_ptr::reset clears it before the destructor runs, so code called from either finds no
// interface through ModUI::Instance().
std::unique_ptr<ModUI> g_ui;

// The cursor over a HUD movie (not among the interface's shared keys).
Dictionary::Key OverUICursor()
{
    static const Dictionary::Key key = Dictionary::Instance().GetKey("ui-noninteractive");
    return key;
}

// The match's frame for the trace; 0 without a world.
unsigned CurrentTick()
{
    const ModWorld* world = ModWorld::Instance();
    return world != nullptr ? static_cast<unsigned>(world->GetTick()) : 0u;
}

// Keys that reach the world while input is suspended: Backspace, Escape, the grave key, the
// arrows, Alt, F10 (the menu) and Pause.
bool PassesSuspendedKeyboard(int32_t key)
{
    switch (key)
    {
        case 8:
        case 27:
        case 96:
        case 128:
        case 129:
        case 130:
        case 131:
        case 134:
        case 153:
        case 157:
            return true;
        default:
            return false;
    }
}

// Asked for every device that is not the keyboard. The right button is held back, so a right click
// can neither give an order nor end a target pick while input is suspended.
bool PassesSuspendedMouse(const Plat::InputEvent& event)
{
    switch (event.type)
    {
        case Plat::InputEvent_MouseMove:
        case Plat::InputEvent_Wheel:
            return true;
        case Plat::InputEvent_KeyPress:
        case Plat::InputEvent_KeyRelease:
        case Plat::InputEvent_DoubleClick:
            return event.key == Plat::Key_MouseLeft || event.key == Plat::Key_MouseMiddle;
        default:
            return false;
    }
}

// Game-type bits of the survival games.
constexpr uint32_t kSurvivalGameTypes = 0x60;

// The type is used as a set of bits. The 0 returned without a set-up matches no mask, so such a
// match counts as neither campaign nor survival.
int32_t GameType()
{
    const ModSetup* setup = ModSetup::Instance();
    return setup != nullptr ? setup->GetRecord().gameType : 0;
}

// The HUD's build-and-tech binding and its cue list.
BindingBuildTech* FindBuildTechBinding()
{
    // Looked up on every use, because SetUpComponents replaces the binding host and with it the
    // bindings; a kept pointer would outlive its object.
    return FindHUDBinding<BindingBuildTech>(BindingHostField::BuildTech);
}

// Only marks the binding; the rebuilding is left to its own update. As a plain function with no
// captures it serves as a hook for the event handler and for the cues.
void RefreshBuildTechBinding()
{
    if (BindingBuildTech* buildTech = FindBuildTechBinding())
    {
        buildTech->SetNeedsRefresh();
    }
}

BindingEventCues* FindEventCuesBinding()
{
    return FindHUDBinding<BindingEventCues>(BindingHostField::EventCues);
}

bool IsCampaignType(int32_t type)
{
    return (static_cast<uint32_t>(type) & ModSetup::kCampaignTypes) != 0;
}

// Hides a panel the way the panel creation does: the flag cleared, the panel told.
void HidePanel(SFMovie& movie)
{
    // No relayout is requested here, unlike in ShowPanel. CreatePanels calls this before the movie
    // is handed to the manager.
    movie.SetVisibleQuiet(false);
    movie.OnVisibilityChanged();
}

void ShowPanel(SFMovie& movie)
{
    // The flag is set first, then the viewport and layout follow, and the panel is told last, when
    // it is already in place.
    movie.SetVisibleQuiet(true);
    movie.UpdateViewport();
    if (SFMovieManager* manager = SFMovieManager::Instance())
    {
        manager->RequestRelayout();
    }
    movie.OnVisibilityChanged();
}

// A team ping's presentation on the local machine: the ping sound and a ping on the HUD's
// minimap; the simulation's side of player commands stays the default's.
class MiniMapPingServices : public PlayerCommandServices
{
public:
    bool HasMinimap() const override { return Panel() != nullptr; }
    void PlaySound(const char* name) override { PlayHUDSound(name); }
    void ShowMinimapPing(const Math::Vector3f& position, int32_t kind) override
    {
        if (MiniMapPanel* panel = Panel())
        {
            panel->AddPing(position, kind);
        }
    }

private:
    // The panel is asked for on each call, since this object lives as long as the program while
    // the minimap goes with the interface.
    static MiniMapPanel* Panel()
    {
        const ModUI* ui = ModUI::Instance();
        return ui != nullptr ? ui->GetMiniMapPanel() : nullptr;
    }
};
// Installed by CreatePanels and taken out again in the destructor of ModUI. It keeps no state, so
// one object serves every interface in turn.
MiniMapPingServices g_pingServices;

// The scripts' music functions reach the interface's music and the speech's combat zones.
class ScriptMusicOfInterface final : public ScriptMusicSink
{
public:
    // Keeps a reference to the interface that owns it. The destructor of ModUI therefore clears
    // the global sink before this object goes.
    explicit ScriptMusicOfInterface(ModUI& ui) : m_ui(ui) {}
    bool IsDebug() const override { return m_ui.GetMusicIntensity().IsDebug(); }
    void SetDebug(bool on) override { m_ui.GetMusicIntensity().SetDebug(on); }
    void SetCombatFactor(float value) override { m_ui.GetMusicIntensity().SetCombatFactor(value); }
    void SetFilterFactor(float value) override { m_ui.GetMusicIntensity().SetFilterFactor(value); }
    void SetMinDistance(float value) override { m_ui.GetMusicIntensity().SetMinDistance(value); }
    void SetMaxDistance(float value) override { m_ui.GetMusicIntensity().SetMaxDistance(value); }
    void SetAndLock(float value) override { m_ui.GetMusicIntensity().SetLocked(value); }
    void Unlock() override { m_ui.GetMusicIntensity().Unlock(); }
    bool IsCombatZonesDebug() const override
    {
        // There is no speech manager when no speaking player was found, so the zones' debug
        // display then reads as off and setting it does nothing.
        SpeechManager* speech = m_ui.GetSpeechManager();
        return speech != nullptr && speech->GetCombatZones().IsDebugDisplay();
    }
    void SetCombatZonesDebug(bool on) override
    {
        if (SpeechManager* speech = m_ui.GetSpeechManager())
        {
            speech->GetCombatZones().SetDebugDisplay(on);
        }
    }

private:
    ModUI& m_ui;
};

// The scripts' spoken lines go to the interface's talking head; a line that blocks input
// suspends it until the talking head lets the line go.
class ScriptSpeechOfInterface final : public ScriptSpeechSink
{
public:
    explicit ScriptSpeechOfInterface(ModUI& ui) : m_ui(ui) {}
    void PlayLine(const ScriptSpeechLine& script) override
    {
        TalkingHeadPlayer* player = TalkingHeadPlayer::GetInGame();
        if (player == nullptr)
        {
            // Leaves before input is suspended: with no talking head nothing would end the line,
            // and the suspension would stay.
            return;
        }
        TalkingHeadPlayer::Line line =
            TalkingHeadPlayer::MakeLine(static_cast<int32_t>(script.locID));
        line.speaker = static_cast<int32_t>(script.speaker);
        line.actor = script.actor.data();
        line.duration = script.duration;
        line.showText = script.showText;
        line.sticky = script.sticky;
        line.hold = script.hold;
        line.blockInput = script.blockInput;
        line.positional = script.positional;
        // The script uses 0 for "no name" and the player uses -1, so 0 is translated and other ids
        // pass through.
        line.actorNameId = script.actorNameID != 0 ? static_cast<int32_t>(script.actorNameID) : -1;
        if (line.blockInput)
        {
            // Counted up before the line is handed over. SetInputSuspended(false) does nothing at
            // 0, so a release that came first would be lost and input would stay suspended.
            m_ui.SetInputSuspended(true);
        }
        player->PlaySpeech(line, true);
    }
    void StopAll() override
    {
        if (TalkingHeadPlayer* player = TalkingHeadPlayer::GetInGame())
        {
            player->StopAll();
        }
    }
    void StopCurrent() override
    {
        if (TalkingHeadPlayer* player = TalkingHeadPlayer::GetInGame())
        {
            player->StopCurrent(true);
        }
    }
    void UnstickCurrent() override
    {
        if (TalkingHeadPlayer* player = TalkingHeadPlayer::GetInGame())
        {
            player->UnstickCurrent();
        }
    }

private:
    ModUI& m_ui;
};

// The threat arrows' way to the objective arrow's panel of the running HUD.
class ObjectiveArrowThreatTarget final : public ThreatArrowPanelTarget
{
public:
    static ThreatArrowPanelTarget* Find()
    {
        // One shared object is pointed at the current panel on every call. The setters use m_panel
        // unchecked, so a caller should go through Find each time and not keep the pointer.
        static ObjectiveArrowThreatTarget target;
        target.m_panel = ObjectiveArrowPanel::Find();
        return target.m_panel != nullptr ? &target : nullptr;
    }
    void SetArrowTarget(const Math::Vector3f& position) override { m_panel->SetTarget(position); }
    void SetObjectiveWanted(bool wanted) override { m_panel->SetObjectiveWanted(wanted); }
    void SetInward(bool inward) override { m_panel->SetInward(inward); }
    void SetThreatWanted(bool wanted) override { m_panel->SetThreatWanted(wanted); }

private:
    ObjectiveArrowPanel* m_panel = nullptr;
};
}  // namespace

// Holds the interface's state behind ModUI and is itself the callback registered with
// SystemConfig. The registration stores this object's address, so Destroy undoes it before the
// object goes.
class ModUI::Data : public SystemConfig::Callback
{
public:
    void OnSettingChanged(Dictionary::Key key, int32_t oldValue, int32_t newValue) override;
    // Reads the four settings the interface follows and applies each that is set.
    void ApplySettings();
    // The drag box's sticky selection and the selection's advanced sub-selection, as set.
    void ApplySelectionSettings();

    // These three are borrowed from the caller of Create or looked up in its UI world; nothing
    // here deletes them.
    Player* localPlayer = nullptr;
    UIPlayer* localUIPlayer = nullptr;
    UIWorld* uiWorld = nullptr;
    // Which unit visuals may be picked and selected (only while a game world runs).
    std::unique_ptr<NewModEntityFilter> entityFilter;
    // The key bindings of the HUD, from the user's and the shipped key files.
    std::unique_ptr<ModInputBinder> inputBinder;
    // The cheats, the script orders and the binding context are built over this proxy, so they
    // must be released before it.
    std::unique_ptr<EventGeneratorCommandProxy> commandProxy;
    // The picks over the unit visuals (null without a visual manager).
    NewCameraHitTesting::Record* hitTesting = nullptr;
    // Sends through the command proxy.
    std::unique_ptr<CheatCommands> cheats;
    std::unique_ptr<ScriptMusicSink> scriptMusic;    // the scripts' way to the music below
    std::unique_ptr<ScriptSpeechSink> scriptSpeech;  // and to the talking head
    std::unique_ptr<ScriptOrders> orders;
    // The battle speech of the local player (or of the player it follows).
    std::unique_ptr<SpeechSession> speech;
    // The combat intensity of the music, kept for the whole match.
    std::unique_ptr<MusicIntensity> music;
    // The scripted lines in the intel-events panel.
    std::unique_ptr<TalkingHeadPlayer> talkingHead;
    // The scripts' animatics: how many took the steps, and the frames they held them.
    bool animaticHolding = false;
    // Counted when a hold begins, not per frame; the frames are added up separately below.
    int32_t animaticsPlayed = 0;
    int32_t animaticFramesHeld = 0;
    int32_t pauseMenuShows = 0;
    // A copy kept for the interface's whole life, because ResetForPlayer builds the components
    // again from it.
    UICreationContext context;
    std::vector<LuaBinding::Obj> luaBindings;
    // The selection and its control groups, the orders waiting for the next frame, the
    // outlines on the ground, the world view's input and its movie (owned by the movie manager
    // as its top movie), what the HUD knows of the selection, the orders given by themselves,
    // and what a right click would do.
    std::unique_ptr<NewSelectionCL> selection;
    std::unique_ptr<CommandRequestContext> requests;
    // The world view and the binding host are given this list's address, so it is emptied in place
    // and not replaced.
    AreaOutlineList outlines;
    std::unique_ptr<WorldViewSM> worldView;
    std::unique_ptr<GameScreen> gameScreen;
    // The HUD's bindings, over the key binder and the outline list.
    std::unique_ptr<BindingHost> bindingHost;
    // Borrowed from the game screen. It is cleared whenever the screen is released and set again
    // when a new one is made.
    SimVisPanel* simVisPanel = nullptr;
    std::unique_ptr<BindingUpdateContext> bindingContext;
    AutomaticOrders automaticOrders;
    CursorClassifier cursorClassifier;
    std::unique_ptr<GameCursorWorld> cursorWorld;
    // The world-side interface: the highlights under units, the floating plates and texts,
    // the ghosts of structures, the occlusion looks and the cover preview of a move.
    std::unique_ptr<NewUISelection> uiSelection;
    std::unique_ptr<DecoratorManager> decorators;
    std::unique_ptr<GameGhostWorld> ghostWorld;
    std::unique_ptr<GameGhostVisuals> ghostVisuals;
    std::unique_ptr<NewModGhostManager> ghosts;
    std::unique_ptr<GhostMirrorFeed> ghostFeed;
    std::unique_ptr<ModUnitOcclusion> occlusion;
    std::unique_ptr<GameCoverPreviewScene> coverScene;
    std::unique_ptr<GameCoverPreviewWorld> coverWorld;
    std::unique_ptr<MoveCoverPreview> coverPreview;
    // The simulation's game events as kickers, feedback and signals (after what it feeds).
    std::unique_ptr<DecoratorKickerQueue> kickerQueue;
    std::unique_ptr<UIGameEventHandler> eventHandler;
    // The blips of the cues and pings, over the minimap and the world.
    std::unique_ptr<UIBlipManager> blips;
    // The other players' team pings, read from the session's messages.
    std::unique_ptr<PlayerPingReceiver> pings;
    // The HUD's minimap (owned by the movie manager).
    MiniMapPanel* miniMap = nullptr;
    // The scripts' win warnings: the scenario's set while its state has the library (read
    // again each frame), else one of the interface's own; aged every frame.
    UIWarnings warnings;
    std::shared_ptr<UIWarnings> scriptWarnings;
    // The most squad and resource point plates shown at once (the match's summary).
    uint32_t mostSquadPlates = 0;
    // The most minimap blips at once, and the cue types that reached the cue list (bit per
    // type; the cues are made on the simulation's thread).
    size_t mostBlips = 0;
    // The most command-card buttons shown at once (the match's summary).
    size_t mostCardButtons = 0;
    ScriptedHudSummary scriptedHud;
    std::atomic<uint64_t> listedCues{0};
    uint32_t mostPointPlates = 0;
    // The local hero's squad in a survival game, read between steps (0: none).
    uint32_t heroSquad = 0;
    // Kept here as well as in the game screen, so that a screen rebuilt by ResetForPlayer starts
    // with the same block.
    bool worldInputBlocked = false;
    Dictionary::Key cursorName;
    LocString objectiveText;
    // A nesting count and not a flag; input is suspended while it is above 0.
    int32_t inputSuspended = 0;
    // The session's special mode: the update leaves the selection's context as it stands.
    bool updateSuspended = false;
    // -1 means that no callback is registered.
    int settingsHandle = -1;
    AppliedSettings settings;
    // What the scenario's scripts leave for this interface (shared with "modui").
    std::shared_ptr<UIScriptState> scriptState;
    // Set by Refresh(true) and used up by the next Update, which then skips what Refresh has
    // already done.
    bool skipNextRefresh = false;
    // Movie ids of the panels queued to each layer.
    std::array<std::vector<int32_t>, ModUI::kLayerCount> layerMovies;
    // Panels the interface shows and hides (owned by the movie manager).
    FullScreenDisplayPanel* fullScreenDisplay = nullptr;
    MessageBoxOneButtonPanel* oneButtonBox = nullptr;
};

void ModUI::Data::OnSettingChanged(Dictionary::Key /*key*/, int32_t /*oldValue*/,
                                   int32_t /*newValue*/)
{
    // Which key changed does not matter: all settings are read again. That lets Create and
    // ReapplySettings call this with an empty key.
    ApplySettings();
}

void ModUI::Data::ApplySettings()
{
    const SystemConfig* config =
        SystemConfig::IsInitialized() ? &SystemConfig::Instance() : nullptr;
    if (config == nullptr && scriptState == nullptr)
    {
        return;
    }
    // A script's override of the match stands in for the saved setting.
    auto apply = [&](Dictionary::Key key, int32_t& target)
    {
        // A script override of 1 over a saved 0 gives 1. When neither has a value the target is
        // left alone, so a setting that becomes unset keeps the value applied last.
        int32_t value = SystemConfig::kUnset;
        if (scriptState == nullptr || !scriptState->FindOptionOverride(key, value))
        {
            value = config != nullptr ? config->GetSetting(key) : SystemConfig::kUnset;
        }
        if (value != SystemConfig::kUnset)
        {
            target = value;
        }
    };
    const UIKeys& keys = GetUIKeys();
    apply(keys.stickySelection, settings.stickySelection);
    apply(keys.advancedSubSelection, settings.advancedSubSelection);
    apply(keys.squadEventCues, settings.squadEventCues);
    apply(keys.gridKeys, settings.gridKeys);
    apply(keys.hideGhosts, settings.hideGhosts);
    if (inputBinder != nullptr && settings.gridKeys != SystemConfig::kUnset)
    {
        // Compared before the new value is stored; afterwards both sides would be equal and the
        // key labels would not be refreshed.
        const bool changed = inputBinder->GetGridKeys() != (settings.gridKeys > 0);
        inputBinder->SetGridKeys(settings.gridKeys > 0);
        // The bindings show the keys of the table now in force.
        if (changed && bindingHost != nullptr)
        {
            bindingHost->RefreshHotkeys();
        }
    }
    ApplySelectionSettings();
}

// Also called at the end of SetUpComponents, since a rebuilt world view, selection and event
// handler do not know the settings yet. Each part is skipped while its object or its setting is
// missing.
void ModUI::Data::ApplySelectionSettings()
{
    if (worldView != nullptr && settings.stickySelection != SystemConfig::kUnset)
    {
        worldView->GetBoxSelect().SetStickySelection(settings.stickySelection != 0);
    }
    if (selection != nullptr && settings.advancedSubSelection != SystemConfig::kUnset)
    {
        selection->SetAdvancedSubSelection(settings.advancedSubSelection != 0);
    }
    // "SquadEventCues" switches the squads' cues (the players' and the game's always show).
    if (eventHandler != nullptr && settings.squadEventCues != SystemConfig::kUnset)
    {
        eventHandler->GetEventCueManager().SetCuesEnabled(settings.squadEventCues != 0);
    }
}

// ---------------------------------------------------------------------------------------------
// Life

ModUI* ModUI::Create(Player* player, UIWorld* uiWorld, const UICreationContext& context)
{
    // The old interface has to be gone before the new constructor runs. Both use the same global
    // sinks, movie manager and input stack, so a later teardown would remove what the new one
    // installed.
    if (g_ui != nullptr)
    {
        dbTracef("UI -- the in-game interface exists already; the old one goes first");
        Destroy();
    }
    g_ui.reset(new ModUI(player, uiWorld, context));
    ModUI& ui = *g_ui;
    // Needed before the settings are applied below, because a script's override is looked up in
    // this state ahead of the saved value.
    ui.m_data->scriptState = UIScriptState::Create();
    ui.m_controlGroups.ApplyPending();
    ui.CreatePanels();
    Data& d = *ui.m_data;
    if (SystemConfig::IsInitialized())
    {
        const UIKeys& keys = GetUIKeys();
        // Reports later changes only. The call after this block applies the values that are
        // already there, and runs even without SystemConfig so that script overrides still count.
        d.settingsHandle = SystemConfig::Instance().RegisterCallback(
            &d, {keys.stickySelection, keys.squadEventCues, keys.squadControl, keys.gridKeys,
                 keys.hideGhosts});
    }
    d.OnSettingChanged(Dictionary::Key(), SystemConfig::kUnset, SystemConfig::kUnset);
    ui.Finish();
    return g_ui.get();
}

// The callback goes first, while its object still exists. The script state is released last, after
// the interface that reads it.
void ModUI::Destroy()
{
    if (g_ui == nullptr)
    {
        return;
    }
    Data& d = *g_ui->m_data;
    if (d.settingsHandle != -1 && SystemConfig::IsInitialized())
    {
        SystemConfig::Instance().UnregisterCallback(d.settingsHandle);
    }
    d.settingsHandle = -1;
    g_ui.reset();
    UIScriptState::Release();
}

void ModUI::ReapplySettings()
{
    // Takes the same path as a reported change; the key and both values are ignored there.
    m_data->OnSettingChanged(Dictionary::Key(), SystemConfig::kUnset, SystemConfig::kUnset);
}

UIScriptState* ModUI::GetScriptState() const
{
    return m_data->scriptState.get();
}

ModUI* ModUI::Instance()
{
    return g_ui.get();
}

namespace
{
constexpr std::array<const char*, 4> kSimDebugLibraries = {"pathfindingdebug", "simterrain",
                                                           "modblueprint", "simworld"};
constexpr std::array<const char*, 1> kDevLibraries = {"SimDebugLib"};
}  // namespace

int ModUI::RegisterSimDebugLuaLibraries(Velloc& state)
{
    // The results of both sets are added up. The second set is registered only when the "dev"
    // option is given.
    int installed = ModLuaLibraries::RegisterSet(state, kSimDebugLibraries);
    if (Plat::Options::Exist("dev"))
    {
        installed += ModLuaLibraries::RegisterSet(state, kDevLibraries);
    }
    return installed;
}

int ModUI::UnregisterSimDebugLuaLibraries(Velloc& state)
{
    // Whatever is registered goes, whether or not the option is still given.
    return ModLuaLibraries::DeRegisterSet(state, kSimDebugLibraries) +
           ModLuaLibraries::DeRegisterSet(state, kDevLibraries);
}

// Makes the components bound to the player first, then the parts that stay for the whole match:
// music, script sinks and input handlers. Panels are not made here; CreatePanels runs from Create
// once the global pointer is set.
ModUI::ModUI(Player* player, UIWorld* uiWorld, const UICreationContext& context)
    : m_data(std::make_unique<Data>())
{
    m_data->settingsHandle = -1;
    SetUpComponents(player, uiWorld, context);
    // Update and GetMusicIntensity use the music without a null check, so it must exist before the
    // first frame.
    m_data->music = std::make_unique<MusicIntensity>(context.camera);
    m_data->music->LoadTuning();
    m_data->scriptMusic = std::make_unique<ScriptMusicOfInterface>(*this);
    SetScriptMusicSink(m_data->scriptMusic.get());
    m_data->scriptSpeech = std::make_unique<ScriptSpeechOfInterface>(*this);
    SetScriptSpeechSink(m_data->scriptSpeech.get());
    // Both go below the handlers already there ("Scaleform", the HUD's movies), the world
    // view's lowest: an event reaches the world only when no movie took it and the blocker
    // let it pass.
    if (InputHandlerStack* stack = InputHandlerStack::Instance())
    {
        // The handler captures this object. The destructor resets the returned registration, so
        // that no event arrives afterwards.
        m_blockerInput = stack->Register(
            kInputBlockerName,
            [this](const Plat::InputEvent& event, bool flag)
            { return HandleBlockerInput(event, flag); },
            false);
        m_simVisInput = stack->Register(
            kSimVisInputName,
            [](const Plat::InputEvent& event, bool flag)
            {
                // Asks the manager anew for each event; without one the event counts as not
                // handled.
                SFMovieManager* manager = SFMovieManager::Instance();
                return manager != nullptr && manager->HandleTopMovieInput(event, flag);
            },
            false);
    }
}

// Goes from the outside in: global hooks, the components, the movies and panels, the input
// handlers, the command path, and the hit testing last. A step moved up can leave a later one with
// a dangling pointer.
ModUI::~ModUI()
{
    // An animatic still playing gives the match's steps back.
    ReleaseScriptAnimaticHold();
    // The sinks are owned by m_data, so scripts must lose sight of them before m_data is reset.
    SetScriptMusicSink(nullptr);
    SetScriptSpeechSink(nullptr);
    InfoPointRegistry::Instance().Clear();
    m_data->talkingHead.reset();  // before the speech and the panel it plays through
    ReleaseRebuiltComponents();
    ForgetDecorators();
    if (SFMovieManager* manager = SFMovieManager::Instance())
    {
        // The world view's movie and every panel go with the manager's contents.
        manager->SetShuttingDown(true);
        // Ends the panels' life, so the borrowed panel pointers below are cleared straight after
        // it.
        manager->Clear();
    }
    m_data->simVisPanel = nullptr;
    m_data->miniMap = nullptr;
    PlayerCommandServices::SetInstance(nullptr);
    m_data->fullScreenDisplay = nullptr;
    m_data->oneButtonBox = nullptr;
    m_blockerInput.Reset();
    m_simVisInput.Reset();
    ReleaseCommandPath();
    // Only now, because the selection was built over these picks and went with the rebuilt
    // components above.
    NewCameraHitTesting::Destroy(m_data->hitTesting);
    m_data->hitTesting = nullptr;
    m_data.reset();
}

// Releases users before what they use. Both the destructor and SetUpComponents call it; on the
// first set-up everything is still null and each step copes with that. A new component belongs
// above the ones it refers to.
void ModUI::ReleaseRebuiltComponents()
{
    Data& d = *m_data;
    // Global hooks are cleared first. The planned-structure sink, for one, reads the ghost manager
    // that is released further down.
    BindingAbilityButton::SetReticuleQueue(nullptr);
    LuaCommand::SetPlannedStructureSink(nullptr);
    if (d.commandProxy != nullptr)
    {
        // The listener holds a raw pointer to the event handler, so it is removed before the
        // handler goes.
        d.commandProxy->SetCommandListener(nullptr);
    }
    // The handler's services and cue hooks refer to the kicker queue, the occlusion, the ghosts
    // and the blips, so it goes ahead of all of them. The ping receiver likewise goes before the
    // blips.
    d.eventHandler.reset();
    d.pings.reset();
    d.blips.reset();
    d.kickerQueue.reset();
    d.coverPreview.reset();
    d.coverWorld.reset();
    d.coverScene.reset();
    d.occlusion.reset();
    // The feed refers to the ghost manager, and the manager to its visuals and world, hence this
    // order.
    d.ghostFeed.reset();
    d.ghosts.reset();
    d.ghostVisuals.reset();
    d.ghostWorld.reset();
    // Clears the entities' handles while the decorators still exist; afterwards they would point
    // at deleted objects.
    ForgetDecorators();
    d.decorators.reset();
    d.uiSelection.reset();
    d.speech.reset();
    // The bindings first (they target through the world view), then the movie, then the input
    // it fed, then what that input worked on.
    if (d.miniMap != nullptr)
    {
        // The minimap survives a ResetForPlayer. It is cut off from the old host here and gets the
        // new one after the rebuild.
        d.miniMap->SetBindingHost(nullptr);
    }
    // The open message boxes go before the host deletes their manager.
    if (MessageBoxManager* boxes = GetMessageBoxManager())
    {
        boxes->DeleteAllMessageBoxes();
    }
    d.bindingHost.reset();
    d.gameScreen.reset();
    d.simVisPanel = nullptr;
    d.worldView.reset();
    // Only after the binding host and the world view, which both work on this list.
    DestroyAreaOutlineList(d.outlines);
    d.bindingContext.reset();
    d.requests.reset();
    d.selection.reset();
}

// Touches handles only and deletes nothing. The lock on the decorated entities is held until the
// function returns.
void ModUI::ForgetDecorators()
{
    if (m_data->uiWorld == nullptr)
    {
        return;
    }
    const UIWorldLookup::LockedDecoratedEntities decorated =
        m_data->uiWorld->GetLookup().LockDecoratedUIEntities();
    for (const auto& [id, entity] : decorated.Get())
    {
        entity->SetDecoratorHandle(nullptr);
    }
}

// Call this after ReleaseRebuiltComponents: the binding context and the command listener go there,
// and both depend on the proxy.
void ModUI::ReleaseCommandPath()
{
    // The cheats send through the proxy: they go first.
    m_data->cheats.reset();
    m_data->orders.reset();
    m_data->commandProxy.reset();
}

// Used for the first set-up and for each change of player. It stores the new inputs, releases the
// old components and then builds from the bottom up: filter, keys, commands, hit testing,
// selection, world view, bindings, screen. The order matters, because each constructor takes
// pointers to objects made before it.
void ModUI::SetUpComponents(Player* player, UIWorld* uiWorld, const UICreationContext& context)
{
    Data& d = *m_data;
    d.localPlayer = player;
    d.uiWorld = uiWorld;
    // ResetForPlayer passes this same context back in, so the assignment can be to itself.
    d.context = context;
    // Without a player the lookup is made with the invalid id. A null result makes the entity
    // filter below treat the viewer as one without a side of their own.
    d.localUIPlayer =
        uiWorld != nullptr
            ? uiWorld->FindUIPlayer(player != nullptr ? player->GetID() : Player::InvalidID)
            : nullptr;
    // The UI world has been stored already. ResetForPlayer passes the same one, so the decorator
    // handles are cleared on the entities that hold them.
    ReleaseRebuiltComponents();
    ReleaseCommandPath();
    d.entityFilter.reset();
    if (const ModWorld* world = ModWorld::Instance(); world != nullptr && uiWorld != nullptr)
    {
        d.entityFilter = std::make_unique<NewModEntityFilter>(
            &uiWorld->GetLookup(), MakeSelectionWorldView(*world, d.localUIPlayer == nullptr));
        d.entityFilter->SetLocalPlayer(d.localUIPlayer);
    }
    // A fresh binder starts with grid keys off, so the applied setting is put back below. This
    // happens before the binding host is made over it.
    d.inputBinder = std::make_unique<ModInputBinder>();
    d.inputBinder->LoadKeyBindings();
    if (d.settings.gridKeys != SystemConfig::kUnset)
    {
        d.inputBinder->SetGridKeys(d.settings.gridKeys > 0);
    }
    // Without a command interface the proxy, the cheats and the script orders stay null. Code that
    // sends orders checks for that and leaves them out.
    if (context.commandInterface != nullptr)
    {
        d.commandProxy =
            std::make_unique<EventGeneratorCommandProxy>(player, *context.commandInterface);
        d.cheats = std::make_unique<CheatCommands>(player, *d.commandProxy);
        d.orders = std::make_unique<ScriptOrders>(player, *d.commandProxy);
    }

    // The speech follows the local player; without one the first player of game team 0.
    if (ModWorld* world = ModWorld::Instance())
    {
        const Player* speaker = player;
        // The loop condition tests `speaker`, so a given player skips the search and the first
        // match ends it.
        for (size_t i = 0; speaker == nullptr && i < world->GetPlayerCount(); ++i)
        {
            const Player* candidate = world->GetPlayerAt(i);
            if (candidate->GetID() != Player::InvalidID &&
                world->GetAlliance().GetRelationshipToTeamZero(candidate) == ModAlliance::R_ALLY)
            {
                speaker = candidate;
            }
        }
        if (speaker != nullptr)
        {
            d.speech = std::make_unique<SpeechSession>(world, speaker, GameType());
        }
    }
    // The old selection was released above, so nothing here still refers to the old record.
    NewCameraHitTesting::Destroy(d.hitTesting);
    d.hitTesting = uiWorld != nullptr ? NewCameraHitTesting::Create(uiWorld) : nullptr;
    // A blocking line may still be playing, since the talking head is not rebuilt. Its later
    // release finds the count at 0 and does nothing.
    d.inputSuspended = 0;
    d.skipNextRefresh = false;

    // The selection over the new hit testing and filter, the order requests, and the world
    // view with its movie: the old movie goes first, so that one is ever on top.
    d.selection = std::make_unique<NewSelectionCL>(d.hitTesting, context.camera,
                                                   d.entityFilter.get(), uiWorld, m_controlGroups);
    d.selection->SetCentreCamera([this](const Math::Vector3f& position)
                                 { CentreCamera(position); });
    d.requests = std::make_unique<CommandRequestContext>();
    d.bindingContext = std::make_unique<BindingUpdateContext>(
        ModWorld::Instance(), uiWorld, dynamic_cast<const ModPlayer*>(player),
        d.commandProxy.get());
    d.cursorWorld.reset();
    if (const ModWorld* world = ModWorld::Instance())
    {
        d.cursorWorld = std::make_unique<GameCursorWorld>(*world, player);
    }
    // The services are borrowed pointers to components of this set-up, which is why the world view
    // is released before them.
    WorldViewContext services;
    services.selection = d.selection.get();
    services.requests = d.requests.get();
    services.uiWorld = uiWorld;
    services.world = ModWorld::Instance();
    services.localPlayer = player;
    services.gameType = GameType();
    services.outlines = &d.outlines;
    // Passed as a function so that the sub-selection and the hero's squad are read when an order
    // is given and not now.
    services.commandEntities = [this] { return CommandEntities(); };
    d.worldView = std::make_unique<WorldViewSM>(services, context);
    d.bindingHost = std::make_unique<BindingHost>(d.inputBinder.get(), &d.outlines);
    // Comes before the bindings are created, as they pick their targets through the world view.
    d.bindingHost->SetWorldView(d.worldView.get());
    d.bindingHost->CreateBindings();
    d.bindingHost->PrecacheBindings();
    d.gameScreen = std::make_unique<GameScreen>(*d.worldView, d.selection.get(), context);
    d.simVisPanel = d.gameScreen->GetPanel();
    // A new screen does not know of a block set earlier, so it is passed on.
    if (d.worldInputBlocked)
    {
        d.gameScreen->SetWorldInputBlocked(true);
    }
    SetUpWorldUI(player, uiWorld);
    // Runs last, when the selection, the world view and the event handler made above can take the
    // settings.
    d.ApplySelectionSettings();
}

void ModUI::SetUpWorldUI(Player* player, UIWorld* uiWorld)
{
    Data& d = *m_data;
    // All world-side members were released earlier, so they stay null here and the frame code
    // skips them.
    if (uiWorld == nullptr)
    {
        return;
    }
    ModWorld* world = ModWorld::Instance();
    d.uiSelection = std::make_unique<NewUISelection>(uiWorld, d.selection.get(), d.localUIPlayer);
    d.decorators = std::make_unique<DecoratorManager>(MakeWorldDecoratorFactory());
    const auto* modPlayer = dynamic_cast<const ModPlayer*>(player);
    const uint32_t local = player != nullptr ? player->GetID() : kGhostNoPlayer;
    // These need the simulation's world. Without it the highlights, decorators and cover scene
    // below are still made, but ghosts, occlusion and cover computation are absent.
    if (world != nullptr)
    {
        d.ghostWorld = std::make_unique<GameGhostWorld>(*world, modPlayer);
        d.ghostVisuals = std::make_unique<GameGhostVisuals>(*world);
        d.ghosts = std::make_unique<NewModGhostManager>(*d.ghostWorld, local, d.ghostVisuals.get());
        d.ghostFeed = std::make_unique<GhostMirrorFeed>(*d.ghosts, *uiWorld);
        d.occlusion = std::make_unique<ModUnitOcclusion>(*world, *uiWorld);
        d.coverWorld = std::make_unique<GameCoverPreviewWorld>(*world, player);
    }
    d.coverScene = std::make_unique<GameCoverPreviewScene>(*uiWorld, world);
    d.coverPreview = std::make_unique<MoveCoverPreview>(*d.coverScene);

    d.kickerQueue = std::make_unique<DecoratorKickerQueue>(*d.decorators);
    UIGameEventHandlerServices services;
    services.kickers = d.kickerQueue.get();
    services.occlusion = d.occlusion.get();
    // One ghost manager: its queued cancellations serve every thread.
    services.newGhosts = d.ghosts.get();
    if (ModGameInterface* game = ModGameInterface::Instance())
    {
        services.terrain = &game->GetTerrainActorQueue();
        services.tasks = game->GetTaskInterface();
    }
    // The HUD tasks find their bindings through the interface when they run.
    services.refreshBuildTech = RefreshBuildTechBinding;
    // Squad changes mark the same build-and-tech binding.
    services.refreshSquadBindings = services.refreshBuildTech;
    services.showSquadLevel = [](uint32_t squad, int32_t level)
    {
        ModUI* ui = ModUI::Instance();
        if (const BindingHost* host = ui != nullptr ? ui->GetBindingHost() : nullptr)
        {
            BindingSquadTabs::RunLevelUpTask(*host, squad, level);
        }
    };
    services.showResourceKicker = [](int32_t kind, float amount)
    {
        if (auto* resources = FindHUDBinding<BindingResources>(BindingHostField::Resources))
        {
            resources->ShowKicker(kind, amount);
        }
    };
    d.eventHandler =
        std::make_unique<UIGameEventHandler>(d.uiSelection.get(), GameType(), d.selection.get(),
                                             modPlayer, *uiWorld, std::move(services));
    d.blips = std::make_unique<UIBlipManager>();
    // Pings come from the session's messages, so without a message source there is no receiver.
    if (d.context.receiveMessage)
    {
        // Left empty for a viewer who is not a player of the match.
        std::optional<PlayerPingReceiver::LocalPlayer> viewer;
        if (modPlayer != nullptr)
        {
            const PropertyBagGroup* race = modPlayer->GetRaceGroup();
            viewer = PlayerPingReceiver::LocalPlayer{
                modPlayer->GetID(),
                race != nullptr && race->IsLoadComplete() ? Query<RaceBag>(*race) : nullptr};
        }
        PlayerPingReceiver::Services pingServices;
        pingServices.alliance = world != nullptr ? &world->GetAlliance() : nullptr;
        if (ModGameInterface* game = ModGameInterface::Instance())
        {
            pingServices.actions = &game->GetTerrainActorQueue();
        }
        d.pings = std::make_unique<PlayerPingReceiver>(d.context.receiveMessage, *d.blips, viewer,
                                                       std::move(pingServices));
    }
    // The ability buttons' reticules go through the match's terrain actions.
    if (ModGameInterface* game = ModGameInterface::Instance())
    {
        BindingAbilityButton::SetReticuleQueue(&game->GetTerrainActorQueue());
    }
    UIEventCueServices cues;
    cues.world = world;
    cues.hooks.moveCamera = [this](const Math::Vector3f& position) { CentreCamera(position); };
    UIBlipManager* blips = d.blips.get();
    // The raw pointer is good for as long as the hook lives: ReleaseRebuiltComponents deletes the
    // event handler, which holds the hook, before the blips.
    cues.hooks.addBlip = [blips](int32_t pingType, const Math::Vector3f& position)
    {
        const int32_t id = blips->AddBlip(pingType);
        blips->SetBlipPosition(id, position);
    };
    cues.hooks.refreshBuildTech = RefreshBuildTechBinding;
    cues.hooks.refreshCommanderWargear = []
    {
        if (auto* wargear =
                FindHUDBinding<BindingCommanderWargear>(BindingHostField::CommanderWargear))
        {
            wargear->SetNeedsRefresh();
        }
    };
    cues.hooks.commanderAttacked = []
    {
        if (auto* wargear =
                FindHUDBinding<BindingCommanderWargear>(BindingHostField::CommanderWargear))
        {
            wargear->SetAttacked(true);
        }
    };
    // The cue list's entries: its binding takes them from any thread.
    std::atomic<uint64_t>* listed = &d.listedCues;
    const auto noteListed = [listed](int32_t type)
    {
        // Type 3 sets bit 3, the value 8. The 64-bit one is needed for types from 31 upward. A
        // type outside 0 to 63 is still shown and is only missing from the summary.
        if (type >= 0 && type < 64)
        {
            listed->fetch_or(uint64_t{1} << type);
        }
    };
    cues.hooks.addPositionalCue = [noteListed](const ModTuning::UIInfo::EventCueInfo& record,
                                               const Math::Vector3f& position, uint32_t targetId,
                                               bool tieToTarget)
    {
        if (BindingEventCues* list = FindEventCuesBinding())
        {
            // Noted only when there is a cue list to receive it, so the summary does not name cues
            // that had nowhere to go.
            noteListed(record.id);
            EventCueRequest request;
            request.info = record;
            list->AddPositionalCue(request, position, targetId, tieToTarget);
        }
    };
    cues.hooks.addCue = [noteListed](const ModTuning::UIInfo::EventCueInfo& record)
    {
        if (BindingEventCues* list = FindEventCuesBinding())
        {
            noteListed(record.id);
            EventCueRequest request;
            request.info = record;
            list->AddCue(request);
        }
    };
    cues.hooks.refreshHQList = []
    {
        if (BindingBuildTech* buildTech = FindBuildTechBinding())
        {
            buildTech->SetRefreshHQList();
        }
    };
    d.eventHandler->GetEventCueManager().SetServices(std::move(cues));
    if (d.commandProxy != nullptr)
    {
        UIGameEventHandler* handler = d.eventHandler.get();
        // ReleaseRebuiltComponents clears this listener before it deletes the handler captured
        // here.
        d.commandProxy->SetCommandListener([handler](const WorldCommand& command, const Player* by)
                                           { handler->OnCommandSent(command, by); });
    }
    // The scripts' planned structures of the local player become planned ghosts, shown by a
    // visual of the structure's art made for the ghost.
    LuaCommand::SetPlannedStructureSink(
        [this](uint32_t owner, uint32_t blueprint, const std::string& art,
               const Math::Matrix43f& transform)
        {
            // Read when the script calls and not captured, since a match without a world has no
            // ghost manager.
            if (NewModGhostManager* ghosts = m_data->ghosts.get())
            {
                AddScriptedPlannedStructure(*ghosts, owner, blueprint, art, transform);
            }
        });
}

// Collects what an order applies to; the world view calls it through its services. This only
// gathers the selection, the active part and the survival hero, and CollectCommandEntities makes
// the final choice.
std::vector<uint32_t> ModUI::CommandEntities() const
{
    const Data& d = *m_data;
    if (d.selection == nullptr)
    {
        return {};
    }
    ConstUIEntityGroupTemp selected;
    for (const UIEntity* entity : d.selection->GetSelectedUIEntities())
    {
        selected.Add(entity);
    }
    // With the advanced sub-selection the orders go to the active part only; in a survival
    // game to the local hero's squad whatever is selected.
    ConstUISquadGroupTemp subSelected;
    const bool advanced = d.selection->IsAdvancedSubSelection();
    if (advanced)
    {
        for (const UISquad* squad : d.selection->GetSelectedUISquads())
        {
            if (d.selection->IsSquadSubSelected(squad))
            {
                subSelected.Add(squad);
            }
        }
    }
    const bool survival = (static_cast<uint32_t>(GameType()) & kSurvivalGameTypes) != 0;
    // heroSquad is the value stored by the last Refresh. With 0, or outside the survival games, no
    // hero is passed.
    const UISquad* hero = survival && d.uiWorld != nullptr && d.heroSquad != 0
                              ? d.uiWorld->FindUISquad(d.heroSquad)
                              : nullptr;
    // A null sub-selection means that the mode is off, while an empty one means that it is on with
    // nothing active, so the two must not be merged.
    return CommandRequestContext::CollectCommandEntities(
        d.localPlayer, selected, advanced ? &subSelected : nullptr, survival, hero);
}

// Runs once for each interface, from Create. Ownership of the movies passes to the manager, and
// they outlive ResetForPlayer. A panel that starts hidden is hidden before it is added.
void ModUI::CreatePanels()
{
    SFMovieManager* manager = SFMovieManager::Instance();
    if (manager == nullptr)
    {
        return;
    }
    Data& d = *m_data;
    auto add = [&](SFMovie* movie, int32_t layer)
    {
        // The id is recorded so that Describe can check later which layers still hold one of these
        // panels.
        d.layerMovies[static_cast<size_t>(layer)].push_back(movie->GetMovieId());
        manager->AddMovie(movie, layer);
    };
    const int32_t gameType = GameType();

    // The selection panel and the observers' player list in layer 1, the intel events in 6,
    // the event cues in 1.
    add(new SelectionPanel(), 1);
    add(new ObserverPlayerListPanel(), 1);
    add(new IntelEventsPanel(), IntelEventsPanel::kLayer);
    // Made after the intel-events panel whose slot it plays through.
    d.talkingHead = std::make_unique<TalkingHeadPlayer>(this, IntelEventsPanel::kPanelSlot);
    add(new EventCuePanel(), EventCuePanel::kLayer);
    add(new SquadTabsPanel(), SquadTabsPanel::kLayer);
    // The multiplayer player list, shown from the start in multiplayer skirmish and
    // free-for-all matches unless the match description switches HUD notices off.
    auto* playerList = new InGamePlayerListPanel();
    if (!InGamePlayerListPanel::StartsVisible(static_cast<uint32_t>(gameType),
                                              d.context.hudNoticeSwitch))
    {
        HidePanel(*playerList);
    }
    add(playerList, InGamePlayerListPanel::kLayer);
    // The panels scripts drive; the boss bar waits hidden for a script to show it.
    add(new VeskPanel(), VeskPanel::kLayer);
    add(new ResourcesPromptDialogPanel(), ResourcesPromptDialogPanel::kLayer);
    add(new ScriptedPromptDialogPanel(), ScriptedPromptDialogPanel::kLayer);
    auto* bossHealth = new BossHealthPanel();
    HidePanel(*bossHealth);
    add(bossHealth, BossHealthPanel::kLayer);
    auto* fader = new UIFaderPanel();
    HidePanel(*fader);
    add(fader, UIFaderPanel::kLayer);
    auto* pressDemoSplash = new PressDemoSplashPanel();
    HidePanel(*pressDemoSplash);
    add(pressDemoSplash, PressDemoSplashPanel::kLayer);
    add(new ResourceErrorPromptPanel(), ResourceErrorPromptPanel::kLayer);
    // A global hook that captures nothing: it finds the binding when called, so a rebuilt host is
    // picked up.
    UnconsciousHeroMPDecorator::SetResourceErrorHook(
        [](uint32_t id)
        {
            if (auto* prompt = FindHUDBinding<BindingResourceErrorPrompt>(
                    BindingHostField::ResourceErrorPrompt))
            {
                prompt->ShowRequirement(Localizer::GetString(id));
            }
        });
    // The objective list, its pop-ups and the objective arrow in layer 1.
    add(new ObjectivePanel(), ObjectivePanel::kLayer);
    add(new ObjectiveDialogPanel(), ObjectiveDialogPanel::kLayer);
    add(new ObjectiveArrowPanel(), ObjectiveArrowPanel::kLayer);
    BindingThreatArrows::SetPanelFinder(&ObjectiveArrowThreatTarget::Find);
    // A click on a hint point calls its script callback on every machine, by a player order.
    HintPointCallbacks::Instance().SetClickHook(
        [](const std::string& callback, int hintId)
        { SendScriptCallback(callback, {ScriptCallbackArg::Number(hintId)}); });
    MiniMapPanel::MapInfo map;
    map.scenarioFileName = d.context.scenarioPath;
    map.width = d.context.mapWidth;
    map.height = d.context.mapHeight;
    // One missing size replaces both: a context with 512 by 0 takes width and length from the
    // world, so the two always come from one source.
    if (const World* world = ModWorld::Instance();
        world != nullptr && (map.width == 0 || map.height == 0))
    {
        map.width = static_cast<uint32_t>(world->GetPlayableWidth());
        map.height = static_cast<uint32_t>(world->GetPlayableLength());
    }
    auto* miniMap = new MiniMapPanel(d.context.camera, map);
    miniMap->SetBindingHost(d.bindingHost.get());
    add(miniMap, MiniMapPanel::kLayer);
    // Stored before the ping services are installed, since they reach the minimap through this
    // pointer.
    d.miniMap = miniMap;
    PlayerCommandServices::SetInstance(&g_pingServices);

    auto* fullScreen = new FullScreenDisplayPanel();
    HidePanel(*fullScreen);
    add(fullScreen, 5);
    d.fullScreenDisplay = fullScreen;
    auto* oneButton = new MessageBoxOneButtonPanel();
    HidePanel(*oneButton);
    add(oneButton, 7);
    d.oneButtonBox = oneButton;

    // The pause menu waits hidden in the dialogs' layer, below the message boxes that lie over
    // it; its button sits with the HUD.
    auto* menu = new MenuPanel();
    HidePanel(*menu);
    add(menu, MenuPanel::kLayer);
    add(new MenuButtonPanel(), MenuButtonPanel::kLayer);
    auto* messageBoxes = new InGameMessageBoxManager();
    HidePanel(*messageBoxes);
    add(messageBoxes, 6);
    // The replay and observer controls show for a replay or a viewer without a player; in a
    // match that is played they wait hidden.
    auto* playback = new PlaybackPanel();
    // The panel is hidden only when both hold: no replay is watched and there is a local player.
    if (!HUDQueries::IsWatchingReplay() && d.localPlayer != nullptr)
    {
        HidePanel(*playback);
    }
    add(playback, PlaybackPanel::kLayer);
    // The lag kick vote's boxes wait hidden for the session's notices: the prompt with the HUD,
    // the vote and the confirmation in the dialogs' layer.
    auto* initiateKickVote = new InitiateKickVoteBox();
    HidePanel(*initiateKickVote);
    add(initiateKickVote, InitiateKickVoteBox::kLayer);
    auto* confirmKickVote = new InitiateKickVoteConfirmBox();
    HidePanel(*confirmKickVote);
    add(confirmKickVote, InitiateKickVoteConfirmBox::kLayer);
    auto* kickVote = new KickVoteBox();
    HidePanel(*kickVote);
    add(kickVote, KickVoteBox::kLayer);

    // The options dialog waits hidden for the menu and the paused caption for a pause; the
    // concede notice and the letterbox rest unseen in their layers.
    auto* options = new OptionsPanel();
    HidePanel(*options);
    add(options, OptionsPanel::kLayer);
    add(new ConcedeMatchPanel(), ConcedeMatchPanel::kLayer);
    auto* paused = new PausedTextPanel();
    HidePanel(*paused);
    add(paused, PausedTextPanel::kLayer);
    auto* letterbox = new LetterboxPanel();
    letterbox->SetModeHook([this](bool on) { SetLetterboxMode(on); });
    add(letterbox, LetterboxPanel::kLayer);
    // The end of the match: the game-over window, the debriefings and the survival victory wait
    // hidden; the survival score HUD shows in survival games only; the victory-point counters
    // stay as made (their binding hides them where it has nothing to count).
    auto* gameOver = new MPGameOverPanel();
    HidePanel(*gameOver);
    add(gameOver, MPGameOverPanel::kLayer);
    auto* debrief = new DebriefPanel();
    HidePanel(*debrief);
    add(debrief, DebriefPanel::kLayer);
    auto* bastionVictory = new BastionVictoryPanel();
    HidePanel(*bastionVictory);
    add(bastionVictory, BastionVictoryPanel::kLayer);
    auto* bastionDebrief = new BastionDebriefPanel();
    HidePanel(*bastionDebrief);
    add(bastionDebrief, BastionDebriefPanel::kLayer);
    auto* bastion = new BastionPanel();
    // The mask 0x60 covers two bits: type 0x20 or 0x40 keeps the panel shown, while 0x10 gives 0
    // and hides it.
    if ((static_cast<uint32_t>(gameType) & kSurvivalGameTypes) == 0)
    {
        HidePanel(*bastion);
    }
    add(bastion, BastionPanel::kLayer);
    add(new VictoryPointPanel(), VictoryPointPanel::kLayer);
    // The match chat shows from the start in the games that have it.
    const CampaignManager* campaign = CampaignManager::Instance();
    // Cooperative means a campaign type whose campaign also has a network with a valid id; a
    // campaign played alone does not count.
    const bool coop = (static_cast<uint32_t>(gameType) & ModSetup::kCampaignTypes) != 0 &&
                      campaign != nullptr && CampaignNetworkHasValidID(campaign->GetNetwork());
    auto* chat = new InGameChatPanelMP(coop);
    if (!InGameChatPanelMP::IsChatGame(static_cast<uint32_t>(gameType), coop))
    {
        HidePanel(*chat);
    }
    add(chat, InGameChatPanelMP::kLayer);

    // The tooltip adds itself to its layer, so only its id is recorded and the `add` helper is not
    // used.
    TooltipPanel* tooltip = TooltipPanel::AddToLayer(*manager, TooltipPanel::kInGameLayer);
    d.layerMovies[TooltipPanel::kInGameLayer].push_back(tooltip->GetMovieId());

    // Every decorator's movie is loaded once before the match needs it.
    WarmUpWorldDecorators(*manager);
    // These layers start dark whatever the single panels say. ShowHUD lists all three among the
    // layers it switches on.
    for (const int32_t layer : {1, 6, 7})
    {
        manager->SetLayerVisible(layer, false);
    }
    // Undoes the flag that the destructor of an earlier interface left on the manager.
    manager->SetShuttingDown(false);
    // Handled before the trace below, because Describe counts only the panels it can find in their
    // layers.
    manager->ProcessRequestQueue();
    dbTracef("UI -- in-game interface for game type %d: %s", static_cast<int>(gameType),
             Describe().c_str());
}

void ModUI::SetLetterboxMode(bool on)
{
    if (!on)
    {
        // Openings are counted, so on, on, off leaves level 1. A surplus closing stays at 0 and
        // cannot swallow the next opening.
        m_letterboxLevel = m_letterboxLevel > 0 ? m_letterboxLevel - 1 : 0;
        return;
    }
    // Only the step from 0 to 1 cancels a target pick; nested openings leave the host alone.
    if (m_letterboxLevel++ == 0)
    {
        if (BindingHost* host = GetBindingHost())
        {
            host->CancelTargeting();
        }
    }
}

void ModUI::ShowPausedText(const std::u16string& text)
{
    if (auto* paused = FindHUDBinding<BindingPausedText>(BindingHostField::PausedText))
    {
        paused->ShowText(text);
    }
}

void ModUI::ShowHudLine(const char* text)
{
    const std::string_view line = text != nullptr ? text : "";
    uint32_t id = 0;
    const auto parsed = std::from_chars(line.data(), line.data() + line.size(), id);
    // The whole text must be a number to count as a string id: "1042" shows string 1042, while "12
    // left", "-5" or a number too large for 32 bits is shown as written. Null is treated as an
    // empty line.
    if (!line.empty() && parsed.ec == std::errc() && parsed.ptr == line.data() + line.size())
    {
        ShowPausedText(std::u16string(Localizer::GetString(id).c_str()));
        return;
    }
    ShowPausedText(base::Utf8ToUtf16(line));
}

void ModUI::HidePausedText()
{
    if (auto* paused = FindHUDBinding<BindingPausedText>(BindingHostField::PausedText))
    {
        // The binding drops its pending text first, and then the panel is hidden directly, because
        // it may be visible without the binding.
        paused->CancelShow();
    }
    if (PausedTextPanel* panel = PausedTextPanel::Find(); panel != nullptr && panel->IsVisible())
    {
        panel->SetVisible(false);
    }
}

void ModUI::Finish()
{
    // A frame of no length fills the context, the bindings and the cursor before the first real
    // frame, and also sends orders already waiting.
    Update(0.0f, false);
    if (SFMovieManager* manager = SFMovieManager::Instance())
    {
        manager->RequestRelayout();
    }
}

// Rebuilds what depends on the player and keeps the panels, the music, the talking head and the
// input handlers. The minimap lost its host during the release, so it is given the new one before
// the first frame.
void ModUI::ResetForPlayer(Player* player)
{
    Data& d = *m_data;
    SetUpComponents(player, d.uiWorld, d.context);
    if (d.miniMap != nullptr)
    {
        d.miniMap->SetBindingHost(d.bindingHost.get());
    }
    Finish();
}

// ---------------------------------------------------------------------------------------------
// Players of the session

void ModUI::SendPlayerEvent(const GameEventSys::Event& event)
{
    GameEventSys* events = GameEventSys::Instance();
    if (events == nullptr)
    {
        return;
    }
    // The session reports these between steps; their receivers are simulation code.
    GameEventSys::SimulationScope simulation;
    events->SendEvent(event);
}

namespace
{
// Null for an unknown id and when there is no world; the callers below differ in whether they
// still send their event then.
Player* FindPlayer(uint32_t playerId)
{
    ModWorld* world = ModWorld::Instance();
    return world != nullptr ? world->GetPlayerFromID(playerId) : nullptr;
}
}  // namespace

void ModUI::OnPlayerHostMigrated(uint32_t playerId)
{
    // Sent even when the player is not found; the event then carries null.
    SendPlayerEvent(GameEventSys::Event(GameEventSys::GE_PlayerHostMigrated, FindPlayer(playerId)));
}

void ModUI::OnPlayerSkipNIS(uint32_t playerId, Dictionary::Key key)
{
    // An unknown player ends it here: this event is built from a player and has no form without
    // one.
    if (const Player* player = FindPlayer(playerId))
    {
        SendPlayerEvent(PlayerSkipNISGameEvent(player, key));
    }
}

void ModUI::OnPlayerDropped(uint32_t playerId, bool quiet, int32_t reason)
{
    const Player* player = FindPlayer(playerId);
    if (player == nullptr)
    {
        return;
    }
    // The drop is reported before the take-over, so receivers know that the player has left when
    // the computer steps in. `quiet` holds back only the second event.
    SendPlayerEvent(PlayerDroppedGameEvent(player, reason));
    const ModSetup* setup = ModSetup::Instance();
    // The set-up's match flag marks the matches without AI take-over.
    const bool noTakeOver = setup != nullptr && setup->GetRecord().matchFlag;
    if (!quiet && !noTakeOver)
    {
        SendPlayerEvent(GameEventSys::Event(GameEventSys::GE_AITakeOver, player));
    }
}

void ModUI::OnPlayerConnectionChanged(uint32_t playerId, bool connected)
{
    SendPlayerEvent(GameEventSys::Event(connected ? kPlayerConnectionBack : kPlayerConnectionLost,
                                        FindPlayer(playerId)));
}

// ---------------------------------------------------------------------------------------------
// Frame

void ModUI::Update(float elapsedSeconds, bool frozen)
{
    Data& d = *m_data;
    // Taken and cleared at once, so one full Refresh skips one frame. That Refresh has already
    // sent the orders and updated the context.
    const bool skipped = d.skipNextRefresh;
    d.skipNextRefresh = false;
    const ModWorld* world = ModWorld::Instance();
    // With `frozen` set, bindings, orders, ghosts, speech and the decorators' entity pass rest,
    // while animation, cues and the cursor go on.
    if (!skipped && !frozen && d.selection != nullptr && d.bindingContext != nullptr)
    {
        // The calls the bindings queued last frame run against last frame's context; then the
        // context follows the selection and every binding is bound, updated or unbound.
        if (d.bindingHost != nullptr)
        {
            d.bindingHost->ProcessPending(*d.bindingContext);
        }
        // Only the context stands still here; the bindings below keep updating against the last
        // selection it was given.
        if (!d.updateSuspended)
        {
            UpdateSelectionContext();
        }
        if (d.bindingHost != nullptr)
        {
            d.bindingHost->Update(*d.bindingContext);
        }
        if (const MiniMapBlipSet* blips = GetMiniMapBlipSet();
            blips != nullptr && d.miniMap != nullptr)
        {
            d.mostBlips = std::max(d.mostBlips, blips->GetBlips().size());
        }
        if (d.bindingHost != nullptr)
        {
            d.mostCardButtons =
                std::max(d.mostCardButtons, CountCommandCardButtons(*d.bindingHost));
            d.scriptedHud.Sample(*d.bindingHost);
        }
        if (d.commandProxy != nullptr)
        {
            // After the bindings, so that orders given by themselves follow the player's own
            // requests of this frame.
            d.automaticOrders.UpdateReinforcement(world, *d.commandProxy);
            d.automaticOrders.UpdateRepeatProduction(world, *d.commandProxy);
        }
    }
    // The game events' work first (its requests take effect this frame), then the
    // decorators: their pass over the entities reads the simulation, so it waits while a step
    // runs; the kickers and highlights follow every frame.
    if (d.eventHandler != nullptr)
    {
        d.eventHandler->Update(elapsedSeconds);
        d.eventHandler->GetEventCueManager().Update();
        d.eventHandler->GetEventCueManager().UpdateActiveCues();
    }
    if (d.pings != nullptr)
    {
        d.pings->Update();
    }
    if (d.blips != nullptr && d.uiWorld != nullptr)
    {
        d.blips->Update(*d.uiWorld, elapsedSeconds);
    }
    UpdateDecorators(skipped || frozen);
    if (d.bindingHost != nullptr)
    {
        d.bindingHost->Advance(elapsedSeconds);
    }
    // Read each frame because the scenario's Lua state can come and go. The shared pointer keeps
    // the set alive until the next frame.
    d.scriptWarnings = LuaUI::GetWarnings();
    GetWarnings().Update(elapsedSeconds);
    for (const std::unique_ptr<AreaOutline>& outline : d.outlines)
    {
        outline->Update(elapsedSeconds);
    }
    SFMovieManager* manager = SFMovieManager::Instance();
    // Without a top movie there is no world view to point into, so selection, ghosts, highlights
    // and cover preview all wait.
    if (manager != nullptr && manager->GetTopMovie() != nullptr && d.selection != nullptr)
    {
        if (!skipped && !frozen)
        {
            IssuePendingOrders();
        }
        float x = 0.0f;
        float y = 0.0f;
        Plat::Input::GetCursorPos(x, y);
        // Pointer and ground are set before Update, which works out the hovered unit from them.
        d.selection->SetPointer({x, y});
        const TerrainAnimatorImp* terrain = TerrainAnimator::Instance();
        d.selection->SetGround(terrain != nullptr ? terrain->GetGround() : nullptr);
        d.selection->Update();
        if (d.worldView != nullptr)
        {
            d.worldView->UpdateFrame();
        }
        if (d.ghosts != nullptr && !frozen)
        {
            // The feed passes on its waiting changes before the manager updates, so they show in
            // this frame.
            d.ghostFeed->Flush();
            d.ghosts->Update();
        }
        if (d.uiSelection != nullptr)
        {
            d.uiSelection->Update(elapsedSeconds);
        }
        if (d.coverPreview != nullptr)
        {
            d.coverPreview->Update(elapsedSeconds, CoverFrame());
        }
    }
    if (d.occlusion != nullptr)
    {
        d.occlusion->Update();
    }
    if (d.speech != nullptr && !frozen)
    {
        d.speech->Frame(elapsedSeconds);
    }
    // The music receives copies of the combat zones, or an empty list when no one speaks.
    d.music->Update(elapsedSeconds, d.speech != nullptr
                                        ? d.speech->GetManager().GetCombatZones().CopyZones()
                                        : std::vector<SpeechCombatZones::ZoneCopy>{});
    // Also entered on the first frame after a hold, to clear the flag. A hold over frames 10 to 12
    // adds 1 to the animatics and 3 to the frames; frame 13 adds nothing.
    if (const bool holding = IsScriptAnimaticHolding(); holding || d.animaticHolding)
    {
        d.animaticsPlayed += holding && !d.animaticHolding ? 1 : 0;
        d.animaticFramesHeld += holding ? 1 : 0;
        d.animaticHolding = holding;
    }
    if (d.talkingHead != nullptr)
    {
        d.talkingHead->Update(elapsedSeconds);
    }
    // Last, so that the cursor reflects the selection, the bindings and the pointer of this same
    // frame.
    ChooseCursor();
}

// Uses the selection and the binding context unchecked, so both callers test them first. It copies
// the selection into temporary groups and hands over all three at once.
void ModUI::UpdateSelectionContext()
{
    Data& d = *m_data;
    ConstUIEntityGroupTemp selected;
    for (const UIEntity* entity : d.selection->GetSelectedUIEntities())
    {
        selected.Add(entity);
    }
    ConstUISquadGroupTemp squads;
    for (const UISquad* squad : d.selection->GetSelectedUISquads())
    {
        squads.Add(squad);
    }
    ConstUIEntityGroupTemp subSelected;
    for (const Visual* visual : d.selection->GetSubSelection())
    {
        const UIAnimator* link = UIAnimator::Of(visual);
        // The sub-selection holds visuals and not entities; a visual without a linked UI entity is
        // left out.
        if (link != nullptr && link->GetEntity() != nullptr)
        {
            subSelected.Add(link->GetEntity());
        }
    }
    d.bindingContext->Update(selected, squads, subSelected);
}

// Called from both Update and Refresh, and whichever comes first empties the queue. Without a
// proxy nothing is flushed and the requests stay waiting.
void ModUI::IssuePendingOrders()
{
    Data& d = *m_data;
    if (d.requests != nullptr && d.commandProxy != nullptr)
    {
        d.requests->GetQueue().Flush(ModWorld::Instance(), d.localPlayer, *d.commandProxy);
    }
}

void ModUI::ChooseCursor()
{
    Data& d = *m_data;
    SFMovieManager* manager = SFMovieManager::Instance();
    const bool attached = d.worldView != nullptr && d.worldView->IsAttached() &&
                          manager != nullptr && d.simVisPanel != nullptr &&
                          manager->GetTopMovie() == d.simVisPanel;
    // The first rule that fits wins: plain cursor while the world takes no input, then a binding's
    // own cursor, then the one for HUD movies, and last what a right click would do.
    if (IsInputSuspended() || !attached || d.worldInputBlocked || d.worldView->GetInputFlags() == 0)
    {
        d.cursorName = GetUIKeys().cursorDefault;
    }
    else if (const Dictionary::Key bound = d.bindingHost != nullptr ? d.bindingHost->GetCursorKey()
                                                                    : Dictionary::Key::INVALID;
             bound != Dictionary::Key::INVALID)
    {
        d.cursorName = bound;
    }
    else if (manager->IsPointerOverUI())
    {
        d.cursorName = OverUICursor();
    }
    else
    {
        // Submit leaves the frame's question behind; the answer is computed in Refresh, between
        // simulation steps, so the class can trail the pointer a little.
        const int32_t cursorClass =
            d.cursorClassifier.Submit(PointerTarget(), d.selection->GetSelectedEntityIDs(),
                                      SubSelectedSquadIDs(), SubSelectedLooseIDs());
        d.cursorName = CursorKeyForClass(cursorClass, d.cursorClassifier);
    }
    // A viewer who chose the large cursor sees it in place of the plain one.
    const auto* observer = dynamic_cast<const BindingObserverPanel*>(
        d.bindingHost != nullptr ? d.bindingHost->GetFieldBinding(BindingHostField::ObserverPanel)
                                 : nullptr);
    // Applied after the choice and only to the plain cursor, so order and HUD cursors keep their
    // look.
    if (observer != nullptr && observer->IsBound() && observer->IsJumboCursorOn() &&
        d.cursorName == GetUIKeys().cursorDefault)
    {
        d.cursorName = GetUIKeys().cursorJump;
    }
}

// hasGround tells whether `ground` means anything: off the terrain it stays unset. Update and
// Refresh both ask through here, so their queries are built alike.
CursorTarget ModUI::PointerTarget() const
{
    const Data& d = *m_data;
    CursorTarget target;
    target.hoveredEntity = d.selection->GetHoveredEntityID();
    Math::Vector3f ground;
    if (d.selection->GroundPointUnderCursor(ground))
    {
        target.hasGround = true;
        target.ground = ground;
    }
    return target;
}

// Together with SubSelectedLooseIDs this describes the active part of the selection for the
// cursor's question.
std::vector<uint32_t> ModUI::SubSelectedSquadIDs() const
{
    const Data& d = *m_data;
    std::vector<uint32_t> ids;
    for (const UISquad* squad : d.selection->GetSelectedUISquads())
    {
        if (d.selection->IsSquadSubSelected(squad))
        {
            ids.push_back(squad->GetID());
        }
    }
    return ids;
}

std::vector<uint32_t> ModUI::SubSelectedLooseIDs() const
{
    const Data& d = *m_data;
    std::vector<uint32_t> ids;
    for (const UIEntity* entity : d.selection->GetSelectedLoners())
    {
        if (d.selection->IsEntitySubSelected(entity))
        {
            ids.push_back(entity->GetID());
        }
    }
    return ids;
}

// hasTarget stays false without an order drag that has a move target, and MoveCoverPreview is
// updated with that frame too. The target and facing are filled by the test itself.
CoverPreviewFrame ModUI::CoverFrame() const
{
    const Data& d = *m_data;
    CoverPreviewFrame frame;
    if (d.worldView == nullptr || d.selection == nullptr ||
        !d.worldView->GetOrderDrag().GetMovePreviewTarget(frame.target, frame.facing))
    {
        return frame;
    }
    frame.hasTarget = true;
    frame.hovered = d.selection->GetHoveredEntityID();
    for (const Visual* visual : d.selection->GetSubSelection())
    {
        const UIAnimator* link = UIAnimator::Of(visual);
        // As in UpdateSelectionContext, visuals without an entity are passed over.
        if (link != nullptr && link->GetEntity() != nullptr)
        {
            frame.subSelection.push_back(link->GetEntity()->GetID());
        }
    }
    for (const UIEntity* entity : d.selection->GetSelectedUIEntities())
    {
        frame.selected.push_back(entity->GetID());
    }
    return frame;
}

void ModUI::UpdateDecorators(bool skipEntityPass)
{
    Data& d = *m_data;
    if (d.decorators == nullptr || d.uiWorld == nullptr)
    {
        return;
    }
    const ModWorld* world = ModWorld::Instance();
    DecoratorFrame frame;
    frame.lookup = &d.uiWorld->GetLookup();
    // The world pointer is captured by value for this step; id 0 stands for no entity and is
    // answered without a lookup.
    frame.findEntity = [world](uint32_t id) -> const Entity*
    { return world != nullptr && id != 0 ? world->GetEntityFromID(id) : nullptr; };
    frame.localPlayer = d.localPlayer;
    // With the fog of war off every unit may show its plate. Without a world this stays false.
    frame.showAll = world != nullptr && !world->IsFogOfWarShown();
    frame.proxy = d.commandProxy.get();
    const auto* viewer = dynamic_cast<const ModPlayer*>(d.localPlayer);
    const bool showAll = frame.showAll;
    frame.wantedKind = [viewer, showAll](const UIEntity& uiEntity, const Entity& entity)
    { return WantedDecoratorKind(entity, uiEntity.GetDecoratorKind(), viewer, showAll); };
    if (d.selection != nullptr)
    {
        // The selected units' plates highlight (the lookup gives the entities to change).
        for (const UIEntity* entity : d.selection->GetSelectedUIEntities())
        {
            frame.highlighted.push_back(frame.lookup->FindUIEntity(entity->GetID()));
        }
    }
    // Runs even when the entity pass is skipped, so that kickers and highlights keep moving. A
    // missing world also skips the pass.
    d.decorators->Step(frame, skipEntityPass || world == nullptr);
    // No entity pass, no new plates: the counts could not rise, so the walk and its lock are
    // saved.
    if (skipEntityPass)
    {
        return;
    }
    uint32_t squadPlates = 0;
    uint32_t pointPlates = 0;
    const UIWorldLookup::LockedDecoratedEntities decorated =
        d.uiWorld->GetLookup().LockDecoratedUIEntities();
    for (const auto& [id, entity] : decorated.Get())
    {
        // The handle is a general type, so the cast filters out entities whose handle is empty or
        // something else.
        if (const auto* decorator = dynamic_cast<const Decorator*>(entity->GetDecoratorHandle()))
        {
            squadPlates += decorator->GetKind() == kSquadLeaderDecoratorKind ? 1 : 0;
            pointPlates += decorator->GetKind() == kResourcePointDecoratorKind ? 1 : 0;
        }
    }
    // Keeps the peak of the match: 5 plates now after 8 earlier leaves 8.
    d.mostSquadPlates = std::max(d.mostSquadPlates, squadPlates);
    d.mostPointPlates = std::max(d.mostPointPlates, pointPlates);
}

// Draws highlights, cover preview and outlines one after the other; the single flush at the end
// covers all three.
void ModUI::UpdateVisuals()
{
    Data& d = *m_data;
    RenderProxy::Data* proxy = RenderProxy::Instance();
    if (d.uiSelection != nullptr)
    {
        d.uiSelection->UpdateVisuals();
    }
    if (d.coverPreview != nullptr)
    {
        d.coverPreview->Render();
    }
    for (const std::unique_ptr<AreaOutline>& outline : d.outlines)
    {
        outline->Render();
    }
    RenderProxy::Flush(proxy);
}

std::string ModUI::DescribeWorldSide() const
{
    const Data& d = *m_data;
    if (d.uiWorld == nullptr)
    {
        return {};
    }
    const UIGameEventHandler* handler = d.eventHandler.get();
    char text[160];
    // snprintf cuts the text at the buffer's end. Without an event handler the kickers are given
    // as 0.
    std::snprintf(text, sizeof text, "%u squad plates, %u resource point plates, %u damage kickers",
                  static_cast<unsigned>(d.mostSquadPlates),
                  static_cast<unsigned>(d.mostPointPlates),
                  handler != nullptr ? static_cast<unsigned>(handler->GetDamageKickerCount()) : 0u);
    return text;
}

std::string ModUI::DescribeMiniMap() const
{
    const Data& d = *m_data;
    if (d.miniMap == nullptr)
    {
        return {};
    }
    std::string picture = d.miniMap->GetBackgroundImageName();
    // Keeps the part after the last separator: "data:maps/town" becomes "town". With no separator,
    // npos + 1 wraps to 0 and nothing is erased.
    picture.erase(0, picture.find_last_of("\\/:") + 1);
    std::string cues;
    const uint64_t listed = d.listedCues.load();
    for (int32_t type = 0; type < 64; ++type)
    {
        // Bits 0 and 3 list types 0 and 3, separated by a comma. A type without a name appears as
        // its number.
        if ((listed & (uint64_t{1} << type)) != 0)
        {
            const std::string_view name = ModTuning::UIInfo::GetEventCueName(type);
            cues += (cues.empty() ? "" : ", ") +
                    (name.empty() ? std::to_string(type) : std::string(name));
        }
    }
    return db::Format("%zu blips on %s, cues %s", d.mostBlips,
                      picture.empty() ? "no picture" : picture.c_str(),
                      cues.empty() ? "none" : cues.c_str());
}

std::string ModUI::DescribeCommandCard() const
{
    return db::Format("command card %zu buttons", m_data->mostCardButtons);
}

std::string ModUI::DescribePlayback() const
{
    SFMovieManager* manager = SFMovieManager::Instance();
    const int32_t panelId = GetPanelMovieID(PlaybackPanel::kPanelSlot);
    const auto* binding = dynamic_cast<const BindingPlaybackPanel*>(
        m_data->bindingHost != nullptr
            ? m_data->bindingHost->GetFieldBinding(BindingHostField::PlaybackPanel)
            : nullptr);
    // Empty unless the panel is really in the manager and its binding is bound, so a match without
    // playback controls adds nothing to the summary.
    if (manager == nullptr || panelId <= 0 || manager->FindMovie(panelId) == nullptr ||
        binding == nullptr || !binding->IsBound())
    {
        return {};
    }
    const int32_t listId = GetPanelMovieID(ObserverPlayerListPanel::kPanelSlot);
    const auto* list =
        listId > 0 ? dynamic_cast<const ObserverPlayerListPanel*>(manager->FindMovie(listId))
                   : nullptr;
    return db::Format("playback panel at %s, observer list %d players",
                      binding->DescribeShownSpeed(),
                      list != nullptr ? static_cast<int>(list->CountFilledPlayerRows()) : 0);
}

std::string ModUI::DescribeScriptedHud() const
{
    return m_data->scriptedHud.Describe();
}

// Adds up the visible widgets of four button groups. A button that is null or has no widget counts
// as not shown, and without the manager binding the result is 0.
size_t ModUI::CountCommandCardButtons(const BindingHost& host)
{
    const auto* manager = dynamic_cast<const BindingAbilityButtonManager*>(
        host.GetFieldBinding(BindingHostField::AbilityButtonManager));
    if (manager == nullptr)
    {
        return 0;
    }
    size_t shown = 0;
    const auto count = [&shown](const auto& buttons)
    {
        for (const BindingCommandButton* button : buttons)
        {
            const SFButton* widget = button != nullptr ? button->GetButton() : nullptr;
            shown += widget != nullptr && widget->IsVisible() ? 1 : 0;
        }
    };
    count(manager->GetAbilityButtons());
    count(manager->GetHeroAbilityButtons());
    count(manager->GetActiveExtraButtons());
    count(manager->GetBuildButtons());
    return shown;
}

// This pointer and those of the getters that follow can be null, and ResetForPlayer replaces most
// of the objects. Ask again and do not keep them.
DecoratorManager* ModUI::GetDecoratorManager() const
{
    return m_data->decorators.get();
}

NewUISelection* ModUI::GetUISelection() const
{
    return m_data->uiSelection.get();
}

NewModGhostManager* ModUI::GetGhostManager() const
{
    return m_data->ghosts.get();
}

MoveCoverPreview* ModUI::GetMoveCoverPreview() const
{
    return m_data->coverPreview.get();
}

ModUnitOcclusion* ModUI::GetUnitOcclusion() const
{
    return m_data->occlusion.get();
}

UIGameEventHandler* ModUI::GetEventHandler() const
{
    return m_data->eventHandler.get();
}

UIBlipManager* ModUI::GetBlipManager() const
{
    return m_data->blips.get();
}

PlayerPingReceiver* ModUI::GetPingReceiver() const
{
    return m_data->pings.get();
}

MiniMapPanel* ModUI::GetMiniMapPanel() const
{
    return m_data->miniMap;
}

KickerQueue* ModUI::GetKickerQueue() const
{
    return m_data->kickerQueue.get();
}

// The scenario's set wins over the interface's own. Update may replace the shared pointer, so the
// reference should not be kept across frames.
UIWarnings& ModUI::GetWarnings() const
{
    return m_data->scriptWarnings != nullptr ? *m_data->scriptWarnings : m_data->warnings;
}

Dictionary::Key ModUI::GetCursorName() const
{
    return m_data->cursorName;
}

// The counterpart of Update for the moment when the simulation rests: whatever must read it
// consistently is computed here, and the frames in between use the stored results. `full` also
// brings the context up to date and spares the next frame that work.
void ModUI::Refresh(bool full)
{
    Data& d = *m_data;
    // Between simulation steps: the orders go out, and what a right click would do is computed
    // for the description the frame stored.
    IssuePendingOrders();
    if (full)
    {
        // The next Update then leaves out its bindings, its orders and the decorators' entity
        // pass.
        d.skipNextRefresh = true;
        if (d.selection != nullptr && d.bindingContext != nullptr)
        {
            UpdateSelectionContext();
        }
    }
    if (d.selection != nullptr)
    {
        // Replaces the question left by the last frame, so Compute further down answers for the
        // present selection.
        d.cursorClassifier.RefreshQuery(PointerTarget(), d.selection->GetSelectedEntityIDs(),
                                        SubSelectedSquadIDs(), SubSelectedLooseIDs());
    }
    if (d.coverPreview != nullptr && d.coverWorld != nullptr)
    {
        d.coverPreview->Compute(*d.coverWorld);
    }
    if (d.ghosts != nullptr)
    {
        d.ghostFeed->Flush();
        d.ghosts->Update();
    }
    if (d.cursorWorld != nullptr)
    {
        d.cursorClassifier.Compute(*d.cursorWorld);
        // Stored because CommandEntities may run while a step is under way. It is cleared to 0
        // outside the survival games.
        d.heroSquad = (static_cast<uint32_t>(GameType()) & kSurvivalGameTypes) != 0
                          ? d.cursorWorld->LocalHeroSquad()
                          : 0;
    }
}

bool ModUI::SetWorldInputBlocked(bool blocked, bool /*closeModal*/)
{
    Data& d = *m_data;
    // Remembered even without a screen; SetUpComponents passes it to the next one. The return
    // value is simply the state now in force.
    d.worldInputBlocked = blocked;
    if (d.gameScreen != nullptr)
    {
        d.gameScreen->SetWorldInputBlocked(blocked);
    }
    return blocked;
}

void ModUI::ShowHUD(bool visible)
{
    SFMovieManager* manager = SFMovieManager::Instance();
    if (manager == nullptr)
    {
        return;
    }
    // Also what scripts reach through "game_showui". Layers not in this list keep their state.
    for (const int32_t layer : {6, 5, 1, 0, 3, 7})
    {
        manager->SetLayerVisible(layer, visible);
    }
}

void ModUI::OnGameFinished()
{
    const int32_t gameType = GameType();
    UIInterface* gameUI = m_data->context.gameUI;
    // Without a session interface the record keeps its defaults, and the test below then decides
    // by its network pointer.
    UIInterface::MatchContext match;
    if (gameUI != nullptr)
    {
        gameUI->GetMatchContext(match);
    }
    // Three outcomes: no window, the game-over window, or a campaign's debriefing. A campaign type
    // without a network is turned away by the inner test.
    if (!IsCampaignType(gameType) || match.campaignNetwork == nullptr)
    {
        if ((static_cast<uint32_t>(gameType) & kSurvivalGameTypes) != 0 || IsCampaignType(gameType))
        {
            // The survival debriefing follows its own bindings; a campaign match without its
            // network has no game-over window.
            return;
        }
        // Skirmish and multiplayer: the game-over window over the battlefield, with the
        // message boxes and tooltips out of the way.
        if (auto* gameOver = FindHUDBinding<BindingMPGameOver>(BindingHostField::MPGameOver))
        {
            if (SFMovieManager* manager = SFMovieManager::Instance())
            {
                // Done before the window shows, so that nothing from that layer lies over it.
                manager->SetLayerVisible(BindingMPGameOver::kHiddenLayer, false);
            }
            gameOver->Show();
        }
        return;
    }
    if (Plat::Options::Exist("nodebrief"))
    {
        // Only a box that exists ends the match here; without it the debriefing below is tried
        // after all.
        if (MessageBoxOneButtonPanel* box = m_data->oneButtonBox)
        {
            if (!box->IsVisible())
            {
                ShowPanel(*box);
            }
            return;
        }
    }
    // The debriefing shows over the match, which takes no more input; its binding fills it
    // once the local player has won or lost. Without a campaign or the panel the match closes.
    const CampaignManager* campaigns = CampaignManager::Instance();
    SFMovieManager* manager = SFMovieManager::Instance();
    SFMovie* debrief = manager != nullptr
                           ? manager->FindMovieInLayer(GetPanelMovieID(DebriefPanel::kPanelSlot),
                                                       DebriefPanel::kLayer)
                           : nullptr;
    if (campaigns != nullptr && campaigns->GetCurrentState() != nullptr && debrief != nullptr)
    {
        if (!debrief->IsVisible())
        {
            ShowPanel(*debrief);
        }
        // A letterbox still open (a closing scene) closes step by step, at most eleven.
        auto* letterbox = dynamic_cast<ScriptLetterbox*>(manager->FindMovieInLayer(
            GetPanelMovieID(ScriptLetterbox::kPanelSlot), ScriptLetterbox::kLayer));
        // The step limit keeps the loop finite should the letterbox still report itself open. Each
        // call closes one level.
        for (int32_t step = 0; letterbox != nullptr && letterbox->IsLetterboxOpen() && step < 11;
             ++step)
        {
            letterbox->PlayLetterbox(false);
        }
        // Layers 0 to 5 stop taking input but stay visible behind the debriefing.
        for (int32_t layer = 0; layer <= 5; ++layer)
        {
            manager->SetLayerInputEnabled(layer, false);
        }
        return;
    }
    // Nothing can show the result, so the match is left at once, the same way as after a closing
    // cinematic.
    OnClosingCinematicFinished(0);
}

void ModUI::OnClosingCinematicFinished(int32_t /*reason*/)
{
    // The display is hidden first, since leaving the match may take this interface down with it.
    HideFullScreenDisplay();
    if (UIInterface* gameUI = m_data->context.gameUI)
    {
        gameUI->LeaveMatch(false);
    }
}

void ModUI::OnAnimaticFinished(int32_t reason)
{
    OnScriptAnimaticFinished(reason);
}

void ModUI::HideFullScreenDisplay()
{
    if (FullScreenDisplayPanel* display = m_data->fullScreenDisplay;
        display != nullptr && display->IsVisible())
    {
        display->SetVisible(false);
    }
}

// ---------------------------------------------------------------------------------------------
// Input

MessageBoxManager* ModUI::GetMessageBoxManager() const
{
    // Null without a host, or when the field holds no message box binding; callers have to check.
    BindingHost* host = m_data->bindingHost.get();
    return host != nullptr ? dynamic_cast<BindingInGameMessageBoxManager*>(
                                 host->GetFieldBinding(BindingHostField::InGameMessageBox))
                           : nullptr;
}

void ModUI::SetUpdateSuspended(bool on)
{
    m_data->updateSuspended = on;
}

bool ModUI::IsUpdateSuspended() const
{
    return m_data->updateSuspended;
}

// Lets code without access to the interface set the flag; with no interface running the call has
// no effect.
void SetUIUpdateSuspended(bool on)
{
    if (ModUI* ui = ModUI::Instance())
    {
        ui->SetUpdateSuspended(on);
    }
}

void ModUI::SetInputSuspended(bool on)
{
    if (on)
    {
        // Calls pair up. Two blocking lines raise the count to 2, and the end of one leaves 1, so
        // input stays suspended. A surplus release is ignored.
        ++m_data->inputSuspended;
    }
    else if (m_data->inputSuspended > 0)
    {
        --m_data->inputSuspended;
    }
}

bool ModUI::IsInputSuspended() const
{
    return m_data->inputSuspended > 0;
}

void ModUI::ApplyMenuKey()
{
    // Once the match runs and the world allows it, the key resumes a paused game (or one whose
    // menu shows) and otherwise pauses it with the menu.
    UIInterface* session = m_data->context.gameUI;
    // Does nothing while loading or while a pause is blocked, yet the callers still treat the key
    // as used.
    if (session == nullptr || session->IsLoading() ||
        MenuSessionServices::Instance().IsPauseBlocked())
    {
        return;
    }
    const MenuPanel* menu = MenuPanel::Find();
    // Without the menu panel the key can only ask for a pause, never for a resume.
    if (menu != nullptr && (session->IsPaused() || menu->IsVisible()))
    {
        session->RequestUnpause(false);
    }
    else
    {
        session->RequestPause(false, BindingMenuButton::kMenuPauseMode);
    }
}

// An open input of the match chat closes on Escape (the chat's binding, through the host).
bool ModUI::CloseOpenChat()
{
    BindingHost* host = m_data->bindingHost.get();
    return host != nullptr && host->CloseChatInput();
}

// The observers' camera view closes on Escape once it has a binding: the one place that asks
// it.
bool ModUI::CloseObserverCameraView()
{
    return false;
}

// Returns true when the key was used up. The only false is for a drag box in progress, so that the
// world view sees the key.
bool ModUI::HandleEscape()
{
    Data& d = *m_data;
    MenuSessionServices& session = MenuSessionServices::Instance();
    // Alone in the match, while the scripts allow it, Escape first skips what plays: the
    // session's own use of the key, the talking head's lines and the running scripted event.
    if (IsScriptEventSkipEnabled() && session.GetPeerCount() < 2)
    {
        // All three are run and their results kept apart. Joined in one condition, the first
        // success would leave the others still playing, and one press is meant to stop them all.
        const bool handled = session.HandleSessionEscape();
        bool stopped = false;
        if (TalkingHeadPlayer* head = TalkingHeadPlayer::GetInGame();
            head != nullptr && head->IsPlaying())
        {
            head->StopAll();
            stopped = true;
        }
        const bool skipped = session.SkipScriptedEvent();
        if (handled || stopped || skipped)
        {
            return true;
        }
    }
    // Then the first of these that is open closes: the chat, a binding's target pick, the
    // selection, the observers' camera view; a drag box in progress leaves the key to the world
    // view, which ends the drag; with nothing open the key is the menu key.
    if (CloseOpenChat())
    {
        return true;
    }
    BindingHost* host = d.bindingHost.get();
    if (host != nullptr && host->GetTargetingBinding() != nullptr)
    {
        host->SetTargetingBinding(nullptr);
        return true;
    }
    if (d.worldView != nullptr && d.worldView->GetBoxSelect().GetState() == BoxSelectSM::kDragging)
    {
        return false;
    }
    // Either part of the selection being non-empty is enough, and one press clears both.
    if (d.selection != nullptr && (!d.selection->GetSelectedUIEntities().empty() ||
                                   !d.selection->GetSelectedUISquads().empty()))
    {
        d.selection->ClearSelection();
        return true;
    }
    if (CloseObserverCameraView())
    {
        return true;
    }
    ApplyMenuKey();
    return true;
}

// Takes only what the chat input needs for itself. Other keys return false and go on through
// HandleBlockerInput, so Escape still reaches CloseOpenChat.
bool ModUI::HandleChatKeys(const Plat::InputEvent& event)
{
    BindingHost* host = m_data->bindingHost.get();
    if (host == nullptr || event.device != Plat::InputDevice_Keyboard ||
        event.type != Plat::InputEvent_KeyPress || !host->IsChatInputOpen())
    {
        return false;
    }
    switch (event.key)
    {
        case Plat::Key_Backspace:
        case Plat::Key_Apostrophe:
            return true;  // the chat's input takes them
        case Plat::Key_Enter:
            if (auto* chat = FindHUDBinding<BindingInGameChatPanelMP>(BindingHostField::InGameChat))
            {
                OnlineChatHandler::SendChatMessageInternal(*chat);
            }
            // Enter is used up even if no chat binding was found, so it cannot trigger a HUD
            // binding while the chat is open.
            return true;
        default:
            return false;
    }
}

void ModUI::ShowChatMessage(const InGameChatMessage& message)
{
    // A message that arrives without a chat binding is dropped.
    if (auto* chat = FindHUDBinding<BindingInGameChatPanelMP>(BindingHostField::InGameChat))
    {
        chat->OnChatMessage(message);
    }
}

// Returns true to keep an event from the handlers below, the world among them. The order is the
// rule here: menu key, open chat, Escape, suspension, target pick, and the HUD's bindings last. A
// new case must be placed with that in mind.
bool ModUI::HandleBlockerInput(const Plat::InputEvent& event, bool flag)
{
    const bool press = event.type == Plat::InputEvent_KeyPress;
    const bool keyboard = event.device == Plat::InputDevice_Keyboard;
    // Tested ahead of everything else, so the menu can be reached with the chat open and with
    // input suspended.
    if (keyboard && press && event.key == Plat::Key_F10)
    {
        // The menu key never reaches the world.
        ApplyMenuKey();
        return true;
    }
    if (HandleChatKeys(event))
    {
        return true;
    }
    if (keyboard && press && event.key == Plat::Key_Escape)
    {
        return HandleEscape();
    }
    // A key let through here is not handled yet; it still runs through the checks below.
    if (IsInputSuspended())
    {
        const bool passes = event.device == Plat::InputDevice_Keyboard
                                ? PassesSuspendedKeyboard(event.key)
                                : PassesSuspendedMouse(event);
        if (!passes)
        {
            return true;
        }
    }
    // The order button ends a binding's target pick.
    BindingHost* host = m_data->bindingHost.get();
    // True for presses of the right button only. The release passes on, and so does any right
    // click when no binding is picking a target.
    const bool cancels =
        press && event.device == Plat::InputDevice_Mouse && event.key == Plat::Key_MouseRight;
    if (cancels && host != nullptr && host->GetTargetingBinding() != nullptr)
    {
        host->SetTargetingBinding(nullptr);
        return true;
    }
    // Escape takes the viewers' arrow away (at the observer panel's next update).
    auto* observer = dynamic_cast<BindingObserverPanel*>(
        host != nullptr ? host->GetFieldBinding(BindingHostField::ObserverPanel) : nullptr);
    if (cancels && event.device == Plat::InputDevice_Keyboard && observer != nullptr &&
        observer->HasArrow())
    {
        observer->RequestRemoveArrow();
        return true;
    }
    // Last: the HUD's bindings, unless the stack's auxiliary list has the input.
    return !flag && m_data->bindingHost != nullptr && m_data->bindingHost->OnInput(&event);
}

// ---------------------------------------------------------------------------------------------
// Lua, texts and accessors

void ModUI::RegisterLua(Velloc& state)
{
    if (m_data->cheats != nullptr)
    {
        CheatCommands::Register(state, *m_data->cheats);
    }
    if (m_data->orders != nullptr)
    {
        ScriptOrders::Register(state, *m_data->orders);
    }
    // The cast gives the object the type of the member pointer beside it. The binding refers to
    // this interface and is held in luaBindings until UnregisterLua.
    m_data->luaBindings.push_back(LuaBinding::Bind(
        state, "game_showui", static_cast<ModUIInterface*>(this), &ModUIInterface::ShowHUD));
}

void ModUI::UnregisterLua(Velloc& state)
{
    if (m_data->cheats != nullptr)
    {
        CheatCommands::Unregister(state, *m_data->cheats);
    }
    if (m_data->orders != nullptr)
    {
        ScriptOrders::Unregister(state, *m_data->orders);
    }
    // The list is not kept per state: clearing it lets go of the bindings of every state passed to
    // RegisterLua.
    m_data->luaBindings.clear();
}

void ModUI::SetObjectiveText(const LocString& text)
{
    m_data->objectiveText = text;
}

const LocString& ModUI::GetObjectiveText() const
{
    return m_data->objectiveText;
}

Player* ModUI::GetLocalPlayer() const
{
    return m_data->localPlayer;
}

UIWorld* ModUI::GetUIWorld() const
{
    return m_data->uiWorld;
}

UIPlayer* ModUI::GetLocalUIPlayer() const
{
    return m_data->localUIPlayer;
}

const UICreationContext& ModUI::GetCreationContext() const
{
    return m_data->context;
}

SimVisPanel* ModUI::GetSimVisPanel() const
{
    return m_data->simVisPanel;
}

NewSelectionCL* ModUI::GetSelection() const
{
    return m_data->selection.get();
}

WorldViewSM* ModUI::GetWorldView() const
{
    return m_data->worldView.get();
}

GameScreen* ModUI::GetGameScreen() const
{
    return m_data->gameScreen.get();
}

CommandRequestContext* ModUI::GetCommandRequests() const
{
    return m_data->requests.get();
}

AutomaticOrders& ModUI::GetAutomaticOrders()
{
    return m_data->automaticOrders;
}

CursorClassifier& ModUI::GetCursorClassifier()
{
    return m_data->cursorClassifier;
}

BindingHost* ModUI::GetBindingHost() const
{
    return m_data->bindingHost.get();
}

void ModUI::CentreCamera(const Math::Vector3f& position)
{
    if (CameraInterface* camera = m_data->context.camera)
    {
        // Moves over the ground plane, x and z; the height in y is not used. Without a camera
        // nothing happens.
        camera->MoveGameplayCamera(position.x, position.z);
    }
}

bool ModUI::CentreCameraOnSelection()
{
    if (m_data->selection == nullptr)
    {
        return false;
    }
    Math::Vector3f centre;
    // False when the selection has no centre to offer; the camera then stays where it is.
    if (!m_data->selection->GetSelectionCentre(centre))
    {
        return false;
    }
    CentreCamera(centre);
    return true;
}

EventGeneratorCommandProxy* ModUI::GetCommandProxy() const
{
    return m_data->commandProxy.get();
}

CheatCommands* ModUI::GetCheatCommands() const
{
    return m_data->cheats.get();
}

NewModEntityFilter* ModUI::GetEntityFilter() const
{
    return m_data->entityFilter.get();
}

const ModInputBinder* ModUI::GetInputBinder() const
{
    return m_data->inputBinder.get();
}

// Returned without a check, which holds from the constructor's end until the destruction.
// SetUpComponents runs before the music is made the first time and must not call this.
MusicIntensity& ModUI::GetMusicIntensity() const
{
    return *m_data->music;
}

void ModUI::SetMusicGraphs(bool on)
{
    m_musicGraphs = on;
    m_data->music->SetDebug(on);
}

std::string ModUI::DescribeMusic() const
{
    return m_data->music->Describe();
}

std::string ModUI::DescribeTalkingHead() const
{
    const TalkingHeadPlayer* player = m_data->talkingHead.get();
    // Empty text when no line was shown, so the summary can leave the part out. Otherwise it reads
    // like "1 line with talking head and subtitle, 0 with a portrait, 1 voice".
    if (player == nullptr || player->GetStats().linesShown == 0)
    {
        return {};
    }
    const TalkingHeadPlayer::Stats& stats = player->GetStats();
    return std::to_string(stats.linesShown) + (stats.linesShown == 1 ? " line" : " lines") +
           " with talking head and subtitle, " + std::to_string(stats.portraitsShown) +
           " with a portrait, " + std::to_string(stats.voicesPlayed) +
           (stats.voicesPlayed == 1 ? " voice" : " voices");
}

// Shows or hides the menu to match the session's pause. Repeated calls are harmless: only a real
// change is counted and traced.
void ModUI::SetPauseMenuVisible(bool visible, bool resumeEnabled)
{
    MenuPanel* menu = MenuPanel::Find();
    if (menu == nullptr)
    {
        return;
    }
    if (visible)
    {
        // Applied even when the menu is already open, so a later call can change whether resuming
        // is allowed.
        menu->SetResumeEnabled(resumeEnabled);
        if (!menu->IsVisible())
        {
            ++m_data->pauseMenuShows;
            menu->SetVisible(true);
            dbTracef("UI -- pause menu shown at frame %u", CurrentTick());
        }
        return;
    }
    // The options dialog is closed along with the menu, otherwise it would stay open over the
    // running game.
    if (OptionsPanel* options = OptionsPanel::Find(); options != nullptr && options->IsVisible())
    {
        options->SetVisible(false);
    }
    if (menu->IsVisible())
    {
        menu->SetVisible(false);
        dbTracef("UI -- pause menu hidden at frame %u", CurrentTick());
    }
    if (MenuButtonPanel* button = MenuButtonPanel::Find())
    {
        // Done on every hide, even if the menu was not visible, so the HUD's button cannot stay
        // disabled.
        button->SetButtonEnabled(true);
    }
}

int32_t ModUI::GetPauseMenuShows() const
{
    return m_data->pauseMenuShows;
}

std::string ModUI::DescribeScriptedScene() const
{
    const Data& d = *m_data;
    const UIFaderPanel* fader = UIFaderPanel::Find();
    const UIFaderPanel::Counts fades =
        fader != nullptr ? fader->GetCounts() : UIFaderPanel::Counts{};
    std::string text;
    // Both parts are optional: 1 animatic held for 90 frames, with 2 fades out and 1 in, gives "1
    // animatic played (steps held 90 frames), fades 2 out and 1 in".
    if (d.animaticsPlayed > 0)
    {
        text = std::to_string(d.animaticsPlayed) +
               (d.animaticsPlayed == 1 ? " animatic played" : " animatics played") +
               " (steps held " + std::to_string(d.animaticFramesHeld) + " frames)";
    }
    if (fades.fadesOut > 0 || fades.fadesIn > 0)
    {
        text += (text.empty() ? "" : ", ") + std::string("fades ") +
                std::to_string(fades.fadesOut) + " out and " + std::to_string(fades.fadesIn) +
                " in";
    }
    return text;
}

SpeechManager* ModUI::GetSpeechManager() const
{
    // Null when SetUpComponents found no player to speak for, for example without a world.
    return m_data->speech != nullptr ? &m_data->speech->GetManager() : nullptr;
}

bool ModUI::AreGhostsHidden() const
{
    // Only a positive value hides the ghosts.
    return m_data->settings.hideGhosts > 0;
}

const ModUI::AppliedSettings& ModUI::GetAppliedSettings() const
{
    return m_data->settings;
}

int ModUI::GetSettingsHandle() const
{
    return m_data->settingsHandle;
}

bool ModUI::IsWorldInputBlocked() const
{
    return m_data->worldInputBlocked;
}

// Reports what is really there and not what was requested: a layer is named only if the manager
// still finds one of the recorded movies in it. Typical text is "layers 1 5 6 and simvis, 40 HUD
// bindings".
std::string ModUI::Describe() const
{
    SFMovieManager* manager = SFMovieManager::Instance();
    if (manager == nullptr)
    {
        return "no movie manager";
    }
    std::string text = "layers";
    bool any = false;
    for (int32_t layer = 0; layer < kLayerCount; ++layer)
    {
        for (const int32_t id : m_data->layerMovies[static_cast<size_t>(layer)])
        {
            if (manager->FindMovieInLayer(id, layer) != nullptr)
            {
                text += " " + std::to_string(layer);
                any = true;
                // One hit is enough, so a layer with several panels is named once.
                break;
            }
        }
    }
    if (!any)
    {
        text += " none";
    }
    const bool top =
        m_data->simVisPanel != nullptr && manager->GetTopMovie() == m_data->simVisPanel;
    text += top ? " and simvis" : " without simvis";
    if (m_data->bindingHost != nullptr)
    {
        text += ", " + std::to_string(m_data->bindingHost->GetBindings().size()) + " HUD bindings";
    }
    return text;
}
