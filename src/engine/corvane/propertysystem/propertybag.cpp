/*
 * Gives bags their default hooks and their pool storage; derived bags inherit the allocation
 * operators, so creating one through MakeBag draws on the bag pool too.
 */
#include "engine/corvane/propertysystem/propertybag.h"

#include "engine/debug/fatal.h"

PropertyBag::~PropertyBag() = default;

void PropertyBag::PostLoadValidate(const PropertyBagGroup&) {}

void PropertyBag::CollectDependencies(IPBGDependencyCollector&) const {}

MemPool* PropertyBag::PropertyBagPool()
{
    static MemPool* const pool = MemPoolCreate("PropertyBags", kMemPoolGeneral, 0, true, 0);
    return pool;
}

MemPool* PropertyBag::PropertyBagVectorPool()
{
    static MemPool* const pool = MemPoolCreate("PropertyBagVectors", kMemPoolGeneral, 0, true, 0);
    return pool;
}

void* PropertyBag::operator new(size_t size)
{
    void* block = MemPoolAlloc(PropertyBagPool(), size);
    // A throwing operator new must not return null, so an exhausted pool is reported as bad_alloc.
    if (block == nullptr)
    {
        throw std::bad_alloc();
    }
    return block;
}

void PropertyBag::operator delete(void* block) noexcept
{
    MemPoolFree(PropertyBagPool(), block);
}
