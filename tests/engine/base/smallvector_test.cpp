/*
 * Checks a vector that keeps its first N elements inside itself and takes heap blocks beyond that.
 * CountingAllocator writes each block taken and given back into HeapLog, and Tracked counts its
 * live instances, so the tests see growth, release and element lifetime as well as contents. The
 * fixture resets both before a test and installs a fatal-stop handler that throws; afterwards it
 * puts the old handler back and expects no live Tracked. Ints and Names turn the contents into a
 * value that one comparison can check.
 */
#include "engine/base/smallvector.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/base/fatalstop.h"

namespace
{
// Records every heap block the vectors take and give back.
struct HeapLog
{
    // Sizes are in elements, not bytes. The lists are static, so they outlive the vectors and
    // still show what a destructor gave back.
    static std::vector<size_t> allocated;
    static std::vector<size_t> freed;
    static void Reset()
    {
        allocated.clear();
        freed.clear();
    }
};
std::vector<size_t> HeapLog::allocated;
std::vector<size_t> HeapLog::freed;

template <class T>
struct CountingAllocator
{
    using value_type = T;
    CountingAllocator() = default;
    // The allocator holds no state, so a conversion from another element type has nothing to copy.
    template <class U>
    explicit CountingAllocator(const CountingAllocator<U>&)
    {
    }
    T* allocate(size_t n)
    {
        HeapLog::allocated.push_back(n);
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T* p, size_t n)
    {
        HeapLog::freed.push_back(n);
        std::allocator<T>().deallocate(p, n);
    }
};

// An element with a real copy (a heap string) that counts the live instances.
struct Tracked
{
    static int live;
    std::string text;
    // The 40 leading characters push the text past the buffer that common std::string
    // implementations keep inside the object, so each element owns a heap block. Name() cuts them
    // off again.
    Tracked(const char* t = "") : text(std::string(40, '#') + t) { ++live; }
    Tracked(const Tracked& other) : text(other.text) { ++live; }
    // The moved-from element stays counted until its own destructor runs, so a vector that moves
    // elements must still destroy the old ones.
    Tracked(Tracked&& other) noexcept : text(std::move(other.text)) { ++live; }
    // Assignment neither creates nor ends an instance, so the defaulted operators leave the count
    // alone.
    Tracked& operator=(const Tracked&) = default;
    Tracked& operator=(Tracked&&) noexcept = default;
    ~Tracked() { --live; }
    std::string Name() const { return text.substr(40); }
};
int Tracked::live = 0;

template <class V>
std::vector<int> Ints(const V& v)
{
    return std::vector<int>(v.begin(), v.end());
}

template <class V>
std::string Names(const V& v)
{
    std::string names;
    for (const Tracked& t : v)
    {
        names += t.Name();
    }
    return names;
}

struct FatalStopped : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

void ThrowFatal(const char*, int, const char* message)
{
    throw FatalStopped(message);
}

class SmallVectorTest : public testing::Test
{
protected:
    void SetUp() override
    {
        HeapLog::Reset();
        // Set back here so that elements left over by a failed test do not upset the count of the
        // next one.
        Tracked::live = 0;
        m_previous = base::SetFatalStopHandler(&ThrowFatal);
    }
    void TearDown() override
    {
        base::SetFatalStopHandler(m_previous);
        // The test body's vectors are gone by now: a count above 0 means an element was never
        // destroyed, one below 0 that an element was destroyed twice.
        EXPECT_EQ(Tracked::live, 0);
    }

private:
    base::FatalStopHandler m_previous = nullptr;
};

// Keeps the low 32 bits of the address, in lowercase hex without padding. The longest text is 0x,
// 8 digits and the terminator, 11 characters in a buffer of 16.
std::string AddressText(const void* p)
{
    char text[16];
    std::snprintf(text, sizeof(text), "0x%x",
                  static_cast<unsigned>(reinterpret_cast<uintptr_t>(p)));
    return text;
}

TEST_F(SmallVectorTest, InlineUntilFullThenPowersOfTwo)
{
    {
        ast::smallvector<int, 8, CountingAllocator<int>> v;
        for (int i = 0; i < 8; ++i)
        {
            v.push_back(i);
        }
        EXPECT_TRUE(v.is_inline());
        EXPECT_TRUE(HeapLog::allocated.empty());
        v.push_back(8);
        EXPECT_EQ(HeapLog::allocated, std::vector<size_t>({16}));
        EXPECT_EQ(v.capacity(), 16u);
        EXPECT_EQ(Ints(v), std::vector<int>({0, 1, 2, 3, 4, 5, 6, 7, 8}));
    }
    // The vector's scope has ended, so this is the block its destructor gave back.
    EXPECT_EQ(HeapLog::freed, std::vector<size_t>({16}));

    HeapLog::Reset();
    {
        ast::smallvector<int, 1, CountingAllocator<int>> v;
        for (int i = 0; i < 100; ++i)
        {
            v.push_back(i);
        }
        // Starting from one inline element, each full block is replaced by one twice its size
        // until 128 holds the 100 elements. The first six blocks are back by then; the last is
        // still in use.
        EXPECT_EQ(HeapLog::allocated, std::vector<size_t>({2, 4, 8, 16, 32, 64, 128}));
        EXPECT_EQ(HeapLog::freed, std::vector<size_t>({2, 4, 8, 16, 32, 64}));
    }
    EXPECT_EQ(HeapLog::freed.back(), 128u);
}

TEST_F(SmallVectorTest, ReserveTakesExactlyTheCount)
{
    ast::smallvector<int, 2, CountingAllocator<int>> grown;
    grown.push_back(1);
    grown.push_back(2);
    grown.push_back(3);
    EXPECT_EQ(grown.capacity(), 4u);

    ast::smallvector<int, 2, CountingAllocator<int>> reserved;
    reserved.reserve(2);
    EXPECT_TRUE(reserved.is_inline());
    reserved.reserve(3);
    // An explicit reserve is not rounded up: 3 stays 3, where growth by push_back went from 2 to
    // 4.
    EXPECT_EQ(reserved.capacity(), 3u);
    reserved.push_back(1);
    reserved.push_back(2);
    reserved.push_back(3);
    reserved.push_back(4);  // full at 3: the next power of two that holds 4
    EXPECT_EQ(reserved.capacity(), 4u);
    // The first 4 belongs to grown, the 3 and the second 4 to reserved.
    EXPECT_EQ(HeapLog::allocated, std::vector<size_t>({4, 3, 4}));
}

TEST_F(SmallVectorTest, InsertKeepsOrder)
{
    ast::smallvector<int, 4> v;
    v.push_back(1);
    v.push_back(2);
    v.push_back(3);
    EXPECT_EQ(*v.insert(v.begin(), 9), 9);
    EXPECT_EQ(Ints(v), std::vector<int>({9, 1, 2, 3}));
    EXPECT_EQ(*v.insert(v.begin() + 2, 7), 7);  // grows while inserting inside
    EXPECT_EQ(Ints(v), std::vector<int>({9, 1, 7, 2, 3}));

    ast::smallvector<Tracked, 2> t;
    t.push_back("a");
    t.push_back("b");
    // Step by step: ab, vab, vamb, vambz. The first insert already exceeds the two inline places.
    t.insert(t.begin(), Tracked("v"));
    t.insert(t.begin() + 2, Tracked("m"));
    t.insert(t.end(), Tracked("z"));
    EXPECT_EQ(Names(t), "vambz");
}

// An element passed by reference into its own vector must survive the growth and the shift.
TEST_F(SmallVectorTest, InsertAndResizeWithOwnElement)
{
    ast::smallvector<int, 2> ints;
    ints.push_back(5);
    ints.push_back(6);
    ints.insert(ints.begin(), ints[1]);  // full: grows first
    EXPECT_EQ(Ints(ints), std::vector<int>({6, 5, 6}));
    ints.insert(ints.begin(), ints[0]);  // room left: shifts over the value
    EXPECT_EQ(Ints(ints), std::vector<int>({6, 6, 5, 6}));
    // ints[2] lies in the full block of 4 that this growth replaces, so its value 5 must be taken
    // before that block goes.
    ints.resize(9, ints[2]);
    EXPECT_EQ(Ints(ints), std::vector<int>({6, 6, 5, 6, 5, 5, 5, 5, 5}));

    ast::smallvector<Tracked, 2> t;
    t.push_back("a");
    t.push_back("b");
    t.insert(t.begin(), t[1]);
    EXPECT_EQ(Names(t), "bab");
    t.insert(t.begin() + 1, t[2]);
    EXPECT_EQ(Names(t), "bbab");
    // Full at 4 again, so the vector grows while the inserted value is the last element of the old
    // block.
    t.insert(t.begin(), t.back());
    EXPECT_EQ(Names(t), "bbbab");
    t.resize(12, t[3]);
    EXPECT_EQ(Names(t), "bbbabaaaaaaa");
}

TEST_F(SmallVectorTest, EraseMovesTheTailDown)
{
    ast::smallvector<int, 8> v;
    for (int i = 0; i < 6; ++i)
    {
        v.push_back(i);
    }
    // The range is half open: 1 and 2 go, and the returned position is that of 3, the first
    // element kept behind them.
    EXPECT_EQ(v.erase(v.begin() + 1, v.begin() + 3), v.begin() + 1);
    EXPECT_EQ(Ints(v), std::vector<int>({0, 3, 4, 5}));
    // Empty ranges are accepted at both ends and change nothing.
    v.erase(v.end(), v.end());
    v.erase(v.begin(), v.begin());
    EXPECT_EQ(Ints(v), std::vector<int>({0, 3, 4, 5}));
    v.erase(v.end() - 1);
    EXPECT_EQ(Ints(v), std::vector<int>({0, 3, 4}));

    ast::smallvector<Tracked, 2> t;
    for (const char* name : {"a", "b", "c", "d", "e"})
    {
        t.push_back(name);
    }
    t.erase(t.begin() + 1, t.begin() + 3);
    EXPECT_EQ(Names(t), "ade");
    // Moving d and e down leaves two places at the end, whose elements must be destroyed: 5 - 2 =
    // 3.
    EXPECT_EQ(Tracked::live, 3);
    t.erase(t.begin());
    EXPECT_EQ(Names(t), "de");
    t.resize(1);
    EXPECT_EQ(Names(t), "d");
    EXPECT_EQ(Tracked::live, 1);
}

TEST_F(SmallVectorTest, EraseOutsideTheElementsIsFatalAndErasesNothing)
{
    ast::smallvector<int, 4> v;
    for (int i = 0; i < 3; ++i)
    {
        v.push_back(i);
    }
    const int* b = v.begin();
    const int* e = v.end();  // room for one more: e + 1 still lies in the buffer
    // Worked out on the integer value, since pointer arithmetic to before the start of an array is
    // undefined in C++.
    const int* beforeBegin =
        reinterpret_cast<const int*>(reinterpret_cast<uintptr_t>(b) - sizeof(int));
    struct Case
    {
        const int* first;
        const int* last;
    };
    // In turn: a reversed range inside the elements, a start before them, and an end behind them.
    for (const Case& c : {Case{b + 2, b + 1}, Case{beforeBegin, b + 1}, Case{b, e + 1}})
    {
        try
        {
            v.erase(c.first, c.last);
            ADD_FAILURE() << "no fatal stop";
        }
        catch (const FatalStopped& stop)
        {
            EXPECT_EQ(stop.what(), "Bad erase! " + AddressText(c.first) + "-" +
                                       AddressText(c.last) + " (" + AddressText(b) + ", " +
                                       AddressText(e) + ")");
        }
    }
    // The end is a valid bound for a range but names no element, so erasing at it alone is a stop
    // too.
    for (const int* position : {beforeBegin, e})
    {
        try
        {
            v.erase(position);
            ADD_FAILURE() << "no fatal stop";
        }
        catch (const FatalStopped& stop)
        {
            EXPECT_EQ(stop.what(), "Bad erase! " + AddressText(position) + " (" + AddressText(b) +
                                       ", " + AddressText(e) + ")");
        }
    }
    EXPECT_EQ(Ints(v), std::vector<int>({0, 1, 2}));
}

TEST_F(SmallVectorTest, HeapBlockKeptUntilClearOrDestruction)
{
    ast::smallvector<int, 2, CountingAllocator<int>> v;
    for (int i = 0; i < 5; ++i)
    {
        v.push_back(i);
    }
    EXPECT_EQ(HeapLog::freed, std::vector<size_t>({4}));  // the block outgrown on the way
    v.erase(v.begin(), v.end());
    EXPECT_TRUE(v.empty());
    EXPECT_EQ(v.capacity(), 8u);
    EXPECT_FALSE(v.is_inline());
    EXPECT_EQ(HeapLog::freed.size(), 1u);
    // Erasing everything kept the block of 8; clear gives it back and returns to the two inline
    // places.
    v.clear();
    EXPECT_TRUE(v.is_inline());
    EXPECT_EQ(v.capacity(), 2u);
    EXPECT_EQ(HeapLog::freed, std::vector<size_t>({4, 8}));
}

TEST_F(SmallVectorTest, CopiesAndMoves)
{
    using Vec = ast::smallvector<Tracked, 2, CountingAllocator<Tracked>>;
    Vec small;
    small.push_back("x");
    Vec big;
    for (const char* name : {"a", "b", "c"})
    {
        big.push_back(name);
    }

    Vec copy(big);
    EXPECT_EQ(Names(copy), "abc");
    copy = small;
    EXPECT_EQ(Names(copy), "x");
    // A second name for the same vector makes the next line a self-assignment: dropping the old
    // elements before reading the source would lose x.
    const Vec& same = copy;
    copy = same;
    EXPECT_EQ(Names(copy), "x");

    const size_t allocations = HeapLog::allocated.size();
    const Tracked* block = big.data();
    Vec stolen(std::move(big));
    EXPECT_EQ(stolen.data(), block);  // the heap block changes hands
    EXPECT_EQ(HeapLog::allocated.size(), allocations);
    EXPECT_TRUE(big.empty());
    EXPECT_TRUE(big.is_inline());

    // An inline vector has no block to hand over, so its element itself is moved and the target
    // stays inline too.
    Vec moved(std::move(small));
    EXPECT_EQ(Names(moved), "x");
    EXPECT_TRUE(moved.is_inline());
    moved = std::move(stolen);
    EXPECT_EQ(Names(moved), "abc");
    big.push_back("again");  // a moved-from vector is usable
    EXPECT_EQ(Names(big), "again");
}

TEST_F(SmallVectorTest, EqualWhenTheElementsAreEqualInOrderWhereverTheyAreStored)
{
    ast::smallvector<int, 2> inlineOnes;
    inlineOnes.push_back(1);
    inlineOnes.push_back(2);
    ast::smallvector<int, 2> spilled;
    spilled.reserve(8);
    spilled.push_back(1);
    spilled.push_back(2);
    EXPECT_TRUE(inlineOnes == spilled);
    spilled.push_back(3);
    EXPECT_FALSE(inlineOnes == spilled);  // a longer list
    // Back to the same length, so the next comparison can differ only by the value at index 1.
    spilled.resize(2);
    spilled[1] = 4;
    EXPECT_FALSE(inlineOnes == spilled);
    EXPECT_TRUE((ast::smallvector<int, 2>() == ast::smallvector<int, 2>()));
}
}  // namespace
