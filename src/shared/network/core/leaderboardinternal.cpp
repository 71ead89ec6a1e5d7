#include "shared/network/core/leaderboardinternal.h"

#include <algorithm>
#include <utility>

#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/core/networkclock.h"

namespace Net
{
LeaderboardQueryInternal::LeaderboardQueryInternal(int32_t type, int32_t argument)
    : m_type(type), m_argument(argument), m_id(TakeRequestId())
{
}

bool LeaderboardQueryInternal::AddColumn(int32_t statId, uint16_t column)
{
    const auto entry = std::find_if(m_columns.begin(), m_columns.end(),
                                    [&](const Column& c) { return c.statId == statId; });
    if (entry == m_columns.end())
    {
        m_columns.push_back({statId, {column}});
    }
    else if (std::find(entry->columns.begin(), entry->columns.end(), column) ==
             entry->columns.end())
    {
        entry->columns.push_back(column);
    }
    return true;
}

bool LeaderboardQueryInternal::SetType3Users(const std::vector<uint64_t>& users)
{
    if (m_type != 3)
    {
        return false;
    }
    m_users = users;
    return true;
}

bool LeaderboardQueryInternal::SetType2Values(int32_t first, int32_t second)
{
    if (m_type != 2)
    {
        return false;
    }
    m_type2 = {first, second};
    return true;
}

bool LeaderboardQueryInternal::SetType0Value(int32_t value)
{
    if (m_type != 0)
    {
        return false;
    }
    m_type0 = value;
    return true;
}

bool LeaderboardQueryInternal::SetType1Values(int32_t first, int32_t second)
{
    if (m_type != 1)
    {
        return false;
    }
    m_type1 = {first, second};
    return true;
}

LeaderboardInternal::LeaderboardInternal(LeaderboardService* service, AsyncJobDriver* jobDriver)
    : AsyncJob("LeaderboardInternal"), m_service(service), m_jobDriver(jobDriver)
{
    m_userStats.SetService(service);
    m_partyStats.SetService(service);
    m_partiesByUser.SetService(service);
    m_partiesByUser.SetPartyStatsCache(&m_partyStats);
}

QueryId LeaderboardInternal::Start(OwnedJob job, QueryId id)
{
    if (job != nullptr && m_jobDriver != nullptr)
    {
        m_jobDriver->AddJob(job.release());
    }
    return id;
}

JobState LeaderboardInternal::Process()
{
    const int64_t now = NetworkClock::CalendarNow();
    for (WriteEntry& entry : m_writes)
    {
        if (entry.pending == nullptr || entry.sent)
        {
            continue;
        }
        if (now <= entry.lastSend + kWriteSpacingSeconds)
        {
            continue;
        }
        entry.lastSend = now;
        const PendingWrite& write = *entry.pending;
        OwnedJob job;
        if (m_service != nullptr)
        {
            switch (write.kind)
            {
                case 0:
                    job = m_service->WriteStatValues(entry.key, write.first, write.second,
                                                     write.values[0]);
                    break;
                case 1:
                    job = m_service->WriteStatText(entry.key, write.text, write.values);
                    break;
                default:
                    job = m_service->WriteStatList(
                        entry.key, write.texts,
                        {write.values[0], write.values[1], write.values[2]});
                    break;
            }
        }
        Start(std::move(job), entry.key);
        entry.pending.reset();
        entry.sent = true;
    }
    return kJobWaiting;
}

LeaderboardInternal::WriteEntry& LeaderboardInternal::EntryFor(uint64_t key)
{
    const auto found = std::find_if(m_writes.begin(), m_writes.end(),
                                    [&](const WriteEntry& entry) { return entry.key == key; });
    if (found != m_writes.end())
    {
        return *found;
    }
    WriteEntry& entry = m_writes.emplace_back();
    entry.key = key;
    return entry;
}

void LeaderboardInternal::Queue(uint64_t key, PendingWrite write)
{
    EntryFor(key).pending = std::make_shared<PendingWrite>(std::move(write));
}

void LeaderboardInternal::QueueStatWrite(uint64_t key, uint64_t first, uint64_t second,
                                         int32_t value)
{
    PendingWrite write;
    write.kind = 0;
    write.first = first;
    write.second = second;
    write.values[0] = value;
    Queue(key, std::move(write));
}

void LeaderboardInternal::QueueStatWriteText(uint64_t key, const std::u16string& text, int32_t a,
                                             int32_t b, int32_t c, int32_t d, int32_t e)
{
    PendingWrite write;
    write.kind = 1;
    write.text = text;
    write.values = {a, b, c, d, e};
    Queue(key, std::move(write));
}

void LeaderboardInternal::QueueStatWriteList(uint64_t key, const std::vector<std::u16string>& texts,
                                             int32_t a, int32_t b, int32_t c)
{
    PendingWrite write;
    write.kind = 2;
    write.texts = texts;
    write.values = {a, b, c, 0, 0};
    Queue(key, std::move(write));
}

QueryId LeaderboardInternal::NewStatWriteKey()
{
    const QueryId key = TakeRequestId();
    EntryFor(key);
    return key;
}

bool LeaderboardInternal::RemoveStatWrites(uint64_t key)
{
    return std::erase_if(m_writes, [&](const WriteEntry& entry) { return entry.key == key; }) > 0;
}

QueryId LeaderboardInternal::RequestLeaderboard(std::string_view name, int32_t detailCount,
                                                int32_t firstRank, int32_t lastRank,
                                                int32_t requestType)
{
    const QueryId id = TakeRequestId();
    return Start(m_service != nullptr
                     ? m_service->Create_GetLeaderboardAsync(id, std::string(name), detailCount,
                                                             firstRank, lastRank, requestType)
                     : nullptr,
                 id);
}

QueryId LeaderboardInternal::UploadLeaderboardDetails(std::string_view name, int32_t sortMethod,
                                                      int32_t displayType, int32_t uploadType,
                                                      int32_t score,
                                                      std::span<const int32_t> details)
{
    const QueryId id = TakeRequestId();
    const LeaderboardDescription board{std::string(name), sortMethod, displayType};
    return Start(m_service != nullptr
                     ? m_service->Create_UploadEntryAsync(id, board, uploadType, score,
                                                          {details.begin(), details.end()})
                     : nullptr,
                 id);
}

QueryId LeaderboardInternal::UploadLeaderboardScore(std::string_view name, int32_t uploadType,
                                                    int32_t score, std::span<const int32_t> details)
{
    const QueryId id = TakeRequestId();
    return Start(m_service != nullptr
                     ? m_service->Create_UploadEntryAsync(id, std::string(name), uploadType, score,
                                                          {details.begin(), details.end()})
                     : nullptr,
                 id);
}

QueryId LeaderboardInternal::RequestUserStats(uint64_t userId)
{
    const QueryId id = TakeRequestId();
    return Start(
        m_service != nullptr ? m_service->Create_RequestUserStatsExtAsync(userId, id) : nullptr,
        id);
}

QueryId LeaderboardInternal::StoreUserStats()
{
    const QueryId id = TakeRequestId();
    return Start(m_service != nullptr ? m_service->Create_StoreUserStatsExtAsync(id) : nullptr, id);
}

bool LeaderboardInternal::GetUserStatFloat(uint64_t userId, std::string_view name, float& out)
{
    return m_service != nullptr && m_service->GetUserStatsExt(userId, std::string(name), out);
}

bool LeaderboardInternal::GetUserStatInt(uint64_t userId, std::string_view name, int32_t& out)
{
    return m_service != nullptr && m_service->GetUserStatsExt(userId, std::string(name), out);
}

bool LeaderboardInternal::UpdateAverageRateStat(std::string_view name, float value, double duration)
{
    return m_service != nullptr &&
           m_service->UpdateAvgRateStatExt(std::string(name), value, duration);
}

bool LeaderboardInternal::SetStatFloat(std::string_view name, float value)
{
    return m_service != nullptr && m_service->SetUserStatsExt(std::string(name), value);
}

bool LeaderboardInternal::SetStatInt(std::string_view name, int32_t value)
{
    return m_service != nullptr && m_service->SetUserStatsExt(std::string(name), value);
}

std::unique_ptr<LeaderboardQuery> LeaderboardInternal::CreateQuery(int32_t type, int32_t argument)
{
    return std::make_unique<LeaderboardQueryInternal>(type, argument);
}

void LeaderboardInternal::SubmitRequest(OwnedRequest request)
{
    if (m_service != nullptr)
    {
        Start(m_service->Create_SubmitRequestAsync(std::move(request)), kNoQuery);
    }
}

bool LeaderboardInternal::GetUserStats(uint64_t userId, int32_t flag, UserStatsRecord& out)
{
    out.Reset();
    if (const UserStatsCache::Entry* entry = m_userStats.Find(userId, flag))
    {
        out = entry->record;
    }
    return true;
}

bool LeaderboardInternal::GetPartyStats(uint64_t partyId, PartyStatsRecord& out)
{
    out.Reset();
    out.kind = kStatsNone;
    out.partyID = ~uint64_t{0};
    auto* entry = static_cast<PartyStatsCache::Entry*>(m_partyStats.FindFull(partyId));
    if (entry == nullptr || entry->GetState() != kCacheStateValid)
    {
        return false;
    }
    out.partyID = entry->record.partyID;
    out.members = entry->record.members;
    out.raceRecords = entry->record.raceRecords;
    out.kind = entry->record.kind;
    return true;
}

bool LeaderboardInternal::GetPartyStatsOfUser(uint64_t userId, std::vector<PartyStatsRecord>& out)
{
    out.clear();
    const auto* entry = static_cast<const PartyByUserIDCache::Entry*>(m_partiesByUser.Find(userId));
    if (entry == nullptr || entry->GetState() != kCacheStateValid)
    {
        return false;
    }
    for (const uint64_t partyId : entry->partyIDs)
    {
        const auto* party = static_cast<const PartyStatsCache::Entry*>(m_partyStats.Find(partyId));
        if (party != nullptr && party->GetState() == kCacheStateValid)
        {
            out.push_back(party->record);
        }
    }
    return true;
}
}  // namespace Net
