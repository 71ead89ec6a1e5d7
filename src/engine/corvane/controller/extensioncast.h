#pragma once

// ExtensionCast<T*>(p) answers exactly what dynamic_cast<T*>(p) answers, for the pointers that
// QI and QIState hand out. The extension and state lookups of one step cast many times to the
// same few classes, and every dynamic_cast walks the object's class tree and compares type names.
// This cast remembers, per class of object, where the wanted class lies inside it (or that it is
// not there), so the walk happens once per class of object and thread. A class of object has one
// layout, so the remembered offset serves every object of that class.

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <typeinfo>

template <class To, class From>
To ExtensionCast(From* from)
{
    static_assert(std::is_pointer_v<To>, "ExtensionCast converts pointers");
    static_assert(std::is_polymorphic_v<From>, "ExtensionCast needs a polymorphic source");
    if (from == nullptr)
    {
        return nullptr;
    }
    struct Entry
    {
        const std::type_info* type = nullptr;
        std::ptrdiff_t offset = 0;
        bool found = false;
    };
    constexpr size_t kEntries = 4;
    thread_local std::array<Entry, kEntries> cache{};
    thread_local size_t next = 0;
    const std::type_info* type = &typeid(*from);
    using Byte = std::conditional_t<std::is_const_v<From>, const char, char>;
    Byte* base = reinterpret_cast<Byte*>(from);
    for (const Entry& entry : cache)
    {
        if (entry.type == type)
        {
            return entry.found ? reinterpret_cast<To>(base + entry.offset) : nullptr;
        }
    }
    To result = dynamic_cast<To>(from);
    Entry& entry = cache[next];
    next = (next + 1) % kEntries;
    entry.type = type;
    entry.found = result != nullptr;
    entry.offset = result != nullptr
                       ? reinterpret_cast<const char*>(result) - reinterpret_cast<const char*>(base)
                       : 0;
    return result;
}
