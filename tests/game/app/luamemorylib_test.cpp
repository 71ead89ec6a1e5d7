// The "memory" Lua library: the memory map and pool dumps land in the log folder, names that
// would leave it are refused, and pool validation counts the pools that fail.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/memory/mempool.h"
#include "engine/util/logfile.h"
#include "engine/velloc/lualibman.h"
#include "game/app/apptestfolder.h"
#include "game/game/src/app/lua/luamemorylib.h"
#include "game/game/src/app/userfolders.h"

namespace
{
// Runs the library's dump functions against a real log folder and checks their return codes and
// the files they leave. SetUp must create the user folders before it can ask for the log folder
// and point LogFile at it; the tests then call LuaMemoryLib directly and read the results back
// through FindLog.
class LuaMemoryLibTest : public AppTestFolder
{
protected:
    void SetUp() override
    {
        AppTestFolder::SetUp();
        ASSERT_TRUE(UserFolders::Setup());
        m_logs = UserFolders::GetFolder("LOG");
        LogFile::SetLogFolder(m_logs);
        LuaMemoryLib::CreateOnce();
    }
    void TearDown() override
    {
        LogFile::SetLogFolder("");
        UserFolders::Remove();
        AppTestFolder::TearDown();
    }
    // The first file in the log folder (recursively) whose name starts with `prefix`.
    std::string FindLog(const std::string& prefix) const
    {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_logs))
        {
            // Searching backwards from position 0 can match only at the start, which makes this a
            // prefix test.
            if (entry.path().filename().string().rfind(prefix, 0) == 0)
            {
                std::ifstream in(entry.path());
                std::stringstream text;
                text << in.rdbuf();
                return text.str();
            }
        }
        // An empty result makes the callers' searches return npos, so a missing dump fails their
        // checks.
        return std::string();
    }

    std::string m_logs;
};
}  // namespace

TEST_F(LuaMemoryLibTest, IsRegisteredUnderItsName)
{
    EXPECT_NE(LuaLibMan::FindLibrary("memory"), nullptr);
}

TEST_F(LuaMemoryLibTest, DumpsTheMemoryMapIntoTheLogFolder)
{
    EXPECT_EQ(LuaMemoryLib::MemDump(), 0);
    EXPECT_NE(FindLog("vmmap").find("/"), std::string::npos);  // the copy of /proc/self/maps
    EXPECT_EQ(LuaMemoryLib::MemDumpF("mapdir"), 0);
    // The plain concatenation relies on m_logs ending in a separator.
    EXPECT_TRUE(std::filesystem::exists(m_logs + "mapdir"));
    for (const char* unsafe : {"..", "../outside", "a/b", "c:\\x"})
    {
        EXPECT_NE(LuaMemoryLib::MemDumpF(unsafe), 0) << unsafe;
    }
    EXPECT_FALSE(std::filesystem::exists(m_logs + "../outside"));
}

TEST_F(LuaMemoryLibTest, WritesPoolSizesAndPoolBlocks)
{
    MemPool* pool = MemPoolCreate("luamemorytest", kMemPoolGeneral, 4096, true, 0);
    ASSERT_NE(pool, nullptr);
    // Stays allocated through the dumps and the validation, so the pool is in use while they run,
    // and is freed before the pool is destroyed.
    void* block = MemPoolAlloc(pool, 40);
    ASSERT_TRUE(LuaMemoryLib::MemPoolSizes());
    const std::string sizes = FindLog("pooldump");
    EXPECT_EQ(sizes.rfind("address,poolname,inuse,max\n", 0), 0u);
    EXPECT_NE(sizes.find(",luamemorytest,"), std::string::npos);
    EXPECT_EQ(LuaMemoryLib::MemToFile("luamemorytest"), 0);
    EXPECT_EQ(FindLog("memtofile_luamemorytest").rfind("address,size", 0), 0u);
    EXPECT_NE(LuaMemoryLib::MemToFile("../escape"), 0);
    // A harmless name is still refused when no pool bears it.
    EXPECT_NE(LuaMemoryLib::MemToFile("no such pool"), 0);
    EXPECT_EQ(LuaMemoryLib::MemValidate(), 0);
    MemPoolFree(pool, block);
    MemPoolDestroy(pool);
}
