/*
 * Keeps one connected flag in step with Steam and turns its changes into account events. Steam's
 * callbacks and the polled logged-on state both end in SetConnected or Established, which ignore
 * news already known, so it doesn't matter which of the two notices a change first. Going up tells
 * the account and refreshes relationships and chat; going down records a reason, dispatches the
 * event that suits it and leaves the chat lobbies. The login event waits for Poll, and the jobs at
 * the end answer from the state as it stands when they run, without waiting for Steam.
 */
#include "shared/network/steam/steamloginservice.h"

#include "engine/base/utf.h"
#include "engine/debug/trace.h"
#include "kits/steam/steamfriends.h"
#include "shared/network/core/accountinternal.h"
#include "shared/network/core/chatinternal.h"
#include "shared/network/core/listener.h"
#include "shared/network/core/networkmanagerinternal.h"
#include "shared/network/core/relationshipinternal.h"
#include "shared/network/steam/steamchatservice.h"
#include "shared/network/steam/steamnames.h"
#include "shared/network/steam/steamservice.h"

namespace Net
{
namespace
{
// Indexed by DisconnectReason, so the order must follow the enum: entry 4 is "LoggedOut" because
// kReasonLoggedOut is 4. A new reason needs its name added at the same position.
const char* const kReasonNames[] = {
    "Unknown",   "NetworkDisconnect", "SteamClientFailure", "SteamServerShutdown",
    "LoggedOut", "LoggedInElsewhere"};

// The chat channel cache's entry 0 asks again (the channel list follows the login).
void RefreshChatChannels()
{
    NetworkManagerInternal* manager = NetworkManagerInternal::Get();
    if (manager != nullptr && manager->GetChat() != nullptr)
    {
        manager->GetChat()->GetChannelCache().ForceRefresh(0);
    }
}

// The local user's relationships ask again.
void RefreshLocalRelationships()
{
    NetworkManagerInternal* manager = NetworkManagerInternal::Get();
    const CSteamID local = SteamService::GetLocalSteamID();
    // Without a valid Steam id there is no cache key to refresh.
    if (manager == nullptr || !local.IsValid())
    {
        return;
    }
    if (auto* relationships =
            dynamic_cast<RelationshipInternal*>(manager->GetRelationshipInterface()))
    {
        relationships->GetRelationshipCache().ForceRefresh(local.ToUint64());
    }
}
}  // namespace

// Holds the Steam registrations. A CCallback registers when constructed and unregisters when
// destroyed, so callbacks reach the login service exactly as long as this object lives. Each one
// keeps the raw service pointer, which ties the service to its address.
class SteamLoginService::Callbacks
{
public:
    explicit Callbacks(SteamLoginService* login)
        : connected(login, &SteamLoginService::OnServersConnected),
          connectFailure(login, &SteamLoginService::OnServerConnectFailure),
          disconnected(login, &SteamLoginService::OnServersDisconnected),
          kicked(login, &SteamLoginService::OnLobbyKicked),
          shutdown(login, &SteamLoginService::OnShutdown),
          ipcFailure(login, &SteamLoginService::OnIPCFailure)
    {
    }

    CCallback<SteamLoginService, SteamServersConnected_t> connected;
    CCallback<SteamLoginService, SteamServerConnectFailure_t> connectFailure;
    CCallback<SteamLoginService, SteamServersDisconnected_t> disconnected;
    CCallback<SteamLoginService, LobbyKicked_t> kicked;
    CCallback<SteamLoginService, SteamShutdown_t> shutdown;
    CCallback<SteamLoginService, IPCFailure_t> ipcFailure;
};

// Folds Steam's result codes into the few reasons SetConnected acts on. A code not listed becomes
// kReasonUnknown, which SetConnected drops when the service is already disconnected.
SteamLoginService::DisconnectReason SteamLoginService::ReasonForResult(int32_t result)
{
    switch (result)
    {
        case k_EResultNoConnection:
        case k_EResultIPNotFound:
        case k_EResultConnectFailed:
        case k_EResultHandshakeFailed:
        case k_EResultIOFailure:
        case k_EResultRemoteDisconnect:
            return kReasonNetworkDisconnect;
        case k_EResultRemoteCallFailed:
            return kReasonSteamClientFailure;
        case k_EResultServiceUnavailable:
        case k_EResultServiceReadOnly:
            return kReasonSteamServerShutdown;
        case k_EResultNotLoggedOn:
        case k_EResultRevoked:
        case k_EResultExpired:
        case k_EResultAccountDisabled:
            return kReasonLoggedOut;
        case k_EResultLoggedInElsewhere:
        case k_EResultPasswordRequiredToKickSession:
        case k_EResultAlreadyLoggedInElsewhere:
            return kReasonLoggedInElsewhere;
        default:
            return kReasonUnknown;
    }
}

// Takes a plain integer and checks both ends before indexing, so a number outside the enum is
// traced as "?".
const char* SteamLoginService::ReasonName(int32_t reason)
{
    return reason >= 0 && reason < static_cast<int32_t>(std::size(kReasonNames))
               ? kReasonNames[reason]
               : "?";
}

SteamLoginService::SteamLoginService() : m_callbacks(std::make_unique<Callbacks>(this)) {}

// Defined here because unique_ptr needs the complete Callbacks type to delete it, and the header
// only declares that class.
SteamLoginService::~SteamLoginService() = default;

OwnedJob SteamLoginService::Create_ConnectAsync()
{
    return OwnedJob(new SteamConnectAsync(*this));
}

// The account name, password and login mode are ignored: the user is whoever is logged on in the
// Steam client. The job keeps a reference to this service, which therefore has to outlive it.
OwnedJob SteamLoginService::CreateLoginAsync(int32_t controller, const std::u16string&,
                                             const std::u16string&, bool, bool reconnect)
{
    return OwnedJob(new SteamLoginAsync(*this, controller, reconnect));
}

// The account is fixed when the job is created, while the connect and login jobs ask the service
// for it when they run.
OwnedJob SteamLoginService::Create_SelectProfileAsync(int32_t controller,
                                                      const std::u16string& profile, bool reselect)
{
    return OwnedJob(new SteamSelectProfile(GetAccount(), controller, profile, reselect));
}

void SteamLoginService::OnServersConnected(SteamServersConnected_t* /*record*/)
{
    dbTracef("SteamLoginService::OnSteamServersConnected callback");
    Established();
}

// Can arrive while already disconnected. A failure with a new, known reason is still processed
// then; a repeat of the last one is dropped by SetConnected.
void SteamLoginService::OnServerConnectFailure(SteamServerConnectFailure_t* record)
{
    dbTracef("SteamLoginService::OnSteamServerConnectFailure callback: result=%d/%s",
             static_cast<int>(record->m_eResult), EResultName(record->m_eResult));
    SetConnected(false, ReasonForResult(record->m_eResult));
}

void SteamLoginService::OnServersDisconnected(SteamServersDisconnected_t* record)
{
    dbTracef("SteamLoginService::OnSteamServersDisconnected callback: result=%d/%s",
             static_cast<int>(record->m_eResult), EResultName(record->m_eResult));
    SetConnected(false, ReasonForResult(record->m_eResult));
}

void SteamLoginService::OnLobbyKicked(LobbyKicked_t* record)
{
    // A kick for any other cause concerns only the lobby and leaves the connection state alone.
    if (record->m_bKickedDueToDisconnect != 0)
    {
        SetConnected(false, kReasonUnknown);
    }
}

void SteamLoginService::OnShutdown(SteamShutdown_t* /*record*/)
{
    SetConnected(false, kReasonSteamServerShutdown);
}

void SteamLoginService::OnIPCFailure(IPCFailure_t* record)
{
    dbTracef("SteamLoginService::OnIPCFailure callback: failure=%d",
             static_cast<int>(record->m_eFailureType));
    SetConnected(false, kReasonSteamClientFailure);
}

void SteamLoginService::Poll(bool loggedOn)
{
    // A poll can't tell why the connection went, so it passes the unknown reason, which never
    // replaces a known one while disconnected. The state is settled before the login below, whose
    // record is built from it.
    SetConnected(loggedOn, kReasonUnknown);
    // RaiseLogin leaves the flag unset when Steam's friends interface is missing, so the next poll
    // tries again.
    if (!m_loginRaised)
    {
        RaiseLogin();
    }
}

void SteamLoginService::SetConnected(bool connected, int32_t reason)
{
    if (connected)
    {
        Established();
        return;
    }
    // While disconnected only a known reason different from the last one gets through. After
    // reason 1, a poll's 0 and another 1 are dropped, but a 5 passes and raises its account event.
    if (!m_connected && (reason == kReasonUnknown || reason == m_lastReason))
    {
        return;
    }
    // The old state decides below whether a connection was really lost. The members change before
    // any event goes out, so a listener asking IsConnected gets the new answer.
    const bool wasConnected = m_connected;
    m_connected = false;
    m_lastReason = reason;
    dbTracef("SteamLoginService::SetConnected: Steam disconnection (connected=%d, reason=%d/%s)",
             m_connected ? 1 : 0, reason, ReasonName(reason));
    // These events depend on the reason alone and go out even when no connection was up. An
    // unknown reason or a network disconnect raises neither.
    if (reason == kReasonLoggedOut || reason == kReasonLoggedInElsewhere)
    {
        AccountUsedRemotelyEvent event;
        ListenerRegistry::Dispatch(event);
    }
    else if (reason == kReasonSteamClientFailure || reason == kReasonSteamServerShutdown)
    {
        // The flag tells the two cases apart: true for a client failure, false for a server
        // shutdown.
        SystemUpdateEvent event(reason == kReasonSteamClientFailure);
        ListenerRegistry::Dispatch(event);
    }
    if (wasConnected)
    {
        dbTracef("NET -- Online: disconnected (%s)", ReasonName(reason));
    }
    // The account hears of a disconnection only when there was a connection to lose, not when one
    // failure follows another.
    if (wasConnected && GetAccount() != nullptr)
    {
        GetAccount()->OnConnect(std::make_unique<ConnectEvent>(false));
    }
    // The chat lobbies went with the connection.
    SteamService* steam = wasConnected ? SteamService::Get() : nullptr;
    // The service pointer stays null unless a connection was lost, which skips the cast and the
    // leaving together.
    if (auto* chat =
            dynamic_cast<SteamChatService*>(steam != nullptr ? steam->GetChatService() : nullptr))
    {
        chat->LeaveAllLobbyChannels();
    }
}

// Reached from the callback and from the poll; the first to come does the work and the other
// returns at once.
void SteamLoginService::Established()
{
    if (m_connected)
    {
        return;
    }
    m_connected = true;
    // Forgets the old reason, so that after the next drop a failure is compared with that drop's
    // reason and not with one from before this connection.
    m_lastReason = kReasonUnknown;
    dbTracef("SteamLoginService::SetConnected: Steam connection established");
    ConnectInfo info;
    // False for the first connection and true for later ones, since m_everConnected is never
    // cleared.
    info.reconnect = m_everConnected;
    m_everConnected = true;
    if (GetAccount() != nullptr)
    {
        GetAccount()->OnConnect(std::make_unique<ConnectEvent>(true, info));
    }
    RefreshLocalRelationships();
    RefreshChatChannels();
    // Replaces a login raised offline. Started offline, Poll(false) raises an offline login and
    // the first connection raises it again as online. Started online, no login exists yet at this
    // point and Poll raises it right afterwards.
    if (m_loginRaised && m_loginRaisedDisconnected)
    {
        RaiseLogin();
    }
}

// Raised at the first poll, and again at the first connection when the first came while
// disconnected. Each login selects profile 0 of its record: the profile of an offline login
// would otherwise stay selected, with no user id, once the online login replaced it.
void SteamLoginService::RaiseLogin()
{
    ISteamFriends* friends = SteamFriends();
    if (friends == nullptr)
    {
        return;
    }
    // Both flags are set before the account is told, so a Poll reached from its handlers doesn't
    // raise the same login twice.
    m_loginRaised = true;
    m_loginRaisedDisconnected = !m_connected;
    const LoginInfo login = BuildLogin(0);
    AccountInternal* account = GetAccount();
    if (account != nullptr)
    {
        account->OnLogin(std::make_unique<LoginEvent>(login));
        // BuildLogin always adds one profile, so front() has an element to return.
        account->SelectProfile(0, login.account.profiles.front().name);
    }
    RefreshChatChannels();
}

// Usable while disconnected too: the record is then marked offline, and a missing persona name
// becomes an empty string. The persona name serves as both account and profile name.
LoginInfo SteamLoginService::BuildLogin(int32_t controller) const
{
    ISteamFriends* friends = SteamFriends();
    const char* persona = friends != nullptr ? friends->GetPersonaName() : nullptr;
    ProfileInfo profile;
    profile.userID = SteamService::GetLocalSteamID().ToUint64();
    profile.name = base::Utf8ToUtf16(persona != nullptr ? persona : "");
    profile.valid = true;
    profile.offline = !m_connected;
    profile.profileIndex = 0;
    LoginInfo login;
    login.controller = controller;
    login.result = m_connected ? kLoginOnline : kLoginOffline;
    login.account.accountName = profile.name;
    login.account.offline = !m_connected;
    login.account.profiles.push_back(profile);
    return login;
}

JobState SteamLoginAsync::Process()
{
    LoginInfo login = m_login.BuildLogin(m_controller);
    if (!m_login.IsConnected())
    {
        // BuildLogin calls a disconnected login offline, but a re-login that finds no connection
        // has to count as failed.
        login.result = kLoginFailed;
    }
    login.reconnect = m_reconnect;
    if (AccountInternal* account = m_login.GetAccount())
    {
        account->OnLogin(std::make_unique<LoginEvent>(login));
    }
    return kJobFinished;
}

// Starts no connection attempt; it reports the current flag and finishes in the same call.
JobState SteamConnectAsync::Process()
{
    if (AccountInternal* account = m_login.GetAccount())
    {
        account->OnConnect(std::make_unique<ConnectEvent>(m_login.IsConnected()));
    }
    return kJobFinished;
}

JobState SteamSelectProfile::Process()
{
    dbTracef("Profile %s selected on controller#%u", base::Utf16ToUtf8(GetProfileName()).c_str(),
             static_cast<unsigned>(GetController()));
    SelectedProfileInfo selection;
    selection.controller = GetController();
    // The name comes from the request but the id is the local user's, whatever name was asked for.
    // The event always reports success.
    selection.userID = SteamService::GetLocalSteamID().ToUint64();
    selection.name = GetProfileName();
    selection.reselect = IsReselect();
    if (AccountInternal* account = GetAccount())
    {
        account->OnSelectProfile(std::make_unique<SelectProfileEvent>(true, selection));
    }
    RefreshChatChannels();
    return kJobFinished;
}
}  // namespace Net
