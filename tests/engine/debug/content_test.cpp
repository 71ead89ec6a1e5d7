/*
 * These tests check the log of content messages: LogMessage formats a message, writes it as one
 * line to the open log file, and also sends it to the trace. The fixture collects trace lines with
 * a handler, so a test can compare the file with what was traced. The log and the error count
 * belong to the process rather than to a test, so teardown closes the log and the counting test
 * works with differences.
 */
#include "engine/debug/content.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/debug/testsupport.h"
#include "engine/debug/tracehandlers.h"

namespace
{
class ContentTest : public testing::Test
{
protected:
    void SetUp() override
    {
        traceId = dbTrace::AddHandler([this](const char* line) { traced.push_back(line); });
    }
    void TearDown() override
    {
        // The handler captured this, so it must go before the fixture does.
        dbTrace::RemoveHandler(traceId);
        dbContent::CloseLog();
    }

    dbtest::TempFolder folder;
    std::vector<std::string> traced;
    int traceId = 0;
};

TEST_F(ContentTest, LogStartsWithItsHeadingAndHasOneLinePerMessage)
{
    const std::string path = folder.File("warnings.txt");
    ASSERT_TRUE(dbContent::OpenLog(path));
    dbContent::LogMessage(1, 2, "armour_type_names",
                          "Armor type with id %i not found. max id is %i ", 7, 5);
    dbContent::LogMessage(0, 13, nullptr, "Content Missing!");
    // Type 4 has no word of its own and appears as "TYPE 4". The newline becomes a space, which
    // keeps one line per message.
    dbContent::LogMessage(4, 1, "model", "two\nlines");
    EXPECT_EQ(dbtest::ReadLines(path),
              (std::vector<std::string>{
                  "-- AFL2 Warnings Log --",
                  "ERROR [2] armour_type_names: Armor type with id 7 not found. max id is 5 ",
                  "NOTE [13] -: Content Missing!", "TYPE 4 [1] model: two lines"}));
    // Three, although the file has four lines: the heading is not traced.
    ASSERT_EQ(traced.size(), 3u);
    EXPECT_NE(traced[1].find("CONTENT -- NOTE [13] -: Content Missing!"), std::string::npos);
}

TEST_F(ContentTest, ReopeningStartsAFreshLog)
{
    const std::string path = folder.File("warnings.txt");
    ASSERT_TRUE(dbContent::OpenLog(path));
    dbContent::LogMessage(1, 2, "a", "old");
    // Opened again without closing first; the old message must be gone.
    ASSERT_TRUE(dbContent::OpenLog(path));
    dbContent::LogMessage(1, 2, "a", "new");
    dbContent::CloseLog();
    dbContent::LogMessage(1, 2, "a", "after close");
    EXPECT_EQ(dbtest::ReadLines(path),
              (std::vector<std::string>{"-- AFL2 Warnings Log --", "ERROR [2] a: new"}));
}

TEST_F(ContentTest, UnopenableLogFailsAndMessagesAreStillTraced)
{
    // The folder "missing" is never created, so no file can be made inside it.
    EXPECT_FALSE(dbContent::OpenLog(folder.File("missing/warnings.txt")));
    dbContent::LogMessage(1, 5, "fonts", "At least one font mapping is required.");
    ASSERT_EQ(traced.size(), 1u);
    EXPECT_NE(traced[0].find("CONTENT -- ERROR [5] fonts: At least one font mapping is required."),
              std::string::npos);
}

// The start-up tells the user how many errors there are and where they are listed: errors are
// counted whether or not a log is open; notes and other types are not. The log keeps its name
// once closed; a log that does not open has none.
TEST_F(ContentTest, ErrorsAreCountedAndTheLogNamed)
{
    // Other tests in this process log errors too, so only the growth from here is checked.
    const size_t before = dbContent::GetErrorCount();
    EXPECT_FALSE(dbContent::OpenLog(folder.File("missing/warnings.txt")));
    EXPECT_EQ(dbContent::GetLogPath(), "");
    const std::string path = folder.File("warnings.txt");
    ASSERT_TRUE(dbContent::OpenLog(path));
    EXPECT_EQ(dbContent::GetLogPath(), path);
    dbContent::LogMessage(dbContent::MT_Error, 2, "a", "counted");
    dbContent::LogMessage(dbContent::MT_Note, 2, "a", "not counted");
    dbContent::LogMessage(dbContent::MT_Warning, 2, "a", "not counted either");
    dbContent::CloseLog();
    EXPECT_EQ(dbContent::GetLogPath(), path);
    dbContent::LogMessage(dbContent::MT_Error, 2, "a", "counted without a log");
    // Two errors were added, one with the log open and one after it closed.
    EXPECT_EQ(dbContent::GetErrorCount(), before + 2);
}
}  // namespace
