/*
 * Holds the network service objects for the life of one manager: it creates them, links them,
 * steps them every frame and deletes them. Create publishes the manager, reads its options and
 * then runs Build, which hands objects made earlier to those made later. An object that cannot be
 * allocated stays null while the rest is still built, so the code checks members before calling
 * them. Update drives three job drivers and the platform service set. Teardown waits for owned
 * jobs, cuts links and then deletes users before the things they use.
 */
#include "shared/network/core/networkmanagerinternal.h"

#include <algorithm>
#include <new>
#include <utility>

#include "engine/debug/trace.h"
#include "shared/network/core/accountinternal.h"
#include "shared/network/core/accountmanagementinternal.h"
#include "shared/network/core/achievementinternal.h"
#include "shared/network/core/advertisementinternal.h"
#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/core/callmanager.h"
#include "shared/network/core/chatinternal.h"
#include "shared/network/core/datastore.h"
#include "shared/network/core/downloadinternal.h"
#include "shared/network/core/fileaccessor.h"
#include "shared/network/core/invitationinternal.h"
#include "shared/network/core/leaderboardinternal.h"
#include "shared/network/core/matchfactory.h"
#include "shared/network/core/networkclock.h"
#include "shared/network/core/newsinternal.h"
#include "shared/network/core/partyfactory.h"
#include "shared/network/core/relationshipinternal.h"
#include "shared/network/core/serviceinterface.h"
#include "shared/network/core/sessionmanager.h"
#include "shared/network/core/statsinternal.h"
#include "shared/network/internal/interfaces/automatchinternal.h"
#include "shared/network/internal/interfaces/matchinterface.h"
#include "shared/network/internal/interfaces/quickmatchinternal.h"
#include "shared/network/internal/interfaces/voiceinternal.h"
#include "shared/network/session/messageinternal.h"

namespace Net
{
namespace
{
NetworkManagerInternal* g_internal = nullptr;
// Counts the allocations that may still succeed. With 2, two calls of MayAllocate return true and
// the following ones false, until the count is set again; a negative value lifts the limit.
int32_t g_buildAllocationsLeft = -1;  // -1: no failure injected

const char* const kNoSessionThread = "-nosessionthread";
const char* const kTransportLog = "-transportlog";

// Whether the build's next pool allocation may go ahead (the test seam's count).
bool MayAllocate()
{
    if (g_buildAllocationsLeft < 0)
    {
        return true;
    }
    if (g_buildAllocationsLeft == 0)
    {
        return false;
    }
    --g_buildAllocationsLeft;
    return true;
}

// A pool object of the build, or null when the pool (or the test seam) refuses.
template <typename T, typename... Args>
T* PoolNew(Args&&... args)
{
    return MayAllocate() ? new T(std::forward<Args>(args)...) : nullptr;
}

// The datastore is no pool class of its own: it is built in a block of the pool.
Datastore* NewDatastore(std::unique_ptr<FileAccessor>& files)
{
    void* block = MayAllocate() ? NetworkMemoryPool::Allocate(sizeof(Datastore)) : nullptr;
    // The accessor is moved only once a block exists. On refusal it stays with Build, which
    // releases it at its end.
    return block != nullptr ? new (block) Datastore(std::move(files)) : nullptr;
}

void DeleteDatastore(Datastore* datastore)
{
    if (datastore != nullptr)
    {
        // Placement new needs its counterpart by hand: first the destructor, then the block back
        // to the pool. A plain delete would not match how the object was made.
        datastore->~Datastore();
        NetworkMemoryPool::Free(datastore);
    }
}

// Deletes a member, resets it and traces the step.
template <typename T>
void DeleteMember(T*& member, const char* name)
{
    // Deleting null is harmless, so a member that was never built passes through here as well and
    // is still traced as deleted.
    delete member;
    member = nullptr;
    dbTracef("NET -- NetworkManager: deleted %s", name);
}

void TraceBuilt(const void* member, const char* name)
{
    dbTracef("NET -- NetworkManager: built %s%s", name, member != nullptr ? "" : " (no memory)");
}
}  // namespace

NetworkManager* NetworkManager::Create(const std::string& productTag,
                                       const std::u16string& applicationName,
                                       int32_t downloaderGameNumber,
                                       const std::u16string& downloaderPath,
                                       std::unique_ptr<FileAccessor> fileAccessor, int argc,
                                       const char* const* argv)
{
    if (Get() != nullptr)
    {
        return nullptr;  // the accessor goes with the parameter
    }
    dbTracef("NetworkManager::Create - creating network manager");
    auto* manager = new NetworkManagerInternal(productTag, applicationName, downloaderGameNumber,
                                               downloaderPath);
    if (manager == nullptr)
    {
        return nullptr;
    }
    // Both pointers are set before Build, so code that runs during the build can already reach the
    // manager, though only the members built up to then are ready.
    g_internal = manager;
    Publish(manager);
    if (argc != 0)
    {
        // Must come before Build, which looks up the transport log option.
        manager->ParseCommandLine(argc, argv);
    }
    manager->Build(std::move(fileAccessor));
    return manager;
}

void NetworkManager::Destroy()
{
    NetworkManagerInternal* manager = g_internal;
    if (manager == nullptr)
    {
        return;
    }
    dbTracef("NetworkManager::Destroy - destroying network manager");
    // Runs while the manager is still published, so code called during the teardown can still find
    // it.
    manager->Teardown();
    delete manager;
    g_internal = nullptr;
    // Another manager may have been published since; that one is left in place.
    if (Get() == manager)
    {
        Publish(nullptr);
    }
}

NetworkManagerInternal* NetworkManagerInternal::Get()
{
    return g_internal;
}

void NetworkManagerInternal::FailBuildAllocationsAfterForTests(int32_t count)
{
    g_buildAllocationsLeft = count;
}

// Only stores the settings. The services are made in Build, after Create has published the manager
// and parsed the options.
NetworkManagerInternal::NetworkManagerInternal(std::string productTag,
                                               std::u16string applicationName,
                                               int32_t downloaderGameNumber,
                                               std::u16string downloaderPath)
    : m_productTag(std::move(productTag)),
      m_downloaderPath(std::move(downloaderPath)),
      m_applicationName(std::move(applicationName)),
      m_downloaderGameNumber(downloaderGameNumber)
{
}

NetworkManagerInternal::~NetworkManagerInternal()
{
    // Teardown has emptied every member; this covers a manager that was never torn down.
    if (m_serviceSet != nullptr || m_jobDriver != nullptr || m_account != nullptr)
    {
        Teardown();
    }
}

// Collects options into a map whose keys keep their dash. The arguments "-transportlog x
// -nosessionthread" give "-transportlog" the value "x" and "-nosessionthread" an empty one. A
// repeated option keeps its last value.
void NetworkManagerInternal::ParseCommandLine(int argc, const char* const* argv)
{
    for (int i = 0; i < argc && argv != nullptr; ++i)
    {
        const char* argument = argv[i];
        // A word without a dash that does not follow an option is skipped, which also passes over
        // a program name in the first place.
        if (argument == nullptr || argument[0] != '-')
        {
            continue;
        }
        const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        // A following word that begins with a dash counts as the next option, so a value such as
        // "-1" cannot be given this way.
        if (next != nullptr && next[0] != '-')
        {
            m_options[argument] = next;
            ++i;  // the value is not examined as an option
        }
        else
        {
            m_options[argument] = std::string();
        }
    }
}

bool NetworkManagerInternal::GetOption(const std::string& name, std::string& value) const
{
    const auto found = m_options.find(name);
    if (found == m_options.end())
    {
        // The caller's value is left untouched, so it can be preset with a default. An option
        // given without a value does overwrite it, with an empty string.
        return false;
    }
    value = found->second;
    return true;
}

bool NetworkManagerInternal::SessionThreadEnabled() const
{
    // Only the presence of the option counts; a value after it makes no difference.
    return m_options.find(kNoSessionThread) == m_options.end();
}

// Construction order is dependency order: constructors receive pointers to members built above
// them, so moving a block up would hand over a pointer that is not set yet. Links that point the
// other way are made by setters once both ends exist.
void NetworkManagerInternal::Build(std::unique_ptr<FileAccessor> fileAccessor)
{
    m_datastore = NewDatastore(fileAccessor);
    TraceBuilt(m_datastore, "datastore");

    // The drivers come before the services because several constructors take them.
    m_jobDriver = PoolNew<AsyncJobDriver>();
    m_cacheDriver = PoolNew<AsyncJobDriver>();
    m_serviceDriver = PoolNew<AsyncJobDriver>();
    TraceBuilt(m_jobDriver, "job driver");
    TraceBuilt(m_cacheDriver, "cache driver");
    TraceBuilt(m_serviceDriver, "service driver");

    // Not made through PoolNew, so it does not use up the test limit. When it is null, the objects
    // below are still built, each with a null service.
    m_serviceSet = BuildPlatformServiceSet();
    TraceBuilt(m_serviceSet, "service set");

    // Comes before chat, relationship, invitation and voice, which are all given the account's
    // pointer.
    m_account = PoolNew<AccountInternal>(
        m_serviceDriver, m_serviceSet != nullptr ? m_serviceSet->GetLoginService() : nullptr,
        m_serviceSet != nullptr ? m_serviceSet->GetAccountService() : nullptr, m_jobDriver);
    TraceBuilt(m_account, "account");
    m_news =
        PoolNew<NewsInternal>(m_serviceSet != nullptr ? m_serviceSet->GetNewsService() : nullptr);
    TraceBuilt(m_news, "news");
    ChatLinks chatLinks;
    chatLinks.service = m_serviceSet != nullptr ? m_serviceSet->GetChatService() : nullptr;
    chatLinks.jobs = m_jobDriver;
    chatLinks.account = m_account;
    chatLinks.manager = this;
    m_chat = PoolNew<ChatInternal>(chatLinks);
    TraceBuilt(m_chat, "chat");
    if (m_chat != nullptr && m_account != nullptr)
    {
        // The account is built first and so cannot receive the chat in its constructor; this
        // closes the loop between the two.
        m_account->LinkChat(m_chat);
    }
    m_relationship = PoolNew<RelationshipInternal>(
        m_serviceSet != nullptr ? m_serviceSet->GetRelationshipService() : nullptr, m_account,
        m_jobDriver);
    TraceBuilt(m_relationship, "relationship");
    if (m_relationship != nullptr && m_account != nullptr)
    {
        m_account->LinkRelationship(m_relationship);
    }
    m_leaderboard = PoolNew<LeaderboardInternal>(
        m_serviceSet != nullptr ? m_serviceSet->GetLeaderboardService() : nullptr, m_jobDriver);
    TraceBuilt(m_leaderboard, "leaderboard");
    if (m_leaderboard != nullptr && m_account != nullptr)
    {
        // The three statistics caches are given the addresses of caches inside the account, so
        // names and IDs are shared. The account therefore has to outlive the leaderboard, and
        // Teardown deletes them in that order.
        m_leaderboard->GetUserStatsCache().SetNameCaches(&m_account->GetUserNameCache(),
                                                         &m_account->GetUserIDCache());
        m_leaderboard->GetPartyStatsCache().SetNameCaches(&m_account->GetUserNameCache(),
                                                          &m_account->GetUserIDCache());
        m_leaderboard->GetPartyByUserIDCache().SetNameCaches(&m_account->GetUserNameCache(),
                                                             &m_account->GetUserIDCache());
    }
    m_achievement = PoolNew<AchievementInternal>(
        m_serviceSet != nullptr ? m_serviceSet->GetAchievementService() : nullptr);
    TraceBuilt(m_achievement, "achievement");
    m_advertisement = PoolNew<AdvertisementInternal>(
        m_serviceSet != nullptr ? m_serviceSet->GetAdvertisementService() : nullptr);
    TraceBuilt(m_advertisement, "advertisement");
    if (m_advertisement != nullptr)
    {
        m_advertisement->SetJobDriver(m_jobDriver);
        m_advertisement->SetAccount(m_account);
    }
    m_message = PoolNew<MessageInternal>();
    TraceBuilt(m_message, "message");
    m_stats = PoolNew<StatsInternal>(
        m_serviceSet != nullptr ? m_serviceSet->GetStatsService() : nullptr, m_jobDriver);
    TraceBuilt(m_stats, "stats");
    m_accountManagement = PoolNew<AccountManagementInternal>();
    TraceBuilt(m_accountManagement, "account management");
    // The invitation context is an argument, so it is made even when the allocation is then
    // refused.
    m_invitation = PoolNew<InvitationInternal>(
        m_jobDriver, m_serviceSet != nullptr ? m_serviceSet->GetInvitationService() : nullptr,
        m_account, MakeNetworkInvitationContext(*this));
    TraceBuilt(m_invitation, "invitation");
    m_download = PoolNew<DownloadInternal>();
    TraceBuilt(m_download, "download");

    // Stays "none" when the option is absent.
    std::string transportLog = "none";
    GetOption(kTransportLog, transportLog);
    // The program's session manager (the session library's, with the transport and the
    // network thread) when it installed one, else the stand-in.
    m_sessionManager = MayAllocate() ? CreateSessionManager(transportLog) : nullptr;
    TraceBuilt(m_sessionManager, "session manager");

    if (MayAllocate())
    {
        // The factory's result counts as one allocation for the test limit. Of the four pointers
        // it returns, Teardown deletes only m_matchObject and merely clears the others.
        const MatchObject match = CreateMatchObject(*this);
        m_match = match.match;
        m_matchControl = match.control;
        m_matchObject = match.matchInterface;
        m_matchJob = match.job;
    }
    TraceBuilt(m_matchObject, "match");
    m_automatch = PoolNew<AutomatchInternal>(AutomatchServices::Of(*this));
    TraceBuilt(m_automatch, "automatch");
    if (MayAllocate())
    {
        // Handled like the match: three pointers come back and only m_partyObject is deleted
        // later.
        const PartyObject party = CreatePartyObject(*this);
        m_party = party.party;
        m_partyObject = party.partyInterface;
        m_partyJob = party.job;
    }
    TraceBuilt(m_partyObject, "party");
    // Takes the message object, which is why Teardown deletes the quick match before it.
    m_quickMatch = PoolNew<QuickMatchInternal>(m_message);
    TraceBuilt(m_quickMatch, "quick match");
    if (m_advertisement != nullptr)
    {
        // These four did not exist when the advertisement was built, so they are linked only now.
        m_advertisement->SetMatch(m_matchControl);
        m_advertisement->SetMessages(m_message);
        m_advertisement->SetQuickMatch(m_quickMatch);
        m_advertisement->SetAutomatch(m_automatch);
    }
    VoiceService* voiceService =
        m_serviceSet != nullptr ? m_serviceSet->GetVoiceService() : nullptr;
    VoiceInternal::Services voiceServices;
    voiceServices.voice = voiceService;
    voiceServices.sessions = m_sessionManager;
    voiceServices.account = m_account;
    voiceServices.jobs = m_jobDriver;
    m_voice = PoolNew<VoiceInternal>(voiceServices);
    TraceBuilt(m_voice, "voice");
    if (m_sessionManager != nullptr && m_voice != nullptr)
    {
        // Voice already received the session manager in its constructor, and here the session
        // manager receives voice. Teardown breaks this second link before it deletes either
        // object.
        m_sessionManager->SetVoice(m_voice, voiceService);
    }

    // The stepped caches, which the cache driver runs on every update.
    if (m_news != nullptr)
    {
        m_news->RegisterCaches(m_cacheDriver);
    }
    if (m_chat != nullptr)
    {
        m_chat->RegisterCaches(m_cacheDriver);
    }
    if (m_relationship != nullptr)
    {
        m_relationship->RegisterCaches(m_cacheDriver);
    }
    if (m_advertisement != nullptr)
    {
        m_advertisement->RegisterCaches(m_cacheDriver);
    }

    if (m_serviceDriver != nullptr)
    {
        // Being registered is what gets these objects stepped from Update. The match and the party
        // enter through the separate job pointers that their factories returned.
        AsyncJob* const parts[] = {m_advertisement, m_matchJob,    m_automatch,
                                   m_partyJob,      m_quickMatch,  m_voice,
                                   m_invitation,    m_leaderboard, m_achievement};
        for (AsyncJob* part : parts)
        {
            m_serviceDriver->RegisterJob(part);  // null does nothing
        }
        dbTracef("NET -- NetworkManager: registered the service objects' jobs");
    }
    // An accessor the datastore did not take goes here.
    fileAccessor.reset();
    // Read for the trace only; nothing in the build depends on it.
    const bool online = m_account != nullptr && m_account->IsConnected();
    dbTracef("NET -- NetworkManager: built (%d service slots, %d job drivers, pool %s)%s",
             m_serviceSet != nullptr ? m_serviceSet->CountServices() : 0,
             (m_jobDriver != nullptr ? 1 : 0) + (m_cacheDriver != nullptr ? 1 : 0) +
                 (m_serviceDriver != nullptr ? 1 : 0),
             NetworkMemoryPool::kPoolName, online ? ", online" : ", offline");
}

// Takes apart what Build made, roughly in reverse. Every member is null afterwards, so the
// destructor's check does not start a second pass after Destroy.
void NetworkManagerInternal::Teardown()
{
    if (m_jobDriver != nullptr)
    {
        // Comes first because owned jobs may still use the objects deleted below.
        m_jobDriver->WaitForOwnedJobs();
    }
    if (m_account != nullptr)
    {
        m_account->Disconnect();
    }
    if (m_sessionManager != nullptr)
    {
        // The network thread stops reading the voice object before it goes.
        m_sessionManager->SetVoice(nullptr, nullptr);
    }
    DeleteMember(m_voice, "voice");
    if (m_advertisement != nullptr)
    {
        m_advertisement->SetQuickMatch(nullptr);  // its host and join jobs report no more
    }
    DeleteMember(m_quickMatch, "quick match");
    // These pointers refer to the party object without owning it. They are cleared before the
    // delete so that nothing reaches the object through them while it is being destroyed.
    m_party = nullptr;
    m_partyJob = nullptr;
    DeleteMember(m_partyObject, "party");
    DeleteMember(m_automatch, "automatch");
    if (m_advertisement != nullptr)
    {
        m_advertisement->SetMatch(nullptr);  // the match goes first
    }
    // Same order as for the party: the borrowed pointers are cleared, then the object behind them
    // is deleted.
    m_match = nullptr;
    m_matchControl = nullptr;
    m_matchJob = nullptr;
    DeleteMember(m_matchObject, "match");
    // Goes after voice, which was given a pointer to it.
    DeleteMember(m_sessionManager, "session manager");
    DeleteMember(m_download, "download");
    DeleteMember(m_invitation, "invitation");
    DeleteMember(m_accountManagement, "account management");
    DeleteMember(m_stats, "stats");
    DeleteMember(m_message, "message");
    DeleteMember(m_advertisement, "advertisement");
    DeleteMember(m_achievement, "achievement");
    DeleteMember(m_leaderboard, "leaderboard");
    DeleteMember(m_relationship, "relationship");
    DeleteMember(m_chat, "chat");
    DeleteMember(m_news, "news");
    // Goes only after voice, advertisement, invitation, leaderboard, relationship and chat, all of
    // which were given the account or parts of it.
    DeleteMember(m_account, "account");
    if (m_serviceSet != nullptr && m_serviceSet->GetCallManager() != nullptr)
    {
        // Has to happen before the service set is deleted, since the call manager is reached
        // through it.
        m_serviceSet->GetCallManager()->TerminateAll();
    }
    // The drivers outlive the service objects, which were given driver pointers or registered as
    // jobs with them.
    DeleteMember(m_serviceDriver, "service driver");
    DeleteMember(m_cacheDriver, "cache driver");
    DeleteMember(m_jobDriver, "job driver");
    // Needs its own helper because the datastore was constructed inside a raw pool block.
    DeleteDatastore(m_datastore);
    m_datastore = nullptr;
    dbTracef("NET -- NetworkManager: deleted datastore");
    // Deleted last: the objects above were built with pointers to its services.
    DeleteMember(m_serviceSet, "service set");
    dbTracef("NET -- NetworkManager: torn down");
}

// One frame of network work: measure the time since the last frame, step every driver once, then
// alternate between the service set and the job driver until no job asks to run at once.
void NetworkManagerInternal::Update()
{
    const uint32_t now = NetworkClock::Now();
    // A stored time of 0 means no update has run yet, so the first frame gets a delta of 0 instead
    // of the whole clock value.
    const uint32_t previous = m_lastUpdateTime == 0 ? now : m_lastUpdateTime;
    // Unsigned subtraction stays right when the clock wraps: from 0xFFFFFFF0 to 0x00000010 gives
    // 32. The cap keeps a long stall from appearing as one huge frame.
    m_frameDelta = std::min(now - previous, kMaxFrameDelta);
    m_lastUpdateTime = now;

    for (AsyncJobDriver* driver : {m_jobDriver, m_cacheDriver, m_serviceDriver})
    {
        if (driver != nullptr)
        {
            driver->Step(false);
        }
    }
    bool ran = false;
    int32_t passes = 0;
    do
    {
        if (m_serviceSet != nullptr)
        {
            // Pumped before each pass, so that whatever it delivers can be picked up by a job in
            // the same frame. It runs at least once per frame, even without a job driver.
            m_serviceSet->Pump();
        }
        // Without a job driver this is false and the loop ends after one pass.
        ran = m_jobDriver != nullptr && m_jobDriver->Step(true);
        ++passes;
    } while (ran && passes < kMaxReadyPasses);
    // Still true here only when the pass limit ended the loop; otherwise the last pass ran
    // nothing.
    if (ran)
    {
        // Jobs that asked to run at once from every pass wait for the next frame.
        AsyncJobDriver::JobList ready;
        // Collected only to name the jobs in the trace; none of them is run here.
        m_jobDriver->CollectReadyJobs(ready);
        for (const AsyncJobDriver::JobEntry& entry : ready)
        {
            dbTracef(
                "NetworkManager::Update - job %s still asks to run after %d passes, next frame",
                entry.job->GetName().c_str(), kMaxReadyPasses);
        }
    }
}

void NetworkManagerInternal::GetRunningJobNames(std::vector<std::string>& names)
{
    names.clear();
    // Without a job driver the list stays empty, and the cache fetches are not looked at either.
    if (m_jobDriver == nullptr)
    {
        return;
    }
    AsyncJobDriver::JobList jobs;
    m_jobDriver->CollectJobs(jobs, nullptr);
    for (const AsyncJobDriver::JobEntry& entry : jobs)
    {
        names.push_back(entry.job->GetName());
    }
    if (m_cacheDriver == nullptr)
    {
        return;
    }
    AsyncJobDriver::JobList caches;
    m_cacheDriver->CollectJobs(caches, nullptr);
    for (const AsyncJobDriver::JobEntry& cache : caches)
    {
        // A cache may itself be a driver that runs fetch jobs. In that case its fetches are
        // listed, not the cache, which is registered there whether or not it is fetching. Jobs of
        // other types are passed over.
        if (const auto* driver = dynamic_cast<const AsyncJobDriver*>(cache.job))
        {
            AsyncJobDriver::JobList fetches;
            driver->CollectJobs(fetches, nullptr);
            for (const AsyncJobDriver::JobEntry& entry : fetches)
            {
                names.push_back(entry.job->GetName());
            }
        }
    }
}

void NetworkManagerInternal::GetLongestServerCall(std::string& name, uint32_t& milliseconds)
{
    // Both results are reset first, so without a call manager the caller reads an empty name and 0
    // rather than old values.
    name.clear();
    milliseconds = 0;
    if (m_serviceSet != nullptr && m_serviceSet->GetCallManager() != nullptr)
    {
        m_serviceSet->GetCallManager()->GetLongestCall(name, milliseconds);
    }
}

void NetworkManagerInternal::ServiceOperation1(int32_t argument)
{
    if (m_serviceSet != nullptr)
    {
        m_serviceSet->ServiceOperation1(argument);
    }
}

void NetworkManagerInternal::ServiceOperation2()
{
    if (m_serviceSet != nullptr)
    {
        m_serviceSet->ServiceOperation2();
    }
}

bool NetworkManagerInternal::CheckForStartupInvitation()
{
    // Without a service set the answer is false, which a caller cannot tell from a real negative
    // answer; the two queries below behave the same.
    return m_serviceSet != nullptr && m_serviceSet->CheckForStartupInvitation();
}

bool NetworkManagerInternal::ServiceQuery1(int32_t argument)
{
    return m_serviceSet != nullptr && m_serviceSet->ServiceQuery1(argument);
}

bool NetworkManagerInternal::ServiceQuery2(int32_t argument)
{
    return m_serviceSet != nullptr && m_serviceSet->ServiceQuery2(argument);
}

void NetworkManagerInternal::SetTransportParameter(int32_t value)
{
    // Without a session manager the value is dropped, not stored for later.
    if (m_sessionManager != nullptr)
    {
        m_sessionManager->SetTransportParameter(value);
    }
}

// This getter and those below return pointers the manager keeps owning. They are null when the
// object could not be built, and they become invalid once Teardown runs, so callers must not
// delete or keep them beyond that.
AccountInterface* NetworkManagerInternal::GetAccountInterface()
{
    return m_account;
}
AccountManagementInterface* NetworkManagerInternal::GetAccountManagementInterface()
{
    return m_accountManagement;
}
NewsInterface* NetworkManagerInternal::GetNewsInterface()
{
    return m_news;
}
ChatInterface* NetworkManagerInternal::GetChatInterface()
{
    return m_chat;
}
RelationshipInterface* NetworkManagerInternal::GetRelationshipInterface()
{
    return m_relationship;
}
LeaderboardInterface* NetworkManagerInternal::GetLeaderboardInterface()
{
    return m_leaderboard;
}
AchievementInterface* NetworkManagerInternal::GetAchievementInterface()
{
    return m_achievement;
}
AdvertisementInterface* NetworkManagerInternal::GetAdvertisementInterface()
{
    return m_advertisement;
}
AutomatchInterface* NetworkManagerInternal::GetAutomatchInterface()
{
    return m_automatch;
}
QuickMatchInterface* NetworkManagerInternal::GetQuickMatchInterface()
{
    return m_quickMatch;
}
PartyInterface* NetworkManagerInternal::GetPartyInterface()
{
    return m_partyObject;
}
VoiceInterface* NetworkManagerInternal::GetVoiceInterface()
{
    return m_voice;
}
MatchInterface* NetworkManagerInternal::GetMatchInterface()
{
    // An override takes precedence even when the manager has built its own match object.
    if (m_matchOverride != nullptr)
    {
        return m_matchOverride;
    }
    return m_matchObject;
}
MessageInterface* NetworkManagerInternal::GetMessageInterface()
{
    return m_message;
}
StatsInterface* NetworkManagerInternal::GetStatsInterface()
{
    return m_stats;
}
InvitationInterface* NetworkManagerInternal::GetInvitationInterface()
{
    return m_invitation;
}
DownloadInterface* NetworkManagerInternal::GetDownloadInterface()
{
    return m_download;
}
UserService* NetworkManagerInternal::GetUserService()
{
    // The account doubles as the user service: this is the same object that GetAccountInterface
    // returns.
    return m_account;
}
}  // namespace Net
