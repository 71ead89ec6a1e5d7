#pragma once

// The multiplayer bag of the tuning blueprint ("multiplayer", group type 7, required).
//
//   multiplayer = { min_play_time_for_exp = 300, vp_ticker_option_index_PVP = 1,
//                   vp_ticker_option_index_FFA_SOLO = 0, vp_ticker_option_index_FFA_TEAM = 2 }

#include <cstdint>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"

namespace ModTuning
{
class MultiplayerInfo final : public PropertyBagTemplate<MultiplayerInfo, BGT_Tuning, true>
{
public:
    static const PropertyBagKey kKey;

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;

    int32_t minPlayTimeForExp = 0;
    int32_t vpTickerOptionIndexPVP = 0;
    int32_t vpTickerOptionIndexFFASolo = 0;
    int32_t vpTickerOptionIndexFFATeam = 0;
};
}  // namespace ModTuning
