/*
 * Answers account queries from the login and profile records held for controller 0, and hands the
 * rest to the offline account. Requests such as Login or SelectProfile turn into jobs on the job
 * driver, and their results come back through the On... methods, which replace the records and
 * tell the listeners. After a lost connection the chain is OnConnect, OnLogin, OnSelectProfile:
 * each starts the next job, and the listeners hear nothing until the end. m_automaticStep covers
 * the gaps in that chain, and the connection queries read it, so each handler clears it before
 * asking them anything.
 */
#include "shared/network/core/accountinternal.h"

#include "engine/base/utf.h"
#include "engine/debug/trace.h"
#include "shared/network/core/accountjobs.h"
#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/core/chatinternal.h"
#include "shared/network/core/listener.h"
#include "shared/network/core/networkmanagerinternal.h"
#include "shared/network/core/relationshipinternal.h"
#include "shared/network/core/serviceinterface.h"
#include "shared/network/internal/interfaces/matchinterface.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"

namespace Net
{
// The service driver and the job driver have separate uses: the first steps the login service and
// this object, the second takes the jobs that StartJob hands over.
AccountInternal::AccountInternal(AsyncJobDriver* serviceDriver, LoginService* login,
                                 AccountService* service, AsyncJobDriver* jobDriver)
    : AsyncJob("AccountInternal"),
      m_login(login),
      m_service(service),
      m_jobDriver(jobDriver),
      m_userIDs(service),
      m_userNames(service),
      m_userStatuses(service)
{
    // The two caches point at each other so that an answer in one also fills the other. Both are
    // members of this object, so the pointers stay good as long as either cache exists.
    m_userIDs.SetUserNameCache(&m_userNames);
    m_userNames.SetUserIDCache(&m_userIDs);
    if (m_login != nullptr)
    {
        m_login->SetAccount(this);
    }
    if (serviceDriver != nullptr)
    {
        serviceDriver->RegisterJob(m_login);
        serviceDriver->RegisterJob(this);
    }
}

AccountInternal::~AccountInternal()
{
    // The link is cleared only while it still names this object, so an account that has taken over
    // the login service since then keeps its own link.
    if (m_login != nullptr && m_login->GetAccount() == this)
    {
        m_login->SetAccount(nullptr);
    }
}

void AccountInternal::LinkRelationship(RelationshipInternal* relationship)
{
    // The account and the relationship are set or cleared together, so the status cache never
    // holds an account without a relationship.
    m_userStatuses.SetOwners(relationship != nullptr ? this : nullptr, relationship);
    if (relationship != nullptr)
    {
        relationship->GetRelationshipCache().SetAccountCaches(&m_userNames, &m_userIDs);
    }
}

void AccountInternal::Disconnect()
{
    if (m_login != nullptr)
    {
        // Reconnecting is switched off first, so that it is already off when the connection goes
        // down. OnConnect, OnLogin and OnSelectProfile keep the same order.
        m_login->DisableReconnect();
        m_login->Disconnect();
    }
}

bool AccountInternal::IsSignedIn(int32_t userIndex) const
{
    if (HasOnlineLogin())
    {
        // An online login alone is not enough: a profile must be selected too. Only controller 0
        // has records, so any other index gives false here, while without an online login the
        // offline account judges the index itself.
        return IsLoggedIn(userIndex) && IsProfileSelected(userIndex);
    }
    return GetLocalAccount().IsSignedIn(userIndex);
}

bool AccountInternal::GetUserInfo(int32_t userIndex, UserInfo& out) const
{
    if (HasOnlineLogin())
    {
        return GetProfileInfo(userIndex, out);
    }
    return GetLocalAccount().GetUserInfo(userIndex, out);
}

bool AccountInternal::IsConnected() const
{
    // False during an automatic re-login or re-selection even if the login service has its
    // connection back, because IsConnecting is true then. Logout and the On... handlers depend on
    // this.
    return !IsConnecting() && m_login != nullptr && m_login->IsConnected();
}

bool AccountInternal::IsProfileSelected() const
{
    if (HasOnlineLogin())
    {
        return IsProfileSelected(0);
    }
    return GetLocalAccount().IsProfileSelected();
}

bool AccountInternal::GetLocalUser(int32_t userIndex, ProfileInfo& out) const
{
    if (HasOnlineLogin())
    {
        return GetProfileInfo(userIndex, out);
    }
    return GetLocalAccount().GetLocalUser(userIndex, out);
}

uint64_t AccountInternal::GetLocalUserID() const
{
    // The local-network user does not count here: it stands in only while no login is held, and
    // this asks for an online one, so the result is then 0.
    return HasOnlineLogin() && m_profileRecord != nullptr ? m_profileRecord->info.userID : 0;
}

uint32_t AccountInternal::GetServerTime() const
{
    // OnlineStorage is null without an online login, and also with one when no account service was
    // given. Both cases fall through to the offline account, here and in each storage method
    // below.
    if (AccountService* storage = OnlineStorage())
    {
        return storage->GetServerTime();
    }
    return GetLocalAccount().GetServerTime();
}

uint32_t AccountInternal::GetUserFileCount() const
{
    if (AccountService* storage = OnlineStorage())
    {
        return storage->GetUserFileCount();
    }
    return GetLocalAccount().GetUserFileCount();
}

bool AccountInternal::GetUserFileName(uint32_t index, std::u16string& out) const
{
    if (AccountService* storage = OnlineStorage())
    {
        return storage->GetUserFileName(index, out);
    }
    return GetLocalAccount().GetUserFileName(index, out);
}

uint32_t AccountInternal::GetUserFileSize(const std::u16string& path) const
{
    if (AccountService* storage = OnlineStorage())
    {
        return storage->GetUserFileSize(path);
    }
    return GetLocalAccount().GetUserFileSize(path);
}

uint32_t AccountInternal::ReadUserFile(const std::u16string& path, void* buffer,
                                       uint32_t size) const
{
    if (AccountService* storage = OnlineStorage())
    {
        return storage->ReadUserFile(path, buffer, size);
    }
    return GetLocalAccount().ReadUserFile(path, buffer, size);
}

void AccountInternal::WriteUserFile(const std::u16string& path, const void* data, uint32_t size,
                                    bool& success)
{
    if (AccountService* storage = OnlineStorage())
    {
        storage->WriteUserFile(path, data, size, success);
        return;
    }
    GetLocalAccount().WriteUserFile(path, data, size, success);
}

bool AccountInternal::DeleteUserFile(const std::u16string& path)
{
    if (AccountService* storage = OnlineStorage())
    {
        return storage->DeleteUserFile(path);
    }
    return GetLocalAccount().DeleteUserFile(path);
}

uint64_t AccountInternal::GetAvailableUserStorage() const
{
    if (AccountService* storage = OnlineStorage())
    {
        return storage->GetAvailableStorage();
    }
    return GetLocalAccount().GetAvailableUserStorage();
}

void AccountInternal::VerifyString(const std::u16string& text)
{
    // The check needs the account service but no login. Without the service no job starts, so no
    // VerifyStringEvent follows and a caller must not wait for one.
    if (m_service != nullptr)
    {
        StartJob(m_service->VerifyStringAsync(text));
    }
}

bool AccountInternal::GetUserTitleData(const std::u16string& fileName)
{
    if (AccountService* storage = OnlineStorage())
    {
        OwnedJob job = storage->GetUserTitleDataAsync(fileName);
        // Worked out before the move, which leaves `job` null. True means only that the request
        // was handed to the driver; whether the read succeeded comes later with the event.
        const bool started = job != nullptr && m_jobDriver != nullptr;
        StartJob(std::move(job));
        return started;
    }
    return GetLocalAccount().GetUserTitleData(fileName);
}

bool AccountInternal::SetUserTitleData(const std::u16string& fileName, const void* data,
                                       uint32_t length)
{
    if (AccountService* storage = OnlineStorage())
    {
        OwnedJob job = storage->SetUserTitleDataAsync(fileName, data, length);
        // As in GetUserTitleData, this has to be read before the job is moved away, and it tells
        // of the start, not of the outcome of the write.
        const bool started = job != nullptr && m_jobDriver != nullptr;
        StartJob(std::move(job));
        return started;
    }
    return GetLocalAccount().SetUserTitleData(fileName, data, length);
}

size_t AccountInternal::DispatchEvents(EventDelivery deliver)
{
    // Only the offline account queues events for this call. The online reports go straight to
    // ListenerRegistry from the On... methods.
    return GetLocalAccount().DispatchEvents(deliver);
}

JobState AccountInternal::Process()
{
    DispatchEvents(&ListenerRegistry::Dispatch);
    // The job never reports an end, since the offline account's events have to be delivered for as
    // long as this object is stepped.
    return kJobWaiting;
}

// ---- Connection, login and profile selection ----

void AccountInternal::StartJob(OwnedJob job)
{
    if (job == nullptr)
    {
        return;  // not supported: nothing changes, nothing is raised
    }
    if (m_jobDriver == nullptr)
    {
        dbTracef("NET -- AccountInternal: no job driver for %s", job->GetName().c_str());
        return;
    }
    // Ownership passes to the driver here, so the job must not be touched afterwards.
    m_jobDriver->AddJob(job.release());
}

// Looks for a job of this name in the job driver. A negative controller matches any job with the
// name; otherwise `byLogout` says which job type carries the controller to compare, and a job of
// another type is passed over. Without a driver nothing can be running, so the answer is false.
bool AccountInternal::HasUnfinishedJob(const char* name, int32_t controller, bool byLogout) const
{
    if (m_jobDriver == nullptr)
    {
        return false;
    }
    AsyncJobDriver::JobList jobs;
    m_jobDriver->CollectJobs(jobs, name);
    for (const AsyncJobDriver::JobEntry& entry : jobs)
    {
        if (controller < 0)
        {
            return true;
        }
        if (byLogout)
        {
            const auto* logout = dynamic_cast<const LogoutAsync*>(entry.job);
            if (logout != nullptr && logout->GetLogoutInfo().controller == controller)
            {
                return true;
            }
        }
        else
        {
            const auto* select = dynamic_cast<const SelectProfileAsync*>(entry.job);
            if (select != nullptr && select->GetController() == controller)
            {
                return true;
            }
        }
    }
    return false;
}

const LoginEvent* AccountInternal::LoginRecord(int32_t controller) const
{
    // Records exist for controller 0 only. Callers rely on the null for every other index, which
    // makes those controllers count as not logged in.
    return controller == 0 ? m_loginRecord.get() : nullptr;
}

bool AccountInternal::HasOnlineLogin() const
{
    return m_loginRecord != nullptr && m_loginRecord->info.result == kLoginOnline;
}

bool AccountInternal::HasOfflineLogin() const
{
    return m_loginRecord != nullptr && m_loginRecord->info.result == kLoginOffline;
}

void AccountInternal::Connect()
{
    // A held event means that a successful connection was reported, so a second request is dropped
    // without a job or an event.
    if (m_connectEvent != nullptr || m_login == nullptr)
    {
        return;
    }
    // A request from outside ends any automatic step; otherwise IsConnecting would go on answering
    // true because of the flag alone.
    m_automaticStep = false;
    StartJob(m_login->Create_ConnectAsync());
}

void AccountInternal::Login(int32_t controller, const std::u16string& account,
                            const std::u16string& password)
{
    m_automaticStep = false;
    if (m_login != nullptr)
    {
        // The last argument is false for a login that was asked for; OnConnect passes true for its
        // automatic one. The argument before it is all that separates this call from
        // LoginSecondary.
        StartJob(m_login->CreateLoginAsync(controller, account, password, true, false));
    }
}

void AccountInternal::LoginSecondary(int32_t controller, const std::u16string& account,
                                     const std::u16string& password)
{
    m_automaticStep = false;
    if (m_login != nullptr)
    {
        StartJob(m_login->CreateLoginAsync(controller, account, password, false, false));
    }
}

void AccountInternal::SelectProfile(int32_t controller, const std::u16string& profile)
{
    m_automaticStep = false;
    const LoginEvent* record = LoginRecord(controller);
    // No record counts as kLoginNone, which goes to the login service. So SelectProfile(1, ...)
    // takes that way even while controller 0 is logged in offline.
    const int32_t result = record != nullptr ? record->info.result : kLoginNone;
    if (result == kLoginOffline)
    {
        StartJob(OwnedJob(new OfflineSelectProfileAsync(this, controller, profile, false)));
    }
    else if (m_login != nullptr)
    {
        StartJob(m_login->Create_SelectProfileAsync(controller, profile, false));
    }
}

void AccountInternal::Logout(int32_t controller)
{
    // The job runs after the records are gone, so it gets its own copy of the login and the
    // profile. For another controller, or without records, those parts keep their default values.
    LogoutInfo logout;
    logout.controller = controller;
    if (controller == 0)
    {
        if (m_loginRecord != nullptr)
        {
            logout.login = m_loginRecord->info;
        }
        if (m_profileRecord != nullptr)
        {
            logout.profile = m_profileRecord->info;
        }
        // Emptied now and not when the job ends: from here on HasOnlineLogin is false, and queries
        // and storage calls already go to the offline account while the logout is still running.
        m_loginRecord.reset();
        m_profileRecord.reset();
    }
    OwnedJob job;
    // IsConnected is false while a connect or an automatic step is running, so a logout in that
    // time takes the offline job even for an online login.
    if (logout.login.result != kLoginOffline && IsConnected() && m_login != nullptr)
    {
        job = m_login->CreateLogoutAsync(logout);
    }
    else
    {
        job = OwnedJob(new OfflineLogoutAsync(this, logout));
    }
    StartJob(std::move(job));
}

bool AccountInternal::IsConnecting() const
{
    return m_automaticStep || HasUnfinishedJob("ConnectAsync", -1, false);
}

bool AccountInternal::IsDisconnected() const
{
    // Not the plain opposite of IsConnected: while connecting, both are false. Without a login
    // service and with no connect pending, this is true.
    return !IsConnecting() && !(m_login != nullptr && m_login->IsConnected());
}

bool AccountInternal::IsLoggingIn() const
{
    return HasUnfinishedJob("LoginAsync", -1, false);
}

bool AccountInternal::IsSelectingProfile(int32_t controller) const
{
    // HasUnfinishedJob takes a negative controller as a wildcard, so it is swapped for INT32_MAX.
    // IsSelectingProfile(-1) thus looks for a controller numbered INT32_MAX instead of matching
    // every selection job.
    return HasUnfinishedJob("SelectProfileAsync", controller < 0 ? INT32_MAX : controller, false);
}

bool AccountInternal::IsLoggedIn(int32_t controller) const
{
    // An unfinished logout job for the controller makes this false even if a record is held.
    return !IsLoggingOut(controller) && LoginRecord(controller) != nullptr;
}

bool AccountInternal::IsProfileSelected(int32_t controller) const
{
    // Does not ask for a login: a held profile record is enough, and so is the local-network user
    // while it stands in.
    return controller == 0 && (m_profileRecord != nullptr || LocalNetworkUserStandsIn(controller));
}

void AccountInternal::UseLocalNetworkUser(uint64_t userID, const std::u16string& name)
{
    // An id of 0 is the mark for having no such user, so it cannot be set as one.
    if (userID == 0 || HasLocalNetworkUser())
    {
        return;
    }
    m_localNetworkUser = ProfileInfo();
    m_localNetworkUser.profileIndex = 0;
    m_localNetworkUser.userID = userID;
    m_localNetworkUser.name = name;
    m_localNetworkUser.valid = true;
    m_localNetworkUser.offline = true;
}

void AccountInternal::RenameLocalNetworkUser(const std::u16string& name)
{
    // Only the name changes. The id stays, so whoever knows the user by id still finds him.
    if (HasLocalNetworkUser() && !name.empty())
    {
        m_localNetworkUser.name = name;
    }
}

bool AccountInternal::LocalNetworkUserStandsIn(int32_t controller) const
{
    return controller == 0 && HasLocalNetworkUser() && m_loginRecord == nullptr &&
           m_profileRecord == nullptr;
}

bool AccountInternal::IsLoggingOut(int32_t controller) const
{
    return HasUnfinishedJob("LogoutAsync", controller < 0 ? INT32_MAX : controller, true);
}

bool AccountInternal::GetProfileInfo(int32_t controller, ProfileInfo& out) const
{
    // Cleared first, so that a false result leaves an empty profile and not the caller's old
    // values.
    out = ProfileInfo();
    if (LocalNetworkUserStandsIn(controller))
    {
        out = m_localNetworkUser;
        return true;
    }
    if (controller != 0 || !IsLoggedIn(0) || m_profileRecord == nullptr)
    {
        return false;
    }
    out.profileIndex = controller;
    out.name = m_profileRecord->info.name;
    out.userID = m_profileRecord->info.userID;
    out.valid = true;
    out.secondFlag = false;
    AccountInfo account;
    // The profile record does not say whether it is offline; that is taken from the account of the
    // login it belongs to.
    out.offline = GetAccountInfo(0, account) && account.offline;
    return true;
}

bool AccountInternal::GetStoredAccounts(std::vector<AccountInfo>& accounts) const
{
    accounts.clear();
    return false;
}

bool AccountInternal::GetAccountInfo(int32_t controller, AccountInfo& out) const
{
    const LoginEvent* record = LoginRecord(controller);
    if (record == nullptr)
    {
        // Unlike GetProfileInfo and GetAccountProfiles, this leaves `out` as it was on failure.
        return false;
    }
    out = record->info.account;
    return true;
}

bool AccountInternal::GetAccountProfiles(int32_t controller, std::vector<ProfileInfo>& out) const
{
    out.clear();
    const LoginEvent* record = LoginRecord(controller);
    if (!IsLoggedIn(controller) || record == nullptr)
    {
        return false;
    }
    out = record->info.account.profiles;
    return true;
}

bool AccountInternal::GetConnectInfo(ConnectInfo& out) const
{
    if (m_connectEvent == nullptr)
    {
        return false;
    }
    out = m_connectEvent->info;
    return true;
}

void AccountInternal::OnConnect(std::unique_ptr<ConnectEvent> event)
{
    if (event == nullptr)
    {
        return;
    }
    m_automaticStep = false;
    // The earlier connection is dropped whatever the result, so after a failure none is held and
    // Connect can ask again.
    m_connectEvent.reset();
    const bool connected = event->succeeded != 0;
    const bool reconnect = event->info.reconnect;
    if (connected)
    {
        if (m_login != nullptr)
        {
            m_login->EnableReconnect();
        }
        dbTracef("OnConnect: successful connection established, enabling reconnect");
    }
    else
    {
        dbTracef("OnConnect: connect failure");
        if (m_login != nullptr)
        {
            m_login->DisableReconnect();
        }
    }
    // Held (the re-selection after a reconnect tells it later), then told.
    const ConnectEvent* told = event.get();
    if (connected)
    {
        // `told` stays valid: the move changes the owner, not the object. A failed event stays
        // with `event` and lives until the method returns.
        m_connectEvent = std::move(event);
    }
    // A reconnect is not told here, whether it succeeded or failed. The held event goes out from
    // OnSelectProfile once the profile is selected again.
    if (!reconnect)
    {
        ListenerRegistry::Dispatch(*told);
    }

    if (!reconnect)
    {
        dbTracef("OnConnect: this wasnt a reconnect, no need for autologin");
        return;
    }
    if (!connected)
    {
        dbTracef("OnConnect: connect failed, no need for autologin");
        return;
    }
    // Comes before the login check, so the chat hears of every successful reconnect, even when
    // nobody is logged in.
    if (m_chat != nullptr)
    {
        m_chat->OnReconnected();
    }
    if (!IsLoggedIn(0))
    {
        dbTracef("OnConnect: not logged in on controller#0, no need for autologin");
        return;
    }
    AccountInfo account;
    GetAccountInfo(0, account);
    if (account.offline)
    {
        dbTracef("OnConnect: logged in as offline account, forcing disconnect");
        if (m_login != nullptr)
        {
            m_login->DisableReconnect();
            m_login->Disconnect();
        }
    }
    dbTracef("OnConnect: auto logging in %s on controller 0",
             base::Utf16ToUtf8(account.accountName).c_str());
    // Keeps IsConnecting true from here until OnLogin gets the report, so the program does not see
    // a connected account before its login is renewed.
    m_automaticStep = true;
    if (m_login != nullptr)
    {
        // The account name and password come from the held login record. CreateLoginAsync takes
        // the opposite of loginMode, hence the negation.
        StartJob(m_login->CreateLoginAsync(0, account.accountName, account.password,
                                           !account.loginMode, true));
    }
}

void AccountInternal::OnLogin(std::unique_ptr<LoginEvent> event)
{
    if (event == nullptr)
    {
        return;
    }
    m_automaticStep = false;
    const bool wasSelected = IsProfileSelected(0);
    const bool succeeded = event->succeeded != 0;
    const int32_t controller = event->info.controller;
    const bool reconnect = event->info.reconnect;
    // A failed automatic re-login with a profile in use ends the connection. It returns before the
    // records are touched and raises no event. IsConnected can be true here only because
    // m_automaticStep was cleared above.
    if (wasSelected && !succeeded && controller == 0 && IsConnected() && reconnect)
    {
        dbTracef("OnLogin: Relogin failed for account %s, disconnecting",
                 base::Utf16ToUtf8(event->info.account.accountName).c_str());
        if (m_login != nullptr)
        {
            m_login->DisableReconnect();
            m_login->Disconnect();
        }
        return;
    }
    bool hadPrevious = false;
    LoginInfo previous;
    if (controller == 0 && m_loginRecord != nullptr)
    {
        // Copied before the record is dropped, because the check below compares the old account
        // name with the new one. A failed login that gets this far also loses the old record.
        previous = m_loginRecord->info;
        hadPrevious = true;
        m_loginRecord.reset();
    }
    // A copy, since `event` is empty once it has been moved into the record.
    const std::u16string accountName = event->info.account.accountName;
    if (succeeded && controller == 0 && !event->info.account.offline &&
        !event->info.account.profiles.empty())
    {
        dbTracef("NET -- Online: logged in as %s (Steam id %llu)",
                 base::Utf16ToUtf8(accountName).c_str(),
                 static_cast<unsigned long long>(event->info.account.profiles.front().userID));
    }
    const LoginEvent* told = event.get();
    if (succeeded && controller == 0)
    {
        m_loginRecord = std::move(event);
    }
    if (!reconnect)
    {
        ListenerRegistry::Dispatch(*told);
    }

    // The profile is selected again only if controller 0 had a login before, the account name is
    // the same, this is a reconnect, the service is connected and a profile is selected. For
    // example, a first login stops at the first test, and a login asked for under the same name
    // stops at the third. The order decides only which reason is traced.
    if (!hadPrevious)
    {
        dbTracef("OnLogin: no previous login, auto selecting profile not required");
    }
    else if (previous.account.accountName != accountName)
    {
        dbTracef("OnLogin: different account selected, auto selecting profile not required");
    }
    else if (!reconnect)
    {
        dbTracef("OnLogin: not a reconnect, auto selecting profile not required");
    }
    else if (m_login == nullptr || !m_login->IsConnected())
    {
        dbTracef("OnLogin: not connected, auto selecting profile not required");
    }
    else if (!IsProfileSelected(0))
    {
        dbTracef("OnLogin: no profile selected, auto selecting profile not required");
    }
    else
    {
        ProfileInfo profile;
        // The profile record was not touched by the new login, so it still names the profile
        // chosen before the connection was lost.
        GetProfileInfo(0, profile);
        dbTracef("OnLogin: auto selecting profile %s on controller 0",
                 base::Utf16ToUtf8(profile.name).c_str());
        // Set again for the second half of the recovery. The re-login was not dispatched, so no
        // listener ran in the short time the flag was off.
        m_automaticStep = true;
        StartJob(m_login->Create_SelectProfileAsync(0, profile.name, true));
    }
}

void AccountInternal::OnSelectProfile(std::unique_ptr<SelectProfileEvent> event)
{
    if (event == nullptr)
    {
        return;
    }
    m_automaticStep = false;
    const bool wasSelected = IsProfileSelected(0);
    const bool succeeded = event->succeeded != 0;
    const int32_t controller = event->info.controller;
    const bool reselect = event->info.reselect;
    // The counterpart of the check in OnLogin: a failed re-selection disconnects, keeps both
    // records and tells nobody.
    if (wasSelected && !succeeded && controller == 0 && IsConnected() && reselect)
    {
        dbTracef("OnSelectProfile: Reselect failed for profile %s, disconnecting",
                 base::Utf16ToUtf8(event->info.name).c_str());
        if (m_login != nullptr)
        {
            m_login->DisableReconnect();
            m_login->Disconnect();
        }
        return;
    }
    if (controller == 0)
    {
        // Dropped on failure too: after a failed selection that gets this far, controller 0 has no
        // profile record.
        m_profileRecord.reset();
    }
    const SelectProfileEvent* told = event.get();
    if (succeeded && controller == 0)
    {
        m_profileRecord = std::move(event);
    }
    if (!reselect)
    {
        ListenerRegistry::Dispatch(*told);
    }
    else if (m_connectEvent != nullptr)
    {
        dbTracef("NET -- Online: reconnected, profile %s re-selected",
                 base::Utf16ToUtf8(told->info.name).c_str());
        // The listeners get the connect event in place of the selection event. A full recovery
        // runs OnConnect (event held), OnLogin (not told), OnSelectProfile (held event told), so
        // they see one ConnectEvent, at a time when login and profile are in place again.
        ListenerRegistry::Dispatch(*m_connectEvent);
    }
}

// Leaves the records alone, since Logout emptied them before the job started. The controller is
// not looked at, so a logout on any of them ends the match and the parties.
void AccountInternal::OnLogout(std::unique_ptr<LogoutEvent> event)
{
    if (event == nullptr)
    {
        return;
    }
    // The match and the parties go with the profile.
    if (NetworkManagerInternal* manager = NetworkManagerInternal::Get())
    {
        if (MatchInterface* match = manager->GetMatchObject())
        {
            match->DisconnectAsync();
        }
        if (PartyInterface* party = manager->GetPartyInterface())
        {
            party->LeaveAllParties();
        }
    }
    // Told last, so that leaving the match and the parties has already been asked for when the
    // listeners run.
    ListenerRegistry::Dispatch(*event);
}
}  // namespace Net
