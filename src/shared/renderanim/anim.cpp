/*
 * Draws animation storage from the static pool and supplies base defaults for memory reporting and
 * instance creation.
 */
#include "shared/renderanim/anim.h"

#include <new>

#include "shared/renderanim/animpools.h"

namespace ra
{
void* Anim::operator new(size_t size)
{
    void* storage = AllocateFromAnimStatic(size);
    if (storage == nullptr)
    {
        // This operator isn't noexcept, so a null return would be constructed on.
        throw std::bad_alloc();
    }
    return storage;
}

void Anim::operator delete(void* storage) noexcept
{
    FreeToAnimStatic(storage);
}

void Anim::GetMemoryUsage(AnimMemoryUsage& out) const
{
    out.name = GetName();
    out.byteCount = sizeof(Anim);
}

AnimInstance* Anim::CreateInstance(const dca::Data* owner) const
{
    (void)owner;
    return nullptr;
}
}  // namespace ra
