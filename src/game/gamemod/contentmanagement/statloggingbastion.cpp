// Survival-mode results: what a survival match's end writes of the local player's hero
// statistics, and the two leaderboard entries (by score and by the wave reached) it posts on
// the boards of the map played.

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/asciicase.h"
#include "engine/base/saturate.h"
#include "engine/base/utf.h"
#include "engine/debug/trace.h"
#include "game/gamemod/contentmanagement/statlogging.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/levelingdata.h"
#include "shared/network/internal/interfaces/matchinterface.h"
#include "shared/network/internal/interfaces/networkmanager.h"

namespace
{
// The end reasons after which a survival match reports nothing: a rage quit and the
// disconnects.
constexpr int32_t kSkippedEndReasons[] = {3, 7, 10};
// The wave board ranks the wave above the match's seconds short of this.
constexpr int32_t kWaveShift = 25;
constexpr int32_t kMaxRatedSeconds = 0x1FFFFFF;
constexpr size_t kDetailCount = 11;
constexpr int64_t kMaxRatedScore = std::numeric_limits<int32_t>::max();

// Sums and values of the statistics stay 32-bit signed: a sum beyond the range stays at its
// limit.
int32_t Sum(int32_t a, int32_t b)
{
    return base::SaturateToInt32(static_cast<double>(a) + static_cast<double>(b));
}

int32_t Truncated(float experience)
{
    return base::SaturateToInt32(static_cast<double>(experience));
}

// The hero's statistic writes, each traced with the player; the first refusal (or a name that
// cannot be built) is traced as a failure, and no later write is made.
class HeroWrites
{
public:
    HeroWrites(int32_t heroIndex, std::u16string_view player)
        : m_heroIndex(heroIndex), m_player(base::Utf16ToUtf8(player))
    {
    }

    bool Hero(int32_t stat, int32_t value)
    {
        if (!m_ok)
        {
            return false;
        }
        StatLogging::StatName name{};
        const bool built = StatLogging::BuildBastionHeroStatName(m_heroIndex, stat, name);
        return Finish(name, value, built && StatLogging::WriteStat(name, value));
    }
    // The average-rate statistic: `count` over a session of length 1; traced with the count.
    bool HeroAverage(int32_t stat, int32_t count)
    {
        if (!m_ok)
        {
            return false;
        }
        StatLogging::StatName name{};
        const bool built = StatLogging::BuildBastionHeroStatName(m_heroIndex, stat, name);
        Net::LeaderboardInterface* service = StatLogging::GetLeaderboard();
        const bool written =
            built && service != nullptr &&
            service->UpdateAverageRateStat(name.data(), static_cast<float>(count), 1.0);
        return Finish(name, count, written);
    }
    bool Player(std::string_view fixedName, int32_t value)
    {
        if (!m_ok)
        {
            return false;
        }
        StatLogging::StatName name{};
        const bool built = StatLogging::CopyStatName(fixedName, name);
        return Finish(name, value, built && StatLogging::WriteStat(name, value));
    }
    bool Succeeded() const { return m_ok; }

private:
    bool Finish(const StatLogging::StatName& name, int32_t value, bool written)
    {
        m_ok = written;
        dbTracef("StatLogging::ReportBastionStats - %s[%s], value[%d], player[%s]",
                 written ? "set stat" : "failed to set stat", name.data(), value, m_player.c_str());
        return m_ok;
    }

    int32_t m_heroIndex;
    std::string m_player;
    bool m_ok = true;
};

// The map played, from the match service's current match; false, traced for the step, when
// there is none.
bool GetMatchMap(const char* step, std::u16string& out)
{
    Net::NetworkManager* manager = Net::NetworkManager::Get();
    Net::MatchInterface* match = manager != nullptr ? manager->GetMatchInterface() : nullptr;
    Net::MatchInfo info;
    if (match == nullptr || !match->GetMatchInfo(info))
    {
        dbTracef("StatLogging::%s - failed to get matchInfo.", step);
        return false;
    }
    out = info.mapName;
    return true;
}

// The survival score's low 32 bits, as a signed value.
int32_t LowWord(int64_t score)
{
    return static_cast<int32_t>(static_cast<uint32_t>(score));
}

// The index of the map's survival boards (0 or 1); -1 for another map.
int32_t FindBastionMap(std::u16string_view mapName)
{
    const std::string name = base::Utf16ToUtf8(mapName);
    for (size_t i = 0; i < std::size(StatLogging::kBastionMaps); ++i)
    {
        if (base::EqualsNoCase(name, StatLogging::kBastionMaps[i]))
        {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// Which of the two boards of a map an entry is for.
enum class Board
{
    Score = 0,
    Wave = 1,
};

struct BoardEntry
{
    const char* step;  // the step's name in its traces
    int32_t rating = 0;
    int32_t value = 0;       // the board's own value
    int32_t otherValue = 0;  // the other board's
};

// Posts one entry: the details in their order, each traced, then the upload; its query id
// joins `requests`.
bool PostBoard(Board board, const BoardEntry& posted, std::u16string_view mapName,
               const StatLogging::BastionPlayerRecord& player, const PlayerStatsEntry& entry,
               float experience, int32_t prestigeLevel, int32_t seconds,
               std::vector<Net::QueryId>& requests)
{
    const std::array<int32_t, kDetailCount> details = {1,
                                                       player.heroIndex,
                                                       posted.value,
                                                       Truncated(experience),
                                                       prestigeLevel,
                                                       posted.otherValue,
                                                       seconds,
                                                       entry.kills,
                                                       entry.bastionFlawlessWave,
                                                       entry.finalWaveFlawless ? 1 : 0,
                                                       entry.finalWaveCompleted ? 1 : 0};
    dbTracef("StatLogging::%s - rating[%d]", posted.step, posted.rating);
    const int32_t map = FindBastionMap(mapName);
    std::string leaderboard;
    // The map check's trace names the score step for both boards.
    if (map < 0 ||
        !StatLogging::GetBastionLeaderboardName(2 * map + static_cast<int32_t>(board), leaderboard))
    {
        dbTracef("StatLogging::ReportBastionHighestScore - failed. invalid mapName[%s]",
                 base::Utf16ToUtf8(mapName).c_str());
        return false;
    }
    Net::LeaderboardInterface* service = StatLogging::GetLeaderboard();
    if (service == nullptr)
    {
        dbTracef("StatLogging::%s - failed. no leaderboard service.", posted.step);
        return false;
    }
    const std::string name = base::Utf16ToUtf8(player.name);
    for (size_t column = 0; column < details.size(); ++column)
    {
        dbTracef("StatLogging::%s - leaderboard[%s], column[%d], value[%d], player[%s]",
                 posted.step, leaderboard.c_str(), static_cast<int>(column), details[column],
                 name.c_str());
    }
    requests.push_back(service->UploadLeaderboardScore(
        leaderboard, Net::LeaderboardInterface::kKeepBest, posted.rating, details));
    return true;
}

// The score as the boards hold it: the 64-bit score limited to the largest 32-bit value.
int32_t RatedScore(int64_t score)
{
    return static_cast<int32_t>(
        std::clamp<int64_t>(score, std::numeric_limits<int32_t>::min(), kMaxRatedScore));
}
}  // namespace

bool StatLogging::ReportBastionResult(const BastionPlayerRecord& player,
                                      const PlayerStatsEntry& entry, float experience,
                                      int32_t prestigeLevel, int32_t endReason)
{
    if (std::find(std::begin(kSkippedEndReasons), std::end(kSkippedEndReasons), endReason) !=
        std::end(kSkippedEndReasons))
    {
        dbTracef("StatLogging::ReportBastionResult() - skipped for endReason[%d].",
                 static_cast<int>(endReason));
        return true;
    }
    return ReportBastionStats(player, entry, experience, prestigeLevel) &&
           ReportBastionHighestScore(player, entry, experience, prestigeLevel) &&
           ReportBastionHighestWave(player, entry, experience, prestigeLevel);
}

bool StatLogging::ReportBastionStats(const BastionPlayerRecord& player,
                                     const PlayerStatsEntry& entry, float experience,
                                     int32_t prestigeLevel)
{
    const BastionStatsRecord& before = bastion;
    const int32_t score = LowWord(entry.bastionScore);
    HeroWrites writes(player.heroIndex, player.name);
    writes.Hero(kHeroGamesPlayed, Sum(before.gamesPlayed, 1));
    writes.Hero(kHeroHighestScore, std::max(before.highestScore, score));
    writes.Hero(kHeroHighestWave, std::max(before.highestWave, entry.bastionWave));
    writes.Hero(kHeroMostKills, std::max(before.mostKills, entry.kills));
    writes.Hero(kHeroMostRevivals, std::max(before.mostRevivals, entry.matesRevived));
    writes.Hero(kHeroTotalDeaths, Sum(before.totalDeaths, entry.heroesLost));
    writes.Hero(kHeroTotalKills, Sum(before.totalKills, entry.kills));
    writes.Hero(kHeroTotalRevivals, Sum(before.totalRevivals, entry.matesRevived));
    writes.Hero(kHeroExp, Truncated(experience));
    writes.Hero(kHeroPrestigeLevel, prestigeLevel);
    writes.HeroAverage(kHeroAvgWave, entry.bastionWave);
    // A new best experience makes this hero the player's favourite, with its level of the
    // survival level table.
    if (static_cast<double>(experience) >= static_cast<double>(before.highestExperience))
    {
        const ModTuning::LevelingData* leveling = GetLevelingTuningBag();
        const uint32_t level =
            leveling != nullptr ? leveling->survival.rows.FindLevel(experience) : 0u;
        writes.Player("Bastion_Favorite_Hero", player.heroIndex);
        writes.Player("Bastion_Highest_Exp_Achieved", Truncated(experience));
        writes.Player("Bastion_Highest_Level_Achieved",
                      base::SaturateToInt32(static_cast<double>(level)));
    }
    if (!writes.Succeeded())
    {
        return false;
    }
    reportRequests.push_back(CommitStats());
    return true;
}

bool StatLogging::ReportBastionHighestScore(const BastionPlayerRecord& player,
                                            const PlayerStatsEntry& entry, float experience,
                                            int32_t prestigeLevel)
{
    std::u16string mapName;
    if (!GetMatchMap("ReportBastionHighestScore", mapName))
    {
        return false;
    }
    int64_t score = entry.bastionScore;
    if (score > kMaxRatedScore)
    {
        dbTracef(
            "StatLogging::ReportBastionHighestScore - the highest score[%lld] is too big! save "
            "it as INT_MAX.",
            static_cast<long long>(score));
        score = kMaxRatedScore;
    }
    BoardEntry posted{"ReportBastionHighestScore"};
    posted.rating = RatedScore(score);
    posted.value = LowWord(entry.bastionScore);
    posted.otherValue = entry.bastionWave;
    return PostBoard(Board::Score, posted, mapName, player, entry, experience, prestigeLevel,
                     GetElapsedSeconds(), reportRequests);
}

bool StatLogging::ReportBastionHighestWave(const BastionPlayerRecord& player,
                                           const PlayerStatsEntry& entry, float experience,
                                           int32_t prestigeLevel)
{
    std::u16string mapName;
    if (!GetMatchMap("ReportBastionHighestWave", mapName))
    {
        return false;
    }
    const int32_t seconds = GetElapsedSeconds();
    BoardEntry posted{"ReportBastionHighestWave"};
    posted.rating = GetBastionWaveRating(entry.bastionWave, seconds);
    posted.value = entry.bastionWave;
    posted.otherValue = LowWord(entry.bastionScore);
    return PostBoard(Board::Wave, posted, mapName, player, entry, experience, prestigeLevel,
                     seconds, reportRequests);
}

int32_t StatLogging::GetBastionWaveRating(int32_t wave, int32_t seconds)
{
    const uint32_t quickness = seconds >= 0 && seconds <= kMaxRatedSeconds
                                   ? static_cast<uint32_t>(kMaxRatedSeconds - seconds)
                                   : 0u;
    return static_cast<int32_t>((static_cast<uint32_t>(wave) << kWaveShift) | quickness);
}
