#include "game/gamemod/simulation/propertybags/blueprintvaluecache.h"

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "game/gamemod/simulation/propertybags/blueprintaccess.h"

float BlueprintValueCache::Get(const PropertyBagGroup* blueprint) const
{
    const BlueprintAccess* access = &BlueprintAccess::Instance();
    const uint32_t content = blueprint != nullptr ? blueprint->GetContentChecksum() : 0;
    if (blueprint != m_blueprint || access != m_access || content != m_content)
    {
        m_value = access->GetValue(blueprint, m_bag, m_field, m_fallback);
        m_blueprint = blueprint;
        m_access = access;
        m_content = content;
    }
    return m_value;
}
