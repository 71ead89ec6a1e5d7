#pragma once

// Blueprint reads kept for an entity that asks them every step: read through the blueprint
// access, and read again only when the blueprint, the blueprint access installed, the
// blueprint's content or whether its load is complete changed since the last read (a reload, a
// changed blueprint). Simulation thread.

#include <cstdint>

class BlueprintAccess;
class PropertyBagGroup;

// What the last read was made for.
class BlueprintReadStamp
{
public:
    // True when `blueprint`, the blueprint access installed, the blueprint's content or its
    // load being complete differ from the last call's (and at the first call); the stamp then
    // takes them.
    bool Renew(const PropertyBagGroup* blueprint) const;

private:
    mutable const PropertyBagGroup* m_blueprint = nullptr;
    mutable const BlueprintAccess* m_access = nullptr;
    mutable uint32_t m_content = 0;
    mutable bool m_complete = false;
    mutable bool m_read = false;
};

// One value of a bag, the bag and field fixed for the cache's life.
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
    BlueprintReadStamp m_stamp;
    mutable float m_value = 0.0f;
};
