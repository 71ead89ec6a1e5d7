#include "engine/memory/mmoverloads.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/debug/fatal.h"

namespace
{
// Sits right in front of every block; the block starts `offset` bytes after the raw pointer.
struct HookHeader
{
    uint64_t size;
    uint32_t offset;
    uint32_t magic;
};
static_assert(sizeof(HookHeader) == 16);

constexpr uint32_t kHookMagic = 0x4B4F4F48u;  // "HOOK"
constexpr size_t kMinimumOffset = sizeof(HookHeader);

// Lock-free so that the hooks never allocate or block.
std::atomic<uint64_t> s_currentBytes{0};
std::atomic<uint64_t> s_peakBytes{0};
std::atomic<uint64_t> s_currentAllocations{0};
std::atomic<uint64_t> s_peakAllocations{0};
std::atomic<MMOverloads*> s_instance{nullptr};

void RaisePeak(std::atomic<uint64_t>& peak, uint64_t value)
{
    uint64_t seen = peak.load(std::memory_order_relaxed);
    while (value > seen && !peak.compare_exchange_weak(seen, value, std::memory_order_relaxed))
    {
    }
}

HookHeader* HeaderOf(void* block)
{
    return reinterpret_cast<HookHeader*>(static_cast<unsigned char*>(block) - sizeof(HookHeader));
}
}  // namespace

namespace MMAPIHook
{
ModuleHandle ModuleFromAddress(const void* address)
{
    Dl_info info{};
    if (address == nullptr || dladdr(address, &info) == 0)
    {
        return nullptr;
    }
    return info.dli_fbase;
}

void* Allocate(size_t size, size_t alignment) noexcept
{
    if (alignment == 0 || (alignment & (alignment - 1)) != 0)
    {
        return nullptr;
    }
    const size_t offset = alignment > kMinimumOffset ? alignment : kMinimumOffset;
    if (size > static_cast<size_t>(-1) - 2 * offset || offset > UINT32_MAX)
    {
        return nullptr;
    }
    void* raw = nullptr;
    if (alignment <= __STDCPP_DEFAULT_NEW_ALIGNMENT__)
    {
        raw = std::malloc(offset + size);
    }
    else
    {
        const size_t total = (offset + size + alignment - 1) & ~(alignment - 1);
        raw = std::aligned_alloc(alignment, total);
    }
    if (raw == nullptr)
    {
        return nullptr;
    }
    void* block = static_cast<unsigned char*>(raw) + offset;
    HookHeader* header = HeaderOf(block);
    header->size = size;
    header->offset = static_cast<uint32_t>(offset);
    header->magic = kHookMagic;

    RaisePeak(s_peakBytes, s_currentBytes.fetch_add(size, std::memory_order_relaxed) + size);
    RaisePeak(s_peakAllocations, s_currentAllocations.fetch_add(1, std::memory_order_relaxed) + 1);
    return block;
}

void Free(void* block) noexcept
{
    if (block == nullptr)
    {
        return;
    }
    HookHeader* header = HeaderOf(block);
    if (header->magic != kHookMagic)
    {
        // Not one of ours (or freed twice): nothing safe can be done with it. No formatting
        // here, the allocator may be what is broken.
        std::fputs("FATAL -- operator delete of a block that operator new did not make\n", stderr);
        std::abort();
    }
    header->magic = 0;
    s_currentBytes.fetch_sub(header->size, std::memory_order_relaxed);
    s_currentAllocations.fetch_sub(1, std::memory_order_relaxed);
    std::free(static_cast<unsigned char*>(block) - header->offset);
}

void* OperatorNew(size_t size, size_t alignment)
{
    for (;;)
    {
        if (void* block = Allocate(size, alignment))
        {
            return block;
        }
        std::new_handler handler = std::get_new_handler();
        if (handler == nullptr)
        {
            throw std::bad_alloc();
        }
        handler();
    }
}
}  // namespace MMAPIHook

MMOverloads::MMOverloads(MMAPIHook::ModuleHandle module) : m_module(module)
{
    MMOverloads* expected = nullptr;
    if (!s_instance.compare_exchange_strong(expected, this))
    {
        dbFatalf("MMOverloads: the allocation hooks are already bound");
    }
}

MMOverloads::~MMOverloads()
{
    MMOverloads* expected = this;
    s_instance.compare_exchange_strong(expected, nullptr);
}

MMOverloads* MMOverloads::Instance()
{
    return s_instance.load();
}

MMAllocationStats MMOverloads::GetStatistics()
{
    MMAllocationStats stats;
    stats.currentBytes = s_currentBytes.load(std::memory_order_relaxed);
    stats.peakBytes = s_peakBytes.load(std::memory_order_relaxed);
    stats.currentAllocations = s_currentAllocations.load(std::memory_order_relaxed);
    stats.peakAllocations = s_peakAllocations.load(std::memory_order_relaxed);
    return stats;
}
