// The system-spec level reaches every attached observer in order; those detached or attached
// while it is being told wait for the end of the notification.

#include "shared/havok/physics/systemspecmanager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
// Writes "<name><level>" to the shared log; `then` runs after (once per call).
class Recorder final : public Phy::SystemSpecObserver
{
public:
    Recorder(std::string name, std::vector<std::string>& log) : m_name(std::move(name)), m_log(log)
    {
    }
    void OnSystemSpecChanged(uint32_t level) override
    {
        m_log.push_back(m_name + std::to_string(level));
        if (then)
        {
            then();
        }
    }
    std::function<void()> then;

private:
    std::string m_name;
    std::vector<std::string>& m_log;
};

class SystemSpecManagerTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (Recorder* observer : {&a, &b, &c})
        {
            manager.DetachObserver(observer);
        }
        manager.Notify(Phy::SystemSpecManager::kInitialLevel);
    }

    Phy::SystemSpecManager& manager = *Phy::SystemSpecManager::Instance();
    std::vector<std::string> log;
    Recorder a{"a", log};
    Recorder b{"b", log};
    Recorder c{"c", log};
};

TEST_F(SystemSpecManagerTest, EveryObserverHearsTheLevelInOrderAtMostTwo)
{
    EXPECT_EQ(manager.GetLevel(), 1u);
    manager.AttachObserver(&b);
    manager.AttachObserver(&a);
    struct Case
    {
        uint32_t level;
        uint32_t told;
    };
    for (const Case& c : {Case{0, 0}, Case{2, 2}, Case{3, 2}, Case{4000000000u, 2}})
    {
        log.clear();
        Phy::NotifySystemSpecObservers(c.level);
        EXPECT_EQ(log, (std::vector<std::string>{"b" + std::to_string(c.told),
                                                 "a" + std::to_string(c.told)}))
            << c.level;
        EXPECT_EQ(manager.GetLevel(), c.told);
    }
    EXPECT_FALSE(manager.IsNotifying());
}

// a detaches b (queued: b is skipped and goes at the end) and attaches c (queued: c hears the
// next level, not this one); b detaching itself is no different.
TEST_F(SystemSpecManagerTest, ChangesWhileNotifyingWaitForTheEnd)
{
    manager.AttachObserver(&a);
    manager.AttachObserver(&b);
    a.then = [&]()
    {
        EXPECT_TRUE(manager.IsNotifying());
        manager.DetachObserver(&b);
        manager.AttachObserver(&c);
        EXPECT_TRUE(manager.HasObserver(&c));
        EXPECT_FALSE(manager.HasObserver(&b));
        a.then = nullptr;
    };
    Phy::NotifySystemSpecObservers(0);
    EXPECT_EQ(log, std::vector<std::string>{"a0"});
    EXPECT_EQ(manager.ObserverCount(), 2u);
    Phy::NotifySystemSpecObservers(2);
    EXPECT_EQ(log, (std::vector<std::string>{"a0", "a2", "c2"}));

    log.clear();
    c.then = [&]() { manager.DetachObserver(&c); };
    Phy::NotifySystemSpecObservers(1);
    Phy::NotifySystemSpecObservers(0);
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "c1", "a0"}));
}

// An observer attached and detached again within one notification never hears anything.
TEST_F(SystemSpecManagerTest, AnAttachmentTakenBackWhileNotifyingIsDropped)
{
    manager.AttachObserver(&a);
    a.then = [&]()
    {
        manager.AttachObserver(&c);
        manager.DetachObserver(&c);
    };
    Phy::NotifySystemSpecObservers(2);
    a.then = nullptr;
    Phy::NotifySystemSpecObservers(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a2", "a1"}));
    EXPECT_FALSE(manager.HasObserver(&c));
}
}  // namespace
