/*
 * Runs the campaign save screen: it lists the save slots, turns the movie's events into starting,
 * resuming, replacing or deleting a campaign, and keeps a co-operative partner in step. Initialize
 * binds the events, fills the slot list and hosts a match if none is connected. Most choices work
 * in two halves: a handler stores the slot index and opens a message box, and the matching answer
 * method acts on that index later. OnUpdate then drives the waiting states, and OnMatchEvent
 * redraws the slots as players come and go. Because CampaignManager is destroyed on the way back
 * to the main menu, the callbacks check that it still exists before using it.
 */
#include "game/game/src/frontend/scaleformfrontend/forms/campaignsavegameselectionform.h"

#include <charconv>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "engine/debug/trace.h"
#include "engine/localizer/localizer.h"
#include "engine/platform/time.h"
#include "game/game/src/app/campaigninfo.h"
#include "game/game/src/app/gameapp.h"
#include "game/game/src/app/monitors/monitorservices.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/feoperations.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/matchsetuphelpers.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/messageboxrefusal.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/onlineinterfaces.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/chatchannelspanel.h"
#include "game/game/src/frontend/scaleformfrontend/frontendentry.h"
#include "game/game/src/frontend/scaleformfrontend/transitioncontrolform.h"
#include "game/gameengine/savedgames.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaignnetwork.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemodui/panels/messageboxmanager.h"
#include "shared/network/internal/interfaces/match/matchevents.h"
#include "shared/network/internal/interfaces/matchinterface.h"
#include "shared/network/internal/interfaces/matchplayerinfo.h"

CampaignSaveGameSelectionForm::CampaignSaveGameSelectionForm(SFMovie* movie) : BaseForm(movie) {}

CampaignSaveGameSelectionForm::~CampaignSaveGameSelectionForm()
{
    // During destruction this call resolves to this class's own OnUnload. If the form was already
    // unloaded, m_openBox is -1 and the message box part is skipped.
    OnUnload();
}

// A match set on the form takes precedence over the shared one. The result may be null or not
// connected, so code that needs a live match passes it through ConnectedMatch.
Net::MatchInterface* CampaignSaveGameSelectionForm::Match() const
{
    return m_match != nullptr ? m_match : FEHelper::GetMatchInterface();
}

bool CampaignSaveGameSelectionForm::RefusedForMessageBox(const char* handler)
{
    return FEHelper::IgnoredForMessageBox("CampaignSaveGameSelectionForm", handler);
}

// The order matters: events are bound before the list is filled, the manager must exist before its
// slots are enumerated, and the slots must be enumerated before SendSlots reads them.
void CampaignSaveGameSelectionForm::Initialize(const ChildRequest& request)
{
    m_screen.Show();
    struct Binding
    {
        const char* event;
        void (CampaignSaveGameSelectionForm::*handler)(const char*);
    };
    static constexpr Binding kBindings[] = {
        {"Send_NewCampaign", &CampaignSaveGameSelectionForm::OnNewCampaign},
        {"OnChooseCampaign", &CampaignSaveGameSelectionForm::OnChooseCampaign},
        {"OnDeleteCampaign", &CampaignSaveGameSelectionForm::OnDeleteCampaign},
        {"OnQuickLoad", &CampaignSaveGameSelectionForm::OnQuickLoad},
        {"OnPageChanged", &CampaignSaveGameSelectionForm::OnPageChanged},
        {"OnBack", &CampaignSaveGameSelectionForm::OnBack},
        {"OnChooseSave", &CampaignSaveGameSelectionForm::OnChooseSave},
        {"OnReplaceSave", &CampaignSaveGameSelectionForm::OnReplaceSave},
        {"OnClickBack", &CampaignSaveGameSelectionForm::OnClickBack},
    };
    // Each event is tied to a member function of this form, so a new movie event needs only a new
    // row in the table.
    for (const Binding& binding : kBindings)
    {
        m_screen.Bind(binding.event, fastdelegate::MakeDelegate(this, binding.handler));
    }
    Reset();
    if (!CampaignManager::Exists())
    {
        CampaignManager::Create();
    }
    CampaignManager* manager = CampaignManager::Instance();
    // Read once, before hosting. If no match was connected here, match stays null for the rest of
    // the method even when HostCampaignMatch succeeds.
    Net::MatchInterface* match = CampaignEntrySteps::ConnectedMatch(Match());
    manager->EnumerateSaveSlots();
    if (match == nullptr && !HostCampaignMatch())
    {
        // No online service answered: the player goes on as a host alone.
        dbTracef("CampaignSaveGameSelectionForm - no co-operative match hosted; playing alone");
    }
    // The player alone or the host gets the slots; a player connected to someone else's match is
    // sent none here and sees the waiting text from UpdateInMatch instead.
    if (match == nullptr || match->IsHost())
    {
        SendSlots(true);
    }
    // The cast gives null when the request has no data or data of another type, and the screen
    // then opens without waiting. Waiting needs the credits reason and at least two players in a
    // match that was already connected.
    const auto* data = dynamic_cast<const CampaignSaveSelectionData*>(request.initData.get());
    if (data != nullptr && data->reason == kCreditsReason && match != nullptr &&
        match->GetPlayerCount() > 1)
    {
        m_waiting = true;
    }
    // Starting the clock now means the first waiting notice goes out kNoticeSeconds after the
    // screen opens, not on the first update.
    m_lastNoticeTime = Plat::Time::GetClock().CalendarSeconds();
}

bool CampaignSaveGameSelectionForm::HostCampaignMatch()
{
    // When m_host is set it replaces the real hosting altogether, and its result is passed on
    // unchanged.
    if (m_host)
    {
        return m_host();
    }
    FEHelper::HostSources sources = FEHelper::MakeHostSources();
    // A refused host must not leave a wait box without buttons behind.
    sources.showWaitBox = false;
    return FEHelper::HostGame(FEHelper::Host_Campaign, sources);
}

void CampaignSaveGameSelectionForm::Reset()
{
    Invoke("Reset", nullptr, nullptr, 0);
}

bool CampaignSaveGameSelectionForm::SendSlots(bool details)
{
    const CampaignManager* manager = CampaignManager::Instance();
    // Details are shown only when both the caller asks for them and m_showProgress is set. Without
    // a manager nothing is sent and the result is false.
    return manager != nullptr && SetCampaignInfo(*this, *manager, details && m_showProgress);
}

bool CampaignSaveGameSelectionForm::IsScreenVisible() const
{
    const SFMovie* movie = m_screen.GetMovie();
    return movie != nullptr && movie->IsVisible();
}

void CampaignSaveGameSelectionForm::OnUnload()
{
    // The open box holds a delegate to this form, so it must not outlive it: an answer given
    // afterwards would call into a destroyed object. The box is looked up first because it may
    // already be gone, for instance after IsPartnerReady deleted all message boxes.
    if (m_openBox >= 0)
    {
        MessageBoxManager* boxes = MessageBoxManager::GetFrontEnd();
        if (boxes != nullptr && boxes->FindBox(m_openBox) != nullptr)
        {
            boxes->DeactivateMessageBox(m_openBox);
        }
        m_openBox = -1;
    }
    m_screen.Release();
}

void CampaignSaveGameSelectionForm::OnChooseSave(const char* args)
{
    if (!CampaignManager::Exists() || RefusedForMessageBox("OnChooseSave"))
    {
        return;
    }
    // Any decimal index; the entry itself refuses one of no save.
    const std::optional<int32_t> index = ParseSlotIndex(args, INT32_MAX);
    if (!index)
    {
        return;
    }
    // The answer callback receives only a box id and an answer, so the index has to be kept in the
    // form until then.
    m_selectedIndex = *index;
    if (MessageBoxManager* boxes = MessageBoxManager::GetFrontEnd())
    {
        m_openBox = boxes->CreateMessageBox(
            Localizer::GetString(kChooseTitle), Localizer::GetString(kChooseText), 1, 2,
            fastdelegate::MakeDelegate(this, &CampaignSaveGameSelectionForm::OnChooseAnswer),
            nullptr);
    }
}

void CampaignSaveGameSelectionForm::OnChooseAnswer(int32_t /*boxId*/, int32_t answer)
{
    // The box has been answered, so its id is forgotten before anything else; otherwise OnUnload
    // would go on treating it as open.
    m_openBox = -1;
    CampaignManager* manager = CampaignManager::Instance();
    // Only 1, the first of the two values given to CreateMessageBox, confirms; any other answer
    // leaves the save alone.
    if (manager == nullptr || answer != 1)
    {
        return;
    }
    if (!EnterCampaignSave(*manager, m_selectedIndex))
    {
        dbTracef("CampaignSaveGameSelectionForm::OnChooseAnswer - no save %d", m_selectedIndex);
    }
}

void CampaignSaveGameSelectionForm::OnReplaceSave(const char* args)
{
    if (!CampaignManager::Exists() || RefusedForMessageBox("OnReplaceSave"))
    {
        return;
    }
    // Any decimal index; the replacement itself refuses one of no save.
    const std::optional<int32_t> index = ParseSlotIndex(args, INT32_MAX);
    if (!index)
    {
        return;
    }
    // Kept apart from m_selectedIndex, which belongs to OnChooseSave. OnChooseCampaign shares this
    // field, and the answer methods of both read it.
    m_chosenSaveIndex = *index;
    if (MessageBoxManager* boxes = MessageBoxManager::GetFrontEnd())
    {
        m_openBox = boxes->CreateMessageBox(
            Localizer::GetString(kOverwriteTitle), Localizer::GetString(kOverwriteText),
            kOverwriteYes, kOverwriteNo,
            fastdelegate::MakeDelegate(this, &CampaignSaveGameSelectionForm::OnOverwriteAnswer),
            nullptr);
    }
}

void CampaignSaveGameSelectionForm::OnOverwriteAnswer(int32_t /*boxId*/, int32_t answer)
{
    m_openBox = -1;
    if (!CampaignManager::Exists())
    {
        return;
    }
    // Played for either answer, so it comes before the answer is tested.
    MonitorServices::Instance().PlayFrontEndSound(kClickSound);
    if (answer != kOverwriteYes)
    {
        return;
    }
    if (!StartNewCampaignOn(m_chosenSaveIndex))
    {
        dbTracef("CampaignSaveGameSelectionForm::OnOverwriteAnswer - save %d not replaced",
                 m_chosenSaveIndex);
    }
    m_chosenSaveIndex = -1;
}

// Deletes the save at the index and starts a new campaign in its stead. True means the new
// campaign was entered; any other result of StartNewCampaign gives false, and by then the old save
// has already been deleted.
bool CampaignSaveGameSelectionForm::StartNewCampaignOn(int32_t saveIndex)
{
    if (m_startNew)
    {
        return m_startNew(saveIndex);
    }
    CampaignManager* manager = CampaignManager::Instance();
    // All refusals come before the deletion, so a bad index or a missing current campaign key
    // costs no save. With 3 slots, indexes 0 to 2 pass and 3 is refused.
    if (manager == nullptr || saveIndex < 0 || saveIndex >= manager->GetSaveSlotCount() ||
        !manager->HasCurrentCampaignKey())
    {
        return false;
    }
    // The new campaign keeps the replaced save's commander; the save goes first, which makes
    // the room a full save list lacks.
    const CampaignState* replaced = manager->GetSaveSlotState(saveIndex);
    // Held as a string of its own because the state it is read from belongs to the save that is
    // deleted next. A missing state or an empty name falls back to the default commander name.
    const std::u16string commander =
        replaced != nullptr && !replaced->GetCommanderName().GetText().empty()
            ? replaced->GetCommanderName().GetText()
            : Localizer::GetString(CampaignManager::kDefaultCommanderNameId).GetText();
    manager->DeleteCampaignState(saveIndex);
    return StartNewCampaign(*this, *manager, commander) == NewCampaignResult::Entered;
}

void CampaignSaveGameSelectionForm::OnClickBack(const char* /*args*/)
{
    if (RefusedForMessageBox("OnClickBack"))
    {
        return;
    }
    LeaveMatchAndBack();
}

// Destroying the manager before the transition turns later updates and answers into no-ops, since
// they find no manager and return.
void CampaignSaveGameSelectionForm::BackToMainMenu()
{
    MonitorServices::Instance().PlayFrontEndSound(kCancelSound);
    MonitorServices::Instance().PlayFrontEndSound(kWipeSound);
    CampaignManager::Destroy();
    TransitionToScreen(kBackScreen);
}

void CampaignSaveGameSelectionForm::LeaveMatchAndBack()
{
    Net::MatchInterface* match = Match();
    if (match != nullptr && match->IsConnected())
    {
        // The disconnect is only started here; the screen goes back without waiting for it to
        // finish.
        match->DisconnectAsync();
    }
    BackToMainMenu();
}

// Keeps the slot list in line with the number of players: without details once a second player has
// joined, with details again after one has left.
void CampaignSaveGameSelectionForm::OnMatchEvent(const Net::MatchEvent& event)
{
    Net::MatchInterface* match = Match();
    switch (event.kindType)
    {
        case Net::kMatchEventAddPlayer:
            if (match != nullptr && match->GetPlayerCount() >= 2)
            {
                // The joining partner sees the slots without their details.
                Reset();
                SendSlots(false);
            }
            return;
        case Net::kMatchEventRemovePlayer:
        {
            const CampaignManager* manager = CampaignManager::Instance();
            const auto* removed = dynamic_cast<const Net::RemovePlayerEvent*>(&event);
            // Without a current campaign key the departure is neither announced in the chat nor
            // followed by a redraw.
            if (manager == nullptr || match == nullptr || !manager->HasCurrentCampaignKey())
            {
                return;
            }
            if (ChatChannelsPanel* chat = FEHelper::GetLobbyChatPanel())
            {
                // An event of the removal kind that is not a RemovePlayerEvent still produces the
                // chat line, with an empty name in it.
                const std::u16string name = removed != nullptr ? removed->departure.name : u"";
                LocString text;
                Localizer::FormatText(text, kPlayerLeftText, name.c_str());
                chat->BroadcastSystemText(std::u16string(text.GetText()));
            }
            Reset();
            SendSlots(true);
            return;
        }
        default:
            return;
    }
}

// ---------------------------------------------------------------------------------------------
// The campaign's first screen: slots, quick saves, the new campaign and the partner's wait

std::optional<int32_t> CampaignSaveGameSelectionForm::ParseSlotIndex(const char* text,
                                                                     int32_t slotCount)
{
    // The whole text must be one decimal number from 0 to slotCount - 1. With a slotCount of 3,
    // "2" gives 2, while "3" is out of range, "2a" leaves a character unread, "-1" is negative and
    // "99999999999" overflows int32_t; each of these gives nullopt. from_chars skips no leading
    // spaces and accepts no plus sign, so " 2" and "+2" are refused as well.
    if (text == nullptr)
    {
        return std::nullopt;
    }
    const char* end = text + std::strlen(text);
    int32_t index = -1;
    const auto [rest, error] = std::from_chars(text, end, index);
    if (text == end || error != std::errc() || rest != end || index < 0 || index >= slotCount)
    {
        return std::nullopt;
    }
    return index;
}

std::optional<int32_t> CampaignSaveGameSelectionForm::SlotOf(const char* handler,
                                                             const char* text) const
{
    const CampaignManager* manager = CampaignManager::Instance();
    // Without a manager the count is 0, which makes every index invalid, so one test covers both
    // cases.
    const std::optional<int32_t> index =
        ParseSlotIndex(text, manager != nullptr ? manager->GetSaveSlotCount() : 0);
    if (!index)
    {
        // The trace prints at most 16 characters of the movie's text, and an empty string in place
        // of a null pointer.
        dbTracef("CampaignSaveGameSelectionForm::%s - no slot '%.16s'", handler,
                 text != nullptr ? text : "");
    }
    return index;
}

void CampaignSaveGameSelectionForm::OnNewCampaign(const char* /*args*/)
{
    if (RefusedForMessageBox("OnNewCampaign"))
    {
        return;
    }
    if (MessageBoxManager* boxes = MessageBoxManager::GetFrontEnd())
    {
        m_openBox = boxes->CreateMessageBox(
            Localizer::GetString(kNewCampaignTitle), Localizer::GetString(kNewCampaignText), 1, 2,
            fastdelegate::MakeDelegate(this, &CampaignSaveGameSelectionForm::OnNewCampaignAnswer),
            nullptr);
    }
}

// The raw answer is handed on untested, so OnCampaignChoice decides what each value means.
void CampaignSaveGameSelectionForm::OnNewCampaignAnswer(int32_t /*boxId*/, int32_t answer)
{
    m_openBox = -1;
    if (CampaignManager* manager = CampaignManager::Instance())
    {
        OnCampaignChoice(*manager, answer, this);
    }
}

// Starts the campaign in the chosen slot, but asks first when that slot has a quick save.
// Declining the question starts nothing and leaves the player on this screen.
void CampaignSaveGameSelectionForm::OnChooseCampaign(const char* args)
{
    CampaignManager* manager = CampaignManager::Instance();
    if (manager == nullptr)
    {
        return;
    }
    MonitorServices::Instance().PlayFrontEndSound(kClickSound);
    const std::optional<int32_t> index = SlotOf("OnChooseCampaign", args);
    if (!index)
    {
        return;
    }
    // Stored before the box opens, because OnQuickSaveAnswer reads it to know which slot to
    // resume.
    m_chosenSaveIndex = *index;
    const fs::ByteStreamProxy quickSave = OpenMidMissionSave(manager->GetSaveSlotName(*index));
    MessageBoxManager* boxes = MessageBoxManager::GetFrontEnd();
    // Opening the stream serves only to find out whether a quick save exists. If there is no
    // message box manager to ask with, the campaign starts without resuming it.
    if (quickSave.IsOpen() && boxes != nullptr)
    {
        m_openBox = boxes->CreateMessageBox(
            Localizer::GetString(kOverwriteTitle), Localizer::GetString(kOverwriteText), kResumeYes,
            kOverwriteNo,
            fastdelegate::MakeDelegate(this, &CampaignSaveGameSelectionForm::OnQuickSaveAnswer),
            nullptr);
        return;
    }
    // Makes the chosen campaign the current one before it is entered; a slot without a state is
    // left for StartCampaign to refuse.
    if (const CampaignState* state = manager->GetSaveSlotState(*index))
    {
        manager->SetCurrentCampaignKey(state->GetCampaignId());
    }
    StartCampaign(*index, false);
}

void CampaignSaveGameSelectionForm::OnQuickSaveAnswer(int32_t /*boxId*/, int32_t answer)
{
    m_openBox = -1;
    if (!CampaignManager::Exists())
    {
        return;
    }
    MonitorServices::Instance().PlayFrontEndSound(kClickSound);
    if (answer != kResumeYes)
    {
        return;
    }
    // The index is passed by value, so clearing the field afterwards does not affect the start.
    StartCampaign(m_chosenSaveIndex, true);
    m_chosenSaveIndex = -1;
}

// Loads the slot's quick save directly, without the question OnChooseCampaign asks and without
// activating the slot first as StartCampaign does.
void CampaignSaveGameSelectionForm::OnQuickLoad(const char* args)
{
    CampaignManager* manager = CampaignManager::Instance();
    if (manager == nullptr)
    {
        return;
    }
    MonitorServices::Instance().PlayFrontEndSound(kClickSound);
    MonitorServices::Instance().PlayFrontEndSound(kLoadSound);
    const std::optional<int32_t> index = SlotOf("OnQuickLoad", args);
    if (!index)
    {
        return;
    }
    LoadQuickSave(manager->GetSaveSlotName(*index));
}

// Returns false for a missing name, a save that cannot be opened or an absent GameApp; otherwise
// the result is that of the load itself.
bool CampaignSaveGameSelectionForm::LoadQuickSave(const char* saveName)
{
    if (saveName == nullptr || *saveName == '\0')
    {
        return false;
    }
    // The stream is a temporary that is destroyed at the end of this condition, so it is no longer
    // held when the load begins.
    if (!OpenMidMissionSave(saveName).IsOpen())
    {
        dbTracef("CampaignSaveGameSelectionForm - no quick save '%s'", saveName);
        return false;
    }
    // Tested after the file check, so a replacement loader is only called for a quick save that
    // could be opened.
    if (m_quickLoad)
    {
        return m_quickLoad(saveName);
    }
    GameApp* app = GameApp::Instance();
    if (app == nullptr)
    {
        return false;
    }
    // LoadMidMission takes no name, so the save to load must be made current first.
    SavedGames::SetCurrentSaveName(saveName);
    return app->LoadMidMission();
}

void CampaignSaveGameSelectionForm::OnDeleteCampaign(const char* args)
{
    if (!CampaignManager::Exists() || RefusedForMessageBox("OnDeleteCampaign"))
    {
        return;
    }
    const std::optional<int32_t> index = SlotOf("OnDeleteCampaign", args);
    if (!index)
    {
        return;
    }
    m_deleteIndex = *index;
    if (MessageBoxManager* boxes = MessageBoxManager::GetFrontEnd())
    {
        m_openBox = boxes->CreateMessageBox(
            Localizer::GetString(kChooseTitle), Localizer::GetString(kChooseText), 1, 2,
            fastdelegate::MakeDelegate(this, &CampaignSaveGameSelectionForm::OnDeleteAnswer),
            nullptr);
    }
}

void CampaignSaveGameSelectionForm::OnDeleteAnswer(int32_t /*boxId*/, int32_t answer)
{
    m_openBox = -1;
    CampaignManager* manager = CampaignManager::Instance();
    // The field is cleared before the index is used, so an answer that arrives twice finds -1 and
    // deletes nothing.
    const int32_t index = m_deleteIndex;
    m_deleteIndex = -1;
    // The range is tested again because the slot list may have changed while the box was open, for
    // example from 3 slots to 2, which would leave index 2 pointing at nothing.
    if (manager == nullptr || answer != 1 || index < 0 || index >= manager->GetSaveSlotCount())
    {
        return;
    }
    manager->DeleteCampaignState(index);
    // Deleting changes the slot list, so the movie is emptied and filled again from the manager.
    Reset();
    SendSlots(true);
}

void CampaignSaveGameSelectionForm::OnPageChanged(const char* args)
{
    const CampaignManager* manager = CampaignManager::Instance();
    // The page text needs the slot count, so without a manager the event is dropped. A null
    // argument is passed on as an empty string.
    if (manager != nullptr)
    {
        ::SetPageText(*this, args != nullptr ? args : "", manager->GetSaveSlotCount());
    }
}

void CampaignSaveGameSelectionForm::OnBack(const char* args)
{
    OnClickBack(args);
}

// Common end of OnChooseCampaign and OnQuickSaveAnswer. False means the slot has no state, there
// is no manager, or the load or entry was refused.
bool CampaignSaveGameSelectionForm::StartCampaign(int32_t slotIndex, bool resume)
{
    CampaignManager* manager = CampaignManager::Instance();
    if (manager == nullptr || manager->GetSaveSlotState(slotIndex) == nullptr)
    {
        return false;
    }
    if (resume)
    {
        // The mission goes on from its quick save; the War Room is entered after it.
        manager->ActivateSaveSlot(slotIndex, false, false);
        return LoadQuickSave(manager->GetSaveSlotName(slotIndex));
    }
    // The form is passed along here, unlike in OnChooseAnswer, which enters the save without one.
    return EnterCampaignSave(*manager, slotIndex, this);
}

// At most one state is handled per update, in order of precedence: a campaign that is starting,
// then a connected match, then a wait whose match has gone. A hidden screen or a missing manager
// suspends all three.
void CampaignSaveGameSelectionForm::OnUpdate(float seconds)
{
    BaseForm::OnUpdate(seconds);
    if (!CampaignManager::Exists() || !IsScreenVisible())
    {
        return;
    }
    if (m_starting)
    {
        UpdateStarting();
        return;
    }
    if (Net::MatchInterface* match = CampaignEntrySteps::ConnectedMatch(Match()))
    {
        UpdateInMatch(*match);
        return;
    }
    // The connection was lost during the wait, so there is no partner left to wait for and the
    // screen returns to the main menu. The flag is cleared first so that a further update does not
    // leave a second time.
    if (m_waiting)
    {
        Reset();
        m_waiting = false;
        LeaveMatchAndBack();
    }
}

// Polled on each update while m_starting is set. If the partner drops out, fewer than two players
// or no connected match count as ready, so the wait ends and the mission launches for the player
// left behind.
void CampaignSaveGameSelectionForm::UpdateStarting()
{
    if (!CampaignEntrySteps::IsPartnerReady(CampaignEntrySteps::ConnectedMatch(Match())))
    {
        return;
    }
    // The form is passed twice because it plays both parts: the entry screen that owns the
    // starting flag and the form whose movie is hidden.
    CampaignEntrySteps::FinishPartnerWait(*this, *this);
}

void CampaignSaveGameSelectionForm::UpdateInMatch(Net::MatchInterface& match)
{
    std::vector<Net::MatchPlayerInfo> players;
    match.GetPlayers(players);
    // The host's wait ends when the partner is ready or has left. With one player the slots return
    // with details, with two they come without; until then the partner's name is sent again on
    // each update.
    if (match.IsHost() && m_waiting)
    {
        if (players.size() == 1 || MatchSetupHelpers::AreAllPlayersReady(0, &match))
        {
            Reset();
            SendSlots(players.size() < 2);
            m_waiting = false;
        }
        else if (players.size() >= 2)
        {
            CampaignEntrySteps::SendWaitingFor(*this, players[1].name);
        }
    }
    // The other side of the wait: a joined player is shown the name of the first player in the
    // list and reminds the host at intervals.
    if (players.size() >= 2 && !match.IsHost())
    {
        CampaignEntrySteps::SendWaitingFor(*this, players[0].name);
        const int64_t now = Plat::Time::GetClock().CalendarSeconds();
        CampaignNetwork* network = CampaignManager::CurrentNetwork();
        // If the last notice went out at second 100, the next is due at 100 + kNoticeSeconds.
        // Without a network the time is not moved on, so an overdue notice goes out on the first
        // update that has one.
        if (now - m_lastNoticeTime >= kNoticeSeconds && network != nullptr)
        {
            network->SendWaitingNotice();
            m_lastNoticeTime = now;
        }
    }
    if (m_relay)
    {
        CampaignNetwork* network = CampaignManager::CurrentNetwork();
        ChatChannelsPanel* chat = FEHelper::GetLobbyChatPanel();
        // Notices are taken off the queue only while the chat panel can show them; with the panel
        // hidden they stay pending for a later update.
        if (network != nullptr && chat != nullptr && chat->IsVisible())
        {
            // PopNotice removes what it returns, which is what lets this loop end once all the
            // pending notices are shown.
            while (network->HasPendingNotice())
            {
                chat->BroadcastSystemText(network->PopNotice());
            }
        }
    }
}
