// Loader threads: the start handshake, the thread's name, floating-point state and physics
// memory, the published progress and result, and the owner's wait at destruction.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/fpu.h"
#include "engine/platform/thread.h"
#include "game/game/src/app/initlist/initlistentry.h"
#include "game/game/src/app/initlist/initlistmanager.h"
#include "game/game/src/app/initlist/loadthread.h"
#include "shared/havok/threadmemory.h"

namespace
{
using InitList::Done;
using InitList::Failed;
using InitList::LoadResult;

class CallEntry : public InitList::Entry
{
public:
    CallEntry(std::function<LoadResult()> load, float progress = 0.0f)
        : m_load(std::move(load)), m_progress(progress)
    {
    }
    LoadResult Load() override { return m_load(); }
    void Unload() override {}
    float LoadProgress() override { return m_progress; }
    void PreLoad() override { ++preloads; }

    int preloads = 0;

private:
    std::function<LoadResult()> m_load;
    float m_progress;
};

// What the thread saw of itself while it ran.
struct Seen
{
    std::string name;
    Plat::Fpu::State fpu;
    size_t physicsStack = 0;
    bool mainThread = true;
};

// A loader thread that only records its surroundings.
class ProbeThread : public LoadThread
{
public:
    explicit ProbeThread(Seen& seen) : m_seen(seen), m_main(std::this_thread::get_id()) { Start(); }
    ~ProbeThread() override { Join(); }

private:
    int32_t Run() override
    {
        m_seen.name = Plat::GetThreadName();
        m_seen.fpu = Plat::Fpu::Read();
        const Havok::ThreadMemory* memory = Havok::ThreadMemory::GetCurrent();
        m_seen.physicsStack = memory != nullptr ? memory->GetStackSize() : 0;
        m_seen.mainThread = std::this_thread::get_id() == m_main;
        return 0;
    }

    Seen& m_seen;
    std::thread::id m_main;
};

TEST(LoadThreadTest, ThreadIsPreparedForGameWork)
{
    Seen seen;
    {
        ProbeThread thread(seen);
    }
    EXPECT_EQ(seen.name, "LoadThread");
    EXPECT_FALSE(seen.mainThread);
    EXPECT_EQ(seen.physicsStack, 0x80000u);
    EXPECT_EQ(seen.fpu.mxcsr & 0xFFC0u, Plat::Fpu::Wanted().mxcsr & 0xFFC0u);
    EXPECT_EQ(seen.fpu.x87Control & 0x0F3Fu, Plat::Fpu::Wanted().x87Control & 0x0F3Fu);
    // The physics memory belongs to the loader thread alone.
    EXPECT_EQ(Havok::ThreadMemory::GetCurrent(), nullptr);
}

// Progress and result by the list's course: a first Load that is already Done publishes once.
TEST(LoadThreadTest, PublishesProgressAndResult)
{
    struct Case
    {
        std::vector<LoadResult> results;  // one entry each
        float entryProgress;
        LoadResult expected;
        float expectedProgress;
    };
    const Case cases[] = {
        {{Done}, 0.0f, Done, 1.0f},
        {{Done, Done, Done}, 0.0f, Done, 1.0f},
        {{Done, Failed, Done}, 0.0f, Failed, 1.0f / 3.0f},  // 33 percent, truncated
        {{Failed}, 0.5f, Failed, 0.0f},
    };
    for (const Case& c : cases)
    {
        InitList::Manager list("Loader Test");
        std::vector<CallEntry*> entries;
        for (size_t i = 0; i < c.results.size(); ++i)
        {
            const LoadResult result = c.results[i];
            auto entry = std::make_unique<CallEntry>([result] { return result; }, c.entryProgress);
            entries.push_back(entry.get());
            ASSERT_TRUE(list.Register(std::move(entry), "step " + std::to_string(i), 1.0f));
        }
        auto thread = std::make_unique<GameLoadThread>(list);
        while (!thread->IsFinished())
        {
            std::this_thread::yield();
        }
        EXPECT_EQ(thread->GetResult(), c.expected);
        EXPECT_FLOAT_EQ(thread->GetProgress(),
                        static_cast<float>(static_cast<int>(c.expectedProgress * 100.0f)) * 0.01f);
        thread.reset();
        for (const CallEntry* entry : entries)
        {
            EXPECT_EQ(entry->preloads, 1);
        }
        list.Unload();
    }
}

// Destroying the owner while the list still loads waits for the list; it does not cancel it.
TEST(LoadThreadTest, DestructionWaitsForTheList)
{
    InitList::Manager list("Loader Test");
    std::atomic<int> loads{0};
    for (int i = 0; i < 4; ++i)
    {
        ASSERT_TRUE(list.Register(std::make_unique<CallEntry>(
                                      [&loads]
                                      {
                                          std::this_thread::sleep_for(std::chrono::milliseconds(5));
                                          ++loads;
                                          return Done;
                                      }),
                                  "slow " + std::to_string(i), 1.0f));
    }
    {
        const GameLoadThread thread(list);
    }
    EXPECT_EQ(loads.load(), 4);
    EXPECT_EQ(list.GetState(), InitList::Manager::kStateLoaded);
    list.Unload();
}
// Construction returns once the thread runs, before its work ends; the work ends only when
// released, and the owner sees it finished after that.
TEST(LoadThreadTest, StartHandshakeReturnsWhileTheWorkRuns)
{
    class GatedThread : public LoadThread
    {
    public:
        explicit GatedThread(std::atomic<bool>& gate) : m_gate(gate) { Start(); }
        ~GatedThread() override { Join(); }

    private:
        int32_t Run() override
        {
            while (!m_gate.load())
            {
                std::this_thread::yield();
            }
            return 0;
        }
        std::atomic<bool>& m_gate;
    };
    std::atomic<bool> gate{false};
    GatedThread thread(gate);
    EXPECT_FALSE(thread.IsFinished());
    gate = true;
    for (int poll = 0; poll < 100000 && !thread.IsFinished(); ++poll)
    {
        std::this_thread::yield();
    }
    EXPECT_TRUE(thread.IsFinished());
}
}  // namespace
