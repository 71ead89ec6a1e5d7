// The file logger lists the files the file layer opens, by alias root and source.
#include "engine/util/filepathlogger.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "apptestfolder.h"
#include "engine/filesystem/bytestream.h"
#include "engine/filesystem/filepath.h"
#include "engine/util/logfile.h"

namespace stdfs = std::filesystem;

namespace
{
class FilePathLoggerTest : public AppTestFolder
{
protected:
    void SetUp() override
    {
        AppTestFolder::SetUp();
        m_logs = m_root / "logs";
        stdfs::create_directories(m_logs);
        LogFile::SetLogFolder(m_logs.string() + "/");
        WriteFile(m_root / "raw/a.txt", "a");
        WriteFile(m_root / "mod/b.txt", "b");
        WriteFile(m_root / "other/c.txt", "c");
        ASSERT_TRUE(
            fs::FilePath::AddAlias("LoggerData", "Raw HD Data", (m_root / "raw").string(), 100));
        ASSERT_TRUE(
            fs::FilePath::AddAlias("LoggerData", "Mod HD Data", (m_root / "mod").string(), 90));
        ASSERT_TRUE(fs::FilePath::AddAlias("LoggerOther", "hd", (m_root / "other").string(), 100));
    }
    void TearDown() override
    {
        fs::FilePath::RemoveListener("test listener");
        fs::FilePath::RemoveAlias("LoggerData");
        fs::FilePath::RemoveAlias("LoggerOther");
        LogFile::SetLogFolder("");
        AppTestFolder::TearDown();
    }
    static void Open(const char* path) { fs::FilePath::OpenStream(path, fs::ByteStream::ModeRead); }
    stdfs::path m_logs;
};

TEST_F(FilePathLoggerTest, ListsFilesByAliasRootAndSource)
{
    {
        FilePathLogger logger;
        ASSERT_TRUE(logger.AddList("loggerdata", "Raw HD Data", "Files-Raw.txt", false));
        ASSERT_TRUE(logger.AddList("LoggerData", "mod hd data", "Files-Mod", false));
        ASSERT_TRUE(logger.AddList("LoggerData", nullptr, "Files-AllData.txt", false));
        ASSERT_TRUE(logger.AddList(nullptr, nullptr, "Files-All.txt", true));
        EXPECT_EQ(logger.GetListCount(), 4u);
        EXPECT_EQ(logger.GetListPath(1), (m_logs / "Files-Mod.txt").string());
        ASSERT_TRUE(fs::FilePath::AddListener("test listener", &logger));
        EXPECT_FALSE(fs::FilePath::AddListener("TEST LISTENER", &logger));

        logger.AddComment("[APP START]");
        Open("LoggerData:a.txt");
        Open("LoggerData:b.txt");
        Open("loggerdata:A.TXT");  // the same file again
        Open("LoggerData:missing.txt");
        Open("LoggerOther:c.txt");
        logger.AddComment("[MISSION_LOAD] 'x'\nsecond line");
        EXPECT_TRUE(fs::FilePath::RemoveListener("test listener"));
        Open("LoggerOther:c.txt");  // no longer heard
    }
    EXPECT_EQ(ReadFile(m_logs / "Files-Raw.txt"),
              "# [APP START]\nLoggerData:a.txt\n# [MISSION_LOAD] 'x' second line\n");
    EXPECT_EQ(ReadFile(m_logs / "Files-Mod.txt"),
              "# [APP START]\nLoggerData:b.txt\n# [MISSION_LOAD] 'x' second line\n");
    EXPECT_EQ(ReadFile(m_logs / "Files-AllData.txt"),
              "# [APP START]\nLoggerData:a.txt\nLoggerData:b.txt\n"
              "# [MISSION_LOAD] 'x' second line\n");
    EXPECT_EQ(ReadFile(m_logs / "Files-All.txt"),
              "# [APP START]\nLoggerData:a.txt\nLoggerData:b.txt\nloggerdata:A.TXT\n"
              "LoggerOther:c.txt\n# [MISSION_LOAD] 'x' second line\n");
}

TEST_F(FilePathLoggerTest, ListenersNeedANameAndAListener)
{
    FilePathLogger logger;
    EXPECT_FALSE(fs::FilePath::AddListener("", &logger));
    EXPECT_FALSE(fs::FilePath::AddListener("x", nullptr));
    EXPECT_FALSE(fs::FilePath::RemoveListener("never added"));
    EXPECT_FALSE(logger.AddList(nullptr, nullptr, "../escape", false));  // refused by LogFile
    EXPECT_EQ(logger.GetListCount(), 0u);
}
}  // namespace
