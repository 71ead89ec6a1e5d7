#pragma once

// The type descriptor of one kind of warehouse resource (render models, textures, effects...).
// One static instance per kind; the warehouse asks it to load, replace and destroy resources
// of its kind. Operations in the order the kinds implement them.

#include <cstdint>
#include <string>

namespace Inv
{
class NamedResource;

class ResourceTypeInfo
{
public:
    virtual uint32_t GetTypeId() const = 0;
    // The warehouse name of a requested name; the base keeps it as it is.
    virtual std::string TranslateName(const char* name) const;
    virtual bool QueryTypeFlag() const;
    // Whether a deferred request may leave the load to Inventory::LoadResources.
    virtual bool CanDeferLoading() const;
    // Stands in for a resource that fails to load; null when the kind has none.
    virtual NamedResource* GetDefaultResource(const char* name);
    virtual void DestroyResource(NamedResource* resource);  // the base deletes it
    // Called when a load is deferred (to queue the file for background reading).
    virtual void PrepareToLoad(const char* name);
    // A new resource (owned by the warehouse from then on), or null when it cannot load.
    virtual NamedResource* LoadResource(const char* name) = 0;
    virtual NamedResource* ReloadResource(NamedResource* resource);
    // Called after every load.
    virtual void PostLoad(NamedResource* resource);
    virtual ~ResourceTypeInfo();
};
}  // namespace Inv
