#pragma once

// The base of every blueprint bag: one typed record that a blueprint group (one blueprint
// file) holds per bag kind it uses. A bag kind is a class derived through PropertyBagTemplate
// with its group type, its required flag and its key record; the database builds a bag with the
// kind's factory, which constructs it and calls Load on the bag's table, and after every group
// is loaded calls PostLoadValidate. Bags are read-only once loading is complete and belong to
// their group.
//
// Bags come from the memory pool "PropertyBags"; vectors inside bags (PropertyBagVector) from
// the pool "PropertyBagVectors".

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "engine/memory/mempool.h"

class AttributesInterface;
class IPBGDependencyCollector;
class PropertyBagGroup;

// The key record of one bag kind. A group lists its bags by the record's address, so two kinds
// with the same key text (the tuning bag "wargear" and the wargear blueprint's "wargear") are
// two kinds.
struct PropertyBagKey
{
    const char* text = nullptr;
    // A kind whose reader comes later: it keeps nothing yet, and attribtool reports the keys of
    // its tables as read later, not as unused.
    bool readLater = false;
};

class PropertyBag
{
public:
    PropertyBag() = default;
    PropertyBag(const PropertyBag&) = delete;
    PropertyBag& operator=(const PropertyBag&) = delete;
    virtual ~PropertyBag();

    // What kind of bag this is
    virtual const PropertyBagKey& GetTypeKey() const = 0;
    const char* GetBagName() const { return GetTypeKey().text; }
    virtual bool IsRequired() const = 0;
    virtual bool GetTemplateFlag() const = 0;
    virtual int32_t GetGroupType() const = 0;

    // Reading: Load once, from the bag's table, right after construction; PostLoadValidate
    // once every group is loaded (cross-blueprint checks belong there); CollectDependencies
    // hands every group the bag refers to to the collector. The last two do nothing here.
    virtual void Load(AttributesInterface& attributes, const PropertyBagGroup& group) = 0;
    virtual void PostLoadValidate(const PropertyBagGroup& group);
    virtual void CollectDependencies(IPBGDependencyCollector& collector) const;

    // The pools bags and their vectors are allocated in (created on first use).
    static MemPool* PropertyBagPool();
    static MemPool* PropertyBagVectorPool();
    static void* operator new(size_t size);
    static void operator delete(void* block) noexcept;
};

// The allocator of vectors inside bags: storage from PropertyBag::PropertyBagVectorPool.
template <class T>
class PropertyBagAllocator
{
public:
    using value_type = T;

    PropertyBagAllocator() = default;
    template <class U>
    PropertyBagAllocator(const PropertyBagAllocator<U>&)  // NOLINT: allocators rebind implicitly
    {
    }

    T* allocate(size_t count)
    {
        if (count > SIZE_MAX / sizeof(T))
        {
            throw std::bad_array_new_length();
        }
        void* block = MemPoolAlloc(PropertyBag::PropertyBagVectorPool(), count * sizeof(T));
        if (block == nullptr)
        {
            throw std::bad_alloc();
        }
        return static_cast<T*>(block);
    }
    void deallocate(T* block, size_t) { MemPoolFree(PropertyBag::PropertyBagVectorPool(), block); }

    friend bool operator==(const PropertyBagAllocator&, const PropertyBagAllocator&)
    {
        return true;
    }
};

template <class T>
using PropertyBagVector = std::vector<T, PropertyBagAllocator<T>>;

// The base a bag kind derives from: Derived::kKey is its key record.
template <class Derived, int32_t GroupType, bool Required, bool TemplateFlag = false>
class PropertyBagTemplate : public PropertyBag
{
public:
    static constexpr int32_t kGroupType = GroupType;
    static constexpr bool kRequired = Required;
    static constexpr bool kTemplateFlag = TemplateFlag;

    const PropertyBagKey& GetTypeKey() const override { return Derived::kKey; }
    bool IsRequired() const override { return Required; }
    bool GetTemplateFlag() const override { return TemplateFlag; }
    int32_t GetGroupType() const override { return GroupType; }
};
