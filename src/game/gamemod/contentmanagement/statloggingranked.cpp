// Ranked results and ratings: what a ranked match's end writes of the local player's
// statistics and leaderboards, the results a match leaves pending until the next sign-in, and
// how the shown rating follows the real one.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "engine/base/utf.h"
#include "engine/debug/trace.h"
#include "game/gamemod/contentmanagement/contentmanager.h"
#include "game/gamemod/contentmanagement/statlogging.h"
#include "shared/network/internal/interfaces/networkmanager.h"

namespace
{
// The display rating's moves at the ends of the range, scaled by the expected score.
constexpr float kTopWinGain = 8.0f;
// With an expected score of 0.5 a loss at the minimum takes 58 points, before the floor is
// applied, while a win at the maximum gives 4.
constexpr float kBottomLossScale = 116.0f;
// Ranked leaderboards: true-skill, winning streak and wins; each entry has six details.
constexpr int32_t kLeaderboardKinds = 3;
constexpr int32_t kUploadMethod = 1;
constexpr size_t kLeaderboardDetails = 6;

// How an operation traces its writes of ranked statistics.
enum class WriteTrace
{
    MatchStart,  // refusals only
    Report,      // every write, with the player
    Pending,     // every write, indented
};

// The writes of one operation: each statistic by its name in the ranked table (or a fixed
// name), traced; the first refusal fails it, and so does every later write.
class RankedWrites
{
public:
    // The name is converted to UTF-8 once here, since the Report style prints it with every write.
    RankedWrites(WriteTrace style, int32_t gameSize, uint8_t raceId, std::u16string_view player)
        : m_style(style),
          m_gameSize(gameSize),
          m_raceId(raceId),
          m_player(base::Utf16ToUtf8(player))
    {
    }

    bool Int(int32_t stat, int32_t value) { return Write(Build(stat), value); }
    bool Float(int32_t stat, float value) { return Write(Build(stat), value); }
    // For statistics whose name carries neither a game size nor a race; it bypasses Build.
    bool Int(std::string_view fixedName, int32_t value)
    {
        StatLogging::StatName name{};
        StatLogging::CopyStatName(fixedName, name);
        return Write(name, value);
    }
    // True as long as no write was refused, which includes the case where none was tried.
    bool Succeeded() const { return m_ok; }

private:
    StatLogging::StatName Build(int32_t stat) const
    {
        StatLogging::StatName name{};
        StatLogging::BuildPvpStatName(m_gameSize, stat, m_raceId, name);
        return name;
    }

    // An empty name is one that could not be built: refused like a write.
    template <typename Value>
    bool Write(const StatLogging::StatName& name, Value value)
    {
        // Leaves before WriteStat and Trace, so the trace of a failed operation ends with the
        // statistic that was refused.
        if (!m_ok)
        {
            return false;
        }
        m_ok = StatLogging::WriteStat(name, value);
        Trace(name.data(), value, m_ok);
        return m_ok;
    }

    // The two overloads let Trace print whole and fractional values through the same %s.
    static std::string ValueText(int32_t value) { return std::to_string(value); }
    static std::string ValueText(float value)
    {
        // Large enough for any float: the biggest has 39 digits before the point, and with sign,
        // point, six decimals and the terminator that makes 48 characters.
        char text[64];
        std::snprintf(text, sizeof(text), "%f", static_cast<double>(value));
        return text;
    }

    template <typename Value>
    void Trace(const char* name, Value value, bool written) const
    {
        const char* verb = written ? "set stat" : "failed to set stat";
        switch (m_style)
        {
            case WriteTrace::MatchStart:
                if (!written)
                {
                    dbTracef("StatLogging::SetPVPLocalPlayerStats - failed to set stat[%s]", name);
                }
                return;
            case WriteTrace::Report:
                dbTracef("StatLogging::ReportPVPStats - %s[%s], value[%s], player[%s]", verb, name,
                         ValueText(value).c_str(), m_player.c_str());
                return;
            case WriteTrace::Pending:
                dbTracef("\t%s[%s], value[%s]", verb, name, ValueText(value).c_str());
                return;
        }
    }

    WriteTrace m_style;
    int32_t m_gameSize;
    uint8_t m_raceId;
    std::string m_player;
    bool m_ok = true;
};

// What the three ranked leaderboards of a size are posted from: the score by kind (0 the
// display rating, 1 the streak, 2 the wins) and the six details of each entry.
struct RankedStanding
{
    int32_t displayRating = 0;
    int32_t wins = 0;
    int32_t losses = 0;
    int32_t streak = 0;
    uint8_t favoriteRace = StatLogging::kNoRaceId;
};

// Posts the three leaderboards (method 1), each detail traced by `traceColumn` (leaderboard,
// column, value), the query ids added to `requests`; false when a name cannot be built.
template <typename TraceColumn>
bool PostRankedLeaderboards(const StatLogging& logging, int32_t gameSize,
                            const RankedStanding& standing, std::vector<Net::QueryId>& requests,
                            TraceColumn&& traceColumn)
{
    Net::LeaderboardInterface* service = StatLogging::GetLeaderboard();
    // The position in this array is the column number passed to traceColumn and the order in which
    // the details are uploaded, so the streak is column 4.
    const std::array<int32_t, kLeaderboardDetails> details = {1,
                                                              standing.displayRating,
                                                              standing.wins,
                                                              standing.losses,
                                                              standing.streak,
                                                              standing.favoriteRace};
    // Indexed by kind, so the order must match the kinds GetPVPLeaderboardName is asked for;
    // swapping two would post one score under the other's leaderboard.
    const std::array<int32_t, kLeaderboardKinds> scores = {standing.displayRating, standing.streak,
                                                           standing.wins};
    for (int32_t kind = 0; kind < kLeaderboardKinds; ++kind)
    {
        std::string leaderboard;
        // Failing at a later kind does not undo earlier ones: their uploads are already sent and
        // their query ids stay in `requests`.
        if (service == nullptr || !logging.GetPVPLeaderboardName(gameSize, kind, leaderboard))
        {
            return false;
        }
        for (size_t column = 0; column < details.size(); ++column)
        {
            traceColumn(leaderboard.c_str(), static_cast<int>(column),
                        static_cast<int>(details[column]));
        }
        requests.push_back(service->UploadLeaderboardScore(
            leaderboard, kUploadMethod, scores[static_cast<size_t>(kind)], details));
    }
    return true;
}

// A refused report commits nothing: what it wrote so far is dropped by reading the statistics
// afresh, so that no later store commits half a report beside the pending result it leaves
// (which the next sign-in counts as the match's one result).
bool DropRefusedReport(uint64_t userId)
{
    dbTracef(
        "StatLogging::ReportPVPStats - refused; its writes are dropped and the pending result "
        "stays for the next sign-in.");
    if (Net::LeaderboardInterface* service = StatLogging::GetLeaderboard())
    {
        service->RequestUserStats(userId);
    }
    // The result is always false, so a caller can return this call directly as its own failure.
    return false;
}

// Both posting paths ask this first. For any other size a match report counts as done without
// posting, and the sign-in pass simply returns.
bool IsTeamSize(int32_t gameSize)
{
    return gameSize >= 0 && gameSize <= 2;
}

// Without this an expected score above 1 would make the scaled gain negative, and a negative float
// cannot validly be cast to uint32_t.
float Clamp01(float value)
{
    return std::clamp(value, 0.0f, 1.0f);
}

// Adds in 64 bits, so that the sum cannot wrap: 4294967290 + 10 gives 4294967295 and not 4.
uint32_t AddCapped(uint32_t a, uint32_t b)
{
    const uint64_t sum = uint64_t{a} + b;
    return sum > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                      : static_cast<uint32_t>(sum);
}

// A reliable player's gain: on top of the base, doubled from the bonus pool as far as it goes.
void ApplyGain(DisplayRatingInput& input, uint32_t base, uint32_t gain)
{
    // A gain of 0 leaves newDisplayRating as the caller set it and takes nothing from the pool.
    if (gain == 0)
    {
        return;
    }
    uint32_t shown = AddCapped(base, gain);
    if (input.bonusPool > 0)
    {
        // The bonus is at most the gain itself. Base 1000 with gain 20 and a pool of 15 shows 1035
        // and empties the pool; a pool of 50 shows 1040 and keeps 30.
        const uint32_t extra = std::min(gain, input.bonusPool);
        input.bonusPool -= extra;
        shown = AddCapped(shown, extra);
        input.bonusUsed = extra;
    }
    input.newDisplayRating = std::max(shown, base);
}

void ApplyLoss(DisplayRatingInput& input, uint32_t base, uint32_t loss, uint32_t minimum)
{
    if (loss == 0)
    {
        return;
    }
    // Unsigned values would wrap when the loss exceeds the base, so that case becomes 0 and is
    // then lifted to the minimum. Base 1000 with loss 30 and minimum 980 shows 980. The bonus pool
    // plays no part in losses.
    const uint32_t shown = loss > base ? 0 : base - loss;
    input.newDisplayRating = std::max(shown, minimum);
}
}  // namespace

// ReportPVPStats and ReportPVPLeaderboards both classify through this table, so they agree on what
// an end reason means. A reason not listed gets the full report, which makes that the outcome for
// any new code until it is added here.
int32_t StatLogging::GetReportClass(int32_t endReason)
{
    switch (endReason)
    {
        case 3:
            return REPORT_LOSS_AND_RAGEQUIT;
        case 4:
        case 17:
        case 18:
            return REPORT_NOTHING_BUT_LEAVE_PENDING_RESULTS;
        case 6:
        case 14:
            return REPORT_LOSS_AND_DISCONNECT;
        case 7:
        case 10:
        case 20:
            return REPORT_DISSCONNECT;
        case 19:
            return REPORT_NOTHING_AND_CLEAR_PENDING_RESULTS;
        default:
            return REPORT_FULL;
    }
}

// Positive values count wins in a row and negative ones losses, and a change of direction starts
// over: 3 becomes 4 on a win and -1 on a loss, while -2 becomes 1 on a win and -3 on a loss. The
// result is never 0.
int32_t StatLogging::NextStreak(int32_t streak, bool won)
{
    return won ? std::max(streak, 0) + 1 : std::min(streak, 0) - 1;
}

// Takes one of two routes by reliability. Below 1 the shown rating is computed afresh from the
// real one; from 1 on it moves by the real rating's change, with a separate rule for a rating
// stuck at either end of the range. The caller must preset newDisplayRating, because the early
// returns and the cases without a change leave it untouched.
void UpdatePlayerDisplayRating(const RatingParameters& parameters, DisplayRatingInput& input,
                               int32_t resultKind, float expectedScore)
{
    const uint32_t minimum = parameters.MinimumRating;
    const uint32_t maximum = parameters.MaximumRating;
    const uint32_t start = parameters.StartingRating;
    // One unset parameter stops the whole update before anything in `input` is changed.
    if (minimum == RatingParameters::kUnset || maximum == RatingParameters::kUnset ||
        start == RatingParameters::kUnset)
    {
        dbTracef("UpdatePlayerDisplayRating - tuning info is invalid.");
        return;
    }
    if (input.newRating == 0)
    {
        input.oldDisplayRating = 0;
        return;
    }
    if (input.reliability < 1.0f)
    {
        // A new player is shown below the real rating by the unreliable share of the start's
        // distance to the minimum.
        const long double below = (static_cast<long double>(start) - minimum) *
                                  (1.0L - static_cast<long double>(input.reliability));
        // With start 1000, minimum 800 and reliability 0.25, `below` is 150, so a real rating of
        // 1000 is shown as 850. At reliability 0 it would be shown as 800, and as reliability
        // nears 1 the gap closes.
        const long double exact = static_cast<long double>(input.newRating) - below;
        // Bounded while still in floating point, because casting a value outside the range of
        // int64_t is undefined.
        const long double bounded =
            std::clamp(exact, static_cast<long double>(std::numeric_limits<int64_t>::min()),
                       static_cast<long double>(std::numeric_limits<int64_t>::max()));
        // Signed 64-bit values let a result below zero rise to the minimum instead of wrapping.
        // The inner max keeps the upper bound from falling below the lower one, which std::clamp
        // requires.
        const int64_t shown = std::clamp(static_cast<int64_t>(bounded), int64_t{minimum},
                                         std::max(int64_t{minimum}, int64_t{maximum}));
        uint32_t display = static_cast<uint32_t>(shown);
        // Happens when the real rating lies under the minimum: with minimum 800 and a real rating
        // of 700 the clamp gives 800, and 700 is shown.
        if (display > input.newRating)
        {
            dbTracef(
                "UpdatePlayerDisplayRating: display-rating[%d] cannot be bigger than "
                "actual-rating[%d]. correct it.",
                static_cast<int>(display), static_cast<int>(input.newRating));
            display = input.newRating;
        }
        input.newDisplayRating = display;
        return;
    }
    // Starts from the higher of the shown and the real rating, so the gap left from the unreliable
    // phase closes with the first gain or loss. Shown 900 and real 1000 with a gain of 10 gives
    // 1010 before any bonus.
    const uint32_t base = std::max(input.oldDisplayRating, input.oldRating);
    input.oldDisplayRating = base;
    if (input.newRating > input.oldRating)
    {
        ApplyGain(input, base, input.newRating - input.oldRating);
    }
    else if (input.newRating < input.oldRating)
    {
        ApplyLoss(input, base, input.oldRating - input.newRating, minimum);
    }
    else if (resultKind == StatLogging::PS_WON && input.newRating >= maximum)
    {
        // At the maximum the real rating cannot rise, so its change gives a winner nothing to
        // show. The gain comes from how unexpected the win was instead: an expected score of 0.25
        // gives 6 points, a certain win gives 0.
        ApplyGain(input, base, static_cast<uint32_t>(kTopWinGain * Clamp01(1.0f - expectedScore)));
    }
    else if (resultKind != StatLogging::PS_WON && input.newRating <= minimum)
    {
        // The counterpart at the minimum, for every result other than a win: an expected score of
        // 0.75 takes 87 points. The shown rating can thus still fall while the real one stands
        // still, but ApplyLoss stops it at the minimum.
        ApplyLoss(input, base, static_cast<uint32_t>(kBottomLossScale * Clamp01(expectedScore)),
                  minimum);
    }
}

// ---- The ranked match ----

uint64_t StatLogging::SetPVPLocalPlayerStats(const PvpPlayerRecord& player, int32_t gameSize,
                                             const PvpStatsRecord& record)
{
    const std::string name = base::Utf16ToUtf8(player.name);
    // This record becomes the base of the later report, which writes its counts as the values here
    // plus those of the match.
    pvp = record;
    // The match is counted as pending before its outcome is known. ReportPVPStats takes the count
    // back; if no report comes, the stored count remains and ApplyPendingGameStats turns it into a
    // loss.
    ++pvp.pendingResults;
    dbTracef("StatLogging::SetPVPLocalPlayerStats() - pendingResults is now [%d], player[%s].",
             static_cast<int>(pvp.pendingResults), name.c_str());
    // Cleared first, so that without a match service or an estimate the report later subtracts 0
    // and not the value of an earlier match.
    pvp.matchRatingChange = 0.0f;
    Net::NetworkManager* manager = Net::NetworkManager::Get();
    Net::MatchInterface* match = manager != nullptr ? manager->GetMatchInterface() : nullptr;
    float change = 0.0f;
    // Books the rating change of a loss in advance and remembers this match's share by itself.
    // With -12 already pending and a change of -8 the total becomes -20, and the report can bring
    // it back to -12.
    if (match != nullptr && match->GetRatingChageForLosing(player.matchSlot, change))
    {
        pvp.matchRatingChange = change;
        pvp.pendingRatingChanges += change;
        dbTracef(
            "StatLogging::SetPVPLocalPlayerStats() - pendingRatingChanges is now [%f], "
            "player[%s].",
            static_cast<double>(pvp.pendingRatingChanges), name.c_str());
    }
    RankedWrites writes(WriteTrace::MatchStart, gameSize, player.raceId, player.name);
    // The second write is skipped when the first is refused, and in either case the function
    // returns before the commit.
    if (!writes.Int(kPvpPendingResults, pvp.pendingResults) ||
        !writes.Float(kPvpPendingEloRatingChanges, pvp.pendingRatingChanges))
    {
        return kWriteFailed;
    }
    return CommitStats();
}

bool StatLogging::ReportPVPResult(const PvpPlayerRecord& player, const PlayerStatsEntry& entry,
                                  int32_t gameSize, int32_t result, bool mvp, int32_t endReason)
{
    // Checked before any write, because ReportPVPStats stores pvpStatVersion as its last statistic
    // and must not store the unread marker.
    if (pvpStatVersion == kVersionUnread)
    {
        dbTracef("StatLogging::ReportPVPResult - failed. version is invalid.");
        return false;
    }
    // The statistics go first, so a refused report posts no leaderboards for a match that stays
    // pending.
    if (!ReportPVPStats(player, entry, gameSize, result, mvp, endReason))
    {
        return false;
    }
    // The free-for-all sizes keep no leaderboards.
    return !IsTeamSize(gameSize) || ReportPVPLeaderboards(player, gameSize, result, endReason);
}

bool StatLogging::ReportPVPStats(const PvpPlayerRecord& player, const PlayerStatsEntry& entry,
                                 int32_t gameSize, int32_t result, bool mvp, int32_t endReason)
{
    const int32_t type = GetReportClass(endReason);
    const int reason = static_cast<int>(endReason);
    // Returns before the pending count is lowered, so the match stays pending and is settled at
    // the next sign-in. The result is true because nothing was refused.
    if (type == REPORT_NOTHING_BUT_LEAVE_PENDING_RESULTS)
    {
        dbTracef(
            "StatLogging::ReportPVPStats() - REPORT_NOTHING_BUT_LEAVE_PENDING_RESULTS : "
            "endReason[%d], pendingResults[%d], pendingRatingChanges[%f]",
            reason, static_cast<int>(pvp.pendingResults),
            static_cast<double>(pvp.pendingRatingChanges));
        return true;
    }
    // The match is reported: it is no longer pending.
    --pvp.pendingResults;
    dbTracef("StatLogging::ReportPVPStats() - pendingResults is now [%d].",
             static_cast<int>(pvp.pendingResults));
    // Takes back only this match's share, leaving the changes of earlier unreported matches
    // pending. Zeroing the share keeps it from being taken back a second time.
    pvp.pendingRatingChanges -= pvp.matchRatingChange;
    pvp.matchRatingChange = 0.0f;
    dbTracef("StatLogging::ReportPVPStats() - pendingRatingChanges is now [%f].",
             static_cast<double>(pvp.pendingRatingChanges));

    RankedWrites writes(WriteTrace::Report, gameSize, player.raceId, player.name);
    // This class adds no statistics of the match; the closing writes alone store the lowered
    // pending values.
    if (type == REPORT_NOTHING_AND_CLEAR_PENDING_RESULTS)
    {
        dbTracef(
            "StatLogging::ReportPVPStats - REPORT_NOTHING_AND_CLEAR_PENDING_RESULTS : "
            "endReason[%d]",
            reason);
    }
    else if (type == REPORT_DISSCONNECT)
    {
        dbTracef("StatLogging::ReportPVPStats - REPORT_DISSCONNECT : endReason[%d]", reason);
        // Counts the game and the disconnect but neither a win nor a loss, and the streak, ratings
        // and kill counts stay as they were.
        writes.Int(kPvpGamesPlayed, pvp.gamesPlayed + 1);
        writes.Int(kPvpDisconnects, pvp.disconnects + 1);
    }
    else
    {
        // Only a starting value: the two classes below force a loss even when `result` says the
        // match was won.
        bool won = result == PS_WON;
        int32_t disconnects = pvp.disconnects;
        int32_t rageQuits = pvp.rageQuits;
        if (type == REPORT_LOSS_AND_DISCONNECT)
        {
            dbTracef("StatLogging::ReportPVPStats - REPORT_LOSS_AND_DISCONNECT : endReason[%d]",
                     reason);
            ++disconnects;
            won = false;
        }
        else if (type == REPORT_LOSS_AND_RAGEQUIT)
        {
            dbTracef("StatLogging::ReportPVPStats - REPORT_LOSS_AND_RAGEQUIT : endReason[%d]",
                     reason);
            ++rageQuits;
            won = false;
        }
        const int32_t streak = NextStreak(pvp.streak, won);
        // Used as a pair with `+ 1 - winAdd`, so exactly one of wins and losses rises by 1: a win
        // adds 1 and 0, a loss 0 and 1. The race counts follow the same rule.
        const int32_t winAdd = won ? 1 : 0;
        // When the match used no rest points the stored number is not written at all.
        if (player.restPointsUsed)
        {
            writes.Int(kPvpRestPoints, player.restPointsLeft);
        }
        // Read before the writes below change the counts they are made of.
        const uint8_t favorite = GetFavoriteRace(player.userId, gameSize, player.raceId);
        const uint8_t overall = GetOverallFavoriteRace(player.userId, player.raceId);
        // The results of these calls are ignored on purpose: RankedWrites remembers the first
        // refusal and Succeeded() is asked once after the whole run. The new counts go to the
        // statistics only and `pvp` keeps the old ones, which ReportPVPLeaderboards relies on.
        writes.Int(kPvpGamesPlayed, pvp.gamesPlayed + 1);
        writes.Int(kPvpEloDisplayRating, player.displayRating);
        // Keeps the peak, so a falling shown rating leaves the stored highest value as it is.
        writes.Int(kPvpEloHighestDisplayRating,
                   std::max(pvp.eloHighestDisplayRating, player.displayRating));
        writes.Int(kPvpWins, pvp.wins + winAdd);
        writes.Int(kPvpLosses, pvp.losses + 1 - winAdd);
        writes.Int(kPvpStreak, streak);
        writes.Int(kPvpMvpAwards, pvp.mvpAwards + (mvp ? 1 : 0));
        // Written in every case; the two values differ from the stored ones only when the class
        // above raised one of them.
        writes.Int(kPvpDisconnects, disconnects);
        writes.Int(kPvpRageQuit, rageQuits);
        writes.Int(kPvpHeroesKilled, pvp.heroesKilled + entry.heroesKilled);
        writes.Int(kPvpUnitsKilled, pvp.unitsKilled + entry.kills);
        writes.Int(kPvpHeroesLost, pvp.heroesLost + entry.heroesLost);
        writes.Int(kPvpUnitsProduced, pvp.unitsProduced + entry.entitiesProduced);
        writes.Int(kPvpMatesRevived, pvp.matesRevived + entry.matesRevived);
        writes.Int(kPvpStructuresBuilt, pvp.structuresBuilt + entry.structuresBuilt);
        writes.Int(kPvpPointsLost, pvp.pointsLost + entry.pointsLost);
        writes.Int(kPvpPointsSeized, pvp.pointsSeized + entry.pointsSeized);
        writes.Int(kPvpWargearPurchased, pvp.wargearPurchased + entry.wargearPurchased);
        writes.Int(kPvpFavoriteRace, favorite);
        // The overall favorite is found without a game size, so it goes under a fixed name that
        // carries none.
        writes.Int("PVP_Overall_Favorite_Race", overall);
        writes.Int(kPvpExperience, player.experience);
        writes.Int(kPvpRaceWins, pvp.raceWins + winAdd);
        writes.Int(kPvpRaceLosses, pvp.raceLosses + 1 - winAdd);
        // A heroSlot outside 0 to 2 raises none of the three counts.
        writes.Int(kPvpHeroA, pvp.heroAPicks + (player.heroSlot == 0 ? 1 : 0));
        writes.Int(kPvpHeroB, pvp.heroBPicks + (player.heroSlot == 1 ? 1 : 0));
        writes.Int(kPvpHeroC, pvp.heroCPicks + (player.heroSlot == 2 ? 1 : 0));
    }
    // The closing writes: the pending values as they stand now.
    writes.Int(kPvpPendingResults, pvp.pendingResults);
    writes.Float(kPvpPendingEloRatingChanges, pvp.pendingRatingChanges);
    if (!writes.Succeeded())
    {
        return DropRefusedReport(player.userId);
    }
    // Stands after the check and before the commit, so a report refused so far does not reach it.
    UpdateRestPoints(player.userId);
    // Goes last and through the same writer, so the version is written only after every statistic
    // before it was accepted.
    if (!writes.Int("PVP_Stat_Version", pvpStatVersion))
    {
        return DropRefusedReport(player.userId);
    }
    // One commit covers the whole report. Its id joins the same list that the leaderboard uploads
    // of this match use.
    reportRequests.push_back(CommitStats());
    return true;
}

bool StatLogging::ReportPVPLeaderboards(const PvpPlayerRecord& player, int32_t gameSize,
                                        int32_t result, int32_t endReason)
{
    const int32_t type = GetReportClass(endReason);
    // Having nothing to post is no failure, hence true, which ReportPVPResult passes on. A loss by
    // disconnect is counted in the statistics but not posted here.
    if (type == REPORT_LOSS_AND_DISCONNECT || type == REPORT_NOTHING_BUT_LEAVE_PENDING_RESULTS ||
        type == REPORT_NOTHING_AND_CLEAR_PENDING_RESULTS)
    {
        dbTracef("StatLogging::ReportPVPLeaderboards() - skipped for endReason[%d], reportType[%d]",
                 static_cast<int>(endReason), static_cast<int>(type));
        return true;
    }
    bool won = result == PS_WON;
    if (type == REPORT_LOSS_AND_RAGEQUIT)
    {
        dbTracef(
            "StatLogging::ReportPVPLeaderboards - report a loss. endReason[%d], reportType[%d]",
            static_cast<int>(endReason), static_cast<int>(type));
        won = false;
    }
    RankedStanding standing;
    standing.displayRating = player.displayRating;
    // `pvp` still holds the counts from before the match, since ReportPVPStats does not store the
    // raised ones in it, so the match is added here: 10 wins and 4 losses post 11 and 4 after a
    // win.
    standing.wins = pvp.wins + (won ? 1 : 0);
    standing.losses = pvp.losses + (won ? 0 : 1);
    // The leaderboard shows winning streaks only: after a streak of 3 a win posts 4 and a loss
    // posts 0, where the statistic itself goes to -1.
    standing.streak = won ? std::max(pvp.streak, 0) + 1 : 0;
    standing.favoriteRace = GetFavoriteRace(player.userId, gameSize, player.raceId);
    const std::string name = base::Utf16ToUtf8(player.name);
    return PostRankedLeaderboards(
        *this, gameSize, standing, reportRequests,
        [&name](const char* leaderboard, int column, int value)
        {
            dbTracef(
                "StatLogging::ReportPVPLeaderboards - leaderboard[%s], column[%d], value[%d], "
                "player[%s]",
                leaderboard, column, value, name.c_str());
        });
}

// ---- Results left pending, applied at sign-in ----

bool StatLogging::ApplyPendingGameStats(PvpStatsRecord& record, int32_t gameSize, uint8_t raceId)
{
    const int32_t pending = record.pendingResults;
    // False stands for nothing pending as well as for a refused write, so a caller cannot take it
    // as an error by itself.
    if (pending <= 0)
    {
        return false;
    }
    dbTracef("ApplyPendingGameStats() - raceID[%d], pendingResults[%d]", static_cast<int>(raceId),
             static_cast<int>(pending));
    // Each match left pending counts as a lost game and a disconnect.
    record.gamesPlayed += pending;
    record.losses += pending;
    record.disconnects += pending;
    // Gives the same result as calling NextStreak with a loss once per pending match: with 2
    // pending, a streak of 4 becomes -2 and one of -3 becomes -5.
    record.streak = std::min(record.streak, 0) - pending;
    record.raceLosses += pending;
    record.pendingResults = 0;
    // The player's name is left empty because the Pending style does not print it. The record
    // already has its new values here, whether or not the writes are accepted.
    RankedWrites writes(WriteTrace::Pending, gameSize, raceId, u"");
    writes.Int(kPvpGamesPlayed, record.gamesPlayed);
    writes.Int(kPvpLosses, record.losses);
    writes.Int(kPvpDisconnects, record.disconnects);
    writes.Int(kPvpStreak, record.streak);
    writes.Int(kPvpRaceLosses, record.raceLosses);
    // Clearing the count belongs with the losses above: if it stayed, the next sign-in would apply
    // the same matches again.
    writes.Int(kPvpPendingResults, 0);
    // Nothing is committed in this function; it only reports whether the writes were accepted.
    return writes.Succeeded();
}

bool StatLogging::ApplyPendingRatingChages(int32_t gameSize, PvpStatsRecord& record)
{
    if (record.pendingRatingChanges == 0.0f)
    {
        return false;
    }
    dbTracef("ApplyPendingRatingChages() - pendingRatingChanges[%f]",
             static_cast<double>(record.pendingRatingChanges));
    const RatingParameters unset;
    const RatingParameters& parameters =
        m_content != nullptr ? m_content->GetRatingParameters(GetRatingId(gameSize)) : unset;
    // An unset bound bounds nothing; the rating stays a 32-bit signed value.
    const double lower =
        parameters.MinimumRating != RatingParameters::kUnset ? parameters.MinimumRating : 0.0;
    const double upper = parameters.MaximumRating != RatingParameters::kUnset
                             ? parameters.MaximumRating
                             : std::numeric_limits<int32_t>::max();
    const float changed = static_cast<float>(record.eloRating) + record.pendingRatingChanges;
    // The inner max keeps the bounds in order for std::clamp even if the configured maximum is
    // below the minimum.
    const double bounded = std::clamp(static_cast<double>(changed), lower, std::max(lower, upper));
    // The cast drops the fraction: 1200 with -36.5 pending gives 1163. The min is needed because a
    // configured maximum may exceed what int32_t can hold.
    const int32_t newRating = static_cast<int32_t>(
        std::min(bounded, static_cast<double>(std::numeric_limits<int32_t>::max())));

    DisplayRatingInput ratings;
    // Negative stored values become 0 first, since converting them to uint32_t directly would give
    // huge ratings.
    ratings.oldRating = static_cast<uint32_t>(std::max(record.eloRating, 0));
    ratings.newRating = static_cast<uint32_t>(std::max(newRating, 0));
    ratings.oldDisplayRating = static_cast<uint32_t>(std::max(record.eloDisplayRating, 0));
    // Preset to the current shown rating, because UpdatePlayerDisplayRating leaves this field
    // alone when the parameters are unset or the rating did not change.
    ratings.newDisplayRating = ratings.oldDisplayRating;
    ratings.reliability = record.eloReliability;
    ratings.reliabilityCopy = record.eloReliability;
    // An expected score of 0 scales the extra loss at the minimum to 0.
    UpdatePlayerDisplayRating(parameters, ratings, 0, 0.0f);
    record.eloRating = newRating;
    // Capped before the conversion back to signed, as the update works on the full uint32_t range.
    record.eloDisplayRating = static_cast<int32_t>(
        std::min(ratings.newDisplayRating, uint32_t{std::numeric_limits<int32_t>::max()}));
    record.pendingRatingChanges = 0.0f;

    // The rating parameters are chosen by game size alone, and the names here are likewise built
    // without a race.
    RankedWrites writes(WriteTrace::Pending, gameSize, kNoRaceId, u"");
    writes.Int(kPvpEloRating, record.eloRating);
    // Stored as 0 together with the new rating, so that the same change is not applied again at a
    // later sign-in.
    writes.Float(kPvpPendingEloRatingChanges, 0.0f);
    writes.Int(kPvpEloDisplayRating, record.eloDisplayRating);
    return writes.Succeeded();
}

void StatLogging::ProcessPendingLeaderboards(int32_t gameSize, uint64_t userId,
                                             const PvpStatsRecord& record)
{
    if (!IsTeamSize(gameSize))
    {
        return;
    }
    // Takes the record as it stands and adds no match, so pending results and rating changes must
    // already be applied to it for the leaderboards to show them.
    RankedStanding standing;
    standing.displayRating = record.eloDisplayRating;
    standing.wins = record.wins;
    standing.losses = record.losses;
    // A losing streak is posted as 0, as ReportPVPLeaderboards does.
    standing.streak = std::max(record.streak, 0);
    standing.favoriteRace = GetFavoriteRace(userId, gameSize, kNoRaceId);
    // The result is ignored: a leaderboard name that cannot be built ends the posting without an
    // error. The query ids go to pendingRequests, apart from those of a match report.
    PostRankedLeaderboards(*this, gameSize, standing, pendingRequests,
                           [](const char* leaderboard, int column, int value)
                           {
                               dbTracef(
                                   "StatLogging::ProcessPendingLeaderboards - leaderboard[%s], "
                                   "column[%d], value[%d]",
                                   leaderboard, column, value);
                           });
}
