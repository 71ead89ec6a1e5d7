/*
 * Runs the lobby of a network match, from the moment the screen is shown until the game starts or
 * the player leaves. Initialize finds the match's map, lays out the slots, builds the helpers and
 * binds the buttons; OnUpdate then creates the child panels and drives the countdown frame by
 * frame. Button presses and match events go to m_startButton, which works on m_arbitrator, and the
 * arbitrator calls back into OnCountdownChanged and OnStartGame. Hero choices become slot changes
 * in OnHeroChosen. The ways out of the lobby meet in LeaveToPreviousForm, which gives up the match
 * before the screen changes.
 */
#include "game/game/src/frontend/scaleformfrontend/forms/gamesetupform.h"

#include <algorithm>
#include <vector>

#include "engine/base/asciicase.h"
#include "engine/base/utf.h"
#include "engine/debug/trace.h"
#include "engine/localizer/localizer.h"
#include "game/game/src/app/appswitches.h"
#include "game/game/src/app/gameapp.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/app/gameinfo/gameinfobuilders.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/feoperations.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/lobbyarbitratorhost.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/matchsetuphelpers.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/messageboxrefusal.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/onlineinterfaces.h"
#include "game/game/src/frontend/scaleformfrontend/femessageboxmanager.h"
#include "game/game/src/frontend/scaleformfrontend/formmanager.h"
#include "game/game/src/frontend/scaleformfrontend/forms/gamelistform.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/chatchannelspanel.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/gameoptionspanel.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/heroselectpanel.h"
#include "game/game/src/frontend/scaleformfrontend/frontendsounds.h"
#include "game/game/src/frontend/scaleformfrontend/herodisplay.h"
#include "game/game/src/frontend/scaleformfrontend/heroselection.h"
#include "game/game/src/frontend/scaleformfrontend/mainmenuform.h"
#include "game/game/src/frontend/scaleformfrontend/scaleformfrontend.h"
#include "game/game/src/frontend/scaleformfrontend/transitioncontrolform.h"
#include "game/game/src/gameobj/arbitrators/startbuttonhelper.h"
#include "game/gamemod/contentmanagement/bastionmanager.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/teamcolourmanager.h"
#include "game/scaleform/sfcalls.h"
#include "shared/network/internal/interfaces/match/matchevents.h"
#include "shared/network/internal/interfaces/matchinterface.h"
#include "shared/network/internal/interfaces/networkmanager.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"

namespace
{
using MatchSetupHelpers::SetupArbitrator;
using MatchSetupHelpers::StartButtonHelper;

uint64_t LocalUser()
{
    return FEHelper::GetLocalUserID();
}

// The front end's start of the match the application's description now holds.
bool StartFrontEndGame()
{
    GameApp* app = GameApp::Instance();
    // The cast also turns a front end of another type into null, so both that case and a missing
    // application end in the trace and false.
    auto* frontEnd =
        app != nullptr ? dynamic_cast<ScaleformFrontEnd*>(app->GetFrontEnd()) : nullptr;
    if (frontEnd == nullptr)
    {
        dbTracef("GameSetupForm - no front end to start the game");
        return false;
    }
    return frontEnd->StartGame(nullptr);
}

// False means the game description was not filled from the record; both callers then stop before
// the front end is asked to start.
bool PopulateFromRecord(const SetupMessage::StartRecord& record)
{
    return PopulateGameInfo(record.startTime, record.guid, record.stations,
                            static_cast<int32_t>(record.descriptionValue),
                            static_cast<int32_t>(record.setupKind));
}

// The race's index in the team colours serves as its chapter. A negative lookup result is raised
// to 0, so -1 gives 0 while 3 stays 3; without a colour manager the answer is 0 too.
int32_t DefaultChapter(uint8_t race)
{
    const TeamColourManager* colours = TeamColourManager::Instance();
    return colours != nullptr ? std::max(colours->LookupIndex(race), 0) : 0;
}

// Every ready player of the match not ready again (the host's answer to a changed lobby).
void MarkAllNotReady()
{
    FEHelper::SetEveryPlayerReady(false);
}
}  // namespace

GameSetupForm::GameSetupForm(SFMovie* movie) : BaseForm(movie) {}

GameSetupForm::~GameSetupForm() = default;

// ---- Hooks ------------------------------------------------------------------------------------

void GameSetupForm::Initialize(const ChildRequest& request)
{
    m_screen.Show();
    // Stays 0 when the request carries no init data of this form's type; the members set below
    // then keep the values they had.
    uint8_t keepSlots = 0;
    // The return fields must be read before the map is looked up, because LeaveForUnknownMap
    // inspects m_returnInitData and replaces it only when it is not the game list's data.
    if (auto* init = dynamic_cast<InitData*>(request.initData.get()))
    {
        m_returnForm = init->returnForm;
        // Moved, not copied: the form now owns the previous screen's init data until
        // LeaveToPreviousForm hands it on, and the request's init data no longer has it.
        m_returnInitData = std::move(init->returnInitData);
        m_returnData = init->returnData;
        m_demo = init->demo;
        m_populateComputers = init->populateComputers;
        keepSlots = init->keepSlots;
    }
    // These requests are queued while the panels do not exist yet; CreateChildPanels makes the
    // clips from a later OnUpdate. The player list panel is created there too but gets no request
    // here.
    QueueChildRequest(kGameOptionsPanel, new GameOptionsPanel::InitData(0));
    QueueChildRequest(kHeroSelectionPanel, new HeroSelectPanel::InitData(fastdelegate::MakeDelegate(
                                               this, &GameSetupForm::OnHeroChosen)));
    // Set before the match is checked, so the panels are still created when the form is shown
    // without one. Only the unknown map case takes it back.
    m_childPanelsPending = true;
    Net::MatchInterface* match = FEHelper::GetMatchInterface();
    Net::MatchInfo info;
    if (match == nullptr || !match->GetMatchInfo(info))
    {
        dbTracef("GameSetupForm - shown without a match");
        return;
    }
    // An empty path means the lookup found nothing. The free-for-all scenarios are tried second,
    // and the lobby is given up only when both lookups fail.
    ScenarioInfo map = MatchSetupHelpers::FindSetupScenario(info.mapName);
    if (map.GetPath().empty())
    {
        map = MatchSetupHelpers::FindFreeForAllScenario(info.mapName);
    }
    if (map.GetPath().empty())
    {
        LeaveForUnknownMap(info);
        return;
    }
    // The layout follows the map's player count and has to come before the computer players are
    // seated further down, which fill the slots as they then are.
    RelayoutSlots(map.GetMaxPlayers(), keepSlots);
    // The helpers are built before the events are bound, so a button press that arrives afterwards
    // finds a start button to go to.
    CreateHelpers(info);
    BindEvents();
    // The custom badges of the players already seated; later arrivals come with the match's
    // updates.
    if (TeamColourManager* colours = TeamColourManager::Instance())
    {
        colours->RequestPlayerBadges();
    }
    // Only the host fills slots or applies the demo set-up; on another machine both values from
    // the init data have no effect here.
    if (match->IsHost())
    {
        if (m_populateComputers != 0 || AppSwitches::Exist(kForcePopulateSwitch))
        {
            MatchSetupHelpers::PopulateSlotsWithComputerPlayers(match);
        }
        if (m_demo != 0)
        {
            MatchSetupHelpers::ApplyDemoSetup(match);
        }
    }
    // Sends the first ready state to the screen; after this it is sent again only when the match
    // reports an update or a new host.
    RefreshReadyState();
}

// The five handlers share one signature, so a table of event names and member pointers is enough.
// A new button needs a row here and a handler taking the argument text.
void GameSetupForm::BindEvents()
{
    struct Binding
    {
        const char* event;
        void (GameSetupForm::*handler)(const char*);
    };
    static constexpr Binding kBindings[] = {
        {"OnClickStart", &GameSetupForm::OnClickStart},
        {"OnClickReady", &GameSetupForm::OnClickReady},
        {"OnClickSelectHero", &GameSetupForm::OnClickSelectHero},
        {"OnClickBack", &GameSetupForm::OnClickBack},
        {"OnClickCancel", &GameSetupForm::OnClickCancel},
    };
    for (const Binding& binding : kBindings)
    {
        m_screen.Bind(binding.event, fastdelegate::MakeDelegate(this, binding.handler));
    }
}

void GameSetupForm::LeaveForUnknownMap(const Net::MatchInfo& info)
{
    dbTracef("GameSetupForm - the match's map '%s' is in no scenario list; back to the game list",
             base::Utf16ToUtf8(info.mapName).c_str());
    if (FEMessageBoxManager* boxes = FEMessageBoxManager::GetFrontEndMessageBoxManager())
    {
        boxes->CreateSimpleMessageBox(Localizer::GetString(kUnknownMapTitle),
                                      Localizer::GetString(kUnknownMapText), 3, 0);
    }
    // The game list of the match's kind (its own data when it opened the lobby); the screen
    // changes from the next frame, once this form's show step is over.
    m_returnForm = kGameListForm;
    // Data that already belongs to the game list is kept, so the player returns to the list kind
    // they came from. Otherwise it is built from the match: a lobby service match gives 0
    // (online), any other gives 1 (local network).
    if (dynamic_cast<const GameListForm::InitData*>(m_returnInitData.get()) == nullptr)
    {
        const bool online = info.serviceType == Net::AdvertisementInfo::kServiceLobby;
        m_returnInitData = std::make_unique<GameListForm::InitData>(online ? 0 : 1);
    }
    m_leaveForUnknownMap = true;
    // The panels are not wanted on a screen that is about to be left.
    m_childPanelsPending = false;
}

// The helpers go in the reverse order of their creation: the start button refers to the
// arbitrator, and the arbitrator to its host. Their callbacks hold a pointer to this form, so they
// must not outlive it.
void GameSetupForm::OnUnload()
{
    m_startButton.reset();
    m_arbitrator.reset();
    m_arbitratorHost.reset();
    m_screen.Release();
}

void GameSetupForm::OnUpdate(float /*seconds*/)
{
    if (m_leaveForUnknownMap)
    {
        // Cleared before leaving, since the transition may replace this screen at once; for the
        // same reason nothing else runs in this frame.
        m_leaveForUnknownMap = false;
        LeaveToPreviousForm();
        return;
    }
    if (m_childPanelsPending)
    {
        // Cleared first, so the panels are created on one update only.
        m_childPanelsPending = false;
        CreateChildPanels();
    }
    if (m_startButton && m_arbitrator)
    {
        m_startButton->Reset();
        m_arbitrator->Update();
    }
    const Net::MatchInterface* match = FEHelper::GetMatchInterface();
    Net::MatchPlayerInfo player;
    if (match != nullptr && match->GetPlayer(LocalUser(), player))
    {
        // Sent on each update while the local player is in the match, so a move between a player's
        // and an observer's slot reaches the button without an event of its own. An observer's
        // button is disabled.
        Send("Receive_SetHeroSelectButtonEnabled",
             {GFxValue::MakeBool(player.slot.status != Net::kSlotObserver)});
    }
}

// Acts only on the hero panel, and not in a demo. Either the hero selection opens with the last
// used race, or, when the race selection is remembered, that race is applied straight away without
// opening it.
void GameSetupForm::OnChildAdded(BaseForm* child)
{
    if (dynamic_cast<FEHelpers::HeroSelectionPanelAccess*>(child) == nullptr || m_demo != 0 ||
        !base::EqualsNoCase(child->GetFormId(), kHeroSelectionPanel))
    {
        return;
    }
    if (!FEHelper::GetRememberRaceSelection())
    {
        FEHelpers::OpenHeroSelectionForLocalSlot(
            *this, MatchSetupHelpers::GetLastUsedRaceID(),
            fastdelegate::MakeDelegate(this, &GameSetupForm::OnHeroSelectClosed));
        return;
    }
    const uint8_t race = MatchSetupHelpers::GetLastUsedRaceID();
    Net::MatchInterface* match = FEHelper::GetMatchInterface();
    Net::MatchPlayerInfo player;
    // Nothing is applied without a race to use, or while the local player has no slot (a negative
    // index). The player can still choose through the hero button.
    if (race == kNoRaceAvailable || match == nullptr || !match->GetPlayer(LocalUser(), player) ||
        player.slot.slotIndex < 0)
    {
        return;
    }
    // The panel answers 0 for a race whose hero it does not remember.
    const auto* panel = dynamic_cast<const HeroSelectPanel*>(child);
    const uint8_t hero = panel != nullptr ? panel->GetRememberedHero(race) : 0;
    // Goes through the same path as a choice made in the panel, so the range checks, the slot's
    // meta data and the saved race are handled in one place.
    OnHeroChosen(player.slot.slotIndex, race, hero, DefaultChapter(race));
}

// Closing the selection that OnChildAdded opened counts as pressing Back, with the same question
// when others are in the match. The selection opened by the hero button passes no such callback,
// so closing that one stays in the lobby.
void GameSetupForm::OnHeroSelectClosed(int32_t /*slot*/)
{
    OnClickBack("");
}

void GameSetupForm::CreateHelpers(const Net::MatchInfo& info)
{
    const bool online = info.serviceType == Net::AdvertisementInfo::kServiceLobby;
    // The order matters: the arbitrator takes a reference to the host and the start button one to
    // the arbitrator, so each must exist before the next.
    m_arbitratorHost = std::make_unique<MatchSetupHelpers::LobbyArbitratorHost>();
    m_arbitrator = std::make_unique<SetupArbitrator>(*m_arbitratorHost,
                                                     online ? kOnlineCountdown : kLocalCountdown);
    // The host needs the arbitrator as well, which did not exist when the host was built, so the
    // link back is set afterwards.
    m_arbitratorHost->SetArbitrator(m_arbitrator.get());
    m_arbitratorHost->SetOnNoRace([this] { RefuseStartWithoutRace(); });
    // A starting value; each match update sets it again to free-for-all or skirmish.
    m_arbitrator->SetSetupKind(kSetupKindSkirmish);
    m_startButton = std::make_unique<StartButtonHelper>(*m_arbitrator, &MarkAllNotReady, false);
    m_startButton->SetLobby(
        nullptr,
        [this](int32_t gameKind)
        {
            // The random choices are drawn before the description is built from the match. If they
            // cannot be drawn, the player is told and false stops the build.
            if (!MatchSetupHelpers::DrawRandomSlotChoices())
            {
                RefuseStartWithoutRace();
                return false;
            }
            // Gives the builders something to write into when there is no application; what they
            // write there is dropped when the function returns.
            GameInfo scratch;
            GameApp* app = GameApp::Instance();
            GameInfo& description = app != nullptr ? app->GetGameInfo() : scratch;
            return gameKind == kSetupKindSurvival ? BuildBastionGameInfo(description, 0)
                                                  : BuildGameInfoFromMatch(description, 0);
        },
        [this](int32_t button, std::u16string_view text, std::u16string_view tooltip)
        { ShowButtonText(button, text, tooltip); },
        [this](int32_t button, bool enabled) { ShowButtonEnabled(button, enabled); });
    m_arbitrator->SetOnCountdown([this](const SetupArbitrator::CountdownState& countdown)
                                 { OnCountdownChanged(countdown); });
    m_arbitrator->SetOnStart([this](const SetupMessage::StartRecord& record)
                             { OnStartGame(record); });
}

void GameSetupForm::CreateChildPanels()
{
    // Clips can only be created through a form manager, so with any other movie the panels are
    // left out.
    auto* forms = dynamic_cast<FormManager*>(GetMovie());
    if (forms == nullptr)
    {
        return;
    }
    for (const char* panel : {kPlayerListPanel, kGameOptionsPanel, kHeroSelectionPanel})
    {
        // A panel that is already a child is not created twice. A new one takes its id both as the
        // clip's last name and as its file: an id "abc" becomes the clip "<this form's path>.abc",
        // loaded from "abc.swf".
        if (FindChildForm(panel) == nullptr)
        {
            const std::string clip = GetClipPath() + "." + panel;
            const std::string url = std::string(panel) + ".swf";
            forms->CreateClipForm(clip.c_str(), url.c_str());
        }
    }
}

// ---- Match events -----------------------------------------------------------------------------

void GameSetupForm::OnMatchEvent(const Net::MatchEvent& event)
{
    switch (event.kindType)
    {
        case Net::kMatchEventAddPlayer:
            if (m_startButton)
            {
                m_startButton->OnMatchEvent(StartButtonHelper::kPeerJoined, nullptr, nullptr);
            }
            break;
        case Net::kMatchEventRemovePlayer:
        {
            if (m_startButton)
            {
                m_startButton->OnMatchEvent(StartButtonHelper::kPeerLeft, nullptr, nullptr);
            }
            const auto* removed = dynamic_cast<const Net::RemovePlayerEvent*>(&event);
            // The start button hears of each departure, but the lobby is left only when the local
            // player was the one removed, and only for want of a slot or by a kick. Other local
            // departures, such as the one LeaveToPreviousForm causes, stop here.
            if (removed == nullptr || !removed->departure.isLocal ||
                (removed->departure.reasonKind != Net::MemberRemovedInfo::kReasonNoSlot &&
                 removed->departure.reasonKind != Net::MemberRemovedInfo::kReasonKicked))
            {
                break;
            }
            if (FEMessageBoxManager* boxes = FEMessageBoxManager::GetFrontEndMessageBoxManager())
            {
                // Open boxes go first, so that a leave question still waiting for its answer does
                // not stay up beside the notice or outlast the lobby.
                boxes->DeleteAllMessageBoxes();
                boxes->CreateSimpleMessageBox(Localizer::GetString(kRemovedTitle),
                                              Localizer::GetString(kRemovedText), 3, 0);
            }
            LeaveToPreviousForm();
            break;
        }
        case Net::kMatchEventMatchInfoUpdated:
        {
            const auto* updated = dynamic_cast<const Net::MatchInfoUpdatedEvent*>(&event);
            if (m_startButton && updated != nullptr)
            {
                // Readiness is not handed on as a change: the countdown begins only once every
                // player is ready, and a start at once on readiness would cut it short.
                m_startButton->OnMatchEvent(StartButtonHelper::kMatchChanged, &updated->previous,
                                            &updated->matchInfo);
            }
            RefreshReadyState();
            if (m_arbitrator)
            {
                // The kind is read anew on each update because the match's set-up can change while
                // the lobby is open.
                m_arbitrator->SetSetupKind(MatchSetupHelpers::IsFreeForAllSetup()
                                               ? kSetupKindFreeForAll
                                               : kSetupKindSkirmish);
            }
            break;
        }
        case Net::kMatchEventHostMigration:
            RefreshReadyState();
            break;
        default:
            break;
    }
}

// ---- The lobby's operations -------------------------------------------------------------------

void GameSetupForm::OnHeroChosen(int32_t slot, int32_t race, int32_t hero, int32_t chapter)
{
    // Done before the slot is looked at, so the chat gets the focus back even when the selection
    // ended without a choice (slot -1).
    if (ChatChannelsPanel* chat = FEHelper::GetLobbyChatPanel())
    {
        chat->SetFocusWanted(true);
    }
    if (slot == -1)
    {
        return;
    }
    Net::MatchInterface* match = FEHelper::GetMatchInterface();
    Net::MatchInfo info;
    // Race and hero are narrowed to one byte below, where 256 would silently become 0, so values
    // outside 0 to 255 are turned away here. The slot must lie inside the match's slot list.
    if (match == nullptr || !match->GetMatchInfo(info) || slot < 0 ||
        static_cast<size_t>(slot) >= info.slots.size() || race < 0 || race > 255 || hero < 0 ||
        hero > 255)
    {
        return;
    }
    // Refers to the local copy of the match info, so it shows the slot as it was before the calls
    // below and stays valid through them.
    const Net::MatchSlotInfo& record = info.slots[static_cast<size_t>(slot)];
    const auto raceId = static_cast<uint8_t>(race);
    const auto heroId = static_cast<uint8_t>(hero);
    std::vector<uint8_t> metaData;
    if (!MatchSetupHelpers::BuildSlotMetaData({&metaData, raceId, record.status, chapter}))
    {
        RefuseStartWithoutRace();
        return;
    }
    // The host writes a computer's slot directly, as no user stands behind it. Other choices go
    // out as a request in the name of the slot's user, keeping the team.
    if (match->IsHost() && record.status == Net::kSlotComputer)
    {
        match->SetSlot(slot, Net::kSlotComputer, record.teamID, heroId, raceId, record.raceStat1,
                       &metaData, false, false);
    }
    else
    {
        match->RequestSlot(record.userID, slot, record.teamID, heroId, raceId, metaData);
        if (m_arbitrator && m_arbitrator->GetSetupKind() == kSetupKindRanked)
        {
            match->SetPlayerReady(record.userID, true);
        }
    }
    // Only the player's own choice is remembered, not one made for a computer. The test against 0
    // keeps a slot without a user from matching when the local id is 0 as well.
    if (record.userID != 0 && record.userID == LocalUser())
    {
        MatchSetupHelpers::SaveLastUsedRaceID(raceId);
    }
}

// The state shown comes from the match's record of the player, not from the button press, so the
// screen changes only once the match has the new value.
void GameSetupForm::RefreshReadyState()
{
    const Net::MatchInterface* match = FEHelper::GetMatchInterface();
    Net::MatchPlayerInfo player;
    if (match == nullptr || !match->GetPlayer(LocalUser(), player))
    {
        return;
    }
    Send("Receive_SetReadyState", {GFxValue::MakeBool(player.slot.isReady)});
}

void GameSetupForm::LeaveToPreviousForm()
{
    // Without a return form there is nowhere to go, and the match is kept. This also makes a
    // second call do nothing, because the first one empties the name.
    if (m_returnForm.empty())
    {
        return;
    }
    // The transition may replace this screen at once: nothing of the form is touched after it.
    const std::string returnForm = std::move(m_returnForm);
    // The transition takes a raw pointer, so the stored data is released to it rather than kept
    // here. Without stored data the main menu's init data is built from m_returnData.
    BaseForm::InitInfoData* returnData = m_returnInitData != nullptr
                                             ? m_returnInitData.release()
                                             : new MainMenuForm::InitData(m_returnData);
    // A moved-from string may hold anything, so it is emptied explicitly for the check at the top.
    m_returnForm.clear();
    m_returnData = 0;
    PlayFrontEndSound(kWipeSound);
    // Badges still asked of this match's players will not be wanted in another one.
    if (TeamColourManager* colours = TeamColourManager::Instance())
    {
        colours->ClearPendingBadges();
    }
    // The match is given up before the transition, since this form may be gone once that call
    // returns.
    if (Net::MatchInterface* match = FEHelper::GetMatchInterface())
    {
        match->DisconnectAsync();
    }
    TransitionToScreenWithCallback(returnForm.c_str(), returnData);
}

// One text, made once, goes to the lobby chat, to this screen and, while it is shown, to the hero
// selection. The flag from FormatCountdownText tells both displays whether the countdown was
// stopped.
void GameSetupForm::OnCountdownChanged(const SetupArbitrator::CountdownState& countdown)
{
    PlayFrontEndSound(FEHelper::kCountdownSound);
    LocString text;
    const bool stopped = FEHelper::FormatCountdownText(countdown, text);
    if (ChatChannelsPanel* chat = FEHelper::GetLobbyChatPanel())
    {
        chat->BroadcastSystemText(text.GetText());
    }
    Send("Receive_SetCountdownMessage",
         {GFxValue::MakeStringW(text.c_str()), GFxValue::MakeBool(stopped)});
    // The cancel button shows the seconds left.
    if (m_startButton)
    {
        m_startButton->Refresh(false);
    }
    if (FEHelpers::IsHeroSelectionShown(*this))
    {
        if (BaseForm* heroPanel = FindChildForm(kHeroSelectionPanel))
        {
            heroPanel->SetCountdownMessage(text.GetText(), stopped);
        }
    }
}

void GameSetupForm::OnStartGame(const SetupMessage::StartRecord& record)
{
    dbTracef("GameSetupForm - Starting game");
    // If the description cannot be filled, the game is not started and the match stays connected,
    // so the lobby remains usable.
    if (!PopulateFromRecord(record))
    {
        return;
    }
    StartFrontEndGame();
    Net::MatchInterface* match = FEHelper::GetMatchInterface();
    // With a player count of 1 the network match is dropped once the start has been asked for;
    // with 2 or more it stays connected.
    if (match != nullptr && match->GetPlayerCount() == 1)
    {
        match->DisconnectAsync();
    }
}

// ---- The movie's events -----------------------------------------------------------------------

bool GameSetupForm::RefusedForMessageBox(const char* handler) const
{
    return FEHelper::IgnoredForMessageBox("GameSetupForm", handler);
}

void GameSetupForm::OnClickStart(const char* /*args*/)
{
    // The check comes before the sound, so a refused click is silent; the other handlers keep this
    // order too.
    if (RefusedForMessageBox("OnClickStart"))
    {
        return;
    }
    PlayFrontEndSound(kDeploySound);
    if (m_startButton)
    {
        // Names the action outright, whereas OnClickReady leaves it to the helper to decide what a
        // press means at that moment.
        m_startButton->PressAs(StartButtonHelper::kStateStartNow);
    }
}

void GameSetupForm::OnClickReady(const char* /*args*/)
{
    if (RefusedForMessageBox("OnClickReady"))
    {
        return;
    }
    const ModSetup* setup = ModSetup::Instance();
    // Without a mod set-up the mode counts as not survival, which gives the deploy sound.
    PlayFrontEndSound(setup != nullptr && setup->IsSurvivalModeActive() ? kClickSound
                                                                        : kDeploySound);
    if (m_startButton)
    {
        m_startButton->OnPress();
    }
}

void GameSetupForm::OnClickSelectHero(const char* /*args*/)
{
    if (RefusedForMessageBox("OnClickSelectHero"))
    {
        return;
    }
    FEHelpers::OpenHeroSelectionForLocalSlot(*this, Net::kNoRace, {});
}

void GameSetupForm::OnClickBack(const char* /*args*/)
{
    if (RefusedForMessageBox("OnClickBack"))
    {
        return;
    }
    PlayFrontEndSound(kCancelSound);
    const Net::MatchInterface* match = FEHelper::GetMatchInterface();
    FEMessageBoxManager* boxes = FEMessageBoxManager::GetFrontEndMessageBoxManager();
    // The question is asked only when leaving would affect someone else, that is with 2 or more
    // players. Alone, or without a message box manager, the player leaves at once.
    if (match != nullptr && match->GetPlayerCount() > 1 && boxes != nullptr)
    {
        boxes->CreateMessageBox(
            Localizer::GetString(kLeaveTitle), Localizer::GetString(kLeaveText), 1, 2,
            fastdelegate::MakeDelegate(this, &GameSetupForm::OnLeaveAnswer), nullptr);
        return;
    }
    LeaveToPreviousForm();
}

void GameSetupForm::OnLeaveAnswer(int32_t /*boxId*/, int32_t button)
{
    // Button 1 confirms; any other answer keeps the lobby as it is.
    if (button == 1)
    {
        LeaveToPreviousForm();
    }
}

void GameSetupForm::OnClickCancel(const char* /*args*/)
{
    if (RefusedForMessageBox("OnClickCancel"))
    {
        return;
    }
    PlayFrontEndSound(kClickSound);
    if (m_startButton)
    {
        m_startButton->OnCancel();
    }
}

// ---- Presentation -----------------------------------------------------------------------------

void GameSetupForm::ShowButtonText(int32_t button, std::u16string_view text,
                                   std::u16string_view tooltip)
{
    // A string view need not end in a terminator, which c_str() guarantees, so both texts are
    // copied first. The copies live until Send returns.
    const std::u16string caption(text);
    const std::u16string tip(tooltip);
    // Any button other than the start button is treated as the cancel button, here and in
    // ShowButtonEnabled.
    Send(button == StartButtonHelper::kStartButton ? "Receive_UpdateButtonText"
                                                   : "Receive_UpdateCancelButtonText",
         {GFxValue::MakeStringW(caption.c_str()), GFxValue::MakeStringW(tip.c_str())});
}

void GameSetupForm::ShowButtonEnabled(int32_t button, bool enabled)
{
    Send(button == StartButtonHelper::kStartButton ? "Receive_SetEnabledState"
                                                   : "Receive_UpdateCancelButtonState",
         {GFxValue::MakeBool(enabled)});
}

// Shared by the arbitrator's host, the start button's description builder and OnHeroChosen. It
// only informs the player; each caller has to stop its own work.
void GameSetupForm::RefuseStartWithoutRace()
{
    dbTracef("GameSetupForm - start refused: no race available for a random choice");
    if (FEMessageBoxManager* boxes = FEMessageBoxManager::GetFrontEndMessageBoxManager())
    {
        boxes->CreateSimpleMessageBox(Localizer::GetString(kNoRaceTitle),
                                      Localizer::GetString(kNoRaceText), 3, 0);
    }
}

bool GameSetupForm::Send(const char* function, std::initializer_list<GFxValue> args)
{
    return SFCallInvoke(m_screen.GetMovie(), function, args);
}

// ---- The match-making forms' start ------------------------------------------------------------

bool StartGameFromSetup(const SetupMessage::StartRecord& record)
{
    dbTracef("GameSetupForm - Starting game");
    const BastionManager* survival = BastionManager::Instance();
    if (survival != nullptr && survival->IsActive())
    {
        if (Net::PartyInterface* party = FEHelper::GetPartyInterface())
        {
            // In survival the party is closed to newcomers before the description is filled, and
            // it is not reopened here if that fails.
            party->SetJoinable(Net::PartyInterface::kPartyID, false);
        }
    }
    // Unlike OnStartGame, the result goes back to the caller and the match is left connected
    // whatever its player count.
    if (!PopulateFromRecord(record))
    {
        return false;
    }
    return StartFrontEndGame();
}
