/*
 * Checks the global allocation operators, which this program replaces with counting ones, and the
 * lookup of the module that contains an address. The counters cover the whole process, so each
 * test compares snapshots taken before and after its own allocations instead of expecting absolute
 * values. The last test covers the single MMOverloads object that may be bound at a time.
 */
#include "engine/memory/mmoverloads.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "engine/debug/fatalhandler.h"

// This test program routes its global allocations through the hooks, as the game does.
MM_DEFINE_GLOBAL_OPERATORS();

namespace
{
// Its address lies in this program's own data, which makes it a known answer for the module
// lookup.
int s_moduleAnchor = 0;
void* volatile s_escape = nullptr;  // keeps new-expressions from being optimised away

// Aligned more strictly than plain new usually guarantees, so new-expressions for it go through
// the operators that take an alignment.
struct alignas(64) CacheLine
{
    unsigned char bytes[64];
};

TEST(MMOverloads, OperatorsCountBytesAndBlocks)
{
    const MMAllocationStats before = MMOverloads::GetStatistics();
    void* raw = ::operator new(1000);
    auto* array = new int[50];
    s_escape = array;
    // Taken before the first expectation, so nothing the test macros allocate can enter the
    // difference. With 4-byte ints that is 1000 + 200 = 1200 bytes in two blocks.
    const MMAllocationStats during = MMOverloads::GetStatistics();
    EXPECT_EQ(during.currentBytes - before.currentBytes, 1000u + 50 * sizeof(int));
    EXPECT_EQ(during.currentAllocations - before.currentAllocations, 2u);
    EXPECT_GE(during.peakBytes, during.currentBytes);
    EXPECT_GE(during.peakAllocations, during.currentAllocations);

    ::operator delete(raw, 1000);
    delete[] array;
    const MMAllocationStats after = MMOverloads::GetStatistics();
    EXPECT_EQ(after.currentBytes, before.currentBytes);
    EXPECT_EQ(after.currentAllocations, before.currentAllocations);
    // The peak keeps the highest level reached and does not fall when the blocks are freed.
    EXPECT_GE(after.peakBytes, before.currentBytes + 1000 + 50 * sizeof(int));
}

TEST(MMOverloads, OverAlignedBlocksKeepTheirAlignment)
{
    const MMAllocationStats before = MMOverloads::GetStatistics();
    // The array is one allocation of three elements and the single object below another, hence the
    // count of two.
    auto lines = std::make_unique<CacheLine[]>(3);
    auto* one = new CacheLine;
    s_escape = one;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(lines.get()) % 64, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(one) % 64, 0u);
    std::memset(lines.get(), 1, 3 * sizeof(CacheLine));
    EXPECT_EQ(MMOverloads::GetStatistics().currentAllocations - before.currentAllocations, 2u);
    delete one;
    lines.reset();
    EXPECT_EQ(MMOverloads::GetStatistics().currentBytes, before.currentBytes);
}

TEST(MMOverloads, ImpossibleRequestsFailTheWayTheOperatorSays)
{
    const MMAllocationStats before = MMOverloads::GetStatistics();
    volatile size_t hugeRequest = SIZE_MAX - 8;  // hidden from the compiler's size checks
    const size_t huge = hugeRequest;
    // The same impossible size fails in two ways: the nothrow form returns null, the plain form
    // throws.
    EXPECT_EQ(::operator new(huge, std::nothrow), nullptr);
    EXPECT_THROW(s_escape = ::operator new(huge), std::bad_alloc);
    EXPECT_EQ(MMAPIHook::Allocate(16, 24), nullptr);  // not a power of two
    // A failed request must not be counted as a block.
    EXPECT_EQ(MMOverloads::GetStatistics().currentAllocations, before.currentAllocations);
    ::operator delete(nullptr);
}

TEST(MMOverloads, ModuleFromAddressNamesTheContainingModule)
{
    const MMAPIHook::ModuleHandle self = MMAPIHook::ModuleFromAddress(&s_moduleAnchor);
    ASSERT_NE(self, nullptr);
    // A function of this program lies in the same module as its data, although in another section.
    EXPECT_EQ(
        MMAPIHook::ModuleFromAddress(reinterpret_cast<const void*>(&MMAPIHook::ModuleFromAddress)),
        self);
    // strlen belongs to the C library, which is a module of its own when linked dynamically.
    EXPECT_NE(MMAPIHook::ModuleFromAddress(reinterpret_cast<const void*>(&std::strlen)), self);
    int local = 0;
    // A stack address lies in no module, so the lookup returns null, as it does for a null
    // address.
    EXPECT_EQ(MMAPIHook::ModuleFromAddress(&local), nullptr);
    EXPECT_EQ(MMAPIHook::ModuleFromAddress(nullptr), nullptr);
}

TEST(MMOverloads, BindsOnceAtATime)
{
    ASSERT_EQ(MMOverloads::Instance(), nullptr);
    {
        MMOverloads overloads(MMAPIHook::ModuleFromAddress(&s_moduleAnchor));
        EXPECT_EQ(MMOverloads::Instance(), &overloads);
        EXPECT_EQ(overloads.GetModule(), MMAPIHook::ModuleFromAddress(&s_moduleAnchor));

        dbFatal::ScopedThrowingHandler throwing;
        // The throwing handler turns the fatal stop into an exception. The second constructor does
        // not complete, so its destructor never runs and the first object stays bound.
        EXPECT_THROW(MMOverloads second(nullptr), dbFatal::FatalException);
        EXPECT_EQ(MMOverloads::Instance(), &overloads);
    }
    // Leaving the scope destroys the bound object, which frees the place for another.
    EXPECT_EQ(MMOverloads::Instance(), nullptr);
}
}  // namespace
