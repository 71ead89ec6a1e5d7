/*
 * Checks the network memory pool through its usage counters: objects of both mixins are charged to
 * one pool, two threads can allocate from it together, and a full pool yields null objects. The
 * tests share that pool, so they compare readings taken before and after and do not expect an
 * empty one. The exhaustion test fills the pool for one inner scope, and the driver it works with
 * has to exist before that scope.
 */
#include "shared/network/core/networkmemorypool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "engine/memory/mempool.h"
#include "shared/network/core/asyncjob.h"
#include "shared/network/core/asyncjobdriver.h"

namespace
{
size_t InUse()
{
    return MemPoolStatistics(Net::NetworkMemoryPool::GetPool()).inUseBytes;
}

struct ServiceObject : Net::NetworkMemoryPool
{
    char payload[48] = {};
};

struct SessionObject : Net::SessionMemoryPool
{
    char payload[80] = {};
};

class IdleJob : public Net::AsyncJob
{
public:
    IdleJob() : AsyncJob("IdleAsync") {}
    Net::JobState Process() override { return Net::kJobWaiting; }
};

// Takes every byte the pool has left while it lives.
class PoolExhaustion
{
public:
    // The remaining size is worked out first and requested as one block, so free bytes split into
    // pieces would make this fail; Holds lets a test check that.
    PoolExhaustion()
        : m_block(Net::NetworkMemoryPool::Allocate(Net::NetworkMemoryPool::kPoolBytes - InUse()))
    {
    }
    ~PoolExhaustion() { Net::NetworkMemoryPool::Free(m_block); }
    PoolExhaustion(const PoolExhaustion&) = delete;
    PoolExhaustion& operator=(const PoolExhaustion&) = delete;
    bool Holds() const { return m_block != nullptr; }

private:
    void* m_block;
};

TEST(NetworkMemoryPoolTest, ObjectsOfBothMixinsLiveInTheNamedPool)
{
    MemPool* pool = Net::NetworkMemoryPool::GetPool();
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(Net::NetworkMemoryPool::GetPool(), pool);

    // Exactly one pool of that name shows in the memory statistics.
    std::vector<MemPool*> pools(static_cast<size_t>(MemPoolCount()) + 8);
    // The list call returns how many pools it wrote, and the vector is cut to that, so the spare
    // elements are not walked as null pools.
    pools.resize(static_cast<size_t>(MemPoolList(pools.data(), static_cast<int>(pools.size()))));
    int named = 0;
    for (MemPool* listed : pools)
    {
        if (std::strcmp(MemPoolName(listed), "CombinedNetworkMemoryPool") == 0)
        {
            EXPECT_EQ(listed, pool);
            ++named;
        }
    }
    EXPECT_EQ(named, 1);

    const size_t before = InUse();
    auto* service = new ServiceObject;
    auto* session = new SessionObject;
    ASSERT_NE(service, nullptr);
    ASSERT_NE(session, nullptr);
    // The counter moves by the exact object sizes, with no header or rounding added.
    EXPECT_EQ(InUse(), before + sizeof(ServiceObject) + sizeof(SessionObject));
    delete service;
    delete session;
    EXPECT_EQ(InUse(), before);

    Net::NetworkMemoryPool::Free(nullptr);
    EXPECT_EQ(InUse(), before);
}

TEST(NetworkMemoryPoolTest, TheMainAndTheNetworkThreadAllocateAtOnce)
{
    const size_t before = InUse();
    const uint64_t allocations =
        MemPoolStatistics(Net::NetworkMemoryPool::GetPool()).totalAllocations;
    constexpr int kRounds = 2000;
    auto churn = []
    {
        for (int i = 0; i < kRounds; ++i)
        {
            auto* session = new SessionObject;
            auto* service = new ServiceObject;
            // A failed ASSERT returns from this lambda call only, which is why the lambda has to
            // return void.
            ASSERT_NE(session, nullptr);
            ASSERT_NE(service, nullptr);
            session->payload[0] = 1;
            delete service;
            delete session;
        }
    };
    std::thread network(churn);
    churn();
    network.join();
    EXPECT_EQ(InUse(), before);
    // Two threads, 2000 rounds and two objects a round make 4 * 2000 = 8000 allocations; a lost
    // update would leave the total short.
    EXPECT_EQ(MemPoolStatistics(Net::NetworkMemoryPool::GetPool()).totalAllocations,
              allocations + uint64_t{4} * kRounds);
}

TEST(NetworkMemoryPoolTest, AFullPoolGivesNullObjectsThatEveryCallerCopesWith)
{
    // The driver comes from the same pool, as the null `other` below shows, so it has to be made
    // while there is room.
    auto driver = std::make_unique<Net::AsyncJobDriver>();
    {
        PoolExhaustion full;
        ASSERT_TRUE(full.Holds());
        EXPECT_EQ(Net::NetworkMemoryPool::Allocate(1), nullptr);

        // No constructor runs: the members that would hold the objects stay null.
        Net::AsyncJob* job = new IdleJob;
        Net::AsyncJobDriver* other = new Net::AsyncJobDriver;
        SessionObject* session = new SessionObject;
        EXPECT_EQ(job, nullptr);
        EXPECT_EQ(other, nullptr);
        EXPECT_EQ(session, nullptr);

        driver->AddJob(job);
        driver->RegisterJob(job);
        EXPECT_FALSE(driver->HasJob(job));
        Net::AsyncJobDriver::JobEntry entry;
        EXPECT_FALSE(driver->FindJob(job, entry));
        driver->RemoveJob(job);
        // Step reports false because the null job was never added; with the waiting job below it
        // reports true.
        EXPECT_FALSE(driver->Step(false));
        delete job;
        delete other;
        delete session;
    }
    // Room again once the pool's blocks come back.
    Net::AsyncJob* job = new IdleJob;
    ASSERT_NE(job, nullptr);
    driver->AddJob(job);
    EXPECT_TRUE(driver->Step(false));
    EXPECT_TRUE(driver->IsJobRunning("IdleAsync", nullptr));
}
}  // namespace
