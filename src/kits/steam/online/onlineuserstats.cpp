#include "kits/steam/online/onlineuserstats.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <map>
#include <optional>
#include <string_view>

#include "kits/steam/online/onlineclient.h"
#include "kits/steam/steamcallbacks.h"
#include "kits/steam/steamclient.h"

namespace SteamKit::Online
{
namespace
{
using Protocol::FrameKind;
using Protocol::StatEntry;
using Protocol::StatType;

// The body, or nothing where the writer refuses the request.
template <typename Body>
std::optional<std::vector<uint8_t>> Encode(const Body& body)
{
    std::vector<uint8_t> bytes;
    if (!Protocol::WriteBody(bytes, body))
    {
        return std::nullopt;
    }
    return bytes;
}

bool ReadInt(const StatEntry& stat, int32_t* data)
{
    if (data == nullptr || stat.type != StatType::Int)
    {
        return false;
    }
    *data = stat.intValue;
    return true;
}

// A float statistic, or an average rate's count over its length (0 over no length).
bool ReadFloat(const StatEntry& stat, float* data)
{
    if (data == nullptr || stat.type == StatType::Int)
    {
        return false;
    }
    *data = stat.type == StatType::Float
                ? stat.floatValue
                : (stat.length > 0.0 ? static_cast<float>(stat.count / stat.length) : 0.0f);
    return true;
}

// Moves `entries` into `map` by their names (a later entry of a name replaces an earlier).
template <typename Map, typename Entry>
void KeepByName(Map& map, std::vector<Entry>& entries)
{
    for (Entry& entry : entries)
    {
        std::string name = entry.name;
        map.insert_or_assign(std::move(name), std::move(entry));
    }
}

template <typename Map>
auto* FindNamed(Map& map, const char* name)
{
    const auto found = name != nullptr ? map.find(std::string_view(name)) : map.end();
    return found != map.end() ? &found->second : nullptr;
}
}  // namespace

OnlineUserStats::OnlineUserStats(OnlineClient& client)
    : m_client(client), m_self(std::make_shared<OnlineUserStats*>(this))
{
}

OnlineUserStats::~OnlineUserStats()
{
    *m_self = nullptr;
}

uint64_t OnlineUserStats::GameID() const
{
    return m_client.GetAppID() & 0xFFFFFFu;
}

uint64_t OnlineUserStats::LocalUser() const
{
    return m_client.GetIdentity().steamID.ToUint64();
}

bool OnlineUserStats::Send(
    FrameKind kind, const std::optional<std::vector<uint8_t>>& body,
    std::function<void(OnlineUserStats&, const std::vector<uint8_t>* answer)> handler)
{
    if (!m_client.IsLoggedOn() || !body)
    {
        return false;
    }
    std::weak_ptr<OnlineUserStats*> self = m_self;
    return m_client.Call(kind, *body,
                         [self, handler = std::move(handler)](const CallOutcome& outcome)
                         {
                             const std::shared_ptr<OnlineUserStats*> alive = self.lock();
                             if (alive && *alive != nullptr)
                             {
                                 handler(**alive, outcome.kind == CallOutcome::Kind::Answered
                                                      ? &outcome.body
                                                      : nullptr);
                             }
                         }) != 0;
}

template <typename Answer>
bool OnlineUserStats::ReadAnswer(const std::vector<uint8_t>* body, Answer& answer)
{
    if (body == nullptr)
    {
        return false;
    }
    if (!Protocol::ReadBody(*body, answer))
    {
        m_client.RefuseAnswer(0);
        return false;
    }
    return true;
}

template <typename Answer, typename OnAnswer>
SteamAPICall_t OnlineUserStats::CallResultFor(int callbackID, FrameKind kind,
                                              const std::optional<std::vector<uint8_t>>& body,
                                              OnAnswer onAnswer)
{
    if (!m_client.IsLoggedOn() || !body)
    {
        return k_uAPICallInvalid;
    }
    const SteamAPICall_t call = ClientCallResults().Begin(callbackID);
    const bool sent =
        Send(kind, body,
             [call, onAnswer = std::move(onAnswer)](OnlineUserStats& stats,
                                                    const std::vector<uint8_t>* answer)
             {
                 Answer read;
                 if (!stats.ReadAnswer(answer, read) || !onAnswer(stats, call, read))
                 {
                     ClientCallResults().Fail(call, k_ESteamAPICallFailureNetworkFailure);
                 }
             });
    if (!sent)
    {
        ClientCallResults().Fail(call, k_ESteamAPICallFailureNetworkFailure);
    }
    return call;
}

// ---- The local user's statistics and achievements ----

bool OnlineUserStats::RequestCurrentStats()
{
    return Send(FrameKind::RequestCurrentStats, Encode(Protocol::RequestCurrentStatsRequest{}),
                [](OnlineUserStats& stats, const std::vector<uint8_t>* body)
                {
                    Protocol::UserStatsAnswer answer;
                    UserStatsReceived_t received;
                    received.m_nGameID = stats.GameID();
                    received.m_steamIDUser = CSteamID(stats.LocalUser());
                    if (stats.ReadAnswer(body, answer) &&
                        answer.result == Protocol::CallResult::OK &&
                        answer.userId == stats.LocalUser())
                    {
                        // The copy is the service's now, with the changes not stored yet kept on
                        // top of it (a change the service no longer knows is dropped).
                        std::map<std::string, StatEntry> keptStats;
                        for (const std::string& name : stats.m_changedStats)
                        {
                            keptStats.emplace(name, stats.m_stats.at(name));
                        }
                        std::map<std::string, Protocol::AchievementEntry> keptAchievements;
                        for (const std::string& name : stats.m_changedAchievements)
                        {
                            keptAchievements.emplace(name, stats.m_achievements.at(name));
                        }
                        stats.m_stats.clear();
                        stats.m_achievements.clear();
                        stats.m_changedStats.clear();
                        stats.m_changedAchievements.clear();
                        KeepByName(stats.m_stats, answer.stats);
                        KeepByName(stats.m_achievements, answer.achievements);
                        for (auto& [name, stat] : keptStats)
                        {
                            const auto fresh = stats.m_stats.find(name);
                            if (fresh != stats.m_stats.end() && fresh->second.type == stat.type)
                            {
                                fresh->second = std::move(stat);
                                stats.m_changedStats.insert(name);
                            }
                        }
                        for (auto& [name, entry] : keptAchievements)
                        {
                            const auto fresh = stats.m_achievements.find(name);
                            if (fresh != stats.m_achievements.end())
                            {
                                fresh->second = std::move(entry);
                                stats.m_changedAchievements.insert(name);
                            }
                        }
                        stats.m_received = true;
                        received.m_eResult = k_EResultOK;
                    }
                    SteamKit::PostCallback(received);
                });
}

StatEntry* OnlineUserStats::LocalStat(const char* name)
{
    return m_received ? FindNamed(m_stats, name) : nullptr;
}

Protocol::AchievementEntry* OnlineUserStats::LocalAchievement(const char* name)
{
    return m_received ? FindNamed(m_achievements, name) : nullptr;
}

bool OnlineUserStats::GetStat(const char* name, int32_t* data)
{
    const StatEntry* stat = LocalStat(name);
    return stat != nullptr && ReadInt(*stat, data);
}

bool OnlineUserStats::GetStat(const char* name, float* data)
{
    const StatEntry* stat = LocalStat(name);
    return stat != nullptr && ReadFloat(*stat, data);
}

bool OnlineUserStats::SetStat(const char* name, int32_t data)
{
    StatEntry* stat = LocalStat(name);
    if (stat == nullptr || stat->type != StatType::Int)
    {
        return false;
    }
    stat->intValue = data;
    m_changedStats.insert(stat->name);
    return true;
}

bool OnlineUserStats::SetStat(const char* name, float data)
{
    StatEntry* stat = LocalStat(name);
    if (stat == nullptr || stat->type != StatType::Float || !std::isfinite(data))
    {
        return false;
    }
    stat->floatValue = data;
    m_changedStats.insert(stat->name);
    return true;
}

bool OnlineUserStats::UpdateAvgRateStat(const char* name, float countThisSession,
                                        double sessionLength)
{
    StatEntry* stat = LocalStat(name);
    if (stat == nullptr || stat->type != StatType::AverageRate ||
        !std::isfinite(countThisSession) || !std::isfinite(sessionLength) || sessionLength <= 0.0)
    {
        return false;
    }
    const double count = stat->count + static_cast<double>(countThisSession);
    const double length = stat->length + sessionLength;
    if (!std::isfinite(count) || !std::isfinite(length))
    {
        return false;
    }
    stat->count = count;
    stat->length = length;
    m_changedStats.insert(stat->name);
    return true;
}

bool OnlineUserStats::GetAchievement(const char* name, bool* achieved)
{
    return GetAchievementAndUnlockTime(name, achieved, nullptr);
}

bool OnlineUserStats::GetAchievementAndUnlockTime(const char* name, bool* achieved,
                                                  uint32_t* unlockTime)
{
    const Protocol::AchievementEntry* entry = LocalAchievement(name);
    if (entry == nullptr)
    {
        return false;
    }
    if (achieved != nullptr)
    {
        *achieved = entry->achieved;
    }
    if (unlockTime != nullptr)
    {
        *unlockTime = entry->unlockTime;
    }
    return true;
}

bool OnlineUserStats::SetAchievement(const char* name)
{
    Protocol::AchievementEntry* entry = LocalAchievement(name);
    if (entry == nullptr)
    {
        return false;
    }
    if (!entry->achieved)
    {
        // The service's clock as the login answer gave it; the service sets its own at the
        // store, which the next RequestCurrentStats brings.
        const OnlineIdentity& identity = m_client.GetIdentity();
        const int64_t now = identity.serverTime != 0
                                ? static_cast<int64_t>(identity.serverTime) +
                                      (SteamKit::NowMs() - identity.serverTimeAtMs) / 1000
                                : static_cast<int64_t>(std::time(nullptr));
        entry->achieved = true;
        entry->unlockTime = static_cast<uint32_t>(std::clamp<int64_t>(now, 1, UINT32_MAX));
        m_changedAchievements.insert(entry->name);
    }
    return true;
}

bool OnlineUserStats::ClearAchievement(const char* name)
{
    Protocol::AchievementEntry* entry = LocalAchievement(name);
    if (entry == nullptr)
    {
        return false;
    }
    if (entry->achieved)
    {
        entry->achieved = false;
        entry->unlockTime = 0;
        m_changedAchievements.insert(entry->name);
    }
    return true;
}

bool OnlineUserStats::StoreStats()
{
    if (!m_received)
    {
        return false;
    }
    Protocol::StoreStatsRequest request;
    for (const std::string& name : m_changedStats)
    {
        request.stats.push_back(m_stats.at(name));
    }
    for (const std::string& name : m_changedAchievements)
    {
        request.achievements.push_back({name, m_achievements.at(name).achieved});
    }
    const std::optional<std::vector<uint8_t>> body = Encode(request);
    if (!body)
    {
        return false;
    }
    // Marked again should the store fail, unless a request for the stats replaced the copy.
    std::set<std::string> sentStats;
    std::set<std::string> sentAchievements;
    sentStats.swap(m_changedStats);
    sentAchievements.swap(m_changedAchievements);
    const bool sent = Send(
        FrameKind::StoreStats, body,
        [sentStats, sentAchievements](OnlineUserStats& stats, const std::vector<uint8_t>* answer)
        {
            Protocol::ResultAnswer result;
            UserStatsStored_t stored;
            stored.m_nGameID = stats.GameID();
            if (stats.ReadAnswer(answer, result))
            {
                stored.m_eResult = static_cast<EResult>(result.result);
            }
            if (stored.m_eResult != k_EResultOK)
            {
                for (const std::string& name : sentStats)
                {
                    if (stats.m_stats.count(name) != 0)
                    {
                        stats.m_changedStats.insert(name);
                    }
                }
                for (const std::string& name : sentAchievements)
                {
                    if (stats.m_achievements.count(name) != 0)
                    {
                        stats.m_changedAchievements.insert(name);
                    }
                }
            }
            SteamKit::PostCallback(stored);
        });
    if (!sent)
    {
        m_changedStats.merge(sentStats);
        m_changedAchievements.merge(sentAchievements);
    }
    return sent;
}

int OnlineUserStats::GetAchievementIcon(const char* /*name*/)
{
    return 0;  // the service keeps no icons
}

const char* OnlineUserStats::GetAchievementDisplayAttribute(const char* name, const char* key)
{
    const Protocol::AchievementEntry* entry = LocalAchievement(name);
    const std::string_view wanted = key != nullptr ? key : "";
    m_attribute = entry == nullptr   ? std::string()
                  : wanted == "name" ? entry->displayName
                  : wanted == "desc" ? entry->description
                                     : std::string();
    return m_attribute.c_str();
}

// ---- Other users ----

SteamAPICall_t OnlineUserStats::RequestUserStats(CSteamID user)
{
    const uint64_t id = user.ToUint64();
    const std::optional<std::vector<uint8_t>> body = Encode(Protocol::RequestUserStatsRequest{id});
    return CallResultFor<Protocol::UserStatsAnswer>(
        UserStatsReceived_t::k_iCallback, FrameKind::RequestUserStats, body,
        [id](OnlineUserStats& stats, SteamAPICall_t call, Protocol::UserStatsAnswer& read)
        {
            if (read.userId != id)
            {
                return false;
            }
            UserStatsReceived_t received;
            received.m_nGameID = stats.GameID();
            received.m_steamIDUser = CSteamID(id);
            received.m_eResult = static_cast<EResult>(read.result);
            if (read.result == Protocol::CallResult::OK)
            {
                StatMap& kept = stats.m_userStats[id];
                kept.clear();
                KeepByName(kept, read.stats);
            }
            ClientCallResults().Complete(call, &received, sizeof(received));
            SteamKit::PostCallback(received);
            return true;
        });
}

const OnlineUserStats::StatMap* OnlineUserStats::StatsOf(CSteamID user) const
{
    if (m_received && user.ToUint64() == LocalUser())
    {
        return &m_stats;
    }
    const auto found = m_userStats.find(user.ToUint64());
    return found != m_userStats.end() ? &found->second : nullptr;
}

bool OnlineUserStats::GetUserStat(CSteamID user, const char* name, int32_t* data)
{
    const StatMap* stats = StatsOf(user);
    const StatEntry* stat = stats != nullptr ? FindNamed(*stats, name) : nullptr;
    return stat != nullptr && ReadInt(*stat, data);
}

bool OnlineUserStats::GetUserStat(CSteamID user, const char* name, float* data)
{
    const StatMap* stats = StatsOf(user);
    const StatEntry* stat = stats != nullptr ? FindNamed(*stats, name) : nullptr;
    return stat != nullptr && ReadFloat(*stat, data);
}

// ---- Leaderboards ----

SteamAPICall_t OnlineUserStats::Find(const Protocol::FindLeaderboardRequest& request)
{
    const std::optional<std::vector<uint8_t>> body = Encode(request);
    return CallResultFor<Protocol::FindLeaderboardAnswer>(
        LeaderboardFindResult_t::k_iCallback, FrameKind::FindLeaderboard, body,
        [](OnlineUserStats& stats, SteamAPICall_t call, Protocol::FindLeaderboardAnswer& read)
        {
            if (read.found)
            {
                stats.m_entryCounts[read.board] = static_cast<int>(
                    std::min<uint32_t>(read.entryCount, static_cast<uint32_t>(INT32_MAX)));
            }
            LeaderboardFindResult_t result;
            result.m_hSteamLeaderboard = read.board;
            result.m_bLeaderboardFound = read.found ? 1 : 0;
            ClientCallResults().Complete(call, &result, sizeof(result));
            return true;
        });
}

SteamAPICall_t OnlineUserStats::FindOrCreateLeaderboard(const char* name,
                                                        ELeaderboardSortMethod sortMethod,
                                                        ELeaderboardDisplayType displayType)
{
    // The request's writer refuses a name, sort method or display type out of range.
    if (name == nullptr)
    {
        return k_uAPICallInvalid;
    }
    return Find(
        {name, true, static_cast<uint32_t>(sortMethod), static_cast<uint32_t>(displayType)});
}

SteamAPICall_t OnlineUserStats::FindLeaderboard(const char* name)
{
    if (name == nullptr)
    {
        return k_uAPICallInvalid;
    }
    return Find({name, false, 0, 0});
}

int OnlineUserStats::GetLeaderboardEntryCount(SteamLeaderboard_t board)
{
    const auto found = m_entryCounts.find(board);
    return found != m_entryCounts.end() ? found->second : 0;
}

SteamAPICall_t OnlineUserStats::DownloadLeaderboardEntries(SteamLeaderboard_t board,
                                                           ELeaderboardDataRequest request,
                                                           int rangeStart, int rangeEnd)
{
    Protocol::DownloadEntriesRequest wanted{board, Protocol::LeaderboardRequest::Global, rangeStart,
                                            rangeEnd};
    // A range wider than one download holds is cut at its end.
    const auto span = static_cast<int64_t>(Protocol::kMaxLeaderboardRange);
    switch (request)
    {
        case k_ELeaderboardDataRequestGlobal:
        case k_ELeaderboardDataRequestGlobalAroundUser:
            wanted.request = request == k_ELeaderboardDataRequestGlobal
                                 ? Protocol::LeaderboardRequest::Global
                                 : Protocol::LeaderboardRequest::AroundUser;
            if (int64_t{rangeEnd} - rangeStart + 1 > span)
            {
                wanted.last = static_cast<int32_t>(int64_t{rangeStart} + span - 1);
            }
            break;
        case k_ELeaderboardDataRequestFriends:
            wanted.request = Protocol::LeaderboardRequest::Friends;
            wanted.first = 0;
            wanted.last = 0;
            break;
        default:
            return k_uAPICallInvalid;
    }
    const std::optional<std::vector<uint8_t>> body = Encode(wanted);
    if (board == 0)
    {
        return k_uAPICallInvalid;
    }
    return CallResultFor<Protocol::DownloadEntriesAnswer>(
        LeaderboardScoresDownloaded_t::k_iCallback, FrameKind::DownloadLeaderboardEntries, body,
        [board](OnlineUserStats& stats, SteamAPICall_t call, Protocol::DownloadEntriesAnswer& read)
        {
            LeaderboardScoresDownloaded_t result;
            result.m_hSteamLeaderboard = board;
            if (read.result == Protocol::CallResult::OK)
            {
                if (stats.m_downloads.size() >= kMaxDownloads)
                {
                    stats.m_downloads.erase(stats.m_downloads.begin());
                }
                result.m_hSteamLeaderboardEntries = stats.m_nextDownload++;
                result.m_cEntryCount = static_cast<int32_t>(read.entries.size());
                stats.m_downloads.push_back(
                    {result.m_hSteamLeaderboardEntries, std::move(read.entries)});
            }
            ClientCallResults().Complete(call, &result, sizeof(result));
            return true;
        });
}

bool OnlineUserStats::GetDownloadedLeaderboardEntry(SteamLeaderboardEntries_t entries, int index,
                                                    LeaderboardEntry_t* entry, int32_t* details,
                                                    int detailsMax)
{
    const auto download =
        std::find_if(m_downloads.begin(), m_downloads.end(),
                     [entries](const Download& d) { return d.handle == entries; });
    if (download == m_downloads.end() || index < 0 ||
        static_cast<size_t>(index) >= download->entries.size() || entry == nullptr)
    {
        return false;
    }
    const Protocol::LeaderboardEntry& row = download->entries[static_cast<size_t>(index)];
    entry->m_steamIDUser = CSteamID(row.userId);
    entry->m_nGlobalRank = row.rank;
    entry->m_nScore = row.score;
    entry->m_cDetails = static_cast<int32_t>(row.details.size());
    if (details != nullptr && detailsMax > 0)
    {
        const size_t count = std::min(row.details.size(), static_cast<size_t>(detailsMax));
        std::copy_n(row.details.begin(), count, details);
    }
    return true;
}

SteamAPICall_t OnlineUserStats::UploadLeaderboardScore(SteamLeaderboard_t board,
                                                       ELeaderboardUploadScoreMethod method,
                                                       int32_t score, const int32_t* details,
                                                       int detailCount)
{
    if (board == 0 ||
        (method != k_ELeaderboardUploadScoreMethodKeepBest &&
         method != k_ELeaderboardUploadScoreMethodForceUpdate) ||
        detailCount < 0 || static_cast<size_t>(detailCount) > Protocol::kMaxLeaderboardDetails ||
        (details == nullptr && detailCount > 0))
    {
        return k_uAPICallInvalid;
    }
    Protocol::UploadScoreRequest request{
        board, static_cast<Protocol::UploadMethod>(method), score, {}};
    if (detailCount > 0)
    {
        request.details.assign(details, details + detailCount);
    }
    const std::optional<std::vector<uint8_t>> body = Encode(request);
    return CallResultFor<Protocol::UploadScoreAnswer>(
        LeaderboardScoreUploaded_t::k_iCallback, FrameKind::UploadLeaderboardScore, body,
        [board](OnlineUserStats& /*stats*/, SteamAPICall_t call, Protocol::UploadScoreAnswer& read)
        {
            LeaderboardScoreUploaded_t result;
            result.m_bSuccess = read.success ? 1 : 0;
            result.m_hSteamLeaderboard = board;
            result.m_nScore = read.score;
            result.m_bScoreChanged = read.changed ? 1 : 0;
            result.m_nGlobalRankNew = read.rankNew;
            result.m_nGlobalRankPrevious = read.rankPrevious;
            ClientCallResults().Complete(call, &result, sizeof(result));
            return true;
        });
}

SteamAPICall_t OnlineUserStats::GetNumberOfCurrentPlayers()
{
    const std::optional<std::vector<uint8_t>> body =
        Encode(Protocol::NumberOfCurrentPlayersRequest{});
    return CallResultFor<Protocol::NumberOfCurrentPlayersAnswer>(
        NumberOfCurrentPlayers_t::k_iCallback, FrameKind::GetNumberOfCurrentPlayers, body,
        [](OnlineUserStats& /*stats*/, SteamAPICall_t call,
           Protocol::NumberOfCurrentPlayersAnswer& read)
        {
            NumberOfCurrentPlayers_t result;
            result.m_bSuccess = 1;
            result.m_cPlayers = static_cast<int32_t>(read.players);
            ClientCallResults().Complete(call, &result, sizeof(result));
            return true;
        });
}
}  // namespace SteamKit::Online
