#pragma once

// The seed file of the online service: the users, friendships, clans, regions and settings a
// service starts with (docs/formats/afl2online.md, "Seed file"). One statement a line; words
// are separated by spaces, a word in double quotes may hold spaces (\" and \\ inside), '#'
// starts a comment outside quotes:
//
//   quota BYTES                                   the remote storage of each user
//   region NAME [close=NAME,...] [far=NAME,...]   which regions a lobby search reaches
//   user NAME "PERSONA" [region=NAME] [country=CC]
//   friends NAME NAME                             friends both ways
//   request FROM TO                               FROM asked TO to be friends
//   block NAME NAME                               the first blocks the second
//   clan ID "CLAN NAME" TAG [MEMBER...]
//   rank CLAN NAME RANK                           a member's rank in a clan (0 when not given)
//   stat NAME int|float|avgrate [default=VALUE]  a statistic of the catalog
//   achievement NAME "DISPLAY NAME" "DESCRIPTION" an achievement of the catalog
//   statslevel PRODUCT LEVEL                      the statistics level a product is told
//   moderator NAME                                may post to the chat ban boards
//   score BOARD NAME SCORE [DETAIL...]            the user's entry on a leaderboard (made
//                                                 descending with numeric display if missing)
//
// Names of users are unique without regard to case; a statement names only users declared on
// an earlier line.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Afl2Online
{
inline constexpr uint64_t kDefaultQuotaBytes = uint64_t{100} * 1024 * 1024;

struct SeedUser
{
    std::string name;
    std::string personaName;
    std::string region;
    std::string country;
};

enum class SeedRelation
{
    Friends,
    Request,  // first asked the second
    Block,    // first blocks the second
};

struct SeedRelationship
{
    SeedRelation relation = SeedRelation::Friends;
    std::string first;
    std::string second;
};

struct SeedClan
{
    uint32_t id = 0;
    std::string name;
    std::string tag;
    std::vector<std::string> members;
    // Members' ranks (member name as the seed gives it, rank), in file order; one a member.
    std::vector<std::pair<std::string, uint32_t>> ranks;
};

struct SeedRegion
{
    std::vector<std::string> close;
    std::vector<std::string> far;
};

enum class SeedStatType
{
    Int,
    Float,
    AverageRate,
};

// A statistic every user has (its default until the user stores one).
struct SeedStat
{
    std::string name;
    SeedStatType type = SeedStatType::Int;
    int32_t defaultInt = 0;
    float defaultFloat = 0.0f;
};

struct SeedAchievement
{
    std::string name;  // the id the game uses
    std::string displayName;
    std::string description;
};

// A user's entry on a leaderboard the service starts with.
struct SeedScore
{
    std::string board;
    std::string user;
    int32_t score = 0;
    std::vector<int32_t> details;
};

struct Seed
{
    uint64_t quotaBytes = kDefaultQuotaBytes;
    std::vector<SeedUser> users;
    std::vector<SeedRelationship> relationships;
    std::vector<SeedClan> clans;
    std::map<std::string, SeedRegion> regions;
    std::vector<SeedStat> stats;  // the catalog, in file order; names unique
    std::vector<SeedAchievement> achievements;
    // By product name (such as "AFL2"); a product not named is told level 0.
    std::map<std::string, uint32_t> statsLevels;
    // Users (by name as the seed gives it) whose entries on the chat ban boards count; in file
    // order, each once.
    std::vector<std::string> moderators;
    // In file order; one entry a user on each board.
    std::vector<SeedScore> scores;
};

// Reads a whole seed file; false with `error` naming the line ("line 3: ...") on the first
// bad statement, `seed` then unchanged.
bool ParseSeed(std::string_view text, Seed& seed, std::string& error);
}  // namespace Afl2Online
