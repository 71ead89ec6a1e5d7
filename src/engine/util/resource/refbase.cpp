/*
 * Keeps a record's count equal to the references holding it, with SetResource as the place where
 * counts change. A count that falls to zero destroys nothing here; the record waits for a
 * warehouse flush.
 */
#include "engine/util/resource/refbase.h"

namespace Inv
{
RefBase::RefBase(Resource* resource)
{
    SetResource(resource);
}

RefBase::RefBase(const RefBase& other)
{
    SetResource(other.m_resource);
}

RefBase::RefBase(RefBase&& other) noexcept : m_resource(other.m_resource)
{
    // The count moves over with the pointer, so it is neither raised nor lowered.
    other.m_resource = nullptr;
}

RefBase& RefBase::operator=(const RefBase& other)
{
    SetResource(other.m_resource);
    return *this;
}

RefBase& RefBase::operator=(RefBase&& other) noexcept
{
    // Without this check a self-move would release the record and end up empty.
    if (this != &other)
    {
        SetResource(nullptr);
        m_resource = other.m_resource;
        other.m_resource = nullptr;
    }
    return *this;
}

RefBase::~RefBase()
{
    SetResource(nullptr);
}

void RefBase::SetResource(Resource* resource)
{
    // Also makes self-assignment by copy harmless.
    if (resource == m_resource)
    {
        return;
    }
    if (resource != nullptr)
    {
        resource->m_refs.fetch_add(1);
    }
    if (m_resource != nullptr)
    {
        m_resource->m_refs.fetch_sub(1);
    }
    m_resource = resource;
}

bool RefBase::IsValid() const
{
    // A pending record is valid although GetResourceData still gives null.
    return m_resource != nullptr && m_resource->GetState() != Resource::State::kFailed;
}

NamedResource* RefBase::GetResourceData() const
{
    return m_resource ? m_resource->GetData() : nullptr;
}

bool RefBase::IsDefault() const
{
    return m_resource != nullptr && m_resource->IsDefault();
}

bool RefBase::IsShared() const
{
    return m_resource != nullptr && m_resource->GetRefCount() > 1;
}

const char* RefBase::GetName() const
{
    return m_resource ? m_resource->GetName() : "";
}
}  // namespace Inv
