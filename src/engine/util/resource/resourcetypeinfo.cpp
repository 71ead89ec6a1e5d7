/*
 * Supplies the fallback behaviour of a resource kind: names unchanged, no deferral, no default
 * resource and no reload. A kind must override only GetTypeId and LoadResource.
 */
#include "engine/util/resource/resourcetypeinfo.h"

#include "engine/util/resource/namedresource.h"

namespace Inv
{
std::string ResourceTypeInfo::TranslateName(const char* name) const
{
    return name ? std::string(name) : std::string();
}

bool ResourceTypeInfo::QueryTypeFlag() const
{
    return false;
}

bool ResourceTypeInfo::CanDeferLoading() const
{
    return false;
}

NamedResource* ResourceTypeInfo::GetDefaultResource(const char*)
{
    return nullptr;
}

void ResourceTypeInfo::DestroyResource(NamedResource* resource)
{
    // Requires data made with plain new; a kind that allocates otherwise has to override this.
    delete resource;
}

void ResourceTypeInfo::PrepareToLoad(const char*) {}

NamedResource* ResourceTypeInfo::ReloadResource(NamedResource*)
{
    return nullptr;
}

void ResourceTypeInfo::PostLoad(NamedResource*) {}

ResourceTypeInfo::~ResourceTypeInfo() = default;
}  // namespace Inv
