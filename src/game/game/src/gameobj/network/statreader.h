#pragma once

// Reads the online statistics of a network match's players while the match loads, so that
// the match knows their ratings and the local player's pending ranked result is written
// back; the session waits in LOAD_Stats until the reader is done or failed. A match that is
// not a multiplayer one, or not an online match, needs nothing read: the reader is done at
// once. Remote players' failures never fail the reader; the local player's do.
//
// Main thread.

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

class GameInfo;

class StatReader
{
public:
    enum State : int32_t
    {
        kReading = 0,
        kFailed = 1,
        kDone = 2,
    };
    // The match record's types.
    enum MatchType : int32_t
    {
        kCustomGame = 0,
        kOneAgainstOne = 1,
        kTwoAgainstTwo = 2,
        kThreeAgainstThree = 3,
        kSurvival = 4,
        kFreeForAllSolo = 5,
        kFreeForAllTeams = 6,
        kNoMatchType = 255,
    };
    // Event kinds of the statistics service.
    static constexpr int32_t kUserStatsReceived = 10;
    static constexpr int32_t kUserStatsStored = 11;
    static constexpr uint64_t kNoRequest = ~uint64_t{0};

    struct RankedStats
    {
        int32_t rankPoints = 0;
        float rating = 0.0f;
    };

    // What the reader asks of the match and statistics services.
    class Service
    {
    public:
        virtual ~Service() = default;
        // The match record's type and whether the match is online; false without a record.
        virtual bool GetMatchRecord(int32_t& matchType, bool& online) const = 0;
        // Asks for a user's statistics: the request id its answer (kUserStatsReceived) names.
        virtual uint64_t RequestUserStats(uint64_t userId) = 0;
        // Reads what was received for a user; false when it does not read.
        virtual bool ReadRaceRating(uint64_t userId, uint8_t race, float& rating) = 0;
        virtual bool ReadRankedStats(uint64_t userId, int32_t sizeIndex, uint8_t race,
                                     RankedStats& out) = 0;
        virtual bool ReadSurvivalStats(uint64_t userId) = 0;
        // Records the local player's pending ranked result; the store request id
        // (kUserStatsStored answers it), kNoRequest when nothing is stored.
        virtual uint64_t StoreLocalPendingResult(uint64_t userId, int32_t sizeIndex) = 0;
    };

    struct Event
    {
        int32_t kind = kUserStatsReceived;
        uint64_t requestId = 0;
        uint64_t userId = 0;
        bool success = false;
    };

    // Asks for the statistics of the match's humans (only the local one in a survival game).
    // `info` and `service` stay in use until the reader is done or failed.
    void Start(GameInfo& info, Service* service);
    // An answer of the statistics service; ignored unless reading and its request is pending.
    void OnLeaderboardEvent(const Event& event);

    // What was read of a player: the rank points and both ratings.
    struct Standing
    {
        int32_t rankPoints = 0;
        float rating = 0.0f;
        float displayRating = 0.0f;
    };
    // Null for a user whose statistics were not read.
    const Standing* FindStanding(uint64_t userId) const;

    State GetState() const { return m_state; }
    int32_t GetMatchTypeId() const { return m_matchTypeId; }
    size_t GetPendingCount() const { return m_pending.size(); }

    // The ranked statistics index of a match type (1 -> 0, 2 -> 1, 3 -> 2, 5 -> 3, 6 -> 4);
    // -1 for the others.
    static int32_t GetRankedSizeIndex(int32_t matchType);

private:
    bool TakePending(uint64_t requestId);
    void OnUserStatsReceived(const Event& event);
    // Reads the received statistics of a slot's user by the match type; false on failure.
    bool ReadPlayer(uint64_t userId, uint8_t race, bool local);

    GameInfo* m_info = nullptr;
    Service* m_service = nullptr;
    State m_state = kDone;
    std::vector<uint64_t> m_pending;
    std::map<uint64_t, Standing> m_standings;  // by user id
    int32_t m_matchTypeId = kNoMatchType;
};
