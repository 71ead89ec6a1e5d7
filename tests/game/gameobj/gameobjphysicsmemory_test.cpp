// The end of a match gives the physics layer's wholly free pages back.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/game/src/gameobj/gameobj.h"
#include "game/game/src/gameobj/sync/echosynchronization.h"
#include "shared/havok/havok.h"
#include "shared/havok/vantorhkpoolmemory.h"

namespace
{
TEST(GameObjPhysicsMemoryTest, TheMatchEndCollectsThePhysicsPoolGarbage)
{
    Havok::HavokStartup("Data:");
    ASSERT_TRUE(Havok::IsHavokReady());
    Havok::VantorHkPoolMemory& memory = *Havok::GetHavokPoolMemory();
    GameObj session;
    session.StartGameObj(std::make_unique<EchoSynchronization>(), nullptr, nullptr, nullptr,
                         nullptr);
    ASSERT_TRUE(session.IsMatchRunning());
    // What the match's physics used and gave back: several pages of free blocks.
    std::vector<void*> blocks;
    for (int i = 0; i < 300; ++i)
    {
        blocks.push_back(memory.allocate(200, 0));
    }
    for (void* block : blocks)
    {
        memory.free(block, 200, 0);
    }
    EXPECT_GT(memory.GetStatistics().pages, 3u);
    session.EndGameObj();
    EXPECT_FALSE(session.IsMatchRunning());
    EXPECT_EQ(memory.GetStatistics().pages, 1u);  // the page blocks are carved from
    Havok::HavokShutdown();
}
}  // namespace
