/*
 * Watches a join from start to end. Poll starts it once and then only checks the clock, while the
 * four event handlers compare incoming answers with m_groupId and m_groupType. Whatever settles
 * the join moves the front end or shows a box first and sets m_done last. The next Poll then
 * returns kClose, and handlers that find m_done set ignore their event, so the first deciding
 * answer wins. Screens, boxes and clean-up all go through m_services.
 */
#include "game/game/src/app/monitors/invitationwatcher.h"

#include <string>
#include <utility>

#include "engine/debug/trace.h"
#include "engine/localizer/localizer.h"
#include "game/game/src/frontend/scaleformfrontend/forms/gamelistform.h"
#include "shared/network/core/advertisementevents.h"
#include "shared/network/core/chatevents.h"
#include "shared/network/core/invitationevents.h"
#include "shared/network/internal/interfaces/party/partyevents.h"

// m_startMs reads the clock through m_services, so m_services must stay declared before it in the
// class: members are initialised in declaration order. This start time counts only for a watcher
// without startJoin, as the first Poll sets it again otherwise.
InvitationWatcher::InvitationWatcher(uint64_t groupId, int32_t groupType,
                                     std::function<void()> startJoin)
    : m_services(MonitorServices::Instance()),
      m_groupId(groupId),
      m_groupType(groupType),
      m_startJoin(std::move(startJoin)),
      m_startMs(m_services.NowMilliseconds())
{
    dbTracef("InvitationWatcher created. groupID[%lld], groupType[%d]",
             static_cast<long long>(m_groupId), m_groupType);
}

InvitationWatcher::~InvitationWatcher()
{
    dbTracef("InvitationWatcher deleted. groupID[%lld], groupType[%d], m_done[%d]",
             static_cast<long long>(m_groupId), m_groupType, m_done ? 1 : 0);
}

int32_t InvitationWatcher::Poll(int32_t)
{
    if (m_done)
    {
        return kClose;
    }
    if (m_startJoin)
    {
        // Taken out first: the join's answer may come at once and end the watch.
        std::function<void()> join = std::move(m_startJoin);
        // A moved-from std::function is left in an unspecified state. Setting it to null makes
        // sure the next Poll goes on to the time check and does not start the join twice.
        m_startJoin = nullptr;
        // The limit runs from the start of the join, so time the box spent open before its first
        // poll is not counted.
        m_startMs = m_services.NowMilliseconds();
        join();
        // An answer given inside join() has already set m_done through a handler, so the box can
        // close in this same poll.
        return m_done ? kClose : kKeepWaiting;
    }
    // The limit itself still waits: 60000 ms elapsed keeps the box, 60001 ms gives up.
    if (m_services.NowMilliseconds() - m_startMs > kJoinTimeoutMs)
    {
        dbTracef("InvitationWatcher::Poll - no join answer in time, go to MainMenuForm.");
        CleanUp();
        OnJoiningFailed();
        ErrorBox(Net::JoinEvent::R_HostResponseTimeout);
        m_done = true;
        return kClose;
    }
    return kKeepWaiting;
}

// Used where both the campaign and the bastion must go. Paths that still need one of them, such as
// a joined campaign match, call the single services instead.
void InvitationWatcher::CleanUp()
{
    m_services.DestroyCampaign();
    m_services.DeactivateBastion();
}

void InvitationWatcher::ErrorBox(int32_t resultCode)
{
    LocString text;
    BuildJoinFailureText(resultCode, {}, text);
    m_services.ShowSimpleMessageBoxText(kErrorTitle, text);
}

// Callers set m_done right after this returns, so the box may be deleted before the load ends.
void InvitationWatcher::EnterSurvival()
{
    // The callback may come after the watcher is gone: it keeps only the services.
    MonitorServices* services = &m_services;
    m_services.RequestBastionReadyCallback(
        [services](bool loaded)
        {
            if (loaded)
            {
                services->StoreSurvivalRating();
            }
            // Runs for a failed load too: only the storing of the rating depends on `loaded`.
            services->OpenScreenAsJoiner(kSurvivalScreen, kMainMenuScreen);
        });
}

// Settles a match invitation. The order of the tests matters: failure first, then campaign, which
// skips the scenario check, then the unknown scenario, and last the choice between survival and
// game setup.
void InvitationWatcher::OnAdvertisementEvent(const Net::AdvertisementEvent& event)
{
    if (m_done || m_groupType != kGroupMatch || event.kindType != kAdvertisementJoin)
    {
        return;
    }
    const auto* join = Net::EventAs<Net::JoinEvent>(event);
    if (join == nullptr || join->advertisement.matchID != m_groupId)
    {
        return;
    }
    if (event.succeeded == 0)
    {
        // The wait goes on without restarting the clock, so the time limit still counts from the
        // start of the join.
        if (join->result == kJoinInProgress)
        {
            return;
        }
        dbTracef(
            "InvitationWatcher::OnAdvertisementEvent - AET_Join failed, result[%d], go to "
            "MainMenuForm.",
            join->result);
        CleanUp();
        OnJoiningFailed();
        ErrorBox(join->result);
        m_done = true;
        return;
    }
    const int32_t kind = join->advertisement.matchType;
    if (kind == kMatchCampaign)
    {
        dbTracef(
            "InvitationWatcher::OnAdvertisementEvent - AET_Join, go to "
            "CampaignSaveGameSelectionForm.");
        // No DestroyCampaign on this path, unlike the other outcomes of a match join: a campaign
        // that exists is kept for the screen opened next.
        RestoreFrontEndScreens();
        m_services.TransitionToScreen(kCampaignScreen, nullptr);
        m_done = true;
        return;
    }
    if (!m_services.IsJoinedScenarioKnown())
    {
        dbTracef(
            "InvitationWatcher::OnAdvertisementEvent - AET_Join, invalid scenario - go to "
            "MainMenuForm.");
        m_services.DestroyCampaign();
        // The join itself succeeded here, so the match has to be left as well, which a failed join
        // does not need.
        m_services.StartMatchDisconnect();
        OnJoiningFailed();
        m_services.ShowSimpleMessageBox(kInvalidScenarioTitle, kInvalidScenarioText);
        m_done = true;
        return;
    }
    RestoreFrontEndScreens();
    m_services.DestroyCampaign();
    if (kind == kMatchSurvival)
    {
        dbTracef(
            "InvitationWatcher::OnAdvertisementEvent - AET_Join, go to BastionMatchMakingForm.");
        EnterSurvival();
    }
    else
    {
        dbTracef("InvitationWatcher::OnAdvertisementEvent - AET_Join, go to GameSetupForm.");
        // Only this branch deactivates the bastion, since the survival branch has just asked for
        // it to be loaded.
        m_services.DeactivateBastion();
        m_services.OpenScreenAsJoiner(kGameSetupScreen, kMainMenuScreen);
    }
    m_done = true;
}

void InvitationWatcher::OnPartyEvent(const Net::PartyEvent& event)
{
    if (m_done || m_groupType != kGroupParty || event.kindType != kPartyJoin)
    {
        return;
    }
    const auto* join = Net::EventAs<Net::JoinPartyEvent>(event);
    if (join == nullptr || join->partyID != m_groupId)
    {
        return;
    }
    // Tested before CleanUp, so a join still under way loses neither its campaign nor its bastion.
    if (event.succeeded == 0 && join->joinResult == kJoinInProgress)
    {
        return;
    }
    // Shared by success and failure. It must come before EnterSurvival, or the deactivation would
    // follow the new request for the bastion.
    CleanUp();
    if (event.succeeded != 0)
    {
        RestoreFrontEndScreens();
        if (join->advertisement.isBastion)
        {
            dbTracef(
                "InvitationWatcher::OnPartyEvent - PET_JoinParty, go to BastionMatchMakingForm");
            EnterSurvival();
        }
        else
        {
            dbTracef("InvitationWatcher::OnPartyEvent - PET_JoinParty, go to MatchMakingForm");
            m_services.DeactivateBastion();
            m_services.TransitionToScreen(kMatchMakingScreen, nullptr);
        }
        m_done = true;
        return;
    }
    dbTracef(
        "InvitationWatcher::OnPartyEvent - PET_JoinParty failed, result[%d], go to "
        "MainMenuForm",
        join->joinResult);
    OnJoiningFailed();
    ErrorBox(join->joinResult);
    m_done = true;
}

// Serves all three group types, as it compares the invitation's type with m_groupType instead of a
// fixed constant.
void InvitationWatcher::OnInvitationEvent(const Net::InvitationEvent& event)
{
    if (m_done || event.details.group != m_groupId || event.invitationType != m_groupType)
    {
        return;
    }
    if (event.kindType == kInvitationCancelled)
    {
        dbTracef("InvitationWatcher::OnInvitationEvent - IET_CancelInvitation");
        CleanUp();
        OnJoiningFailed();
        const auto* cancel = Net::EventAs<Net::CancelInvitationEvent>(event);
        // An event that is not a CancelInvitationEvent gives three zeros, so the difference below
        // is 0 and the plain text is shown.
        const int32_t first = cancel != nullptr ? cancel->counts[0] : 0;
        const int32_t second = cancel != nullptr ? cancel->counts[1] : 0;
        const int32_t third = cancel != nullptr ? cancel->counts[2] : 0;
        // 64 bits: counts from the service cannot overflow the difference.
        if (static_cast<int64_t>(second) - first < 2)
        {
            m_services.ShowSimpleMessageBox(kCancelledTitle, kCancelledText);
        }
        else
        {
            LocString text;
            Localizer::FormatText(text, kCancelledCountsText, first, second, third);
            m_services.ShowSimpleMessageBoxText(kCancelledTitle, text);
        }
        m_done = true;
        return;
    }
    // A failed reply closes the box with no message and no change of screen. A successful one is
    // ignored, because the join's own answer decides.
    if (event.kindType == kInvitationReply && event.succeeded == 0)
    {
        dbTracef("InvitationWatcher::OnInvitationEvent - IET_ReplyToInvitation failed.");
        m_done = true;
    }
}

void InvitationWatcher::OnChatEvent(const Net::ChatEvent& event)
{
    if (m_done || m_groupType != kGroupChat || event.kindType != kChatJoinChannel)
    {
        return;
    }
    const auto* join = Net::EventAs<Net::JoinChannelEvent>(event);
    // Either id may match: the channel asked for or the channel actually joined.
    if (join == nullptr || (join->requestedID != m_groupId && join->channelID != m_groupId))
    {
        return;
    }
    dbTracef("InvitationWatcher::OnChatEvent - CET_JoinChannel : status[%d]", join->resultCode);
    if (join->resultCode == kChannelErrorStatus)
    {
        m_services.ShowSimpleMessageBox(kErrorTitle, kChannelErrorText);
    }
    // Any status ends the wait, and the current screen stays; only kChannelErrorStatus shows a
    // box.
    m_done = true;
}

void InvitationWatcher::OnJoiningFailed()
{
    std::string screen;
    if (!m_services.GetCurrentScreen(screen))
    {
        return;
    }
    if (screen == kMainMenuScreen)
    {
        dbTracef("OnJoiningFailed() already on the main menu form, no need to transition.");
        return;
    }
    // The movies are put back before the transition, so the menu does not open behind a hidden
    // form movie.
    RestoreFrontEndScreens();
    m_services.TransitionToScreen(kMainMenuScreen, nullptr);
}

void InvitationWatcher::RestoreFrontEndScreens()
{
    m_services.RestoreFrontEndMovies();
}
