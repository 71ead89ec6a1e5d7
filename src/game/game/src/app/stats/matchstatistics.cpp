/*
 * Answers the session's statistics reader: the match type comes from the network manager's current
 * match description, and the online requests are turned down at once with kNoRequest or false,
 * which leaves no request pending.
 */
#include "game/game/src/app/stats/matchstatistics.h"

#include "shared/network/internal/interfaces/matchinfo.h"
#include "shared/network/internal/interfaces/matchinterface.h"
#include "shared/network/internal/interfaces/networkmanager.h"

bool MatchStatistics::GetMatchRecord(int32_t& matchType, bool& online) const
{
    Net::NetworkManager* network = Net::NetworkManager::Get();
    Net::MatchInterface* match = network != nullptr ? network->GetMatchInterface() : nullptr;
    Net::MatchInfo record;
    // A missing manager, a missing match interface and a refused copy all end in false, with
    // matchType and online left as the caller had them.
    if (match == nullptr || !match->GetMatchInfo(record))
    {
        return false;
    }
    matchType = record.matchType;
    online = false;
    return true;
}

// No online statistics exist to ask for or to read.
uint64_t MatchStatistics::RequestUserStats(uint64_t /*userId*/)
{
    return StatReader::kNoRequest;
}

bool MatchStatistics::ReadRaceRating(uint64_t /*userId*/, uint8_t /*race*/, float& /*rating*/)
{
    return false;
}

bool MatchStatistics::ReadRankedStats(uint64_t /*userId*/, int32_t /*sizeIndex*/, uint8_t /*race*/,
                                      StatReader::RankedStats& /*out*/)
{
    return false;
}

bool MatchStatistics::ReadSurvivalStats(uint64_t /*userId*/)
{
    return false;
}

uint64_t MatchStatistics::StoreLocalPendingResult(uint64_t /*userId*/, int32_t /*sizeIndex*/)
{
    return StatReader::kNoRequest;
}
