#include "shared/network/core/downloadasync.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/core/downloadinternal.h"
#include "shared/network/core/httptestserver.h"
#include "shared/network/core/listener.h"
#include "shared/network/core/torrentdownloadmanager.h"
#include "support/tempfolder.h"

namespace
{
using Net::DownloadAsync;
using Net::DownloadResponseHeader;
using Net::DownloadResumeRecord;

// A TCP server on 127.0.0.1 that answers each request with the bytes its responder makes from
// the request text, then closes the connection (or, while holdOpen is set, keeps it until the
// end).
class ScriptedServer
{
public:
    using Responder = std::function<std::string(const std::string& request)>;

    explicit ScriptedServer(Responder responder) : m_responder(std::move(responder))
    {
        m_listen = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        listen(m_listen, 8);
        socklen_t length = sizeof(address);
        getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
        port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~ScriptedServer()
    {
        m_stop = true;
        m_thread.join();
        for (const int held : m_held)
        {
            close(held);
        }
        close(m_listen);
    }
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    std::string Url(const std::string& path) const
    {
        return "http://127.0.0.1:" + std::to_string(port) + path;
    }
    std::vector<std::string> Requests()
    {
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

    int port = 0;
    std::atomic<bool> holdOpen{false};

private:
    void Serve()
    {
        while (!m_stop)
        {
            pollfd wait{m_listen, POLLIN, 0};
            if (poll(&wait, 1, 10) <= 0)
            {
                continue;
            }
            const int connection = accept(m_listen, nullptr, nullptr);
            if (connection < 0)
            {
                continue;
            }
            std::string request;
            char buffer[4096];
            while (!m_stop && request.find("\r\n\r\n") == std::string::npos)
            {
                pollfd readable{connection, POLLIN, 0};
                if (poll(&readable, 1, 10) <= 0)
                {
                    continue;
                }
                const ssize_t got = recv(connection, buffer, sizeof(buffer), 0);
                if (got <= 0)
                {
                    break;
                }
                request.append(buffer, size_t(got));
            }
            {
                std::lock_guard lock(m_mutex);
                m_requests.push_back(request);
            }
            const std::string answer = m_responder(request);
            size_t sent = 0;
            while (sent < answer.size())
            {
                const ssize_t put =
                    send(connection, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
                if (put <= 0)
                {
                    break;
                }
                sent += size_t(put);
            }
            if (holdOpen)
            {
                m_held.push_back(connection);
            }
            else
            {
                shutdown(connection, SHUT_RDWR);
                close(connection);
            }
        }
    }

    Responder m_responder;
    int m_listen = -1;
    std::vector<int> m_held;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::vector<std::string> m_requests;
    std::thread m_thread;
};

// The start of a "Range: bytes=N-" line, or -1.
int64_t RangeStart(const std::string& request)
{
    const size_t at = request.find("Range: bytes=");
    return at == std::string::npos ? -1 : std::stoll(request.substr(at + 13));
}

// An answer with `content`: 206 from a requested range (or from `rangeFrom` when given), else
// 200 with all of it. `sendBytes` limits the body bytes that actually go out.
std::string Answer(const std::string& content, const std::string& request, bool honourRange = true,
                   int64_t rangeFrom = -1, size_t sendBytes = std::string::npos)
{
    int64_t from = honourRange ? RangeStart(request) : -1;
    if (rangeFrom >= 0)
    {
        from = rangeFrom;
    }
    std::string head;
    std::string body;
    if (from >= 0)
    {
        body = content.substr(size_t(from));
        head = "HTTP/1.0 206 Partial Content\r\nAccept-Ranges: bytes\r\nContent-Range: bytes " +
               std::to_string(from) + "-" + std::to_string(content.size() - 1) + "/" +
               std::to_string(content.size()) + "\r\n";
    }
    else
    {
        body = content;
        head = "HTTP/1.0 200 OK\r\nAccept-Ranges: bytes\r\n";
    }
    head += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    return head + body.substr(0, sendBytes);
}

// Generated bytes, different at every offset of a chunk.
std::string Content(size_t size)
{
    std::string bytes(size, '\0');
    uint32_t state = 2463534242u;
    for (char& byte : bytes)
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = char(state & 0xff);
    }
    return bytes;
}

uint32_t Checksum(const std::string& bytes)
{
    uint32_t fold = 0;
    for (size_t at = 0; at < bytes.size(); at += DownloadAsync::kChecksumChunkBytes)
    {
        const size_t length = std::min(DownloadAsync::kChecksumChunkBytes, bytes.size() - at);
        fold ^= DownloadAsync::ChunkChecksum(
            std::span(reinterpret_cast<const uint8_t*>(bytes.data()) + at, length));
    }
    return fold;
}

// The standard accessor inside a folder, with a Remove that deletes (unless told not to) and a
// space check that can say no.
class FolderAccessor : public Net::StandardFileAccessor
{
public:
    explicit FolderAccessor(std::string folder, bool canRemove = true, bool hasSpace = true)
        : m_folder(std::move(folder)), m_canRemove(canRemove), m_hasSpace(hasSpace)
    {
    }
    bool Open(const char* path, int32_t mode) override
    {
        m_last = m_folder + "/" + path;
        return StandardFileAccessor::Open(m_last.c_str(), mode);
    }
    bool Remove() override
    {
        Close();
        return m_canRemove && std::remove(m_last.c_str()) == 0;
    }
    bool IsSpaceAvailable(uint64_t) override { return m_hasSpace; }

private:
    std::string m_folder;
    std::string m_last;
    bool m_canRemove;
    bool m_hasSpace;
};

// Every download event, as it came.
struct DownloadEvents : Net::Listener
{
    DownloadEvents() : Listener(Net::EventDelegate(this, &DownloadEvents::On)) {}
    void On(const Net::Event& event)
    {
        if (const auto* complete = Net::EventAs<Net::DownloadCompleteEvent>(event))
        {
            completions.push_back(*complete);
        }
        else if (const auto* progressed = Net::EventAs<Net::DownloadProgressEvent>(event))
        {
            ++progress;
            lastDone = progressed->record.done;
        }
        else if (const auto* hashed = Net::EventAs<Net::DownloadChecksumProgressEvent>(event))
        {
            checksumDone.push_back(hashed->record.done);
        }
    }
    std::vector<Net::DownloadCompleteEvent> completions;
    int progress = 0;
    int64_t lastDone = 0;
    std::vector<int64_t> checksumDone;
};

// The torrent hand-over of a download service.
class TorrentTaker : public Net::DownloadInterface
{
public:
    bool GetDownloads(std::vector<Net::DownloadRecord>&) override { return true; }
    void Download(const std::string&, const std::string&, int64_t, uint32_t, bool) override {}
    void DownloadWithAccessor(const std::string&, const std::string&, int64_t, uint32_t, bool,
                              std::unique_ptr<Net::FileAccessor>) override
    {
    }
    void SetTrafficDisallowed(bool) override {}
    void SetPeerTraffic(bool) override {}
    bool GetDownloaderSettings(Net::DownloaderSettings&) override { return false; }
    bool StopDownload(const std::string&) override { return true; }
    void AddTorrent(const std::string& fullPath, const std::string& name) override
    {
        torrents.push_back(fullPath + "|" + name);
    }
    void ReportCallTime(const std::string&, uint32_t) override {}

    std::vector<std::string> torrents;
};

class DownloadAsyncTest : public ::testing::Test
{
protected:
    std::unique_ptr<DownloadAsync> Job(const std::string& url, const std::string& path,
                                       int64_t size, uint32_t checksum, bool restart = false,
                                       bool canRemove = true, bool hasSpace = true)
    {
        return std::unique_ptr<DownloadAsync>(new DownloadAsync(
            url, path, size, checksum, restart,
            std::make_unique<FolderAccessor>(folder.Path(), canRemove, hasSpace), &service));
    }
    // Steps the job until it has finished, then destroys it (which reports a failure).
    static bool Run(std::unique_ptr<DownloadAsync>& job)
    {
        const bool finished = httptest::StepUntil([&] { return job->Process(); });
        job.reset();
        return finished;
    }
    void WriteRecord(const std::string& name, const DownloadResumeRecord& record) const
    {
        std::vector<uint8_t> bytes;
        record.Write(bytes);
        folder.Write(name + ".resume", std::string(bytes.begin(), bytes.end()));
    }
    DownloadResumeRecord ReadRecord(const std::string& name) const
    {
        const std::string bytes = testsupport::ReadFile(folder.File(name + ".resume"));
        DownloadResumeRecord record;
        EXPECT_TRUE(
            record.Read(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())));
        return record;
    }
    bool Exists(const std::string& name) const
    {
        return std::filesystem::exists(folder.File(name));
    }

    httptest::VirtualClock clock;
    testsupport::TempFolder folder;
    TorrentTaker service;
    DownloadEvents events;
};

TEST_F(DownloadAsyncTest, APartialDownloadResumesFromItsRecordLessTheOverlap)
{
    struct Case
    {
        const char* label;
        int64_t position;  // of the record on disk; -1: none
        bool restart;
        bool sameUrl;
        int64_t start;       // the start position the job takes
        uint32_t loadCount;  // of the record afterwards
    };
    const Case cases[] = {
        {"no record", -1, false, true, 0, 1},
        {"5,000 bytes restart at 0", 5000, false, true, 0, 4},
        {"20,000 bytes resume at 11,088", 20000, false, true, 11088, 4},
        {"the restart flag", 20000, true, true, 0, 4},
        {"a record of another URL", 20000, false, false, -1, 0},
    };
    const std::string content = Content(30000);
    ScriptedServer server([&](const std::string& request) { return Answer(content, request); });
    const std::string url = server.Url("/files/map.pak");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        std::filesystem::remove(folder.File("map.pak"));
        std::filesystem::remove(folder.File("map.pak.resume"));
        if (c.position >= 0)
        {
            // What was written before the break is on disk already.
            folder.Write("map.pak", content.substr(0, size_t(c.position)));
            DownloadResumeRecord record;
            record.completeSize = int64_t(content.size());
            record.checksum = Checksum(content);
            record.position = c.position;
            record.loadCount = 3;
            record.url = c.sameUrl ? url : server.Url("/files/other.pak");
            WriteRecord("map.pak", record);
        }
        const size_t requestsBefore = server.Requests().size();
        auto job = Job(url, "map.pak", int64_t(content.size()), Checksum(content), c.restart);
        ASSERT_TRUE(httptest::StepUntil([&] { return job->Process(); }));
        EXPECT_EQ(job->GetStartPosition(), c.start);
        job.reset();

        ASSERT_EQ(events.completions.size(), 1u);
        EXPECT_EQ(events.completions[0].succeeded, 1);
        EXPECT_EQ(events.completions[0].resultCode, Net::kDownloadResultComplete);
        EXPECT_EQ(events.completions[0].record.done, int64_t(content.size()));
        events.completions.clear();
        EXPECT_EQ(testsupport::ReadFile(folder.File("map.pak")), content);
        EXPECT_EQ(ReadRecord("map.pak").loadCount, c.loadCount);

        // The path travels in the request line, the host and port in the Host line.
        const std::vector<std::string> requests = server.Requests();
        ASSERT_EQ(requests.size(), requestsBefore + 1);
        const std::string& request = requests.back();
        EXPECT_EQ(request.rfind("GET /files/map.pak HTTP/1.0\r\n", 0), 0u) << request;
        EXPECT_NE(request.find("\r\nHost: 127.0.0.1:" + std::to_string(server.port) + "\r\n"),
                  std::string::npos)
            << request;
        EXPECT_EQ(RangeStart(request), c.start > 0 ? c.start : -1) << request;
    }
}

TEST_F(DownloadAsyncTest, TheAnswerDecidesWhereTheBytesGo)
{
    struct Case
    {
        const char* label;
        bool honourRange;
        int64_t rangeFrom;  // the server's own Content-Range start; -1: the request's
        bool succeeded;
        int32_t resultCode;
    };
    const Case cases[] = {
        {"206 from the requested start: the wrong bytes before it fail the checksum", true, -1,
         false, Net::kDownloadResultChecksumMismatch},
        {"200 to a ranged request: written from 0 again", false, -1, true,
         Net::kDownloadResultComplete},
        {"206 beyond the written bytes: dropped", true, 15000, false,
         Net::kDownloadResultIncomplete},
    };
    const std::string content = Content(30000);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        ScriptedServer server([&](const std::string& request)
                              { return Answer(content, request, c.honourRange, c.rangeFrom); });
        const std::string url = server.Url("/files/map.pak");
        // The bytes on disk are wrong: only a whole new copy makes the file right.
        folder.Write("map.pak", std::string(20000, 'x'));
        DownloadResumeRecord record;
        record.completeSize = int64_t(content.size());
        record.checksum = Checksum(content);
        record.position = 20000;
        record.url = url;
        WriteRecord("map.pak", record);

        auto job = Job(url, "map.pak", int64_t(content.size()), Checksum(content));
        ASSERT_TRUE(Run(job));
        ASSERT_EQ(events.completions.size(), 1u);
        EXPECT_EQ(events.completions[0].succeeded, c.succeeded ? 1 : 0);
        EXPECT_EQ(events.completions[0].resultCode, c.resultCode);
        if (c.succeeded && !c.honourRange)
        {
            EXPECT_EQ(testsupport::ReadFile(folder.File("map.pak")), content);
        }
        events.completions.clear();
    }
}

TEST_F(DownloadAsyncTest, TheChecksumFoldsTheMd5OfEach128KiBChunk)
{
    const std::string abc = "abc";
    EXPECT_EQ(DownloadAsync::ChunkChecksum(
                  std::span(reinterpret_cast<const uint8_t*>(abc.data()), abc.size())),
              0x98500190u);

    struct Case
    {
        const char* label;
        bool rightChecksum;
        uint32_t checksum;  // when not the right one
        bool canRemove;
        int32_t resultCode;
    };
    const Case cases[] = {
        {"the right checksum", true, 0, true, Net::kDownloadResultComplete},
        {"an expected 0 against a file that folds to another value", false, 0, true,
         Net::kDownloadResultChecksumMismatch},
        {"a wrong checksum", false, 0x12345678u, true, Net::kDownloadResultChecksumMismatch},
        {"a wrong checksum, an accessor that cannot remove", false, 0x12345678u, false,
         Net::kDownloadResultChecksumMismatch},
    };
    // Three chunks, the last one short.
    const std::string content = Content(2 * DownloadAsync::kChecksumChunkBytes + 1000);
    ScriptedServer server([&](const std::string& request) { return Answer(content, request); });
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        std::filesystem::remove(folder.File("big.pak"));
        std::filesystem::remove(folder.File("big.pak.resume"));
        events.checksumDone.clear();
        const uint32_t expected = c.rightChecksum ? Checksum(content) : c.checksum;
        auto job = Job(server.Url("/big.pak"), "big.pak", int64_t(content.size()), expected, false,
                       c.canRemove);
        ASSERT_TRUE(Run(job));
        ASSERT_EQ(events.completions.size(), 1u);
        const Net::DownloadCompleteEvent& done = events.completions[0];
        EXPECT_EQ(done.resultCode, c.resultCode);
        EXPECT_EQ(done.succeeded, c.resultCode == Net::kDownloadResultComplete ? 1 : 0);
        // One chunk per step.
        EXPECT_EQ(events.checksumDone, (std::vector<int64_t>{0, 131072, 262144}));
        if (c.resultCode == Net::kDownloadResultComplete)
        {
            EXPECT_EQ(testsupport::ReadFile(folder.File("big.pak")), content);
        }
        else if (c.canRemove)
        {
            EXPECT_FALSE(Exists("big.pak"));
            EXPECT_FALSE(Exists("big.pak.resume"));
        }
        else
        {
            // Kept, but the next start fetches it again from the beginning.
            EXPECT_EQ(ReadRecord("big.pak").position, 0);
        }
        events.completions.clear();
    }
}

TEST_F(DownloadAsyncTest, ACompleteRecordIsVerifiedWithoutAConnection)
{
    const std::string content = Content(5000);
    ScriptedServer server([&](const std::string& request) { return Answer(content, request); });
    folder.Write("done.pak", content);
    DownloadResumeRecord record;
    record.completeSize = int64_t(content.size());
    record.checksum = Checksum(content);
    record.position = record.completeSize;
    record.url = server.Url("/done.pak");
    WriteRecord("done.pak", record);

    auto job = Job(record.url, "done.pak", record.completeSize, record.checksum);
    ASSERT_TRUE(Run(job));
    ASSERT_EQ(events.completions.size(), 1u);
    EXPECT_EQ(events.completions[0].succeeded, 1);
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(DownloadAsyncTest, RefusedRequestsFailWithoutTouchingAFileOrTheServer)
{
    struct Case
    {
        const char* label;
        std::string path;
        std::string url;  // empty: the server's
        bool hasSpace;
        int64_t size;
        int32_t resultCode;
    };
    ScriptedServer server([&](const std::string& request) { return Answer("abc", request); });
    const Case cases[] = {
        {"a parent folder", "../escape.pak", "", true, 3, Net::kDownloadResultIncomplete},
        {"a sub-folder", "sub/inner.pak", "", true, 3, Net::kDownloadResultIncomplete},
        {"a backslash", "sub\\inner.pak", "", true, 3, Net::kDownloadResultIncomplete},
        {"the parent itself", "..", "", true, 3, Net::kDownloadResultIncomplete},
        {"an empty name", "", "", true, 3, Net::kDownloadResultIncomplete},
        {"not http", "file.pak", "ftp://127.0.0.1/file.pak", true, 3,
         Net::kDownloadResultIncomplete},
        {"a bad port", "file.pak", "http://127.0.0.1:99999/file.pak", true, 3,
         Net::kDownloadResultIncomplete},
        {"a negative size", "file.pak", "", true, -1, Net::kDownloadResultIncomplete},
        {"no room for it", "file.pak", "", false, 3, Net::kDownloadResultNoDiskSpace},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        const std::string url = c.url.empty() ? server.Url("/file.pak") : c.url;
        auto job = Job(url, c.path, c.size, 0x98500190u, false, true, c.hasSpace);
        ASSERT_TRUE(Run(job));
        ASSERT_EQ(events.completions.size(), 1u);
        EXPECT_EQ(events.completions[0].succeeded, 0);
        EXPECT_EQ(events.completions[0].resultCode, c.resultCode);
        events.completions.clear();
        EXPECT_FALSE(Exists("file.pak"));
    }
    EXPECT_TRUE(server.Requests().empty());
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(folder.Path()).parent_path() /
                                         "escape.pak.resume"));
}

TEST_F(DownloadAsyncTest, ASilentServerFailsTheJobAfter30sAndTheNextStartResumes)
{
    const std::string content = Content(40000);
    std::atomic<bool> stall{true};
    // First the header and 25,000 bytes, then nothing; later all of it.
    ScriptedServer server(
        [&](const std::string& request)
        { return Answer(content, request, true, -1, stall ? 25000 : std::string::npos); });
    server.holdOpen = true;
    const std::string url = server.Url("/slow.pak");
    auto job = Job(url, "slow.pak", int64_t(content.size()), Checksum(content));
    ASSERT_TRUE(httptest::StepUntil([&] { return job->Process(); },
                                    [&] { return events.lastDone == 25000; }));
    clock.now += DownloadAsync::kIdleMilliseconds;
    EXPECT_EQ(job->Process(), Net::kJobWaiting);
    clock.now += 1;
    EXPECT_EQ(job->Process(), Net::kJobFinished);
    EXPECT_EQ(job->GetState(), DownloadAsync::kFailed);
    job.reset();
    ASSERT_EQ(events.completions.size(), 1u);
    EXPECT_EQ(events.completions[0].succeeded, 0);
    EXPECT_EQ(events.completions[0].resultCode, Net::kDownloadResultIncomplete);
    EXPECT_EQ(ReadRecord("slow.pak").position, 25000);
    events.completions.clear();

    stall = false;
    server.holdOpen = false;
    job = Job(url, "slow.pak", int64_t(content.size()), Checksum(content));
    ASSERT_TRUE(httptest::StepUntil([&] { return job->Process(); }));
    EXPECT_EQ(job->GetStartPosition(), 25000 - DownloadAsync::kResumeBackBytes);
    job.reset();
    ASSERT_EQ(events.completions.size(), 1u);
    EXPECT_EQ(events.completions[0].succeeded, 1);
    EXPECT_EQ(testsupport::ReadFile(folder.File("slow.pak")), content);
}

TEST_F(DownloadAsyncTest, ATorrentDescriptionGoesToTheServiceInsteadOfAnEvent)
{
    struct Case
    {
        const char* path;
        bool torrent;
    };
    const Case cases[] = {
        {"patch.torrent", true},
        {"PATCH.TORRENT", true},
        {".torrent", false},
        {"patch.torrents", false},
    };
    ScriptedServer server([&](const std::string& request) { return Answer("abc", request); });
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        service.torrents.clear();
        events.progress = 0;
        auto job = Job(server.Url("/t"), c.path, 3, 0x98500190u);
        EXPECT_EQ(job->IsTorrentFile(), c.torrent);
        ASSERT_TRUE(Run(job));
        if (c.torrent)
        {
            EXPECT_EQ(service.torrents,
                      (std::vector<std::string>{folder.File(c.path) + "|" + c.path}));
            EXPECT_TRUE(events.completions.empty());
            EXPECT_EQ(events.progress, 0);
        }
        else
        {
            EXPECT_TRUE(service.torrents.empty());
            ASSERT_EQ(events.completions.size(), 1u);
            EXPECT_EQ(events.completions[0].succeeded, 1);
            EXPECT_GT(events.progress, 0);
        }
        events.completions.clear();
    }
}

TEST(DownloadResponseHeaderTest, TheFieldsAreReadByTheirRules)
{
    struct Case
    {
        const char* label;
        const char* header;
        bool parsed;
        int32_t status, contentLength, rangeStart, fullSize;
        bool supportRanges;
    };
    const Case cases[] = {
        {"a whole file", "HTTP/1.0 200 OK\r\nContent-Length: 30000", true, 200, 30000, 0, 30000,
         false},
        {"a range",
         "HTTP/1.1 206 Partial Content\r\nAccept-Ranges: bytes\r\nContent-Range: bytes "
         "11088-29999/30000\r\nContent-Length: 18912",
         true, 206, 18912, 11088, 30000, true},
        {"an empty reason", "HTTP/1.0 200 \r\nContent-Length: 3", true, 200, 3, 0, 3, false},
        {"ranges of another unit", "HTTP/1.0 200 OK\r\nAccept-Ranges: none\r\nContent-Length: 3",
         true, 200, 3, 0, 3, false},
        {"no Content-Length", "HTTP/1.0 200 OK\r\nAccept-Ranges: bytes", false, 0, 0, 0, 0, false},
        {"Content-Length in other case", "HTTP/1.0 200 OK\r\ncontent-length: 3", false, 0, 0, 0, 0,
         false},
        {"an empty Accept-Ranges", "HTTP/1.0 200 OK\r\nAccept-Ranges:\r\nContent-Length: 3", false,
         0, 0, 0, 0, false},
        {"an unsatisfied range",
         "HTTP/1.0 416 Nope\r\nContent-Range: bytes */3\r\nContent-Length: 0", false, 0, 0, 0, 0,
         false},
        {"a negative length", "HTTP/1.0 200 OK\r\nContent-Length: -5", false, 0, 0, 0, 0, false},
        {"a length over 32 bits", "HTTP/1.0 200 OK\r\nContent-Length: 2147483648", false, 0, 0, 0,
         0, false},
        {"no status line", "Content-Length: 3", false, 0, 0, 0, 0, false},
        {"a status line without a status", "HTTP/1.0 OK\r\nContent-Length: 3", false, 0, 0, 0, 0,
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        DownloadResponseHeader header;
        ASSERT_EQ(header.Parse(c.header), c.parsed);
        EXPECT_EQ(header.status, c.status);
        EXPECT_EQ(header.contentLength, c.contentLength);
        EXPECT_EQ(header.rangeStart, c.rangeStart);
        EXPECT_EQ(header.fullSize, c.fullSize);
        EXPECT_EQ(header.supportRanges, c.supportRanges);
    }
}

TEST(DownloadResumeRecordTest, TheRecordIsWrittenAndReadAlikeAndRefusedWhenBroken)
{
    DownloadResumeRecord record;
    record.completeSize = 0x1'0000'0002;
    record.checksum = 0x98500190u;
    record.reserved = 7;
    record.position = 20000;
    record.loadCount = 3;
    record.url = "http://127.0.0.1:8080/files/map.pak";
    std::vector<uint8_t> bytes;
    record.Write(bytes);
    ASSERT_EQ(bytes.size(), DownloadResumeRecord::kBytes);
    EXPECT_EQ(bytes[0], 0x02);
    EXPECT_EQ(bytes[4], 0x01);
    EXPECT_EQ(bytes[8], 0x90);
    EXPECT_EQ(bytes[24], uint8_t(20000 & 0xff));
    EXPECT_EQ(bytes[36], 'h');

    DownloadResumeRecord read;
    ASSERT_TRUE(read.Read(bytes));
    std::vector<uint8_t> again;
    read.Write(again);
    EXPECT_EQ(again, bytes);

    // Bytes after the record do not matter.
    std::vector<uint8_t> longer = bytes;
    longer.resize(600, 0xee);
    EXPECT_TRUE(DownloadResumeRecord().Read(longer));

    struct Broken
    {
        const char* label;
        std::function<void(std::vector<uint8_t>&)> spoil;
    };
    const Broken broken[] = {
        {"one byte short", [](std::vector<uint8_t>& b) { b.pop_back(); }},
        {"a URL without its end",
         [](std::vector<uint8_t>& b) { std::fill(b.begin() + 36, b.begin() + 549, uint8_t('a')); }},
        {"a position beyond the size", [](std::vector<uint8_t>& b) { b[31] = 0x7f; }},
        {"a negative size", [](std::vector<uint8_t>& b) { b[7] = 0x80; }},
    };
    for (const Broken& b : broken)
    {
        SCOPED_TRACE(b.label);
        std::vector<uint8_t> spoilt = bytes;
        b.spoil(spoilt);
        DownloadResumeRecord kept = record;
        EXPECT_FALSE(kept.Read(spoilt));
        EXPECT_EQ(kept.position, record.position);
    }
}
}  // namespace

namespace
{
class DownloadInternalTest : public DownloadAsyncTest
{
protected:
    Net::DownloadInternal::Setup Drivers()
    {
        Net::DownloadInternal::Setup setup;
        setup.jobDriver = &driver;
        setup.serviceDriver = &serviceDriver;
        setup.productTag = "AFL2";
        return setup;
    }
    std::unique_ptr<Net::FileAccessor> Files()
    {
        return std::make_unique<FolderAccessor>(folder.Path());
    }
    // Steps the driver until it holds no download (each finished one is deleted by it).
    bool RunDriver()
    {
        return httptest::StepUntil(
            [&]
            {
                driver.Step(false);
                return driver.IsJobRunning("DownloadAsync", nullptr) ? Net::kJobWaiting
                                                                     : Net::kJobFinished;
            });
    }

    Net::AsyncJobDriver driver;
    Net::AsyncJobDriver serviceDriver;
};

TEST_F(DownloadInternalTest, StopDownloadEndsTheJobsOfThatPathAlone)
{
    const std::string content = Content(40000);
    ScriptedServer server([&](const std::string& request)
                          { return Answer(content, request, true, -1, 10000); });
    server.holdOpen = true;
    Net::DownloadInternal downloads(Drivers());
    downloads.DownloadWithAccessor(server.Url("/a.pak"), "a.pak", int64_t(content.size()),
                                   Checksum(content), false, Files());
    downloads.DownloadWithAccessor(server.Url("/b.pak"), "b.pak", int64_t(content.size()),
                                   Checksum(content), false, Files());
    ASSERT_TRUE(httptest::StepUntil(
        [&]
        {
            driver.Step(false);
            return Net::kJobWaiting;
        },
        [&] { return events.progress > 0 && server.Requests().size() == 2; }));

    // A path no download has still makes the downloader link forget its torrent of that name.
    using Torrents = Net::DownloadInternal::TorrentDownloadManager;
    downloads.GetTorrentDownloadManager()->InsertEntryForTests("nothing.pak", "/d/nothing.torrent",
                                                               Torrents::kEntryStarted);
    EXPECT_TRUE(downloads.StopDownload("a.pak"));
    EXPECT_TRUE(downloads.StopDownload("nothing.pak"));
    EXPECT_TRUE(downloads.GetTorrentDownloadManager()->GetEntries().empty());
    ASSERT_TRUE(httptest::StepUntil(
        [&]
        {
            driver.Step(false);
            return Net::kJobWaiting;
        },
        [&] { return events.completions.size() == 2; }));
    std::vector<std::string> stopped;
    for (const Net::DownloadCompleteEvent& done : events.completions)
    {
        EXPECT_EQ(done.succeeded, 0);
        stopped.push_back(done.record.path + " " + std::to_string(done.resultCode));
    }
    std::sort(stopped.begin(), stopped.end());
    EXPECT_EQ(stopped, (std::vector<std::string>{"a.pak 2", "nothing.pak 0"}));
    EXPECT_TRUE(driver.IsJobRunning("DownloadAsync", nullptr));  // b.pak goes on
    EXPECT_TRUE(Exists("a.pak.resume"));
}

TEST_F(DownloadInternalTest, TheServiceRunsDownloadsOnItsDriverAndKeepsNoList)
{
    ScriptedServer server([&](const std::string& request) { return Answer("abc", request); });
    Net::DownloadInternal downloads(Drivers());
    std::vector<Net::DownloadRecord> list(2);
    EXPECT_TRUE(downloads.GetDownloads(list));
    EXPECT_TRUE(list.empty());

    // Before the external downloader reported anything there are no settings.
    Net::DownloaderSettings settings;
    settings.uploadLimit = 77;
    EXPECT_FALSE(downloads.GetDownloaderSettings(settings));
    EXPECT_EQ(settings.uploadLimit, 77);

    downloads.DownloadWithAccessor(server.Url("/abc"), "abc.txt", 3, 0x98500190u, false, Files());
    ASSERT_TRUE(RunDriver());
    ASSERT_EQ(events.completions.size(), 1u);
    EXPECT_EQ(events.completions[0].succeeded, 1);
    EXPECT_EQ(testsupport::ReadFile(folder.File("abc.txt")), "abc");
}
}  // namespace
