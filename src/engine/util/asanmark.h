#pragma once

// Marks memory that our own allocators keep for later as out of bounds for AddressSanitizer,
// and as usable again when they hand it out; nothing without the sanitizer.

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

inline void MarkMemoryUsable([[maybe_unused]] void* bytes, [[maybe_unused]] size_t size)
{
#if defined(__SANITIZE_ADDRESS__)
    ASAN_UNPOISON_MEMORY_REGION(bytes, size);
#endif
}

inline void MarkMemoryUnusable([[maybe_unused]] void* bytes, [[maybe_unused]] size_t size)
{
#if defined(__SANITIZE_ADDRESS__)
    ASAN_POISON_MEMORY_REGION(bytes, size);
#endif
}
