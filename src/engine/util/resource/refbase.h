#pragma once

// A counted reference to a warehouse record. While any reference holds a record the
// warehouse keeps it (and its data) through flushes; copies share the count.

#include "engine/util/resource/namedresource.h"
#include "engine/util/resource/resource.h"

namespace Inv
{
class RefBase
{
public:
    RefBase() = default;
    explicit RefBase(Resource* resource);
    RefBase(const RefBase& other);
    RefBase(RefBase&& other) noexcept;
    RefBase& operator=(const RefBase& other);
    RefBase& operator=(RefBase&& other) noexcept;
    ~RefBase();

    // Holds resource instead (null releases).
    void SetResource(Resource* resource);
    void Release() { SetResource(nullptr); }

    Resource* GetResource() const { return m_resource; }
    // Holds a record that has not failed to load (its data may still be pending).
    bool IsValid() const;
    // The data; null without a record, while it is pending and when it failed.
    NamedResource* GetResourceData() const;
    // Holds a record whose data is the kind's default (the resource itself did not load).
    bool IsDefault() const;
    // Whether other references hold the same record.
    bool IsShared() const;
    const char* GetName() const;

    friend bool operator==(const RefBase& a, const RefBase& b)
    {
        return a.m_resource == b.m_resource;
    }

private:
    Resource* m_resource = nullptr;
};

// A reference that gives its data as the resource class T (null when it is of another class).
template <class T>
class Ref : public RefBase
{
public:
    using RefBase::RefBase;

    T* Get() const { return dynamic_cast<T*>(GetResourceData()); }
    T* operator->() const { return Get(); }
};
}  // namespace Inv
