/*
 * Checks how an Observable keeps and calls its observers when the list changes while a
 * notification runs. Each Observer writes its name into a shared log and then runs an optional
 * hook, in which the tests add, remove, notify again or throw. The log therefore shows who was
 * called and in what order. Several tests then take the hook off, clear the log and notify once
 * more, to see what list the changes left behind. The fixture's list holds additions back until
 * the next notification; the last test uses the AtOnce mode instead.
 */
#include "engine/base/observable.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
struct Observer
{
    std::string name;
    std::vector<std::string>* log = nullptr;
    // Runs after the name is logged, so an observer whose hook throws or removes it still appears
    // in the log.
    std::function<void()> onNotify;

    void Notified()
    {
        log->push_back(name);
        if (onNotify)
        {
            onNotify();
        }
    }
};

class ObservableTest : public testing::Test
{
protected:
    void NotifyAll()
    {
        list.Notify([](Observer& o) { o.Notified(); });
    }

    // The observers hold its address; declared before them, it outlives them.
    std::vector<std::string> log;
    Observer a{"a", &log, {}};
    Observer b{"b", &log, {}};
    Observer c{"c", &log, {}};
    // Declared last and so destroyed first, before the observers whose addresses it holds.
    ast::Observable<Observer> list;
};

TEST_F(ObservableTest, NotifiesInAttachmentOrderAndHoldsEachOnce)
{
    list.AddObserver(&b);
    list.AddObserver(&a);
    // The second attachment of b neither adds a call nor moves b behind a.
    list.AddObserver(&b);
    NotifyAll();
    EXPECT_EQ(log, (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(list.ObserverCount(), 2u);
}

TEST_F(ObservableTest, DetachTwiceWhileIdleRemovesOnce)
{
    list.AddObserver(&a);
    list.AddObserver(&b);
    list.RemoveObserver(&a);
    list.RemoveObserver(&a);
    NotifyAll();
    EXPECT_EQ(log, (std::vector<std::string>{"b"}));
}

TEST_F(ObservableTest, ObserverRemovedDuringNotificationIsNotCalledAfterwards)
{
    list.AddObserver(&a);
    list.AddObserver(&b);
    list.AddObserver(&c);
    // a removes itself and c (not reached yet); b is untouched.
    a.onNotify = [&]
    {
        list.RemoveObserver(&a);
        list.RemoveObserver(&c);
        // The removal shows at once to HasObserver, although the notification is still running.
        EXPECT_FALSE(list.HasObserver(&c));
    };
    NotifyAll();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(list.IsNotifying());
    EXPECT_EQ(list.ObserverCount(), 1u);
    log.clear();
    NotifyAll();
    EXPECT_EQ(log, (std::vector<std::string>{"b"}));
}

// More changes in one notification than the pending lists hold inside (they then spill to the
// heap) are all applied, in order.
TEST_F(ObservableTest, ManyChangesInOneNotificationAreAllApplied)
{
    Observer d{"d", &log, {}};
    Observer e{"e", &log, {}};
    Observer f{"f", &log, {}};
    Observer g{"g", &log, {}};
    for (Observer* o : {&a, &b, &c, &d})
    {
        list.AddObserver(o);
    }
    a.onNotify = [&]
    {
        for (Observer* o : {&b, &c, &d})
        {
            list.RemoveObserver(o);
        }
        for (Observer* o : {&e, &f, &g})
        {
            list.AddObserver(o);
        }
        // Pending changes are already counted: 4 attached, less b, c and d, plus e, f and g, is 4.
        EXPECT_EQ(list.ObserverCount(), 4u);
    };
    NotifyAll();
    // b, c and d were removed before their turn, and e, f and g wait for the next notification.
    EXPECT_EQ(log, (std::vector<std::string>{"a"}));
    a.onNotify = nullptr;
    log.clear();
    NotifyAll();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "e", "f", "g"}));
}

TEST_F(ObservableTest, ObserverAddedDuringNotificationIsCalledFromTheNextOne)
{
    list.AddObserver(&a);
    a.onNotify = [&] { list.AddObserver(&b); };
    NotifyAll();
    EXPECT_EQ(log, (std::vector<std::string>{"a"}));
    a.onNotify = nullptr;
    log.clear();
    NotifyAll();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
}

TEST_F(ObservableTest, AddThenRemoveDuringNotificationLeavesNoTrace)
{
    list.AddObserver(&a);
    a.onNotify = [&]
    {
        list.AddObserver(&b);
        list.RemoveObserver(&b);
    };
    NotifyAll();
    a.onNotify = nullptr;
    log.clear();
    NotifyAll();
    EXPECT_EQ(log, (std::vector<std::string>{"a"}));
    EXPECT_FALSE(list.HasObserver(&b));
}

TEST_F(ObservableTest, RemoveThenAddDuringNotificationKeepsTheObserver)
{
    list.AddObserver(&a);
    list.AddObserver(&b);
    a.onNotify = [&]
    {
        list.RemoveObserver(&b);
        list.AddObserver(&b);
    };
    NotifyAll();
    // b is still called by the same notification: the removal and the addition cancel out before
    // its turn comes.
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(list.ObserverCount(), 2u);
}

TEST_F(ObservableTest, NestedNotificationsDeferChangesToTheOutermostEnd)
{
    list.AddObserver(&a);
    list.AddObserver(&b);
    list.AddObserver(&c);
    bool nested = false;
    a.onNotify = [&]
    {
        // The inner notification calls a again; without this return the hook would notify without
        // end.
        if (nested)
        {
            return;
        }
        nested = true;
        b.onNotify = [&] { list.RemoveObserver(&c); };
        NotifyAll();  // inner: a, b (removes c)
        // The outer notification still has b to call, and that call must not run the removal
        // again.
        b.onNotify = nullptr;
        EXPECT_TRUE(list.IsNotifying());
    };
    NotifyAll();  // outer continues with b; c was removed inside
    // Outer a, inner a, inner b, then outer b; c is reached by neither.
    EXPECT_EQ(log, (std::vector<std::string>{"a", "a", "b", "b"}));
    EXPECT_EQ(list.ObserverCount(), 2u);
}

TEST_F(ObservableTest, ThrowingObserverLeavesTheListUsable)
{
    list.AddObserver(&a);
    list.AddObserver(&b);
    a.onNotify = [&]
    {
        list.RemoveObserver(&b);
        // The exception leaves through Notify, yet the removal of b made just before it must still
        // take effect.
        throw std::runtime_error("observer failed");
    };
    EXPECT_THROW(NotifyAll(), std::runtime_error);
    EXPECT_FALSE(list.IsNotifying());
    a.onNotify = nullptr;
    log.clear();
    NotifyAll();
    EXPECT_EQ(log, (std::vector<std::string>{"a"}));
}
// Attaching at once: a running notification does not reach the new observer, a nested one
// started after it does; detaching and attaching again during a notification moves the
// observer to the end, and it is not called again by the running notification.
TEST_F(ObservableTest, AttachAtOnceReachesNestedNotificationsAndMovesAReattachedObserver)
{
    ast::Observable<Observer, ast::ObserverAttach::AtOnce> atOnce;
    const auto notify = [&] { atOnce.Notify([](Observer& o) { o.Notified(); }); };
    EXPECT_TRUE(atOnce.AttachObserver(&a));
    EXPECT_TRUE(atOnce.AttachObserver(&b));
    EXPECT_FALSE(atOnce.AttachObserver(&a));
    EXPECT_FALSE(atOnce.AttachObserver(nullptr));
    bool nested = false;
    a.onNotify = [&]
    {
        if (nested)
        {
            return;
        }
        nested = true;
        EXPECT_TRUE(atOnce.AttachObserver(&c));
        // Detaching b and attaching it again puts it behind c, which was attached just before: a,
        // b becomes a, c, b.
        EXPECT_TRUE(atOnce.DetachObserver(&b));
        EXPECT_TRUE(atOnce.AttachObserver(&b));
        EXPECT_EQ(atOnce.ObserverCount(), 3u);
        notify();  // inner: a, c, b
    };
    notify();  // outer: a only, b was detached before its turn
    EXPECT_EQ(log, (std::vector<std::string>{"a", "a", "c", "b"}));
    a.onNotify = nullptr;
    log.clear();
    notify();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "c", "b"}));
    EXPECT_TRUE(atOnce.DetachObserver(&c));
    EXPECT_FALSE(atOnce.DetachObserver(&c));
    EXPECT_EQ(atOnce.ObserverCount(), 2u);
}

}  // namespace
