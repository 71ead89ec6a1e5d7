/*
 * Turns a seed text, one statement a line, into a Seed. ParseSeed cuts the text into lines,
 * SplitWords cuts a line into words, and SeedParser::Statement picks a handler by the first word.
 * The handlers check their words completely before adding to the Seed, and they look up users and
 * clans among the statements already read, so declarations must come before uses. The first error
 * ends the parse with its line number, and the caller's Seed is replaced only when the whole text
 * was good.
 */
#include "services/afl2online/seedfile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

#include "kits/steam/protocol/calls.h"
#include "services/afl2online/namefolding.h"
#include "services/afl2online/statsreportreader.h"

namespace Afl2Online
{
namespace
{
using SteamKit::Protocol::kMaxCountryBytes;
using SteamKit::Protocol::kMaxNameBytes;
using SteamKit::Protocol::kMaxRegionBytes;

// Cuts a line into words; false with `error` on an unclosed quote or a bad escape.
bool SplitWords(std::string_view line, std::vector<std::string>& words, std::string& error)
{
    // `at` is the next byte to read; both kinds of word leave it just past their end.
    size_t at = 0;
    while (at < line.size())
    {
        const char c = line[at];
        if (c == ' ' || c == '\t' || c == '\r')
        {
            ++at;
            continue;
        }
        // A comment starts only where a word could start: in "a #b" the rest is dropped, while
        // "a#b" is one word.
        if (c == '#')
        {
            break;
        }
        std::string word;
        if (c != '"')
        {
            // A bare word runs to the next blank and takes backslashes as they are; escapes count
            // inside quotes only.
            while (at < line.size() && line[at] != ' ' && line[at] != '\t' && line[at] != '\r')
            {
                if (line[at] == '"')
                {
                    error = "a quote inside a word";
                    return false;
                }
                word += line[at++];
            }
            words.push_back(std::move(word));
            continue;
        }
        // A quoted word may hold blanks and "#", and may be empty: "" still adds a word, which the
        // handlers then judge. For example, "Bob \"B\" #1" becomes the single word Bob "B" #1.
        ++at;
        bool closed = false;
        while (at < line.size())
        {
            const char inner = line[at++];
            if (inner == '"')
            {
                closed = true;
                break;
            }
            if (inner == '\\')
            {
                // The end of the line is tested first, so that a backslash as the last byte does
                // not read past it.
                if (at == line.size() || (line[at] != '"' && line[at] != '\\'))
                {
                    error = "a backslash not before \" or \\";
                    return false;
                }
                word += line[at++];
                continue;
            }
            word += inner;
        }
        if (!closed)
        {
            error = "a quote not closed";
            return false;
        }
        // Without this, "a"b would silently become two words. A comment also needs a blank before
        // it here: "a"#b is refused.
        if (at < line.size() && line[at] != ' ' && line[at] != '\t' && line[at] != '\r')
        {
            error = "no space after a quoted word";
            return false;
        }
        words.push_back(std::move(word));
    }
    return true;
}

// Reads an unsigned decimal number that fills the whole word. "12x" fails because the parse stops
// before the end, "-1" and "+1" because no sign is taken, and a number past 64 bits because
// from_chars reports it out of range.
bool ParseNumber(const std::string& word, uint64_t& value)
{
    const char* end = word.data() + word.size();
    const auto [stop, problem] = std::from_chars(word.data(), end, value);
    return !word.empty() && problem == std::errc() && stop == end;
}

// A name of 1 to `limit` bytes of valid UTF-8 without control characters.
bool IsGoodText(const std::string& text, size_t limit)
{
    // FoldName is called for its verdict alone: it gives nothing for text it cannot fold. Handlers
    // rely on this when they dereference FoldName of a name that passed here.
    if (text.empty() || text.size() > limit || !FoldName(text))
    {
        return false;
    }
    for (const char c : text)
    {
        // The cast matters where char is signed: the bytes of a multi-byte UTF-8 character would
        // be negative there and count as control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
        {
            return false;
        }
    }
    return true;
}

// "key=value" options after the fixed words of a statement.
bool TakeOption(const std::string& word, const char* key, std::string& value)
{
    // With the key "region", the word "region=eu" gives "eu" and "region=" gives an empty value,
    // which is still a match; the caller has to refuse it. `value` stays untouched when the key
    // differs, so a caller can try another key next.
    const std::string prefix = std::string(key) + "=";
    if (word.compare(0, prefix.size(), prefix) != 0)
    {
        return false;
    }
    value = word.substr(prefix.size());
    return true;
}

std::vector<std::string> SplitList(const std::string& text)
{
    std::vector<std::string> items;
    size_t start = 0;
    // The loop also runs with `start` at the very end, so empty items are kept: "a," gives "a" and
    // "", and an empty text gives one empty item. Region relies on this to report a stray comma.
    while (start <= text.size())
    {
        const size_t comma = text.find(',', start);
        const size_t end = comma == std::string::npos ? text.size() : comma;
        items.push_back(text.substr(start, end - start));
        if (comma == std::string::npos)
        {
            break;
        }
        start = comma + 1;
    }
    return items;
}

// Holds the Seed being built and the keys seen so far. A handler that fails may already have
// recorded a key, as Clan does before it checks the members, so a parser is not to be used further
// after an error.
class SeedParser
{
public:
    bool Statement(const std::vector<std::string>& words, std::string& error);
    Seed& Result() { return m_seed; }

private:
    bool User(const std::vector<std::string>& words, std::string& error);
    bool Relation(SeedRelation relation, const std::vector<std::string>& words, std::string& error);
    bool Clan(const std::vector<std::string>& words, std::string& error);
    bool Rank(const std::vector<std::string>& words, std::string& error);
    bool Region(const std::vector<std::string>& words, std::string& error);
    bool Stat(const std::vector<std::string>& words, std::string& error);
    bool Achievement(const std::vector<std::string>& words, std::string& error);
    bool StatsLevel(const std::vector<std::string>& words, std::string& error);
    bool Moderator(const std::vector<std::string>& words, std::string& error);
    bool Score(const std::vector<std::string>& words, std::string& error);
    // Finds a user by folded name, so the spelling may differ from the declaration where folding
    // makes them equal. True also means that FoldName gives a value for `name`, which callers use
    // without testing again.
    bool KnownUser(const std::string& name, std::string& error) const
    {
        const std::optional<std::string> key = FoldName(name);
        if (!key || m_userKeys.count(*key) == 0)
        {
            error = "no user \"" + name + "\" declared before";
            return false;
        }
        return true;
    }

    // Users and moderators are told apart by folded names, but statistics and achievements by
    // their exact bytes.
    Seed m_seed;
    std::set<std::string> m_userKeys;
    std::set<uint32_t> m_clanIds;
    std::set<std::string> m_statNames;
    std::set<std::string> m_achievementNames;
    std::set<std::string> m_moderatorKeys;
    std::set<std::string> m_scoreKeys;  // board, newline, folded user name
    // Kept beside the value so that a second quota is refused even when it repeats the same
    // number.
    bool m_quotaSet = false;
};

// `words` must not be empty; ParseSeed passes over blank and comment lines for this reason.
bool SeedParser::Statement(const std::vector<std::string>& words, std::string& error)
{
    const std::string& verb = words[0];
    if (verb == "user")
    {
        return User(words, error);
    }
    if (verb == "friends" || verb == "request" || verb == "block")
    {
        const SeedRelation relation = verb == "friends"   ? SeedRelation::Friends
                                      : verb == "request" ? SeedRelation::Request
                                                          : SeedRelation::Block;
        return Relation(relation, words, error);
    }
    if (verb == "clan")
    {
        return Clan(words, error);
    }
    if (verb == "rank")
    {
        return Rank(words, error);
    }
    if (verb == "region")
    {
        return Region(words, error);
    }
    if (verb == "stat")
    {
        return Stat(words, error);
    }
    if (verb == "achievement")
    {
        return Achievement(words, error);
    }
    if (verb == "statslevel")
    {
        return StatsLevel(words, error);
    }
    if (verb == "moderator")
    {
        return Moderator(words, error);
    }
    if (verb == "score")
    {
        return Score(words, error);
    }
    if (verb == "quota")
    {
        uint64_t bytes = 0;
        // The size test comes first, as it guards the access to words[1]. The same order holds in
        // the other handlers.
        if (words.size() != 2 || !ParseNumber(words[1], bytes) || bytes == 0)
        {
            error = "quota takes one number of bytes above 0";
            return false;
        }
        if (m_quotaSet)
        {
            error = "a second quota";
            return false;
        }
        m_quotaSet = true;
        m_seed.quotaBytes = bytes;
        return true;
    }
    error = "unknown statement \"" + verb + "\"";
    return false;
}

bool SeedParser::User(const std::vector<std::string>& words, std::string& error)
{
    if (words.size() < 3)
    {
        error = "user takes a name and a persona name";
        return false;
    }
    // Region and country start empty, and an empty option is refused below, so empty in the result
    // means not given.
    SeedUser user{words[1], words[2], "", ""};
    // The space has to be looked for separately, since a quoted word can contain one and
    // IsGoodText allows it.
    if (!IsGoodText(user.name, kMaxNameBytes) || user.name.find(' ') != std::string::npos)
    {
        error = "a user name is 1 to 255 bytes of UTF-8 without spaces";
        return false;
    }
    if (!IsGoodText(user.personaName, kMaxNameBytes))
    {
        error = "a persona name is 1 to 255 bytes of UTF-8";
        return false;
    }
    // Options may come in either order; a repeated one replaces the value before it.
    for (size_t i = 3; i < words.size(); ++i)
    {
        if (TakeOption(words[i], "region", user.region))
        {
            if (!IsGoodText(user.region, kMaxRegionBytes))
            {
                error = "a region is 1 to 64 bytes";
                return false;
            }
            continue;
        }
        if (TakeOption(words[i], "country", user.country))
        {
            if (!IsGoodText(user.country, kMaxCountryBytes))
            {
                error = "a country is 1 to 8 bytes";
                return false;
            }
            continue;
        }
        error = "unknown user option \"" + words[i] + "\"";
        return false;
    }
    // IsGoodText has accepted the name, so folding it gives a value. The key is recorded after the
    // options are checked and before `user` is moved away.
    const std::string key = *FoldName(user.name);
    if (!m_userKeys.insert(key).second)
    {
        error = "user \"" + user.name + "\" declared twice";
        return false;
    }
    m_seed.users.push_back(std::move(user));
    return true;
}

bool SeedParser::Relation(SeedRelation relation, const std::vector<std::string>& words,
                          std::string& error)
{
    if (words.size() != 3)
    {
        error = words[0] + " takes two user names";
        return false;
    }
    if (!KnownUser(words[1], error) || !KnownUser(words[2], error))
    {
        return false;
    }
    // Compared folded, so two spellings of one user are caught as well. KnownUser has passed both
    // names, which makes the dereferences valid.
    if (*FoldName(words[1]) == *FoldName(words[2]))
    {
        error = words[0] + " names the same user twice";
        return false;
    }
    // The names are stored in the order and spelling of this line, which may differ from the
    // spelling in the user statement.
    m_seed.relationships.push_back({relation, words[1], words[2]});
    return true;
}

bool SeedParser::Clan(const std::vector<std::string>& words, std::string& error)
{
    uint64_t id = 0;
    // The id is read in 64 bits and then tested: 4294967296 is refused here, where a plain cast to
    // 32 bits would turn it into 0.
    if (words.size() < 4 || !ParseNumber(words[1], id) || id == 0 || id > UINT32_MAX)
    {
        error = "clan takes an id (1 to 4294967295), a name and a tag";
        return false;
    }
    if (!IsGoodText(words[2], kMaxNameBytes) || !IsGoodText(words[3], kMaxNameBytes))
    {
        error = "a clan name and tag are 1 to 255 bytes of UTF-8";
        return false;
    }
    if (!m_clanIds.insert(static_cast<uint32_t>(id)).second)
    {
        error = "clan " + words[1] + " declared twice";
        return false;
    }
    SeedClan clan{static_cast<uint32_t>(id), words[2], words[3], {}, {}};
    // Members are optional: four words declare a clan without any.
    for (size_t i = 4; i < words.size(); ++i)
    {
        if (!KnownUser(words[i], error))
        {
            return false;
        }
        clan.members.push_back(words[i]);
    }
    m_seed.clans.push_back(std::move(clan));
    return true;
}

bool SeedParser::Rank(const std::vector<std::string>& words, std::string& error)
{
    uint64_t id = 0;
    uint64_t rank = 0;
    if (words.size() != 4 || !ParseNumber(words[1], id) || !ParseNumber(words[3], rank) ||
        rank > UINT32_MAX)
    {
        error = "rank takes a clan id, a member's name and a rank (0 to 4294967295)";
        return false;
    }
    // The comparison is made in 64 bits, so an id such as 4294967297 matches no clan instead of
    // wrapping round to clan 1.
    const auto clan = std::find_if(m_seed.clans.begin(), m_seed.clans.end(),
                                   [id](const SeedClan& known) { return known.id == id; });
    if (clan == m_seed.clans.end())
    {
        error = "no clan " + words[1] + " declared before";
        return false;
    }
    if (!KnownUser(words[2], error))
    {
        return false;
    }
    const std::string key = *FoldName(words[2]);
    // Clan let in only names known to KnownUser, so folding a member's name gives a value.
    const auto sameUser = [&key](const std::string& name) { return *FoldName(name) == key; };
    if (std::none_of(clan->members.begin(), clan->members.end(), sameUser))
    {
        error = "\"" + words[2] + "\" is no member of clan " + words[1];
        return false;
    }
    // Ranks are kept by name as written, so a repeat has to be sought by folding again.
    if (std::any_of(clan->ranks.begin(), clan->ranks.end(),
                    [&](const auto& given) { return sameUser(given.first); }))
    {
        error = "the rank of \"" + words[2] + "\" in clan " + words[1] + " given twice";
        return false;
    }
    clan->ranks.emplace_back(words[2], static_cast<uint32_t>(rank));
    return true;
}

bool SeedParser::Region(const std::vector<std::string>& words, std::string& error)
{
    // Refusing "=" catches a forgotten name: "region close=eu" is an error and does not declare a
    // region called "close=eu".
    if (words.size() < 2 || !IsGoodText(words[1], kMaxRegionBytes) ||
        words[1].find('=') != std::string::npos)
    {
        error = "region takes a name of 1 to 64 bytes";
        return false;
    }
    if (m_seed.regions.count(words[1]) != 0)
    {
        error = "region \"" + words[1] + "\" declared twice";
        return false;
    }
    SeedRegion region;
    for (size_t i = 2; i < words.size(); ++i)
    {
        std::string list;
        // "far" is tried only when "close" did not match. Repeated options add to their list, so
        // "close=a close=b" is the same as "close=a,b".
        const bool close = TakeOption(words[i], "close", list);
        if (!close && !TakeOption(words[i], "far", list))
        {
            error = "unknown region option \"" + words[i] + "\"";
            return false;
        }
        // Only the form of these names is checked, so a list may mention a region that is declared
        // further down or not at all.
        for (const std::string& name : SplitList(list))
        {
            if (!IsGoodText(name, kMaxRegionBytes))
            {
                error = "an empty or bad region name in \"" + words[i] + "\"";
                return false;
            }
            (close ? region.close : region.far).push_back(name);
        }
    }
    m_seed.regions.emplace(words[1], std::move(region));
    return true;
}
// Reads one statistic. The type is settled before the default, because it decides how the default
// is parsed and whether one may be given.
bool SeedParser::Stat(const std::vector<std::string>& words, std::string& error)
{
    using SteamKit::Protocol::kMaxStatNameBytes;
    if (words.size() < 3 || words.size() > 4)
    {
        error = "stat takes a name, a type (int, float or avgrate) and an optional default";
        return false;
    }
    SeedStat stat{words[1], SeedStatType::Int, 0, 0.0f};
    if (!IsGoodText(stat.name, kMaxStatNameBytes) || stat.name.find(' ') != std::string::npos)
    {
        error = "a statistic name is 1 to 128 bytes of UTF-8 without spaces";
        return false;
    }
    if (words[2] == "int")
    {
        stat.type = SeedStatType::Int;
    }
    else if (words[2] == "float")
    {
        stat.type = SeedStatType::Float;
    }
    else if (words[2] == "avgrate")
    {
        stat.type = SeedStatType::AverageRate;
    }
    else
    {
        error = "unknown statistic type \"" + words[2] + "\"";
        return false;
    }
    if (words.size() == 4)
    {
        std::string value;
        bool read = TakeOption(words[3], "default", value) && !value.empty() &&
                    stat.type != SeedStatType::AverageRate;
        // Taken after TakeOption has filled `value`; an earlier pointer could refer to a buffer
        // the string no longer uses.
        const char* end = value.data() + value.size();
        if (read && stat.type == SeedStatType::Int)
        {
            // An integer must use up the whole text: "default=1.5" stops at the dot and is
            // refused.
            const auto [stop, problem] = std::from_chars(value.data(), end, stat.defaultInt);
            read = problem == std::errc() && stop == end;
        }
        else if (read)
        {
            // from_chars also accepts "inf" and "nan", which the isfinite test turns away.
            const auto [stop, problem] = std::from_chars(value.data(), end, stat.defaultFloat);
            read = problem == std::errc() && stop == end && std::isfinite(stat.defaultFloat);
        }
        if (!read)
        {
            error = "a statistic's default is default=NUMBER of its type (none for avgrate)";
            return false;
        }
    }
    // Tested before the statistic is added, so exactly kMaxStats of them fit.
    if (m_seed.stats.size() >= SteamKit::Protocol::kMaxStats)
    {
        error = "more than 512 statistics";
        return false;
    }
    if (!m_statNames.insert(stat.name).second)
    {
        error = "statistic \"" + stat.name + "\" declared twice";
        return false;
    }
    m_seed.stats.push_back(std::move(stat));
    return true;
}

bool SeedParser::Achievement(const std::vector<std::string>& words, std::string& error)
{
    using namespace SteamKit::Protocol;
    if (words.size() != 4)
    {
        error = "achievement takes a name, a display name and a description";
        return false;
    }
    SeedAchievement achievement{words[1], words[2], words[3]};
    if (!IsGoodText(achievement.name, kMaxStatNameBytes) ||
        achievement.name.find(' ') != std::string::npos)
    {
        error = "an achievement name is 1 to 128 bytes of UTF-8 without spaces";
        return false;
    }
    // Unlike the name, these two may contain spaces. Neither may be empty, so a description given
    // as "" is an error.
    if (!IsGoodText(achievement.displayName, kMaxAchievementNameBytes) ||
        !IsGoodText(achievement.description, kMaxAchievementDescriptionBytes))
    {
        error = "an achievement's display name is 1 to 128 bytes, its description 1 to 256";
        return false;
    }
    if (m_seed.achievements.size() >= kMaxAchievements)
    {
        error = "more than 256 achievements";
        return false;
    }
    if (!m_achievementNames.insert(achievement.name).second)
    {
        error = "achievement \"" + achievement.name + "\" declared twice";
        return false;
    }
    m_seed.achievements.push_back(std::move(achievement));
    return true;
}

bool SeedParser::StatsLevel(const std::vector<std::string>& words, std::string& error)
{
    uint64_t level = 0;
    // A product name as long as the HTTP side takes in its queries.
    if (words.size() != 3 || !IsGoodText(words[1], kMaxReportNameBytes) ||
        !ParseNumber(words[2], level) || level > UINT32_MAX)
    {
        error = "statslevel takes a product name of 1 to 128 bytes and a level (0 to 4294967295)";
        return false;
    }
    // emplace keeps the level given first and reports the repeat. Names are compared byte for
    // byte, as ReportServer does when it looks a level up; it answers 0 for a name not listed, so
    // a level of 0 looks the same to a client.
    if (!m_seed.statsLevels.emplace(words[1], static_cast<uint32_t>(level)).second)
    {
        error = "statslevel of \"" + words[1] + "\" given twice";
        return false;
    }
    return true;
}

bool SeedParser::Score(const std::vector<std::string>& words, std::string& error)
{
    // The signed 32-bit counterpart of ParseNumber: "-5" is accepted, and 2147483648 is refused as
    // out of range.
    const auto number = [](const std::string& word, int32_t& value)
    {
        const char* end = word.data() + word.size();
        const auto [stop, problem] = std::from_chars(word.data(), end, value);
        return !word.empty() && problem == std::errc() && stop == end;
    };
    SeedScore entry;
    // The upper bound counts the four fixed words, verb included, plus the details. It is tested
    // before words[1] and words[3] are read.
    if (words.size() < 4 || words.size() > 4 + SteamKit::Protocol::kMaxLeaderboardDetails ||
        !IsGoodText(words[1], SteamKit::Protocol::kMaxLeaderboardNameBytes) ||
        !number(words[3], entry.score))
    {
        error =
            "score takes a board name of 1 to 128 bytes, a user name, a score and up to 64 "
            "details (32-bit numbers)";
        return false;
    }
    if (!KnownUser(words[2], error))
    {
        return false;
    }
    // Details are optional and keep the order of the line.
    for (size_t i = 4; i < words.size(); ++i)
    {
        int32_t detail = 0;
        if (!number(words[i], detail))
        {
            error = "a score's detail \"" + words[i] + "\" is no 32-bit number";
            return false;
        }
        entry.details.push_back(detail);
    }
    // The newline keeps the two parts apart: without it, board "ab" with user "c" and board "a"
    // with user "bc" would share a key. Neither part can contain one, since IsGoodText refuses
    // control characters. The board counts by its exact bytes, the user by the folded name.
    if (!m_scoreKeys.insert(words[1] + '\n' + *FoldName(words[2])).second)
    {
        error = "a second score of \"" + words[2] + "\" on \"" + words[1] + "\"";
        return false;
    }
    entry.board = words[1];
    entry.user = words[2];
    m_seed.scores.push_back(std::move(entry));
    return true;
}

bool SeedParser::Moderator(const std::vector<std::string>& words, std::string& error)
{
    if (words.size() != 2)
    {
        error = "moderator takes one user name";
        return false;
    }
    if (!KnownUser(words[1], error))
    {
        return false;
    }
    // KnownUser has to come before this, as it makes the dereference valid.
    if (!m_moderatorKeys.insert(*FoldName(words[1])).second)
    {
        error = "moderator \"" + words[1] + "\" given twice";
        return false;
    }
    m_seed.moderators.push_back(words[1]);
    return true;
}
}  // namespace

bool ParseSeed(std::string_view text, Seed& seed, std::string& error)
{
    SeedParser parser;
    size_t lineNumber = 0;
    size_t start = 0;
    // A newline at the very end starts no further line, and an empty text gives a Seed without any
    // statements applied.
    while (start < text.size())
    {
        const size_t end = text.find('\n', start);
        // The newline is left out of the line; a carriage return before it stays and is a blank to
        // SplitWords outside quotes.
        const std::string_view line = text.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        start = end == std::string_view::npos ? text.size() : end + 1;
        ++lineNumber;
        std::vector<std::string> words;
        std::string problem;
        // The order matters: Statement runs only when the line was split without error and has at
        // least one word.
        if (!SplitWords(line, words, problem) ||
            (!words.empty() && !parser.Statement(words, problem)))
        {
            error = "line " + std::to_string(lineNumber) + ": " + problem;
            return false;
        }
    }
    // The first write to the caller's Seed; after an error it still holds what it held before.
    seed = std::move(parser.Result());
    return true;
}
}  // namespace Afl2Online
