#pragma once

// One blueprint value kept for an entity that asks it every step: read through the blueprint
// access, and read again only when the blueprint, the blueprint access installed or the
// blueprint's content changed since the last read (a reload, a changed blueprint). The bag
// and field are fixed for the cache's life. Simulation thread.

#include <cstdint>

class BlueprintAccess;
class PropertyBagGroup;

class BlueprintValueCache
{
public:
    // `bag` and `field` must outlive the cache (string literals).
    BlueprintValueCache(const char* bag, const char* field, float fallback)
        : m_bag(bag), m_field(field), m_fallback(fallback)
    {
    }

    // BlueprintAccess::GetValue(blueprint, bag, field, fallback), as last read when nothing
    // changed.
    float Get(const PropertyBagGroup* blueprint) const;

private:
    const char* m_bag;
    const char* m_field;
    float m_fallback;
    // What was read, and for which blueprint, blueprint access and content.
    mutable const PropertyBagGroup* m_blueprint = nullptr;
    mutable const BlueprintAccess* m_access = nullptr;
    mutable uint32_t m_content = 0;
    mutable float m_value = 0.0f;
};
