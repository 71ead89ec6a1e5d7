#pragma once

// The online match of a network game and the match description built from it. The host turns
// its scripted description and the players who joined into the online match (the description
// every machine holds); every machine then rebuilds its own description from that match
// (BuildGameInfoFromMatch), so all of them run the same scenario, slots and seed, each with its
// own slot as the local one.

#include <cstdint>
#include <string>
#include <vector>

#include "shared/network/internal/interfaces/matchinfo.h"

class GameInfo;

// A player who joined, as the host sees it.
struct JoinedPlayer
{
    uint64_t stationID = 0;
    std::u16string name;
    std::u16string raceName;
    int32_t team = -1;  // -1: the host chooses
};

// The online match and the seed of its random stream.
struct OnlineMatchRecord
{
    uint32_t randomSeed = 0;
    Net::MatchInfo info;  // map name, options, slots; the stations are the session's
};

// Host: slot 0 is the host, each open slot after it takes the next joiner in join order, the
// other slots are left out (the description keeps them empty). A player's race is the mod's
// race of that name (the mod's first race for an unknown or empty one) with its first hero; its
// team is the one it asked for, else the host is on team 0 and the joiners alternate from team
// 1. False, with `error`, without a mod setup, for more players than open slots or a team
// outside 0 and 1.
bool BuildOnlineMatch(const GameInfo& hostInfo, const JoinedPlayer& host,
                      const std::vector<JoinedPlayer>& joiners, OnlineMatchRecord& out,
                      std::string& error);

// Every machine: rebuilds `gameInfo` from the network manager's match with the seed of the
// match's start, keeping what the set-up script chose for this machine (recording, the replay's
// name, the sync-check level). False, `gameInfo` unchanged, when the match does not
// make a valid description.
bool ApplyOnlineMatch(GameInfo& gameInfo, uint32_t randomSeed, int32_t finalCall);
