#pragma once

// A stratagem: a capturable strategic site of a campaign location, named by a blueprint, with
// its owner and the counters the campaign keeps about it. A value record held in its
// location's list in definition order.

#include <cstdint>
#include <string_view>

class CRCBlock;
class PropertyBagGroup;

enum StratagemOwner : int32_t
{
    OWNER_SELF = 0,
    OWNER_NEUTRAL = 1,
    OWNER_ENEMY = 2,
};

// "self", "neutral", "enemy" (any letter case) give 0, 1, 2; any other text is OWNER_NEUTRAL.
int32_t ParseStratagemOwner(std::string_view name);
// The owner's name as saved ("self", "neutral", "enemy"); "neutral" for any other number.
const char* GetStratagemOwnerName(int32_t owner);

struct CampaignStratagem
{
    int32_t m_Owner = OWNER_NEUTRAL;
    int32_t m_LastOwnershipChangeDate = 0;    // campaign day of the last change of owner
    const PropertyBagGroup* m_PBG = nullptr;  // none when the "ebp" name did not resolve
    bool m_Threatened = false;
    int32_t m_DefendCount = 0;

    // Applies a saved state (profile or saved game): owner, change day and threatened flag are
    // taken, a positive saved defend count is added.
    void ApplySaved(int32_t owner, int32_t changeDate, bool threatened, int32_t defendCount);

    static void AddToChecksum(const CampaignStratagem& stratagem, CRCBlock& block);
};
