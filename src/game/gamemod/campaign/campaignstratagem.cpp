/*
 * Converts stratagem owners between text and number, restores a stratagem's saved state and feeds
 * that state into a checksum. Both conversions share one name table indexed by owner value, and
 * both fall back to neutral for input outside it. The checksum covers the fields that ApplySaved
 * writes as well as the blueprint.
 */
#include "game/gamemod/campaign/campaignstratagem.h"

#include "engine/base/asciicase.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/util/crc/synccheck.h"

namespace
{
// Indexed by owner value, so the order must match the owner constants.
constexpr const char* kOwnerNames[] = {"self", "neutral", "enemy"};
}

int32_t ParseStratagemOwner(std::string_view name)
{
    for (int32_t owner = OWNER_SELF; owner <= OWNER_ENEMY; ++owner)
    {
        if (base::EqualsNoCase(name, kOwnerNames[owner]))
        {
            return owner;
        }
    }
    return OWNER_NEUTRAL;
}

const char* GetStratagemOwnerName(int32_t owner)
{
    return owner >= OWNER_SELF && owner <= OWNER_ENEMY ? kOwnerNames[owner]
                                                       : kOwnerNames[OWNER_NEUTRAL];
}

void CampaignStratagem::ApplySaved(int32_t owner, int32_t changeDate, bool threatened,
                                   int32_t defendCount)
{
    m_Owner = owner;
    m_LastOwnershipChangeDate = changeDate;
    m_Threatened = threatened;
    // Added to the present count, unlike the fields above, which are replaced: 2 with a saved 3
    // gives 5. Zero or negative counts change nothing.
    if (defendCount > 0)
    {
        m_DefendCount += defendCount;
    }
}

void CampaignStratagem::AddToChecksum(const CampaignStratagem& stratagem, CRCBlock& block)
{
    static const Dictionary::Key s_pbg = keyedCRCEntry::s_dictionary.GetKey("m_PBG");
    static const Dictionary::Key s_owner = keyedCRCEntry::s_dictionary.GetKey("m_Owner");
    static const Dictionary::Key s_threatened = keyedCRCEntry::s_dictionary.GetKey("m_Threatened");
    static const Dictionary::Key s_changeDate =
        keyedCRCEntry::s_dictionary.GetKey("m_LastOwnershipChangeDate");
    static const Dictionary::Key s_defendCount =
        keyedCRCEntry::s_dictionary.GetKey("m_DefendCount");
    const PropertyBagGroup* pbg = stratagem.m_PBG;
    // A missing blueprint still contributes, as the text NULL and ID 0.
    AddCRCComment(block, pbg != nullptr ? pbg->GetFilename().c_str() : "NULL");
    AddCRCValue(block, s_pbg, static_cast<uint32_t>(pbg != nullptr ? pbg->GetID() : 0));
    AddCRCValue(block, s_owner, stratagem.m_Owner);
    AddCRCValue(block, s_threatened, stratagem.m_Threatened);
    AddCRCValue(block, s_changeDate, stratagem.m_LastOwnershipChangeDate);
    AddCRCValue(block, s_defendCount, stratagem.m_DefendCount);
}
