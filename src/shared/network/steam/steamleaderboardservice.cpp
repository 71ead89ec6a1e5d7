/*
 * Reads and writes single statistics at once, and builds the jobs for whatever needs an answer
 * from Steam's servers. The two statistics jobs here are small state machines driven by Process():
 * step 0 takes the game id, step 1 makes the request, step 2 waits, step 3 means success and step
 * 4 failure. Callbacks and OnTimeout() only move the step; Process() then sees a step of 3 or more
 * and sends the closing event through End(). The request job shares the local statistics flag with
 * the service, so a later request for the local user can succeed without asking Steam again.
 */
#include "shared/network/steam/steamleaderboardservice.h"

#include "engine/debug/trace.h"
#include "kits/steam/steamuser.h"
#include "kits/steam/steamuserstats.h"
#include "kits/steam/steamutils.h"
#include "shared/network/core/accountevents.h"
#include "shared/network/core/leaderboardevents.h"
#include "shared/network/steam/steamleaderboardjobs.h"
#include "shared/network/steam/steamnames.h"
#include "shared/network/steam/steamservice.h"

namespace Net
{
namespace
{
// The game id Steam's statistics callbacks carry: the application id in its low 24 bits.
uint64_t GameIdOf(ISteamUtils& utils)
{
    // The statistics callbacks are matched against this value, so one that belongs to another game
    // is ignored. The mask drops the bits above the low 24: 0x010001E0 becomes 0x1E0, which is
    // 480.
    return static_cast<uint64_t>(utils.GetAppID()) & 0xFFFFFFu;
}

// Puts a newly allocated job under ownership in the same expression, so the factories below never
// hold a bare pointer across other code.
template <class Job>
OwnedJob Made(Job* job)
{
    return OwnedJob(job);
}
}  // namespace

// On a miss, out keeps its old value, so the caller must look at the result before using the
// handle.
bool SteamLeaderboardService::FindHandle(const std::string& name, SteamLeaderboard_t& out) const
{
    const auto found = m_handles.find(name);
    if (found == m_handles.end())
    {
        return false;
    }
    out = found->second;
    return true;
}

// A name stored twice keeps the later handle, and the handle count does not grow.
void SteamLeaderboardService::StoreHandle(const std::string& name, SteamLeaderboard_t handle)
{
    m_handles[name] = handle;
}

void SteamLeaderboardService::OnAccountEvent(const AccountEvent& event)
{
    // Only a connect that failed matters here. A successful one leaves the flag alone, since the
    // flag is raised by a request job that received the statistics. Once it is cleared, the next
    // local request goes to Steam again instead of ending at once.
    if (event.kindType == kAccountEventConnect && event.succeeded == 0)
    {
        m_localStats = false;
    }
}

// One body serves both value types: the type of out picks the float or the int32_t overload of the
// Steam call. On failure the caller gets false and should not rely on out.
template <class Value>
bool SteamLeaderboardService::ReadStat(uint64_t steamId, const std::string& name, Value& out) const
{
    ISteamUserStats* stats = SteamUserStats();
    if (stats == nullptr)
    {
        dbTracef("SteamLeaderboardService::GetUserStatsExt() -- failed. SteamUserStats() is null.");
        return false;
    }
    const uint64_t local = SteamService::GetLocalSteamID().ToUint64();
    // A local id of 0 means that nobody is logged in yet. Without the first test, a steamId of 0
    // would equal it and be read as the local user's.
    if (local != 0 && steamId == local)
    {
        return stats->GetStat(name.c_str(), &out);
    }
    // Steam answers this from statistics it has already downloaded, so a request job for that user
    // has to succeed first.
    return stats->GetUserStat(CSteamID(steamId), name.c_str(), &out);
}

bool SteamLeaderboardService::GetUserStatsExt(uint64_t steamId, const std::string& name, float& out)
{
    return ReadStat(steamId, name, out);
}

bool SteamLeaderboardService::GetUserStatsExt(uint64_t steamId, const std::string& name,
                                              int32_t& out)
{
    return ReadStat(steamId, name, out);
}

namespace
{
// Shared by the three writers below, so that a null interface is traced in one place and each of
// them simply returns false.
ISteamUserStats* WritableStats()
{
    ISteamUserStats* stats = SteamUserStats();
    if (stats == nullptr)
    {
        dbTracef("SteamStatsService::SetUserStatsExt() -- failed. SteamUserStats() is null.");
    }
    return stats;
}
}  // namespace

// Steam keeps the running average itself; the caller passes only what this session adds, such as a
// count of 30 over a sessionLength of 60.0. Like the two setters below, this changes Steam's local
// copy, and a store job has to follow to send it to the servers.
bool SteamLeaderboardService::UpdateAvgRateStatExt(const std::string& name, float count,
                                                   double sessionLength)
{
    ISteamUserStats* stats = WritableStats();
    return stats != nullptr && stats->UpdateAvgRateStat(name.c_str(), count, sessionLength);
}

bool SteamLeaderboardService::SetUserStatsExt(const std::string& name, float value)
{
    ISteamUserStats* stats = WritableStats();
    return stats != nullptr && stats->SetStat(name.c_str(), value);
}

// The overload must fit the type the statistic was declared with on Steam, so an integer statistic
// has to be written with an int32_t and not a float.
bool SteamLeaderboardService::SetUserStatsExt(const std::string& name, int32_t value)
{
    ISteamUserStats* stats = WritableStats();
    return stats != nullptr && stats->SetStat(name.c_str(), value);
}

OwnedJob SteamLeaderboardService::Create_GetUserStatsAsync(OwnedRequest request)
{
    return SteamCacheAsyncJob::CreateFor<SteamGetUserStatsAsync>(std::move(request));
}

OwnedJob SteamLeaderboardService::Create_GetLeaderboardAsync(uint64_t requestId,
                                                             const std::string& name,
                                                             int32_t detailCount, int32_t firstRank,
                                                             int32_t lastRank, int32_t requestType)
{
    // The job keeps a reference to this service for its handle cache, so the service must outlive
    // it. The same holds for the upload and request jobs below.
    return Made(new SteamGetLeaderboardAsync(*this, requestId, name, detailCount, firstRank,
                                             lastRank, requestType));
}

OwnedJob SteamLeaderboardService::Create_UploadEntryAsync(uint64_t requestId,
                                                          const LeaderboardDescription& board,
                                                          int32_t uploadType, int32_t score,
                                                          const std::vector<int32_t>& details)
{
    return Made(new SteamUploadEntryAsync(*this, requestId, board, uploadType, score, details));
}

OwnedJob SteamLeaderboardService::Create_UploadEntryAsync(uint64_t requestId,
                                                          const std::string& name,
                                                          int32_t uploadType, int32_t score,
                                                          const std::vector<int32_t>& details)
{
    return Made(new SteamUploadEntryAsync(*this, requestId, name, uploadType, score, details));
}

OwnedJob SteamLeaderboardService::Create_RequestUserStatsExtAsync(uint64_t steamId,
                                                                  uint64_t requestId)
{
    return Made(new SteamRequestUserStatsExtAsync(*this, steamId, requestId));
}

OwnedJob SteamLeaderboardService::Create_StoreUserStatsExtAsync(uint64_t requestId)
{
    // Takes no service, unlike the request job: storing neither reads nor changes the local
    // statistics flag.
    return Made(new SteamStoreUserStatsExtAsync(requestId));
}

// ---- The user statistics cache's fetch ----

SteamGetUserStatsAsync::SteamGetUserStatsAsync(CacheFetchRequest& request)
    : SteamCacheAsyncJob("GetUserStatsAsync", request)
{
}

JobState SteamGetUserStatsAsync::Process()
{
    // No Steam call is made, so the job is over in its first pass.
    Finish();
    return kJobFinished;
}

// ---- A user's statistics ----

SteamRequestUserStatsExtAsync::SteamRequestUserStatsExtAsync(SteamLeaderboardService& service,
                                                             uint64_t steamId, uint64_t requestId)
    : SteamAsyncJob("SteamRequestUserStatsExtAsync", kTimeoutMilliseconds),
      m_service(service),
      m_received(this, &SteamRequestUserStatsExtAsync::OnUserStatsReceived),
      m_requestId(requestId),
      m_steamId(steamId),
      // Id 0: asked for before the client logged in, when the local user had no id yet.
      m_local(steamId == 0 || steamId == SteamService::GetLocalSteamID().ToUint64())
{
    SetWaitOnDestruction(false);
}

void SteamRequestUserStatsExtAsync::OnTimeout()
{
    // A step of 3 or 4 is already an outcome, and a late timeout must not turn a success into a
    // failure.
    if (m_step < 3)
    {
        m_step = 4;
    }
}

void SteamRequestUserStatsExtAsync::OnUserStatsReceived(UserStatsReceived_t* received)
{
    // The callback is broadcast, so it can also fire for another game, another user or a request
    // made elsewhere. Only a local request that is waiting in step 2 takes it; an answer that
    // comes after the timeout finds step 4 and is dropped. Another user's answer arrives through
    // m_call instead.
    if (m_step != 2 || !m_local || received->m_nGameID != m_gameId ||
        received->m_steamIDUser.ToUint64() != m_steamId)
    {
        return;
    }
    if (received->m_eResult == k_EResultOK)
    {
        m_step = 3;
        return;
    }
    dbTracef("SteamRequestUserStatsExtAsync::OnLocalUserStatsReceived() -- failed. result[%d/%s].",
             static_cast<int>(received->m_eResult), EResultName(received->m_eResult));
    m_step = 4;
}

// Does nothing once an id is set, so Process() can call it again in each pass that finds the user
// logged on.
void SteamRequestUserStatsExtAsync::TakeLocalId()
{
    // Asked for before the client logged in, the local user had no id yet: it is the one
    // logged in now.
    if (m_local && m_steamId == 0)
    {
        m_steamId = SteamService::GetLocalSteamID().ToUint64();
    }
}

JobState SteamRequestUserStatsExtAsync::End()
{
    const bool success = m_step == 3;
    if (m_local)
    {
        // Set before the event goes out, so a listener that asks for statistics from its handler
        // already finds the new flag. A request for another user leaves the flag as it was.
        m_service.SetLocalStats(success);
    }
    SetFinished();
    ListenerRegistry::Dispatch(ReceivedUserStatsExtEvent(success, m_requestId, m_steamId));
    return kJobFinished;
}

JobState SteamRequestUserStatsExtAsync::Process()
{
    if (m_step == 0)
    {
        ISteamUtils* utils = SteamUtils();
        // With the statistics already received, the job goes from step 0 straight to 3 and sends
        // its event in this same pass, without a call to Steam.
        if (m_local && m_service.HasLocalStats())
        {
            // The local statistics are there: the user is logged in and has its id.
            TakeLocalId();
            m_step = 3;
        }
        else if (utils == nullptr)
        {
            dbTracef(
                "SteamRequestUserStatsExtAsync::Process() -- Init failed. SteamUtils() is null. "
                "userID[%lld]",
                static_cast<long long>(m_steamId));
            m_step = 4;
        }
        else
        {
            m_gameId = GameIdOf(*utils);
            m_step = 1;
        }
    }
    // A plain if, not an else, so that a job leaving step 0 makes its request in the same pass.
    if (m_step == 1)
    {
        ISteamUser* user = SteamUser();
        ISteamUserStats* stats = SteamUserStats();
        // Until the user is logged on, the job stays in step 1 and tries again in the next pass,
        // up to the timeout of 30000 milliseconds.
        if (user != nullptr && stats != nullptr && user->BLoggedOn())
        {
            // Must come before the request: the callback compares its user with m_steamId, and an
            // id still at 0 would never match.
            TakeLocalId();
            if (!m_local)
            {
                m_call.Start(stats->RequestUserStats(CSteamID(m_steamId)));
                m_step = 2;
            }
            else if (stats->RequestCurrentStats())
            {
                // If RequestCurrentStats() returns false, the step stays at 1 and the request is
                // repeated in the next pass.
                m_step = 2;
            }
        }
    }
    else if (m_step == 2 && !m_local && m_call.UpdateAndCheckDone())
    {
        const EResult result = m_call.GetResult().m_eResult;
        // Steam reports k_EResultFail for a user who has no statistics, which counts as an answer
        // here and not as an error.
        if (m_call.Succeeded() && (result == k_EResultOK || result == k_EResultFail))
        {
            m_step = 3;
        }
        else
        {
            const int32_t failure = LeaderboardCallFailure(m_call);
            dbTracef(
                "SteamRequestUserStatsExtAsync::OnUserStatsReceived() -- failed. userID[%lld], "
                "failure[%d]",
                static_cast<long long>(m_steamId), static_cast<int>(failure));
            m_step = 4;
        }
    }
    if (m_step >= 3)
    {
        return End();
    }
    const JobState state = SteamAsyncJob::Process();
    // The base's pass can move the step, as OnTimeout() does. Looking again ends the job with its
    // event in this pass rather than the next.
    return m_step >= 3 ? End() : state;
}

// ---- Storing the local user's statistics ----

SteamStoreUserStatsExtAsync::SteamStoreUserStatsExtAsync(uint64_t requestId)
    : SteamAsyncJob("SteamStoreUserStatsExtAsync", kTimeoutMilliseconds),
      m_stored(this, &SteamStoreUserStatsExtAsync::OnUserStatsStored),
      m_requestId(requestId)
{
}

void SteamStoreUserStatsExtAsync::OnTimeout()
{
    if (m_step < 3)
    {
        m_step = 4;
    }
}

void SteamStoreUserStatsExtAsync::OnUserStatsStored(UserStatsStored_t* stored)
{
    // This callback carries no user id, so the game id and the waiting step are all there is to
    // match it by.
    if (m_step != 2 || stored->m_nGameID != m_gameId)
    {
        return;
    }
    if (stored->m_eResult == k_EResultOK)
    {
        m_step = 3;
        return;
    }
    dbTracef("SteamStoreUserStatsExtAsync::OnUserStatsReceived() -- failed. result[%d/%s].",
             static_cast<int>(stored->m_eResult), EResultName(stored->m_eResult));
    m_step = 4;
}

JobState SteamStoreUserStatsExtAsync::End()
{
    // Marked finished before the dispatch, so the job is already over when listeners run.
    SetFinished();
    ListenerRegistry::Dispatch(StoredUserStatsExtEvent(m_step == 3, m_requestId));
    return kJobFinished;
}

JobState SteamStoreUserStatsExtAsync::Process()
{
    if (m_step == 0)
    {
        if (ISteamUtils* utils = SteamUtils())
        {
            m_gameId = GameIdOf(*utils);
            m_step = 1;
        }
        else
        {
            dbTracef(
                "SteamStoreUserStatsExtAsync::Process() -- Init failed. SteamUtils() is null.");
            m_step = 4;
        }
    }
    // Unlike the request job, this one does not wait for a login or try again: a missing interface
    // or a refused call ends it with step 4 in the same pass.
    if (m_step == 1)
    {
        ISteamUserStats* stats = SteamUserStats();
        if (stats == nullptr)
        {
            dbTracef(
                "SteamStoreUserStatsExtAsync::Process() -- Request failed. SteamUtils() is null.");
            m_step = 4;
        }
        else if (stats->StoreStats())
        {
            // A true result only means that the upload has started. Whether Steam accepted the
            // values is told later by OnUserStatsStored().
            m_step = 2;
        }
        else
        {
            dbTracef(
                "SteamStoreUserStatsExtAsync::Process() -- Request failed. StoreStats() returned "
                "false.");
            m_step = 4;
        }
    }
    if (m_step >= 3)
    {
        return End();
    }
    const JobState state = SteamAsyncJob::Process();
    // As in the request job, a step moved during the base's pass ends the job now.
    return m_step >= 3 ? End() : state;
}
}  // namespace Net
