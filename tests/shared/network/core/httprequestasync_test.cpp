/*
 * Runs HttpRequestAsync jobs against small local HTTP servers and checks what each leaves in the
 * HttpResponse it was given. A job moves only when Process is called, so the tests step it either
 * to its end or to a chosen state, then act in the middle of the request. Waits are passed by
 * moving a virtual clock by hand. The server handlers run outside the test's own flow, so a lock
 * and conditions fix the order where an answer must come late. The callbacks switch is shared by
 * all requests, and the fixture resets it around each test.
 */
#include "shared/network/core/httprequestasync.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "shared/network/core/httptestserver.h"

namespace
{
using Net::HttpRequestAsync;
using Net::HttpResponse;

// Compared with the raw number from GetState, so it must follow the job's state numbering. A
// request the server has not answered rests in this state.
constexpr int32_t kWaitHeaders = 14;

class HttpRequestAsyncTest : public ::testing::Test
{
protected:
    // The switch is static and outlives the jobs: left on by one test, it would stall the requests
    // of the next. TearDown resets it even after a failed ASSERT.
    void SetUp() override { HttpRequestAsync::SetCallbacksOff(false); }
    void TearDown() override { HttpRequestAsync::SetCallbacksOff(false); }

    // A job's steps until it finishes.
    static bool Run(HttpRequestAsync& job)
    {
        return httptest::StepUntil([&] { return job.Process(); });
    }
    // Leaves the job unfinished in the given state, so the caller can move the clock, destroy the
    // job or turn callbacks off before the answer is read.
    static bool RunToState(HttpRequestAsync& job, int32_t state)
    {
        return httptest::StepUntil([&] { return job.Process(); },
                                   [&] { return job.GetState() == state; });
    }

    // Adding milliseconds to now passes a job's wait without sleeping.
    httptest::VirtualClock clock;
};

TEST_F(HttpRequestAsyncTest, TheBodyGoesInPiecesOfAtMost1024Bytes)
{
    struct Case
    {
        const char* label;
        uint32_t bodyLength;
        std::vector<uint32_t> pieces;
    };
    // 2,500 bytes split as 1024 + 1024 + 452. Exactly 1024 must give one piece with no empty piece
    // after it, and no body gives no pieces at all.
    const Case cases[] = {
        {"no body", 0, {}},
        {"one short piece", 5, {5}},
        {"exactly one piece", 1024, {1024}},
        {"2,500 bytes", 2500, {1024, 1024, 452}},
    };
    httptest::TestServer server;
    std::string received;
    std::string method;
    server.server.Put("/reports/upload",
                      [&](const httplib::Request& request, httplib::Response& response)
                      {
                          received = request.body;
                          method = request.method;
                          response.set_header("completed", "1");
                          response.set_content("stored", "text/plain");
                      });
    server.server.Get("/reports/upload",
                      [&](const httplib::Request& request, httplib::Response& response)
                      {
                          received = request.body;
                          method = request.method;
                          response.set_content("stored", "text/plain");
                      });
    server.Start();

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        std::vector<uint8_t> body(c.bodyLength);
        for (uint32_t i = 0; i < c.bodyLength; ++i)
        {
            // Gives 3, 10, 17 and so on, cut to a byte: i = 36 gives 255 and i = 37 gives 6. The
            // pattern repeats only after 256 bytes, so a smaller shift in the body shows in the
            // comparison.
            body[i] = uint8_t(i * 7 + 3);
        }
        HttpResponse response;
        // Otherwise the body of the previous case could pass for this one's if no handler ran.
        received.clear();
        HttpRequestAsync job(server.HostPort(), "/reports/upload", c.bodyLength > 0 ? "PUT" : "GET",
                             body.data(), c.bodyLength, &response);
        ASSERT_TRUE(Run(job));
        EXPECT_EQ(job.GetBodyPieces(), c.pieces);
        EXPECT_EQ(received, std::string(body.begin(), body.end()));
        EXPECT_EQ(method, c.bodyLength > 0 ? "PUT" : "GET");
        EXPECT_EQ(response.status, 200);
        EXPECT_TRUE(response.succeeded);
        EXPECT_EQ(response.text, "stored");
        EXPECT_EQ(response.headerText.rfind("HTTP/1.1 200", 0), 0u) << response.headerText;
    }
}

TEST_F(HttpRequestAsyncTest, TheAnswerIsReadWholeAndBoundedByOneMebibyte)
{
    struct Case
    {
        const char* path;
        int32_t status;
        size_t textBytes;  // of the text the server sends
        bool succeeded;
        size_t keptBytes;  // at most
    };
    const size_t mebibyte = HttpRequestAsync::kMaxAnswerBytes;
    const Case cases[] = {
        {"/missing", 404, 11, false, 11},
        {"/small", 200, 5, true, 5},
        {"/large", 200, 100'000, true, 100'000},
        {"/cap", 200, mebibyte, true, mebibyte},
        {"/over", 200, mebibyte + 1, false, mebibyte},
    };
    httptest::TestServer server;
    for (const Case& c : cases)
    {
        // The handler keeps this pointer beyond the loop. The array is declared before the server,
        // so its elements outlive the handlers.
        const Case* entry = &c;
        server.server.Get(c.path,
                          [entry](const httplib::Request&, httplib::Response& response)
                          {
                              response.status = entry->status;
                              response.set_content(std::string(entry->textBytes, 'x'),
                                                   "text/plain");
                          });
    }
    server.Start();

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        HttpResponse response;
        HttpRequestAsync job(server.HostPort(), c.path, "GET", nullptr, 0, &response);
        ASSERT_TRUE(Run(job));
        EXPECT_EQ(response.succeeded, c.succeeded);
        EXPECT_LE(response.text.size(), c.keptBytes);
        // Only "/over" skips this: it fails with status 200, so just the bound on its text is
        // checked. "/missing" fails too, but its 404 and all 11 bytes must arrive.
        if (c.succeeded || c.status != 200)
        {
            // The answer's status and its whole text, also when the status fails the request.
            EXPECT_EQ(response.status, c.status);
            EXPECT_EQ(response.text, std::string(c.textBytes, 'x'));
        }
    }
}

TEST_F(HttpRequestAsyncTest, AStalledServerFailsTheRequestAfterItsWait)
{
    httptest::SilentServer silent;
    HttpResponse response;
    HttpRequestAsync job(silent.HostPort(), "/reports/get_statslevel.php?name=AFL2", "GET", nullptr,
                         0, &response);
    ASSERT_TRUE(RunToState(job, kWaitHeaders));

    // The limit itself still counts as waiting; the request fails one millisecond later.
    clock.now += HttpRequestAsync::kStateWaitMilliseconds;
    EXPECT_EQ(job.Process(), Net::kJobWaiting);
    clock.now += 1;
    EXPECT_EQ(job.Process(), Net::kJobFinished);
    EXPECT_FALSE(response.succeeded);
    EXPECT_EQ(response.status, HttpResponse::kNoAnswer);
}

TEST_F(HttpRequestAsyncTest, AnUnreachableServerFailsTheRequest)
{
    // A port that was free a moment ago: the connection is refused.
    int port = 0;
    {
        httptest::SilentServer gone;
        port = gone.port;
    }
    HttpResponse response;
    HttpRequestAsync job("127.0.0.1:" + std::to_string(port), "/", "GET", nullptr, 0, &response);
    // The job still runs to its end; the failure shows only in the response.
    ASSERT_TRUE(Run(job));
    EXPECT_FALSE(response.succeeded);
    EXPECT_EQ(response.status, HttpResponse::kNoAnswer);
}

// A server whose answer waits until the test lets it go.
class HeldServer
{
public:
    HeldServer()
    {
        server.server.Get("/held",
                          [this](const httplib::Request&, httplib::Response& response)
                          {
                              // Waiting on the condition gives up this lock, so WaitForArrivals
                              // and Release can take it meanwhile.
                              std::unique_lock lock(mutex);
                              ++arrived;
                              arrivedChanged.notify_all();
                              // Testing the flag lets a request that arrives after Release pass at
                              // once and ignores spurious wakeups.
                              released.wait(lock, [this] { return open; });
                              response.set_header("completed", "1");
                              response.set_content("late answer", "text/plain");
                          });
        server.server.Get("/now", [](const httplib::Request&, httplib::Response& response)
                          { response.set_content("at once", "text/plain"); });
        server.Start();
    }
    // Opens the gate before the server member is stopped, so a handler still waiting cannot hold
    // up the shutdown when a test ends early.
    ~HeldServer() { Release(); }
    // Counts requests since construction, answered ones included, and blocks without a time limit.
    void WaitForArrivals(int count)
    {
        std::unique_lock lock(mutex);
        arrivedChanged.wait(lock, [&] { return arrived >= count; });
    }
    // One way: the gate never closes again, so a second call from the destructor changes nothing.
    void Release()
    {
        std::lock_guard lock(mutex);
        open = true;
        released.notify_all();
    }

    std::mutex mutex;
    std::condition_variable arrivedChanged;
    std::condition_variable released;
    int arrived = 0;
    bool open = false;
    // Last: stopped first, while the members its handlers use still live.
    httptest::TestServer server;
};

TEST_F(HttpRequestAsyncTest, NothingReachesTheResultAfterTheRequestIsDestroyed)
{
    HeldServer held;
    auto result = std::make_unique<HttpResponse>();
    auto job = std::make_unique<HttpRequestAsync>(held.server.HostPort(), "/held", "GET", nullptr,
                                                  0, result.get());
    ASSERT_TRUE(RunToState(*job, kWaitHeaders));
    // The state alone tells only how far the job is; this makes sure the handler holds the request
    // before the job goes.
    held.WaitForArrivals(1);
    // Destroyed before the release, so the answer is written when no job is left to take it, while
    // the result still lives to be checked.
    job.reset();
    held.Release();

    // Another request answered after the first's answer was written.
    HttpResponse other;
    HttpRequestAsync next(held.server.HostPort(), "/now", "GET", nullptr, 0, &other);
    ASSERT_TRUE(Run(next));
    EXPECT_TRUE(other.succeeded);
    EXPECT_EQ(other.text, "at once");
    EXPECT_EQ(result->status, HttpResponse::kNoAnswer);
    EXPECT_TRUE(result->headerText.empty());
    EXPECT_TRUE(result->text.empty());
    EXPECT_FALSE(result->succeeded);
}

TEST_F(HttpRequestAsyncTest, CallbacksOffStopsEveryRequestUntilItsWaitEnds)
{
    HeldServer held;
    HttpResponse pending;
    HttpRequestAsync waiting(held.server.HostPort(), "/held", "GET", nullptr, 0, &pending);
    ASSERT_TRUE(RunToState(waiting, kWaitHeaders));
    held.WaitForArrivals(1);

    // Must come before the release, so that the answer arrives with callbacks already off.
    HttpRequestAsync::SetCallbacksOff(true);
    EXPECT_TRUE(HttpRequestAsync::AreCallbacksOff());
    held.Release();
    // A request made now does not reach the server either.
    HttpResponse later;
    HttpRequestAsync fresh(held.server.HostPort(), "/now", "GET", nullptr, 0, &later);
    // The clock stands still here, so neither job may time out, and the released answer must not
    // move the first one on.
    for (int i = 0; i < 200; ++i)
    {
        ASSERT_EQ(waiting.Process(), Net::kJobWaiting);
        ASSERT_EQ(fresh.Process(), Net::kJobWaiting);
    }
    EXPECT_EQ(waiting.GetState(), kWaitHeaders);
    EXPECT_TRUE(pending.text.empty());
    EXPECT_TRUE(later.headerText.empty());

    // The switch is still on, so both jobs end by their wait alone, the one never sent included.
    clock.now += HttpRequestAsync::kStateWaitMilliseconds + 1;
    EXPECT_EQ(waiting.Process(), Net::kJobFinished);
    EXPECT_EQ(fresh.Process(), Net::kJobFinished);
    EXPECT_FALSE(pending.succeeded);
    EXPECT_FALSE(later.succeeded);
    EXPECT_EQ(pending.status, HttpResponse::kNoAnswer);
}

TEST(EncodeQueryValueTest, EncodesEverythingButTheUnreservedCharacters)
{
    struct Case
    {
        std::string value;
        std::string encoded;
    };
    // Encoding goes byte by byte with uppercase hex: a space becomes %20, not a plus, and a
    // two-byte UTF-8 character becomes two escapes. The value starting with a zero byte needs its
    // explicit length of 2, or the string would be built empty.
    const Case cases[] = {
        {"AFL2", "AFL2"},
        {"a-b.c_d~e", "a-b.c_d~e"},
        {"a b&c=d?e#f/g", "a%20b%26c%3Dd%3Fe%23f%2Fg"},
        {"%", "%25"},
        {"\xC3\xA9", "%C3%A9"},
        {std::string("\0\n", 2), "%00%0A"},
        {"", ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Net::EncodeQueryValue(c.value), c.encoded) << c.value;
    }
}
}  // namespace
