/*
 * Turns the game's achievement calls into per-achievement queues of operations and feeds them to
 * Steam in order. Grant, Clear, IncProgress and SetProgress append through Enqueue, and
 * QueryFirstOperation changes Steam's local copy and starts a store whose request id marks the
 * front operation as in flight. The store's answer comes back through OnLeaderboardEvent to
 * ProcessQueryResult, which takes the operation off and starts the next one. Nothing is sent until
 * the local statistics have arrived; their arrival also checks the declared achievements and
 * restarts the waiting queues. Queries and icon requests bypass the queues and read the current
 * local values.
 */
#include "shared/network/steam/steamachievementservice.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/base/utf.h"
#include "engine/debug/trace.h"
#include "kits/steam/steamuserstats.h"
#include "kits/steam/steamutils.h"
#include "shared/network/core/achievementevents.h"
#include "shared/network/core/leaderboardevents.h"
#include "shared/network/core/leaderboardinterface.h"
#include "shared/network/internal/interfaces/networkmanager.h"
#include "shared/network/steam/steamleaderboardservice.h"
#include "shared/network/steam/steamservice.h"

namespace Net
{
namespace
{
// The largest icon read (Steam's icons are 64 by 64): a bigger size is refused, not allocated.
constexpr uint32_t kMaxIconSide = 1024;

// Covers null and "" alike, both for ids from the game and for texts returned by Steam.
bool IsEmpty(const char* text)
{
    return text == nullptr || text[0] == '\0';
}

// Both forms of "no request": ours and the leaderboard interface's.
bool IsNoRequest(uint64_t requestId)
{
    // Request ids come from the leaderboard interface, which may answer its own kNoQuery, while
    // the fields here start as kNoRequest. Comparing with one of them alone could take a refused
    // request for one in flight, and its queue would wait for an answer that never comes.
    return requestId == SteamAchievementService::kNoRequest || requestId == kNoQuery;
}

// The running Steam leaderboard service's flag: the local statistics were received.
bool RunningLocalStatsReceived()
{
    SteamService* steam = SteamService::Get();
    // The cast gives null when the running leaderboard service is of another type; the statistics
    // then count as not arrived.
    const auto* leaderboards =
        steam != nullptr ? dynamic_cast<SteamLeaderboardService*>(steam->GetLeaderboardService())
                         : nullptr;
    return leaderboards != nullptr && leaderboards->HasLocalStats();
}

uint64_t LocalUser()
{
    return SteamService::GetLocalSteamID().ToUint64();
}

// Adds in 64 bits and clamps, so a large step stops at the limit and does not wrap: 2147483640 +
// 100 gives 2147483647, not a negative statistic.
int32_t SaturatingAdd(int32_t value, int32_t step)
{
    const int64_t sum = static_cast<int64_t>(value) + step;
    return static_cast<int32_t>(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}
}  // namespace

SteamAchievementService::SteamAchievementService(LeaderboardInterface* leaderboard,
                                                 StatsReadyQuery statsReady)
    : m_leaderboard(leaderboard), m_statsReady(std::move(statsReady))
{
    if (ISteamUtils* utils = SteamUtils())
    {
        // Kept for OnIconFetched, which compares it with the game id in Steam's record. The low 24
        // bits of a Steam game id hold the application id.
        m_iconGameID = utils->GetAppID() & 0xFFFFFFu;
    }
    // Registers this object with Steam, so icon records can reach OnIconFetched as long as
    // m_iconCallback lives.
    m_iconCallback =
        std::make_unique<CCallback<SteamAchievementService, UserAchievementIconFetched_t>>(
            this, &SteamAchievementService::OnIconFetched);
}

SteamAchievementService::~SteamAchievementService()
{
    // Unregistered before the maps are emptied, so no icon record is delivered to an object that
    // is being taken apart.
    m_iconCallback.reset();
    m_operations.clear();
    m_achievements.clear();
}

// Looked up on each call and not stored, so a network manager that starts or goes away after this
// service was built is noticed. Callers must handle null.
LeaderboardInterface* SteamAchievementService::Leaderboard() const
{
    if (m_leaderboard != nullptr)
    {
        return m_leaderboard;
    }
    NetworkManager* manager = NetworkManager::Get();
    return manager != nullptr ? manager->GetLeaderboardInterface() : nullptr;
}

const SteamAchievementService::AchievementRecord* SteamAchievementService::Find(
    const std::string& id) const
{
    const auto found = m_achievements.find(id);
    return found != m_achievements.end() ? &found->second : nullptr;
}

const SteamAchievementService::OperationQueue* SteamAchievementService::FindQueue(
    const char* id) const
{
    // The id is cut just as when it was queued; a longer id would otherwise miss its own queue.
    const auto found = m_operations.find(CutAchievementId(id));
    return found != m_operations.end() ? &found->second : nullptr;
}

bool SteamAchievementService::GetLocalStat(const std::string& name, int32_t& value) const
{
    LeaderboardInterface* leaderboard = Leaderboard();
    return leaderboard != nullptr && leaderboard->GetUserStatInt(LocalUser(), name, value);
}

// ---- Declaring -----------------------------------------------------------------------------

void SteamAchievementService::BeginLoad()
{
    m_endOfLoad = false;
    RequestStats();
}

void SteamAchievementService::EndLoad()
{
    m_endOfLoad = true;
    // Does its work here if the statistics have already arrived; otherwise their arrival runs the
    // check. Whichever comes second does it.
    ValidateAchievements();
}

void SteamAchievementService::Load(const char* id, const char* progressStatistic, int32_t target,
                                   int32_t mode)
{
    if (IsEmpty(id))
    {
        dbTracef("SteamAchievementService::Load -- ignored. invalid achievementID.");
        return;
    }
    if (m_endOfLoad)
    {
        dbTracef("SteamAchievementService::Load -- ignored. EndLoad() is called already. [%s]", id);
        return;
    }
    AchievementRecord record;
    record.progressStatistic = CutAchievementId(progressStatistic);
    record.target = target;
    record.mode = mode;
    // The first declaration wins: a repeated id, or one that becomes equal after cutting, leaves
    // the existing statistic, target and mode as they are.
    m_achievements.try_emplace(CutAchievementId(id), std::move(record));
}

void SteamAchievementService::Load(const char* id)
{
    // Gives no statistic name, with the record's default target 0 and mode 1.
    Load(id, nullptr, 0, 1);
}

void SteamAchievementService::ValidateAchievements()
{
    ISteamUserStats* stats = SteamUserStats();
    // All three conditions are needed before anything is removed. Without the statistics Steam
    // could not answer for an achievement, and valid declarations would be dropped.
    if (!m_endOfLoad || !AreStatsReady() || stats == nullptr)
    {
        return;
    }
    for (auto entry = m_achievements.begin(); entry != m_achievements.end();)
    {
        const std::string& id = entry->first;
        const AchievementRecord& record = entry->second;
        bool achieved = false;
        int32_t value = 0;
        bool remove = false;
        if (!stats->GetAchievement(id.c_str(), &achieved))
        {
            dbTracef(
                "SteamAchievementService::ValidateAchievements -- [%s] is not registered in "
                "Steam. it will be removed.",
                id.c_str());
            remove = true;
        }
        else if (!record.progressStatistic.empty() &&
                 !GetLocalStat(record.progressStatistic, value))
        {
            dbTracef(
                "SteamAchievementService::ValidateAchievements -- failed to get stat [%s]. "
                "[%s] will be removed.",
                record.progressStatistic.c_str(), id.c_str());
            remove = true;
        }
        if (!remove)
        {
            ++entry;
            continue;
        }
        // The queue goes first because id refers to the key inside the map entry that the next
        // line destroys. Continuing from the iterator that erase returns keeps the loop valid.
        m_operations.erase(id);
        entry = m_achievements.erase(entry);
    }
}

// ---- Statistics ----------------------------------------------------------------------------

bool SteamAchievementService::AreStatsReady()
{
    // A query given to the constructor takes precedence over the running service's flag.
    return m_statsReady ? m_statsReady() : RunningLocalStatsReceived();
}

void SteamAchievementService::RequestStats()
{
    // One request at a time: repeated calls while it is pending do nothing, so the getters below
    // can call this freely when the statistics are not there.
    if (AreStatsReady() || !IsNoRequest(m_pendingStats))
    {
        return;
    }
    if (LeaderboardInterface* leaderboard = Leaderboard())
    {
        // The id is what OnLeaderboardEvent matches. If the interface refuses, it counts as no
        // request and the next call tries again.
        m_pendingStats = leaderboard->RequestUserStats(LocalUser());
    }
}

// ---- Queueing ------------------------------------------------------------------------------

void SteamAchievementService::Grant(const char* id)
{
    if (IsEmpty(id))
    {
        return;
    }
    const std::string key = CutAchievementId(id);
    if (Find(key) == nullptr)
    {
        dbTracef("SteamAchievementService::Grant -- ignored. [%s] is not loaded.", key.c_str());
        return;
    }
    // Returns before Steam has stored anything. AchievementGrantedEvent reports the store's
    // outcome, and an achievement that is already granted leaves the queue without an event.
    Enqueue(key, kGrant, 0);
}

void SteamAchievementService::Clear(const char* id)
{
    if (IsEmpty(id))
    {
        return;
    }
    const std::string key = CutAchievementId(id);
    if (Find(key) == nullptr)
    {
        dbTracef("SteamAchievementService::Clear -- ignored. [%s] is not loaded.", key.c_str());
        return;
    }
    Enqueue(key, kClear, 0);
}

// Advances the statistic by step when the achievement has one. The new value is worked out when
// the operation runs, not here, so two queued steps of 5 on a value of 10 end at 20.
void SteamAchievementService::IncProgress(const char* id, int32_t step)
{
    if (IsEmpty(id))
    {
        return;
    }
    const std::string key = CutAchievementId(id);
    const AchievementRecord* record = Find(key);
    if (record != nullptr && !record->progressStatistic.empty())
    {
        Enqueue(key, kIncreaseProgress, step);
    }
    else if (step > 0)
    {
        Grant(id);
    }
}

void SteamAchievementService::SetProgress(const char* id, int32_t value)
{
    if (IsEmpty(id))
    {
        return;
    }
    const std::string key = CutAchievementId(id);
    const AchievementRecord* record = Find(key);
    // Unlike IncProgress there is no fallback to Grant: a value means nothing without a statistic
    // to put it in.
    if (record == nullptr || record->progressStatistic.empty())
    {
        dbTracef(
            "SteamAchievementService::SetProgress -- ignored. [%s] does not have progress "
            "stats.",
            key.c_str());
        return;
    }
    Enqueue(key, kSetProgress, value);
}

void SteamAchievementService::Enqueue(const std::string& id, int32_t kind, int32_t value)
{
    Operation operation;
    operation.kind = kind;
    operation.value = value;
    // Creates the queue at the first operation for this id. If an operation is already in flight,
    // the new one just waits behind it.
    m_operations[id].push_back(operation);
    QueryFirstOperation(id);
}

void SteamAchievementService::QueryFirstOperation(const std::string& id)
{
    // Each round either returns or takes one operation off the front, so operations that need no
    // store are used up in a single call. With Clear and Grant queued on an achievement not yet
    // granted, Clear is dropped and Grant is sent in the same call.
    for (;;)
    {
        const auto queue = m_operations.find(id);
        if (queue == m_operations.end() || queue->second.empty())
        {
            return;
        }
        if (!AreStatsReady())
        {
            RequestStats();  // the queue runs again when the statistics arrive
            return;
        }
        if (!IsNoRequest(queue->second.front().requestId))
        {
            return;  // in flight
        }
        ISteamUserStats* stats = SteamUserStats();
        if (stats == nullptr)
        {
            return;
        }
        bool achieved = false;
        if (!stats->GetAchievement(id.c_str(), &achieved))
        {
            dbTracef(
                "SteamAchievementService::QueryFirstOperation -- ignored. [%s] is not "
                "registered in Steam.",
                id.c_str());
            return;
        }
        // A copy, so its kind and value stay valid whatever happens to the queue during the
        // queries.
        const Operation operation = queue->second.front();
        const AchievementRecord* record = Find(id);
        uint64_t result = kNoRequest;
        switch (operation.kind)
        {
            case kGrant:
                // Steam's local copy already shows the wanted state, so no store is made; continue
                // moves on to the next operation of the loop.
                if (achieved)
                {
                    queue->second.pop_front();
                    continue;
                }
                result = QueryGrant(id);
                break;
            case kClear:
                if (!achieved)
                {
                    queue->second.pop_front();
                    continue;
                }
                result = QueryClear(id);
                break;
            case kIncreaseProgress:
                // A record can be missing here because ValidateAchievements removes declarations;
                // the operation then counts as not sent and is dropped below.
                result =
                    record != nullptr ? QueryIncProgress(id, *record, operation.value) : kNoRequest;
                break;
            case kSetProgress:
                result =
                    record != nullptr ? QuerySetProgress(id, *record, operation.value) : kNoRequest;
                break;
            default:
                return;
        }
        // The queries reach only Steam's local copy and the leaderboard interface; the queue is
        // looked up again all the same.
        const auto after = m_operations.find(id);
        if (after == m_operations.end() || after->second.empty())
        {
            return;
        }
        if (!IsNoRequest(result))
        {
            // From here on the front operation is in flight, and ProcessQueryResult finds it by
            // this id.
            after->second.front().requestId = result;
            return;
        }
        // No store was started, so no answer will come. The operation is dropped, as it would
        // otherwise block those behind it.
        after->second.pop_front();
    }
}

// Sends the local user's changed statistics and achievements to Steam. Without a leaderboard
// interface it answers kNoRequest, which makes QueryFirstOperation drop the operation.
uint64_t SteamAchievementService::StoreStats()
{
    LeaderboardInterface* leaderboard = Leaderboard();
    return leaderboard != nullptr ? leaderboard->StoreUserStats() : kNoRequest;
}

uint64_t SteamAchievementService::QueryGrant(const std::string& id)
{
    // Changes Steam's local copy; the store that follows makes it last. The pointer was checked by
    // QueryFirstOperation, the one caller.
    if (!SteamUserStats()->SetAchievement(id.c_str()))
    {
        dbTracef("SteamAchievementService::QueryGrant -- failed. [%s].", id.c_str());
        return kNoRequest;
    }
    return StoreStats();
}

uint64_t SteamAchievementService::QueryClear(const std::string& id)
{
    if (!SteamUserStats()->ClearAchievement(id.c_str()))
    {
        dbTracef("SteamAchievementService::QueryClear -- failed. [%s].", id.c_str());
        return kNoRequest;
    }
    return StoreStats();
}

uint64_t SteamAchievementService::QueryIncProgress(const std::string& id,
                                                   const AchievementRecord& record, int32_t step)
{
    int32_t value = 0;
    if (!GetLocalStat(record.progressStatistic, value))
    {
        dbTracef("SteamAchievementService::QueryIncProgress -- failed to get stat [%s].",
                 record.progressStatistic.c_str());
        return kNoRequest;
    }
    // Reads the current value and hands the sum on as an absolute one: a value of 7 and a step of
    // 3 become a set to 10.
    return QuerySetProgress(id, record, SaturatingAdd(value, step));
}

uint64_t SteamAchievementService::QuerySetProgress(const std::string&,
                                                   const AchievementRecord& record, int32_t value)
{
    LeaderboardInterface* leaderboard = Leaderboard();
    // Writes the statistic alone. Whether it reaches the target is decided after the store
    // succeeds, in AddGrantOperationIfNecessary.
    if (leaderboard == nullptr || !leaderboard->SetStatInt(record.progressStatistic, value))
    {
        dbTracef("SteamAchievementService::QuerySetProgress -- failed to set stat [%s]. value[%d]",
                 record.progressStatistic.c_str(), value);
        return kNoRequest;
    }
    return StoreStats();
}

// ---- Results -------------------------------------------------------------------------------

void SteamAchievementService::OnLeaderboardEvent(const LeaderboardEvent& event)
{
    if (const auto* received = EventAs<ReceivedUserStatsExtEvent>(event))
    {
        // Other callers may request statistics through the same interface, so an answer counts
        // only if it carries the id kept here.
        if (IsNoRequest(m_pendingStats) || received->requestId != m_pendingStats)
        {
            return;
        }
        // Cleared before the event goes out, so a listener that reacts to a failed load by calling
        // RequestStats gets a new request.
        m_pendingStats = kNoRequest;
        ValidateAchievements();
        // Raised for a failure too, with 0, so a waiting listener hears of either outcome.
        ListenerRegistry::Dispatch(
            AchievementEvent(AchievementEvent::AET_Loaded, event.succeeded != 0 ? 1 : 0));
        if (event.succeeded != 0)
        {
            // The ids are copied so that the loop does not walk m_operations while the queues run.
            // An id whose queue has gone in the meantime makes QueryFirstOperation return at once.
            std::vector<std::string> ids;
            for (const auto& entry : m_operations)
            {
                ids.push_back(entry.first);
            }
            for (const std::string& id : ids)
            {
                QueryFirstOperation(id);
            }
        }
        return;
    }
    if (const auto* stored = EventAs<StoredUserStatsExtEvent>(event))
    {
        ProcessQueryResult(stored->requestId, event.succeeded != 0);
    }
}

void SteamAchievementService::ProcessQueryResult(uint64_t requestId, bool success)
{
    if (IsNoRequest(requestId))
    {
        return;
    }
    std::string id;
    bool found = false;
    // Looks at the front of each queue, since no other operation can be in flight. A store made by
    // someone else matches none and is ignored.
    for (const auto& entry : m_operations)
    {
        if (!entry.second.empty() && entry.second.front().requestId == requestId)
        {
            id = entry.first;
            found = true;
            break;
        }
    }
    if (!found)
    {
        return;
    }
    Operation& first = m_operations[id].front();
    // Marks the operation as no longer in flight; left set, the id would keep QueryFirstOperation
    // from sending it again after a failure.
    first.requestId = kNoRequest;
    const int32_t kind = first.kind;
    switch (kind)
    {
        case kGrant:
            ListenerRegistry::Dispatch(AchievementGrantedEvent(id.c_str(), success));
            break;
        case kIncreaseProgress:
        case kSetProgress:
            if (success)
            {
                // Runs while the finished operation is still at the front. The grant goes to the
                // back, so the pop below removes the progress operation and not the grant.
                AddGrantOperationIfNecessary(id);
            }
            break;
        case kClear:
            break;
        default:
            dbTracef("SteamAchievementService::ProcessQueryResult -- invalid operation[%d] on [%s]",
                     kind, id.c_str());
            break;
    }
    if (!success)
    {
        return;  // stays first; runs again from the start the next time the queue runs
    }
    // Looked up again because listeners have run since the queue was found.
    const auto queue = m_operations.find(id);
    if (queue != m_operations.end() && !queue->second.empty())
    {
        queue->second.pop_front();
    }
    QueryFirstOperation(id);
}

// Queues a grant once a stored statistic has reached its target; Steam is asked first whether the
// achievement is already granted.
void SteamAchievementService::AddGrantOperationIfNecessary(const std::string& id)
{
    const AchievementRecord* record = Find(id);
    ISteamUserStats* stats = SteamUserStats();
    if (record == nullptr || stats == nullptr)
    {
        return;
    }
    bool achieved = false;
    if (!stats->GetAchievement(id.c_str(), &achieved))
    {
        dbTracef(
            "SteamAchievementService::AddGrantOperationIfNecessary -- ignored. [%s] is not "
            "registered in Steam.",
            id.c_str());
        return;
    }
    if (achieved || record->progressStatistic.empty())
    {
        return;
    }
    int32_t value = 0;
    if (!GetLocalStat(record->progressStatistic, value))
    {
        dbTracef(
            "SteamAchievementService::AddGrantOperationIfNecessary -- failed to get stat "
            "[%s].",
            record->progressStatistic.c_str());
        return;
    }
    // With a target of 10 and a value of 12, mode 1 grants and mode 0 does not, as it wants
    // exactly 10.
    const bool reached = (record->mode == 0 && value == record->target) ||
                         (record->mode == 1 && value >= record->target);
    if (reached)
    {
        Operation grant;
        grant.kind = kGrant;
        // The grant lands behind operations already waiting. If one of those is another progress
        // step, its answer may add a second grant; QueryFirstOperation drops that one, because the
        // first has already set the achievement.
        m_operations[id].push_back(grant);
    }
}

// ---- Queries -------------------------------------------------------------------------------

bool SteamAchievementService::HasProgress(const char* id, int32_t& hasProgress)
{
    if (IsEmpty(id))
    {
        return false;
    }
    const AchievementRecord* record = Find(CutAchievementId(id));
    if (record == nullptr)
    {
        return false;
    }
    // Answers from the declaration alone, so it works before the statistics arrive. The return
    // value says whether the id is declared, the parameter whether it has a statistic.
    hasProgress = record->progressStatistic.empty() ? 0 : 1;
    return true;
}

bool SteamAchievementService::IsGranted(const char* id, bool& granted)
{
    // False means "not known yet" as well as "unknown id"; granted is meaningful only after true.
    // The request made here lets a later call succeed.
    if (!AreStatsReady())
    {
        RequestStats();
        return false;
    }
    ISteamUserStats* stats = SteamUserStats();
    // Steam is asked directly, so the achievement need not be declared through Load.
    return !IsEmpty(id) && stats != nullptr &&
           stats->GetAchievement(CutAchievementId(id).c_str(), &granted);
}

bool SteamAchievementService::GetProgress(const char* id, int32_t& value)
{
    if (IsEmpty(id))
    {
        return false;
    }
    const std::string key = CutAchievementId(id);
    const AchievementRecord* record = Find(key);
    if (record == nullptr || record->progressStatistic.empty())
    {
        dbTracef("SteamAchievementService::GetProgress -- [%s] does not have progress stats.",
                 key.c_str());
        return false;
    }
    if (!AreStatsReady())
    {
        RequestStats();
        dbTracef(
            "SteamAchievementService::GetProgress -- failed. local stats are not ready. "
            "check AET_Loaded event first. [%s]",
            key.c_str());
        return false;
    }
    // Gives the local value, which includes a change whose store has not been answered yet.
    if (!GetLocalStat(record->progressStatistic, value))
    {
        dbTracef("SteamAchievementService::GetProgress -- failed to get stat [%s].",
                 record->progressStatistic.c_str());
        return false;
    }
    return true;
}

bool SteamAchievementService::GetProgressRange(const char* id, int32_t& minimum, int32_t& maximum,
                                               int32_t& current)
{
    if (!AreStatsReady())
    {
        RequestStats();
        return false;
    }
    const AchievementRecord* record = IsEmpty(id) ? nullptr : Find(CutAchievementId(id));
    ISteamUserStats* stats = SteamUserStats();
    if (record == nullptr || record->progressStatistic.empty() || stats == nullptr)
    {
        return false;
    }
    // The range is written before the statistic is read, so minimum and maximum may be set even
    // when the answer is false. The range runs from 0 to the declared target, while current is not
    // held to it: 12 of 10 is possible.
    minimum = 0;
    maximum = record->target;
    if (!stats->GetStat(record->progressStatistic.c_str(), &current))
    {
        dbTracef("Failed to fetch stat value %s", record->progressStatistic.c_str());
        return false;
    }
    return true;
}

bool SteamAchievementService::GetDisplayName(const char* id, char16_t* buffer, int32_t length)
{
    return GetDisplayAttribute(id, "name", buffer, length);
}

bool SteamAchievementService::GetDescription(const char* id, char16_t* buffer, int32_t length)
{
    return GetDisplayAttribute(id, "desc", buffer, length);
}

bool SteamAchievementService::GetDisplayAttribute(const char* id, const char* key, char16_t* buffer,
                                                  int32_t length)
{
    if (!AreStatsReady())
    {
        RequestStats();
        return false;
    }
    ISteamUserStats* stats = SteamUserStats();
    if (stats == nullptr || IsEmpty(id))
    {
        return false;
    }
    const std::string name = CutAchievementId(id);
    bool achieved = false;
    // Separates an id Steam does not know from a missing text, so that the trace names the right
    // cause.
    if (!stats->GetAchievement(name.c_str(), &achieved))
    {
        dbTracef("AchievementID %s is invalid.", name.c_str());
        return false;
    }
    const char* text = stats->GetAchievementDisplayAttribute(name.c_str(), key);
    if (IsEmpty(text))
    {
        dbTracef("Failed to get achievement display attribute %s for AchievementID %s.", key,
                 name.c_str());
        return false;
    }
    // The caller's buffer holds `length` characters with the terminating zero.
    const std::u16string wide = base::Utf8ToUtf16(text);
    // A text that does not fit is refused, not cut: a length of 10 takes up to 9 UTF-16 units, and
    // one of 10 units fails with the buffer untouched.
    if (buffer == nullptr || length <= 0 || wide.size() >= static_cast<size_t>(length))
    {
        return false;
    }
    std::copy(wide.begin(), wide.end(), buffer);
    buffer[wide.size()] = u'\0';
    return true;
}

// ---- Icons ---------------------------------------------------------------------------------

void SteamAchievementService::RequestIcon(const char* id)
{
    bool achieved = false;
    // Beyond reading the state, this makes sure that the id is not empty and SteamUserStats is
    // there, which the lines below rely on. Before the statistics arrive no icon event is raised,
    // so the caller has to ask again.
    if (!IsGranted(id, achieved))
    {
        return;
    }
    const std::string name = CutAchievementId(id);
    const int handle = SteamUserStats()->GetAchievementIcon(name.c_str());
    if (handle != 0)
    {
        RaiseIconEvent(name, achieved, handle);
    }
    // 0: Steam fetches the icon and posts UserAchievementIconFetched_t.
}

void SteamAchievementService::OnIconFetched(UserAchievementIconFetched_t* record)
{
    // Icon records for another game are ignored.
    if (record == nullptr || record->m_nGameID != m_iconGameID)
    {
        return;
    }
    // The length is bounded, so a name that fills its array without a terminating zero is not read
    // past the limit.
    const std::string name(record->m_rgchAchievementName,
                           strnlen(record->m_rgchAchievementName, kMaxAchievementIdLength));
    dbTracef(
        "SteamAchievementService::OnIconFetched: achievementID=%s, achieved=%s, "
        "iconHandle=%d",
        name.c_str(), record->m_bAchieved ? "1" : "0", record->m_nIconHandle);
    RaiseIconEvent(name, record->m_bAchieved, record->m_nIconHandle);
}

// Both icon paths end here, at once from RequestIcon or later from OnIconFetched, so listeners get
// the same event. Each call raises one, with success false when there is no usable image.
void SteamAchievementService::RaiseIconEvent(const std::string& id, bool achieved, int handle)
{
    AchievementIconRecord icon;
    icon.id = id.substr(0, kMaxAchievementIdLength);
    icon.achieved = achieved;
    bool success = false;
    ISteamUtils* utils = SteamUtils();
    uint32_t width = 0;
    uint32_t height = 0;
    // The size checks come before the allocation and also keep the product below in range: 1024 *
    // 1024 * 4 is 4194304, which fits the int that GetImageRGBA takes.
    if (handle > 0 && utils != nullptr && utils->GetImageSize(handle, &width, &height) &&
        width > 0 && height > 0 && width <= kMaxIconSide && height <= kMaxIconSide)
    {
        icon.width = width;
        icon.height = height;
        // Four bytes per pixel, red, green, blue and alpha: a 64 by 64 icon takes 16384 bytes.
        icon.bufferSize = width * height * 4;
        icon.pixels = std::make_unique<uint8_t[]>(icon.bufferSize);
        success = utils->GetImageRGBA(handle, icon.pixels.get(), static_cast<int>(icon.bufferSize));
    }
    if (!success)
    {
        // Also drops a buffer that was allocated before GetImageRGBA failed, so a failed event
        // carries no unfilled pixels.
        icon.ClearPixels();
    }
    ListenerRegistry::Dispatch(AchievementIconEvent(success, icon));
}
}  // namespace Net
