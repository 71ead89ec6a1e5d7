#pragma once

// The matchmaking screen ("matchmaking"): the player, alone or as the leader of a party, picks
// an automatch type, may edit his map preferences and hero, and starts the quick-match search.
// When this machine hosts the match found, the form lays its slots out for the type; once the
// match is complete the set-up arbitrator counts down and starts the game. Party members follow
// the leader's type through MatchMakingMessage over the party's data: the leader sends kind 0
// with the type index, a member asks for it with kind 1. A message of another kind, or naming
// a type outside the table, is ignored.
//
// Children: "party_panel" (the party, or the local team once the match is found),
// "game_options_panel" (shown while the match is set up), "map_preferences" and
// "hero_selection_panel".
//
// The interactive flag is clear until the screen is laid out and while the question to leave
// the party is open; the back button, a type chosen in the movie and the search start act only
// while it is set. Main thread; presentation only: the search, the party and the match go
// through their interfaces.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/game/src/frontend/scaleformfrontend/baseform.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/partypanel.h"
#include "game/game/src/frontend/scaleformfrontend/formscreenmovie.h"
#include "game/game/src/frontend/scaleformfrontend/heroselection.h"
#include "game/game/src/frontend/scaleformfrontend/lobbylists.h"
#include "game/game/src/gameobj/arbitrators/setuparbitrator.h"
#include "kits/gfx/gfxvalue.h"
#include "shared/network/core/listener.h"

namespace Net
{
struct QuickMatchMap;
}
namespace MatchSetupHelpers
{
class LobbyArbitratorHost;
}

// One automatch type: its row of the table below.
struct AutomatchTypeInfo
{
    int32_t typeID;
    uint32_t nameText;
    int32_t maxPlayers;
    int32_t partySize;
    int32_t countdownSeconds;  // the set-up arbitrator's countdown once the match is found
    int32_t victoryCondition;  // 1 solo free-for-all, 2 team free-for-all, 3 a team mode
};

// The automatch types, by row index (the index the drop-down, the profile and the party's
// messages use).
inline constexpr std::array<AutomatchTypeInfo, 5> kAutomatchTypes{{
    {1, 559052, 2, 1, 5, 3},
    {2, 559053, 4, 2, 20, 3},
    {3, 559054, 6, 3, 20, 3},
    {5, 555101, 6, 1, 5, 1},
    {6, 9122954, 6, 2, 20, 2},
}};
// The row of a type index; null outside the table.
const AutomatchTypeInfo* GetAutomatchTypeRow(int32_t index);
// The row of an automatch type id; null for an id of no row.
const AutomatchTypeInfo* FindAutomatchType(int32_t typeID);

class MatchMakingForm : public BaseForm,
                        public Net::QuickMatchListener,
                        public Net::PartyListener,
                        public Net::MatchListener,
                        public FEHelpers::LobbyModeChoice
{
public:
    static constexpr const char* kFormId = "matchmaking";
    static constexpr const char* kPartyPanel = "party_panel";
    static constexpr const char* kOptionsPanel = "game_options_panel";
    static constexpr const char* kMapPreferences = "map_preferences";
    static constexpr const char* kHeroSelection = "hero_selection_panel";
    static constexpr const char* kMainMenu = "main_menu";
    // The profile's remembered type and race.
    static constexpr const char* kProfileTable = "live";
    static constexpr const char* kLastTypeSetting = "LastMatchMakingType";
    static constexpr const char* kLastRaceSetting = "LastUsedRaceID";
    static constexpr int32_t kDefaultTypeIndex = 1;

    // Texts
    static constexpr uint32_t kSearchFoundText = 9089232;
    static constexpr uint32_t kSearchCandidatesText = 9089241;
    static constexpr uint32_t kSearchPlayersText = 9105570;
    static constexpr uint32_t kStartSearchText = 9073899;
    static constexpr uint32_t kCancelSearchText = 9073900;
    static constexpr uint32_t kPlayerLeftTitle = 9102680;
    static constexpr uint32_t kPlayerLeftText = 555032;
    static constexpr uint32_t kLeavePartyTitle = 9101505;
    static constexpr uint32_t kLeavePartyText = 9101504;
    static constexpr uint32_t kHostingWaitTitle = 559030;
    static constexpr uint32_t kHostingWaitText = 559031;
    static constexpr uint32_t kCountdownText = 9104821;
    static constexpr uint32_t kCountdownOverText = 9104822;
    static constexpr uint32_t kCountdownZeroText = 9104823;
    static constexpr uint32_t kGameTypeTitle = 9089294;
    static constexpr uint32_t kRemovedTitle = 9073922;
    static constexpr uint32_t kRemovedText = 1257;
    // The answer of the leave question that stays.
    static constexpr int32_t kStayAnswer = 2;
    // Front-end sounds.
    static constexpr int32_t kCancelSound = 1;
    static constexpr int32_t kClickSound = 2;

    // The screen movie: what the form calls and what it binds.
    static constexpr const char* kMovieCalls[] = {
        "Receive_ShowSearchingAnimation", "Receive_SetMatchMakingInfoVisible",
        "Receive_SetStartButtonText",     "Receive_SetStartButtonEnabled",
        "Receive_SetBackButtonsEnabled",  "Receive_SetMapPreferencesButtonVisible",
        "Receive_SetOptionsVisible",      "Receive_SetDropDownEnabled",
        "Receive_SetDropDownSelection",   "Receive_PopulateDropDownList",
        "Receive_UpdateSearchStatus",     "Receive_SetCountdownMessage",
    };
    static constexpr const char* kMovieEvents[] = {
        "OnClickStart",     "OnClickBack",           "OnSelectDropDownItem",
        "OnClickCloseInfo", "OnClickMapPreferences",
    };

    // The screen's init data: whether the remembered hero is taken without asking (0 when the
    // form is opened from the post-game screen) and the automatch type index.
    class InitData : public BaseForm::InitInfoData
    {
    public:
        InitData(uint8_t autoHero, int32_t typeIndex) : autoHero(autoHero), typeIndex(typeIndex) {}
        uint8_t autoHero;
        int32_t typeIndex;
    };

    // The hero selection's close delegate (empty: the panel's own cancel).
    using CloseDelegate = FEHelpers::HeroSelectionPanelAccess::Delegate;

    explicit MatchMakingForm(SFMovie* movie);
    ~MatchMakingForm() override;

    // ---- The form's hooks
    // Shows the screen, takes the type (init data, else the profile), creates the set-up
    // arbitrator, hooks the party's countdown, applies the type, publishes the member metadata
    // and makes the form interactive.
    void Initialize(const ChildRequest& request) override;
    // Destroys the set-up arbitrator, closes the boxes that answer to the form and lets the
    // screen go.
    void OnUnload() override;
    // The first one loads the child panels; every one runs Update.
    void OnUpdate(float seconds) override;
    void OnChildAdded(BaseForm* child) override;
    // Appends every map entry of every automatch type the map preferences hold.
    virtual void GetSearchMapList(std::vector<Net::QuickMatchMap>& out) const;
    // The match found (or lost): party panel mode, options, back buttons, countdown.
    virtual void SetMatchFound(bool found);

    // The lobby's free-for-all choice: the type's id (FEHelpers::kModeFreeForAllSolo, Team).
    bool IsFreeForAllSoloChosen() const override;
    bool IsFreeForAllTeamChosen() const override;

    // ---- Network events
    void OnQuickMatchEvent(const Net::QuickMatchEvent& event) override;
    // Applies a received type (kind 0) and answers a request (kind 1) on the party host.
    void OnPartyEvent(const Net::PartyEvent& event) override;
    void OnMatchEvent(const Net::MatchEvent& event) override;
    // The data of a party message; whether it was a matchmaking message the form acted on.
    bool HandleMatchMakingData(const std::vector<uint8_t>& data);

    // ---- The movie's events and the buttons
    // Starts the search, or stops it while it runs.
    void OnClickStart(const char* args);
    // Asks to leave the party, then goes to the main menu.
    void OnClickBack(const char* args);
    // "<drop-down>;<item>": the item is the type index.
    void OnSelectMatchType(const char* args);
    void OnClickCloseInfo(const char* args);
    void OnClickMapPreferences(const char* args);

    // ---- Operations
    // The per-frame update: the start button, a pending restart, the drop-down, the set-up
    // arbitrator and the party progresser.
    void Update();
    // Makes a type index the form's: drop-down, countdown, frame time, options, and the
    // party's members told when this machine hosts the party. The current index again only
    // re-sends the drop-down selection; an index outside the table keeps the current one.
    void SelectGameType(int32_t typeIndex);
    // Moves to the type of the smallest party size that holds the party when the current one
    // does not (the later of two rows of that size); a party larger than every type keeps the
    // current one.
    void FitGameTypeToParty();
    // The drop-down's five type names, in row order.
    void PopulateGameTypeList();
    // The game options panel (when there is one) shows the type's win condition.
    void UpdateOptionsPanelWinCondition();
    // The found match's options: the type's win condition, the tickets the multiplayer tuning
    // gives it, the other options at their defaults; nothing for a win condition of no type.
    void PublishMatchOptions();
    // The start button's movie calls.
    void InvokeSetStartButtonText(const std::u16string& text);
    void InvokeSetStartButtonEnabled(bool enabled);
    // The remembered type of the current profile: 0 without a profile, 1 for a value outside
    // 0 to 4, else the value truncated. Writing stores only 0 to 4, and only with a profile.
    static int32_t GetLastMatchMakingType();
    static void SetLastMatchMakingType(int32_t type);
    // Starts the search of the current type, a running one over (only while interactive).
    void StartSearch();
    void StopSearch();
    // Kind 0 with the type to the party (party host only); kind 1 with the local user's id
    // (other members only).
    void SendMatchType(int32_t typeIndex);
    void RequestMatchType();
    void ShowHeroSelect(CloseDelegate close);
    // The hero selection's choice: slot, race, hero, chapter (slot -1: cancelled).
    void OnHeroChosen(int32_t slot, int32_t race, int32_t hero, int32_t chapter);
    // Publishes the local member metadata in the local user's party slot.
    void PublishSearchInfo();
    // The frame time expected for a match of that many players: to the match once found,
    // else into the member metadata, published.
    void SetMaxFrameTime(int32_t maxPlayers);
    // The party progresser's countdown: announced in the lobby chat at multiples of 5 and
    // from 5 down to 0.
    void OnPartyCountdown(int32_t seconds);
    void OnCountdownFinished();
    // Leaving: stop the search, reset the progresser, leave the party, then the main menu
    // (after the wait box while the quick match still hosts).
    void Leave();
    // The hero selection the screen opens with; closing it asks to leave.
    void OpenInitialHeroSelect();
    // The hero selection's close delegate: LeavePartyWithConfirmation of this form.
    void LeavePartyFromHeroSelect(int32_t slot);
    // The answer of the leave question: 2 stays (interactive again), any other leaves.
    void OnLeaveAnswer(int32_t boxId, int32_t answer);
    // A box whose answer calls this form: closed when the form goes.
    void KeepBox(int32_t boxId) { m_boxes.push_back(boxId); }

    // ---- The quick-match state
    // A search can start: the match layer idle and the party leader.
    bool CanStartSearch() const;

    // ---- State
    bool IsMatchFound() const { return m_matchFound; }
    int32_t GetTypeIndex() const { return m_typeIndex; }
    const AutomatchTypeInfo& GetTypeRow() const;
    bool IsRestartPending() const { return m_restart; }
    bool IsAutoHero() const { return m_autoHero; }
    bool IsInteractive() const { return m_interactive; }
    void SetInteractive(bool interactive) { m_interactive = interactive; }
    const PartySearchInfo& GetSearchInfo() const { return m_localMetadata; }
    MatchSetupHelpers::SetupArbitrator* GetArbitrator() const { return m_arbitrator.get(); }

    // ---- What the form reaches (tests replace it)
    // The set-up arbitrator's host (the lobby's host over the network manager's match by
    // default; a factory that gives none leaves the form without an arbitrator).
    using ArbitratorHostFactory =
        std::function<std::unique_ptr<MatchSetupHelpers::SetupArbitrator::Host>()>;
    static void SetArbitratorHostFactory(ArbitratorHostFactory factory);

private:
    // Calls a root function of the screen movie.
    void Send(const char* function, std::initializer_list<GFxValue> args);
    // The search status lines of the service's numbers.
    void SendSearchStatus(int32_t found, int32_t candidates, int32_t inMatch, int32_t wanted);
    void OnPlayerLeftReply(int32_t boxId, int32_t answer);
    void CloseBoxes();
    void OnStartRecord(const SetupMessage::StartRecord& record);
    void OnArbitratorCountdown(const MatchSetupHelpers::SetupArbitrator::CountdownState& state);
    // The type's options text published into the hosted match, and its slots laid out.
    void PrepareHostedMatch();

    FormScreen m_screen{kFormId};
    bool m_matchFound = false;
    int32_t m_typeIndex = 0;
    std::unique_ptr<MatchSetupHelpers::SetupArbitrator::Host> m_arbitratorHost;
    MatchSetupHelpers::LobbyArbitratorHost* m_lobbyHost =
        nullptr;  // m_arbitratorHost, when it is one
    std::unique_ptr<MatchSetupHelpers::SetupArbitrator> m_arbitrator;
    bool m_restart = false;
    bool m_autoHero = true;
    PartySearchInfo m_localMetadata;
    bool m_interactive = false;
    bool m_childPanelsCreated = false;  // the first update loads the panels
    std::vector<int32_t> m_boxes;       // the open boxes that answer to this form
};

// The quick match can search for the local player: he leads the party (or hosts its start),
// the match is not disconnecting and the quick match hosts no match.
bool IsOnlineReady();
// The local member's army choice in his match slot: set directly on the match host, asked of
// the host (and the player marked ready) on a client; nothing without a connected match, a
// record of the user or his slot, or for the race 255.
void PublishLocalSlot(uint64_t userID, uint8_t hero, uint8_t race, int32_t chapter);

// The back button's and the hero selection's question: with more than one member in the party
// ask first (answer 2 stays and makes the form interactive again), else leave at once.
void LeavePartyWithConfirmation(MatchMakingForm& form);
// The countdown line of the party: 9104821 with the seconds, 9104823 at 0; false (nothing
// said) for a value above 5 that is no multiple of 5.
bool FormatPartyCountdown(int32_t seconds, std::u16string& out);
// The party panel's hero click: the hero selection with the panel's own cancel.
void OpenHeroSelectFromParty(MatchMakingForm& form);
