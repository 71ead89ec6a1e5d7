/*
 * Checks the download of files over HTTP from both ends. The fixture tests run the service inside
 * the test process and read the raw answers with a plain HTTP client: status, headers, body and
 * whether the transfer finished. The last test starts the service as a program of its own and lets
 * Net::DownloadAsync fetch from it twice, so that the second job has only what the first left on
 * disk to go by. In both setups the cut is chosen before the service starts.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "services/afl2online/inprocessservice.h"
#include "shared/network/core/downloadasync.h"
#include "shared/network/core/httptestserver.h"
#include "shared/network/core/listener.h"
#include "support/onlineservice.h"
#include "support/tempfolder.h"

namespace
{
// Bytes that differ at every offset.
std::string Content(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
    {
        // The factor alone would repeat every 256 bytes; the slow second term breaks that. Offset
        // 0 gives 0, offset 1 gives 131 and offset 256 gives 1 instead of 0 again, so a body
        // served from a wrong offset doesn't pass for the right one.
        bytes[i] = char((i * 131 + i / 251) & 0xff);
    }
    return bytes;
}

// When the transfer breaks off, status stays 0 and the headers stay empty, but body keeps the
// bytes that came before the break.
struct Fetched
{
    bool completed = false;  // the whole body announced arrived
    int status = 0;
    std::string body;
    std::string acceptRanges;
    std::string contentRange;
};

// An empty range sends no Range header at all, which asks for the whole file.
Fetched Fetch(uint16_t port, const std::string& path, const std::string& range = "")
{
    httplib::Client client("127.0.0.1", port);
    httplib::Headers headers;
    if (!range.empty())
    {
        headers.emplace("Range", range);
    }
    Fetched fetched;
    const httplib::Result result = client.Get(path.c_str(), headers,
                                              [&](const char* data, size_t length)
                                              {
                                                  fetched.body.append(data, length);
                                                  return true;
                                              });
    // httplib reports an error when the connection closes before the announced length has arrived.
    // A 404 or 416 answered in full still counts as completed.
    fetched.completed = static_cast<bool>(result);
    if (result)
    {
        fetched.status = result->status;
        fetched.acceptRanges = result->get_header_value("Accept-Ranges");
        fetched.contentRange = result->get_header_value("Content-Range");
    }
    return fetched;
}

class FileServingTest : public ::testing::Test
{
protected:
    // The cut has to be set before service.Start, which copies it into the service's options.
    void Start(std::optional<uint64_t> cutAfter = std::nullopt)
    {
        service.cutAfterBytes = cutAfter;
        service.Folder().Write("files/sample.bin", content);
        // This file exists, so a 404 for it shows that sub-folders are refused, not that the file
        // is absent.
        service.Folder().Write("files/inner/hidden.bin", "not served");
        std::string error;
        ASSERT_TRUE(service.Start(error)) << error;
    }

    const std::string content = Content(40000);
    onlinetest::InProcessService service;
};

TEST_F(FileServingTest, FilesAreServedWholeOrFromTheRangeStart)
{
    Start();
    struct Case
    {
        const char* label;
        std::string path;
        std::string range;
        int status;
        size_t from;  // of the content, for 200 and 206
        std::string contentRange;
    };
    // The content ends at offset 39999, so a range from 39999 yields one byte and one from 40000
    // has nothing to give. The encoded paths decode to "../seed.txt" and "..": the seed file does
    // lie beside "files", so its 404 is a refusal as well.
    const Case cases[] = {
        {"whole", "/files/sample.bin", "", 200, 0, ""},
        {"from a byte on", "/files/sample.bin", "bytes=11088-", 206, 11088,
         "bytes 11088-39999/40000"},
        {"the last byte", "/files/sample.bin", "bytes=39999-", 206, 39999,
         "bytes 39999-39999/40000"},
        {"beyond the end", "/files/sample.bin", "bytes=40000-", 416, 0, ""},
        {"a missing file", "/files/absent.bin", "", 404, 0, ""},
        {"a sub-folder", "/files/inner/hidden.bin", "", 404, 0, ""},
        {"an encoded parent", "/files/..%2Fseed.txt", "", 404, 0, ""},
        {"the parent itself", "/files/%2E%2E", "", 404, 0, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        const Fetched fetched = Fetch(service.HttpPort(), c.path, c.range);
        ASSERT_TRUE(fetched.completed);
        EXPECT_EQ(fetched.status, c.status);
        // The bodies of error answers are left unchecked.
        if (c.status == 200 || c.status == 206)
        {
            EXPECT_EQ(fetched.body, content.substr(c.from));
            EXPECT_EQ(fetched.acceptRanges, "bytes");
            EXPECT_EQ(fetched.contentRange, c.contentRange);
        }
    }
}

TEST_F(FileServingTest, TheCutSwitchClosesEveryTransferAfterItsBytes)
{
    Start(5000);
    for (const std::string range : {"", "bytes=1000-"})
    {
        SCOPED_TRACE(range);
        const Fetched fetched = Fetch(service.HttpPort(), "/files/sample.bin", range);
        EXPECT_FALSE(fetched.completed);
        // The cut counts the bytes sent, not the offset in the file: from 1000 on, the client gets
        // offsets 1000 to 5999.
        EXPECT_EQ(fetched.body, content.substr(range.empty() ? 0 : 1000, 5000));
    }
}

// The real service program with its sample file: a download cut by --cut-after ends
// incomplete and keeps its record; the next start asks for the rest and verifies the file.
TEST(FileDownloadProgramTest, ACutDownloadResumesOnTheNextStartAndVerifies)
{
    // Keeps a copy of each completion event, so the results can be checked after the jobs are
    // gone.
    struct Completions : Net::Listener
    {
        Completions() : Listener(Net::EventDelegate(this, &Completions::On)) {}
        void On(const Net::Event& event)
        {
            if (const auto* done = Net::EventAs<Net::DownloadCompleteEvent>(event))
            {
                heard.push_back(*done);
            }
        }
        std::vector<Net::DownloadCompleteEvent> heard;
    };
    // The sample's size and checksum as docs/formats/afl2online.md gives them.
    constexpr int64_t kSampleSize = 49202;
    constexpr uint32_t kSampleChecksum = 0x39dba3afu;
    // Less than the sample's size, so the first job can't finish.
    constexpr int64_t kCut = 30000;

    testsupport::TempFolder folder;
    testsupport::OnlineServiceProcess service(AFL2ONLINE_PROGRAM, folder.File("online"),
                                              std::string(AFL2_DATA_DIR) + "/online/seed.txt",
                                              {"--cut-after", std::to_string(kCut)});
    ASSERT_TRUE(service.Start()) << service.Output();
    ASSERT_NE(service.HttpPort(), 0);
    const std::string url =
        "http://127.0.0.1:" + std::to_string(service.HttpPort()) + "/files/sample-update.txt";
    const std::string target = folder.File("sample-update.txt");

    Completions completions;
    // The second job goes back kResumeBackBytes from where the first stopped. It then fetches
    // 19202 bytes plus that step back, which must fit within the cut of 30000 for it to complete.
    const int64_t expectedStarts[] = {0, kCut - Net::DownloadAsync::kResumeBackBytes};
    for (const int64_t expectedStart : expectedStarts)
    {
        // The accessor's folder is the test's: the target is a plain name in it.
        struct InFolder : Net::StandardFileAccessor
        {
            explicit InFolder(std::string path) : folder(std::move(path)) {}
            bool Open(const char* path, int32_t mode) override
            {
                return StandardFileAccessor::Open((folder + "/" + path).c_str(), mode);
            }
            std::string folder;
        };
        std::unique_ptr<Net::DownloadAsync> job(
            new Net::DownloadAsync(url, "sample-update.txt", kSampleSize, kSampleChecksum, false,
                                   std::make_unique<InFolder>(folder.Path()), nullptr));
        ASSERT_TRUE(httptest::StepUntil([&] { return job->Process(); }));
        EXPECT_EQ(job->GetStartPosition(), expectedStart);
        // The first job is gone before the second one opens the same target.
        job.reset();
    }
    ASSERT_EQ(completions.heard.size(), 2u);
    EXPECT_EQ(completions.heard[0].succeeded, 0);
    EXPECT_EQ(completions.heard[0].resultCode, Net::kDownloadResultIncomplete);
    // The record counts just the bytes that arrived before the cut.
    EXPECT_EQ(completions.heard[0].record.done, kCut);
    EXPECT_EQ(completions.heard[1].succeeded, 1);
    EXPECT_EQ(completions.heard[1].resultCode, Net::kDownloadResultComplete);
    EXPECT_EQ(
        testsupport::ReadFile(target),
        testsupport::ReadFile(std::string(AFL2_DATA_DIR) + "/online/files/sample-update.txt"));
    EXPECT_EQ(service.Stop(), 0);
}
}  // namespace
