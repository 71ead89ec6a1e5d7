#include "shared/assist/handlelist.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/base/fatalstop.h"
#include "support/tracecapture.h"

namespace
{
using ast::HandleList;
using ast::HandleListHandle;

struct FatalStopped : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

void ThrowFatal(const char*, int, const char* message)
{
    throw FatalStopped(message);
}

// A record that counts its constructions and destructions.
struct Counted
{
    static int live;
    int value = 0;
    explicit Counted(int v) : value(v) { ++live; }
    Counted(const Counted&) = delete;
    ~Counted() { --live; }
};
int Counted::live = 0;

HandleListHandle Make(HandleList<Counted>& list, int value)
{
    HandleListHandle handle;
    list.Allocate(handle, value);
    return handle;
}

// The message of the fatal stop `run` causes, or empty.
template <class F>
std::string FatalOf(F&& run)
{
    const base::FatalStopHandler previous = base::SetFatalStopHandler(&ThrowFatal);
    std::string message;
    try
    {
        run();
    }
    catch (const FatalStopped& stop)
    {
        message = stop.what();
    }
    base::SetFatalStopHandler(previous);
    return message;
}
}  // namespace

// A node's first handle carries serial 1; freed and handed out again it carries 2, and the
// first is refused. A second free of a handle does nothing.
TEST(HandleList, ReusedNodesRaiseTheirSerialAndRefuseOldHandles)
{
    HandleList<Counted> list;
    const HandleListHandle first = Make(list, 10);
    EXPECT_EQ(first.magic, 222);
    EXPECT_EQ(first.serial, 1);
    ASSERT_NE(list.Get(first), nullptr);
    EXPECT_EQ(list.Get(first)->value, 10);
    EXPECT_EQ(list.GetLiveCount(), 1u);

    EXPECT_TRUE(list.Free(first));
    EXPECT_EQ(Counted::live, 0);
    EXPECT_FALSE(list.Free(first));
    EXPECT_EQ(list.GetLiveCount(), 0u);
    EXPECT_EQ(list.GetNodeCount(), 1u);
    EXPECT_EQ(list.Get(first), nullptr);

    const HandleListHandle second = Make(list, 20);
    EXPECT_EQ(second.node, first.node);
    EXPECT_EQ(second.serial, 2);
    EXPECT_FALSE(list.IsValid(first));
    EXPECT_EQ(list.Get(second)->value, 20);
    EXPECT_EQ(list.GetNodeCount(), 1u) << "the freed node is reused, not a new one taken";
}

// The null handle and nodes of another list name nothing and are no error; a handle of this
// list whose magic was overwritten is a fatal stop, found only once its node is known.
TEST(HandleList, NullForeignAndCorruptHandles)
{
    HandleList<Counted> list;
    HandleList<Counted> other;
    const HandleListHandle mine = Make(list, 1);
    const HandleListHandle theirs = Make(other, 2);

    EXPECT_TRUE(ast::NullHandle().IsNull());
    EXPECT_FALSE(list.IsValid(ast::NullHandle()));
    EXPECT_FALSE(list.IsValid(theirs));
    EXPECT_EQ(list.Get(theirs), nullptr);
    EXPECT_FALSE(list.Free(theirs));

    int elsewhere = 0;
    const HandleListHandle stray{&elsewhere, 0, 5};  // never read through: not a node here
    EXPECT_EQ(FatalOf([&] { EXPECT_FALSE(list.IsValid(stray)); }), "");

    for (const HandleListHandle corrupt :
         {HandleListHandle{mine.node, 7, mine.serial}, HandleListHandle{mine.node, 0, 0}})
    {
        EXPECT_FALSE(corrupt.IsNull());
        EXPECT_EQ(FatalOf([&] { list.IsValid(corrupt); }),
                  "HandleList -- Memory corruption in handle");
    }
    EXPECT_EQ(list.Get(mine)->value, 1);
}

// FreeAll refuses every earlier handle; the next Allocate takes the most recently live node.
TEST(HandleList, FreeAllRefusesEveryHandleAndReusesTheNewestNodeFirst)
{
    HandleList<Counted> list;
    std::vector<HandleListHandle> handles;
    for (int i = 0; i < 3; ++i)
    {
        handles.push_back(Make(list, i));
    }
    std::vector<int> order;
    list.ForEach([&](Counted& record) { order.push_back(record.value); });
    EXPECT_EQ(order, (std::vector<int>{2, 1, 0})) << "newest first";

    list.FreeAll();
    EXPECT_EQ(Counted::live, 0);
    EXPECT_EQ(list.GetLiveCount(), 0u);
    for (const HandleListHandle& handle : handles)
    {
        EXPECT_FALSE(list.IsValid(handle));
    }
    const HandleListHandle next = Make(list, 9);
    EXPECT_EQ(next.node, handles.back().node);
    EXPECT_EQ(list.GetNodeCount(), 3u);
}

// A middle record freed leaves the chain whole: the others stay reachable and valid.
TEST(HandleList, FreeingFromTheMiddleKeepsTheLiveChain)
{
    HandleList<Counted> list;
    const HandleListHandle a = Make(list, 1);
    const HandleListHandle b = Make(list, 2);
    const HandleListHandle c = Make(list, 3);
    EXPECT_TRUE(list.Free(b));
    std::vector<int> order;
    list.ForEach([&](Counted& record) { order.push_back(record.value); });
    EXPECT_EQ(order, (std::vector<int>{3, 1}));
    EXPECT_TRUE(list.IsValid(a));
    EXPECT_TRUE(list.IsValid(c));
    EXPECT_TRUE(list.Free(c));
    EXPECT_TRUE(list.Free(a));
    EXPECT_EQ(list.GetLiveCount(), 0u);
}

// A list destroyed with three live records reports them, then destroys them.
TEST(HandleList, DestroyingWithLiveRecordsReportsTheLeak)
{
    const testsupport::TraceCapture trace("HandleList leaks");
    {
        HandleList<Counted> list;
        for (int i = 0; i < 3; ++i)
        {
            Make(list, i);
        }
    }
    EXPECT_EQ(Counted::live, 0);
    EXPECT_EQ(trace.Count("HandleList leaks: 3"), 1u);
}
