#include "shared/network/steam/steamleaderboardjobs.h"

#include "engine/debug/trace.h"
#include "kits/steam/steamfriends.h"
#include "kits/steam/steamuserstats.h"
#include "shared/network/core/listener.h"
#include "shared/network/steam/steamleaderboardservice.h"
#include "shared/network/steam/steamservice.h"

namespace Net
{
namespace
{
bool IsValidBoardName(const std::string& name)
{
    return !name.empty() && name.size() <= kMaxLeaderboardNameBytes;
}

// The user's name: through the Steam service core, which also publishes it to the name caches.
std::u16string NameOf(CSteamID user, ISteamFriends& friends)
{
    std::u16string name;
    if (SteamService* core = SteamService::Get())
    {
        core->UpdateUserName(user, name);
    }
    else
    {
        SteamService::PersonaNameToWide(name, friends.GetFriendPersonaName(user), user);
    }
    return name;
}

// The user stats interface for a job's find step, or null (traced) when there is none or the
// board name is not valid. `job` names the job in the traces.
ISteamUserStats* StatsForFind(const char* job, const std::string& name)
{
    ISteamUserStats* stats = SteamUserStats();
    if (stats == nullptr)
    {
        dbTracef("%s::FindLeaderboard() -- failed. SteamUserStats() is null.", job);
        return nullptr;
    }
    if (!IsValidBoardName(name))
    {
        dbTracef("%s::FindLeaderboard() -- failed. invalid name[%s], length[%d], max[%d]", job,
                 name.c_str(), static_cast<int>(name.size()),
                 static_cast<int>(kMaxLeaderboardNameBytes));
        return nullptr;
    }
    return stats;
}

// After a finished find: true with the board's handle, kept in the service's cache, when the
// board was found.
bool TakeFoundBoard(const SafeSteamCall<LeaderboardFindResult_t>& find,
                    SteamLeaderboardService& service, const std::string& name,
                    SteamLeaderboard_t& handle)
{
    if (!find.Succeeded() || find.GetResult().m_bLeaderboardFound == 0)
    {
        return false;
    }
    handle = find.GetResult().m_hSteamLeaderboard;
    service.StoreHandle(name, handle);
    return true;
}

// The user stats interface for a step's call, or null (traced) when there is none. `step`
// names the job's step in the traces.
ISteamUserStats* StatsForStep(const char* step, const std::string& name)
{
    ISteamUserStats* stats = SteamUserStats();
    if (stats == nullptr)
    {
        dbTracef("%s -- failed. SteamUserStats() is null. steamID[%s]", step, name.c_str());
    }
    return stats;
}

// The same for a call on the board's handle, also null (traced) while there is no handle.
ISteamUserStats* StatsForBoardCall(const char* step, SteamLeaderboard_t handle,
                                   const std::string& name)
{
    if (handle == 0)
    {
        dbTracef("%s -- failed. m_LeaderboardHandle is 0. steamID[%s]", step, name.c_str());
        return nullptr;
    }
    return StatsForStep(step, name);
}
}  // namespace

// ---- Download ----

SteamGetLeaderboardAsync::SteamGetLeaderboardAsync(SteamLeaderboardService& service,
                                                   uint64_t requestId, std::string name,
                                                   int32_t detailCount, int32_t firstRank,
                                                   int32_t lastRank, int32_t requestType)
    : AsyncJob("SteamGetLeaderboardAsync"),
      m_service(service),
      m_name(std::move(name)),
      m_detailCount(detailCount),
      m_firstRank(firstRank),
      m_lastRank(lastRank),
      m_requestType(requestType),
      m_requestId(requestId)
{
    m_find.SetTimeout(kLeaderboardCallTimeoutSeconds);
    m_download.SetTimeout(kLeaderboardCallTimeoutSeconds);
    if (requestType < k_ELeaderboardDataRequestGlobal ||
        requestType > k_ELeaderboardDataRequestFriends)
    {
        dbTracef(
            "SteamGetLeaderboardAsync::SteamGetLeaderboardAsync() -- failed. Invalid "
            "requestType[%d]",
            static_cast<int>(requestType));
        m_step = 6;
    }
    else if (detailCount < 0)
    {
        dbTracef(
            "SteamGetLeaderboardAsync::SteamGetLeaderboardAsync() -- failed. Invalid "
            "detailCount[%d]",
            static_cast<int>(detailCount));
        m_step = 6;
    }
}

void SteamGetLeaderboardAsync::FindLeaderboard()
{
    ISteamUserStats* stats = StatsForFind("SteamGetLeaderboardAsync", m_name);
    if (stats == nullptr)
    {
        m_step = 6;
        return;
    }
    m_find.Start(stats->FindLeaderboard(m_name.c_str()));
    m_step = 2;
}

void SteamGetLeaderboardAsync::OnFindLeaderboard()
{
    if (TakeFoundBoard(m_find, m_service, m_name, m_handle))
    {
        m_step = 3;
        return;
    }
    dbTracef("SteamGetLeaderboardAsync::OnFindLeaderboard() -- failed. steamID[%s], failure[%d]",
             m_name.c_str(), static_cast<int>(LeaderboardCallFailure(m_find)));
    m_step = 6;
}

void SteamGetLeaderboardAsync::RequestDownloadEntries()
{
    ISteamUserStats* stats =
        StatsForBoardCall("SteamGetLeaderboardAsync::RequestDownloadEntries()", m_handle, m_name);
    if (stats == nullptr)
    {
        m_step = 6;
        return;
    }
    m_download.Start(stats->DownloadLeaderboardEntries(
        m_handle, static_cast<ELeaderboardDataRequest>(m_requestType), m_firstRank, m_lastRank));
    m_step = 4;
}

void SteamGetLeaderboardAsync::OnDownloadedEntries()
{
    if (!m_download.Succeeded())
    {
        dbTracef(
            "SteamGetLeaderboardAsync::OnDownloadedEntries() -- failed. steamID[%s] "
            "failure[%d]",
            m_name.c_str(), static_cast<int>(LeaderboardCallFailure(m_download)));
        m_step = 6;
        return;
    }
    ISteamUserStats* stats =
        StatsForStep("SteamGetLeaderboardAsync::OnDownloadedEntries()", m_name);
    if (stats == nullptr)
    {
        m_step = 6;
        return;
    }
    ISteamFriends* friends = SteamFriends();
    if (friends == nullptr)
    {
        dbTracef(
            "SteamGetLeaderboardAsync::OnDownloadedEntries() -- failed. SteamFriends() is "
            "null. steamID[%s]",
            m_name.c_str());
        m_step = 6;
        return;
    }
    const LeaderboardScoresDownloaded_t& result = m_download.GetResult();
    for (int32_t index = 0; index < result.m_cEntryCount; ++index)
    {
        LeaderboardEntry_t steamEntry;
        LeaderboardEntry entry;
        entry.details.assign(static_cast<size_t>(m_detailCount), 0);
        if (!stats->GetDownloadedLeaderboardEntry(
                result.m_hSteamLeaderboardEntries, index, &steamEntry,
                m_detailCount > 0 ? entry.details.data() : nullptr, m_detailCount))
        {
            continue;
        }
        entry.steamID = steamEntry.m_steamIDUser.ToUint64();
        entry.userName = NameOf(steamEntry.m_steamIDUser, *friends);
        entry.globalRank = steamEntry.m_nGlobalRank;
        entry.score = steamEntry.m_nScore;
        m_entries.push_back(std::move(entry));
    }
    m_step = 5;
}

JobState SteamGetLeaderboardAsync::Process()
{
    if (m_step == 0)
    {
        m_step = m_service.FindHandle(m_name, m_handle) ? 3 : 1;
    }
    if (m_step == 1)
    {
        FindLeaderboard();
    }
    if (m_step == 2)
    {
        if (!m_find.UpdateAndCheckDone())
        {
            return kJobWaiting;
        }
        OnFindLeaderboard();
    }
    if (m_step == 3)
    {
        RequestDownloadEntries();
    }
    if (m_step == 4)
    {
        if (!m_download.UpdateAndCheckDone())
        {
            return kJobWaiting;
        }
        OnDownloadedEntries();
    }
    const bool success = m_step == 5;
    if (!success)
    {
        m_entries.clear();
    }
    ListenerRegistry::Dispatch(
        GetSteamLeaderboardEvent(success, m_requestId, std::move(m_entries)));
    return kJobFinished;
}

// ---- Upload ----

SteamUploadEntryAsync::SteamUploadEntryAsync(SteamLeaderboardService& service, uint64_t requestId,
                                             const LeaderboardDescription& board,
                                             int32_t uploadType, int32_t score,
                                             std::vector<int32_t> details)
    : SteamUploadEntryAsync(service, requestId, board.name, uploadType, score, std::move(details))
{
    m_findOrCreate = true;
    m_createName = board.name;
    m_sortMethod = board.sortMethod;
    m_displayType = board.displayType;
}

SteamUploadEntryAsync::SteamUploadEntryAsync(SteamLeaderboardService& service, uint64_t requestId,
                                             std::string name, int32_t uploadType, int32_t score,
                                             std::vector<int32_t> details)
    : SteamAsyncJob("SteamUploadEntryAsync", kTimeoutMilliseconds),
      m_service(service),
      m_name(std::move(name)),
      m_score(score),
      m_details(std::move(details)),
      m_requestId(requestId)
{
    m_find.SetTimeout(kLeaderboardCallTimeoutSeconds);
    m_upload.SetTimeout(kLeaderboardCallTimeoutSeconds);
    CheckValidity(uploadType);
}

void SteamUploadEntryAsync::CheckValidity(int32_t uploadType)
{
    if (m_details.size() > kMaxLeaderboardDetails)
    {
        dbTracef(
            "SteamUploadEntryAsync::CheckValidity() -- failed. too many data for "
            "details[%d], max[%d]",
            static_cast<int>(m_details.size()), static_cast<int>(kMaxLeaderboardDetails));
        m_step = 6;
        return;
    }
    if (uploadType != 0 && uploadType != 1)
    {
        dbTracef("SteamUploadEntryAsync::CheckValidity() -- failed. Invalid uploadType[%d]",
                 static_cast<int>(uploadType));
        m_step = 6;
        return;
    }
    m_uploadMethod = uploadType == 0 ? k_ELeaderboardUploadScoreMethodKeepBest
                                     : k_ELeaderboardUploadScoreMethodForceUpdate;
}

void SteamUploadEntryAsync::OnTimeout()
{
    if (m_step < 5)
    {
        m_step = 6;
    }
}

void SteamUploadEntryAsync::FindLeaderboard()
{
    ISteamUserStats* stats = StatsForFind("SteamUploadEntryAsync", m_name);
    if (stats == nullptr)
    {
        m_step = 6;
        return;
    }
    if (m_findOrCreate)
    {
        if (m_sortMethod < k_ELeaderboardSortMethodNone ||
            m_sortMethod > k_ELeaderboardSortMethodDescending ||
            m_displayType < k_ELeaderboardDisplayTypeNone ||
            m_displayType > k_ELeaderboardDisplayTypeTimeMilliSeconds)
        {
            m_step = 6;
            return;
        }
        m_find.Start(stats->FindOrCreateLeaderboard(
            m_createName.c_str(), static_cast<ELeaderboardSortMethod>(m_sortMethod),
            static_cast<ELeaderboardDisplayType>(m_displayType)));
    }
    else
    {
        m_find.Start(stats->FindLeaderboard(m_name.c_str()));
    }
    m_step = 2;
}

void SteamUploadEntryAsync::OnFindLeaderboard()
{
    if (TakeFoundBoard(m_find, m_service, m_name, m_handle))
    {
        m_step = 3;
        return;
    }
    const bool finished = m_find.Succeeded();
    dbTracef(
        "SteamUploadEntryAsync::OnFindLeaderboard() -- failed. steamID[%s], "
        "m_bLeaderboardFound[%d], failure[%d]",
        m_name.c_str(), finished ? static_cast<int>(m_find.GetResult().m_bLeaderboardFound) : 0,
        static_cast<int>(LeaderboardCallFailure(m_find)));
    m_step = 6;
}

void SteamUploadEntryAsync::RequestUploadEntry()
{
    ISteamUserStats* stats =
        StatsForBoardCall("SteamUploadEntryAsync::RequestUploadEntry()", m_handle, m_name);
    if (stats == nullptr)
    {
        m_step = 6;
        return;
    }
    m_upload.Start(stats->UploadLeaderboardScore(
        m_handle, static_cast<ELeaderboardUploadScoreMethod>(m_uploadMethod), m_score,
        m_details.empty() ? nullptr : m_details.data(), static_cast<int>(m_details.size())));
    m_step = 4;
}

void SteamUploadEntryAsync::OnUploadEntry()
{
    const bool finished = m_upload.Succeeded();
    const LeaderboardScoreUploaded_t& result = m_upload.GetResult();
    if (finished && result.m_bSuccess != 0)
    {
        m_outScore = result.m_nScore;
        m_outChanged = result.m_bScoreChanged != 0 ? 1 : 0;
        m_outRankNew = result.m_nGlobalRankNew;
        m_outRankPrevious = result.m_nGlobalRankPrevious;
        m_step = 5;
        return;
    }
    dbTracef(
        "SteamUploadEntryAsync::OnUploadEntry() -- failed. steamID[%s], failure[%d], "
        "success[%d]",
        m_name.c_str(), static_cast<int>(LeaderboardCallFailure(m_upload)),
        finished ? static_cast<int>(result.m_bSuccess) : 0);
    m_step = 6;
}

JobState SteamUploadEntryAsync::End()
{
    SetFinished();
    ListenerRegistry::Dispatch(UploadSteamLeaderboardEvent(
        m_step == 5, m_requestId, m_outScore, m_outChanged, m_outRankNew, m_outRankPrevious));
    return kJobFinished;
}

JobState SteamUploadEntryAsync::Process()
{
    if (m_step == 0)
    {
        m_step = m_service.FindHandle(m_name, m_handle) ? 3 : 1;
    }
    if (m_step == 1)
    {
        FindLeaderboard();
    }
    if (m_step == 2 && m_find.UpdateAndCheckDone())
    {
        OnFindLeaderboard();
    }
    if (m_step == 3)
    {
        RequestUploadEntry();
    }
    if (m_step == 4 && m_upload.UpdateAndCheckDone())
    {
        OnUploadEntry();
    }
    if (m_step >= 5)
    {
        return End();
    }
    const JobState state = SteamAsyncJob::Process();
    return m_step >= 5 ? End() : state;
}
}  // namespace Net
