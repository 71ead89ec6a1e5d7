#pragma once

// The root of a match's in-game interface: made by the game mod's UI start-up when the session
// starts the match's UI, deleted when it stops it; exactly one lives while a match runs
// (Instance, null outside). It owns the interface's components, puts the HUD's panels into
// the movie manager's layers and the world view's movie on top, installs the input handlers
// "ModInputBlocker" (keys the world must not see while the HUD needs them) and "SimVisInput"
// (the top movie's input), follows the user settings "StickySelection", "SquadEventCues",
// "SquadControl", "GridKeys" and "HideGhosts", and runs the interface's frame update.
//
// The application also reaches it for its visible flags (cleared and restored around a
// screenshot without the UI), the music-graphs flag of the developer display and the control
// groups (the start-up takes those a loaded game left pending). Main thread.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/localizer/locstring.h"
#include "engine/math/vector.h"
#include "engine/util/dictionary.h"
#include "game/gameengine/ui/inputhandlerstack.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/controlgroups.h"
#include "game/gamemodui/moduiinterface.h"
#include "game/gamemodui/uicreationcontext.h"

class CameraHitTestingInterface;
class DecoratorManager;
class ModUnitOcclusion;
class MoveCoverPreview;
class MusicIntensity;
class NewModGhostManager;
class NewUISelection;
class PlayerPingReceiver;
class UIBlipManager;
class UIGameEventHandler;
struct CoverPreviewFrame;
class AutomaticOrders;
class BindingHost;
class CheatCommands;
class CommandRequestContext;
class CursorClassifier;
class GameScreen;
class NewSelectionCL;
class WorldViewSM;
struct CursorTarget;
class EventGeneratorCommandProxy;
class KickerQueue;
class MessageBoxManager;
struct InGameChatMessage;
class MiniMapPanel;
class UIWarnings;
class UIScriptState;
class ModInputBinder;
class NewModEntityFilter;
class Player;
class SimVisPanel;
class SpeechManager;
class UIPlayer;
class UIWorld;

class ModUI : public ModUIInterface
{
public:
    static constexpr uint32_t kAllVisible = 0xFFFFFFFFu;
    static constexpr const char* kInputBlockerName = "ModInputBlocker";
    static constexpr const char* kSimVisInputName = "SimVisInput";
    // The layers of the in-game interface's movies.
    static constexpr int32_t kLayerCount = 8;

    // The user settings as they were last applied (-1: never set).
    struct AppliedSettings
    {
        int32_t stickySelection = -1;
        int32_t advancedSubSelection = -1;
        int32_t squadEventCues = -1;
        int32_t gridKeys = -1;
        int32_t hideGhosts = -1;
    };

    // `player` null for an observer or a replay; `uiWorld` is not owned.
    static ModUI* Create(Player* player, UIWorld* uiWorld, const UICreationContext& context);
    static void Destroy();
    // Null when no match's UI exists.
    static ModUI* Instance();
    // The simulation debug libraries for the session's simulation state ("SimDebugLib" only
    // with the command-line option "dev"); return how many were installed (removed).
    static int RegisterSimDebugLuaLibraries(Velloc& state);
    static int UnregisterSimDebugLuaLibraries(Velloc& state);

    ~ModUI() override;
    ModUI(const ModUI&) = delete;
    ModUI& operator=(const ModUI&) = delete;

    // ModUIInterface
    void OnPlayerHostMigrated(uint32_t playerId) override;
    void OnPlayerSkipNIS(uint32_t playerId, Dictionary::Key key) override;
    void OnPlayerDropped(uint32_t playerId, bool quiet, int32_t reason) override;
    void OnPlayerConnectionChanged(uint32_t playerId, bool connected) override;
    void ResetForPlayer(Player* player) override;
    Dictionary::Key GetCursorName() const override;
    void Update(float elapsedSeconds, bool frozen) override;
    void Refresh(bool full) override;
    bool SetWorldInputBlocked(bool blocked, bool closeModal) override;
    void ShowHUD(bool visible) override;
    void OnGameFinished() override;
    void SetObjectiveText(const LocString& text) override;
    const LocString& GetObjectiveText() const override;
    void RegisterLua(Velloc& state) override;
    void UnregisterLua(Velloc& state) override;
    void SetInputSuspended(bool on) override;
    bool IsInputSuspended() const override;
    // ModGuiSimVis: the world drawing's interface pass (the selection's rings and footprints,
    // the cover preview's icons, the outlines on the ground), then the drawing is flushed.
    void UpdateVisuals() override;

    // The "ModInputBlocker" handler: true when the event is consumed. `flag` is the input
    // stack's text-focus flag.
    bool HandleBlockerInput(const Plat::InputEvent& event, bool flag);
    // The menu key (F10, and Escape with nothing else to close): pauses with the menu or
    // resumes; nothing while the match loads or the world blocks its pause.
    void ApplyMenuKey();
    // A line of the match chat for the HUD's chat (main thread).
    void ShowChatMessage(const InGameChatMessage& message);

    // The end of a closing cinematic or of a scripted animatic.
    void OnClosingCinematicFinished(int32_t reason);
    // The end of a scripted animatic: the display hidden and the steps allowed again.
    void OnAnimaticFinished(int32_t reason);
    void HideFullScreenDisplay();
    // The letterbox's levels (its panel tells the outermost enter and leave): entering the
    // first level ends any targeting.
    void SetLetterboxMode(bool on);
    int32_t GetLetterboxLevel() const { return m_letterboxLevel; }
    // The paused caption: the text goes to the paused-text binding, which shows its panel at the
    // next update (or once the panel exists); hiding hides the panel and drops a request not yet
    // shown.
    void ShowPausedText(const std::u16string& text);
    void HidePausedText();
    // The game session's HUD status line, which is the paused caption: a line given by its
    // string id ("1750") shows the localised text, any other line as written (UTF-8).
    void ShowHudLine(const char* text);

    // Accessors
    Player* GetLocalPlayer() const;
    UIWorld* GetUIWorld() const;
    // The mirror's entry of the local player; null without either.
    UIPlayer* GetLocalUIPlayer() const;
    const UICreationContext& GetCreationContext() const;
    // The world view's movie (owned by the movie manager); null without a manager.
    SimVisPanel* GetSimVisPanel() const;
    // The selection, the world view's input and the order requests; null before the set-up.
    NewSelectionCL* GetSelection() const;
    WorldViewSM* GetWorldView() const;
    GameScreen* GetGameScreen() const;
    CommandRequestContext* GetCommandRequests() const;
    AutomaticOrders& GetAutomaticOrders();
    CursorClassifier& GetCursorClassifier();
    // The HUD's bindings; null before the set-up.
    BindingHost* GetBindingHost() const;
    // The HUD's message boxes (the host's message-box binding); null before the set-up.
    MessageBoxManager* GetMessageBoxManager() const;
    // The session's special mode: while set, the update skips the selection's refresh of the
    // bindings' context.
    void SetUpdateSuspended(bool on);
    bool IsUpdateSuspended() const;
    // The world-side interface; null before the set-up or without a mirror (the ghosts and the
    // occlusion also without a game world).
    DecoratorManager* GetDecoratorManager() const;
    NewUISelection* GetUISelection() const;
    NewModGhostManager* GetGhostManager() const;
    MoveCoverPreview* GetMoveCoverPreview() const;
    ModUnitOcclusion* GetUnitOcclusion() const;
    UIGameEventHandler* GetEventHandler() const;
    // The cues' and team pings' blips; null without a mirror.
    UIBlipManager* GetBlipManager() const;
    // The other players' team pings; null without the session's messages or a mirror.
    PlayerPingReceiver* GetPingReceiver() const;
    // The HUD's minimap; null before the panels are made or without a movie manager.
    MiniMapPanel* GetMiniMapPanel() const;
    // Where floating texts over units are asked for (any thread); null without a mirror.
    KickerQueue* GetKickerQueue() const;
    // The scripts' win warnings: the scenario's set ("modui", LuaUI::GetWarnings) as the last
    // frame found it, else the interface's own. Main thread; the HUD observes them.
    UIWarnings& GetWarnings() const;
    // Moves the gameplay camera over a ground position; nothing without the session's camera.
    void CentreCamera(const Math::Vector3f& position);
    // The same over the mean position of the selected units; false (the camera stays) when no
    // selected unit has a position.
    bool CentreCameraOnSelection();
    // The interface's command path; null when the session gave no command interface.
    EventGeneratorCommandProxy* GetCommandProxy() const;
    CheatCommands* GetCheatCommands() const;
    // Null when the speech has no player to follow.
    // The entity filter (null without a game world) and the key bindings.
    NewModEntityFilter* GetEntityFilter() const;
    const ModInputBinder* GetInputBinder() const;
    SpeechManager* GetSpeechManager() const;
    // The combat intensity of the music (the scripts' settings reach it here).
    MusicIntensity& GetMusicIntensity() const;
    // The music for the match's summary, e.g. "\"Combat\" set 120 times".
    std::string DescribeMusic() const;
    // What the talking head showed: "N lines with talking head and subtitle, P with a
    // portrait, V voices"; empty when it showed none.
    std::string DescribeTalkingHead() const;
    // The scripts' full-screen scenes: the animatics played with the frames the match's steps
    // were held, and the fades the fader completed, e.g. "1 animatic played (steps held 122
    // frames), fades 1 out and 1 in"; empty when there was neither.
    std::string DescribeScriptedScene() const;
    // The session's pause shows the pause menu, its resume button available or not, or hides
    // it with its options dialog and gives the HUD's menu button back; nothing without the menu.
    void SetPauseMenuVisible(bool visible, bool resumeEnabled);
    // How often the pause menu was shown (the match summary's "match end ui:").
    int32_t GetPauseMenuShows() const;
    const AppliedSettings& GetAppliedSettings() const;
    // Applies the four followed settings again (a script's override changed).
    void ReapplySettings();
    // What the scenario's scripts leave for this interface; made with the interface.
    UIScriptState* GetScriptState() const;
    // The user setting "HideGhosts": the ghosts of placed structures are hidden once handed to
    // the ghost manager; false while it was never set.
    bool AreGhostsHidden() const;
    // The settings store's id of the interface's callback; -1 when not registered.
    int GetSettingsHandle() const;
    bool IsWorldInputBlocked() const;
    // Which of layers 0-7 hold movies this interface made, and whether its world view is the
    // manager's top movie, and how many HUD bindings run, e.g. "layers 5 6 7 and simvis, 49 HUD
    // bindings".
    std::string Describe() const;
    // The world side so far: the most squad and resource point plates shown at once and the
    // damage texts asked for, e.g. "15 squad plates, 1 resource point plates, 0 damage
    // kickers"; empty without a mirror.
    std::string DescribeWorldSide() const;
    // The minimap and the cue list for the match's summary: the most blips shown at once, the
    // map picture's name, and the cue types that reached the list ("none" when none did).
    std::string DescribeMiniMap() const;
    // The command card for the match's summary: the most buttons of the selection's ability
    // row (abilities, the extra buttons and structures) shown at once, e.g. "command card 6
    // buttons".
    std::string DescribeCommandCard() const;
    // What the scenario's scripts put on the HUD (ScriptedHudSummary), e.g. "2 objectives, HUD
    // arrow "e", boss bar at 60 %, 2 squad tabs, 1 win warnings"; empty when they put nothing.
    std::string DescribeScriptedHud() const;
    // The replay controls for the match's summary: the speed their indicator shows and the
    // player rows the observer's list fills, e.g. "playback panel at 2x, observer list 2
    // players"; empty while the playback binding is not bound to its panel.
    std::string DescribePlayback() const;
    // The ability row's buttons the host's command card shows now: bound to their cells and
    // visible; 0 without the ability-button manager.
    static size_t CountCommandCardButtons(const BindingHost& host);

    uint32_t GetVisibleFlags() const { return m_visibleFlags; }
    void SetVisibleFlags(uint32_t flags) { m_visibleFlags = flags; }
    // The application's sound statistics: the music's debug display follows them.
    void SetMusicGraphs(bool on);
    // Whether units outside the selection show their cover too (a script's switch; on at first).
    void SetShowCoverOnUnselectedUnits(bool on) { m_showCoverOnUnselected = on; }
    bool GetShowCoverOnUnselectedUnits() const { return m_showCoverOnUnselected; }
    bool GetMusicGraphs() const { return m_musicGraphs; }
    // The loading screen went away (value 1).
    void NotifyDisplay(int32_t value) { m_lastDisplay = value; }
    int32_t GetLastDisplay() const { return m_lastDisplay; }
    ControlGroups& GetControlGroups() { return m_controlGroups; }
    // The engine's services the UI calls, lent by the game session (null: none).
    void SetCameraHitTesting(CameraHitTestingInterface* hitTesting) { m_hitTesting = hitTesting; }
    CameraHitTestingInterface* GetCameraHitTesting() const { return m_hitTesting; }

    class Data;

private:
    // The chat input's keys while it is open: true when consumed.
    bool HandleChatKeys(const Plat::InputEvent& event);
    ModUI(Player* player, UIWorld* uiWorld, const UICreationContext& context);

    void SetUpComponents(Player* player, UIWorld* uiWorld, const UICreationContext& context);
    // The selection highlights, decorators, ghosts, occlusion and cover preview.
    void SetUpWorldUI(Player* player, UIWorld* uiWorld);
    void UpdateDecorators(bool skipEntityPass);
    // The aimed move of this frame for the cover preview.
    CoverPreviewFrame CoverFrame() const;
    void ReleaseRebuiltComponents();
    void ReleaseCommandPath();
    // The decorator movies go with the movie manager's contents: no entity may point at one.
    void ForgetDecorators();
    void CreatePanels();
    void Finish();
    void ChooseCursor();
    // Escape: true when it is consumed.
    bool HandleEscape();
    // What Escape closes first when a chat or the observers' camera view is open; false while
    // neither is open.
    bool CloseOpenChat();
    bool CloseObserverCameraView();
    // The orders the world view and the minimap posted go out through the command proxy.
    void IssuePendingOrders();
    // The binding update context from the selection.
    void UpdateSelectionContext();
    // What the pointer is over, and the sub-selection's squads and squadless entities by id.
    CursorTarget PointerTarget() const;
    std::vector<uint32_t> SubSelectedSquadIDs() const;
    std::vector<uint32_t> SubSelectedLooseIDs() const;
    // The ids the local player's orders go to.
    std::vector<uint32_t> CommandEntities() const;
    void SendPlayerEvent(const GameEventSys::Event& event);

    std::unique_ptr<Data> m_data;
    InputHandlerStack::Registration m_blockerInput;
    InputHandlerStack::Registration m_simVisInput;

    uint32_t m_visibleFlags = kAllVisible;
    bool m_musicGraphs = false;
    bool m_showCoverOnUnselected = true;
    int32_t m_lastDisplay = 0;
    ControlGroups m_controlGroups;
    CameraHitTestingInterface* m_hitTesting = nullptr;
    int32_t m_letterboxLevel = 0;
};

// The running interface's SetUpdateSuspended; nothing without an interface.
void SetUIUpdateSuspended(bool on);

// The running interface's HUD binding of a host field, as its class; null without an
// interface or that binding.
template <class Kind>
Kind* FindHUDBinding(BindingHostField field)
{
    ModUI* ui = ModUI::Instance();
    BindingHost* host = ui != nullptr ? ui->GetBindingHost() : nullptr;
    return host != nullptr ? dynamic_cast<Kind*>(host->GetFieldBinding(field)) : nullptr;
}
