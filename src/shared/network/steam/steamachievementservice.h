#pragma once

// The achievement service over Steam. The game declares its achievements once per session
// (BeginLoad, Load for each, EndLoad), then grants, clears and advances them. The service keeps
// the declared achievements with their optional progress statistic, queues the changes per
// achievement and applies them to Steam one at a time: SetAchievement, ClearAchievement or a
// statistic written through the leaderboard interface, then a store of the local user's
// statistics, whose answer (StoredUserStatsExtEvent) turns into achievement events. Whether
// the local statistics have arrived is kept by the Steam leaderboard service; the achievement
// service asks it and requests them through the leaderboard interface
// (ReceivedUserStatsExtEvent answers). Icons and display texts are read from Steam.
//
// Ids keep at most 127 characters: two ids equal in them are one achievement. Main thread: the
// leaderboard events and the icon callback arrive inside the network manager's update, which
// pumps the Steam callbacks and steps the jobs that raise the events.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "kits/steam/steamcallbacks.h"
#include "kits/steam/steamtypes.h"
#include "shared/network/core/listener.h"
#include "shared/network/core/serviceinterface.h"

namespace Net
{
class LeaderboardInterface;

class SteamAchievementService : public AchievementService, public LeaderboardListener
{
public:
    // A request id of no request: low word all ones, high word 0.
    static constexpr uint64_t kNoRequest = 0x00000000FFFFFFFFull;

    enum OperationKind : int32_t
    {
        kGrant = 0,
        kIncreaseProgress = 1,
        kSetProgress = 2,
        kClear = 3,
    };
    struct AchievementRecord
    {
        std::string progressStatistic;  // empty: none; at most 127 characters
        int32_t target = 0;
        int32_t mode = 1;  // 0 equal to the target, 1 at or above it; others never grant
    };
    struct Operation
    {
        int32_t value = 0;  // the step or the new statistic value
        int32_t kind = kGrant;
        uint64_t requestId = kNoRequest;  // the store it waits for
    };
    using OperationQueue = std::deque<Operation>;

    // Whether the local user's statistics have arrived.
    using StatsReadyQuery = std::function<bool()>;

    // The leaderboard interface the statistics go through (not owned); null: the running
    // network manager's. Without a query the flag of the running Steam leaderboard service
    // answers.
    explicit SteamAchievementService(LeaderboardInterface* leaderboard = nullptr,
                                     StatsReadyQuery statsReady = {});
    ~SteamAchievementService() override;
    SteamAchievementService(const SteamAchievementService&) = delete;
    SteamAchievementService& operator=(const SteamAchievementService&) = delete;

    // AchievementService
    void BeginLoad() override;
    void EndLoad() override;
    void Load(const char* id, const char* progressStatistic, int32_t target, int32_t mode) override;
    void Load(const char* id) override;
    bool AreStatsReady() override;
    void RequestStats() override;
    void Grant(const char* id) override;
    void Clear(const char* id) override;
    void IncProgress(const char* id, int32_t step) override;
    void SetProgress(const char* id, int32_t value) override;
    bool HasProgress(const char* id, int32_t& hasProgress) override;
    bool IsGranted(const char* id, bool& granted) override;
    bool GetProgress(const char* id, int32_t& value) override;
    bool GetProgressRange(const char* id, int32_t& minimum, int32_t& maximum,
                          int32_t& current) override;
    bool GetDisplayName(const char* id, char16_t* buffer, int32_t length) override;
    bool GetDescription(const char* id, char16_t* buffer, int32_t length) override;
    void RequestIcon(const char* id) override;

    // The statistics' arrival and the stores' answers; other events are ignored.
    void OnLeaderboardEvent(const LeaderboardEvent& event) override;
    void OnIconFetched(UserAchievementIconFetched_t* record);

    // Inspection (tests).
    const std::map<std::string, AchievementRecord>& GetAchievements() const
    {
        return m_achievements;
    }
    const OperationQueue* FindQueue(const char* id) const;
    uint64_t GetPendingStatsRequest() const { return m_pendingStats; }
    bool IsEndOfLoad() const { return m_endOfLoad; }
    uint64_t GetIconGameID() const { return m_iconGameID; }

private:
    LeaderboardInterface* Leaderboard() const;
    const AchievementRecord* Find(const std::string& id) const;
    // Removes the declared achievements Steam does not know or whose statistic cannot be read.
    void ValidateAchievements();
    // Appends the operation to the achievement's queue and runs it.
    void Enqueue(const std::string& id, int32_t kind, int32_t value);
    // Sends the queue's first operation unless one is in flight.
    void QueryFirstOperation(const std::string& id);
    // Each answers the request id of the store it made, or kNoRequest.
    uint64_t QueryGrant(const std::string& id);
    uint64_t QueryClear(const std::string& id);
    uint64_t QueryIncProgress(const std::string& id, const AchievementRecord& record, int32_t step);
    uint64_t QuerySetProgress(const std::string& id, const AchievementRecord& record,
                              int32_t value);
    uint64_t StoreStats();
    void ProcessQueryResult(uint64_t requestId, bool success);
    void AddGrantOperationIfNecessary(const std::string& id);
    // The local user's statistic through the leaderboard interface.
    bool GetLocalStat(const std::string& name, int32_t& value) const;
    bool GetDisplayAttribute(const char* id, const char* key, char16_t* buffer, int32_t length);
    void RaiseIconEvent(const std::string& id, bool achieved, int handle);

    LeaderboardInterface* m_leaderboard;  // null: the network manager's
    StatsReadyQuery m_statsReady;         // empty: the Steam leaderboard service's flag
    std::map<std::string, AchievementRecord> m_achievements;
    std::map<std::string, OperationQueue> m_operations;
    uint64_t m_pendingStats = kNoRequest;
    bool m_endOfLoad = false;
    uint64_t m_iconGameID = 0;  // the application id's low 24 bits; 0 without SteamUtils
    std::unique_ptr<CCallback<SteamAchievementService, UserAchievementIconFetched_t>>
        m_iconCallback;
};
}  // namespace Net
