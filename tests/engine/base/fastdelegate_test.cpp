/*
 * Checks delegates that bind an object and member function, or a free function, behind one call
 * signature. The tests cover calling, virtual dispatch, equality and the empty state. Small target
 * types return or store results that show which object and function a call reached.
 */
#include "engine/base/fastdelegate.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct Counter
{
    int total = 0;
    // Returns the new total, so consecutive calls show that state is kept: 5, then 7.
    int Add(int n) { return total += n; }
    int Sub(int n) { return total -= n; }
    int Get() const { return total; }
};

struct Named
{
    virtual ~Named() = default;
    std::string name = "base";
    virtual std::string Describe(const std::string& prefix) { return prefix + name; }
};

// Named is the second base, so its address differs from the object's.
struct Padding
{
    // The virtual destructor and the array give Padding a size, which pushes Named away from the
    // start of Derived.
    virtual ~Padding() = default;
    long padding[3] = {};
};

struct Derived : Padding, Named
{
    std::string Describe(const std::string& prefix) override { return prefix + "derived"; }
};

int Twice(int n)
{
    return 2 * n;
}

using IntDelegate = fastdelegate::FastDelegate<int(int)>;

TEST(FastDelegate, CallsMembersConstMembersAndFreeFunctions)
{
    Counter counter;
    IntDelegate add = fastdelegate::MakeDelegate(&counter, &Counter::Add);
    EXPECT_EQ(add(5), 5);
    EXPECT_EQ(add(2), 7);

    const Counter& constCounter = counter;
    fastdelegate::FastDelegate0<int> get = fastdelegate::MakeDelegate(&constCounter, &Counter::Get);
    EXPECT_EQ(get(), 7);
    // A delegate made through a const pointer equals one made through a plain pointer to the same
    // object.
    EXPECT_EQ(get, fastdelegate::MakeDelegate(&counter, &Counter::Get));

    IntDelegate twice = fastdelegate::MakeDelegate(&Twice);
    EXPECT_EQ(twice(21), 42);
}

TEST(FastDelegate, DispatchesVirtuallyThroughAnAdjustedBase)
{
    Derived derived;
    // This form lists the argument type first and the return type last, the reverse of the
    // int(int) style.
    fastdelegate::FastDelegate1<const std::string&, std::string> describe =
        fastdelegate::MakeDelegate(&derived, &Named::Describe);
    // The object pointer has to be shifted to the Named part before the call; unshifted, the
    // virtual lookup would use Padding's table.
    EXPECT_EQ(describe("is "), "is derived");
    Named plain;
    // Binding again replaces the earlier target.
    describe.bind(&plain, &Named::Describe);
    EXPECT_EQ(describe("is "), "is base");
}

TEST(FastDelegate, EqualWhenSameObjectAndSameFunction)
{
    Counter a;
    Counter b;
    const IntDelegate aAdd(&a, &Counter::Add);
    EXPECT_EQ(aAdd, IntDelegate(&a, &Counter::Add));
    EXPECT_NE(aAdd, IntDelegate(&b, &Counter::Add));
    EXPECT_NE(aAdd, IntDelegate(&a, &Counter::Sub));
    EXPECT_NE(aAdd, IntDelegate(&Twice));
    EXPECT_EQ(IntDelegate(&Twice), fastdelegate::MakeDelegate(&Twice));
    EXPECT_EQ(IntDelegate(), IntDelegate());
    EXPECT_NE(aAdd, IntDelegate());

    IntDelegate copy = aAdd;
    EXPECT_EQ(copy, aAdd);
    // The call through the copy changes a itself: delegates refer to the object and do not hold a
    // copy, so it must outlive them.
    copy(3);
    EXPECT_EQ(a.total, 3);
}

TEST(FastDelegate, EmptyStateAndClear)
{
    IntDelegate empty;
    EXPECT_TRUE(empty.empty());
    EXPECT_FALSE(static_cast<bool>(empty));
    EXPECT_EQ(empty(4), 0);  // an empty call does nothing

    Counter counter;
    IntDelegate bound(&counter, &Counter::Add);
    EXPECT_FALSE(bound.empty());
    EXPECT_TRUE(static_cast<bool>(bound));
    bound.clear();
    EXPECT_TRUE(bound.empty());
    EXPECT_EQ(bound, IntDelegate());

    // A null function pointer of the matching type must give an empty delegate, not one with a
    // target to call.
    IntDelegate::Function none = nullptr;
    EXPECT_TRUE(IntDelegate(none).empty());
}
}  // namespace
