/*
 * Checks how a NetworkListenerWrapper hands one event to several delegates, using recorders that
 * append their name and the event type to a shared log. The order of the log shows the order of
 * the calls, and an optional action lets a recorder change the delegate list from inside its own
 * call.
 */
#include "game/game/src/gameobj/network/networklistenerwrapper.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace
{
struct Recorder
{
    void OnEvent(const Net::Event& event)
    {
        log->push_back(name + ":" + std::to_string(event.type));
        if (action)
        {
            // Run from a local, so the callable stays alive whatever it does to this recorder.
            auto run = std::move(action);
            run();
        }
    }
    std::string name;
    std::vector<std::string>* log;
    std::function<void()> action;
};

TEST(NetworkListenerWrapperTest, FansOutInOrderWithoutDuplicates)
{
    std::vector<std::string> log;
    Recorder a{"a", &log, {}};
    Recorder b{"b", &log, {}};
    NetworkListenerWrapper wrapper;
    wrapper.AddDelegate(NetworkEventDelegate(&a, &Recorder::OnEvent));
    wrapper.AddDelegate(NetworkEventDelegate(&b, &Recorder::OnEvent));
    wrapper.AddDelegate(NetworkEventDelegate(&a, &Recorder::OnEvent));
    EXPECT_EQ(wrapper.GetDelegateCount(), 2u);
    Recorder stranger{"x", &log, {}};
    wrapper.RemoveDelegate(NetworkEventDelegate(&stranger, &Recorder::OnEvent));

    // Dispatched through the registry, not the wrapper, so the wrapper must have registered
    // itself.
    Net::ListenerRegistry::Dispatch(Net::MatchEvent(4));
    EXPECT_EQ(log, (std::vector<std::string>{"a:4", "b:4"}));
    EXPECT_FALSE(wrapper.IsDispatching());
}

TEST(NetworkListenerWrapperTest, ChangesDuringAFanOutStayInsideTheList)
{
    std::vector<std::string> log;
    NetworkListenerWrapper wrapper;
    auto later = std::make_unique<Recorder>(Recorder{"later", &log, {}});
    Recorder added{"added", &log, {}};
    Recorder first{"first", &log, {}};
    first.action = [&]
    {
        EXPECT_TRUE(wrapper.IsDispatching());
        wrapper.RemoveDelegate(NetworkEventDelegate(later.get(), &Recorder::OnEvent));
        later.reset();  // its object is gone: it must not be called
        wrapper.AddDelegate(NetworkEventDelegate(&added, &Recorder::OnEvent));
        wrapper.RemoveDelegate(NetworkEventDelegate(&first, &Recorder::OnEvent));
    };
    wrapper.AddDelegate(NetworkEventDelegate(&first, &Recorder::OnEvent));
    // Registered after first, so its turn would come only once it has been removed and destroyed.
    wrapper.AddDelegate(NetworkEventDelegate(later.get(), &Recorder::OnEvent));
    wrapper.OnEvent(Net::AccountEvent(1));
    EXPECT_EQ(log, (std::vector<std::string>{"first:1"}));
    // Two delegates, less the two removed, plus the one added during the call; that one is first
    // called with the next event.
    EXPECT_EQ(wrapper.GetDelegateCount(), 1u);
    wrapper.OnEvent(Net::AccountEvent(2));
    EXPECT_EQ(log, (std::vector<std::string>{"first:1", "added:2"}));
}
}  // namespace
