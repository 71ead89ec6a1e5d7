/*
 * Reads the four whole-number multiplayer settings of the tuning blueprint from the bag's table,
 * each falling back to 0 when its key is absent; the option indices are stored without a check
 * against any option list.
 */
#include "game/gamemod/simulation/propertybags/multiplayerinfo.h"

#include "engine/util/attrib/propreaders.h"

const PropertyBagKey ModTuning::MultiplayerInfo::kKey{"multiplayer"};

void ModTuning::MultiplayerInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    prop::GetIntWithDefault(attributes, "min_play_time_for_exp", 0, minPlayTimeForExp);
    prop::GetIntWithDefault(attributes, "vp_ticker_option_index_PVP", 0, vpTickerOptionIndexPVP);
    prop::GetIntWithDefault(attributes, "vp_ticker_option_index_FFA_SOLO", 0,
                            vpTickerOptionIndexFFASolo);
    prop::GetIntWithDefault(attributes, "vp_ticker_option_index_FFA_TEAM", 0,
                            vpTickerOptionIndexFFATeam);
}
