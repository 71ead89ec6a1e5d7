// The network layer's file access inside the "cache" alias: refused names, whole-file reads,
// writes, seeks by named origin, removal and the free-space check.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "apptestfolder.h"
#include "engine/filesystem/filepath.h"
#include "game/game/src/app/netfileaccessor.h"

namespace
{
// Each test drives one accessor against a real folder on disk, which the fixture creates under the
// test root and registers as the "cache" alias. Files are opened by plain name, then written,
// read, sought or deleted through the accessor, and results are checked both by its answers and by
// looking at the disk directly. The accessor carries its open file and position from call to call,
// so the order of calls within a test matters.
class NetFileAccessorTest : public AppTestFolder
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because the cache path is built from m_root.
        AppTestFolder::SetUp();
        m_cache = m_root / "cache";
        std::filesystem::create_directories(m_cache);
        ASSERT_TRUE(fs::FilePath::AddAlias("cache", "hd", m_cache.string() + "/", 100));
    }
    void TearDown() override
    {
        fs::FilePath::RemoveAlias("cache");
        AppTestFolder::TearDown();
    }

    std::filesystem::path m_cache;
    // Constructed with the fixture, before SetUp registers the alias, so the alias has to be
    // looked up later than construction.
    NetFileAccessor m_files{"cache"};
};

using Origin = NetFileAccessor::SeekOrigin;
}  // namespace

TEST_F(NetFileAccessorTest, NamesThatLeaveTheFolderAreRefused)
{
    WriteFile(m_root / "secret.txt", "keep");
    // Two dots are refused anywhere in a name, so "x..y" fails although it climbs nowhere.
    for (const char* name :
         {"", "..", "../secret.txt", "a/b", "a\\b", "C:x", "x..y", "/etc/passwd"})
    {
        EXPECT_FALSE(m_files.Open(name, false)) << name;
        EXPECT_FALSE(m_files.Open(name, true)) << name;
    }
    EXPECT_TRUE(Traced("NetFileAccessor::Open - error, refused the file name '../secret.txt'."));
    EXPECT_EQ(ReadFile(m_root / "secret.txt"), "keep");
    EXPECT_FALSE(m_files.Delete());  // nothing was opened
    EXPECT_TRUE(NetFileAccessor::IsPlainFileName("patch-1.2.bin"));
}

TEST_F(NetFileAccessorTest, WritesReadsBackWholeAndSeeksByNamedOrigin)
{
    ASSERT_TRUE(m_files.Open("download.bin", true));
    const std::string data = "0123456789";
    EXPECT_TRUE(m_files.Write(data.data(), 5, 0));
    // The last two arguments are the low and high halves of the size: 5 and 1 ask for 2^32 + 5
    // bytes. The position stays at 5 from the write before.
    EXPECT_FALSE(m_files.Write(data.data() + 5, 5, 1));  // above 32 bits: nothing written
    EXPECT_EQ(m_files.GetPosition(), 5u);
    m_files.Close();
    EXPECT_EQ(ReadFile(m_cache / "download.bin"), "01234");

    ASSERT_TRUE(m_files.Open("download.bin", false));
    // Starts non-empty so that the check below proves a failed read clears the buffer.
    std::vector<uint8_t> buffer{1, 2, 3};
    EXPECT_EQ(m_files.ReadAll(buffer, 10, 0), 0u);  // longer than the file
    EXPECT_TRUE(buffer.empty());
    EXPECT_EQ(m_files.ReadAll(buffer, 5, 1), 0u);

    const struct
    {
        Origin origin;
        int64_t offset;
        bool ok;
        uint64_t position;
    } seeks[] = {
        {Origin::End, 0, true, 5}, {Origin::Start, 2, true, 2},   {Origin::Current, 1, true, 3},
        {Origin::End, 5, true, 0}, {Origin::Start, -1, false, 0}, {Origin::End, 6, false, 0},
    };
    // Rows share one position, so their order counts: Start 2 then Current 1 gives 3. End offsets
    // count backwards, so End 5 in this 5-byte file lands on 0 and End 6 is refused, leaving the
    // position alone.
    for (const auto& seek : seeks)
    {
        EXPECT_EQ(m_files.Seek(seek.origin, seek.offset), seek.ok)
            << static_cast<int>(seek.origin) << " " << seek.offset;
        EXPECT_EQ(m_files.GetPosition(), seek.position);
    }

    // A read after a seek still reads the file from its start.
    ASSERT_TRUE(m_files.Seek(Origin::Start, 3));
    EXPECT_EQ(m_files.ReadAll(buffer, 5, 0), 5u);
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), "01234");

    // Deletes the file while it is still open and leaves the accessor closed, which the calls
    // below rely on.
    EXPECT_TRUE(m_files.Delete());
    EXPECT_FALSE(std::filesystem::exists(m_cache / "download.bin"));
    EXPECT_FALSE(m_files.Delete());  // already gone

    // A closed accessor answers false or 0.
    EXPECT_EQ(m_files.GetPosition(), 0u);
    EXPECT_FALSE(m_files.Seek(Origin::Start, 0));
    EXPECT_FALSE(m_files.Write(data.data(), 1, 0));
    EXPECT_EQ(m_files.ReadAll(buffer, 1, 0), 0u);
    EXPECT_FALSE(m_files.SetRoot("elsewhere"));
    EXPECT_EQ(m_files.GetRoot(), "");
}

TEST_F(NetFileAccessorTest, SpaceCheckWithoutAFolderAnswersNoSpace)
{
    EXPECT_FALSE(m_files.IsSpaceAvailable(1, 0));  // nothing opened: no folder to ask
    EXPECT_TRUE(Traced("DownloadAsync - cannot determine drive name from file path ([])."));
    ASSERT_TRUE(m_files.Open("space.bin", true));
    EXPECT_TRUE(m_files.IsSpaceAvailable(1, 0));
    // A high half of 0xFFFFFFFF asks for 2^64 - 2^32 bytes, just under the 16 EiB noted.
    EXPECT_FALSE(m_files.IsSpaceAvailable(0, 0xFFFFFFFFu));  // 16 EiB
}
