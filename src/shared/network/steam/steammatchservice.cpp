/*
 * Rates the players of a Steam match by comparing teams pair by pair, and carries out a match's
 * host migration and voice recipient changes. BuildTeamRatings averages the players into m_teams
 * until the match is in game, CreateSessionStats then notes the teams' results there, and
 * Create_ReportStatsAsync derives a player's new rating from both, so the calls have to come in
 * that order. SteamReportStats writes the numbers to Steam for the local user only. Tuning, match
 * data, statistics and sessions are reached through SteamMatchNeighbours, which the constructor
 * accepts from outside or creates itself.
 */
#include "shared/network/steam/steammatchservice.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/debug/trace.h"
#include "shared/network/core/leaderboardinternal.h"
#include "shared/network/core/networkmanagerinternal.h"
#include "shared/network/core/sessionmanager.h"
#include "shared/network/internal/interfaces/match/matchinternal.h"
#include "shared/network/internal/interfaces/matchinfo.h"
#include "shared/network/internal/interfaces/matchinterface.h"
#include "shared/network/internal/interfaces/quickmatchneighbours.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"
#include "shared/network/session/session.h"
#include "shared/network/steam/steamleaderboardservice.h"
#include "shared/network/steam/steamservice.h"

namespace Net
{
namespace
{
constexpr uint32_t kUnset = AutomatchTuning::kUnset;
// Marks a match type whose rating is not fixed; with any other value GetLocalUserRating returns
// that value and TuningForRating refuses a change.
constexpr int32_t kNoFixedRating = -1;
constexpr int32_t kNoTeam = 255;

// The rating table: from a rating below `below` on, the change factor and the spread.
struct RatingRow
{
    uint32_t below;
    float factor;
    float spread;
};
// Rows must stay in ascending order of `below`, because LookUp stops at the first row above the
// rating. Higher ratings get a smaller factor and so move less per match.
constexpr RatingRow kRatingTable[] = {
    {100, 116, 200}, {200, 110, 195}, {300, 105, 190}, {400, 100, 185}, {500, 95, 180},
    {600, 90, 175},  {700, 85, 170},  {800, 80, 165},  {900, 75, 160},  {1000, 70, 155},
    {1100, 65, 150}, {1200, 60, 145}, {1300, 55, 140}, {1400, 51, 135}, {1500, 47, 130},
    {1600, 43, 125}, {1700, 39, 120}, {1800, 35, 115}, {1900, 31, 110}, {2000, 27, 105},
    {2100, 24, 100}, {2200, 21, 95},  {2300, 18, 90},  {2400, 15, 85},  {2500, 13, 80},
    {2600, 11, 75},  {2700, 10, 70},
};

// The table's value of a rating, interpolated between the rows around it.
float LookUp(uint32_t rating, float RatingRow::*column)
{
    // Finds the first row whose limit lies above the rating and blends it with the row before. For
    // 150 that is the 200 row, half way from the 100 row, so the factor is 113 and the spread
    // 197.5. A rating of exactly 100 gives the 100 row's own values.
    for (size_t i = 0; i < std::size(kRatingTable); ++i)
    {
        const RatingRow& row = kRatingTable[i];
        if (row.below <= rating)
        {
            continue;
        }
        // Below 100 there is no earlier row to blend with, so the first row's values apply
        // unchanged.
        if (i == 0)
        {
            return row.*column;
        }
        const RatingRow& previous = kRatingTable[i - 1];
        // The previous row was skipped because its limit is not above the rating, so the unsigned
        // subtraction can't wrap and the share stays from 0 up to, but not including, 1.
        const float share = static_cast<float>(rating - previous.below) /
                            static_cast<float>(row.below - previous.below);
        return previous.*column + (row.*column - previous.*column) * share;
    }
    // From 2700 on the last row holds: factor 10, spread 70.
    return kRatingTable[std::size(kRatingTable) - 1].*column;
}

// The statistics record a match service hands out.
class SessionStatsInternal final : public SessionStats
{
public:
    // Copies the values, so a record already handed out doesn't change when m_teams is rebuilt.
    SessionStatsInternal(uint64_t userID, int32_t teamID, float resultValue, uint32_t rating,
                         float reliability)
        : m_userID(userID),
          m_teamID(teamID),
          m_resultValue(resultValue),
          m_rating(rating),
          m_reliability(reliability)
    {
    }
    uint64_t GetUserID() const override { return m_userID; }
    int32_t GetTeamID() const override { return m_teamID; }
    float GetResultValue() const override { return m_resultValue; }
    uint32_t GetRating() const override { return m_rating; }
    float GetReliability() const override { return m_reliability; }

private:
    uint64_t m_userID;
    int32_t m_teamID;
    float m_resultValue;
    uint32_t m_rating;
    float m_reliability;
};

// Looked up anew for each use and possibly null, so the helpers and neighbours below test it
// before going further.
NetworkManagerInternal* Manager()
{
    return NetworkManagerInternal::Get();
}

const MatchInterface* ManagerMatch()
{
    NetworkManagerInternal* manager = Manager();
    return manager != nullptr ? manager->GetMatchInterface() : nullptr;
}

LeaderboardService* ManagerLeaderboardService()
{
    NetworkManagerInternal* manager = Manager();
    ServiceInterface* set = manager != nullptr ? manager->GetServiceSet() : nullptr;
    return set != nullptr ? set->GetLeaderboardService() : nullptr;
}

// The tuning checks every rating computation makes: false (traced under `caller` when the
// tuning is missing or incomplete) when no rating may change.
bool TuningForRating(const SteamMatchNeighbours& neighbours, const char* caller,
                     AutomatchTuning& tuning)
{
    uint32_t matchTypeID = 255;
    int32_t fixedRating = kNoFixedRating;
    if (!neighbours.GetMatchTypeTuning(matchTypeID, tuning, fixedRating))
    {
        dbTracef("SteamMatchService::%s: no automatch tuning info available", caller);
        return false;
    }
    // A fixed rating is a normal setting and not an error, so this refusal is not traced.
    if (fixedRating != kNoFixedRating)
    {
        return false;
    }
    // Checks only the fields a rating change needs. The starting rating is left to
    // GetLocalUserRating, which uses it.
    if (tuning.MinimumRating == kUnset || tuning.MaximumRating == kUnset ||
        tuning.RatingReliabilityGames == kUnset)
    {
        dbTracef("SteamMatchService::%s: automatch tuning info is invalid", caller);
        return false;
    }
    return true;
}
}  // namespace

// The network manager's objects

bool SteamMatchNeighbours::GetMatchTypeTuning(uint32_t& matchTypeID, AutomatchTuning& tuning,
                                              int32_t& fixedRating) const
{
    NetworkManagerInternal* manager = Manager();
    const QuickMatchInterface* quick =
        manager != nullptr ? manager->GetQuickMatchInterface() : nullptr;
    if (quick == nullptr)
    {
        // Without a quick match interface the outputs still get defined values, so a caller never
        // reads leftovers.
        matchTypeID = 255;
        tuning = AutomatchTuning();
        fixedRating = kNoFixedRating;
        return false;
    }
    matchTypeID = quick->GetMatchTypeID();
    return quick->GetMatchTypeTuning(tuning, fixedRating);
}

bool SteamMatchNeighbours::GetCurrentMatch(MatchInfo& out) const
{
    const MatchInterface* match = ManagerMatch();
    return match != nullptr && match->GetMatchInfo(out);
}

bool SteamMatchNeighbours::GetPlayerRating(uint64_t userID, uint32_t& rating,
                                           float& reliability) const
{
    const MatchInterface* match = ManagerMatch();
    MatchPlayerInfo player;
    // An unknown player leaves both outputs untouched; a player with rating 0 has them written
    // although the answer is false.
    if (match == nullptr || !match->GetPlayer(userID, player))
    {
        return false;
    }
    // A player who joined without a rating (0, never a rating the model gives) has none known.
    rating = player.rating;
    reliability = player.reliability;
    return rating != 0;
}

uint64_t SteamMatchNeighbours::GetLocalUserID() const
{
    return SteamService::GetLocalSteamID().ToUint64();
}

// Only a SteamLeaderboardService can answer this; with another kind of service, or none, the stats
// count as not ready.
bool SteamMatchNeighbours::AreLocalStatsReady() const
{
    const auto* steam = dynamic_cast<const SteamLeaderboardService*>(ManagerLeaderboardService());
    return steam != nullptr && steam->HasLocalStats();
}

// Steam keeps integer and float statistics apart, so the type of `out` picks the overload and has
// to match the statistic: int32_t for a rating, float for a reliability.
bool SteamMatchNeighbours::GetLocalStat(const std::string& name, int32_t& out) const
{
    LeaderboardService* service = ManagerLeaderboardService();
    return service != nullptr && service->GetUserStatsExt(GetLocalUserID(), name, out);
}

bool SteamMatchNeighbours::GetLocalStat(const std::string& name, float& out) const
{
    LeaderboardService* service = ManagerLeaderboardService();
    return service != nullptr && service->GetUserStatsExt(GetLocalUserID(), name, out);
}

bool SteamMatchNeighbours::SetLocalStat(const std::string& name, int32_t value)
{
    LeaderboardService* service = ManagerLeaderboardService();
    return service != nullptr && service->SetUserStatsExt(name, value);
}

bool SteamMatchNeighbours::SetLocalStat(const std::string& name, float value)
{
    LeaderboardService* service = ManagerLeaderboardService();
    return service != nullptr && service->SetUserStatsExt(name, value);
}

// Returns the id of the store query, by which SteamReportStats recognises its answer, or kNoQuery
// when there is no leaderboard to ask.
QueryId SteamMatchNeighbours::StoreLocalStats()
{
    NetworkManagerInternal* manager = Manager();
    LeaderboardInternal* leaderboard = manager != nullptr ? manager->GetLeaderboard() : nullptr;
    return leaderboard != nullptr ? leaderboard->StoreUserStats() : kNoQuery;
}

SessionManager* SteamMatchNeighbours::GetSessionManager() const
{
    NetworkManagerInternal* manager = Manager();
    return manager != nullptr ? manager->GetSessionManager() : nullptr;
}

Session* SteamMatchNeighbours::GetMatchSession() const
{
    NetworkManagerInternal* manager = Manager();
    MatchInternal* match = manager != nullptr ? manager->GetMatch() : nullptr;
    return match != nullptr ? match->GetSession() : nullptr;
}

void SteamMatchNeighbours::RepublishMatchAt(const std::string& address)
{
    NetworkManagerInternal* manager = Manager();
    MatchInternal* match = manager != nullptr ? manager->GetMatch() : nullptr;
    MatchInfo* info = match != nullptr ? match->GetMatchInfo() : nullptr;
    if (info == nullptr)
    {
        return;
    }
    // Works on the match's own record through the pointer, not on a copy as GetCurrentMatch fills,
    // so the update that follows sees the new address.
    info->url = address;
    match->UpdateMatchInfo();
}

bool SteamMatchNeighbours::TraceAutomatchScoring() const
{
    return AutomatchScoringTraced();
}

// The service

SteamMatchService::SteamMatchService(std::unique_ptr<SteamMatchNeighbours> neighbours)
    : m_neighbours(neighbours != nullptr ? std::move(neighbours)
                                         : std::make_unique<SteamMatchNeighbours>())
{
}

SteamMatchService::~SteamMatchService() = default;

// Joins prefix and type number: "Elo_Rating_" and 1 give "Elo_Rating_1". GetLocalUserRating reads
// and SteamReportStats writes under names built here, so their prefixes have to stay equal.
std::string SteamMatchService::StatName(const char* prefix, uint32_t matchTypeID)
{
    return std::string(prefix) + std::to_string(matchTypeID);
}

// Uses the match type as the index. Types 1 to 3, 5 and 6 have a statistic, 0 and 4 have none, and
// 7 or more, including the 255 used for no type, is invalid. On both refusals `out` is left empty.
bool SteamMatchService::GetRestPointStatName(uint32_t matchTypeID, std::string& out)
{
    static constexpr const char* kNames[] = {
        nullptr, "1v1_Rest_Points",      "2v2_Rest_Points",     "3v3_Rest_Points",
        nullptr, "FFA_Solo_Rest_Points", "FFA_Team_Rest_Points"};
    out.clear();
    if (matchTypeID >= std::size(kNames))
    {
        dbTracef("GetSteamRestPointStatID - failed. Invalid matchTypeID [%i]",
                 static_cast<int>(matchTypeID));
        return false;
    }
    if (kNames[matchTypeID] == nullptr)
    {
        dbTracef("GetSteamRestPointStatID - ignored. no rest points for matchTypeID [%i]",
                 static_cast<int>(matchTypeID));
        return false;
    }
    out = kNames[matchTypeID];
    return true;
}

float SteamMatchService::RatingChangeFactor(uint32_t rating)
{
    return LookUp(rating, &RatingRow::factor);
}

float SteamMatchService::ProbabilitySpread(uint32_t rating)
{
    return LookUp(rating, &RatingRow::spread);
}

// Answers for `b`, the second rating, so callers pass the opponent first. With 1600 against 1400
// and no draw share, the gap of 200 over a spread of 135 gives about 0.185; swapping the two gives
// about 0.815. Equal ratings give 0.5 less half the draw share.
float SteamMatchService::WinProbability(uint32_t a, uint32_t b, float drawShare)
{
    // Subtracts the smaller from the larger because the ratings are unsigned and would wrap the
    // other way round.
    const uint32_t difference = a > b ? a - b : b - a;
    // Takes the spread of the lower rating, so both sides of a pairing use the same curve.
    const float spread = ProbabilitySpread(std::min(a, b));
    const float lower =
        1.0f / (1.0f + std::exp(static_cast<float>(difference) / spread)) - drawShare / 2.0f;
    const float answer = b < a ? lower : 1.0f - drawShare - lower;
    // With a wide gap the weaker side's chance can be less than half the draw share, which would
    // leave a negative number.
    return answer < 0.0f ? 0.0f : answer;
}

// The change grows with the distance between the score and the expected chance. A team rated 1400
// has factor 51; a win expected at 0.2 gives 51 * 0.8 = 40.8 when both reliabilities are equal.
// The last term moves a less reliable team further against a more reliable one: 0.5 against 1
// makes it 61.2.
float SteamMatchService::RatingChange(const TeamRecord& mine, const TeamRecord& other, float score)
{
    return RatingChangeFactor(mine.rating) * (score - mine.winProbability) *
           (1.0f + other.reliability - mine.reliability);
}

// Does more than build a record: it also stores the result on the player's team, where SumChanges
// compares it later. It therefore has to be called for the players of each team before new ratings
// are computed.
OwnedSessionStats SteamMatchService::CreateSessionStats(uint64_t userID, int32_t teamID,
                                                        int32_t resultValue)
{
    uint32_t rating = 0;
    float reliability = 0.0f;
    const auto team = m_teams.find(teamID);
    if (team != m_teams.end())
    {
        const auto player =
            std::find_if(team->second.players.begin(), team->second.players.end(),
                         [userID](const TeamPlayer& entry) { return entry.userID == userID; });
        // A player missing from the team's list leaves the team's result alone and gets a record
        // with rating and reliability 0.
        if (player != team->second.players.end())
        {
            team->second.resultValue = resultValue;
            rating = player->rating;
            reliability = player->reliability;
        }
    }
    return std::make_unique<SessionStatsInternal>(userID, teamID, static_cast<float>(resultValue),
                                                  rating, reliability);
}

// Computes the new rating at once, for whichever player is asked about, and returns it through the
// references. The job only carries the saving.
OwnedJob SteamMatchService::Create_ReportStatsAsync(const PlayerRatingRecord& player,
                                                    uint32_t& newRating, float& newReliability)
{
    newReliability = player.reliability;
    const bool rated = GetPlayerNewRating(player, newRating, newReliability);
    // Steam lets a client set only its own user's stats this way, so other players' numbers are
    // computed but not written. The job is created all the same and then has nothing to save.
    const bool write =
        rated && player.userID != 0 && player.userID == m_neighbours->GetLocalUserID();
    return std::make_unique<SteamReportStats>(*m_neighbours, write, newRating, newReliability);
}

OwnedJob SteamMatchService::Create_ReportResultsAsync(uint64_t, uint64_t, int32_t)
{
    return std::make_unique<SteamReportResults>();
}

void SteamMatchService::MigrateMatchHost(uint16_t peerID, const std::string& newHostAddress)
{
    // The session moves to the new host before the address is published. The publishing doesn't
    // depend on a session being there.
    if (Session* session = m_neighbours->GetMatchSession())
    {
        session->Migrate(newHostAddress, peerID);
    }
    m_neighbours->RepublishMatchAt(newHostAddress);
}

void SteamMatchService::ChangeVoiceRecipients(const VoiceTalkerRecord& talkers, bool add)
{
    if (talkers.disabled)
    {
        return;
    }
    SessionManager* sessions = m_neighbours->GetSessionManager();
    Session* session = m_neighbours->GetMatchSession();
    if (sessions == nullptr || session == nullptr)
    {
        return;
    }
    for (const uint64_t talker : talkers.talkerIDs)
    {
        // The two calls take their arguments in a different order: session first when adding,
        // talker first when removing.
        if (add)
        {
            sessions->AddVoiceRecipient(session, talker, talkers.peerID);
        }
        else
        {
            sessions->RemoveVoiceRecipient(talker, session, talkers.peerID);
        }
    }
}

void SteamMatchService::AddMatchVoiceRecipients(const VoiceTalkerRecord& talkers)
{
    ChangeVoiceRecipients(talkers, true);
}

void SteamMatchService::RemoveMatchVoiceRecipients(const VoiceTalkerRecord& talkers)
{
    ChangeVoiceRecipients(talkers, false);
}

// Fills `out` only on success. A fixed rating answers straight from the tuning; otherwise the
// values come from the local user's Steam statistics, and one failed read refuses the whole
// record.
bool SteamMatchService::GetLocalUserRating(RatingRecord& out)
{
    uint32_t matchTypeID = 255;
    AutomatchTuning tuning;
    int32_t fixedRating = kNoFixedRating;
    if (!m_neighbours->GetMatchTypeTuning(matchTypeID, tuning, fixedRating))
    {
        return false;
    }
    if (fixedRating != kNoFixedRating)
    {
        out = RatingRecord();
        out.rating = static_cast<uint32_t>(fixedRating);
        // A fixed rating counts as fully reliable, and no statistics are needed for it, so this
        // comes before the readiness test.
        out.reliability = 1.0f;
        return true;
    }
    if (tuning.StartingRating == kUnset)
    {
        dbTracef("SteamMatchService::GetLocalUserRating: automatch tuning info is invalid");
        return false;
    }
    if (!m_neighbours->AreLocalStatsReady())
    {
        dbTracef(
            "SteamMatchService::GetLocalUserRating() -- failed. local user stats are not ready.");
        return false;
    }
    // Collects the values in a local record, so a read that fails half way leaves the caller's
    // record as it was.
    RatingRecord read;
    int32_t rating = 0;
    int32_t displayRating = 0;
    int32_t restPoints = 0;
    const std::string ratingID = StatName("Elo_Rating_", matchTypeID);
    const std::string reliabilityID = StatName("Elo_Reliability_", matchTypeID);
    const std::string displayID = StatName("Elo_Display_Rating_", matchTypeID);
    const std::string streakID = StatName("Streak_", matchTypeID);
    std::string restID;
    // A match type without rest points is no failure: the read is skipped and restPoints stays 0.
    const bool hasRestPoints = GetRestPointStatName(matchTypeID, restID);
    const char* failed = nullptr;
    // The chain stops at the first read that fails. `failed` points into one of the name strings
    // above, which live until the function returns.
    if (!m_neighbours->GetLocalStat(ratingID, rating))
    {
        failed = ratingID.c_str();
    }
    else if (!m_neighbours->GetLocalStat(reliabilityID, read.reliability))
    {
        failed = reliabilityID.c_str();
    }
    else if (!m_neighbours->GetLocalStat(displayID, displayRating))
    {
        failed = displayID.c_str();
    }
    else if (!m_neighbours->GetLocalStat(streakID, read.streak))
    {
        failed = streakID.c_str();
    }
    else if (hasRestPoints && !m_neighbours->GetLocalStat(restID, restPoints))
    {
        failed = restID.c_str();
    }
    if (failed != nullptr)
    {
        dbTracef(
            "SteamMatchService::GetLocalUserRating() -- failed. iSteamUserStats->GetStat() "
            "failed. id[%s]",
            failed);
        return false;
    }
    read.rating = static_cast<uint32_t>(rating);
    read.displayRating = static_cast<uint32_t>(displayRating);
    read.restPoints = static_cast<uint32_t>(restPoints);
    // A player who never played starts at the type's starting rating.
    if (read.rating == 0 && read.reliability == 0.0f)
    {
        read.rating = tuning.StartingRating;
    }
    out = read;
    return true;
}

// Shifts a rating by the player's winning or losing streak. With a maximum streak of 5, power 2
// and multiple 10, a streak of -3 takes 3 ** 2 * 10 = 90 off, so 1500 becomes 1410.
bool SteamMatchService::ConvertUserRatingForMatchmaking(uint32_t rating, int32_t streak,
                                                        int32_t& result) const
{
    // Set first, so a refusal still leaves the caller with the plain rating.
    result = static_cast<int32_t>(rating);
    uint32_t matchTypeID = 255;
    AutomatchTuning tuning;
    int32_t fixedRating = kNoFixedRating;
    if (!m_neighbours->GetMatchTypeTuning(matchTypeID, tuning, fixedRating))
    {
        dbTracef(
            "SteamMatchService::ConvertUserRatingForMatchmaking: no automatch tuning info "
            "available");
        return false;
    }
    if (tuning.StartingRating == kUnset || tuning.MinimumRating == kUnset ||
        tuning.MaximumRating == kUnset || tuning.MaximumStreak == kUnset)
    {
        dbTracef(
            "SteamMatchService::ConvertUserRatingForMatchmaking: automatch tuning info is "
            "invalid");
        return false;
    }
    // Widened before taking the absolute value, because the lowest 32-bit integer has no positive
    // counterpart in 32 bits.
    const uint32_t length = static_cast<uint32_t>(std::abs(static_cast<int64_t>(streak)));
    const uint32_t counted = std::min(tuning.MaximumStreak, length);
    const int64_t bonus =
        static_cast<int64_t>(std::pow(static_cast<double>(counted), tuning.StreakRatingPower) *
                             tuning.StreakRatingMultiple);
    // Signed 64-bit arithmetic lets a large loss go below zero here, where an unsigned rating
    // would wrap to a huge one; the clamp then brings it up to the minimum.
    int64_t moved = static_cast<int64_t>(rating) + (streak < 0 ? -bonus : bonus);
    moved = std::clamp<int64_t>(moved, tuning.MinimumRating, tuning.MaximumRating);
    result = static_cast<int32_t>(moved);
    if (m_neighbours->TraceAutomatchScoring())
    {
        dbTracef("SteamMatchService::ConvertUserRatingForMatchmaking: %u %c %u ** %f * %f = %d",
                 static_cast<unsigned>(rating), streak < 0 ? '-' : '+',
                 static_cast<unsigned>(counted), tuning.StreakRatingPower,
                 tuning.StreakRatingMultiple, static_cast<int>(result));
    }
    return true;
}

// Rebuilds the table from the match's slots. Once the match is in game it returns without touching
// m_teams, so the ratings taken before the start stay in force even if slots change later.
void SteamMatchService::BuildTeamRatings()
{
    MatchInfo match;
    if (!m_neighbours->GetCurrentMatch(match) ||
        match.matchState == AdvertisementInfo::kStateInGame)
    {
        return;
    }
    m_teams.clear();
    for (const MatchSlotInfo& slot : match.slots)
    {
        // Skips empty slots and players without a team.
        if (slot.userID == 0 || slot.teamID == kNoTeam)
        {
            continue;
        }
        TeamPlayer player;
        player.userID = slot.userID;
        // An unrated player is passed over before the map is indexed, which would create the team.
        // So each team in the table has at least one player, and the averages below never divide
        // by zero.
        if (!m_neighbours->GetPlayerRating(slot.userID, player.rating, player.reliability))
        {
            continue;
        }
        m_teams[slot.teamID].players.push_back(player);
    }
    for (auto& [teamID, team] : m_teams)
    {
        uint64_t ratings = 0;
        float reliabilities = 0.0f;
        for (const TeamPlayer& player : team.players)
        {
            ratings += player.rating;
            reliabilities += player.reliability;
        }
        const size_t count = team.players.size();
        // Integer division drops the fraction: 1500 and 1601 average to 1550.
        team.rating = static_cast<uint32_t>(ratings / count);
        team.reliability = reliabilities / static_cast<float>(count);
        // Filled in by SumChanges for one opponent at a time.
        team.winProbability = 0.0f;
    }
}

// Measures the team against the strongest opposing team only and leaves draws out. A team of 1400
// facing 1500 and 1600 is judged against 1600, about 0.185.
bool SteamMatchService::GetWinProbability(int32_t teamID, float& probability)
{
    const auto team = m_teams.find(teamID);
    const uint32_t mine = team != m_teams.end() ? team->second.rating : 0;
    uint32_t strongest = 0;
    for (const auto& [otherID, other] : m_teams)
    {
        if (otherID != teamID && other.rating > strongest)
        {
            strongest = other.rating;
        }
    }
    // Players with rating 0 never enter the table, so 0 here means that the team, or an opponent
    // for it, is missing. `probability` then stays as it was.
    if (mine == 0 || strongest == 0)
    {
        dbTracef(
            "SteamMatchService::GetWinProbability - can't calcuate win probability. "
            "myTeamRating[%d], enemyTeamRating[%d], teamID[%d]",
            static_cast<int>(mine), static_cast<int>(strongest), static_cast<int>(teamID));
        return false;
    }
    probability = WinProbability(strongest, mine, 0.0f);
    return true;
}

// Plays the team against each other team in turn and averages the changes: +20 from one pairing
// and -8 from another give 12 / 2 = +6. `losing` scores each pairing as a defeat and ignores the
// stored results, so the question can be asked before there are any.
bool SteamMatchService::SumChanges(const char* caller, int32_t teamID, bool losing, float& change)
{
    const auto team = m_teams.find(teamID);
    if (team == m_teams.end())
    {
        return false;
    }
    TeamRecord& mine = team->second;
    // A table of one team has nobody to win or lose against: nothing changes.
    if (m_teams.size() < 2)
    {
        dbTracef("SteamMatchService::%s: team[%d] has no opposing team, no rating change", caller,
                 static_cast<int>(teamID));
        return false;
    }
    float sum = 0.0f;
    for (const auto& [otherID, other] : m_teams)
    {
        if (otherID == teamID)
        {
            continue;
        }
        // Stored in the team's record because RatingChange reads it from there, so it must be set
        // before that call. Each opponent overwrites it, and after the loop it holds the value for
        // the last one.
        mine.winProbability = WinProbability(other.rating, mine.rating, kDrawShare);
        float score = 0.0f;
        if (!losing)
        {
            // The higher result value wins the pairing: 1 for a win, 0.5 for equal values, 0 for a
            // defeat.
            score = mine.resultValue > other.resultValue
                        ? 1.0f
                        : (mine.resultValue == other.resultValue ? 0.5f : 0.0f);
        }
        sum += RatingChange(mine, other, score);
    }
    // At least two teams are present here, so the divisor is 1 or more.
    change = sum / static_cast<float>(m_teams.size() - 1);
    return true;
}

// Adds the team's change to the player's own rating. Team mates at 1400 and 1600 are rated
// together as 1500, and a change of 12 takes them to 1412 and 1612.
bool SteamMatchService::GetPlayerNewRating(const PlayerRatingRecord& player, uint32_t& newRating,
                                           float& newReliability)
{
    // The outputs start as the old values, so a refusal reads as no change.
    newRating = player.rating;
    newReliability = player.reliability;
    AutomatchTuning tuning;
    if (!TuningForRating(*m_neighbours, "GetPlayerNewRating", tuning))
    {
        return false;
    }
    float change = 0.0f;
    if (!SumChanges("GetPlayerNewRating", player.teamID, false, change))
    {
        return false;
    }
    const float moved = std::clamp(static_cast<float>(player.rating) + change,
                                   static_cast<float>(tuning.MinimumRating),
                                   static_cast<float>(tuning.MaximumRating));
    // The fraction is cut off, for losses too: 1512.7 becomes 1512 and 1487.7 becomes 1487.
    newRating = static_cast<uint32_t>(moved);
    // Reliability rises by the same step whatever the result: with 20 games it gains 0.05 per
    // match and reaches 1 after 20. A setting of 0 leaves it unchanged and avoids dividing by
    // zero.
    if (tuning.RatingReliabilityGames != 0)
    {
        newReliability = std::clamp(
            player.reliability + 1.0f / static_cast<float>(tuning.RatingReliabilityGames), 0.0f,
            1.0f);
    }
    return true;
}

bool SteamMatchService::GetRatingChageForLosing(int32_t teamID, float& change)
{
    AutomatchTuning tuning;
    // The tuning serves only as a gate here. The change returned is the team's raw one, not
    // limited to the minimum and maximum rating.
    if (!TuningForRating(*m_neighbours, "GetRatingChageForLosing", tuning))
    {
        return false;
    }
    return SumChanges("GetRatingChageForLosing", teamID, true, change);
}

// The rating report

SteamReportStats::SteamReportStats(SteamMatchNeighbours& neighbours, bool write, uint32_t newRating,
                                   float newReliability)
    : AsyncJob("SteamReportStats")
{
    // Setting and storing happen during construction; Process only waits for the answer. Without
    // permission to write, no request is made.
    if (!write)
    {
        return;
    }
    MatchInfo match;
    if (!neighbours.GetCurrentMatch(match))
    {
        dbTracef("SteamReportStats -- failed. matchInfo is null.");
        return;
    }
    // The match type comes from the current match, so the stats are named after the match being
    // reported.
    const std::string ratingID = SteamMatchService::StatName("Elo_Rating_", match.matchTypeID);
    const std::string reliabilityID =
        SteamMatchService::StatName("Elo_Reliability_", match.matchTypeID);
    bool accepted = true;
    // Both values are tried even if the first is refused, so each failure gets its own trace. The
    // cast picks the integer overload that the rating statistic needs.
    if (!neighbours.SetLocalStat(ratingID, static_cast<int32_t>(newRating)))
    {
        dbTracef("SteamReportStats -- SetUserStatsExt() failed. ratingID[%s], newRating[%d]",
                 ratingID.c_str(), static_cast<int>(newRating));
        accepted = false;
    }
    if (!neighbours.SetLocalStat(reliabilityID, newReliability))
    {
        dbTracef(
            "SteamReportStats -- SetUserStatsExt() failed. reliabilityID[%s], newReliability[%f]",
            reliabilityID.c_str(), static_cast<double>(newReliability));
        accepted = false;
    }
    // The store is requested only when both values were taken, so this job never asks to save a
    // rating without its reliability.
    if (accepted)
    {
        m_request = neighbours.StoreLocalStats();
    }
}

// An outstanding request keeps the job waiting; OnLeaderboardEvent ends the wait by clearing the
// id.
JobState SteamReportStats::Process()
{
    return m_request != kNoQuery ? kJobWaiting : kJobFinished;
}

void SteamReportStats::OnLeaderboardEvent(const LeaderboardEvent& event)
{
    // The type has to be tested before the cast below, which is unchecked.
    if (event.type != kLeaderboardStoredUserStatsExt || m_request == kNoQuery)
    {
        return;
    }
    const auto& stored = static_cast<const StoredUserStatsExtEvent&>(event);
    // Another store may be answered in the meantime, so only the event with this job's own id
    // counts.
    if (stored.requestId != m_request)
    {
        return;
    }
    // Cleared on failure as well, so the job finishes either way; a failed save is traced and not
    // tried again.
    m_request = kNoQuery;
    if (stored.succeeded == 0)
    {
        dbTracef("SteamReportStats - failed to save player elo rating.");
    }
}
}  // namespace Net
