#pragma once

// The lobby of a custom or local-network match ("game_setup_movie"): the players of the match
// gather, choose race, hero and colours, get ready and wait for the start countdown. The
// screen hosts the player list ("player_list_panel"), the game options
// ("game_options_panel") and the hero selection ("hero_selection_panel") as child panels and
// owns the set-up arbitrator (countdown and start record) and the start button helper (the
// state of the start or ready button and of the cancel button). When the arbitrator hands over
// the start record, PopulateGameInfo turns it into the application's match description and the
// front end starts the game. A start for which the host cannot draw a random race is refused
// with a message box; the lobby stays as it is. A match whose map is in neither scenario list
// is told in a message box and the form goes back to the game list.
//
// Every button handler refuses while a front-end message box is open
// ("GameSetupForm::<handler> - ignored. There is a message box."). Main thread.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "game/game/src/frontend/scaleformfrontend/baseform.h"
#include "game/game/src/frontend/scaleformfrontend/formscreenmovie.h"
#include "game/game/src/gameobj/arbitrators/setuparbitrator.h"
#include "game/game/src/gameobj/messages/setupmessage.h"
#include "kits/gfx/gfxvalue.h"
#include "shared/network/core/listener.h"

namespace Net
{
class MatchInfo;
}

namespace MatchSetupHelpers
{
class StartButtonHelper;
class LobbyArbitratorHost;
}  // namespace MatchSetupHelpers

class GameSetupForm : public BaseForm, public Net::MatchListener
{
public:
    static constexpr const char* kFormId = "game_setup_movie";
    // The child panels.
    static constexpr const char* kPlayerListPanel = "player_list_panel";
    static constexpr const char* kGameOptionsPanel = "game_options_panel";
    static constexpr const char* kHeroSelectionPanel = "hero_selection_panel";

    // Countdown seconds of an online match and of a local-network one.
    static constexpr int64_t kOnlineCountdown = 10;
    static constexpr int64_t kLocalCountdown = 5;

    // The leave question (more than one player): title, text, buttons yes (1) and no (2).
    static constexpr uint32_t kLeaveTitle = 9101503;
    static constexpr uint32_t kLeaveText = 9101505;
    // The notice of a local player removed from the match (reasons 2 and 3).
    static constexpr uint32_t kRemovedTitle = 9073922;
    static constexpr uint32_t kRemovedText = 1025;
    // The refusal of a start without a race to draw for a random choice.
    static constexpr uint32_t kNoRaceTitle = 9400100;
    static constexpr uint32_t kNoRaceText = 9400101;
    // The notice of a match whose map this machine does not have.
    static constexpr uint32_t kUnknownMapTitle = 9400106;
    static constexpr uint32_t kUnknownMapText = 9400107;
    // Where the lobby goes when its map is unknown.
    static constexpr const char* kGameListForm = "game_list_movie";
    // The command-line switch that fills the open slots with computer players.
    static constexpr const char* kForcePopulateSwitch = "force_populate_ai";
    // Front-end sounds.
    static constexpr int32_t kCancelSound = 1;
    static constexpr int32_t kClickSound = 2;
    static constexpr int32_t kDeploySound = 3;
    static constexpr int32_t kWipeSound = 17;

    // What the opening form hands to the lobby.
    class InitData : public BaseForm::InitInfoData
    {
    public:
        uint8_t populateComputers = 0;  // fill the empty slots with computer players
        uint8_t demo = 0;               // run the demo set-up
        uint8_t keepSlots = 0;          // the map's player count keeps the slots inside it
        uint8_t fromMatchMaking = 0;    // opened from the match-making form
        std::string returnForm;         // where leaving leads ("main_menu")
        // Handed to the return form; without it the main menu's data of `returnData`.
        std::unique_ptr<BaseForm::InitInfoData> returnInitData;
        int32_t returnData = 0;
    };

    explicit GameSetupForm(SFMovie* movie);
    ~GameSetupForm() override;

    // ---- Hooks
    // The show step: shows the screen movie, takes the init data, queues the options panel
    // (view-only 0) and the hero selection panel (reporting to OnHeroChosen) and reads the
    // match. A match on a map of neither scenario list is left
    // for the game list (a message box, then the next frame). Otherwise the map's player
    // count lays out the slots (kept inside the count with keep-slots), the arbitrator
    // (countdown 10 online, 5 otherwise, game kind 0) and the start button helper are made,
    // "OnClickStart", "OnClickReady", "OnClickSelectHero", "OnClickBack" and
    // "OnClickCancel" bound and, on the host, the open slots filled with computers (populate
    // flag or the "force_populate_ai" switch) and the demo set-up run (demo flag).
    void Initialize(const ChildRequest& request) override;
    void OnUnload() override;
    // The first frame makes the child panels; every frame the start button's pending refresh
    // and the arbitrator's step, then "Receive_SetHeroSelectButtonEnabled" (not in an
    // observer slot).
    void OnUpdate(float seconds) override;
    // Once the hero selection panel is there (outside the demo): with the remember-race switch
    // on, the remembered race and the panel's remembered hero for it are chosen for the local
    // slot at once, else the panel opens for the local slot (its cancel leaves the lobby as
    // back does).
    void OnChildAdded(BaseForm* child) override;

    // Net::MatchListener: 1 a local player removed (reasons 2, 3), 4 the match changed, 5
    // host migration; 0, 1 and 4 also reach the start button helper; the others are ignored.
    void OnMatchEvent(const Net::MatchEvent& event) override;

    // ---- The lobby's operations
    // The result of the hero selection: slot -1 is a cancelled choice; race 254 is random.
    void OnHeroChosen(int32_t slot, int32_t race, int32_t hero, int32_t chapter);
    // "Receive_SetReadyState" with the local player's ready flag.
    void RefreshReadyState();
    // Leaves the match and shows the return form with its data (nothing without one).
    void LeaveToPreviousForm();
    // The arbitrator's delegates.
    void OnCountdownChanged(const MatchSetupHelpers::SetupArbitrator::CountdownState& countdown);
    void OnStartGame(const SetupMessage::StartRecord& record);

    // ---- The movie's events
    void OnClickStart(const char* args);
    void OnClickReady(const char* args);
    void OnClickSelectHero(const char* args);
    void OnClickBack(const char* args);
    void OnClickCancel(const char* args);

    // ---- Access
    MatchSetupHelpers::SetupArbitrator* GetArbitrator() const { return m_arbitrator.get(); }
    MatchSetupHelpers::StartButtonHelper* GetStartButtonHelper() const
    {
        return m_startButton.get();
    }
    MatchSetupHelpers::LobbyArbitratorHost* GetArbitratorHost() const
    {
        return m_arbitratorHost.get();
    }
    const std::string& GetReturnForm() const { return m_returnForm; }
    const BaseForm::InitInfoData* GetReturnInitData() const { return m_returnInitData.get(); }
    int32_t GetReturnData() const { return m_returnData; }
    bool IsDemo() const { return m_demo != 0; }

private:
    void CreateHelpers(const Net::MatchInfo& info);
    void BindEvents();
    // The match's map is in neither scenario list: the notice now, the game list next frame.
    void LeaveForUnknownMap(const Net::MatchInfo& info);
    // The hero selection of the local slot was cancelled on entry: leave as back does.
    void OnHeroSelectClosed(int32_t slot);
    // The child panels, made once the form is in the form tree (first frame).
    void CreateChildPanels();
    // The start button helper's delegates: button 0 (start or ready) and 1 (cancel).
    void ShowButtonText(int32_t button, std::u16string_view text, std::u16string_view tooltip);
    void ShowButtonEnabled(int32_t button, bool enabled);
    // The start refused for want of a race: the box and the trace; the lobby stays.
    void RefuseStartWithoutRace();
    bool RefusedForMessageBox(const char* handler) const;
    bool Send(const char* function, std::initializer_list<GFxValue> args);
    void OnLeaveAnswer(int32_t boxId, int32_t button);

    FormScreen m_screen{kFormId};
    bool m_childPanelsPending = false;
    bool m_leaveForUnknownMap = false;
    uint8_t m_populateComputers = 0;

    // Made when the form is shown with a match; the host goes before the arbitrator.
    std::unique_ptr<MatchSetupHelpers::LobbyArbitratorHost> m_arbitratorHost;
    std::unique_ptr<MatchSetupHelpers::SetupArbitrator> m_arbitrator;
    std::unique_ptr<MatchSetupHelpers::StartButtonHelper> m_startButton;
    std::string m_returnForm;
    std::unique_ptr<BaseForm::InitInfoData> m_returnInitData;
    int32_t m_returnData = 0;
    uint8_t m_demo = 0;
};

// The start-game callback of the match-making forms: in survival mode the party is first
// closed to joiners; then PopulateGameInfo and the front end's start. False when
// PopulateGameInfo fails, else the start's answer.
bool StartGameFromSetup(const SetupMessage::StartRecord& record);
