/*
 * Runs the screen after a match, where each human player decides to stay with the party or leave.
 * Initialize binds the clip's events, installs delegates on the shared PartyProgresser and sends
 * the clip its first state. Clicks and delegate calls then write or read decisions in the
 * progresser, and the affected row is sent to the clip again. Next is enabled once every human has
 * decided, and leads to the set-up of the next match. The delegates point at this form, so they
 * have to be taken back before it goes away.
 */
#include "game/game/src/frontend/scaleformfrontend/forms/postgamestatsform.h"

#include <charconv>
#include <cstring>
#include <system_error>

#include "engine/debug/trace.h"
#include "engine/localizer/localizer.h"
#include "engine/platform/options.h"
#include "game/game/src/app/gameapp.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/frontend/partyprogression/partyprogressionhelper.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/feoperations.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/messageboxrefusal.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/onlineinterfaces.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/popuphelpers.h"
#include "game/game/src/frontend/scaleformfrontend/femessageboxmanager.h"
#include "game/game/src/frontend/scaleformfrontend/forms/gamesetupform.h"
#include "game/game/src/frontend/scaleformfrontend/forms/matchmakingform.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/chatchannelspanel.h"
#include "game/game/src/frontend/scaleformfrontend/frontendentry.h"
#include "game/game/src/frontend/scaleformfrontend/frontendsounds.h"
#include "game/game/src/frontend/scaleformfrontend/lobbylists.h"
#include "game/game/src/frontend/scaleformfrontend/transitioncontrolform.h"
#include "game/game/src/gameobj/replay/gamerecorder.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/scaleform/sfcalls.h"
#include "kits/gfx/gfxvalue.h"
#include "shared/network/internal/interfaces/accountinterface.h"
#include "shared/network/internal/interfaces/matchinterface.h"
#include "shared/network/internal/interfaces/networkmanager.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"

namespace
{
using PartyProgressionHelper::PartyProgresser;

constexpr int32_t kCancelSound = 1;
// The buttons of a single acknowledgement.
constexpr int32_t kAcknowledgeButton1 = 0;
constexpr int32_t kAcknowledgeButton2 = 3;
// The buttons of a question.
constexpr int32_t kQuestionYes = 1;
constexpr int32_t kQuestionNo = 2;

// One decimal number and nothing else ("%d" with nothing after it).
bool ReadRow(const char* text, int32_t& row)
{
    if (text == nullptr)
    {
        return false;
    }
    const char* end = text + std::strlen(text);
    // from_chars skips no spaces and takes no plus sign, and `stop` must reach the end: "3" is
    // read, while "3 ", "+3" and "" are refused. "-1" passes here, so the caller checks the sign.
    const auto [stop, error] = std::from_chars(text, end, row);
    return error == std::errc() && stop == end && stop != text;
}

bool IsDecided(uint32_t progression)
{
    return progression == PostGameStatsForm::kDecidedStay ||
           progression == PostGameStatsForm::kDecidedLeave;
}

Net::AccountInterface* Account()
{
    return FEHelper::GetAccountInterfaceOrNull();
}
}  // namespace

PostGameStatsForm::PostGameStatsForm(SFMovie* movie) : BaseForm(movie), m_screen(kFormId) {}

PostGameStatsForm::~PostGameStatsForm()
{
    // Both calls do nothing when OnUnload has already run: the box id is then -1 and the installed
    // flag false.
    CloseQuestion();
    ClearProgresserDelegates();
}

const GameInfo* PostGameStatsForm::GetMatch() const
{
    // A match set on the form takes precedence over the application's own game info.
    if (m_match != nullptr)
    {
        return m_match;
    }
    GameApp* app = GameApp::Instance();
    return app != nullptr ? &app->GetGameInfo() : nullptr;
}

bool PostGameStatsForm::Send(const char* function, std::initializer_list<GFxValue> args)
{
    return SFCallInvoke(m_screen.GetMovie(), function, args);
}

// ---------------------------------------------------------------------------------------------
// The form's hooks

void PostGameStatsForm::Initialize(const ChildRequest& /*request*/)
{
    m_screen.Show();
    struct Binding
    {
        const char* event;
        void (PostGameStatsForm::*handler)(const char*);
    };
    // Each entry pairs an event name of the clip with the member that handles it; a new button
    // needs only a new line here.
    static constexpr Binding kBindings[] = {
        {"OnClickPlayer", &PostGameStatsForm::OnClickPlayer},
        {"OnClickPartyUp", &PostGameStatsForm::OnClickPartyUp},
        {"OnClickBack", &PostGameStatsForm::OnClickBack},
        {"OnClickNext", &PostGameStatsForm::OnClickNext},
        {"OnClickSaveReplay", &PostGameStatsForm::OnClickSaveReplay},
    };
    for (const Binding& binding : kBindings)
    {
        m_screen.Bind(binding.event, fastdelegate::MakeDelegate(this, binding.handler));
    }
    // Installed before the first state is sent, so that a decision reported from here on reaches
    // the rows.
    InstallProgresserDelegates();

    SendLocalInfo();
    FEHelper::Receive_PopulatePlayerStats(*this);
    Net::ProfileInfo own;
    // Without a profile the player's own row gets no status here; the rest of the screen is still
    // filled.
    if (const Net::AccountInterface* account = Account();
        account != nullptr && account->GetProfileInfo(0, own))
    {
        FEHelpers::Receive_SetPlayerStatus(*this, own.userID);
        SendPartyUpStatus(own.userID);
    }
    Send("Receive_ShowTab", {GFxValue::MakeNumber(0)});
    // Sent outright because UpdateNextEnabled sends only on a change, so the clip would otherwise
    // not learn the starting value.
    Send("Receive_SetNextEnabled", {GFxValue::MakeBool(m_nextEnabled)});
    RefreshVoice();

    const GameInfo* match = GetMatch();
    // A replay being watched cannot be saved again; OnClickSaveReplay refuses the same case should
    // the event still arrive.
    if (match != nullptr && match->GetGameType() == GT_PLAYBACK)
    {
        Send("Receive_SetSaveReplayEnabled", {GFxValue::MakeBool(false)});
    }
    // A ranked match whose player statistics have not been read gets a notice; it does not hold up
    // the rest of the screen.
    if (match != nullptr && match->GetRanked() && !match->GetPlayerStatsRead())
    {
        if (FEMessageBoxManager* boxes = FEMessageBoxManager::GetFrontEndMessageBoxManager())
        {
            boxes->CreateSimpleMessageBox(Localizer::GetString(kUnreportedTitle),
                                          Localizer::GetString(kUnreportedText),
                                          kAcknowledgeButton1, kAcknowledgeButton2);
        }
    }
    if (ChatChannelsPanel* chat = FEHelper::GetLobbyChatPanel())
    {
        chat->SetLobbyOpen(true);
        chat->SetVisible(true);
    }
}

void PostGameStatsForm::OnUnload()
{
    // The open question and the delegates call back into this form, and the replay prompt was made
    // with a reference to it, so all three go before the screen is released.
    CloseQuestion();
    ClearProgresserDelegates();
    m_replayPrompt.reset();
    m_screen.Release();
}

void PostGameStatsForm::OnUpdate(float /*seconds*/)
{
    // Decisions can change in the progresser without a call to this form, so the state is compared
    // again at each update.
    UpdateNextEnabled();
    RefreshVoice();
}

void PostGameStatsForm::OnPartyEvent(const Net::PartyEvent& /*event*/)
{
    // A member's decision may have changed with the party.
    UpdateNextEnabled();
}

// ---------------------------------------------------------------------------------------------
// The clip's events

void PostGameStatsForm::OnClickPlayer(const char* text)
{
    PlayFrontEndSound(kClickSound);
    int32_t row = 0;
    const Net::AccountInterface* account = Account();
    const ModSetup* setup = ModSetup::Instance();
    const GameInfo* match = GetMatch();
    // The sign is tested before the row is cast to size_t, where a negative value would become a
    // huge index, and the setup's pointer before its slots are read.
    if (!ReadRow(text, row) || row < 0 || account == nullptr || !account->IsConnected() ||
        setup == nullptr || match == nullptr ||
        static_cast<size_t>(row) >= setup->GetRecord().slots.size())
    {
        return;
    }
    // A row is a slot index, not a player index: the slot gives the player id, and the id finds
    // the player in the match. An id not in the match, or a computer player, opens no menu.
    const uint32_t playerId = setup->GetPlayerIDAt(static_cast<uint32_t>(row));
    const int32_t index = match->FindPlayerIndexById(static_cast<int32_t>(playerId));
    if (index < 0 || !setup->IsPlayerHuman(playerId))
    {
        return;
    }
    const GameInfo::PlayerInfo& player = match->GetPlayer(static_cast<size_t>(index));
    FEHelpers::PopupMenuShower shower;
    PopupMenuInfo& popup = shower.GetPopup();
    popup.title = LocString(player.name);
    if (match->GetMatchFlag())
    {
        FEHelpers::AddGamerCardItem(popup, player.userId);
        FEHelpers::PopupMenuHelper::AddPlayerStatsItem(popup, *this, player.userId, -1);
    }
    const Net::MatchInterface* matchService = FEHelper::GetMatchInterface();
    // Only a remote human can be offered as a friend, so the local player's own row lacks this
    // item.
    if (player.kind == GameInfo::RemoteHuman && matchService != nullptr &&
        matchService->IsConnected())
    {
        FEHelpers::AddFriendItem(popup, player.userId);
    }
}

void PostGameStatsForm::OnClickPartyUp(const char* /*text*/)
{
    // Tested before the sound, so an ignored click is silent and changes nothing.
    if (FEHelper::IgnoredForMessageBox("PostGameStatsForm", "OnClickPartyUp"))
    {
        return;
    }
    PlayFrontEndSound(kClickSound);
    DecideLocally(kDecidedStay);
}

void PostGameStatsForm::OnClickBack(const char* /*text*/)
{
    if (FEHelper::IgnoredForMessageBox("PostGameStatsForm", "OnClickBack"))
    {
        return;
    }
    PlayFrontEndSound(kCancelSound);
    m_backState = 1;
    // The decision is recorded before the delegates are dropped and the screen is left.
    // DecideLocally refreshes the own row itself and does not rely on a delegate for it.
    DecideLocally(kDecidedLeave);
    ClearProgresserDelegates();
    TransitionToScreen(kReturnScreen);
}

void PostGameStatsForm::OnClickNext(const char* /*text*/)
{
    if (FEHelper::IgnoredForMessageBox("PostGameStatsForm", "OnClickNext"))
    {
        return;
    }
    // m_nextPressed stays set after the first accepted click, so a double click cannot start two
    // transitions.
    if (!m_nextEnabled || m_nextPressed)
    {
        return;
    }
    PlayFrontEndSound(kClickSound);
    m_nextPressed = true;
    // Everyone has decided: on to the next match's set-up.
    OnContinueChoice(kContinueToSetup);
}

void PostGameStatsForm::DecideLocally(uint32_t decision)
{
    Net::ProfileInfo own;
    const Net::AccountInterface* account = Account();
    // Without the own user id there is nothing to record the decision under, so neither the
    // progresser nor the clip changes.
    if (account == nullptr || !account->GetProfileInfo(0, own))
    {
        return;
    }
    // Stored first, because the two calls below read the progression back from the progresser.
    // When this was the last open decision, UpdateNextEnabled turns Next on at once.
    PartyProgresser::Instance().SetUserProgression(own.userID, decision);
    OnPlayerDecided(own.userID);
    UpdateNextEnabled();
}

void PostGameStatsForm::OnClickSaveReplay(const char* /*text*/)
{
    if (FEHelper::IgnoredForMessageBox("PostGameStatsForm", "OnClickSaveReplay"))
    {
        return;
    }
    const GameInfo* match = GetMatch();
    if (match != nullptr && match->GetGameType() == GT_PLAYBACK)
    {
        return;
    }
    PlayFrontEndSound(kClickSound);
    GameApp* app = GameApp::Instance();
    // Replaces the prompt of an earlier click. The prompt is a member because it has to outlive
    // this call; the recorder it receives is null when there is no application.
    m_replayPrompt = std::make_unique<ReplayNamePrompt>(
        *this, app != nullptr ? app->GetGameRecorder() : nullptr);
    m_replayPrompt->Ask();
}

// ---------------------------------------------------------------------------------------------
// The progresser's delegates

void PostGameStatsForm::InstallProgresserDelegates()
{
    PartyProgresser& progresser = PartyProgresser::Instance();
    // The progresser holds one set of delegates for all screens, so whatever an earlier screen
    // left is removed before this form's set goes in.
    progresser.ClearPostGameDelegates();
    PartyProgresser::PostGameDelegates delegates;
    delegates.onContinue = fastdelegate::MakeDelegate(this, &PostGameStatsForm::OnContinueChoice);
    delegates.onNotice = fastdelegate::MakeDelegate(this, &PostGameStatsForm::OnProgresserNotice);
    delegates.onPartyUp = fastdelegate::MakeDelegate(this, &PostGameStatsForm::OnPartyUpStatus);
    delegates.onDecided = fastdelegate::MakeDelegate(this, &PostGameStatsForm::OnPlayerDecided);
    delegates.onJoinRequest =
        fastdelegate::MakeDelegate(this, &PostGameStatsForm::OnPartyJoinRequest);
    delegates.onAnnounce = fastdelegate::MakeDelegate(this, &PostGameStatsForm::OnPartyUpAnnounced);
    progresser.SetPostGameDelegates(delegates);
    m_delegatesInstalled = true;
}

void PostGameStatsForm::ClearProgresserDelegates()
{
    // Only the form's own: a later screen may have installed its delegates since.
    if (!m_delegatesInstalled)
    {
        return;
    }
    // Reset even when the delegates turn out to be another screen's, so this form does not look at
    // them again.
    m_delegatesInstalled = false;
    PartyProgresser& progresser = PartyProgresser::Instance();
    // A delegate compares equal only for the same object and the same method, so onContinue alone
    // tells whether the installed set is this form's.
    if (progresser.GetPostGameDelegates().onContinue ==
        fastdelegate::MakeDelegate(this, &PostGameStatsForm::OnContinueChoice))
    {
        progresser.ClearPostGameDelegates();
    }
}

void PostGameStatsForm::OnContinueChoice(int32_t choice)
{
    PlayFrontEndSound(kJumpSound);
    // Reached from OnClickNext as well as from the progresser's onContinue delegate; a choice that
    // matches neither branch only plays the sound.
    if (choice == kContinueToSetup)
    {
        auto init = std::make_unique<GameSetupForm::InitData>();
        init->populateComputers = 0;
        init->demo = 0;
        init->fromMatchMaking = 1;
        init->returnForm = kReturnScreen;
        init->returnData = 0;
        // OnClickNext gets here only with Next enabled, but the progresser can call at another
        // moment. The notice does not stop the transition below.
        if (!IsEveryoneDecided())
        {
            if (FEMessageBoxManager* boxes = FEMessageBoxManager::GetFrontEndMessageBoxManager())
            {
                boxes->CreateSimpleMessageBox(Localizer::GetString(kUndecidedTitle),
                                              Localizer::GetString(kUndecidedText),
                                              kAcknowledgeButton1, kAcknowledgeButton2);
            }
        }
        // release() gives up the init data to the transition, so it must not be used here
        // afterwards.
        TransitionToScreenWithCallback(kGameSetupScreen, init.release());
        return;
    }
    if (choice == kContinueToMatchMaking)
    {
        PartyProgresser& progresser = PartyProgresser::Instance();
        // Taken back before leaving, so the progresser no longer calls this form while the
        // match-making screen takes over.
        ClearProgresserDelegates();
        auto init = std::make_unique<MatchMakingForm::InitData>(
            0, static_cast<int32_t>(progresser.GetInitValue()));
        PlayFrontEndSound(kJumpSound);
        TransitionToScreenWithCallback(kMatchMakingScreen, init.release());
    }
}

void PostGameStatsForm::OnProgresserNotice(int32_t /*value*/) {}

void PostGameStatsForm::OnPartyUpStatus(uint64_t userID, int32_t /*value*/)
{
    // The value passed in is ignored; the row is sent with the progression that the progresser
    // holds now.
    SendPartyUpStatus(userID);
}

void PostGameStatsForm::OnPlayerDecided(uint64_t userID)
{
    // Two separate calls: one refreshes the player's status, the other the party decision shown in
    // the same row.
    FEHelpers::Receive_SetPlayerStatus(*this, userID);
    SendPartyUpStatus(userID);
}

void PostGameStatsForm::OnPartyJoinRequest(uint64_t userID, const std::array<int32_t, 3>& request)
{
    FEMessageBoxManager* boxes = FEMessageBoxManager::GetFrontEndMessageBoxManager();
    if (boxes == nullptr)
    {
        dbTracef("PostGameStatsForm::OnPartyJoinRequest - no message box manager");
        return;
    }
    // A question still open for an earlier request gives way to this one.
    CloseQuestion();
    LocString text;
    // The three numbers of the request fill the placeholders of the text in their given order.
    Localizer::FormatText(text, kJoinText, request[0], request[1], request[2]);
    // The id is kept so that a reply can be matched to its question and the box closed when the
    // form goes.
    m_questionBox = boxes->CreateMessageBox(
        Localizer::GetString(kJoinTitle), text, kQuestionYes, kQuestionNo,
        fastdelegate::MakeDelegate(this, &PostGameStatsForm::OnJoinQuestionReply), nullptr);
    m_askingUser = userID;
}

void PostGameStatsForm::OnJoinQuestionReply(int32_t boxId, int32_t answer)
{
    // A reply from a box that has since been replaced carries an old id; without this test it
    // would be applied to the newer request's user.
    if (boxId != m_questionBox)
    {
        return;
    }
    // The asking user joins the party with an accepted request: he has decided to stay.
    if (answer == kAcceptAnswer)
    {
        // Next is not updated here; the next update sees the changed progression.
        PartyProgresser::Instance().SetUserProgression(m_askingUser, kDecidedStay);
        SendPartyUpStatus(m_askingUser);
    }
    // -1 marks that no question is open, which CloseQuestion relies on.
    m_questionBox = -1;
    m_askingUser = 0;
}

void PostGameStatsForm::OnPartyUpAnnounced(uint64_t userID, int32_t value, bool again)
{
    // Without a chat panel only the announcement is dropped; the row is refreshed in either case.
    if (ChatChannelsPanel* chat = FEHelper::GetLobbyChatPanel())
    {
        LocString text;
        Localizer::FormatText(text, again ? kPartyUpAgainText : kPartyUpText, value);
        chat->BroadcastSystemText(std::u16string(text.GetText()));
    }
    SendPartyUpStatus(userID);
}

void PostGameStatsForm::CloseQuestion()
{
    if (m_questionBox < 0)
    {
        return;
    }
    // The box may already be gone from the manager, so it is looked up before it is deactivated.
    // The id and the user are reset in either case.
    if (FEMessageBoxManager* boxes = FEMessageBoxManager::GetFrontEndMessageBoxManager();
        boxes != nullptr && boxes->FindBox(m_questionBox) != nullptr)
    {
        boxes->DeactivateMessageBox(m_questionBox);
    }
    m_questionBox = -1;
    m_askingUser = 0;
}

// ---------------------------------------------------------------------------------------------
// Next

bool PostGameStatsForm::IsEveryoneDecided() const
{
    const GameInfo* match = GetMatch();
    // No match counts as undecided, which keeps Next disabled.
    if (match == nullptr)
    {
        return false;
    }
    const PartyProgresser& progresser = PartyProgresser::Instance();
    for (size_t i = 0; i < match->GetPlayerCount(); ++i)
    {
        const GameInfo::PlayerInfo& player = match->GetPlayer(i);
        // Computer players have no say: with two humans and two computers, two decisions are
        // enough. A match without any human counts as decided.
        const bool human =
            player.kind == GameInfo::LocalHuman || player.kind == GameInfo::RemoteHuman;
        if (human && !IsDecided(progresser.GetUserProgression(player.userId)))
        {
            return false;
        }
    }
    return true;
}

void PostGameStatsForm::UpdateNextEnabled()
{
    // Called at each update, so the clip hears only of changes. Since the two values differ here,
    // flipping the flag makes it equal to the new state; a player who withdraws a decision
    // disables Next again.
    if (IsEveryoneDecided() != m_nextEnabled)
    {
        m_nextEnabled = !m_nextEnabled;
        Send("Receive_SetNextEnabled", {GFxValue::MakeBool(m_nextEnabled)});
    }
}

// ---------------------------------------------------------------------------------------------
// Calls into the clip

int32_t PostGameStatsForm::FindRowOfUser(uint64_t userID) const
{
    const ModSetup* setup = ModSetup::Instance();
    if (setup == nullptr)
    {
        return -1;
    }
    const std::vector<ModSlot>& slots = setup->GetRecord().slots;
    // The index of the slot is the row number the clip uses, the same one OnClickPlayer receives.
    // The first slot with the id wins.
    for (size_t i = 0; i < slots.size(); ++i)
    {
        if (slots[i].OnlineId == userID)
        {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

bool PostGameStatsForm::SendPartyUpStatus(uint64_t userID)
{
    const int32_t row = FindRowOfUser(userID);
    // A user without a slot, such as one who joins from outside the match, has no row to update;
    // false tells that nothing was sent.
    if (row < 0)
    {
        return false;
    }
    const uint32_t progression = PartyProgresser::Instance().GetUserProgression(userID);
    return Send("Receive_SetPartyUpStatus",
                {GFxValue::MakeNumber(row), GFxValue::MakeNumber(progression)});
}

bool PostGameStatsForm::SendLocalInfo()
{
    std::u16string name;
    std::string race;
    Net::ProfileInfo own;
    if (const Net::AccountInterface* account = Account();
        account != nullptr && account->GetProfileInfo(0, own))
    {
        // The profile's name comes first, and the match's name for the local player fills in when
        // it is empty. The race comes only from the match. What stays unknown is sent as an empty
        // string.
        name = own.name;
    }
    if (const GameInfo* match = GetMatch())
    {
        const int32_t local = match->GetLocalPlayerIndex();
        // A negative index means that the match has no local player.
        if (local >= 0)
        {
            const GameInfo::PlayerInfo& player = match->GetPlayer(static_cast<size_t>(local));
            if (name.empty())
            {
                name = player.name;
            }
            race = player.raceName;
        }
    }
    return Send("Receive_PopulateLocalInfo",
                {GFxValue::MakeStringW(name.c_str()), GFxValue::MakeString(race.c_str())});
}

void PostGameStatsForm::RefreshVoice()
{
    Net::VoiceInterface* voice = FEHelper::GetVoiceInterface();
    const ModSetup* setup = ModSetup::Instance();
    if (voice == nullptr || setup == nullptr)
    {
        return;
    }
    const std::vector<ModSlot>& slots = setup->GetRecord().slots;
    // One remembered state for each slot. New entries start at -1, so a first state other than -1
    // is sent; entries already there keep their value.
    m_voiceStates.resize(slots.size(), -1);
    for (size_t i = 0; i < slots.size(); ++i)
    {
        // A slot without an online id has no talker to ask about, and skipping it leaves the row
        // numbers of the others unchanged.
        if (slots[i].OnlineId == 0)
        {
            continue;
        }
        const int32_t state = voice->GetTalkerState(slots[i].OnlineId);
        // Runs at each update but sends only changes: a row whose state reads 0, 0, 1 after the
        // initial -1 causes two calls, for the first 0 and for the 1.
        if (state != m_voiceStates[i])
        {
            m_voiceStates[i] = state;
            Send("Receive_UpdateVoice", {GFxValue::MakeNumber(static_cast<double>(i)),
                                         GFxValue::MakeBool(false), GFxValue::MakeNumber(state)});
        }
    }
}
