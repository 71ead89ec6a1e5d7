#include "game/game/src/app/stats/matchstatsdigest.h"

#include <cinttypes>
#include <cstdio>
#include <iterator>
#include <string>

#include "engine/base/crc.h"
#include "engine/filesystem/bytestream.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "game/gamemod/contentmanagement/statlogging.h"

namespace
{
// The value of every player's entry (its derived scores recomputed), in the log's order,
// joined by "/".
template <typename ValueOf>
std::string Joined(const StatLoggingInternal& log, ValueOf valueOf)
{
    std::string text;
    for (const PlayerStatsEntry& player : log.players)
    {
        const PlayerStatsEntry* entry = log.FindPlayerEntry(player.playerId);
        text += (text.empty() ? "" : "/") + std::to_string(valueOf(*entry));
    }
    return text.empty() ? "none" : text;
}

// The log without what the end-of-match report adds to it: the players' final states (and
// the tallies made only to hold one), which only the station that reports sets.
StatLoggingInternal WithoutFinalStates(const StatLoggingInternal& log)
{
    StatLoggingInternal copy(log);
    for (auto tally = copy.tallies.begin(); tally != copy.tallies.end();)
    {
        tally->second.result = -1;
        const StatLogPlayerTally& t = tally->second;
        const bool empty = t.score == 0 && t.achievementValues == decltype(t.achievementValues){} &&
                           t.built == decltype(t.built){};
        tally = empty ? copy.tallies.erase(tally) : std::next(tally);
    }
    return copy;
}
}  // namespace

namespace MatchStatsDigest
{
std::string DescribePlayers(const StatLoggingInternal& log)
{
    return "squads produced " +
           Joined(log, [](const PlayerStatsEntry& e) { return e.squadsProduced; }) + ", kills " +
           Joined(log, [](const PlayerStatsEntry& e) { return e.kills; }) + ", total score " +
           Joined(log, [](const PlayerStatsEntry& e) { return e.totalScore; });
}

std::string Describe(const StatLoggingInternal& log)
{
    std::string savedForm;
    fs::RamStream stream;
    try
    {
        if (!stream.Open(4096))
        {
            throw fs::ByteStream::Exception("no memory stream");
        }
        {
            fs::Chunky writer(stream);
            WithoutFinalStates(log).Save(writer);
        }
        const size_t size = stream.GetBufferLength();
        char text[64];
        std::snprintf(text, sizeof(text), "saved form %zu bytes (crc 0x%08" PRIx32 ")", size,
                      CRC32Update(0, stream.GetBuffer(), size));
        savedForm = text;
    }
    catch (const fs::ByteStream::Exception& error)
    {
        // The line is for the run's end: a save that fails says so instead of ending the run.
        savedForm = std::string("saved form not written (") + error.what() + ")";
    }
    char records[96];
    std::snprintf(records, sizeof(records), ", %zu deaths, %zu productions, %d wargear drops, ",
                  log.deaths.size(), log.productions.size(), log.wargearDrops);
    return DescribePlayers(log) + records + savedForm;
}
}  // namespace MatchStatsDigest
