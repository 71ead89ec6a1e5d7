/*
 * These tests check that faults are turned into crash reports and that reports reach the sender.
 * CallFunctionSafe runs a function and returns false if a fault stopped it. Tests that raise a
 * fault do so in a child process, whose return value tells the parent which check failed; the
 * parent then reads the report files from the shared scratch folder. Bug reports need no fault, so
 * those tests run in the test process itself and must put the shared sender and folder settings
 * back.
 */
#include "engine/debug/crash.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/debug/testsupport.h"
#include "engine/debug/trace.h"
#include "engine/debug/tracehandlers.h"

namespace
{
// A page that faults on every access.
volatile int* FaultingAddress()
{
    // PROT_NONE forbids reading and writing, so a store here raises SIGSEGV. Each call maps
    // another page and leaves it mapped.
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return static_cast<volatile int*>(page);
}

// The unused argument gives it the signature CallFunctionSafe takes. The target is volatile, so
// the compiler can't drop the store.
void WriteToProtectedPage(void*)
{
    *FaultingAddress() = 1;
}

void Abort(void*)
{
    std::abort();
}

void Store(void* arg)
{
    *static_cast<int*>(arg) = 42;
}

// Keeps the arguments of each call in order and reports success, so a test can see when a report
// was handed over and with what text.
struct RecordingSender : db::CrashSender
{
    struct Call
    {
        std::string path;
        std::string title;
        std::string description;
    };
    bool SendReport(const std::string& path, const std::string& title,
                    const std::string& description) override
    {
        calls.push_back({path, title, description});
        return true;
    }
    std::vector<Call> calls;
};

class CrashTest : public testing::Test
{
protected:
    // A folder per test means Reports() finds only the reports of that test.
    void SetUp() override { dbCrash::SetCrashFolder(folder.Path()); }
    void TearDown() override
    {
        // Some tests register a sender that lives on their stack, so the pointer must not stay
        // behind for the next test.
        db::CrashSetSender(nullptr);
        dbCrash::SetCrashFolder("");
    }

    // Bug reports use the prefix "bugreport-" and are not counted here.
    std::vector<std::string> Reports() const { return folder.FilesStartingWith("crash-"); }

    dbtest::TempFolder folder;
};

TEST_F(CrashTest, NormalCallReturnsTrueAndWritesNothing)
{
    int value = 0;
    EXPECT_TRUE(dbCrash::CallFunctionSafe(&Store, &value));
    EXPECT_EQ(value, 42);
    EXPECT_TRUE(Reports().empty());
}

// The callback checks that no report exists yet when it runs.
std::atomic<int> g_callbackCalls{0};
std::atomic<bool> g_reportExistedAtCallback{false};
// Must be set before the callback can run, since the callback lists this folder.
std::string g_callbackFolder;

void CountingCallback(void* context)
{
    // The context points to the amount to add. With 1, the counter equals the number of calls.
    g_callbackCalls.fetch_add(*static_cast<int*>(context));
    for (const auto& entry : std::filesystem::directory_iterator(g_callbackFolder))
    {
        // rfind with position 0 can only match at the start, so this tests for the prefix.
        if (entry.path().filename().string().rfind("crash-", 0) == 0)
        {
            g_reportExistedAtCallback = true;
        }
    }
}

TEST_F(CrashTest, SegfaultIsCaughtAndReported)
{
    // Child results: 0 is success; 1 means the extra file got no id or the fault was not caught; 2
    // means the callback did not run exactly once or a report already existed; 3 means no report
    // path is known; 4 means standard error could not be redirected.
    const int status = dbtest::RunInChild(
        [this]
        {
            db::CrashSetVersion("AFL2.3.19.6123");
            const int settings = db::CrashAddCrashFile("/tmp/settings/configuration.lua");
            static int increment = 1;
            g_callbackFolder = folder.Path();
            db::CrashCallbackAdd(&CountingCallback, &increment);
            db::CrashSetSender(new RecordingSender);  // leaked on purpose: the child just ends
            // What the handler says on standard error, kept for the parent.
            const int errors = open(folder.File("stderr.txt").c_str(), O_WRONLY | O_CREAT, 0644);
            // dup2 redirects the descriptor itself, so output that bypasses the C and C++ streams
            // lands in the file as well.
            if (errors < 0 || dup2(errors, STDERR_FILENO) < 0)
            {
                return 4;
            }
            // Traced before the fault, because the parent looks for this line in the report.
            dbTracef("GAME -- last words before the fault");
            if (settings == 0 || dbCrash::CallFunctionSafe(&WriteToProtectedPage, nullptr))
            {
                return 1;
            }
            if (g_callbackCalls != 1 || g_reportExistedAtCallback)
            {
                return 2;
            }
            return dbCrash::GetLastReportPath().empty() ? 3 : 0;
        });
    ASSERT_EQ(status, 0);
    const std::vector<std::string> reports = Reports();
    ASSERT_EQ(reports.size(), 1u);
    const std::string report = dbtest::ReadFile(reports[0]);
    EXPECT_NE(report.find("Reason: SIGSEGV"), std::string::npos) << report;
    EXPECT_NE(report.find("Version: AFL2.3.19.6123"), std::string::npos);
    EXPECT_NE(report.find("/tmp/settings/configuration.lua"), std::string::npos);
    EXPECT_NE(report.find("GAME -- last words before the fault"), std::string::npos);
    EXPECT_NE(report.find("Backtrace:\n"), std::string::npos);
    // One line on standard error names the report.
    EXPECT_EQ(dbtest::ReadFile(folder.File("stderr.txt")),
              "CRASH -- crash report written to " + reports[0] + "\n");
}

TEST_F(CrashTest, AbortIsCaughtAndEachFaultAfterwardsToo)
{
    const int status = dbtest::RunInChild(
        []
        {
            // Twice each: the signal mask must be restored after the first catch.
            for (int i = 0; i < 2; ++i)
            {
                // A caught fault returns false, so || goes on to the second call; a true from
                // either one fails the test.
                if (dbCrash::CallFunctionSafe(&Abort, nullptr) ||
                    dbCrash::CallFunctionSafe(&WriteToProtectedPage, nullptr))
                {
                    return 1;
                }
            }
            // After four caught faults an ordinary call must still work in the same process.
            int value = 0;
            return dbCrash::CallFunctionSafe(&Store, &value) && value == 42 ? 0 : 2;
        });
    ASSERT_EQ(status, 0);
    const std::vector<std::string> reports = Reports();
    // Two rounds with two faults each. All four files must exist, so reports written by one
    // process need different names.
    ASSERT_EQ(reports.size(), 4u);
    int aborts = 0;
    for (const std::string& path : reports)
    {
        aborts += dbtest::ReadFile(path).find("Reason: SIGABRT") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(aborts, 2);
}

// Passes the result of the inner call out through the argument and then returns normally.
void NestedFault(void* arg)
{
    *static_cast<bool*>(arg) = dbCrash::CallFunctionSafe(&WriteToProtectedPage, nullptr);
}

TEST_F(CrashTest, InnerSafeCallCatchesAndTheOuterGoesOn)
{
    const int status = dbtest::RunInChild(
        []
        {
            // Starts as true, so only a caught inner fault can turn it to false.
            bool innerResult = true;
            const bool outerResult = dbCrash::CallFunctionSafe(&NestedFault, &innerResult);
            return outerResult && !innerResult ? 0 : 1;
        });
    EXPECT_EQ(status, 0);
    // The inner call handles the fault alone; a second report would mean that the outer one had
    // seen it too.
    EXPECT_EQ(Reports().size(), 1u);
}

// The new thread is not inside the safe call, which covers just the thread that made it. The join
// keeps the outer call open meanwhile.
void FaultOnAnotherThread(void*)
{
    std::thread([] { WriteToProtectedPage(nullptr); }).join();
}

TEST_F(CrashTest, FaultOutsideASafeCallEndsTheProcessWithTheCrashCode)
{
    // Neither 1 nor 2 should come back, as the process ends before CallFunctionSafe can return.
    const int status = dbtest::RunInChild(
        [] { return dbCrash::CallFunctionSafe(&FaultOnAnotherThread, nullptr) ? 1 : 2; });
    EXPECT_EQ(status, dbtest::kCrashStatus);
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_NE(dbtest::ReadFile(Reports()[0]).find("SIGSEGV"), std::string::npos);
}

TEST_F(CrashTest, CaughtFaultIsHandedToTheSender)
{
    const int status = dbtest::RunInChild(
        []
        {
            RecordingSender sender;
            db::CrashSetSender(&sender);
            dbCrash::CallFunctionSafe(&WriteToProtectedPage, nullptr);
            // The sender is a local of this lambda, so it is unregistered before it goes out of
            // scope.
            db::CrashSetSender(nullptr);
            return sender.calls.size() == 1 && sender.calls[0].path == dbCrash::GetLastReportPath()
                       ? 0
                       : 1;
        });
    EXPECT_EQ(status, 0);
}

TEST_F(CrashTest, BugReportForShutdownIsSentOnceAtShutdown)
{
    RecordingSender sender;
    db::CrashSetSender(&sender);
    // The last argument, true, holds the report back until shutdown: the file is written now but
    // the sender gets nothing yet.
    ASSERT_TRUE(db::CrashRunBugReport("Sync error", "session 1234", true));
    EXPECT_TRUE(sender.calls.empty());
    const std::vector<std::string> reports = folder.FilesStartingWith("bugreport-");
    ASSERT_EQ(reports.size(), 1u);
    const std::string report = dbtest::ReadFile(reports[0]);
    EXPECT_NE(report.find("Title: Sync error\nDescription: session 1234\n"), std::string::npos)
        << report;

    db::CrashSendShutdownCrashReport();
    ASSERT_EQ(sender.calls.size(), 1u);
    EXPECT_EQ(sender.calls[0].path, reports[0]);
    EXPECT_EQ(sender.calls[0].title, "Sync error");
    EXPECT_EQ(sender.calls[0].description, "session 1234");
    // The first shutdown call used up the waiting report, so the count stays at 1.
    db::CrashSendShutdownCrashReport();
    EXPECT_EQ(sender.calls.size(), 1u);

    // With false the report goes to the sender at once, which makes the count 2.
    ASSERT_TRUE(db::CrashRunBugReport("Now", "", false));
    EXPECT_EQ(sender.calls.size(), 2u);
}

TEST_F(CrashTest, LocalSenderKeepsTheReportAndSaysSo)
{
    std::vector<std::string> traced;
    const int id = dbTrace::AddHandler([&](const char* line) { traced.push_back(line); });
    db::LocalCrashSender local;
    // False means that the report was not sent anywhere; the path is only traced.
    EXPECT_FALSE(local.SendReport("/tmp/crash-x.txt", "", ""));
    dbTrace::RemoveHandler(id);
    ASSERT_EQ(traced.size(), 1u);
    EXPECT_NE(traced[0].find("stays local: /tmp/crash-x.txt"), std::string::npos);
}

TEST_F(CrashTest, CrashFilesAndCallbacksCanBeDetached)
{
    EXPECT_EQ(db::CrashAddCrashFile(""), 0);
    // An empty path and one of 5000 characters are both refused, and a refusal is shown by id 0.
    EXPECT_EQ(db::CrashAddCrashFile(std::string(5000, 'x')), 0);
    const int file = db::CrashAddCrashFile("/tmp/detached-file.lua");
    ASSERT_NE(file, 0);
    db::CrashRemoveCrashFile(file);
    static int increment = 1;
    g_callbackFolder = folder.Path();
    // The counter is a global shared with other tests, so it starts from zero here.
    g_callbackCalls = 0;
    const int callback = db::CrashCallbackAdd(&CountingCallback, &increment);
    ASSERT_NE(callback, 0);
    db::CrashCallbackRemove(callback);
    ASSERT_TRUE(db::CrashRunBugReport("t", "d", false));
    EXPECT_EQ(g_callbackCalls, 0);
    const std::vector<std::string> reports = folder.FilesStartingWith("bugreport-");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(dbtest::ReadFile(reports[0]).find("detached-file"), std::string::npos);
}

TEST_F(CrashTest, ReportThatCannotBeCreatedIsReportedAsFailure)
{
    // This folder is never created, so opening the report file fails.
    dbCrash::SetCrashFolder(folder.File("missing"));
    testing::internal::CaptureStderr();
    EXPECT_FALSE(db::CrashRunBugReport("t", "d", false));
    const std::string err = testing::internal::GetCapturedStderr();
    // The report text goes to standard error when there is no file to hold it.
    EXPECT_NE(err.find("Title: t"), std::string::npos);
}
}  // namespace
