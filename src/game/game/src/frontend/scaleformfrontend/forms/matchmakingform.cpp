/*
 * Runs the screen where a party picks an automatch type, heroes and maps and searches for a match.
 * Initialize binds the movie's callbacks, builds the start-countdown arbitrator and applies a
 * first type; from then on Update rereads the network state and refreshes the buttons from it.
 * Clicks, party messages and quick-match events lead into a few shared operations such as
 * SelectGameType, StartSearch, SetMatchFound and Leave. The selected row of kAutomatchTypes
 * supplies party size, player limit, countdown and win condition. The party host's type is binding
 * for the members, while each player's race, hero, rank and frame time travel in his own metadata
 * record.
 */
#include "game/game/src/frontend/scaleformfrontend/forms/matchmakingform.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>

#include "engine/debug/trace.h"
#include "engine/localizer/localizer.h"
#include "engine/platform/time.h"
#include "game/game/src/app/console/performancerecorder.h"
#include "game/game/src/app/monitors/timedboxmonitor.h"
#include "game/game/src/app/profile/playerprofile.h"
#include "game/game/src/app/profile/playerprofileman.h"
#include "game/game/src/app/teammutestatus.h"
#include "game/game/src/frontend/partyprogression/partyprogressionhelper.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/feoperations.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/lobbyarbitratorhost.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/matchsetuphelpers.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/messageboxrefusal.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/onlineinterfaces.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/rankmanager.h"
#include "game/game/src/frontend/scaleformfrontend/femessageboxmanager.h"
#include "game/game/src/frontend/scaleformfrontend/forms/gamesetupform.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/chatchannelspanel.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/gameoptionspanel.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/heroselectpanel.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/mappreferencespanel.h"
#include "game/game/src/frontend/scaleformfrontend/frontendsounds.h"
#include "game/game/src/frontend/scaleformfrontend/screenmoviecalls.h"
#include "game/game/src/gameobj/messages/matchmakingmessage.h"
#include "game/gamemod/contentmanagement/statlogging.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/teamcolourmanager.h"
#include "game/scaleform/sfcalls.h"
#include "shared/network/internal/interfaces/match/matchevents.h"
#include "shared/network/internal/interfaces/networkmanager.h"
#include "shared/network/internal/interfaces/onlinehelpers.h"
#include "shared/network/internal/interfaces/party/partyevents.h"
#include "shared/network/internal/interfaces/quickmatchevents.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"

namespace
{
constexpr uint64_t kParty = Net::PartyInterface::kPartyID;
constexpr const char* kFormName = "MatchMakingForm";
// The hosted match's slots that a quick match lays out: four a team.
constexpr int32_t kHostedSlots = 8;
constexpr int32_t kHostedTeamSize = 4;

// The factory sits in a function-local static, so it is built on first use and shared by all
// forms. It starts empty, and Initialize then falls back to the lobby host.
MatchMakingForm::ArbitratorHostFactory& HostFactory()
{
    static MatchMakingForm::ArbitratorHostFactory factory;
    return factory;
}

using FEHelper::GetLocalProfile;
using FEHelper::GetMatchInterface;
using FEHelper::GetPartyInterface;
using FEHelper::GetQuickMatchInterface;
using FEHelper::GetVoiceInterface;

bool IsAutomatchTypeIndex(int32_t index)
{
    return GetAutomatchTypeRow(index) != nullptr;
}

// A missing party interface and an unreadable member list both count as 0 members. Such a party
// fits every type in the size checks and leaves without a confirmation box.
size_t PartyMemberCount()
{
    std::vector<Net::PartyMemberInfo> members;
    Net::PartyInterface* parties = GetPartyInterface();
    return parties != nullptr && parties->GetMembers(kParty, members) ? members.size() : 0;
}

// The race's default chapter; -1 without the team-colour manager or a chapter.
int32_t DefaultChapter(uint8_t race)
{
    const TeamColourManager* colours = TeamColourManager::Instance();
    return colours != nullptr ? colours->LookupIndex(race) : -1;
}

// The local player's rank with the race: his experience with it on the rank thresholds; 1
// before the statistics or the rank table are there.
uint32_t RankValueOf(uint8_t race)
{
    const RankManager* ranks = RankManager::Instance();
    const int32_t experience = StatLogging::Instance().GetLocalPvpExperience(race);
    // The sign is tested before the cast, since a negative experience would turn into a huge
    // unsigned one. Rank 0, whether from a missing table, no experience or the table itself, is
    // raised to 1 below.
    const uint32_t rank =
        ranks != nullptr && experience > 0 ? ranks->GetRank(static_cast<uint32_t>(experience)) : 0;
    return rank > 0 ? rank : 1;
}

// The race the hero selection starts with: the profile's last race when it is a race of the
// game, else the game's default race.
uint8_t PreselectedRace()
{
    // The range is tested before the narrowing cast, and the mod setup must also know the race, so
    // a profile written with other races loaded falls back to the default. Without a mod setup the
    // result is 0.
    const ModSetup* setup = ModSetup::Instance();
    int32_t stored = Net::kNoRace;
    PlayerProfile* profile = PlayerProfileMan::Current();
    if (profile != nullptr &&
        profile->ReadSettingInt(MatchMakingForm::kProfileTable, MatchMakingForm::kLastRaceSetting,
                                stored) &&
        stored >= 0 && stored < Net::kNoRace && setup != nullptr &&
        setup->GetRaceIndex(static_cast<uint8_t>(stored)) >= 0)
    {
        return static_cast<uint8_t>(stored);
    }
    return setup != nullptr ? setup->GetDefaultRaceID() : 0;
}

std::u16string LocalisedText(uint32_t id)
{
    return Localizer::GetString(id).GetText();
}
}  // namespace

// ---- The automatch types --------------------------------------------------------------------

const AutomatchTypeInfo* GetAutomatchTypeRow(int32_t index)
{
    // Null is the answer for an index outside the table, including the -1 that m_typeIndex holds
    // before the first selection. GetTypeRow and the selection methods rely on that null.
    return index >= 0 && static_cast<size_t>(index) < kAutomatchTypes.size()
               ? &kAutomatchTypes[static_cast<size_t>(index)]
               : nullptr;
}

// Looks up by type ID, which is a different number from the row index. The index is what the
// drop-down, the profile and the party messages carry; the type ID goes to the quick match and the
// map panel. The first matching row wins.
const AutomatchTypeInfo* FindAutomatchType(int32_t typeID)
{
    for (const AutomatchTypeInfo& row : kAutomatchTypes)
    {
        if (row.typeID == typeID)
        {
            return &row;
        }
    }
    return nullptr;
}

// ---- The form's hooks -----------------------------------------------------------------------

MatchMakingForm::MatchMakingForm(SFMovie* movie) : BaseForm(movie)
{
    // The search record starts on the game's first race once the races are loaded.
    if (const ModSetup* setup = ModSetup::Instance())
    {
        m_localMetadata.raceID = setup->GetDefaultRaceID();
    }
}

// Repeats the part of OnUnload that other objects depend on: the message boxes' delegates and the
// progresser's hooks point at this form and must not outlast it, even when it is destroyed without
// an unload.
MatchMakingForm::~MatchMakingForm()
{
    CloseBoxes();
    PartyProgressionHelper::PartyProgresser::Instance().ClearCountdownHooks();
}

// Affects forms initialised afterwards; a form that already has its host keeps it. Passing an
// empty factory brings the lobby host back.
void MatchMakingForm::SetArbitratorHostFactory(ArbitratorHostFactory factory)
{
    HostFactory() = std::move(factory);
}

// The order matters. The arbitrator has to exist before the first SelectGameType, which sets its
// duration, and the drop-down is filled before an item is selected in it. m_interactive is set
// last, so type choices, the back button and StartSearch do nothing until the set-up is complete.
void MatchMakingForm::Initialize(const ChildRequest& request)
{
    m_screen.Bind("OnClickStart", fastdelegate::MakeDelegate(this, &MatchMakingForm::OnClickStart));
    m_screen.Bind("OnClickBack", fastdelegate::MakeDelegate(this, &MatchMakingForm::OnClickBack));
    m_screen.Bind("OnSelectDropDownItem",
                  fastdelegate::MakeDelegate(this, &MatchMakingForm::OnSelectMatchType));
    m_screen.Bind("OnClickCloseInfo",
                  fastdelegate::MakeDelegate(this, &MatchMakingForm::OnClickCloseInfo));
    m_screen.Bind("OnClickMapPreferences",
                  fastdelegate::MakeDelegate(this, &MatchMakingForm::OnClickMapPreferences));
    m_screen.Show();

    int32_t typeIndex = kDefaultTypeIndex;
    // The opener's data takes precedence over the type saved in the profile. The check below
    // covers both sources, so the index used on kAutomatchTypes for the arbitrator has been
    // tested.
    if (const auto* data = dynamic_cast<const InitData*>(request.initData.get()))
    {
        m_autoHero = data->autoHero != 0;
        typeIndex = data->typeIndex;
    }
    else if (PlayerProfileMan::Current() != nullptr)
    {
        typeIndex = GetLastMatchMakingType();
    }
    if (!IsAutomatchTypeIndex(typeIndex))
    {
        typeIndex = kDefaultTypeIndex;
    }

    if (HostFactory())
    {
        m_arbitratorHost = HostFactory()();
    }
    else
    {
        auto host = std::make_unique<MatchSetupHelpers::LobbyArbitratorHost>();
        host->SetOnNoRace(
            []
            {
                if (FEMessageBoxManager* boxes =
                        FEMessageBoxManager::GetFrontEndMessageBoxManager())
                {
                    boxes->CreateSimpleMessageBox(Localizer::GetString(GameSetupForm::kNoRaceTitle),
                                                  Localizer::GetString(GameSetupForm::kNoRaceText),
                                                  3, 0);
                }
            });
        // This is a second, non-owning pointer to the host that m_arbitratorHost owns, taken
        // before the move. It stays null for a host from the factory, and the later code tests it
        // before calling anything specific to the lobby host.
        m_lobbyHost = host.get();
        m_arbitratorHost = std::move(host);
    }
    if (m_arbitratorHost != nullptr)
    {
        // The arbitrator is built on a reference to the host, so the host comes first here and
        // goes last in OnUnload. Its callbacks capture this form. With the lobby host the link
        // runs both ways, as the host is also given the arbitrator.
        m_arbitrator = std::make_unique<MatchSetupHelpers::SetupArbitrator>(
            *m_arbitratorHost, kAutomatchTypes[static_cast<size_t>(typeIndex)].countdownSeconds);
        m_arbitrator->SetOnStart([this](const SetupMessage::StartRecord& record)
                                 { OnStartRecord(record); });
        m_arbitrator->SetOnCountdown(
            [this](const MatchSetupHelpers::SetupArbitrator::CountdownState& state)
            { OnArbitratorCountdown(state); });
        if (m_lobbyHost != nullptr)
        {
            m_lobbyHost->SetArbitrator(m_arbitrator.get());
        }
    }
    else
    {
        dbTracef("MatchMakingForm::Initialize - no set-up arbitrator: no host for it");
    }

    PartyProgressionHelper::PartyProgresser& progresser =
        PartyProgressionHelper::PartyProgresser::Instance();
    // The hooks are installed only when a countdown to the party's next search is already pending
    // as the form opens. Both capture this form, which is why OnUnload and the destructor clear
    // them.
    if (progresser.HasPendingCountdown())
    {
        progresser.SetCountdownHooks([this](int32_t seconds) { OnPartyCountdown(seconds); },
                                     [this] { OnCountdownFinished(); });
    }

    SendSearchStatus(0, 0, 0, 0);
    Send("Receive_SetMatchMakingInfoVisible", {GFxValue::MakeBool(true)});
    PopulateGameTypeList();

    m_typeIndex = -1;  // the first selection applies the whole row
    SelectGameType(typeIndex);
    // The saved or passed type may be too small for the party, so it is fitted right after the
    // selection. A member who is not the host then asks for the host's type, and the answer
    // arrives later through HandleMatchMakingData and replaces the local choice.
    FitGameTypeToParty();
    RequestMatchType();
    // SetMaxFrameTime, run by the selection above, may already have published the record without
    // this rank, so the record is published again once the rank is in it.
    m_localMetadata.rankValue = RankValueOf(m_localMetadata.raceID);
    PublishSearchInfo();
    m_interactive = true;
}

// Takes things down against their dependencies: the lobby host drops its pointer before the
// arbitrator is destroyed, and the arbitrator goes before the host it refers to. m_lobbyHost is
// cleared before its owner is reset, so it does not dangle. The screen is released last.
void MatchMakingForm::OnUnload()
{
    CloseBoxes();
    PartyProgressionHelper::PartyProgresser::Instance().ClearCountdownHooks();
    if (m_lobbyHost != nullptr)
    {
        m_lobbyHost->SetArbitrator(nullptr);
    }
    m_arbitrator.reset();
    m_lobbyHost = nullptr;
    m_arbitratorHost.reset();
    m_screen.Release();
}

void MatchMakingForm::OnUpdate(float /*seconds*/)
{
    if (!m_childPanelsCreated)
    {
        // The panels are made on the first update rather than in Initialize, so the first type
        // selection runs before they exist. The flag is set before the call, so a nested update
        // would not create them twice.
        m_childPanelsCreated = true;
        static constexpr const char* kPanels[] = {kPartyPanel, kOptionsPanel, kMapPreferences,
                                                  kHeroSelection};
        FEHelper::CreateChildPanels(*this, kPanels);
    }
    Update();
}

void MatchMakingForm::OnChildAdded(BaseForm* child)
{
    if (child == nullptr)
    {
        return;
    }
    dbTracef("MatchMakingForm::OnChildAdded - added child %s", child->GetFormId().c_str());
    if (auto* heroes = dynamic_cast<HeroSelectPanel*>(child))
    {
        heroes->SetResultDelegate(fastdelegate::MakeDelegate(this, &MatchMakingForm::OnHeroChosen));
        // Without the automatic hero selection, or when the race is to be remembered, the stored
        // race and hero go through OnHeroChosen as if picked in the panel, so they are checked,
        // published and saved the same way. Otherwise the panel opens for the player to choose.
        if (!m_autoHero || FEHelper::GetRememberRaceSelection())
        {
            const uint8_t race = PreselectedRace();
            OnHeroChosen(Net::FindLocalUserPartySlot(kParty), race, heroes->GetRememberedHero(race),
                         DefaultChapter(race));
            return;
        }
        OpenInitialHeroSelect();
        return;
    }
    if (auto* options = dynamic_cast<GameOptionsPanel*>(child))
    {
        // Hidden and deaf to the match until one is found.
        SetOptionsVisible(false);
        // The selection in Initialize found no options panel to update, so the panel gets the
        // current type's win condition as it arrives. Later changes reach it through
        // UpdateOptionsPanelWinCondition.
        options->SetWinConditionAndRefresh(GetTypeRow().victoryCondition);
        return;
    }
    if (child->GetFormId() == kMapPreferences)
    {
        child->SetClipVisible(false);
    }
}

// Without the map panel the list stays as the caller passed it, so a search started then goes out
// with an empty map list.
void MatchMakingForm::GetSearchMapList(std::vector<Net::QuickMatchMap>& out) const
{
    if (const auto* maps = dynamic_cast<const MapPreferencesPanel*>(FindChildForm(kMapPreferences)))
    {
        maps->AppendSearchMaps(out);
    }
}

// Switches the whole screen between searching and match found, and is used in both directions: the
// quick match's completion passes true, a player leaving the found match passes false. Update and
// SetMaxFrameTime choose their behaviour by the m_matchFound it leaves behind.
void MatchMakingForm::SetMatchFound(bool found)
{
    if (auto* party = dynamic_cast<PartyPanel*>(FindChildForm(kPartyPanel)))
    {
        party->SetMode(found ? PartyPanel::kModeMatch : PartyPanel::kModeParty);
    }
    if (found)
    {
        // The army the local member chose in the party goes into his match slot.
        Net::ProfileInfo profile;
        Net::PartyMemberInfo member;
        PartySearchInfo metadata;
        Net::PartyInterface* parties = GetPartyInterface();
        // The choice is read back from the party's own record of the member, not from
        // m_localMetadata. If a step fails, the match slot is left as it is and the rest of the
        // switch still happens.
        if (GetLocalProfile(profile) && parties != nullptr &&
            parties->GetMember(kParty, profile.userID, member) &&
            ReadMemberMetadata(member.preferences.metaData, metadata))
        {
            PublishLocalSlot(profile.userID, metadata.heroIndex, metadata.raceID,
                             DefaultChapter(metadata.raceID));
        }
    }
    SetOptionsVisible(found);
    // Update sends the same animation state from IsPolling on its next pass, so this value holds
    // just until then.
    Send("Receive_ShowSearchingAnimation", {GFxValue::MakeBool(!found)});
    Send("Receive_SetMatchMakingInfoVisible", {GFxValue::MakeBool(!found)});
    Send("Receive_SetBackButtonsEnabled", {GFxValue::MakeBool(!found)});
    if (m_arbitrator != nullptr)
    {
        if (found)
        {
            m_arbitrator->StartCountdown();
        }
        else
        {
            m_arbitrator->StopCountdown(false);
        }
    }
    m_matchFound = found;
}

bool MatchMakingForm::IsFreeForAllSoloChosen() const
{
    return GetTypeRow().typeID == FEHelpers::kModeFreeForAllSolo;
}

bool MatchMakingForm::IsFreeForAllTeamChosen() const
{
    return GetTypeRow().typeID == FEHelpers::kModeFreeForAllTeam;
}

// ---- Network events -------------------------------------------------------------------------

void MatchMakingForm::OnQuickMatchEvent(const Net::QuickMatchEvent& event)
{
    switch (event.type)
    {
        case Net::QuickMatchPollEvent::kType:
            if (const auto* poll = Net::EventAs<Net::QuickMatchPollEvent>(event))
            {
                SendSearchStatus(static_cast<int32_t>(poll->advertisementsFound),
                                 static_cast<int32_t>(poll->candidates),
                                 static_cast<int32_t>(poll->playersInMatch),
                                 static_cast<int32_t>(poll->playersWanted));
            }
            break;
        case 1:  // this machine hosts the match found
            PrepareHostedMatch();
            break;
        case Net::QuickMatchCompleteEvent::kType:
            UpdateTeamMuteStatus(true);
            SetMatchFound(true);
            // Has to follow SetMatchFound(true): with m_matchFound set, the frame time is reported
            // to the match, while before that it would go into the party metadata.
            SetMaxFrameTime(GetTypeRow().maxPlayers);
            break;
        default:
            break;
    }
}

void MatchMakingForm::OnPartyEvent(const Net::PartyEvent& event)
{
    if (const auto* data = Net::EventAs<Net::ReceivedPartyDataEvent>(event))
    {
        HandleMatchMakingData(data->data);
        return;
    }
    if (Net::EventAs<Net::PartyMemberAddedEvent>(event) != nullptr)
    {
        // A new member can make the party too big for the selected type. A departure needs no such
        // step, because a smaller party still fits the same type.
        FitGameTypeToParty();
        return;
    }
    const auto* removed = Net::EventAs<Net::PartyMemberRemovedEvent>(event);
    Net::ProfileInfo profile;
    // Only the local player's own removal matters from here on; another member's departure ends at
    // this return.
    if (removed == nullptr || !GetLocalProfile(profile) || removed->member.userID != profile.userID)
    {
        return;
    }
    const int32_t reason = removed->member.reasonKind;
    FEMessageBoxManager* boxes = FEMessageBoxManager::GetFrontEndMessageBoxManager();
    if ((reason == Net::MemberRemovedInfo::kReasonNoSlot ||
         reason == Net::MemberRemovedInfo::kReasonKicked) &&
        boxes != nullptr)
    {
        // This box has no delegate into the form and is not kept in m_boxes, so CloseBoxes does
        // not take it away when Leave changes the screen. For other removal reasons the player
        // leaves without a box.
        boxes->CreateSimpleMessageBox(Localizer::GetString(kRemovedTitle),
                                      Localizer::GetString(kRemovedText), 3, 0);
    }
    Leave();
}

// Handles the two messages of the type protocol: the host's selection, obeyed by members, and a
// member's request, answered by the host. The result is true only when the message was acted on,
// so false covers a wrong role, an index outside the table and data that is neither message.
bool MatchMakingForm::HandleMatchMakingData(const std::vector<uint8_t>& data)
{
    const MatchMakingMessage message(data);
    Net::PartyInterface* parties = GetPartyInterface();
    const bool partyHost = parties != nullptr && parties->IsHost(kParty);
    uint32_t typeIndex = 0;
    uint64_t requester = 0;
    if (message.ReadModeSelection(typeIndex))
    {
        // The leader's type; the leader himself keeps his own.
        if (partyHost || typeIndex >= kAutomatchTypes.size())
        {
            dbTracef("MatchMakingForm - match type %u ignored", typeIndex);
            return false;
        }
        // On a member this does not echo back to the party, since the SendMatchType inside
        // SelectGameType returns for anyone but the host.
        SelectGameType(static_cast<int32_t>(typeIndex));
        return true;
    }
    if (message.ReadRequestModeSelection(requester))
    {
        if (!partyHost)
        {
            return false;
        }
        // The answer goes to the party as a whole rather than to the requester alone. Members who
        // already have this type are unaffected, because SelectGameType stops at an unchanged
        // index.
        SendMatchType(m_typeIndex);
        return true;
    }
    // Another kind, or a body cut short.
    return false;
}

void MatchMakingForm::OnMatchEvent(const Net::MatchEvent& event)
{
    if (const auto* added = Net::EventAs<Net::AddPlayerEvent>(event))
    {
        // A player from outside the party starts with his voice muted as an opponent's.
        Net::PartyInterface* parties = GetPartyInterface();
        Net::PartyMemberInfo member;
        if (parties != nullptr && parties->IsConnected(kParty) &&
            !parties->GetMember(kParty, added->player.userID, member))
        {
            if (Net::VoiceInterface* voice = GetVoiceInterface())
            {
                voice->SetMuted(added->player.userID, Net::VoiceInterface::kTeamMute, true);
            }
        }
        return;
    }
    const auto* removed = Net::EventAs<Net::RemovePlayerEvent>(event);
    if (removed == nullptr || !m_matchFound)
    {
        return;
    }
    LocString text;
    Localizer::FormatText(text, kPlayerLeftText, std::u16string_view(removed->departure.name));
    // Comes before the network calls so that the start countdown is stopped first and the match
    // does not begin a player short.
    SetMatchFound(false);
    Net::QuickMatchInterface* quickMatch = GetQuickMatchInterface();
    Net::MatchInterface* match = GetMatchInterface();
    // A missing match counts as idle, so the branch that disconnects is reached only with a valid
    // match pointer.
    const bool matchIdle = match == nullptr || match->IsIdle();
    // There are three outcomes. A search still running is stopped when the match is idle or the
    // online state is not ready, and otherwise starts over. With no search running, a match that
    // is not idle is disconnected. An idle match without a search needs nothing.
    if (quickMatch != nullptr && quickMatch->IsPolling())
    {
        if (matchIdle || !IsOnlineReady())
        {
            quickMatch->StopPolling();
        }
        else
        {
            StartSearch();
        }
    }
    else if (!matchIdle)
    {
        match->DisconnectAsync();
    }
    if (FEMessageBoxManager* boxes = FEMessageBoxManager::GetFrontEndMessageBoxManager())
    {
        KeepBox(boxes->CreateMessageBox(
            Localizer::GetString(kPlayerLeftTitle), text, 3, 0,
            fastdelegate::MakeDelegate(this, &MatchMakingForm::OnPlayerLeftReply), nullptr));
    }
}

// Only raises a flag, because the disconnect begun in OnMatchEvent is asynchronous and may still
// be under way. Update starts the new search once the start button would be enabled. The answer
// itself does not matter, and the box ID is dropped so that CloseBoxes no longer looks for it.
void MatchMakingForm::OnPlayerLeftReply(int32_t boxId, int32_t /*answer*/)
{
    m_boxes.erase(std::remove(m_boxes.begin(), m_boxes.end(), boxId), m_boxes.end());
    PlayFrontEndSound(kClickSound);
    m_restart = true;
}

// ---- The movie's events ---------------------------------------------------------------------

void MatchMakingForm::OnClickStart(const char* /*args*/)
{
    if (FEHelper::IgnoredForMessageBox(kFormName, "OnClickStart"))
    {
        return;
    }
    Net::QuickMatchInterface* quickMatch = GetQuickMatchInterface();
    // One button serves both purposes: it cancels while a search runs and starts one otherwise,
    // each under its own readiness test. A found match blocks both.
    if (quickMatch != nullptr && quickMatch->IsPolling())
    {
        if (IsOnlineReady() && !m_matchFound)
        {
            PlayFrontEndSound(kClickSound);
            StopSearch();
        }
    }
    else if (CanStartSearch() && !m_matchFound)
    {
        PlayFrontEndSound(kClickSound);
        StartSearch();
    }
    // A click ends the party's countdown to the next search.
    PartyProgressionHelper::PartyProgresser& progresser =
        PartyProgressionHelper::PartyProgresser::Instance();
    // Runs whether or not the click started or stopped a search. Without the reset, the pending
    // countdown could still reach OnCountdownFinished and begin a search after the player had
    // stepped in.
    if (progresser.HasPendingCountdown())
    {
        if (ChatChannelsPanel* chat = FEHelper::GetLobbyChatPanel())
        {
            chat->BroadcastSystemText(LocalisedText(kCountdownZeroText));
        }
        progresser.Reset();
    }
}

void MatchMakingForm::OnClickBack(const char* /*args*/)
{
    if (FEHelper::IgnoredForMessageBox(kFormName, "OnClickBack") || !m_interactive)
    {
        return;
    }
    // Blocks a second back click, type choices and StartSearch while the leave question is open.
    // OnLeaveAnswer sets it again if the player stays.
    m_interactive = false;
    PlayFrontEndSound(kCancelSound);
    LeavePartyWithConfirmation(*this);
}

void MatchMakingForm::OnSelectMatchType(const char* args)
{
    if (!m_interactive)
    {
        return;
    }
    // "<drop-down>;<item>"; the form has the one drop-down 0.
    const std::string_view text(args != nullptr ? args : "");
    // For "0;3" the separator is at 1, so the text before it gives drop-down 0 and the text after
    // it gives item 3. A null argument becomes an empty string, finds no separator and is refused.
    // Digits must follow the semicolon directly, but text after the number is ignored.
    const size_t separator = text.find(';');
    int32_t dropDown = -1;
    int32_t item = -1;
    if (separator == std::string_view::npos ||
        std::from_chars(text.data(), text.data() + separator, dropDown).ec != std::errc() ||
        std::from_chars(text.data() + separator + 1, text.data() + text.size(), item).ec !=
            std::errc() ||
        dropDown != 0)
    {
        dbTracef("MatchMakingForm::OnSelectMatchType - not a type choice: \"%.32s\"", text.data());
        return;
    }
    const AutomatchTypeInfo* row = GetAutomatchTypeRow(item);
    const size_t members = PartyMemberCount();
    // A refused choice selects the current type again instead of returning, because the movie
    // already shows the player's pick and SelectGameType moves the drop-down back. For example,
    // three members choosing a row with a party size of 2 get the old item back.
    const int32_t chosen =
        row != nullptr && members <= static_cast<size_t>(row->partySize) ? item : m_typeIndex;
    SelectGameType(chosen);
}

void MatchMakingForm::OnClickCloseInfo(const char* /*args*/)
{
    PlayFrontEndSound(kClickSound);
    Send("Receive_SetMatchMakingInfoVisible", {GFxValue::MakeBool(false)});
}

void MatchMakingForm::OnClickMapPreferences(const char* /*args*/)
{
    auto* maps = dynamic_cast<MapPreferencesPanel*>(FindChildForm(kMapPreferences));
    if (maps == nullptr || maps->IsClipVisible())
    {
        return;
    }
    maps->ShowForMatchType(static_cast<uint32_t>(GetTypeRow().typeID));
    PlayFrontEndSound(kClickSound);
}

// ---- Operations -----------------------------------------------------------------------------

void MatchMakingForm::Update()
{
    // The controls are worked out afresh from the quick match and the match on each pass, so the
    // event handlers need not keep them in step. The results depend on m_matchFound and m_restart
    // as the handlers last left them.
    Net::QuickMatchInterface* quickMatch = GetQuickMatchInterface();
    const bool searching = quickMatch != nullptr && quickMatch->IsPolling();
    const bool leader = quickMatch != nullptr && quickMatch->IsPartyLeader();
    const bool canStart = CanStartSearch();
    // While searching, the button means cancel and needs IsOnlineReady; otherwise it means start
    // and needs CanStartSearch. A start requires an idle match, which a running search may no
    // longer have, so one test could not serve both.
    bool enabled = searching ? IsOnlineReady() : canStart;
    const uint32_t buttonText = searching ? kCancelSearchText : kStartSearchText;
    if (m_matchFound)
    {
        enabled = false;
    }
    bool mapPreferences = !searching && canStart && !m_matchFound;
    // The restart asked for after a player left waits here until the button would be enabled. The
    // map button is hidden by hand because `searching` was read before StartSearch; the other
    // controls catch up on the next pass.
    if (enabled && m_restart)
    {
        StartSearch();
        m_restart = false;
        mapPreferences = false;
    }
    const std::u16string text = LocalisedText(buttonText);
    Send("Receive_ShowSearchingAnimation", {GFxValue::MakeBool(searching)});
    InvokeSetStartButtonText(text);
    InvokeSetStartButtonEnabled(enabled);
    Send("Receive_SetMapPreferencesButtonVisible", {GFxValue::MakeBool(mapPreferences)});
    // The first argument is the drop-down's number, the same 0 that OnSelectMatchType expects.
    // Only the party leader can change the type, and not during a search; members follow the type
    // he sends.
    Send("Receive_SetDropDownEnabled",
         {GFxValue::MakeNumber(0), GFxValue::MakeBool(leader && !searching)});

    if (m_arbitrator != nullptr)
    {
        m_arbitrator->Update();
    }
    PartyProgressionHelper::PartyProgresser& progresser =
        PartyProgressionHelper::PartyProgresser::Instance();
    if (progresser.HasPendingStep())
    {
        progresser.ActOnPendingStep();
    }
    progresser.UpdateCountdown(Plat::Time::GetClock().CalendarSeconds());
}

void MatchMakingForm::InvokeSetStartButtonText(const std::u16string& text)
{
    Send("Receive_SetStartButtonText", {GFxValue::MakeStringW(text.c_str())});
}

void MatchMakingForm::InvokeSetStartButtonEnabled(bool enabled)
{
    Send("Receive_SetStartButtonEnabled", {GFxValue::MakeBool(enabled)});
}

void MatchMakingForm::UpdateOptionsPanelWinCondition()
{
    if (auto* options = dynamic_cast<GameOptionsPanel*>(FindChildForm(kOptionsPanel)))
    {
        options->SetWinConditionAndRefresh(GetTypeRow().victoryCondition);
    }
}

// Clicks, the host's messages, party fitting and the opening of the screen all change the type
// here, so the profile, progresser, arbitrator, options panel and party stay in agreement. An
// index outside the table changes nothing.
void MatchMakingForm::SelectGameType(int32_t typeIndex)
{
    const AutomatchTypeInfo* row = GetAutomatchTypeRow(typeIndex);
    if (row == nullptr)
    {
        dbTracef("MatchMakingForm::SelectGameType - no type %d, the type stays",
                 static_cast<int>(typeIndex));
        return;
    }
    // Sent even when the type is unchanged, since that is how a refused choice in the movie is put
    // back. The comparison that follows then spares the profile write, the publishing and the
    // party message.
    FEHelper::SetDropDownSelection(m_screen.GetMovie(), 0, typeIndex);
    if (typeIndex == m_typeIndex)
    {
        return;
    }
    // Must be set before the calls below: the options panel's win condition is read through
    // GetTypeRow, which uses this index.
    m_typeIndex = typeIndex;
    SetLastMatchMakingType(typeIndex);
    // The screen opens on this type again after the party's next game.
    PartyProgressionHelper::PartyProgresser::Instance().SetInitValue(
        static_cast<uint32_t>(typeIndex));
    if (m_arbitrator != nullptr)
    {
        m_arbitrator->SetDuration(row->countdownSeconds);
    }
    SetMaxFrameTime(row->maxPlayers);
    UpdateOptionsPanelWinCondition();
    SendMatchType(typeIndex);
}

// Picks the smallest party size that still holds everyone and leaves a type that already fits
// alone. It does not go back to a smaller type when the party shrinks. If no row is large enough,
// the selection stays.
void MatchMakingForm::FitGameTypeToParty()
{
    const size_t members = PartyMemberCount();
    if (static_cast<size_t>(GetTypeRow().partySize) >= members)
    {
        return;
    }
    int32_t chosen = -1;
    for (size_t i = 0; i < kAutomatchTypes.size(); ++i)
    {
        const int32_t size = kAutomatchTypes[i].partySize;
        // With rows of party sizes 1, 2, 4 and 4, say, and three members, row 2 is taken first and
        // row 3 then replaces it, because the comparison lets a later row of equal size win.
        if (static_cast<size_t>(size) >= members &&
            (chosen < 0 || size <= kAutomatchTypes[static_cast<size_t>(chosen)].partySize))
        {
            chosen = static_cast<int32_t>(i);
        }
    }
    if (chosen < 0)
    {
        dbTracef("MatchMakingForm::FitGameTypeToParty - no type for a party of %zu, the type stays",
                 members);
        return;
    }
    PopulateGameTypeList();
    SelectGameType(chosen);
}

void MatchMakingForm::PopulateGameTypeList()
{
    // The list starts with the drop-down's number and its title; the names follow in table order.
    // That order makes the item number in OnSelectMatchType usable as a row index, so rows must
    // not be skipped or sorted here.
    std::vector<GFxStoredValue> names{GFxStoredValue::Number(0),
                                      GFxStoredValue::StringW(LocalisedText(kGameTypeTitle))};
    for (const AutomatchTypeInfo& row : kAutomatchTypes)
    {
        names.push_back(GFxStoredValue::StringW(LocalisedText(row.nameText)));
    }
    FEHelpers::SendValues(m_screen.GetMovie(), "Receive_PopulateDropDownList", names);
}

int32_t MatchMakingForm::GetLastMatchMakingType()
{
    PlayerProfile* profile = PlayerProfileMan::Current();
    if (profile == nullptr)
    {
        return 0;
    }
    double stored = kDefaultTypeIndex;
    // Written as !(stored >= 0.0) so that a NaN is refused too. The range is tested before the
    // cast, since converting a double that does not fit an int32_t is undefined. A fraction is cut
    // off: 2.7 gives row 2.
    if (!profile->ReadSettingNumber(kProfileTable, kLastTypeSetting, stored) || !(stored >= 0.0) ||
        stored >= static_cast<double>(kAutomatchTypes.size()))
    {
        return kDefaultTypeIndex;
    }
    return static_cast<int32_t>(stored);
}

void MatchMakingForm::SetLastMatchMakingType(int32_t type)
{
    PlayerProfile* profile = PlayerProfileMan::Current();
    if (profile != nullptr && IsAutomatchTypeIndex(type))
    {
        profile->SetSettingInt(kProfileTable, kLastTypeSetting, type);
    }
}

// Before the first selection m_typeIndex is -1 and the default row stands in, so callers get a
// usable reference without a null test. The reference points into the static table and does not go
// stale when the type changes.
const AutomatchTypeInfo& MatchMakingForm::GetTypeRow() const
{
    const AutomatchTypeInfo* row = GetAutomatchTypeRow(m_typeIndex);
    return row != nullptr ? *row : kAutomatchTypes[static_cast<size_t>(kDefaultTypeIndex)];
}

void MatchMakingForm::StartSearch()
{
    // A search that runs starts over (the quick match ends the old one first).
    Net::QuickMatchInterface* quickMatch = GetQuickMatchInterface();
    // m_interactive is false during Initialize and while the leave question is open, so neither a
    // countdown nor a restart can begin a search then.
    if (!m_interactive || quickMatch == nullptr)
    {
        dbTracef("MatchMakingForm::StartSearch - not now");
        return;
    }
    std::vector<Net::QuickMatchMap> maps;
    GetSearchMapList(maps);
    // The searching party's players by name; alone, the local player.
    std::vector<std::u16string> players;
    std::vector<Net::PartyMemberInfo> members;
    Net::PartyInterface* parties = GetPartyInterface();
    if (parties != nullptr && parties->GetMembers(kParty, members))
    {
        for (const Net::PartyMemberInfo& member : members)
        {
            players.push_back(member.name);
        }
    }
    Net::ProfileInfo profile;
    // Also covers a party whose member list could be read but was empty.
    if (players.empty() && GetLocalProfile(profile))
    {
        players.push_back(profile.name);
    }
    const AutomatchTypeInfo& row = GetTypeRow();
    quickMatch->StartPolling(static_cast<uint32_t>(row.typeID),
                             static_cast<uint32_t>(row.maxPlayers), maps, players);
}

void MatchMakingForm::StopSearch()
{
    if (Net::QuickMatchInterface* quickMatch = GetQuickMatchInterface())
    {
        quickMatch->StopPolling();
    }
}

// Only the host's type goes out. The check sits here rather than at the callers, so SelectGameType
// can call this on every machine.
void MatchMakingForm::SendMatchType(int32_t typeIndex)
{
    Net::PartyInterface* parties = GetPartyInterface();
    if (parties == nullptr || !parties->IsHost(kParty) || !IsAutomatchTypeIndex(typeIndex))
    {
        return;
    }
    MatchMakingMessage message;
    message.WriteModeSelection(static_cast<uint32_t>(typeIndex));
    parties->SendPartyData(kParty, message.GetBody());
}

// The counterpart of SendMatchType, for everyone but the host, who would otherwise be asking
// himself. It lets a member who opens the screen late catch up with a type chosen earlier.
void MatchMakingForm::RequestMatchType()
{
    Net::PartyInterface* parties = GetPartyInterface();
    Net::ProfileInfo profile;
    if (parties == nullptr || parties->IsHost(kParty) || !GetLocalProfile(profile))
    {
        return;
    }
    MatchMakingMessage message;
    message.WriteRequestModeSelection(profile.userID);
    parties->SendPartyData(kParty, message.GetBody());
}

void MatchMakingForm::ShowHeroSelect(CloseDelegate close)
{
    auto* heroes = dynamic_cast<HeroSelectPanel*>(FindChildForm(kHeroSelection));
    if (heroes == nullptr)
    {
        dbTracef("MatchMakingForm::ShowHeroSelect - falied to get HeroSelectPanel.");
        return;
    }
    if (ChatChannelsPanel* chat = FEHelper::GetLobbyChatPanel())
    {
        // Keeps the chat from holding the focus while the hero panel is in use; OnHeroChosen hands
        // the focus back.
        chat->SetFocusWanted(false);
    }
    Net::PartyInfo info;
    Net::PartyInterface* parties = GetPartyInterface();
    if (parties == nullptr || !parties->GetPartyInfo(kParty, info))
    {
        dbTracef("MatchMakingForm::ShowHeroSelect - falied to get partyInfo.");
        return;
    }
    Net::ProfileInfo profile;
    if (!GetLocalProfile(profile))
    {
        dbTracef("MatchMakingForm::ShowHeroSelect - falied to get localUserInfo.");
        return;
    }
    // Stays 0 when no slot carries the local user's ID. OnHeroChosen checks the slot's owner
    // again, so a result for someone else's slot is not published.
    int32_t slot = 0;
    const std::vector<Net::SlotInfo>& slots = info.advertisement.slots;
    for (size_t i = 0; i < slots.size(); ++i)
    {
        if (slots[i].userID == profile.userID)
        {
            slot = static_cast<int32_t>(i);
            break;
        }
    }
    heroes->ShowForSlot(slot, PreselectedRace(), false, close);
}

// Serves both as the hero panel's result delegate and as a direct call from OnChildAdded for a
// remembered choice. It passes the choice on to the party record, the match slot and the profile.
void MatchMakingForm::OnHeroChosen(int32_t slot, int32_t race, int32_t hero, int32_t chapter)
{
    if (ChatChannelsPanel* chat = FEHelper::GetLobbyChatPanel())
    {
        chat->SetFocusWanted(true);
    }
    Net::PartyInterface* parties = GetPartyInterface();
    Net::PartyInfo info;
    Net::ProfileInfo profile;
    // The slot is checked against the party as it is now, because the party may have changed while
    // the panel was open. Race and hero are range-tested before they are narrowed to eight bits,
    // and kNoRace itself is accepted for both.
    if (slot < 0 || race < 0 || race > Net::kNoRace || hero < 0 || hero > Net::kNoRace ||
        parties == nullptr || !parties->GetPartyInfo(kParty, info) || !GetLocalProfile(profile) ||
        static_cast<size_t>(slot) >= info.advertisement.slots.size() ||
        info.advertisement.slots[static_cast<size_t>(slot)].userID != profile.userID)
    {
        return;
    }
    const auto raceID = static_cast<uint8_t>(race);
    const auto heroIndex = static_cast<uint8_t>(hero);
    m_localMetadata.raceID = raceID;
    m_localMetadata.heroIndex = heroIndex;
    m_localMetadata.rankValue = RankValueOf(raceID);
    PublishSearchInfo();
    // Does nothing outside a connected match, so during the search the choice lives only in the
    // party record. SetMatchFound copies it into the match slot later.
    PublishLocalSlot(profile.userID, heroIndex, raceID, chapter);
    MatchSetupHelpers::SaveLastUsedRaceID(raceID);
}

// Sends the whole metadata record to the party, so a change to one field sends the others again.
// The host may write his slot directly, while a member has to ask for the change with RequestSlot.
void MatchMakingForm::PublishSearchInfo()
{
    Net::PartyInterface* parties = GetPartyInterface();
    Net::ProfileInfo profile;
    if (parties == nullptr || !parties->IsConnected(kParty) || !GetLocalProfile(profile))
    {
        return;
    }
    const std::string bytes = m_localMetadata.ToBytes();
    const int32_t slot = Net::FindLocalUserPartySlot(kParty);
    if (parties->IsHost(kParty))
    {
        Net::PartyInfo info;
        if (slot >= 0 && parties->GetPartyInfo(kParty, info) &&
            static_cast<size_t>(slot) < info.advertisement.slots.size())
        {
            const Net::SlotInfo& held = info.advertisement.slots[static_cast<size_t>(slot)];
            // Status and team are passed back as just read, so that only the metadata changes. The
            // host's update is dropped if his slot cannot be read.
            parties->SetSlotStatus(kParty, slot, held.status, held.teamID, &bytes);
        }
        return;
    }
    Net::PartyInfo info;
    // Stays 255 when the member's own slot cannot be read; the request is sent all the same.
    uint8_t team = 255;
    if (slot >= 0 && parties->GetPartyInfo(kParty, info) &&
        static_cast<size_t>(slot) < info.advertisement.slots.size())
    {
        team = info.advertisement.slots[static_cast<size_t>(slot)].teamID;
    }
    parties->RequestSlot(kParty, profile.userID, slot, team, bytes);
}

void MatchMakingForm::SetMaxFrameTime(int32_t maxPlayers)
{
    const float seconds = GetMaxFrameTimeFromProfile(maxPlayers);
    // Converts seconds to whole milliseconds, cutting the fraction: 0.0334 s gives 33. The clamp
    // must come before the cast, since a float outside the uint16_t range makes the conversion
    // undefined; 70 s would be 70000 and becomes 65535.
    const float milliseconds = std::clamp(std::trunc(seconds * 1000.0f), 0.0f, 65535.0f);
    const auto frameMS = static_cast<uint16_t>(milliseconds);
    // In a found match the time goes to the match alone; before that it becomes part of the party
    // metadata. Callers must therefore have m_matchFound up to date.
    if (m_matchFound)
    {
        if (Net::MatchInterface* match = GetMatchInterface())
        {
            match->ReportTimePerFrame(frameMS);
        }
        return;
    }
    m_localMetadata.maxFrameTimeMS = frameMS;
    PublishSearchInfo();
}

void MatchMakingForm::OnPartyCountdown(int32_t seconds)
{
    dbTracef("MatchMakingForm::OnPartyCountdown - val[%d]", static_cast<int>(seconds));
    std::u16string text;
    if (!FormatPartyCountdown(seconds, text))
    {
        return;
    }
    if (ChatChannelsPanel* chat = FEHelper::GetLobbyChatPanel())
    {
        chat->BroadcastSystemText(text);
    }
}

void MatchMakingForm::OnCountdownFinished()
{
    if (ChatChannelsPanel* chat = FEHelper::GetLobbyChatPanel())
    {
        chat->BroadcastSystemText(LocalisedText(kCountdownOverText));
    }
    PartyProgressionHelper::PartyProgresser::Instance().Reset();
    Net::QuickMatchInterface* quickMatch = GetQuickMatchInterface();
    // A search may have been started by hand during the countdown, and StartSearch would throw it
    // away and begin again.
    if (quickMatch == nullptr || !quickMatch->IsPolling())
    {
        StartSearch();
    }
}

// The way out for a confirmed back click, a lone player and a removal from the party. The search
// stops and the progresser is reset before the party is left, so no countdown hook starts a new
// search on the way to the menu.
void MatchMakingForm::Leave()
{
    if (Net::QuickMatchInterface* quickMatch = GetQuickMatchInterface(); quickMatch != nullptr)
    {
        if (quickMatch->IsPolling())
        {
            quickMatch->StopPolling();
        }
    }
    PartyProgressionHelper::PartyProgresser::Instance().Reset();
    if (Net::PartyInterface* parties = GetPartyInterface())
    {
        parties->LeaveParty(kParty);
    }
    // Badges still asked of a found match's players will not be wanted any more.
    if (TeamColourManager* colours = TeamColourManager::Instance())
    {
        colours->ClearPendingBadges();
    }
    Net::QuickMatchInterface* quickMatch = GetQuickMatchInterface();
    FEMessageBoxManager* boxes = FEMessageBoxManager::GetFrontEndMessageBoxManager();
    if (quickMatch != nullptr && quickMatch->IsHosting() && boxes != nullptr)
    {
        // The quick match's host job ends first; then the main menu.
        boxes->CreateMessageBox(
            Localizer::GetString(kHostingWaitTitle), Localizer::GetString(kHostingWaitText), 0, 0,
            MessageBoxManager::ResultDelegate(),
            std::make_unique<BusyStateWatcher>([] { FEHelper::GoToScreen(kMainMenu); }));
        return;
    }
    FEHelper::GoToScreen(kMainMenu);
}

void MatchMakingForm::OpenInitialHeroSelect()
{
    // Closing this first selection leads to leaving the party, because the player has no
    // remembered choice to fall back on. OpenHeroSelectFromParty passes an empty delegate instead,
    // so closing there has no such effect.
    ShowHeroSelect(fastdelegate::MakeDelegate(this, &MatchMakingForm::LeavePartyFromHeroSelect));
}

void MatchMakingForm::LeavePartyFromHeroSelect(int32_t /*slot*/)
{
    LeavePartyWithConfirmation(*this);
}

void MatchMakingForm::OnLeaveAnswer(int32_t boxId, int32_t answer)
{
    m_boxes.erase(std::remove(m_boxes.begin(), m_boxes.end(), boxId), m_boxes.end());
    // Any answer other than kStayAnswer leaves the party. Staying has to restore m_interactive,
    // which OnClickBack cleared; otherwise the form would go on ignoring input.
    if (answer == kStayAnswer)
    {
        m_interactive = true;
        return;
    }
    Leave();
}

void MatchMakingForm::CloseBoxes()
{
    FEMessageBoxManager* boxes = FEMessageBoxManager::GetFrontEndMessageBoxManager();
    for (const int32_t box : m_boxes)
    {
        // A box may have gone in the meantime without its ID being dropped, so each one is looked
        // up before it is closed.
        if (boxes != nullptr && boxes->FindBox(box) != nullptr)
        {
            boxes->DeactivateMessageBox(box);
        }
    }
    m_boxes.clear();
}

// Stricter than IsOnlineReady about the match, which has to exist and be idle. It does not ask
// whether the quick match is still hosting.
bool MatchMakingForm::CanStartSearch() const
{
    const Net::QuickMatchInterface* quickMatch = GetQuickMatchInterface();
    const Net::MatchInterface* match = GetMatchInterface();
    return match != nullptr && match->IsIdle() && quickMatch != nullptr &&
           quickMatch->IsPartyLeader();
}

void MatchMakingForm::SendSearchStatus(int32_t found, int32_t candidates, int32_t inMatch,
                                       int32_t wanted)
{
    // The named array keeps the strings alive for the whole call, since the values below are made
    // from pointers into them.
    const std::array<std::u16string, 3> texts =
        BaseForm::MakeSearchStatus(found, candidates, inMatch, wanted);
    Send("Receive_UpdateSearchStatus",
         {GFxValue::MakeStringW(texts[0].c_str()), GFxValue::MakeStringW(texts[1].c_str()),
          GFxValue::MakeStringW(texts[2].c_str())});
}

void MatchMakingForm::Send(const char* function, std::initializer_list<GFxValue> args)
{
    SFCallInvoke(m_screen.GetMovie(), function, args);
}

void MatchMakingForm::OnStartRecord(const SetupMessage::StartRecord& record)
{
    if (!StartGameFromSetup(record))
    {
        dbTracef("MatchMakingForm - the match did not start");
    }
}

void MatchMakingForm::OnArbitratorCountdown(
    const MatchSetupHelpers::SetupArbitrator::CountdownState& state)
{
    LocString text;
    FEHelper::FormatCountdownText(state, text);
    Send("Receive_SetCountdownMessage",
         {GFxValue::MakeStringW(text.GetText().c_str()), GFxValue::MakeBool(!state.stopFlag)});
    FEHelper::AnnounceCountdown(state);
}

void MatchMakingForm::PublishMatchOptions()
{
    Net::MatchInterface* match = GetMatchInterface();
    const int32_t winCondition = GetTypeRow().victoryCondition;
    // Both limits are inclusive. A win condition outside them, or no match, leaves the options the
    // match already has.
    if (match == nullptr || winCondition < GameOptionsPanel::kVictorySoloFreeForAll ||
        winCondition > GameOptionsPanel::kDefaultVictoryCondition)
    {
        dbTracef("MatchMakingForm::PublishMatchOptions - no options for win condition %d",
                 static_cast<int>(winCondition));
        return;
    }
    // The type's win condition, its tickets from the multiplayer tuning and the other options
    // at their defaults.
    GameOptionsRecord options = DefaultMatchOptions(winCondition);
    for (std::pair<uint32_t, int32_t>& option : options.options)
    {
        if (option.first == kOptionTickets)
        {
            option.second = GetDefaultTickets(winCondition);
        }
    }
    match->SetOptions(options.ToText());
}

// Runs when the quick match reports that this machine is the host. With fewer than eight slots, or
// without a mod setup, the slots are not opened, but the options and the new layout are still
// applied. RelayoutSlots comes last so that it works on the opened slots.
void MatchMakingForm::PrepareHostedMatch()
{
    Net::MatchInterface* match = GetMatchInterface();
    Net::MatchInfo info;
    if (match == nullptr || !match->CopyMatchInfo(info))
    {
        return;
    }
    // The first eight slots become open player slots, four a team, random race and hero.
    if (ModSetup::Instance() != nullptr && info.slots.size() >= static_cast<size_t>(kHostedSlots))
    {
        for (int32_t slot = 0; slot < kHostedSlots; ++slot)
        {
            // The integer division gives the team: slots 0 to 3 fall to team 0 and slots 4 to 7 to
            // team 1.
            match->SetSlot(slot, Net::kSlotPlayer, static_cast<uint8_t>(slot / kHostedTeamSize),
                           Net::kRandomRace, Net::kRandomRace, 0, nullptr, false, false);
        }
    }
    PublishMatchOptions();
    RelayoutSlots(GetTypeRow().maxPlayers, 0);
}

// ---- Free helpers ---------------------------------------------------------------------------

bool IsOnlineReady()
{
    // The test for cancelling a search. Unlike CanStartSearch it accepts a missing or busy match
    // and refuses only one that is disconnecting, but it also requires that the quick match is not
    // hosting.
    const Net::QuickMatchInterface* quickMatch = GetQuickMatchInterface();
    const Net::MatchInterface* match = GetMatchInterface();
    return quickMatch != nullptr && quickMatch->IsPartyLeader() && !quickMatch->IsHosting() &&
           (match == nullptr || !match->IsDisconnecting());
}

// Copies a party choice into the user's slot of the current match, keeping the slot's team.
// Without a connection, or if the user is not in the match or has no slot there, it does nothing,
// so callers need not check first.
void PublishLocalSlot(uint64_t userID, uint8_t hero, uint8_t race, int32_t chapter)
{
    Net::MatchInterface* match = GetMatchInterface();
    Net::MatchPlayerInfo player;
    if (match == nullptr || !match->IsConnected() || !match->GetPlayer(userID, player))
    {
        return;
    }
    // The slot pointer found below points into this copy, so the copy has to stay in scope until
    // the last use of the pointer.
    Net::MatchInfo info;
    const Net::MatchSlotInfo* slot = nullptr;
    if (match->CopyMatchInfo(info))
    {
        for (const Net::MatchSlotInfo& candidate : info.slots)
        {
            if (candidate.userID == userID)
            {
                slot = &candidate;
            }
        }
    }
    if (slot == nullptr)
    {
        return;
    }
    std::vector<uint8_t> metaData;
    if (!MatchSetupHelpers::BuildSlotMetaData({&metaData, race, slot->status, chapter}))
    {
        dbTracef("MatchMakingForm - no race to draw for the party choice, the slot stays");
        return;
    }
    // The host writes the slot himself and passes its status and raceStat1 back unchanged. A
    // client can only request the change, and then marks the user ready.
    if (match->IsHost())
    {
        match->SetSlot(slot->slotIndex, slot->status, slot->teamID, hero, race, slot->raceStat1,
                       &metaData, false, false);
        return;
    }
    match->RequestSlot(userID, slot->slotIndex, slot->teamID, hero, race, metaData);
    match->SetPlayerReady(userID, true);
}

void LeavePartyWithConfirmation(MatchMakingForm& form)
{
    FEMessageBoxManager* boxes = FEMessageBoxManager::GetFrontEndMessageBoxManager();
    // Asks only when there are others to leave behind. A lone player leaves at once, as does
    // everyone when no box manager exists, since there would be no answer to wait for. The box is
    // kept so that CloseBoxes can remove it before its delegate outlives the form.
    if (PartyMemberCount() > 1 && boxes != nullptr)
    {
        form.KeepBox(boxes->CreateMessageBox(
            Localizer::GetString(MatchMakingForm::kLeavePartyTitle),
            Localizer::GetString(MatchMakingForm::kLeavePartyText), 1, 2,
            fastdelegate::MakeDelegate(&form, &MatchMakingForm::OnLeaveAnswer), nullptr));
        return;
    }
    form.Leave();
}

bool FormatPartyCountdown(int32_t seconds, std::u16string& out)
{
    // Limits the chat lines to every fifth second and then each of the last five: 15, 10, 5, 4, 3,
    // 2, 1 and 0 are announced, while 7 leaves a remainder of 2 and is skipped. The output text is
    // untouched when the result is false.
    if (seconds > 5 && seconds % 5 != 0)
    {
        return false;
    }
    // Zero has a text of its own without a number, the same one OnClickStart sends when a click
    // ends the countdown early.
    if (seconds == 0)
    {
        out = LocalisedText(MatchMakingForm::kCountdownZeroText);
        return true;
    }
    LocString text;
    Localizer::FormatText(text, MatchMakingForm::kCountdownText, seconds);
    out = text.GetText();
    return true;
}

void OpenHeroSelectFromParty(MatchMakingForm& form)
{
    form.ShowHeroSelect(MatchMakingForm::CloseDelegate());
}
