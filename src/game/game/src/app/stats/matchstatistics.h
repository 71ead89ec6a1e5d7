#pragma once

// The statistics the session's reader can ask of a match between program instances: the match
// record is the network manager's match description; no online statistics are kept for it yet,
// so the reader is done at once. Without a match there is no record to read.

#include "game/game/src/gameobj/network/statreader.h"

class MatchStatistics final : public StatReader::Service
{
public:
    bool GetMatchRecord(int32_t& matchType, bool& online) const override;
    uint64_t RequestUserStats(uint64_t userId) override;
    bool ReadRaceRating(uint64_t userId, uint8_t race, float& rating) override;
    bool ReadRankedStats(uint64_t userId, int32_t sizeIndex, uint8_t race,
                         StatReader::RankedStats& out) override;
    bool ReadSurvivalStats(uint64_t userId) override;
    uint64_t StoreLocalPendingResult(uint64_t userId, int32_t sizeIndex) override;
};
