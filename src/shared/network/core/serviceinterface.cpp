/*
 * Gives the platform services their default behaviour and builds, owns and replaces the set that
 * holds them. Apart from two cache refreshes and a few cleared or filled outputs, the defaults do
 * nothing and answer null, zero or false, so a platform overrides just what it supports.
 * BuildPlatformServiceSet tries the registered factory first and falls back to the plain set of
 * BuildServiceSet. The set deletes a service when it is replaced and when the set itself is
 * destroyed.
 */
#include "shared/network/core/serviceinterface.h"

#include "shared/network/core/callmanager.h"
#include "shared/network/core/leaderboardinterface.h"
#include "shared/network/core/memorystatsservice.h"
#include "shared/network/core/offlineachievements.h"
#include "shared/network/core/refreshcacheasync.h"

#include "engine/debug/trace.h"

namespace Net
{
// Turns a service's job into the fetch job a cache needs. Ownership passes to the caller only on
// success; null comes back for no job as well as for a job of the wrong type.
CacheAsync* AdoptFetchJob(OwnedJob job, const Cache& cache)
{
    if (job == nullptr)
    {
        return nullptr;
    }
    // Tested while the OwnedJob still holds the job, so one of the wrong type is let go on return.
    // Only the log tells this case from a null answer.
    if (dynamic_cast<CacheAsync*>(job.get()) == nullptr)
    {
        dbTracef("NET -- %s: error, the service answered job %s, not a fetch job",
                 cache.GetName().c_str(), job->GetName().c_str());
        return nullptr;
    }
    // The static cast relies on the dynamic check above, and release() must come last, after the
    // paths that give the job up.
    return static_cast<CacheAsync*>(job.release());
}

// The request arrives by value, so it ends with the call even though no job is made. The same
// holds for the other defaults below that take an OwnedRequest and answer null.
OwnedJob AccountService::CreateGetUserIDJob(OwnedRequest)
{
    return nullptr;
}
OwnedJob AccountService::CreateGetUserNameJob(OwnedRequest)
{
    return nullptr;
}
OwnedJob AccountService::CreateGetUserStatusJob(OwnedRequest)
{
    return nullptr;
}
OwnedJob AccountService::VerifyStringAsync(const std::u16string&)
{
    return nullptr;
}
// Reports no bytes read and leaves the buffer as it was, so a caller must go by the count and not
// by the contents.
uint32_t AccountService::ReadUserFile(const std::u16string&, void*, uint32_t)
{
    return 0;
}
OwnedJob AccountService::GetUserTitleDataAsync(const std::u16string&)
{
    return nullptr;
}
void AccountService::WriteUserFile(const std::u16string&, const void*, uint32_t, bool& success)
{
    // The function returns nothing, so this output is the only way to report that the data was not
    // written.
    success = false;
}
OwnedJob AccountService::SetUserTitleDataAsync(const std::u16string&, const void*, uint32_t)
{
    return nullptr;
}
// A size of 0 does not tell an absent file from an empty one.
uint32_t AccountService::GetUserFileSize(const std::u16string&)
{
    return 0;
}
uint64_t AccountService::GetAvailableStorage()
{
    return 0;
}
uint32_t AccountService::GetUserFileCount()
{
    return 0;
}
bool AccountService::GetUserFileName(uint32_t, std::u16string& out)
{
    // Cleared so that a caller looping over names with one string does not mistake the previous
    // name for a new one.
    out.clear();
    return false;
}
bool AccountService::DeleteUserFile(const std::u16string&)
{
    return false;
}
uint32_t AccountService::GetServerTime()
{
    return 0;
}
// One of two defaults in these services that pass their request on to a real job instead of
// answering null; ChatService::CreateChatChannelsAsync is the other.
OwnedJob AdvertisementService::Create_FindAdvertisementsAsync(OwnedRequest request)
{
    return RefreshCacheAsync::Create("GetAdvertisementsAsync",
                                     "Net::AdvertisementService::Create_FindAdvertisementsAsync",
                                     std::move(request));
}
OwnedJob AdvertisementService::Create_GetPingAsync(OwnedRequest)
{
    return nullptr;
}
OwnedJob AdvertisementService::Create_HostAsync(MatchInfo&)
{
    return nullptr;
}
OwnedJob AdvertisementService::Create_UpdateAdvertisementAsync(MatchInfo&)
{
    return nullptr;
}
OwnedJob AdvertisementService::Create_UpdateStateAsync(MatchInfo&)
{
    return nullptr;
}
// The three outputs (a number, a string and the ping list) are left untouched, so their values
// mean nothing when the answer is null.
OwnedJob AdvertisementService::Create_JoinAsync(const AdvertisementInfo&, bool,
                                                const std::u16string&, int32_t&, std::string&,
                                                std::vector<PeerPingInfo>&)
{
    return nullptr;
}
OwnedJob AdvertisementService::Create_LeaveAsync(const AdvertisementInfo&)
{
    return nullptr;
}
void AdvertisementService::SetJoinable(const AdvertisementInfo&) {}
void AdvertisementService::OnHostComplete(bool) {}
void AdvertisementService::RefreshLobbyData(bool) {}
// Neither the party nor the flag is written; the null job is the whole answer.
OwnedJob PartyService::Create_HostPartyAsync(PartyInfo&, bool&)
{
    return nullptr;
}
OwnedJob PartyService::Create_LeavePartyAsync(uint64_t, uint64_t)
{
    return nullptr;
}
OwnedJob PartyService::Create_UpdatePartyAdvertisementAsync(PartyInfo&)
{
    return nullptr;
}
// The number is not set here, so a caller should not read it as a result after a null job.
OwnedJob PartyService::Create_JoinPartyAsync(const PartyAdvertisement&, int32_t&)
{
    return nullptr;
}
// RelationshipCache::CreateFetchJob asks for this job. Null means that no fetch was started, which
// differs from a fetch that returns an empty list.
OwnedJob RelationshipService::CreateGetRelationshipJob(OwnedRequest)
{
    return nullptr;
}
// RelationshipInternal::StartJob ignores null, so while connected a request to the plain service
// ends without an event. The not-sent event is raised only when there is no connection.
OwnedJob RelationshipService::CreateAddFriendJob(uint64_t, uint64_t, const std::u16string&)
{
    return nullptr;
}
OwnedJob RelationshipService::CreateRespondFriendJob(uint64_t, uint64_t, bool)
{
    return nullptr;
}
OwnedJob RelationshipService::CreateIgnoreJob(uint64_t, uint64_t)
{
    return nullptr;
}
OwnedJob RelationshipService::CreateClearRelationshipJob(uint64_t, uint64_t)
{
    return nullptr;
}
// This is the form RelationshipInternal::SetPresence calls. The three overloads do not forward to
// one another, so overriding one leaves the other two as they are.
OwnedJob RelationshipService::Create_SetPresenceAsync(uint64_t, int32_t)
{
    return nullptr;
}
OwnedJob RelationshipService::Create_SetPresenceAsync(uint64_t, int32_t, int32_t)
{
    return nullptr;
}
OwnedJob RelationshipService::Create_SetPresenceAsync(uint64_t, int32_t, int32_t, int32_t)
{
    return nullptr;
}
// Does not touch the record. RelationshipInternal::AddFriend depends on this: its fresh record
// keeps status 0, and a new request is made.
bool RelationshipService::GetRelationship(uint64_t, uint64_t, RelationshipRecord&)
{
    return false;
}
bool RelationshipService::GetGroupMembership(uint64_t, uint64_t, GroupMembershipRecord&)
{
    return false;
}
// Like the advertisement refresh, this hands the request to a job that completes its entries
// without data. A null answer would not do that.
OwnedJob ChatService::CreateChatChannelsAsync(OwnedRequest request)
{
    return RefreshCacheAsync::Create(
        "GetChatChannelsAsync", "Net::ChatService::CreateChatChannelsAsync", std::move(request));
}
ChatService::~ChatService() = default;
// Leaves the channels in the order the caller gave them.
void ChatService::SortChannels(std::vector<ChatChannelEntry>&) {}
void ChatService::SetPublicChannels(const std::vector<std::u16string>&) {}
OwnedJob ChatService::JoinChannelByName(const std::u16string&)
{
    return nullptr;
}
OwnedJob ChatService::JoinChannelByID(uint64_t, uint8_t)
{
    return nullptr;
}
OwnedJob ChatService::JoinDefaultChannel()
{
    return nullptr;
}
OwnedJob ChatService::SendText(uint64_t, uint8_t, const std::u16string&, const std::u16string&)
{
    return nullptr;
}
// SendWhispersAsyncJob skips null jobs, so with this default nothing is sent and its completion
// event is still raised.
OwnedJob ChatService::SendWhisper(uint64_t, const std::u16string&, const std::u16string&,
                                  const std::u16string&)
{
    return nullptr;
}
OwnedJob ChatService::LeaveChannel(uint64_t)
{
    return nullptr;
}
void ChatService::BanUser(uint64_t, uint32_t) {}
void ChatService::UnbanUser(uint64_t) {}
void ChatService::GetBanList(std::vector<ChatBanListEntry>& out)
{
    // Empties the list, so entries from an earlier call do not look like current bans.
    out.clear();
}
// The count is not written, so false has to be checked before it is used.
bool ChatService::GetNumberOfPlayers(int64_t&)
{
    return false;
}
// Adds nothing and, unlike GetBanList and GetTrackedUsers, does not clear: the channels already in
// the list belong to the caller and stay.
void ChatService::AppendChannels(std::vector<ChatChannelEntry>&) {}
// The observer is not kept, so this default never calls it back.
void ChatService::TrackUser(uint64_t, ChatTrackObserver*) {}
bool ChatService::QueryTrackedUser(uint64_t)
{
    return false;
}
void ChatService::GetTrackedUsers(std::vector<uint64_t>& out)
{
    out.clear();
}
// The account management defaults answer null whatever ids they are given, so no request is
// started.
OwnedJob AccountManagementService::CreateAccountJob(OwnedRequest)
{
    return nullptr;
}
OwnedJob AccountManagementService::CreateRequestJob2(uint64_t)
{
    return nullptr;
}
OwnedJob AccountManagementService::CreateRequestJob3(uint64_t, uint64_t)
{
    return nullptr;
}
OwnedJob AccountManagementService::CreateRequestJob4(uint64_t, uint64_t)
{
    return nullptr;
}
OwnedJob AccountManagementService::CreateRequestJob5(uint64_t, uint64_t, uint64_t)
{
    return nullptr;
}
OwnedJob AccountManagementService::CreateRequestJob6(uint64_t)
{
    return nullptr;
}
OwnedJob AccountManagementService::CreateRequestJob7(uint64_t, uint64_t)
{
    return nullptr;
}
OwnedJob AccountManagementService::CreateRequestJob8(uint64_t)
{
    return nullptr;
}
OwnedJob AccountManagementService::CreateRequestJob9(uint64_t, uint64_t, uint64_t)
{
    return nullptr;
}
OwnedJob AccountManagementService::CreateRequestJob10(uint64_t)
{
    return nullptr;
}
OwnedJob AccountManagementService::CreateRequestJob11(uint64_t)
{
    return nullptr;
}
OwnedJob AccountManagementService::CreateRequestJob12(uint64_t, uint64_t)
{
    return nullptr;
}

// A null job means that there is nothing to wait for, not that voice is ready.
OwnedJob VoiceService::Initialise()
{
    return nullptr;
}

// None of the automatch defaults keeps any state, so starting, polling, stopping and cancelling
// can come in any order without effect.
OwnedJob AutomatchService::CreatePartyJob(uint64_t)
{
    return nullptr;
}
OwnedJob AutomatchService::CreateStartPollingJob(OwnedRequest)
{
    return nullptr;
}
OwnedJob AutomatchService::CreateUpdateStatusJob(uint64_t, uint64_t, bool)
{
    return nullptr;
}
OwnedJob AutomatchService::CreateDestroyPartyJob(uint64_t)
{
    return nullptr;
}
OwnedJob AutomatchService::CreateRemoveMemberJob(uint64_t, uint64_t, int32_t)
{
    return nullptr;
}
OwnedJob AutomatchService::CreateStopPollingJob(uint64_t)
{
    return nullptr;
}
OwnedJob AutomatchService::CreatePollJob(uint64_t)
{
    return nullptr;
}
OwnedJob AutomatchService::CreateJoinJob(uint64_t)
{
    return nullptr;
}
OwnedJob AutomatchService::CreateHostJob(uint64_t)
{
    return nullptr;
}
OwnedJob AutomatchService::CreateReportJob(uint64_t)
{
    return nullptr;
}
OwnedJob AutomatchService::CreateGetAutomatchMapsJob(OwnedRequest)
{
    return nullptr;
}
OwnedJob AutomatchService::CreateCancelJob(uint64_t)
{
    return nullptr;
}

// The invitation defaults take the details by const reference and neither keep nor change them.
OwnedJob InvitationService::Create_ExtendInvitationAsync(const InvitationDetails&)
{
    return nullptr;
}
OwnedJob InvitationService::Create_CancelInvitationAsync(const InvitationDetails&)
{
    return nullptr;
}
OwnedJob InvitationService::Create_ReplyToInvitationAsync(const InvitationDetails&, int32_t)
{
    return nullptr;
}

void AchievementService::Load(const char*, const char*, int32_t, int32_t) {}
void AchievementService::Load(const char*) {}
// Stays false even after Load, as the defaults store nothing. Code that waits for the statistics
// must not rely on this turning true.
bool AchievementService::AreStatsReady()
{
    return false;
}
void AchievementService::Grant(const char*) {}
void AchievementService::Clear(const char*) {}
void AchievementService::IncProgress(const char*, int32_t) {}
void AchievementService::SetProgress(const char*, int32_t) {}
bool AchievementService::HasProgress(const char*, int32_t&)
{
    return false;
}
// Two separate answers: the return value tells whether the question could be answered, the bool
// whether the achievement is granted. Here the first is false and the second is not written.
bool AchievementService::IsGranted(const char*, bool&)
{
    return false;
}
bool AchievementService::GetProgress(const char*, int32_t&)
{
    return false;
}
bool AchievementService::GetProgressRange(const char*, int32_t&, int32_t&, int32_t&)
{
    return false;
}
// Writes nothing into the buffer, not even a terminator, so after false it must not be read as a
// string. GetDescription behaves the same.
bool AchievementService::GetDisplayName(const char*, char16_t*, int32_t)
{
    return false;
}
bool AchievementService::GetDescription(const char*, char16_t*, int32_t)
{
    return false;
}
void AchievementService::RequestIcon(const char*) {}

// BuildServiceSet does not use this default; it installs MemoryStatsService in the statistics
// slot.
OwnedJob StatsService::Create_PostStatsAsync(const uint8_t*, uint32_t, const uint8_t*, uint32_t,
                                             const std::string&, uint32_t, uint32_t)
{
    return nullptr;
}

// The leaderboard defaults start nothing. The plain set installs OfflineLeaderboard in their
// place.
OwnedJob LeaderboardService::Create_GetUserStatsAsync(OwnedRequest)
{
    return nullptr;
}
OwnedJob LeaderboardService::Create_GetPartyStatsAsync(OwnedRequest)
{
    return nullptr;
}
OwnedJob LeaderboardService::Create_GetPartyStatsByUserIDAsync(OwnedRequest)
{
    return nullptr;
}
OwnedJob LeaderboardService::Create_SubmitRequestAsync(OwnedRequest)
{
    return nullptr;
}
OwnedJob LeaderboardService::Create_GetLeaderboardAsync(uint64_t, const std::string&, int32_t,
                                                        int32_t, int32_t, int32_t)
{
    return nullptr;
}
OwnedJob LeaderboardService::WriteStatValues(uint64_t, uint64_t, uint64_t, int32_t)
{
    return nullptr;
}
OwnedJob LeaderboardService::WriteStatText(uint64_t, const std::u16string&,
                                           const std::array<int32_t, 5>&)
{
    return nullptr;
}
OwnedJob LeaderboardService::WriteStatList(uint64_t, const std::vector<std::u16string>&,
                                           const std::array<int32_t, 3>&)
{
    return nullptr;
}
// Two separate entry points, one by description and one by name. Neither calls the other, so a
// service that supports both must override both.
OwnedJob LeaderboardService::Create_UploadEntryAsync(uint64_t, const LeaderboardDescription&,
                                                     int32_t, int32_t, const std::vector<int32_t>&)
{
    return nullptr;
}
OwnedJob LeaderboardService::Create_UploadEntryAsync(uint64_t, const std::string&, int32_t, int32_t,
                                                     const std::vector<int32_t>&)
{
    return nullptr;
}
OwnedJob LeaderboardService::Create_RequestUserStatsExtAsync(uint64_t, uint64_t)
{
    return nullptr;
}
// Callers have to cope with null here, as no statistics object is made for the session.
OwnedSessionStats MatchService::CreateSessionStats(uint64_t, int32_t, int32_t)
{
    return nullptr;
}
OwnedJob MatchService::Create_ReportStatsAsync(const PlayerRatingRecord& player,
                                               uint32_t& newRating, float& newReliability)
{
    // The outputs are filled although no job is made, so the caller can go on with valid numbers.
    // A player with rating 1500 and reliability 0.5 gets 1500 and 0.5 back, unchanged by the
    // match.
    newRating = player.rating;
    newReliability = player.reliability;
    return nullptr;
}
OwnedJob MatchService::Create_ReportResultsAsync(uint64_t, uint64_t, int32_t)
{
    return nullptr;
}
void MatchService::MigrateMatchHost(uint16_t, const std::string&) {}
void MatchService::AddMatchVoiceRecipients(const VoiceTalkerRecord&) {}
void MatchService::RemoveMatchVoiceRecipients(const VoiceTalkerRecord&) {}
// On false the record is not filled in. The two estimates below likewise leave their float as it
// was.
bool MatchService::GetLocalUserRating(RatingRecord&)
{
    return false;
}
bool MatchService::GetRatingChageForLosing(int32_t, float&)
{
    return false;
}
bool MatchService::GetWinProbability(int32_t, float&)
{
    return false;
}

OwnedJob LeaderboardService::Create_StoreUserStatsExtAsync(uint64_t)
{
    return nullptr;
}
// The type of the output variable picks the float or the integer form; neither writes to it here.
bool LeaderboardService::GetUserStatsExt(uint64_t, const std::string&, float&)
{
    return false;
}
bool LeaderboardService::GetUserStatsExt(uint64_t, const std::string&, int32_t&)
{
    return false;
}
bool LeaderboardService::UpdateAvgRateStatExt(const std::string&, float, double)
{
    return false;
}
// The argument type selects the overload, so pass a float or an int32_t exactly. A plain double
// converts equally well to both and does not compile.
bool LeaderboardService::SetUserStatsExt(const std::string&, float)
{
    return false;
}
bool LeaderboardService::SetUserStatsExt(const std::string&, int32_t)
{
    return false;
}

// The three news defaults drop their request and answer null. They do not complete its entries the
// way the advertisement and chat refreshes do.
OwnedJob NewsService::CreateGetTipsJob(OwnedRequest)
{
    return nullptr;
}
OwnedJob NewsService::CreateGetNewsJob(OwnedRequest)
{
    return nullptr;
}
OwnedJob NewsService::CreateGetOnlineStatsJob(OwnedRequest)
{
    return nullptr;
}

namespace
{
// Deletes the held service and then stores the new one; deleting null is harmless, so an empty
// slot needs no special case. The new object must not be the one already held, since it would be
// gone before its pointer is stored.
template <typename Service>
void Replace(Service*& member, Service* service)
{
    delete member;
    member = service;
}
}  // namespace

ServiceInterface::~ServiceInterface()
{
    // The cast is needed because the template deduces Service from both arguments, and a bare
    // nullptr has no pointer type to deduce from. The slots are emptied in the reverse of the
    // order in which BuildServiceSet fills them, so the call manager goes last.
    Replace(m_chat, static_cast<ChatService*>(nullptr));
    Replace(m_stats, static_cast<StatsService*>(nullptr));
    Replace(m_relationship, static_cast<RelationshipService*>(nullptr));
    Replace(m_news, static_cast<NewsService*>(nullptr));
    Replace(m_invitation, static_cast<InvitationService*>(nullptr));
    Replace(m_match, static_cast<MatchService*>(nullptr));
    Replace(m_login, static_cast<LoginService*>(nullptr));
    Replace(m_leaderboard, static_cast<LeaderboardService*>(nullptr));
    Replace(m_achievement, static_cast<AchievementService*>(nullptr));
    Replace(m_voice, static_cast<VoiceService*>(nullptr));
    Replace(m_party, static_cast<PartyService*>(nullptr));
    Replace(m_quickMatch, static_cast<QuickMatchService*>(nullptr));
    Replace(m_automatch, static_cast<AutomatchService*>(nullptr));
    Replace(m_advertisement, static_cast<AdvertisementService*>(nullptr));
    Replace(m_accountManagement, static_cast<AccountManagementService*>(nullptr));
    Replace(m_account, static_cast<AccountService*>(nullptr));
    Replace(m_callManager, static_cast<CallManager*>(nullptr));
}

int32_t ServiceInterface::CountServices() const
{
    // The 17 slots are listed by hand. A new service has to be added here and in the destructor,
    // or it is neither counted nor deleted. A set fresh from BuildServiceSet counts 17.
    const void* members[] = {
        m_callManager, m_account, m_accountManagement, m_advertisement, m_automatch, m_quickMatch,
        m_party,       m_voice,   m_achievement,       m_leaderboard,   m_login,     m_match,
        m_invitation,  m_news,    m_relationship,      m_stats,         m_chat};
    int32_t count = 0;
    for (const void* member : members)
    {
        count += member != nullptr ? 1 : 0;
    }
    return count;
}

// Like the setters below, takes ownership of the object and deletes the one it replaces; null just
// empties the slot. Pointers fetched earlier from that slot are no longer valid afterwards.
void ServiceInterface::SetCallManager(CallManager* service)
{
    Replace(m_callManager, service);
}
void ServiceInterface::SetAccountService(AccountService* service)
{
    Replace(m_account, service);
}
void ServiceInterface::SetAccountManagementService(AccountManagementService* service)
{
    Replace(m_accountManagement, service);
}
void ServiceInterface::SetAdvertisementService(AdvertisementService* service)
{
    Replace(m_advertisement, service);
}
void ServiceInterface::SetAutomatchService(AutomatchService* service)
{
    Replace(m_automatch, service);
}
void ServiceInterface::SetQuickMatchService(QuickMatchService* service)
{
    Replace(m_quickMatch, service);
}
void ServiceInterface::SetPartyService(PartyService* service)
{
    Replace(m_party, service);
}
void ServiceInterface::SetVoiceService(VoiceService* service)
{
    Replace(m_voice, service);
}
void ServiceInterface::SetAchievementService(AchievementService* service)
{
    Replace(m_achievement, service);
}
void ServiceInterface::SetLeaderboardService(LeaderboardService* service)
{
    Replace(m_leaderboard, service);
}
void ServiceInterface::SetLoginService(LoginService* service)
{
    Replace(m_login, service);
}
void ServiceInterface::SetMatchService(MatchService* service)
{
    Replace(m_match, service);
}
void ServiceInterface::SetInvitationService(InvitationService* service)
{
    Replace(m_invitation, service);
}
void ServiceInterface::SetNewsService(NewsService* service)
{
    Replace(m_news, service);
}
// RelationshipInternal and its cache keep the raw pointer they were built with, so replace the
// service only while no such object still uses the old one.
void ServiceInterface::SetRelationshipService(RelationshipService* service)
{
    Replace(m_relationship, service);
}
void ServiceInterface::SetStatsService(StatsService* service)
{
    Replace(m_stats, service);
}
void ServiceInterface::SetChatService(ChatService* service)
{
    Replace(m_chat, service);
}

// An empty invitation slot counts as no invitation.
bool BaseServiceSet::CheckForStartupInvitation()
{
    InvitationService* invitations = GetInvitationService();
    return invitations != nullptr && invitations->CheckForStartupInvitation();
}

// Fills each slot that CountServices looks at, so users of the plain set find an object for each
// service. The caller receives the set, and the set owns the services.
ServiceInterface* BuildServiceSet()
{
    auto* set = new BaseServiceSet();
    set->SetCallManager(new CallManager());
    set->SetAccountService(new AccountService());
    set->SetAccountManagementService(new AccountManagementService());
    set->SetAdvertisementService(new AdvertisementService());
    set->SetAutomatchService(new AutomatchService());
    set->SetQuickMatchService(new QuickMatchService());
    set->SetPartyService(new PartyService());
    set->SetVoiceService(new VoiceService());
    // Replaces the plain AchievementService, whose Grant and SetProgress do nothing.
    set->SetAchievementService(new OfflineAchievementService());
    // Without a platform the statistics live in the machine's offline store.
    set->SetLeaderboardService(new OfflineLeaderboard());
    set->SetLoginService(new LoginService());
    set->SetMatchService(new MatchService());
    set->SetInvitationService(new InvitationService());
    set->SetNewsService(new NewsService());
    set->SetRelationshipService(new RelationshipService());
    // Without an online platform the reports are kept on this machine.
    set->SetStatsService(new MemoryStatsService());
    set->SetChatService(new ChatService());
    return set;
}

namespace
{
// Null until a platform registers itself, in which case the plain set is built.
ServiceSetFactory g_platformFactory = nullptr;
}  // namespace

// Must be called before BuildPlatformServiceSet to have an effect; sets already built do not
// change. A second call replaces the first factory, and null goes back to the plain set.
void SetPlatformServiceSetFactory(ServiceSetFactory factory)
{
    g_platformFactory = factory;
}

ServiceInterface* BuildPlatformServiceSet()
{
    if (g_platformFactory != nullptr)
    {
        // A factory may decline by answering null. The call then falls through to the plain set,
        // so the game still gets its services.
        if (ServiceInterface* set = g_platformFactory())
        {
            return set;
        }
    }
    return BuildServiceSet();
}
}  // namespace Net
