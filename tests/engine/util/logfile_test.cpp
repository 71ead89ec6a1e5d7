/*
 * Checks log files by writing real ones and reading them back: naming, date stamps, refused names,
 * flushing and writes from several threads. The log folder and the clock are settings of the whole
 * process, so the fixture points both at its own objects before each test and puts them back
 * afterwards.
 */
#include "engine/util/logfile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/clock.h"
#include "engine/platform/time.h"
#include "testfolder.h"

namespace
{
class LogFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Has to be read before the next line replaces it; TearDown restores it.
        m_previousFolder = LogFile::GetLogFolder();
        LogFile::SetLogFolder(m_folder.File("Logfiles"));
        // With the time standing still, two logs of one name get the same stamp, which the
        // overwrite test relies on.
        m_clock.SetCalendarSeconds(1700000000);
        Plat::Time::SetClock(&m_clock);
    }
    void TearDown() override
    {
        // The clock was installed by address, so it must be taken out before m_clock is destroyed
        // with the fixture.
        Plat::Time::SetClock(nullptr);
        LogFile::SetLogFolder(m_previousFolder);
    }

    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_folder.File("Logfiles")))
        {
            names.push_back(entry.path().filename().string());
        }
        // A directory is listed in no particular order; sorting lets the tests compare by
        // position.
        std::sort(names.begin(), names.end());
        return names;
    }

    TestFolder m_folder;
    Plat::VirtualClock m_clock;
    std::string m_previousFolder;
};

TEST_F(LogFileTest, WritesTextInTheLogFolder)
{
    LogFile log;
    EXPECT_FALSE(log.IsOpened());
    // Writing to a log that is not open reports failure and does nothing else.
    EXPECT_FALSE(log.puts("lost"));
    ASSERT_TRUE(log.CreateLog("pooldump", "txt", LogFile::kNoDateStamp));
    EXPECT_TRUE(log.IsOpened());
    EXPECT_EQ(log.GetPath(), m_folder.File("Logfiles") + "/pooldump.txt");
    EXPECT_TRUE(log.puts("address,poolname,inuse,max\n"));
    // %8x pads 1234 on the left to eight places, hence the four blanks in the expected text.
    EXPECT_TRUE(log.printf("%8x,%s,%d,%d\n", 0x1234u, "net", 10, 20));
    log.Close();
    EXPECT_FALSE(log.puts("after close"));
    // Read only after Close, because this log was not opened with automatic flushing.
    EXPECT_EQ(TestFolder::Read(m_folder.File("Logfiles/pooldump.txt")),
              "address,poolname,inuse,max\n    1234,net,10,20\n");

    // Without a date stamp a new log of the name replaces the old one.
    LogFile again;
    // The name already ends in the extension, which must not be added twice: the listing below
    // shows a single pooldump.txt.
    ASSERT_TRUE(again.CreateLog("pooldump.txt", "txt", LogFile::kNoDateStamp,
                                LogFile::kNoCrashReport, LogFile::kAutoNewline,
                                LogFile::kAutoFlush));
    again.puts("one");
    again.printf("%s", "two");
    EXPECT_EQ(TestFolder::Read(again.GetPath()), "one\ntwo\n");  // flushed at each write
    EXPECT_EQ(Files(), (std::vector<std::string>{"pooldump.txt"}));
}

TEST_F(LogFileTest, DateStampedNamesNeverOverwrite)
{
    LogFile first;
    LogFile second;
    LogFile third;
    ASSERT_TRUE(first.CreateLog("ShaderStats", "csv"));
    // Same name at the same second, so the stamp alone cannot tell the two apart and a "-2"
    // follows it.
    ASSERT_TRUE(second.CreateLog("ShaderStats", "csv", LogFile::kDateStamp, LogFile::kCrashReport));
    // With the extension inside the name, the stamp goes in front of it.
    ASSERT_TRUE(third.CreateLog("VESK-trace.txt"));
    const std::vector<std::string> files = Files();
    ASSERT_EQ(files.size(), 3u);
    const std::regex stamped(R"(ShaderStats-\d{8}-\d{6}\.csv)");
    const std::regex stampedAgain(R"(ShaderStats-\d{8}-\d{6}-2\.csv)");
    // "-2" sorts before the plain stamp ('-' < '.').
    EXPECT_TRUE(std::regex_match(files[0], stampedAgain)) << files[0];
    EXPECT_TRUE(std::regex_match(files[1], stamped)) << files[1];
    EXPECT_TRUE(std::regex_match(files[2], std::regex(R"(VESK-trace-\d{8}-\d{6}\.txt)")))
        << files[2];
}

TEST_F(LogFileTest, RefusesNamesThatLeaveTheFolder)
{
    // An empty name, steps to the parent folder, both kinds of slash, a colon and a control
    // character.
    for (const char* name : {"", "../escape", "a/b", "a\\b", "c:x", "line\nbreak", ".."})
    {
        LogFile log;
        EXPECT_FALSE(log.CreateLog(name, "txt", LogFile::kNoDateStamp)) << name;
        EXPECT_FALSE(log.IsOpened());
        EXPECT_EQ(LogFile::MakeFilename(name, "csv"), "") << name;
    }
    LogFile log;
    // The extension is held to the same rules as the name, and a name one character over the limit
    // is refused.
    EXPECT_FALSE(log.CreateLog("fine", "../txt", LogFile::kNoDateStamp));
    EXPECT_FALSE(log.CreateLog(std::string(LogFile::kMaxNameLength + 1, 'n').c_str()));
    // This is where "../escape" would have ended up, one level above the log folder.
    EXPECT_FALSE(std::filesystem::exists(m_folder.File("escape.txt")));
    EXPECT_EQ(LogFile::MakeFilename("memtofile_net", "csv"), "Log:memtofile_net.csv");
}

TEST_F(LogFileTest, WritesFromManyThreadsStayWhole)
{
    LogFile log;
    ASSERT_TRUE(log.CreateLog("threads", "txt", LogFile::kNoDateStamp, LogFile::kNoCrashReport,
                              LogFile::kAutoNewline));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back(
            [&log, t]
            {
                for (int i = 0; i < 200; ++i)
                {
                    // The text and its automatic newline must go out as one piece, or another
                    // thread could write between them.
                    log.printf("thread %d line %03d", t, i);
                }
            });
    }
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    log.Close();
    const std::string text = TestFolder::Read(log.GetPath());
    const std::regex line(R"(thread \d line \d{3})");
    size_t count = 0;
    for (size_t start = 0; start < text.size();)
    {
        // Each line must end in a newline and match as a whole; two writes running into each other
        // would fail one of these checks.
        const size_t end = text.find('\n', start);
        ASSERT_NE(end, std::string::npos);
        EXPECT_TRUE(std::regex_match(text.substr(start, end - start), line));
        start = end + 1;
        ++count;
    }
    // 4 threads of 200 lines: none lost and none split.
    EXPECT_EQ(count, 800u);
}
}  // namespace
