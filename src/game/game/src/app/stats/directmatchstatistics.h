#pragma once

// The statistics the session's reader can ask of a match between program instances: such a
// match connects directly, never through an online service, so it is a local-network match
// and keeps no online statistics; the reader is done at once. Without a network session
// there is no match record to read.

#include "game/game/src/gameobj/network/statreader.h"

class DirectMatchStatistics final : public StatReader::Service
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
