/*
 * Connects the in-game UI with the running game session, in both directions. Requests from the UI,
 * such as pausing, leaving or kicking, are passed to the session, while the session's messages,
 * menu changes and frame updates are passed to the UI and dropped when none exists.
 * SetMatchServices has to come before CreateInGameUI, which copies the service pointers into the
 * new UI's context. Several helpers are published as global instances or hooks and are withdrawn
 * on destruction.
 */
#include "game/game/src/gameobj/gameui.h"

#include "engine/debug/content.h"
#include "engine/debug/trace.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/gameobj/arbitrators/concessionarbitrator.h"
#include "game/game/src/gameobj/gameobj.h"
#include "game/game/src/gameobj/gameobjhost.h"
#include "game/game/src/gameobj/kickvotesessionimpl.h"
#include "game/game/src/gameobj/network/gameobjchat.h"
#include "game/game/src/gameobj/network/modmessagecontroller.h"
#include "game/game/src/gameobj/network/programmatch.h"
#include "game/game/src/gameobj/simulationcontroller.h"
#include "game/gameengine/ui/inputcodetable.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemodui/bindings/bindingconcedematch.h"
#include "game/gamemodui/bindings/bindingeventcues.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/hudmatchsession.h"
#include "game/gamemodui/modui.h"
#include "game/gamemodui/uicreationcontext.h"
#include "shared/network/internal/interfaces/matchplayerinfo.h"
#include "shared/userinterfaceproxies/cursormanager.h"

namespace
{
constexpr int kContentCursors = 13;
// The session's user pause (it also lifts the pause without the menu).
constexpr int32_t kUserPauseMode = 0;
}  // namespace

GameUI::GameUI(GameObj& session)
    : m_session(session), m_kickVotes(std::make_unique<KickVoteSessionImpl>(session))
{
    // The vote object is owned here but reached through a global pointer, which the destructor has
    // to clear.
    KickVoteSession::SetInstance(m_kickVotes.get());
}

GameUI::~GameUI()
{
    // The UI goes first, while the members it was created over still exist.
    DestroyInGameUI();
    // Cleared only if it is still this object's, so an instance set by someone else survives.
    if (KickVoteSession::Instance() == m_kickVotes.get())
    {
        KickVoteSession::SetInstance(nullptr);
    }
}

bool GameUI::IsCoop() const
{
    return (m_session.GetMatchInfo().GetGameType() & kCoopBit) != 0;
}

AppChatInterface* GameUI::GetChat()
{
    return m_session.GetChat();
}

void GameUI::GetMatchContext(MatchContext& context)
{
    const GameInfo& info = m_session.GetMatchInfo();
    // The pointers refer to the session's own match description and are borrowed, not copied for
    // the caller.
    context.matchInfo = &info;
    context.scenarioInfo = &info.GetScenarioInfo();
    const CampaignManager* campaign = CampaignManager::Instance();
    context.campaignNetwork = campaign != nullptr ? campaign->GetNetwork() : nullptr;
    // The match keeps no statistics log of its own.
    context.statisticsLog = nullptr;
}

void GameUI::AddNetworkListener(const NetworkEventDelegate& delegate)
{
    m_session.AddNetworkListener(delegate);
}

void GameUI::RemoveNetworkListener(const NetworkEventDelegate& delegate)
{
    m_session.RemoveNetworkListener(delegate);
}

// Passes the request on with the arguments swapped, the flag being the session's music setting,
// and station 0 because no peer asked. In a co-operative campaign it is refused; there the session
// pauses through OnMsgPauseRequest.
void GameUI::RequestPause(bool flag, int32_t mode)
{
    if (IsCoop())
    {
        dbTracef("GameUI::RequestPause - a co-operative campaign match does not pause here");
        return;
    }
    m_session.Pause(mode, flag, 0);
}

void GameUI::RequestUnpause(bool /*flag*/)
{
    if (IsCoop())
    {
        dbTracef("GameUI::RequestUnpause - a co-operative campaign match does not pause here");
        return;
    }
    // Mode 0 lifts most pauses, but not those of mode 4 or 5, which GameObj::UnPause reserves for
    // their own mode.
    m_session.UnPause(kUserPauseMode, 0);
}

bool GameUI::IsPaused() const
{
    return m_session.IsPausedOrPending();
}

bool GameUI::IsLoading() const
{
    return m_session.GetLoadState() != GameObj::LOAD_None;
}

bool GameUI::IsPresentationActive() const
{
    return m_session.IsPresentationActive();
}

void GameUI::SetSimulationRate(float rate)
{
    // Without a controller the rate is not remembered; GetSimulationRate then reports the default.
    if (SimulationController* controller = m_session.GetController())
    {
        controller->SetSimRate(rate);
    }
}

float GameUI::GetSimulationRate() const
{
    SimulationController* controller = m_session.GetController();
    return controller != nullptr ? controller->GetSimRate() : SimulationController::kDefaultRate;
}

void GameUI::SelectPlayerDeferred(uint32_t playerId)
{
    m_session.SetPendingLocalPlayer(static_cast<int32_t>(playerId));
}

void GameUI::LeaveMatch(bool confirm)
{
    m_session.LeaveMatch(confirm);
}

void GameUI::QuitToCampaign(bool confirm)
{
    m_session.LeaveToHub(confirm);
}

void GameUI::QuitGame(bool confirm)
{
    m_session.QuitGame(confirm);
}

void GameUI::RestartGame()
{
    m_session.RestartGame(1);
}

void GameUI::KickPlayer(uint64_t stationId)
{
    Net::MatchPlayerInfo member;
    // The order matters: GetStationPlayer fills in the member whose userID ConfirmKick then reads.
    // A failure in any of the three tests ends in the same log line.
    if (!m_session.IsMatchRunning() || !ProgramMatch::Get().GetStationPlayer(stationId, member) ||
        !m_session.ConfirmKick(member.userID))
    {
        dbTracef("GameUI::KickPlayer - station %I64u is no peer of the match",
                 static_cast<unsigned long long>(stationId));
    }
}

void GameUI::ReportStats()
{
    m_session.ReportStats();
}

int32_t GameUI::GetSlotOfPlayer(uint32_t playerId) const
{
    const GameInfo& info = m_session.GetMatchInfo();
    // A player's id and slot index are different numbers, so the slots are searched; -1 means no
    // slot has that id.
    for (size_t slot = 0; slot < info.GetPlayerCount(); ++slot)
    {
        if (info.GetPlayer(slot).playerId == static_cast<int32_t>(playerId))
        {
            return static_cast<int32_t>(slot);
        }
    }
    return -1;
}

namespace
{
// Asked from the host on each call. Without a host or a table the three binding queries below
// answer false.
const InputCodeTable* InputCodes(const GameObj& session)
{
    const GameObjHost* host = session.GetHost();
    return host != nullptr ? host->GetInputCodeTable() : nullptr;
}
}  // namespace

bool GameUI::KeyEventMatchesBinding(int32_t bindingId, const Plat::InputEvent& event) const
{
    const InputCodeTable* table = InputCodes(m_session);
    return table != nullptr && table->Matches(bindingId, event);
}

bool GameUI::KeyEventOfKindMatchesBinding(int32_t bindingId, int32_t kind,
                                          const Plat::InputEvent& event) const
{
    const InputCodeTable* table = InputCodes(m_session);
    return table != nullptr &&
           table->Matches(bindingId, static_cast<Plat::InputEventType>(kind), event);
}

bool GameUI::IsBindingHeld(int32_t bindingId) const
{
    const InputCodeTable* table = InputCodes(m_session);
    return table != nullptr && table->IsHeld(bindingId);
}

// Stores borrowed pointers for the next CreateInGameUI. A UI that already exists keeps the ones it
// was made with, so it has to be destroyed before these objects are.
void GameUI::SetMatchServices(ModMessageController* messages, CameraInterface* camera,
                              UIWorldInterface* mirror)
{
    m_messages = messages;
    m_camera = camera;
    m_mirror = mirror;
}

void GameUI::CreateInGameUI()
{
    GameObjHost* host = m_session.GetHost();
    // An existing UI is kept, so changed services take effect only after DestroyInGameUI.
    if (host == nullptr || m_ui != nullptr || !m_session.IsMatchRunning())
    {
        return;
    }
    UICreationContext context;
    context.commandInterface = m_session.GetController();
    context.gameUI = this;
    context.messageSource = m_messages;
    // The message controller is captured by value; a later SetMatchServices does not reach this
    // function.
    context.receiveMessage =
        [messages = m_messages](uint32_t player, std::vector<uint8_t>& message, uint32_t& sender)
    { return messages != nullptr && messages->Receive(player, message, sender); };
    context.camera = m_camera;
    const ScenarioInfo& scenario = m_session.GetMatchInfo().GetScenarioInfo();
    context.scenarioPath = scenario.GetPath();
    context.mapWidth = scenario.GetMapWidth();
    context.mapHeight = scenario.GetMapHeight();
    context.hudNoticeSwitch = m_session.GetMatchInfo().GetHUDNoticeSwitch();
    // The player list reads the session's members and pings.
    HUDMatchSession::SetInstance(&m_hudSession);
    m_ui = host->CreateInGameUI(context, m_session.GetLocalPlayerID(), m_mirror);
    // A new UI starts with its world input free, so blocks counted for an earlier one must not
    // carry over.
    m_inputBlockCount = 0;
    // The event cues read the match description's HUD-notice switch.
    const ModUI* ui = ModUI::Instance();
    // Any link of this chain may be missing; the cues then simply get no match description.
    const BindingHost* bindings = ui != nullptr ? ui->GetBindingHost() : nullptr;
    if (auto* cues = bindings != nullptr
                         ? dynamic_cast<BindingEventCues*>(
                               bindings->GetFieldBinding(BindingHostField::EventCues))
                         : nullptr)
    {
        cues->SetMatchDescription(&m_session.GetMatchInfo());
    }
    // The concede window's answers join the session's concession vote.
    BindingConcedeMatch::SetVoteHook(
        [this](uint32_t playerId, bool surrender)
        {
            // Looked up at the time of the vote, since the arbitrator may not exist then.
            if (ConcessionArbitrator* vote = m_session.GetConcessionArbitrator())
            {
                vote->Concede(playerId, surrender);
            }
        });
}

void GameUI::DestroyInGameUI()
{
    // The hook captures this object, so it is withdrawn before anything else is torn down.
    BindingConcedeMatch::SetVoteHook({});
    m_ui.reset();
    if (HUDMatchSession::Instance() == &m_hudSession)
    {
        HUDMatchSession::SetInstance(nullptr);
    }
    m_inputBlockCount = 0;
}

bool GameUI::IsPlayback() const
{
    return m_session.GetMatchInfo().GetGameType() == GT_PLAYBACK;
}

uint32_t GameUI::GetReplayLength() const
{
    return IsPlayback() ? m_session.GetMatchInfo().GetReplayHeaderValue() : 0;
}

void GameUI::ShowMessage(const char* text)
{
    if (m_ui != nullptr)
    {
        m_ui->ShowMessage(text);
    }
}

void GameUI::ShowHudLine(const char* text)
{
    if (m_ui != nullptr)
    {
        m_ui->ShowHudLine(text);
    }
}

void GameUI::HideHudLine(const char* text)
{
    if (m_ui != nullptr)
    {
        m_ui->HideHudLine(text);
    }
}

// The session calls this whether or not a UI exists and keeps its own pauseMenuShown flag, so a
// call made without one is lost here.
void GameUI::SetPauseMenuVisible(bool visible, bool resumeEnabled)
{
    if (m_ui != nullptr)
    {
        m_ui->SetPauseMenuVisible(visible, resumeEnabled);
    }
}

void GameUI::UpdateFrame(float seconds, bool frozen)
{
    if (m_ui == nullptr)
    {
        return;
    }
    m_ui->Update(seconds, frozen);
    const Dictionary::Key cursor = m_ui->GetCursorName();
    CursorManager* cursors = CursorManager::Instance();
    // No cursor name from the UI, or no manager, leaves the current cursor unchanged.
    if (cursor == Dictionary::Key::INVALID || cursors == nullptr)
    {
        return;
    }
    // A cursor that cannot be set is tried again each frame, but the set of reported names lets
    // each be logged only once.
    if (!cursors->SetCursor(cursor) && m_reportedCursors.insert(cursor).second)
    {
        dbContent::LogMessage(dbContent::MT_Note, kContentCursors,
                              Dictionary::Instance().GetString(cursor), "Content Missing!");
    }
}

// Counts nested blocks so that several callers can hold the input at once. Two blocks followed by
// two releases reach the UI twice: at the first block (0 to 1) and at the last release (1 to 0).
// The value of the calls in between is not passed on.
void GameUI::SetInputBlocked(bool block, bool value)
{
    m_lastBlockValue = block;
    if (block)
    {
        if (m_inputBlockCount++ == 0 && m_ui != nullptr)
        {
            m_ui->SetWorldInputBlocked(true, value);
        }
        return;
    }
    // A release without a matching block is ignored; the count would otherwise go negative and the
    // next block would not reach the UI.
    if (m_inputBlockCount == 0)
    {
        return;
    }
    if (--m_inputBlockCount == 0 && m_ui != nullptr)
    {
        m_ui->SetWorldInputBlocked(false, value);
    }
}

void GameUI::SelectPlayer(uint32_t playerId)
{
    if (m_ui != nullptr)
    {
        m_ui->SelectPlayer(playerId);
    }
}

// Separate from UpdateFrame: this one carries no frame time and only tells the UI that the
// simulation has advanced.
void GameUI::UpdateUI()
{
    if (m_ui != nullptr)
    {
        m_ui->OnSimulationFrame();
    }
}
