#pragma once

// The match service on Steam: the rating model of ranked play. Each player has a rating, a
// reliability (0 to 1, growing with the games played) and a win or loss streak per match type,
// kept in the local user's Steam statistics ("Elo_Rating_", "Elo_Reliability_",
// "Elo_Display_Rating_", "Streak_" followed by the match type id). While the current match is
// set up the service keeps a table of its teams (ratings and reliabilities averaged over the
// members the match knows a rating of), which gives each team's chance against the others and
// the change a result brings: K x (score - win probability) x (1 + their reliability - ours),
// with K and the spread of the probability taken from a table by rating. After the match the
// report job stores the local user's new rating and reliability.
//
// Everything the model reads is the current quick-match type's automatch tuning, looked up
// afresh by every operation; a missing or incomplete tuning refuses (traced) and changes
// nothing, and a type with a fixed rating rates everyone alike and changes no rating. The
// service also moves the match session to a new host and keeps the session's voice recipients.
// Main thread.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shared/network/core/asyncjob.h"
#include "shared/network/core/leaderboardevents.h"
#include "shared/network/core/listener.h"
#include "shared/network/core/serviceinterface.h"
#include "shared/network/internal/interfaces/automatchtuning.h"

namespace Net
{
class MatchInfo;
class Session;
class SessionManager;

// What the match service asks of the rest of the network layer. The base answers from the
// network manager's objects and the Steam client; tests give their own.
class SteamMatchNeighbours
{
public:
    virtual ~SteamMatchNeighbours() = default;
    // The quick-match type, its tuning and fixed rating (-1: none); false when there is none.
    virtual bool GetMatchTypeTuning(uint32_t& matchTypeID, AutomatchTuning& tuning,
                                    int32_t& fixedRating) const;
    // The description of the current match; false when there is none.
    virtual bool GetCurrentMatch(MatchInfo& out) const;
    // The rating the match knows of a user (from the user's join data); false when none (or
    // the user joined without one).
    virtual bool GetPlayerRating(uint64_t userID, uint32_t& rating, float& reliability) const;
    virtual uint64_t GetLocalUserID() const;
    // The local user's statistics: received yet, one read, one write (kept until a store).
    virtual bool AreLocalStatsReady() const;
    virtual bool GetLocalStat(const std::string& name, int32_t& out) const;
    virtual bool GetLocalStat(const std::string& name, float& out) const;
    virtual bool SetLocalStat(const std::string& name, int32_t value);
    virtual bool SetLocalStat(const std::string& name, float value);
    // Has the leaderboard logic store the local statistics; the request id of the store
    // (kNoQuery: none), whose StoredUserStatsExtEvent follows.
    virtual QueryId StoreLocalStats();
    // The match session and the session manager that keeps its voice recipients (null: none).
    virtual SessionManager* GetSessionManager() const;
    virtual Session* GetMatchSession() const;
    // The current match now lives at `address`: its description says so and is published
    // again. Nothing without a current match.
    virtual void RepublishMatchAt(const std::string& address);
    // Whether "trace_automatch_scoring" was given.
    virtual bool TraceAutomatchScoring() const;
};

class SteamMatchService : public MatchService
{
public:
    // The draw share of the rating change.
    static constexpr float kDrawShare = 0.016f;

    // One team of the current match.
    struct TeamPlayer
    {
        uint64_t userID = 0;
        uint32_t rating = 0;
        float reliability = 0.0f;
    };
    struct TeamRecord
    {
        std::vector<TeamPlayer> players;
        uint32_t rating = 0;       // the integer average of the players'
        float reliability = 0.0f;  // the average of the players'
        float winProbability = 0.0f;
        int32_t resultValue = 0;  // higher is better
    };
    using TeamTable = std::map<int32_t, TeamRecord>;

    // Null neighbours: the network manager's (SteamMatchNeighbours itself).
    explicit SteamMatchService(std::unique_ptr<SteamMatchNeighbours> neighbours = nullptr);
    ~SteamMatchService() override;

    // The platform match service
    OwnedSessionStats CreateSessionStats(uint64_t userID, int32_t teamID,
                                         int32_t resultValue) override;
    OwnedJob Create_ReportStatsAsync(const PlayerRatingRecord& player, uint32_t& newRating,
                                     float& newReliability) override;
    OwnedJob Create_ReportResultsAsync(uint64_t matchID, uint64_t userID, int32_t value) override;
    void MigrateMatchHost(uint16_t peerID, const std::string& newHostAddress) override;
    void AddMatchVoiceRecipients(const VoiceTalkerRecord& talkers) override;
    void RemoveMatchVoiceRecipients(const VoiceTalkerRecord& talkers) override;
    bool GetLocalUserRating(RatingRecord& out) override;
    bool GetRatingChageForLosing(int32_t teamID, float& change) override;
    void BuildTeamRatings() override;
    bool GetWinProbability(int32_t teamID, float& probability) override;

    // The rating model
    // The player's rating and reliability after the match, by the teams' result values.
    bool GetPlayerNewRating(const PlayerRatingRecord& player, uint32_t& newRating,
                            float& newReliability);
    // The rating the quick match searches with: the rating moved by the streak's bonus.
    bool ConvertUserRatingForMatchmaking(uint32_t rating, int32_t streak, int32_t& result) const;
    // The rating change factor K and the probability spread S of a rating.
    static float RatingChangeFactor(uint32_t rating);
    static float ProbabilitySpread(uint32_t rating);
    // The chance of the side rated `b` against the side rated `a`, with a share of draws.
    static float WinProbability(uint32_t a, uint32_t b, float drawShare);
    // The change `score` (1 won, 0.5 drawn, 0 lost) brings `mine` against `other`.
    static float RatingChange(const TeamRecord& mine, const TeamRecord& other, float score);
    // The rest points statistic of a match type; false (traced) when it has none.
    static bool GetRestPointStatName(uint32_t matchTypeID, std::string& out);
    // "<prefix><match type id>".
    static std::string StatName(const char* prefix, uint32_t matchTypeID);

    const TeamTable& GetTeams() const { return m_teams; }
    SteamMatchNeighbours& GetNeighbours() { return *m_neighbours; }

private:
    // The voice recipients of the talkers at the match session: added or removed.
    void ChangeVoiceRecipients(const VoiceTalkerRecord& talkers, bool add);
    // The sum over the other teams of the team's change with a score by result (or the losing
    // score 0), divided by the number of other teams; false when the team is not in the table,
    // or (traced under `caller`) when it is alone.
    bool SumChanges(const char* caller, int32_t teamID, bool losing, float& change);

    std::unique_ptr<SteamMatchNeighbours> m_neighbours;
    TeamTable m_teams;
};

// The rating report of one player: with `write`, the new rating and reliability go into the
// local user's statistics of the current match's type at construction and the job waits for
// the store's event; otherwise it is done at its first step.
class SteamReportStats final : public AsyncJob, public LeaderboardListener
{
public:
    SteamReportStats(SteamMatchNeighbours& neighbours, bool write, uint32_t newRating,
                     float newReliability);
    JobState Process() override;
    void OnLeaderboardEvent(const LeaderboardEvent& event) override;

    QueryId GetRequestID() const { return m_request; }

private:
    QueryId m_request = kNoQuery;
};

// The results report: nothing is sent; done at its first step.
class SteamReportResults final : public AsyncJob
{
public:
    SteamReportResults() : AsyncJob("SteamReportResults") {}
    JobState Process() override { return kJobFinished; }
};
}  // namespace Net
