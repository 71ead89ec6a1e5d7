/*
 * Checks that a handle made of an entry address, a check value and a serial names one element of a
 * HandleList, and stops naming it once that element is removed. Add gives out the handle, Find and
 * IsValid judge it, and Remove ends it, after which the entry can come back under another serial.
 * The last test installs a fatal-stop handler that throws, so that the stop can be caught and its
 * message compared.
 */
#include "engine/base/handlelist.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "engine/base/fatalstop.h"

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
    // The throw unwinds out of the list's call into the test, which can then read the message.
    throw FatalStopped(message);
}
}  // namespace

TEST(HandleList, HandlesCompareFieldByFieldAndTheNullHandleIsUnset)
{
    int entry = 0;
    const HandleListHandle a{&entry, 222, 4};
    struct Case
    {
        HandleListHandle other;
        bool equal;
    };
    const Case cases[] = {
        {{&entry, 222, 4}, true},
        {{&entry, 222, 5}, false},  // only the serial differs
        {{&entry, 221, 4}, false},
        {{nullptr, 222, 4}, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(a == c.other, c.equal);
    }

    EXPECT_FALSE(ast::NullHandle().IsSet());
    EXPECT_FALSE(HandleListHandle{}.IsSet());
    // A null entry alone does not make a handle unset: a nonzero serial or check value is enough.
    EXPECT_TRUE((HandleListHandle{nullptr, 0, 1}.IsSet())) << "a null entry with serial 1";
    EXPECT_TRUE((HandleListHandle{nullptr, 222, 0}.IsSet()));
}

TEST(HandleList, RemovedEntriesNoLongerAnswerTheirOldHandles)
{
    HandleList<int> list;
    const HandleListHandle first = list.Add(10);
    EXPECT_EQ(first.check, 222);
    ASSERT_NE(list.Find(first), nullptr);
    EXPECT_EQ(*list.Find(first), 10);

    EXPECT_TRUE(list.Remove(first));
    EXPECT_FALSE(list.Remove(first));
    EXPECT_EQ(list.Find(first), nullptr);

    // The entry is reused under a new serial: the old handle stays dead.
    const HandleListHandle second = list.Add(20);
    EXPECT_EQ(second.entry, first.entry);
    EXPECT_NE(second.serial, first.serial);
    EXPECT_FALSE(second == first);
    EXPECT_EQ(list.Find(first), nullptr);
    EXPECT_EQ(*list.Find(second), 20);
    EXPECT_EQ(list.Count(), 1u);

    // Handles of another list, and the null handle, name nothing here.
    HandleList<int> other;
    EXPECT_FALSE(other.IsValid(second));
    EXPECT_EQ(list.Find(ast::NullHandle()), nullptr);
}

TEST(HandleList, AWrongCheckValueIsAFatalStop)
{
    const base::FatalStopHandler previous = base::SetFatalStopHandler(&ThrowFatal);
    HandleList<int> list;
    HandleListHandle handle = list.Add(1);
    // Entry and serial still match, so only the check value can cause the stop.
    handle.check = 7;
    try
    {
        list.Find(handle);
        ADD_FAILURE() << "no stop";
    }
    catch (const FatalStopped& stop)
    {
        EXPECT_EQ(std::string(stop.what()), "HandleList -- Memory corruption in handle");
    }
    base::SetFatalStopHandler(previous);
}
