/*
 * Delegates to the shared ASCII case-insensitive comparison, giving campaign names one equality
 * rule.
 */
#include "game/gamemod/campaign/campaigntext.h"

#include "engine/base/asciicase.h"

bool CampaignNameEquals(std::string_view a, std::string_view b)
{
    return base::EqualsNoCase(a, b);
}
