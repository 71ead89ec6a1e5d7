// The stat logging service: statistic and leaderboard names, the sign-in pass (pending
// results, rest points, the statistics version), the reads and the small writes of the local
// player's online statistics.

#include <algorithm>
#include <cstdio>
#include <map>

#include "engine/base/utf.h"
#include "engine/debug/trace.h"
#include "game/gamemod/contentmanagement/contentmanager.h"
#include "game/gamemod/contentmanagement/statlogging.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/simulation/propertybags/factionraceids.h"
#include "shared/network/internal/interfaces/accountinterface.h"
#include "shared/network/internal/interfaces/networkmanager.h"

namespace
{
// The position in this table is the game size used by the methods below, and kRatingIds follows
// the same order. The texts become part of stored statistic and leaderboard names, so changing one
// would address a different statistic.
constexpr const char* kSizePrefixes[StatLogging::kGameSizeCount] = {"1v1_", "2v2_", "3v3_",
                                                                    "FFA_Solo_", "FFA_Team_"};
// Indexed by game size like kSizePrefixes, but the id is not the index plus one throughout: size 2
// gives 3, while size 3 gives 5.
constexpr uint8_t kRatingIds[StatLogging::kGameSizeCount] = {1, 2, 3, 5, 6};
constexpr const char* kHeroPrefixes[StatLogging::kHeroCount] = {
    "Bastion_Quillan_",   "Bastion_Brask_", "Bastion_TOrdovar_", "Bastion_Gorrow_",
    "Bastion_Hexcaller_", "Bastion_IMK_",   "Bastion_Temp00_"};
// The order must match the member list in GetBastionHeroStats, which is indexed with the same
// number. "Avg_Wave" comes last because it is the one read as a float and has no entry in that
// list.
constexpr const char* kHeroStatNames[StatLogging::kHeroStatCount] = {
    "Games_Played",  "Highest_Score",  "Highest_Wave", "Most_Kills",
    "Most_Revivals", "Total_Deaths",   "Total_Kills",  "Total_Revivals",
    "Exp",           "Prestige_Level", "Avg_Wave"};
// The position is the index that GetBastionLeaderboardName accepts. Unlike the ranked boards,
// these names carry no version suffix.
constexpr const char* kBastionLeaderboards[] = {
    "Bastion_00_Highest_Score", "Bastion_00_Highest_Wave", "Bastion_01_Highest_Score",
    "Bastion_01_Highest_Wave"};
// The position is the kind passed to GetPVPLeaderboardName, which puts the size prefix before the
// text and the statistics version after it.
constexpr const char* kPvpLeaderboardKinds[] = {"TrueSkill_", "Winning_Streak_", "Wins_"};
constexpr int32_t kSecondsPerDay = 86400;
constexpr int32_t kRestPointsPerDay = 12;
// UpdateRestPoints clamps to this cap. At 12 points a day, a player starting from 0 reaches it
// after 167 whole days, since 166 days give 1992 and the next would give 2004.
constexpr int32_t kMaxRestPoints = 2000;

// How a ranked statistic's name is made: the game-size prefix G, the text, the rating id R or
// the race name N.
enum class NameForm
{
    SizeText,      // G + text
    TextRating,    // text + R
    // A name of this form holds no game size, so the sizes share one statistic per race. Callers
    // that want the experience pass size 0 merely to get through the size check in
    // BuildPvpStatName.
    TextRace,      // text + N
    SizeTextRace,  // G + text + N
};
struct PvpName
{
    NameForm form;
    const char* text;
};
// Indexed directly by the kPvp statistic numbers, so the order must follow them.
// CheckIfPVPStatsResetRequired also relies on the split: entries before "PvP_Exp_" need no race,
// entries after it do. An initializer too few would still compile and leave a null text that
// BuildPvpStatName would then append.
constexpr PvpName kPvpNames[StatLogging::kPvpStatCount] = {
    {NameForm::SizeText, "Games_Played"},
    {NameForm::TextRating, "Elo_Rating_"},
    {NameForm::TextRating, "Elo_Reliability_"},
    {NameForm::TextRating, "Pending_Elo_Rating_Changes_"},
    {NameForm::TextRating, "Elo_Display_Rating_"},
    {NameForm::TextRating, "Elo_Highest_Display_Rating_"},
    {NameForm::SizeText, "Wins"},
    {NameForm::SizeText, "Losses"},
    {NameForm::TextRating, "Streak_"},
    {NameForm::SizeText, "MVP_Awards"},
    {NameForm::SizeText, "Disconnects"},
    {NameForm::SizeText, "RageQuit"},
    {NameForm::SizeText, "Heroes_Killed"},
    {NameForm::SizeText, "Units_Killed"},
    {NameForm::SizeText, "Heroes_Lost"},
    {NameForm::SizeText, "Units_Produced"},
    {NameForm::SizeText, "Mates_Revived"},
    {NameForm::SizeText, "Structures_Built"},
    {NameForm::SizeText, "Points_Lost"},
    {NameForm::SizeText, "Points_Seized"},
    {NameForm::SizeText, "Wargear_Purchased"},
    {NameForm::SizeText, "Favorite_Race"},
    {NameForm::SizeText, "Rest_Points_Update_Time"},
    {NameForm::SizeText, "Rest_Points"},
    {NameForm::TextRace, "PvP_Exp_"},
    {NameForm::SizeTextRace, "Wins_"},
    {NameForm::SizeTextRace, "Losses_"},
    {NameForm::SizeTextRace, "Hero_A_"},
    {NameForm::SizeTextRace, "Hero_B_"},
    {NameForm::SizeTextRace, "Hero_C_"},
    {NameForm::SizeTextRace, "Pending_Results_"},
};

// Guards the direct indexing of kSizePrefixes and kRatingIds; the lower bound matters because
// sizes are signed.
bool ValidSize(int32_t gameSize)
{
    return gameSize >= 0 && gameSize < StatLogging::kGameSizeCount;
}

// The statistics of the player record, by name index, and their types: the floats are
// marked; the others are 32-bit signed.
struct RecordField
{
    int32_t stat;
    // One of the two member pointers is set and the other is null. ReadPvpFields tests this one
    // first and falls back to floatField, so an entry with both null would dereference a null
    // member pointer.
    int32_t PvpStatsRecord::*intField;
    float PvpStatsRecord::*floatField;
};
// The names behind these entries use the size prefix or the rating id, so the race passed along
// has no effect on them. Favorite_Race has a name in kPvpNames but no entry here, so it is not
// read into the record.
constexpr RecordField kPlayerFields[] = {
    {StatLogging::kPvpGamesPlayed, &PvpStatsRecord::gamesPlayed, nullptr},
    {StatLogging::kPvpEloRating, &PvpStatsRecord::eloRating, nullptr},
    {StatLogging::kPvpEloReliability, nullptr, &PvpStatsRecord::eloReliability},
    {StatLogging::kPvpPendingEloRatingChanges, nullptr, &PvpStatsRecord::pendingRatingChanges},
    {StatLogging::kPvpEloDisplayRating, &PvpStatsRecord::eloDisplayRating, nullptr},
    {StatLogging::kPvpEloHighestDisplayRating, &PvpStatsRecord::eloHighestDisplayRating, nullptr},
    {StatLogging::kPvpWins, &PvpStatsRecord::wins, nullptr},
    {StatLogging::kPvpLosses, &PvpStatsRecord::losses, nullptr},
    {StatLogging::kPvpStreak, &PvpStatsRecord::streak, nullptr},
    {StatLogging::kPvpMvpAwards, &PvpStatsRecord::mvpAwards, nullptr},
    {StatLogging::kPvpDisconnects, &PvpStatsRecord::disconnects, nullptr},
    {StatLogging::kPvpRageQuit, &PvpStatsRecord::rageQuits, nullptr},
    {StatLogging::kPvpHeroesKilled, &PvpStatsRecord::heroesKilled, nullptr},
    {StatLogging::kPvpUnitsKilled, &PvpStatsRecord::unitsKilled, nullptr},
    {StatLogging::kPvpHeroesLost, &PvpStatsRecord::heroesLost, nullptr},
    {StatLogging::kPvpUnitsProduced, &PvpStatsRecord::unitsProduced, nullptr},
    {StatLogging::kPvpMatesRevived, &PvpStatsRecord::matesRevived, nullptr},
    {StatLogging::kPvpStructuresBuilt, &PvpStatsRecord::structuresBuilt, nullptr},
    {StatLogging::kPvpPointsLost, &PvpStatsRecord::pointsLost, nullptr},
    {StatLogging::kPvpPointsSeized, &PvpStatsRecord::pointsSeized, nullptr},
    {StatLogging::kPvpWargearPurchased, &PvpStatsRecord::wargearPurchased, nullptr},
    {StatLogging::kPvpRestPointsUpdateTime, &PvpStatsRecord::restPointsUpdateTime, nullptr},
    {StatLogging::kPvpRestPoints, &PvpStatsRecord::restPoints, nullptr},
};
// The names behind these entries contain the race, so they need a race id that yields a real name.
// Experience is the exception on size: its value is the same whichever valid size is asked for.
constexpr RecordField kRaceFields[] = {
    {StatLogging::kPvpExperience, &PvpStatsRecord::pvpExperience, nullptr},
    {StatLogging::kPvpRaceWins, &PvpStatsRecord::raceWins, nullptr},
    {StatLogging::kPvpRaceLosses, &PvpStatsRecord::raceLosses, nullptr},
    {StatLogging::kPvpHeroA, &PvpStatsRecord::heroAPicks, nullptr},
    {StatLogging::kPvpHeroB, &PvpStatsRecord::heroBPicks, nullptr},
    {StatLogging::kPvpHeroC, &PvpStatsRecord::heroCPicks, nullptr},
    {StatLogging::kPvpPendingResults, &PvpStatsRecord::pendingResults, nullptr},
};

// The race ids of the mod's race blueprints, in blueprint order.
std::vector<uint8_t> RaceIds()
{
    std::vector<uint8_t> ids;
    // Without a mod setup the list stays empty. The race loops then do nothing, so
    // ApplyPendingResults reports no change and GetFavoriteRace returns kNoRaceId.
    if (const ModSetup* setup = ModSetup::Instance())
    {
        for (size_t i = 0; i < setup->GetRaceCount(); ++i)
        {
            ids.push_back(setup->GetRaceIDAt(i));
        }
    }
    return ids;
}

const char* NameText(const StatLogging::StatName& name)
{
    return name.data();
}

// A ranked statistic's value as read, 0 when it cannot be read.
int32_t ReadOrZero(uint64_t userId, int32_t gameSize, int32_t stat, uint8_t raceId)
{
    StatLogging::StatName name{};
    int32_t value = 0;
    // The caller cannot tell a stored 0 from a failed read. That suits the sums and comparisons of
    // the favorite methods, but not code that must know whether the service answered.
    if (!StatLogging::BuildPvpStatName(gameSize, stat, raceId, name) ||
        !StatLogging::ReadStat(userId, name, value))
    {
        return 0;
    }
    return value;
}
}  // namespace

StatLogging::StatLogging()
{
    // This attempt gives up with a trace if no account is connected or no profile is selected yet;
    // OnAccountEvent then tries again.
    RequestPlayerStats();
}

StatLogging::~StatLogging() = default;

// ---- Names ----

uint8_t StatLogging::GetRatingId(int32_t gameSize)
{
    // Sizes outside the table yield kNoRatingId instead of an out-of-range read.
    return ValidSize(gameSize) ? kRatingIds[gameSize] : kNoRatingId;
}

std::string StatLogging::GetRaceStatName(uint8_t raceId)
{
    // The missing race still gets a usable text, so a race statistic built with kNoRaceId has a
    // non-empty name ending in "temp00". Callers that don't want that statistic must filter the id
    // themselves, as GetLocalPvpExperience does.
    if (raceId == kNoRaceId)
    {
        return "temp00";
    }
    const ModSetup* setup = ModSetup::Instance();
    return setup != nullptr ? setup->GetRaceName(raceId) : std::string("Unknown_Race");
}

bool StatLogging::CopyStatName(std::string_view name, StatName& out)
{
    // A name of exactly kStatNameSize characters is refused too, because the terminator needs the
    // last slot. The name is dropped whole rather than cut, since a shortened name could address
    // another statistic.
    if (name.size() >= kStatNameSize)
    {
        dbTracef("StatLogging -- statistic name of %zu characters does not fit: %.*s", name.size(),
                 static_cast<int>(name.size()), name.data());
        // An empty name is the failure mark that ReadStat and WriteStat test, so a caller that
        // ignores the result still cannot reach the service with leftover text.
        out.fill('\0');
        return false;
    }
    std::copy(name.begin(), name.end(), out.begin());
    out[name.size()] = '\0';
    return true;
}

bool StatLogging::BuildPvpStatName(int32_t gameSize, int32_t stat, uint8_t raceId, StatName& out)
{
    // Clearing first means the early returns below leave an empty name, which the read and write
    // helpers refuse and the failure traces can print.
    out.fill('\0');
    if (stat < 0 || stat >= kPvpStatCount)
    {
        return false;
    }
    const PvpName& form = kPvpNames[stat];
    // "PvP_Exp_" belongs to no size, but a size outside the table still names nothing.
    if (!ValidSize(gameSize))
    {
        return false;
    }
    std::string name;
    // Game size 3 with "Elo_Rating_" gives "Elo_Rating_5", because the rating id comes from
    // kRatingIds. Game size 1 with "Games_Played" gives "2v2_Games_Played", and with "Wins_" it
    // gives "2v2_Wins_" followed by the race name.
    switch (form.form)
    {
        case NameForm::SizeText:
            name = std::string(kSizePrefixes[gameSize]) + form.text;
            break;
        case NameForm::TextRating:
            name = std::string(form.text) + std::to_string(GetRatingId(gameSize));
            break;
        case NameForm::TextRace:
            name = std::string(form.text) + GetRaceStatName(raceId);
            break;
        case NameForm::SizeTextRace:
            name = std::string(kSizePrefixes[gameSize]) + form.text + GetRaceStatName(raceId);
            break;
    }
    return CopyStatName(name, out);
}

bool StatLogging::BuildBastionHeroStatName(int32_t heroIndex, int32_t stat, StatName& out)
{
    out.fill('\0');
    // Both indexes are checked before either table is touched; on failure the name stays empty
    // from the fill above.
    if (heroIndex < 0 || heroIndex >= kHeroCount || stat < 0 || stat >= kHeroStatCount)
    {
        return false;
    }
    return CopyStatName(std::string(kHeroPrefixes[heroIndex]) + kHeroStatNames[stat], out);
}

bool StatLogging::GetBastionLeaderboardName(int32_t index, std::string& out)
{
    if (index < 0 || index >= static_cast<int32_t>(std::size(kBastionLeaderboards)))
    {
        return false;
    }
    out = kBastionLeaderboards[index];
    return true;
}

bool StatLogging::GetPVPLeaderboardName(int32_t gameSize, int32_t kind, std::string& out) const
{
    if (!ValidSize(gameSize) || kind < 0 ||
        kind >= static_cast<int32_t>(std::size(kPvpLeaderboardKinds)))
    {
        return false;
    }
    // The version is part of the board's name, so no name can be made until OnLeaderboardEvent has
    // read PVP_Stat_Version. On failure the output string is left as it was.
    if (pvpStatVersion == kVersionUnread)
    {
        dbTracef("StatLogging::GetPVPLeaderboardName - falied. version is invalid.");
        return false;
    }
    // Size 0, kind 2 and version 7 give "1v1_Wins_7". A raised version therefore leads to a
    // different set of boards instead of reusing the old ones.
    out = std::string(kSizePrefixes[gameSize]) + kPvpLeaderboardKinds[kind] +
          std::to_string(pvpStatVersion);
    return true;
}

// ---- Services ----

Net::LeaderboardInterface* StatLogging::GetLeaderboard()
{
    Net::NetworkManager* manager = Net::NetworkManager::Get();
    return manager != nullptr ? manager->GetLeaderboardInterface() : nullptr;
}

Net::AccountInterface* StatLogging::GetAccount()
{
    // The result is non-null whenever the manager exists, because it is the address of a
    // reference. RequestPlayerStats relies on this and uses the account unchecked after testing
    // the manager.
    return Net::NetworkManager::Get() != nullptr ? &Net::GetAccountInterface() : nullptr;
}

bool StatLogging::GetLocalUserId(uint64_t& userId)
{
    Net::AccountInterface* account = GetAccount();
    Net::ProfileInfo profile;
    // On failure userId keeps the caller's value, so the result has to be checked before the id is
    // used.
    if (account == nullptr || !account->GetLocalUser(0, profile))
    {
        return false;
    }
    userId = profile.userID;
    return true;
}

bool StatLogging::ReadStat(uint64_t userId, const StatName& name, int32_t& out)
{
    Net::LeaderboardInterface* service = GetLeaderboard();
    // The empty-name test comes first, so a name that failed to build ends here without a service
    // call. The type of the output picks this overload or the float one, and it has to match the
    // type of the statistic.
    return name[0] != '\0' && service != nullptr &&
           service->GetUserStatInt(userId, NameText(name), out);
}

bool StatLogging::ReadStat(uint64_t userId, const StatName& name, float& out)
{
    Net::LeaderboardInterface* service = GetLeaderboard();
    return name[0] != '\0' && service != nullptr &&
           service->GetUserStatFloat(userId, NameText(name), out);
}

bool StatLogging::WriteStat(const StatName& name, int32_t value)
{
    Net::LeaderboardInterface* service = GetLeaderboard();
    // This sets the value through the service but does not ask for it to be stored; CommitStats
    // does that. Several writes can therefore be grouped before one commit.
    return name[0] != '\0' && service != nullptr && service->SetStatInt(NameText(name), value);
}

bool StatLogging::WriteStat(const StatName& name, float value)
{
    Net::LeaderboardInterface* service = GetLeaderboard();
    return name[0] != '\0' && service != nullptr && service->SetStatFloat(NameText(name), value);
}

uint32_t StatLogging::GetTargetVersion() const
{
    // Without content the target is 0, so a stored version of 0 or more does not trigger a reset
    // in CheckIfPVPStatsResetRequired.
    return m_content != nullptr ? m_content->GetPVPStatTargetVersion() : 0;
}

// ---- Sign-in ----

void StatLogging::RequestPlayerStats()
{
    // Account events can arrive repeatedly. This flag keeps a second one from starting another
    // sign-in pass, which would go through pending results and rest points again.
    if (statsRequested)
    {
        dbTracef("StatLogging::RequestPlayerStats() - ignored. already requested.");
        return;
    }
    if (Net::NetworkManager::Get() == nullptr)
    {
        dbTracef(
            "StatLogging::RequestPendingResults() - skipped. Net::NetworkManager::Get() is "
            "null. You're probably running RizazUdarare.");
        return;
    }
    Net::AccountInterface* account = GetAccount();
    if (!account->IsConnected())
    {
        dbTracef("StatLogging::RequestPlayerStats() - failed. Account is not connected.");
        return;
    }
    if (!account->IsProfileSelected())
    {
        dbTracef("StatLogging::RequestPlayerStats() - failed. no profile selected.");
        return;
    }
    Net::ProfileInfo profile;
    if (!account->GetLocalUser(0, profile))
    {
        dbTracef("StatLogging::RequestPlayerStats() - failed to get local userInfo.");
        return;
    }
    if (profile.offline)
    {
        dbTracef("StatLogging::RequestPlayerStats() - failed. A local user is offline.");
        return;
    }
    Net::LeaderboardInterface* service = GetLeaderboard();
    if (service == nullptr)
    {
        return;
    }
    // Set once the checks above have passed, so an attempt that stopped earlier can be repeated.
    // The query id is kept because OnLeaderboardEvent acts on answers only if their id is in one
    // of its lists.
    statsRequested = true;
    pendingRequests.push_back(service->RequestUserStats(profile.userID));
}

void StatLogging::OnAccountEvent(const Net::AccountEvent& event)
{
    if (event.kindType != 2 && event.kindType != 5)
    {
        return;
    }
    if (event.succeeded)
    {
        RequestPlayerStats();
        return;
    }
    // Clearing the flag lets the next successful event request the statistics anew. Clearing the
    // list makes late answers to the old requests unknown to IsOwnQuery, so they cannot start the
    // sign-in pass.
    statsRequested = false;
    pendingRequests.clear();
}

bool StatLogging::IsOwnQuery(std::vector<Net::QueryId>& list, Net::QueryId id)
{
    const auto found = std::find(list.begin(), list.end(), id);
    if (found == list.end())
    {
        return false;
    }
    // The id is removed when it is found, so a query is matched once and a repeated event with the
    // same id is ignored.
    list.erase(found);
    return true;
}

namespace
{
// What the service holds of the local player when its statistics arrive: the version, the
// last update and the experience with each race.
void TraceLocalStatistics(uint64_t userId)
{
    // The reads below would merely fail without a service, leaving a trace full of zeros that
    // looks like real data.
    if (StatLogging::GetLeaderboard() == nullptr)
    {
        return;
    }
    StatLogging::StatName name{};
    int32_t version = 0;
    int32_t updated = 0;
    StatLogging::CopyStatName("PVP_Stat_Version", name);
    StatLogging::ReadStat(userId, name, version);
    StatLogging::CopyStatName("Last_Updated_Time", name);
    StatLogging::ReadStat(userId, name, updated);
    std::string experience;
    for (const uint8_t raceId : RaceIds())
    {
        // Experience names hold no size, so size 0 stands for them all. Races that cannot be read
        // are left out of the text rather than shown as 0.
        int32_t value = 0;
        if (StatLogging::BuildPvpStatName(0, StatLogging::kPvpExperience, raceId, name) &&
            StatLogging::ReadStat(userId, name, value))
        {
            experience += (experience.empty() ? "" : " ") + std::string(NameText(name)) + "[" +
                          std::to_string(value) + "]";
        }
    }
    dbTracef(
        "StatLogging - the local player's statistics arrived: PVP_Stat_Version[%d] "
        "Last_Updated_Time[%d] %s",
        static_cast<int>(version), static_cast<int>(updated), experience.c_str());
}
}  // namespace

void StatLogging::OnLeaderboardEvent(const Net::LeaderboardEvent& leaderboardEvent)
{
    const Net::LeaderboardEvent& event = leaderboardEvent;
    // This trace happens before the query check, so it also covers statistics of the local player
    // that arrived through somebody else's request. It changes no state; the sign-in pass further
    // down needs an id from pendingRequests.
    if (const auto* received = Net::EventAs<Net::ReceivedUserStatsExtEvent>(event);
        received != nullptr && event.succeeded)
    {
        uint64_t local = 0;
        if (GetLocalUserId(local) && local == received->steamID)
        {
            TraceLocalStatistics(local);
        }
    }
    const Net::QueryId id = Net::GetQueryId(event);
    // CommitStats can return kNoQuery, and that value is pushed onto the lists like any other.
    // Leaving here keeps an event without a query from matching such an entry.
    if (id == Net::kNoQuery)
    {
        return;
    }
    const bool pending = IsOwnQuery(pendingRequests, id);
    // The report list is searched only when the first list had no match, so an id is taken from
    // one list at most. Which list it came from decides how the answer is handled below.
    const bool report = !pending && IsOwnQuery(reportRequests, id);
    if (!pending && !report)
    {
        return;
    }
    switch (event.kindType)
    {
        case Net::kLeaderboardReceivedUserStatsExt:
        {
            const auto* received = Net::EventAs<Net::ReceivedUserStatsExtEvent>(event);
            if (!pending || received == nullptr)
            {
                return;
            }
            const uint64_t userId = received->steamID;
            if (!event.succeeded)
            {
                dbTracef(
                    "StatLogging::OnLeaderboardEvent - failed to request user stats for loading "
                    "stats.");
                return;
            }
            StatName name{};
            CopyStatName("PVP_Stat_Version", name);
            int32_t version = 0;
            if (!ReadStat(userId, name, version))
            {
                dbTracef("StatLogging::LoadPVPStatVersion - failed to read version number.");
                return;
            }
            // This must precede the three steps below: CheckIfPVPStatsResetRequired and
            // GetPVPLeaderboardName both refuse to work while the version is kVersionUnread.
            pvpStatVersion = version;
            // Each runs whatever the others did.
            const bool applied = ApplyPendingResults(userId);
            const bool rested = UpdateRestPoints(userId);
            // The reset goes last so that its zeros replace what the earlier steps wrote for a
            // size, including the rest points. Separate variables keep the || below from skipping
            // a step once an earlier one has returned true.
            const bool reset = CheckIfPVPStatsResetRequired();
            if (applied || rested || reset)
            {
                // One commit covers the writes of all three steps. Its id joins pendingRequests,
                // so the store answer takes the branch that updates pvpStatVersion, which a custom
                // game report does not.
                pendingRequests.push_back(CommitStats());
            }
            return;
        }
        case Net::kLeaderboardStoredUserStatsExt:
            if (pending)
            {
                if (event.succeeded)
                {
                    // Until this answer arrives, the member keeps the number read at sign-in, and
                    // leaderboard names built in the meantime still carry it.
                    pvpStatVersion = static_cast<int32_t>(GetTargetVersion());
                    dbTracef("StatLogging::UpdatePVPStatVersion - version has been updated. [%d]",
                             pvpStatVersion);
                }
                else
                {
                    dbTracef(
                        "StatLogging::OnLeaderboardEvent - failed to store user stats for "
                        "pending results.");
                }
            }
            else if (!event.succeeded)
            {
                dbTracef("StatLogging::OnLeaderboardEvent - failed to store user stats.");
            }
            return;
        case Net::kLeaderboardUploadSteamLeaderboard:
            if (event.succeeded)
            {
                return;
            }
            if (pending)
            {
                dbTracef(
                    "StatLogging::OnLeaderboardEvent - failed to update leaderboard for pending "
                    "results.");
            }
            else
            {
                dbTracef(
                    "StatLogging::OnLeaderboardEvent - failed to update leaderboard, "
                    "queryID[%lld]",
                    static_cast<long long>(id));
            }
            return;
        default:
            return;
    }
}

bool StatLogging::ApplyPendingResults(uint64_t userId)
{
    bool anything = false;
    const std::vector<uint8_t> races = RaceIds();
    for (int32_t size = 0; size < kGameSizeCount; ++size)
    {
        bool sizeChanged = false;
        PvpStatsRecord latest;
        for (const uint8_t raceId : races)
        {
            PvpStatsRecord record;
            // The record needs every field of both tables, so a single unreadable statistic skips
            // this race for this size. The other races and sizes still go on.
            if (!GetPVPPlayerStats(userId, size, raceId, record))
            {
                continue;
            }
            // Both run: the rating change and the game results are separate statistics.
            const bool rating = ApplyPendingRatingChages(size, record);
            const bool games = ApplyPendingGameStats(record, size, raceId);
            if (rating || games)
            {
                // If several races of a size changed, the last one in blueprint order remains. The
                // leaderboards are processed once per size with that record, after the loop over
                // the races.
                latest = record;
                sizeChanged = true;
            }
        }
        if (sizeChanged)
        {
            ProcessPendingLeaderboards(size, userId, latest);
            anything = true;
        }
    }
    return anything;
}

// ---- Reads ----

namespace
{
// "<reader> - failed to get stat[<name>], userID[<id>]"
void TraceReadFailure(const char* reader, const StatLogging::StatName& name, uint64_t userId)
{
    dbTracef("%s - failed to get stat[%s], userID[%lld]", reader, NameText(name),
             static_cast<long long>(userId));
}

// Reads the ranked statistics of the fields in order into the record; false after the trace
// of the first that cannot be built or read.
bool ReadPvpFields(uint64_t userId, int32_t gameSize, uint8_t raceId,
                   std::span<const RecordField> fields, const char* reader, PvpStatsRecord& out)
{
    // Reading stops at the first failure, and the fields before it have already been written to
    // the record. Callers must therefore discard the record on false rather than treat it as
    // untouched.
    for (const RecordField& field : fields)
    {
        StatLogging::StatName name{};
        const bool read = StatLogging::BuildPvpStatName(gameSize, field.stat, raceId, name) &&
                          (field.intField != nullptr
                               ? StatLogging::ReadStat(userId, name, out.*field.intField)
                               : StatLogging::ReadStat(userId, name, out.*field.floatField));
        if (!read)
        {
            TraceReadFailure(reader, name, userId);
            return false;
        }
    }
    return true;
}
}  // namespace

bool StatLogging::GetPVPPlayerStats(uint64_t userId, int32_t gameSize, uint8_t raceId,
                                    PvpStatsRecord& out) const
{
    // The race fields are read only if the player fields succeeded. The trace names whichever of
    // the two readers failed, which tells the two cases apart in a log.
    return ReadPvpFields(userId, gameSize, raceId, kPlayerFields, "StatLogging::GetPVPPlayerStats",
                         out) &&
           GetPVPRaceStats(userId, gameSize, raceId, out);
}

bool StatLogging::GetPVPRaceStats(uint64_t userId, int32_t gameSize, uint8_t raceId,
                                  PvpStatsRecord& out) const
{
    return ReadPvpFields(userId, gameSize, raceId, kRaceFields, "StatLogging::GetPVPRaceStats",
                         out);
}

bool StatLogging::GetBastionStats(uint64_t userId, int32_t heroIndex, BastionStatsRecord& out) const
{
    static constexpr const char* kFailure = "StatLogging::GetBastionStats";
    const std::pair<const char*, int32_t BastionStatsRecord::*> fields[] = {
        {"Bastion_Favorite_Hero", &BastionStatsRecord::favoriteHero},
        {"Bastion_Highest_Exp_Achieved", &BastionStatsRecord::highestExperience},
        {"Bastion_Highest_Level_Achieved", &BastionStatsRecord::highestLevel},
    };
    for (const auto& [text, field] : fields)
    {
        StatName name{};
        CopyStatName(text, name);
        if (!ReadStat(userId, name, out.*field))
        {
            TraceReadFailure(kFailure, name, userId);
            return false;
        }
    }
    return GetBastionHeroStats(userId, heroIndex, out);
}

bool StatLogging::GetBastionHeroStats(uint64_t userId, int32_t heroIndex,
                                      BastionStatsRecord& out) const
{
    static constexpr const char* kFailure = "StatLogging::GetBastionHeroStats";
    // Indexed by the hero statistic number in the order of kHeroStatNames. There are ten entries
    // for eleven names: the average wave is a float and must be picked out before this list is
    // indexed. A new integer statistic needs an entry here at the same position.
    int32_t BastionStatsRecord::*const ints[] = {
        &BastionStatsRecord::gamesPlayed,  &BastionStatsRecord::highestScore,
        &BastionStatsRecord::highestWave,  &BastionStatsRecord::mostKills,
        &BastionStatsRecord::mostRevivals, &BastionStatsRecord::totalDeaths,
        &BastionStatsRecord::totalKills,   &BastionStatsRecord::totalRevivals,
        &BastionStatsRecord::experience,   &BastionStatsRecord::prestigeLevel};
    for (int32_t stat = 0; stat < kHeroStatCount; ++stat)
    {
        StatName name{};
        const bool built = BuildBastionHeroStatName(heroIndex, stat, name);
        const bool read = built && (stat == kHeroAvgWave ? ReadStat(userId, name, out.averageWave)
                                                         : ReadStat(userId, name, out.*ints[stat]));
        if (!read)
        {
            TraceReadFailure(kFailure, name, userId);
            return false;
        }
    }
    return true;
}

bool StatLogging::LoadBastionStats(uint64_t userId, int32_t heroIndex)
{
    // Values of the previous hero or player are dropped first. After a failure the member holds
    // defaults plus whatever was read before the failing statistic.
    bastion = BastionStatsRecord{};
    return GetBastionStats(userId, heroIndex, bastion);
}

bool StatLogging::GetLastUpdatedTime(uint64_t userId, int32_t& out) const
{
    StatName name{};
    CopyStatName("Last_Updated_Time", name);
    return ReadStat(userId, name, out);
}

int32_t StatLogging::GetLocalPvpExperience(uint8_t raceId) const
{
    uint64_t userId = 0;
    // Neither "no race" nor the random choice has experience of its own, so both end here before
    // any name is built.
    if (raceId == kNoRaceId || raceId == kRandomRaceId || !GetLocalUserId(userId))
    {
        return 0;
    }
    return ReadOrZero(userId, 0, kPvpExperience, raceId);
}

int32_t StatLogging::GetFavoriteHeroSlot(uint64_t userId, uint8_t raceId) const
{
    // The sums are 64-bit because they add a 32-bit counter from each game size.
    int64_t sums[3] = {0, 0, 0};
    for (int32_t size = 0; size < kGameSizeCount; ++size)
    {
        sums[0] += ReadOrZero(userId, size, kPvpHeroA, raceId);
        sums[1] += ReadOrZero(userId, size, kPvpHeroB, raceId);
        sums[2] += ReadOrZero(userId, size, kPvpHeroC, raceId);
    }
    // Slot 0 has to beat both others outright, and slot 1 has to beat slot 2. Ties thus go to the
    // later slot: sums of 5, 5, 0 return 1, and a player with no picks at all gets 2.
    if (sums[0] > sums[1] && sums[0] > sums[2])
    {
        return 0;
    }
    return sums[2] < sums[1] ? 1 : 2;
}

uint8_t StatLogging::GetFavoriteRace(uint64_t userId, int32_t gameSize, uint8_t currentRaceId) const
{
    uint8_t best = kNoRaceId;
    // Starting below zero lets a race with no games win, so the result is a real race as soon as
    // one is known. On a tie the earlier blueprint stays, because a later race must have strictly
    // more.
    int64_t bestCount = -1;
    for (const uint8_t raceId : RaceIds())
    {
        int64_t count = static_cast<int64_t>(ReadOrZero(userId, gameSize, kPvpRaceWins, raceId)) +
                        ReadOrZero(userId, gameSize, kPvpRaceLosses, raceId);
        if (currentRaceId != kNoRaceId && raceId == currentRaceId)
        {
            // The extra game tips ties towards the current race: with 5 games for each of two
            // races, the current one counts 6 and wins wherever it stands in the order.
            ++count;
        }
        if (count > bestCount)
        {
            best = raceId;
            bestCount = count;
        }
    }
    return best;
}

uint8_t StatLogging::GetOverallFavoriteRace(uint64_t userId, uint8_t currentRaceId) const
{
    std::map<uint8_t, int64_t> counts;
    for (const uint8_t raceId : RaceIds())
    {
        // The lookup creates the entry at 0, so a race without games is still a candidate. The
        // reference stays valid while the inner loop adds wins and losses of the sizes.
        int64_t& count = counts[raceId];
        for (int32_t size = 0; size < kGameSizeCount; ++size)
        {
            count += static_cast<int64_t>(ReadOrZero(userId, size, kPvpRaceWins, raceId)) +
                     ReadOrZero(userId, size, kPvpRaceLosses, raceId);
        }
    }
    // The current race counts one more, known or not: "no race" wins only over no games.
    ++counts[currentRaceId];
    uint8_t best = kNoRaceId;
    int64_t bestCount = -1;
    for (const auto& [raceId, count] : counts)
    {
        // The map iterates by ascending race id, so a tie goes to the lower id, not to the earlier
        // blueprint as in GetFavoriteRace.
        if (count > bestCount)
        {
            best = raceId;
            bestCount = count;
        }
    }
    return best;
}

// ---- Writes ----

bool StatLogging::SetLastUpdatedTime()
{
    Net::AccountInterface* account = GetAccount();
    const uint32_t now = account != nullptr ? account->GetServerTime() : 0;
    // A time of 0 means no time is available, whether because there is no account or because the
    // server gave none. Writing it would replace a useful stamp.
    if (now == 0)
    {
        dbTracef("StatLogging::SetLastUpdatedTime - failed to get server time.");
        return false;
    }
    StatName name{};
    CopyStatName("Last_Updated_Time", name);
    if (!WriteStat(name, static_cast<int32_t>(now)))
    {
        dbTracef("StatLogging::SetLastUpdatedTime - failed to set last updated time. [%s], [%d]",
                 NameText(name), static_cast<int32_t>(now));
        return false;
    }
    return true;
}

Net::QueryId StatLogging::CommitStats()
{
    // The stamp is written before the store request so that it goes out with the same commit. Its
    // result is ignored on purpose of the flow here: without a server time, the other statistics
    // are still stored.
    SetLastUpdatedTime();
    Net::LeaderboardInterface* service = GetLeaderboard();
    return service != nullptr ? service->StoreUserStats() : Net::kNoQuery;
}

bool StatLogging::UpdateCampaignCompletionStat(int32_t difficulty, uint8_t raceId)
{
    Net::AccountInterface* account = GetAccount();
    if (account == nullptr || !account->IsConnected())
    {
        dbTracef("StatLogging::UpdateCampaignCompletionStat - ignored. account is not connected.");
        return false;
    }
    uint64_t userId = 0;
    if (!GetLocalUserId(userId))
    {
        dbTracef(
            "StatLogging::UpdateCampaignCompletionStat - ignored. failed to get local user "
            "info.");
        return false;
    }
    const ModSetup* setup = ModSetup::Instance();
    StatName name{};
    const std::string race = setup != nullptr ? setup->GetRaceName(raceId) : "Unknown_Race";
    if (!CopyStatName("Campaign_Completion_Difficulty_" + race, name))
    {
        dbTracef(
            "StatLogging::UpdateCampaignCompletionStat - ignored. failed to get stat name. "
            "raceID[%d]",
            raceId);
        return false;
    }
    // The stored value is the difficulty plus one, which leaves 0 for a campaign not completed.
    // Difficulty 0 is stored as 1, so even the lowest one counts as progress over an unread or
    // empty statistic.
    const int32_t wanted = difficulty + 1;
    int32_t stored = 0;
    if (!ReadStat(userId, name, stored))
    {
        stored = 0;
    }
    // The statistic can only rise here: with 3 stored, finishing difficulty 1 wants 2 and changes
    // nothing. The return value is false in this case as well as on failure, so false does not
    // imply an error.
    if (stored >= wanted)
    {
        return false;
    }
    dbTracef(
        "StatLogging::UpdateCampaignCompletionStat - update stat[%s] from old[%d] to new[%d]. "
        "raceID[%d]",
        NameText(name), stored, wanted, raceId);
    if (!WriteStat(name, wanted))
    {
        return false;
    }
    // The query id is not kept, so OnLeaderboardEvent ignores the answer to this store and a
    // failure there leaves no trace.
    CommitStats();
    return true;
}

bool StatLogging::ReportCustomGameResult(const CustomGamePlayer& player)
{
    StatName name{};
    const std::string playerName = base::Utf16ToUtf8(player.name);
    // Size 0 is a formality, since the experience name holds no size. The value written is the
    // total after the game, not an amount to add, so reporting the same result twice does no
    // double counting.
    const bool built = BuildPvpStatName(0, kPvpExperience, player.raceId, name);
    if (!built || !WriteStat(name, player.experienceAfter))
    {
        dbTracef(
            "StatLogging::ReportCustomGameResult - failed to set stat[%s], value[%d], "
            "player[%s]",
            NameText(name), player.experienceAfter, playerName.c_str());
        return false;
    }
    dbTracef("StatLogging::ReportCustomGameResult - set stat[%s], value[%d], player[%s]",
             NameText(name), player.experienceAfter, playerName.c_str());
    // Kept apart from pendingRequests so that the store answer is merely traced on failure and
    // does not touch pvpStatVersion.
    reportRequests.push_back(CommitStats());
    return true;
}

bool StatLogging::CheckIfPVPStatsResetRequired()
{
    if (pvpStatVersion == kVersionUnread)
    {
        dbTracef("StatLogging::CheckIfPVPStatsResetRequired - failed. verson is invalid");
        return false;
    }
    const uint32_t target = GetTargetVersion();
    // Both sides are widened because one is signed and the other unsigned; compared directly, a
    // negative version would turn into a huge number and look newer than the target.
    if (static_cast<int64_t>(pvpStatVersion) >= static_cast<int64_t>(target))
    {
        return false;
    }
    dbTracef("StatLogging::CheckIfPVPStatsResetRequired - start reset. cur:[%d], target[%d]",
             pvpStatVersion, static_cast<int32_t>(target));
    const std::vector<uint8_t> races = RaceIds();
    // Every ranked statistic of a size but the experience, which survives resets: those of
    // the size, then those of each race.
    const auto reset = [](int32_t size, int32_t stat, uint8_t raceId)
    {
        StatName name{};
        // These are the two float entries of kPlayerFields. The service has separate calls for the
        // types, so another float statistic must be added here as well as in that table.
        const bool isFloat = stat == kPvpEloReliability || stat == kPvpPendingEloRatingChanges;
        if (BuildPvpStatName(size, stat, raceId, name) &&
            (isFloat ? WriteStat(name, 0.0f) : WriteStat(name, int32_t{0})))
        {
            return true;
        }
        dbTracef("\tfailed to reset stat[%s]", NameText(name));
        return false;
    };
    for (int32_t size = 0; size < kGameSizeCount; ++size)
    {
        for (int32_t stat = 0; stat < kPvpExperience; ++stat)
        {
            // The statistics before the experience have no race in their names, so kNoRaceId
            // serves as a filler.
            if (!reset(size, stat, kNoRaceId))
            {
                return false;
            }
        }
        for (const uint8_t raceId : races)
        {
            for (int32_t stat = kPvpRaceWins; stat < kPvpStatCount; ++stat)
            {
                if (!reset(size, stat, raceId))
                {
                    return false;
                }
            }
        }
    }
    StatName name{};
    CopyStatName("PVP_Stat_Version", name);
    // The version is written after the zeros. If one of them fails, the method has already
    // returned, PVP_Stat_Version still holds the old number, and the next sign-in pass starts the
    // reset again.
    if (!WriteStat(name, static_cast<int32_t>(target)))
    {
        dbTracef("\tfailed to reset upcate version[%s], [%d]", NameText(name),
                 static_cast<int32_t>(target));
        return false;
    }
    return true;
}

bool StatLogging::UpdateRestPoints(uint64_t userId)
{
    Net::AccountInterface* account = GetAccount();
    const uint32_t now = account != nullptr ? account->GetServerTime() : 0;
    if (now == 0)
    {
        dbTracef("StatLogging::UpdateRestPoints -- failed to get server time.");
        return false;
    }
    const uint32_t start = m_content != nullptr ? m_content->GetPVPRestBonusStartDate() : 0;
    if (start == 0)
    {
        dbTracef("StatLogging::UpdateRestPoints -- failed to get start date.");
        return false;
    }
    // Rest points belong to a game size and their names hold no race. An id is needed because
    // GetPVPPlayerStats also reads the race fields and fails without them.
    const uint8_t raceId = FactionRaceIds::Get(FactionRaceIds::kOrdovars);
    bool updated = false;
    for (int32_t size = 0; size < kGameSizeCount; ++size)
    {
        PvpStatsRecord record;
        if (!GetPVPPlayerStats(userId, size, raceId, record))
        {
            continue;
        }
        // Times are the service's unsigned seconds.
        const uint32_t from = std::max(static_cast<uint32_t>(record.restPointsUpdateTime), start);
        // The times are unsigned, so without this test a start date in the future would make the
        // subtraction below wrap to a huge number of days.
        if (now < from)
        {
            dbTracef(
                "StatLogging::UpdateRestPoints -- ignored. curTime[%d] < updateTime[%d], "
                "pvpType[%d].",
                static_cast<int32_t>(now), static_cast<int32_t>(from), size);
            continue;
        }
        const uint32_t days = (now - from) / kSecondsPerDay;
        if (days == 0)
        {
            continue;
        }
        const int64_t sum = static_cast<int64_t>(record.restPoints) +
                            static_cast<int64_t>(kRestPointsPerDay) * days;
        const int32_t points = sum >= kMaxRestPoints ? kMaxRestPoints : static_cast<int32_t>(sum);
        // The time advances by whole days instead of jumping to now, so the started day is not
        // lost. With from 1000000 and now 1200000, the 200000 seconds hold 2 days: 24 points are
        // added and 1172800 is stored, leaving 27200 seconds towards the next day.
        const auto time = static_cast<int32_t>(from + static_cast<uint32_t>(kSecondsPerDay) * days);
        dbTracef("StatLogging::UpdateRestPoints -- pvpType[%d], restPoints[%d], updateTime[%d]",
                 size, points, time);
        const std::pair<int32_t, int32_t> writes[] = {{kPvpRestPoints, points},
                                                      {kPvpRestPointsUpdateTime, time}};
        for (const auto& [stat, value] : writes)
        {
            StatName name{};
            if (!BuildPvpStatName(size, stat, raceId, name) || !WriteStat(name, value))
            {
                dbTracef("StatLogging::UpdateRestPoints -- failed to update stat[%s]. value[%d].",
                         NameText(name), value);
            }
        }
        updated = true;
    }
    return updated;
}
