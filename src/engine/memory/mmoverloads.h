#pragma once

// Global allocation hooks of the program. The program binds them to its own module once, at
// static initialisation:
//
//   static int s_moduleAnchor;
//   static MMOverloads s_overloads(MMAPIHook::ModuleFromAddress(&s_moduleAnchor));
//
// and defines the global operator new / delete family in exactly one of its source files with
//
//   MM_DEFINE_GLOBAL_OPERATORS()
//
// The operators forward to malloc/free (so sanitizers see every block) and keep a small
// header with the size in front of each block, which feeds the process-wide statistics.

#include <cstddef>
#include <cstdint>
#include <new>

namespace MMAPIHook
{
using ModuleHandle = const void*;

// The load address of the executable or shared object that contains `address`; null when
// no loaded module does.
ModuleHandle ModuleFromAddress(const void* address);

// Raw hooks: null on failure, `alignment` a power of two. Free ignores null.
void* Allocate(size_t size, size_t alignment) noexcept;
void Free(void* block) noexcept;

// The operator new contract: calls the new handler until it succeeds, else throws
// std::bad_alloc.
void* OperatorNew(size_t size, size_t alignment);
}  // namespace MMAPIHook

struct MMAllocationStats
{
    uint64_t currentBytes = 0;
    uint64_t peakBytes = 0;
    uint64_t currentAllocations = 0;
    uint64_t peakAllocations = 0;
};

class MMOverloads
{
public:
    // At most one exists at a time; a second one is a fatal stop.
    explicit MMOverloads(MMAPIHook::ModuleHandle module);
    ~MMOverloads();
    MMOverloads(const MMOverloads&) = delete;
    MMOverloads& operator=(const MMOverloads&) = delete;

    MMAPIHook::ModuleHandle GetModule() const { return m_module; }

    // Null while none exists.
    static MMOverloads* Instance();
    // Counts every block that went through the hooks, bound or not.
    static MMAllocationStats GetStatistics();

private:
    MMAPIHook::ModuleHandle m_module;
};

// clang-format off
#define MM_DEFINE_GLOBAL_OPERATORS()                                                              \
    void* operator new(std::size_t size)                                                         \
    { return ::MMAPIHook::OperatorNew(size, __STDCPP_DEFAULT_NEW_ALIGNMENT__); }                 \
    void* operator new[](std::size_t size)                                                       \
    { return ::MMAPIHook::OperatorNew(size, __STDCPP_DEFAULT_NEW_ALIGNMENT__); }                 \
    void* operator new(std::size_t size, std::align_val_t align)                                 \
    { return ::MMAPIHook::OperatorNew(size, static_cast<std::size_t>(align)); }                  \
    void* operator new[](std::size_t size, std::align_val_t align)                               \
    { return ::MMAPIHook::OperatorNew(size, static_cast<std::size_t>(align)); }                  \
    void* operator new(std::size_t size, const std::nothrow_t&) noexcept                         \
    { return ::MMAPIHook::Allocate(size, __STDCPP_DEFAULT_NEW_ALIGNMENT__); }                    \
    void* operator new[](std::size_t size, const std::nothrow_t&) noexcept                       \
    { return ::MMAPIHook::Allocate(size, __STDCPP_DEFAULT_NEW_ALIGNMENT__); }                    \
    void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept \
    { return ::MMAPIHook::Allocate(size, static_cast<std::size_t>(align)); }                     \
    void* operator new[](std::size_t size, std::align_val_t align,                               \
                         const std::nothrow_t&) noexcept                                          \
    { return ::MMAPIHook::Allocate(size, static_cast<std::size_t>(align)); }                     \
    void operator delete(void* block) noexcept { ::MMAPIHook::Free(block); }                     \
    void operator delete[](void* block) noexcept { ::MMAPIHook::Free(block); }                   \
    void operator delete(void* block, std::size_t) noexcept { ::MMAPIHook::Free(block); }        \
    void operator delete[](void* block, std::size_t) noexcept { ::MMAPIHook::Free(block); }      \
    void operator delete(void* block, std::align_val_t) noexcept { ::MMAPIHook::Free(block); }   \
    void operator delete[](void* block, std::align_val_t) noexcept { ::MMAPIHook::Free(block); } \
    void operator delete(void* block, std::size_t, std::align_val_t) noexcept                    \
    { ::MMAPIHook::Free(block); }                                                                \
    void operator delete[](void* block, std::size_t, std::align_val_t) noexcept                  \
    { ::MMAPIHook::Free(block); }                                                                \
    void operator delete(void* block, const std::nothrow_t&) noexcept                            \
    { ::MMAPIHook::Free(block); }                                                                \
    void operator delete[](void* block, const std::nothrow_t&) noexcept                          \
    { ::MMAPIHook::Free(block); }                                                                \
    void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept          \
    { ::MMAPIHook::Free(block); }                                                                \
    void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept        \
    { ::MMAPIHook::Free(block); }                                                                \
    static_assert(true, "")
// clang-format on
