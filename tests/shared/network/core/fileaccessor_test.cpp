// The standard file accessor: opening by mode, reads bounded by the size at opening, seeks by
// origin, writes, the path and renaming over another file.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "shared/network/core/fileaccessor.h"
#include "support/tempfolder.h"

namespace
{
using Net::FileAccessor;
using Net::StandardFileAccessor;
using testsupport::ReadFile;
using testsupport::TempFolder;

class StandardFileAccessorTest : public ::testing::Test
{
protected:
    std::string TenBytes() { return m_folder.Write("ten.bin", "0123456789"); }

    TempFolder m_folder;
    StandardFileAccessor m_files;
};
}  // namespace

TEST_F(StandardFileAccessorTest, OpensByMode)
{
    struct Case
    {
        int32_t mode;
        bool exists;
        bool opens;
        int64_t position;  // after Open
    };
    const Case cases[] = {
        {FileAccessor::kModeRead, false, false, -1},
        {FileAccessor::kModeRead, true, true, 0},
        {FileAccessor::kModeUpdateFromStart, false, true, 0},  // created
        {FileAccessor::kModeUpdateFromStart, true, true, 0},
        {FileAccessor::kModeUpdateAtEnd, false, true, 0},  // created
        {FileAccessor::kModeUpdateAtEnd, true, true, 10},
        {3, true, false, -1},
        {-1, true, false, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " exists " << c.exists);
        TempFolder folder;
        const std::string path =
            c.exists ? folder.Write("f.bin", "0123456789") : folder.File("f.bin");
        StandardFileAccessor files;
        EXPECT_EQ(files.Open(path.c_str(), c.mode), c.opens);
        EXPECT_EQ(files.Tell(), c.position);
        std::string stored;
        EXPECT_EQ(files.GetPath(stored), c.opens);
        files.Close();
        EXPECT_EQ(std::filesystem::exists(path), c.exists || c.opens);
        if (c.exists)
        {
            EXPECT_EQ(ReadFile(path), "0123456789");  // opening changes nothing
        }
    }
}

TEST_F(StandardFileAccessorTest, ReadsAreBoundedByTheSizeAtOpen)
{
    const std::string path = TenBytes();
    ASSERT_TRUE(m_files.Open(path.c_str(), FileAccessor::kModeUpdateAtEnd));
    // Reads start at the start whatever the position, and leave the buffer as long as the file.
    std::vector<uint8_t> buffer;
    EXPECT_EQ(m_files.Read(buffer, 4), 4u);
    ASSERT_EQ(buffer.size(), 10u);
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 4), "0123");
    EXPECT_EQ(m_files.Read(buffer, 11), 0u);
    EXPECT_TRUE(buffer.empty());

    // Grown since Open: still read only up to the size recorded then.
    ASSERT_TRUE(m_files.Seek(FileAccessor::kOriginEnd, 0));
    ASSERT_TRUE(m_files.Write("ab", 2));
    EXPECT_EQ(m_files.Read(buffer, 12), 0u);
    EXPECT_EQ(m_files.Read(buffer, 10), 10u);
    m_files.Close();
    EXPECT_EQ(ReadFile(path), "0123456789ab");

    // Created empty: nothing to read.
    ASSERT_TRUE(m_files.Open(m_folder.File("new.bin").c_str(), FileAccessor::kModeUpdateFromStart));
    EXPECT_EQ(m_files.Read(buffer, 1), 0u);
    EXPECT_TRUE(buffer.empty());
}

// Reading from an offset: the standard accessor reads there, any other accessor through the
// first bytes that Read gives; both stop at the size the file had at Open.
TEST_F(StandardFileAccessorTest, ReadsFromAnOffset)
{
    // An accessor with only the interface's own ReadAt.
    struct FirstBytesOnly : StandardFileAccessor
    {
        uint64_t ReadAt(int64_t offset, std::vector<uint8_t>& buffer, uint64_t length) override
        {
            return FileAccessor::ReadAt(offset, buffer, length);
        }
    };
    struct Case
    {
        int64_t offset;
        uint64_t length;
        std::string standard;  // what the standard accessor reads
        std::string first;     // what the interface's ReadAt reads
    };
    const Case cases[] = {
        {0, 4, "0123", "0123"}, {6, 4, "6789", "6789"}, {8, 4, "89", ""},
        {10, 1, "", ""},        {-1, 2, "", ""},        {3, 0, "", ""},
    };
    const std::string path = TenBytes();
    StandardFileAccessor standard;
    FirstBytesOnly first;
    ASSERT_TRUE(standard.Open(path.c_str(), FileAccessor::kModeRead));
    ASSERT_TRUE(first.Open(path.c_str(), FileAccessor::kModeRead));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << " length " << c.length);
        std::vector<uint8_t> bytes = {1};
        EXPECT_EQ(standard.ReadAt(c.offset, bytes, c.length), c.standard.size());
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.standard);
        bytes = {1};
        EXPECT_EQ(first.ReadAt(c.offset, bytes, c.length), c.first.size());
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.first);
    }
}

TEST_F(StandardFileAccessorTest, SeeksByOriginAndRefusesOthers)
{
    ASSERT_TRUE(m_files.Open(TenBytes().c_str(), FileAccessor::kModeRead));
    EXPECT_TRUE(m_files.Seek(FileAccessor::kOriginStart, 3));
    EXPECT_EQ(m_files.Tell(), 3);
    EXPECT_TRUE(m_files.Seek(FileAccessor::kOriginCurrent, 2));
    EXPECT_EQ(m_files.Tell(), 5);
    EXPECT_FALSE(m_files.Seek(3, 1));
    EXPECT_EQ(m_files.Tell(), 5);
    EXPECT_TRUE(m_files.Seek(FileAccessor::kOriginEnd, -4));
    EXPECT_EQ(m_files.Tell(), 6);
    EXPECT_TRUE(m_files.Seek(FileAccessor::kOriginEnd, 0));
    EXPECT_EQ(m_files.Tell(), 10);
    EXPECT_FALSE(m_files.Seek(FileAccessor::kOriginStart, -1));
}

TEST_F(StandardFileAccessorTest, WritesFromStartOrAtEndAndNeverZeroBytes)
{
    const std::string path = TenBytes();
    ASSERT_TRUE(m_files.Open(path.c_str(), FileAccessor::kModeUpdateFromStart));
    EXPECT_TRUE(m_files.Write("AB", 2));
    EXPECT_FALSE(m_files.Write("CD", 0));
    EXPECT_FALSE(m_files.Write(nullptr, 2));
    ASSERT_TRUE(m_files.Open(path.c_str(), FileAccessor::kModeUpdateAtEnd));
    EXPECT_TRUE(m_files.Write("YZ", 2));
    EXPECT_EQ(m_files.Tell(), 12);
    m_files.Close();
    EXPECT_EQ(ReadFile(path), "AB23456789YZ");

    // A closed accessor reads, writes and seeks nothing.
    std::vector<uint8_t> buffer;
    EXPECT_FALSE(m_files.Write("AB", 2));
    EXPECT_EQ(m_files.Read(buffer, 1), 0u);
    EXPECT_FALSE(m_files.Seek(FileAccessor::kOriginStart, 0));
    EXPECT_EQ(m_files.Tell(), -1);
    EXPECT_TRUE(m_files.IsSpaceAvailable(1ull << 40));
    EXPECT_FALSE(m_files.Remove());
    EXPECT_TRUE(std::filesystem::exists(path));
}

TEST_F(StandardFileAccessorTest, PathAndRenameOverAnotherFile)
{
    std::string stored;
    EXPECT_FALSE(m_files.GetPath(stored));
    EXPECT_FALSE(m_files.Rename(m_folder.File("x").c_str()));
    EXPECT_FALSE(m_files.Open(m_folder.File("missing").c_str(), FileAccessor::kModeRead));
    EXPECT_FALSE(m_files.GetPath(stored));

    const std::string old = TenBytes();
    const std::string fresh = m_folder.File("fresh.tmp");
    ASSERT_TRUE(m_files.Open(fresh.c_str(), FileAccessor::kModeUpdateFromStart));
    ASSERT_TRUE(m_files.Write("new", 3));
    ASSERT_TRUE(m_files.GetPath(stored));
    EXPECT_EQ(stored, fresh);
    EXPECT_TRUE(m_files.Rename(old.c_str()));
    EXPECT_EQ(ReadFile(old), "new");
    EXPECT_FALSE(std::filesystem::exists(fresh));
    ASSERT_TRUE(m_files.GetPath(stored));
    EXPECT_EQ(stored, old);
    // Renaming into a folder that does not exist fails and keeps the file.
    EXPECT_FALSE(m_files.Rename(m_folder.File("no/such/folder").c_str()));
    EXPECT_EQ(ReadFile(old), "new");
}
