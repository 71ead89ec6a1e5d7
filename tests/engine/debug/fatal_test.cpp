/*
 * These tests check the fatal stop: dbFatalf formats its message, adds the file and line, and
 * calls the installed handler. A handler may leave by throwing, which lets the first tests run in
 * the test process. If it returns, or there is none, the default path writes a report and ends the
 * process, so those cases run in a child and the parent reads the files it left. The handler is
 * shared by the whole process, so the tests in the parent restore the previous one.
 */
#include "engine/debug/fatal.h"
#include "engine/debug/fatalhandler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/debug/crash.h"
#include "engine/debug/testsupport.h"
#include "engine/debug/tracehandlers.h"

namespace
{
bool EndsWith(const std::string& text, const std::string& tail)
{
    // The length is checked first: with a shorter text the unsigned subtraction would wrap and
    // compare would throw std::out_of_range.
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(Fatal, ThrowingHandlerCarriesFileLineAndMessage)
{
    dbFatal::ScopedThrowingHandler throwing;
    int line = 0;
    try
    {
        // Names the line right below, so nothing may come between this statement and the dbFatalf
        // call.
        line = __LINE__ + 1;
        dbFatalf("Invalid index for GetSelectorMeshArray [%i/%i]", 4, 3);
    }
    catch (const dbFatal::FatalException& e)
    {
        // Only the end is compared, since the folders in front depend on how the file was
        // compiled.
        EXPECT_TRUE(EndsWith(e.file, "fatal_test.cpp")) << e.file;
        EXPECT_EQ(e.line, line);
        EXPECT_STREQ(e.what(), "Invalid index for GetSelectorMeshArray [4/3]");
        return;
    }
    // Reached only if nothing was thrown, because the catch block returns.
    ADD_FAILURE() << "no exception";
}

TEST(Fatal, ExplicitFileAndLineAreUsed)
{
    dbFatal::ScopedThrowingHandler throwing;
    try
    {
        // Sets the place for the Fatalf call that follows, in place of the real position in this
        // file.
        dbInternal::SetFileAndLine("shared\\renderanim\\meshgroup", 96);
        dbInternal::Fatalf("Invalid sub-mesh index");
    }
    catch (const dbFatal::FatalException& e)
    {
        EXPECT_EQ(e.file, "shared\\renderanim\\meshgroup");
        EXPECT_EQ(e.line, 96);
    }
}

TEST(Fatal, ScopedHandlerRestoresThePreviousOne)
{
    std::vector<std::string> seen;
    dbFatal::Handler outer = [&](const char*, int, const std::string& message)
    {
        seen.push_back(message);
        // A different exception type from the scoped handler's, so the checks below can tell which
        // handler ran.
        throw std::runtime_error("outer");
    };
    const dbFatal::Handler before = dbFatal::SetHandler(outer);
    {
        dbFatal::ScopedThrowingHandler throwing;
        EXPECT_THROW(dbFatalf("inner"), dbFatal::FatalException);
    }
    EXPECT_THROW(dbFatalf("outer %d", 1), std::runtime_error);
    // "inner" is absent because the scoped handler took that message.
    EXPECT_EQ(seen, (std::vector<std::string>{"outer 1"}));
    // outer refers to seen, which ends with this test, so it must not stay installed.
    dbFatal::SetHandler(before);
}

// The default path ends the process: each case runs in a child.
class FatalDefaultTest : public testing::Test
{
protected:
    // Runs body in a child with the crash folder and trace file in the scratch folder.
    int RunChild(const std::function<void()>& body)
    {
        // The folder and trace file are set inside the child and leave the parent's settings
        // alone. A result of 0 means that body returned.
        return dbtest::RunInChild(
            [&]
            {
                dbCrash::SetCrashFolder(folder.Path());
                dbTrace::OpenTraceFile(folder.File("trace.txt"));
                body();
                return 0;  // not reached when the fatal stop ends the process
            });
    }

    void ExpectReportAndTrace(const std::string& message)
    {
        const std::vector<std::string> reports = folder.FilesStartingWith("crash-");
        ASSERT_EQ(reports.size(), 1u);
        const std::string report = dbtest::ReadFile(reports[0]);
        EXPECT_NE(report.find("Reason: FATAL "), std::string::npos) << report;
        EXPECT_NE(report.find(message), std::string::npos) << report;
        const std::string trace = dbtest::ReadFile(folder.File("trace.txt"));
        EXPECT_NE(trace.find("FATAL -- "), std::string::npos) << trace;
        EXPECT_NE(trace.find(message), std::string::npos) << trace;
    }

    dbtest::TempFolder folder;
};

TEST_F(FatalDefaultTest, DefaultEndsTheProcessWithTheCrashCode)
{
    const int status = RunChild(
        []
        {
            dbFatal::SetHandler({});
            dbFatalf("Required PropertyBag is missing");
        });
    EXPECT_EQ(status, dbtest::kCrashStatus);
    ExpectReportAndTrace("Required PropertyBag is missing");
}

TEST_F(FatalDefaultTest, HandlerThatReturnsFallsThroughToTheDefault)
{
    const int status = RunChild(
        []
        {
            // This handler returns without throwing, and a fatal stop must not let its caller
            // continue.
            dbFatal::SetHandler([](const char*, int, const std::string&) {});
            dbFatalf("Bad erase! 0x%x-0x%x (0x%x, 0x%x)", 1, 2, 3, 4);
        });
    EXPECT_EQ(status, dbtest::kCrashStatus);
    ExpectReportAndTrace("Bad erase! 0x1-0x2 (0x3, 0x4)");
}

TEST_F(FatalDefaultTest, FatalInsideTheHandlerTakesTheDefaultPath)
{
    const int status = RunChild(
        []
        {
            // The nested stop must not enter the handler again, or the two would call each other
            // without end. It ends the process, so the single report holds "nested stop".
            dbFatal::SetHandler([](const char*, int, const std::string&)
                                { dbFatalf("nested stop"); });
            dbFatalf("first stop");
        });
    EXPECT_EQ(status, dbtest::kCrashStatus);
    ExpectReportAndTrace("nested stop");
}
}  // namespace
