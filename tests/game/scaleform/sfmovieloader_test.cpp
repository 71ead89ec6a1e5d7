#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/filesystem/filepath.h"
#include "game/scaleform/scaleformfile.h"
#include "support/tempfolder.h"

namespace
{
// A folder mounted as "DATA:" for one test.
class DataFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fs::FilePath::AddAlias("DATA", "sfloadertest", m_folder.Path(), 0));
    }
    void TearDown() override { fs::FilePath::RemoveAlias("DATA", "sfloadertest"); }

    // Writes the file below the folder and returns its "DATA:" path.
    std::string Write(const std::string& name, const std::string& content)
    {
        m_folder.Write(name, content);
        return "DATA:" + name;
    }

    testsupport::TempFolder m_folder;
};

using ScaleformFileTest = DataFolder;

TEST_F(ScaleformFileTest, SeeksFromEachOriginWithinTheFile)
{
    struct Case
    {
        int32_t start;
        int32_t offset;
        int32_t origin;
        int32_t expected;
    };
    // From the end the offset counts backwards: length - offset.
    const Case cases[] = {
        {0, 10, 0, 10},   {0, 150, 0, 100}, {0, -5, 0, 0},   {40, 10, 1, 50},
        {40, -50, 1, 0},  {40, 70, 1, 100}, {0, 10, 2, 90},  {0, 0, 2, 100},
        {0, -10, 2, 100}, {0, 130, 2, 0},   {40, 10, 7, -1},
    };
    const std::string path = Write("hundred.bin", std::string(100, 'x'));
    for (const Case& c : cases)
    {
        ScaleformFile file = ScaleformFile::Open(path);
        ASSERT_TRUE(file.IsValid());
        ASSERT_EQ(file.Seek(c.start, ScaleformFile::kSeekSet), c.start);
        EXPECT_EQ(file.Seek(c.offset, c.origin), c.expected)
            << "start " << c.start << " offset " << c.offset << " origin " << c.origin;
    }
}

TEST_F(ScaleformFileTest, ReadsThroughTheAliasAndStopsAtTheEnd)
{
    ScaleformFile file = ScaleformFile::Open(Write("ui/five.bin", "abcde"));
    ASSERT_TRUE(file.IsValid());
    EXPECT_STREQ(file.GetFilePath(), "DATA:ui/five.bin");
    EXPECT_EQ(file.GetLength(), 5);
    EXPECT_EQ(file.GetErrorCode(), 0);
    char buffer[8] = {};
    EXPECT_EQ(file.Read(buffer, 3), 3);
    EXPECT_EQ(std::string(buffer, 3), "abc");
    EXPECT_EQ(file.Tell(), 3);
    EXPECT_EQ(file.BytesAvailable(), 2);
    EXPECT_EQ(file.SkipBytes(1), 4);
    EXPECT_EQ(file.Read(buffer, 8), 1);
    EXPECT_EQ(buffer[0], 'e');
    EXPECT_EQ(file.Read(buffer, -1), 0);
    EXPECT_EQ(file.Write("z", 1), -1);
    EXPECT_FALSE(file.IsWritable());
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.IsValid());
}

// Without a stream (a missing file, or after Close) every operation reports failure.
TEST_F(ScaleformFileTest, WithoutAStreamEveryOperationFails)
{
    ScaleformFile missing = ScaleformFile::Open("DATA:absent.bin");
    ScaleformFile closed = ScaleformFile::Open(Write("present.bin", "abc"));
    ASSERT_TRUE(closed.IsValid());
    closed.Close();
    for (ScaleformFile* file : {&missing, &closed})
    {
        char buffer[4];
        EXPECT_FALSE(file->IsValid());
        EXPECT_EQ(file->GetFilePath(), nullptr);
        EXPECT_EQ(file->Tell(), -1);
        EXPECT_EQ(file->LGetLength(), -1);
        EXPECT_EQ(file->GetErrorCode(), -1);
        EXPECT_EQ(file->Read(buffer, 4), -1);
        EXPECT_EQ(file->Seek(10, ScaleformFile::kSeekEnd), -1);
        EXPECT_EQ(file->BytesAvailable(), -1);
        EXPECT_FALSE(file->Flush());
    }
}
}  // namespace
