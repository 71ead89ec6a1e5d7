#pragma once

// The online match of a directly connected network game and the match description built
// from it. The host turns its scripted description and the players who joined into the
// online match it hands to every joiner; every machine then rebuilds its own description from
// that match (BuildGameInfoFromMatch), so all of them run the same scenario, slots and seed,
// each with its own slot as the local one.

#include <cstdint>
#include <string>
#include <vector>

#include "shared/network/session/directmatch.h"

class GameInfo;

// Host: slot 0 is the host, each open slot after it takes the next joiner in join order, the
// other slots are left out (the
// description keeps them empty). A player's race is the mod's race of that name (the mod's
// first race for an unknown or empty one) with its first hero; its team is the one it asked
// for, else the host is on team 0 and the joiners alternate from team 1. False, with `error`,
// without a mod setup, for more players than open slots or a team outside 0 and 1.
bool BuildOnlineMatch(const GameInfo& hostInfo, const Net::JoinedPlayer& host,
                      const std::vector<Net::JoinedPlayer>& joiners, Net::OnlineMatchRecord& out,
                      std::string& error);

// Every machine: rebuilds `gameInfo` from the network manager's match service with the
// seed of the match's start, keeping what the set-up script chose for this machine (recording, the
// replay's name, the sync-check level). False, `gameInfo` unchanged, when the match does not
// make a valid description.
bool ApplyOnlineMatch(GameInfo& gameInfo, uint32_t randomSeed, int32_t finalCall);
