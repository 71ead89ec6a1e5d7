#pragma once

// The match statistics in one line, as a run prints them at its end: what each player did,
// the records, and a checksum of the statistics' saved form. The statistics count alike on
// every station, in a replay's playback and in a run resumed from a saved game, so the same
// frame of one match gives the same line in each; the players' final states, which only the
// reporting station's end-of-match report sets, are left out.

#include <string>

class StatLoggingInternal;

namespace MatchStatsDigest
{
// "squads produced 3/2, kills 6/0, total score 412/166": the players' entries in the log's
// order.
std::string DescribePlayers(const StatLoggingInternal& log);
// DescribePlayers, then the counts of the records and the CRC-32 of the saved form:
// "..., 8 deaths, 2 productions, 0 wargear drops, saved form 412 bytes (crc 0x1234abcd)".
std::string Describe(const StatLoggingInternal& log);
}  // namespace MatchStatsDigest
