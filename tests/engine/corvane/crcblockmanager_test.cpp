/*
 * Takes checksum blocks of a TestWorld through the single CRCBlockManager and checks what is kept
 * under each tick. The fixture points the log folder at a folder of its own and starts the
 * manager, so a dumped block can be found by listing that folder. The tests then start and stop
 * the manager, take, replace and release blocks, and dump one by its tick. The manager and the log
 * folder are shared by the whole process, which is why TearDown puts both back.
 */
#include "engine/corvane/crcblockmanager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/corvane/testworld.h"
#include "engine/corvane/tracecapture.h"
#include "engine/util/crc/crcblock.h"
#include "engine/util/logfile.h"
#include "engine/util/testfolder.h"

namespace
{
using corvanetest::TestWorld;
using corvanetest::TraceCapture;

class CRCBlockManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The old folder has to be read before it is overwritten, as TearDown restores it from
        // here.
        m_previousFolder = LogFile::GetLogFolder();
        LogFile::SetLogFolder(m_folder.Path());
        CRCBlockManager::Initialize();
    }
    void TearDown() override
    {
        CRCBlockManager::Shutdown();
        LogFile::SetLogFolder(m_previousFolder);
    }

    // Dereferences the instance, so it may be called only between Initialize and Shutdown.
    CRCBlockManager& Manager() { return *CRCBlockManager::Instance(); }

    TestFolder m_folder;
    std::string m_previousFolder;
};

TEST_F(CRCBlockManagerTest, ExistsBetweenInitializeAndShutdown)
{
    CRCBlockManager* first = CRCBlockManager::Instance();
    ASSERT_NE(first, nullptr);
    // A second Initialize keeps the running instance, and with it the pointer taken above.
    CRCBlockManager::Initialize();
    EXPECT_EQ(CRCBlockManager::Instance(), first);
    CRCBlockManager::Shutdown();
    EXPECT_EQ(CRCBlockManager::Instance(), nullptr);
    // Leaves a running manager for TearDown to shut down, as in the other tests.
    CRCBlockManager::Initialize();
}

TEST_F(CRCBlockManagerTest, KeepsOneBlockPerTickWithTheWorldsChecksum)
{
    EXPECT_EQ(Manager().CreateCRCBlock(), 0u);  // no world
    EXPECT_EQ(Manager().GetBlockCount(), 0u);

    TestWorld world(2);
    CRCBlock expected;
    world.GetSyncToken(expected);
    EXPECT_EQ(Manager().CreateCRCBlock(), expected.GetCRCValue());
    EXPECT_TRUE(Manager().HasCRCBlock(0));

    world.UnLockRandom();
    // One step moves the tick from 0 to 1, so the next block is kept beside block 0.
    world.Simulate();
    const uint32_t afterStep = Manager().CreateCRCBlock();
    EXPECT_NE(afterStep, expected.GetCRCValue());
    uint32_t kept = 0;
    ASSERT_TRUE(Manager().GetChecksum(1, kept));
    EXPECT_EQ(kept, afterStep);

    // A block of the same tick replaces the old one.
    world.GetTestPlayer(Player::Base_PlayerID)->value += 1;
    const uint32_t replaced = Manager().CreateCRCBlock(world);
    ASSERT_TRUE(Manager().GetChecksum(1, kept));
    EXPECT_EQ(kept, replaced);
    // Still two blocks, for ticks 0 and 1: three were taken in the world, but the last shares tick
    // 1.
    EXPECT_EQ(Manager().GetBlockCount(), 2u);

    Manager().ReleaseCRCBlock(0);
    // Releasing a tick twice, or one that was never kept (77), does nothing: the count drops from
    // 2 to 1.
    Manager().ReleaseCRCBlock(0);
    Manager().ReleaseCRCBlock(77);
    EXPECT_FALSE(Manager().HasCRCBlock(0));
    EXPECT_EQ(Manager().GetBlockCount(), 1u);
}

TEST_F(CRCBlockManagerTest, DumpsAKeptBlockAndReportsAMissingOne)
{
    TestWorld world(1);
    Manager().CreateCRCBlock();
    ASSERT_TRUE(Manager().DumpCRCBlock(0, "SyncError_0"));
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_folder.Path()))
    {
        const std::string text = TestFolder::Read(entry.path().string());
        EXPECT_NE(text.find("SyncError_0"), std::string::npos);
        EXPECT_NE(text.find("RandomDrawCount"), std::string::npos);
        ++files;
    }
    EXPECT_EQ(files, 1u);

    TraceCapture trace;
    EXPECT_FALSE(Manager().DumpCRCBlock(5, "SyncError_5"));
    EXPECT_EQ(trace.Count("no checksum block of frame 5 to dump as 'SyncError_5'"), 1u);
}
}  // namespace
