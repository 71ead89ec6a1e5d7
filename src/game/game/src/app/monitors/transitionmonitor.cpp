/*
 * Holds a wait box over the menus while statistics, match, party or survival work finishes, then
 * brings up the screen the player chose. OpenTransitionWaitBox makes the box together with its
 * monitor, and from then on Poll both advances the monitor's state and says whether the box stays.
 * Answers from the online services arrive between polls through the On...Event handlers and the
 * survival callback, which check the current state and ignore what does not fit it. The base class
 * keeps the start of the current wait, so a step that waits for a new answer must call StartWait
 * first.
 */
#include "game/game/src/app/monitors/transitionmonitor.h"

#include "engine/debug/trace.h"
#include "engine/localizer/localizer.h"
#include "game/gamemod/simulation/propertybags/factionraceids.h"
#include "game/gamemodui/panels/messageboxmanager.h"
#include "shared/assist/messagebuffer.h"
#include "shared/network/core/leaderboardinterface.h"

// The monitor is made only after both checks pass. Making one has effects of its own, such as
// switching the mouse off or setting the version info, so a refused request must not reach `make`.
bool OpenTransitionWaitBox(const char* handler,
                           const std::function<std::unique_ptr<MessageBoxStateMonitor>()>& make)
{
    MessageBoxManager* boxes = MessageBoxManager::GetFrontEnd();
    if (boxes == nullptr)
    {
        dbTracef("%s - ignored. There is no front end to show a message box.", handler);
        return false;
    }
    if (boxes->HasMessageBoxes())
    {
        dbTracef("%s - ignored. There is a message box.", handler);
        return false;
    }
    MonitorServices::Instance().PlayFrontEndSound(TransitionMonitor::kSoundClick);
    const LocString wait = Localizer::GetString(TransitionMonitor::kWaitText);
    boxes->CreateMessageBox(wait, wait, 0, 0, {}, make());
    return true;
}

// ---------------------------------------------------------------------------------------------
// TransitionMonitor

TransitionMonitor::TransitionMonitor(const char* name, bool keepMouse)
    : m_services(MonitorServices::Instance()), m_name(name), m_mouseSwitchedOff(!keepMouse)
{
    // The mouse goes off in the constructor, before the first poll, so no click can reach the menu
    // behind the box in between.
    if (!keepMouse)
    {
        m_services.SetMouseInputEnabled(false);
    }
    // Gives monitors that never restart the wait a limit counted from their creation.
    StartWait();
}

TransitionMonitor::~TransitionMonitor()
{
    // Whatever state the monitor ended in, the player gets the mouse back.
    if (m_mouseSwitchedOff)
    {
        m_services.SetMouseInputEnabled(true);
    }
}

void TransitionMonitor::Trace(const char* text) const
{
    dbTracef("%s -- %s", m_name, text);
}

void TransitionMonitor::TraceState(const char* stateName) const
{
    dbTracef("%s -- m_state = %s", m_name, stateName);
}

// Meant as the return value of a Poll: the box closes and the failure box takes its place. The
// mouse is switched on here without waiting for the destructor, as the player has to answer the
// new box.
int32_t TransitionMonitor::FailureBox()
{
    m_services.ShowSimpleMessageBox(kFailureTitle, kFailureText);
    Trace("Enable mouse input.");
    m_services.SetMouseInputEnabled(true);
    return kClose;
}

void TransitionMonitor::MoveToScreen(const char* screen, const ScreenInitData* init)
{
    m_services.PlayFrontEndSound(kSoundScreenChange);
    m_services.TransitionToScreen(screen, init);
}

void TransitionMonitor::StartWait()
{
    m_waitStart = m_services.NowMilliseconds();
}

bool TransitionMonitor::WaitTimedOut() const
{
    // The limit itself still counts as waiting: 60000 ms is in time, 60001 ms is not.
    return m_services.NowMilliseconds() - m_waitStart > kAnswerTimeoutMs;
}

// Traces on each call that finds the time over, so callers move to their failure state at once and
// the line is written a single time.
bool TransitionMonitor::AnswerTimedOut() const
{
    if (!WaitTimedOut())
    {
        return false;
    }
    TraceState("Failure, no answer in time.");
    return true;
}

// ---------------------------------------------------------------------------------------------
// The simple screen monitors

ScreenTransitionMonitor::ScreenTransitionMonitor(const char* name, const char* screen,
                                                 const ScreenInitData* init, int32_t versionMode)
    : TransitionMonitor(name), m_screen(screen), m_hasInit(init != nullptr)
{
    // The data is copied because the screen is opened in a later poll, when the caller's object
    // may be gone. m_hasInit remembers whether there was any, so that null can be passed on as
    // null.
    if (init != nullptr)
    {
        m_init = *init;
    }
    TraceState("WaitForInit");
    Trace("Disable mouse input. It will be enabled when transition is complete.");
    // A negative mode (kNoVersionInfo) leaves the version info as it is.
    if (versionMode >= 0)
    {
        m_services.SetVersionInfo(versionMode);
    }
}

int32_t ScreenTransitionMonitor::Poll(int32_t)
{
    if (m_state == kWaitForInit)
    {
        // Checked anew on each poll, so the move starts on the first poll that finds the
        // statistics writer idle and CanStart true.
        if (m_services.IsStatsBusy() || !CanStart())
        {
            return kKeepWaiting;
        }
        MoveToScreen(m_screen, m_hasInit ? &m_init : nullptr);
        m_state = kWaitForTransition;
        TraceState("WaitForTransition");
        // The box stays for at least one more poll, which is the first to ask whether the
        // transition is still running.
        return kKeepWaiting;
    }
    if (m_services.IsScreenTransitionRunning())
    {
        return kKeepWaiting;
    }
    Trace("Success!");
    return kClose;
}

namespace
{
constexpr ScreenInitData kPublicList{0};
constexpr ScreenInitData kLocalNetworkList{1};
constexpr int32_t kNoVersionInfo = -1;
}  // namespace

WaitForLANMatchTransition::WaitForLANMatchTransition()
    : ScreenTransitionMonitor("WaitForLANMatchTransition", "game_list_movie", &kLocalNetworkList, 1)
{
}

WaitForPublicMatchTransition::WaitForPublicMatchTransition()
    : ScreenTransitionMonitor("WaitForPublicMatchTransition", "game_list_movie", &kPublicList, 1)
{
}

WaitForGameHistoryTransition::WaitForGameHistoryTransition()
    : ScreenTransitionMonitor("WaitForGameHistoryTransition", "gamehistory_tabs", nullptr,
                              kNoVersionInfo)
{
}

WaitForCampaignTransition::WaitForCampaignTransition()
    : ScreenTransitionMonitor("WaitForCampaignTransition", "campaign_save_game_selection_form",
                              nullptr, 0)
{
}

// Idle means no join, host or disconnect job and no connected session, so a session that is merely
// connected also holds the campaign back.
bool WaitForCampaignTransition::CanStart()
{
    return m_services.IsMatchServiceIdle();
}

// Adds a time limit to the base class's first state. The wait is counted from the monitor's
// creation, including time the statistics writer was busy, but a busy writer alone never fails it.
// Once the move has begun the limit no longer applies.
int32_t WaitForCampaignTransition::Poll(int32_t boxId)
{
    // A match service that never settles (a disconnect that never ends) fails the wait.
    if (m_state == kWaitForInit && !m_services.IsStatsBusy() && !CanStart() && WaitTimedOut())
    {
        Trace("Failure! The match service stayed busy.");
        return FailureBox();
    }
    return ScreenTransitionMonitor::Poll(boxId);
}

// ---------------------------------------------------------------------------------------------
// The army painter

WaitForArmyPainterTransition::WaitForArmyPainterTransition()
    : TransitionMonitor("WaitForArmyPainterTransition")
{
    Trace("Disable mouse input.");
}

// Needs no state: the painter is shown directly, without a screen transition to wait for, so the
// first poll with an idle statistics writer finishes the work. A missing movie closes the wait box
// without a failure box.
int32_t WaitForArmyPainterTransition::Poll(int32_t)
{
    if (m_services.IsStatsBusy())
    {
        return kKeepWaiting;
    }
    // Success plays the screen sound first; ShowArmyPainter hides the main menu and shows the
    // painter, or changes nothing when its movie is missing.
    if (m_services.ShowArmyPainter())
    {
        Trace("Success!");
        m_services.PlayFrontEndSound(kSoundScreenChange);
    }
    else
    {
        Trace("Failure!");
    }
    Trace("Enable mouse input.");
    m_services.SetMouseInputEnabled(true);
    return kClose;
}

// ---------------------------------------------------------------------------------------------
// A private match

WaitForPrivateMatchTransition::WaitForPrivateMatchTransition()
    : TransitionMonitor("WaitForPrivateMatchTransition")
{
    TraceState("WaitForInit");
    Trace("Disable mouse input. It will be enabled when transition is complete.");
    m_services.SetVersionInfo(1);
}

void WaitForPrivateMatchTransition::SetState(State state, const char* stateName)
{
    m_state = state;
    TraceState(stateName);
}

int32_t WaitForPrivateMatchTransition::Poll(int32_t)
{
    switch (m_state)
    {
        case kWaitForInit:
            if (m_services.IsStatsBusy())
            {
                return kKeepWaiting;
            }
            // Waiting first: a host that answers at once finds the monitor ready for it.
            SetState(kWaitForHostingMatch, "WaitForHostingMatch");
            // Restarts the clock, so time spent on the statistics writer does not count against
            // the host's answer.
            StartWait();
            m_services.HostGame(0);
            return kKeepWaiting;
        case kWaitForTransition:
            if (m_services.IsScreenTransitionRunning())
            {
                return kKeepWaiting;
            }
            Trace("Success!");
            return kClose;
        case kFailure:
            Trace("Failure!");
            return FailureBox();
        case kWaitForHostingMatch:
        default:
            if (AnswerTimedOut())
            {
                // The failure box follows on the next poll, through the same kFailure case that a
                // refused host takes.
                m_state = kFailure;
            }
            return kKeepWaiting;
    }
}

// Accepts the host's answer only while it is awaited. One that comes after the time limit finds
// the state at kFailure and is dropped, so the set-up screen cannot open behind the failure box.
void WaitForPrivateMatchTransition::OnAdvertisementEvent(const Net::AdvertisementEvent& event)
{
    if (event.kindType != kHostAnswer || m_state != kWaitForHostingMatch)
    {
        return;
    }
    if (!event.succeeded)
    {
        SetState(kFailure, "Failure");
        return;
    }
    m_services.OpenGameSetupAsHost("main_menu", 1);
    SetState(kWaitForTransition, "WaitForTransition");
}

// ---------------------------------------------------------------------------------------------
// Party hosts: quick matchmaking and the survival mode

PartyHostTransition::PartyHostTransition(const char* name, const char* screen, bool survival,
                                         int32_t versionMode)
    : TransitionMonitor(name), m_screen(screen), m_survival(survival)
{
    TraceState("WaitForInit");
    Trace("Disable mouse input. It will be enabled when transition is complete.");
    m_services.SetVersionInfo(versionMode);
}

int32_t PartyHostTransition::GetState() const
{
    // Phases are shared, but matchmaking has no callback phase, so its later numbers move down by
    // one: kWaitForHostingParty is phase 2 and gives 1, kFailure is phase 4 and gives 3. The
    // survival monitor returns 2 and 4.
    if (m_survival || m_phase == kWaitForInit)
    {
        return static_cast<int32_t>(m_phase);
    }
    return static_cast<int32_t>(m_phase) - 1;  // no callback state
}

std::vector<uint8_t> PartyHostTransition::MakePartyData()
{
    // The order of the writes is the layout the party members receive, so fields cannot be swapped
    // or resized on one side alone.
    MessageBuffer buffer;
    buffer.WriteUInt8(FactionRaceIds::Get(FactionRaceIds::kOrdovars));
    buffer.WriteUInt8(0);
    buffer.WriteUInt32(1);
    buffer.WriteUInt16(0);
    return buffer.GetBytes();
}

// A refusal only sets the phase; the next poll shows the failure box. That lets Start and the
// survival callback use this method without a result to pass back.
void PartyHostTransition::HostParty()
{
    if (m_services.HostParty(m_survival))
    {
        m_phase = kWaitForHostingParty;
        TraceState("WaitForHostingParty");
        StartWait();
    }
    else
    {
        m_phase = kFailure;
        TraceState("Failure, HostParty failed.");
    }
}

int32_t PartyHostTransition::Poll(int32_t)
{
    switch (m_phase)
    {
        case kWaitForInit:
            // The survival manager matters only to the survival monitor; matchmaking goes ahead
            // while it is busy.
            if (m_services.IsStatsBusy() || (m_survival && m_services.IsBastionBusy()))
            {
                return kKeepWaiting;
            }
            Start();
            return kKeepWaiting;
        case kWaitForTransition:
            if (m_services.IsScreenTransitionRunning())
            {
                return kKeepWaiting;
            }
            Trace("Success!");
            return kClose;
        case kFailure:
            Trace("Failed!");
            // Runs for both kinds of party host, whether the host was refused, answered with a
            // failure or timed out.
            m_services.DeactivateBastion();
            return FailureBox();
        case kWaitForBastionCallBack:
        case kWaitForHostingParty:
        default:
            // Serves both waits. Each begins with its own StartWait, so the survival monitor may
            // spend up to a minute on the data and up to another on hosting.
            if (AnswerTimedOut())
            {
                m_phase = kFailure;
            }
            return kKeepWaiting;
    }
}

void PartyHostTransition::OnPartyEvent(const Net::PartyEvent& event)
{
    if (event.kindType != kHostAnswer || m_phase != kWaitForHostingParty)
    {
        return;
    }
    if (!event.succeeded)
    {
        m_phase = kFailure;
        TraceState("Failure");
        return;
    }
    // Runs only after a successful host, since the data goes to the member slots of the session
    // that host created.
    m_services.SendToPartyMembers(MakePartyData());
    MoveToScreen(m_screen);
    m_phase = kWaitForTransition;
    TraceState("WaitForTransition");
}

WaitForMatchMakingTransition::WaitForMatchMakingTransition()
    : PartyHostTransition("WaitForMatchMakingTransition", "matchmaking", false, 1)
{
}

WaitForBastionTransition::WaitForBastionTransition()
    : PartyHostTransition("WaitForBastionTransition", "bastion_matchmaking", true, 2),
      m_self(std::make_shared<WaitForBastionTransition*>(this))
{
}

WaitForBastionTransition::~WaitForBastionTransition()
{
    *m_self = nullptr;
}

// The phase and the clock are set before the request, because the callback runs at once when the
// data is already loaded. OnReady would otherwise see the old phase and drop the call, and the
// party would never be hosted.
void WaitForBastionTransition::Start()
{
    m_phase = kWaitForBastionCallBack;
    TraceState("WaitForBastionCallBack");
    StartWait();
    // The callback holds the shared cell, not `this`. The destructor sets the cell to null, so a
    // late call finds null and does nothing.
    const std::shared_ptr<WaitForBastionTransition*> self = m_self;
    m_services.RequestBastionReadyCallback(
        [self](bool loaded)
        {
            if (*self != nullptr)
            {
                (*self)->OnReady(loaded);
            }
        });
}

void WaitForBastionTransition::OnReady(bool loaded)
{
    // A callback that comes after the wait timed out must not host a party behind the failure box.
    if (m_phase != kWaitForBastionCallBack)
    {
        return;
    }
    // Data that failed to load skips the rating only; the party is hosted either way.
    if (loaded)
    {
        m_services.StoreSurvivalRating();
    }
    HostParty();
}

// ---------------------------------------------------------------------------------------------
// Importing old statistics

WaitForImportingOldStats::WaitForImportingOldStats() : TransitionMonitor("WaitForImportingOldStats")
{
    dbTracef("WaitForProcessingOldStats -- m_state = WaitForInit");
    dbTracef("WaitForProcessingOldStats -- Disable mouse input.");
}

WaitForImportingOldStats::~WaitForImportingOldStats()
{
    // Written before the mouse comes back on, which the base class's destructor does afterwards.
    dbTracef("WaitForProcessingOldStats -- Enable mouse input.");
}

// Each outcome is recorded in one poll and acted on in the next. Failure here opens no box: it
// stores 1 under kPromptSetting, where success, or having nothing to convert, stores 0.
int32_t WaitForImportingOldStats::Poll(int32_t)
{
    switch (m_state)
    {
        case kWaitForInit:
            if (m_services.IsStatsBusy() || m_services.IsBastionBusy())
            {
                return kKeepWaiting;
            }
            if (m_services.NeedsOldStatsConversion())
            {
                m_requestId = m_services.StoreConvertedStats();
                // Ids from 0 up are accepted requests; -1 means the service refused, and no answer
                // will come.
                m_state = m_requestId >= 0 ? kWaitForStoring : kFailure;
                TraceState(m_requestId >= 0 ? "WaitForStoring" : "Failure, the store was refused.");
                StartWait();
            }
            else
            {
                m_state = kSuccess;
                Trace("no need to update stats, m_state = Success");
            }
            return kKeepWaiting;
        case kSuccess:
            Trace("Success!");
            m_services.SetLocalSetting(kPromptSetting, 0);
            return kClose;
        case kFailure:
            Trace("Failure!");
            m_services.SetLocalSetting(kPromptSetting, 1);
            return kClose;
        case kWaitForStoring:
        default:
            if (AnswerTimedOut())
            {
                m_state = kFailure;
            }
            return kKeepWaiting;
    }
}

void WaitForImportingOldStats::OnLeaderboardEvent(const Net::LeaderboardEvent& event)
{
    // The id is compared as well as the kind, so the answer to some other store request cannot end
    // this wait.
    if (event.kindType != kStoreAnswer || m_state != kWaitForStoring ||
        static_cast<int64_t>(Net::GetQueryId(event)) != m_requestId)
    {
        return;
    }
    m_state = event.succeeded ? kSuccess : kFailure;
    dbTracef("WaitForBastionTransition::OnLeaderboardEvent -- m_state = %s",
             event.succeeded ? "Success" : "Failure");
}

// ---------------------------------------------------------------------------------------------
// The host-game wait box

WaitForMatchMonitor::WaitForMatchMonitor(int32_t mode)
    : TransitionMonitor("WaitForMatchMonitor", true), m_mode(mode)
{
}

// Mode 0 needs the service fully idle, other modes only the end of join and host jobs. With a
// session connected and nothing pending, mode 0 keeps waiting while mode 1 closes. The time limit
// is tested last, so work that is done by then still counts as success.
int32_t WaitForMatchMonitor::Poll(int32_t)
{
    if (m_mode == 0 && m_services.IsMatchServiceIdle())
    {
        return kFirstButton;
    }
    if (m_mode != 0 && !m_services.IsMatchJoinOrHostPending())
    {
        return kClose;
    }
    if (WaitTimedOut())
    {
        Trace("Failure! The match service stayed busy.");
        return FailureBox();
    }
    return kKeepWaiting;
}
