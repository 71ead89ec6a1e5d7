/*
 * Rereads a blueprint value only when the blueprint, the installed access, the content checksum or
 * the load state differs from the last read.
 */
#include "game/gamemod/simulation/propertybags/blueprintvaluecache.h"

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"

bool BlueprintReadStamp::Renew(const PropertyBagGroup* blueprint) const
{
    const BlueprintAccess* access = &BlueprintAccess::Instance();
    const uint32_t content = blueprint != nullptr ? blueprint->GetContentChecksum() : 0;
    // Part of the stamp, so a value read while the blueprint was still loading is read again once
    // loading completes.
    const bool complete = blueprint != nullptr && blueprint->IsLoadComplete();
    if (m_read && blueprint == m_blueprint && access == m_access && content == m_content &&
        complete == m_complete)
    {
        return false;
    }
    m_read = true;
    m_blueprint = blueprint;
    m_access = access;
    m_content = content;
    m_complete = complete;
    return true;
}

float BlueprintValueCache::Get(const PropertyBagGroup* blueprint) const
{
    // There is one stamp for one value, so alternating between two blueprints rereads on every
    // call.
    if (m_stamp.Renew(blueprint))
    {
        m_value = BlueprintAccess::Instance().GetValue(blueprint, m_bag, m_field, m_fallback);
    }
    return m_value;
}
