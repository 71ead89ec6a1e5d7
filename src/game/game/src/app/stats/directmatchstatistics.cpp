#include "game/game/src/app/stats/directmatchstatistics.h"

#include "shared/network/session/networksession.h"

bool DirectMatchStatistics::GetMatchRecord(int32_t& matchType, bool& online) const
{
    Net::NetworkSession* network = Net::NetworkSession::Instance();
    Net::MatchInfo record;
    if (network == nullptr || !network->GetMatch().GetMatchInfo(record))
    {
        return false;
    }
    matchType = record.matchType;
    online = false;
    return true;
}

// No online statistics exist to ask for or to read.
uint64_t DirectMatchStatistics::RequestUserStats(uint64_t /*userId*/)
{
    return StatReader::kNoRequest;
}

bool DirectMatchStatistics::ReadRaceRating(uint64_t /*userId*/, uint8_t /*race*/, float& /*rating*/)
{
    return false;
}

bool DirectMatchStatistics::ReadRankedStats(uint64_t /*userId*/, int32_t /*sizeIndex*/,
                                            uint8_t /*race*/, StatReader::RankedStats& /*out*/)
{
    return false;
}

bool DirectMatchStatistics::ReadSurvivalStats(uint64_t /*userId*/)
{
    return false;
}

uint64_t DirectMatchStatistics::StoreLocalPendingResult(uint64_t /*userId*/, int32_t /*sizeIndex*/)
{
    return StatReader::kNoRequest;
}
