#pragma once

// The job that fetches one file over plain HTTP/1.0 on libcurl's multi interface and writes it
// through a file accessor. Every Process is one step that never waits: one curl_multi_perform
// and what the state asks. An interrupted download resumes with a `Range: bytes=N-` request
// from the position kept in a 552-byte resume record beside the target (the target's name
// followed by ".resume", docs/formats/downloadresume.md). Received bytes are collected in a
// 256 KiB write buffer and written in blocks; the finished file is verified one 128 KiB chunk
// per step against the expected checksum. Progress, checksum progress and completion reach the
// listeners as download events (downloadevents.h). A target ending in ".torrent" is a torrent
// description: it reports no progress and, once complete, goes to the download service's
// AddTorrent instead of a completion event.
//
// The target is a plain file name inside the accessor's folder; the URL is "http://host[:port]"
// followed by the path on that host. A download that receives nothing for kIdleMilliseconds on
// the network clock fails and keeps its resume record. libcurl calls the job back only from
// curl_multi_perform, that is inside a step.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shared/network/core/asyncjob.h"
#include "shared/network/core/downloadevents.h"
#include "shared/network/core/fileaccessor.h"

namespace Net
{
class DownloadInterface;

// The resume record: what is known about a partial download between runs.
struct DownloadResumeRecord
{
    static constexpr size_t kBytes = 552;
    static constexpr size_t kMaxUrlLength = 512;

    int64_t completeSize = 0;
    uint32_t checksum = 0;
    uint32_t reserved = 0;   // kept as read
    int64_t position = 0;    // bytes of the target already written
    uint32_t loadCount = 0;  // loads of this record for this download
    std::string url;

    // The 552 little-endian bytes.
    void Write(std::vector<uint8_t>& out) const;
    // False, `this` unchanged, unless `bytes` starts with a whole record: a URL that ends in a
    // 0 byte within its field, sizes not negative and the position within the complete size.
    // Bytes after the record are ignored.
    bool Read(std::span<const uint8_t> bytes);
};

// The header fields of a download's response.
struct DownloadResponseHeader
{
    int32_t status = 0;
    int32_t contentLength = 0;
    bool supportRanges = false;
    int32_t rangeStart = 0;
    int32_t rangeEnd = 0;
    int32_t fullSize = 0;  // from Content-Range, else the content length

    // Parses the header text before the blank line: the status line, then "Accept-Ranges",
    // "Content-Range" and "Content-Length" (required) at their first occurrence, names in
    // their exact capitalisation, numbers signed 32-bit decimal and not negative. False on
    // anything else.
    bool Parse(std::string_view header);
};

class DownloadAsync : public AsyncJob
{
public:
    enum State : int32_t
    {
        kDone = 1,
        kInitialized = 3,
        kConnecting = 4,
        kFailed = 6,
        kClosing = 7,
        kStarting = 8,
        kConnected = 9,
        kSendingRequest = 16,
        kReceiving = 17,
        kClosedComplete = 18,
        kClosedIncomplete = 19,
        kFinishing = 20,
    };

    static constexpr size_t kHeaderBytes = 8192;
    static constexpr size_t kWriteBufferBytes = 262144;
    static constexpr size_t kChecksumChunkBytes = 131072;
    static constexpr int64_t kResumeBackBytes = 8912;
    static constexpr int64_t kFlushSeconds = 60;
    static constexpr uint32_t kIdleMilliseconds = 30'000;
    static constexpr size_t kMaxPathLength = 252;  // the resume name within 260 characters

    // `service` receives a finished torrent description (AddTorrent); it may be null and must
    // outlive the job or be cleared with SetService.
    DownloadAsync(std::string url, std::string path, int64_t expectedSize,
                  uint32_t expectedChecksum, bool restart, std::unique_ptr<FileAccessor> files,
                  DownloadInterface* service);
    // Writes what is buffered, closes the connection, saves the resume record and reports
    // completion when that has not happened yet; then destroys the accessor.
    ~DownloadAsync() override;

    // One step; finished once the job is done or has failed.
    JobState Process() override;
    // Ends the transfer; the job saves its record and reports as it closes.
    void Stop();

    void SetService(DownloadInterface* service) { m_service = service; }
    const std::string& GetPath() const { return m_path; }
    int32_t GetState() const { return m_state; }
    int32_t GetResultCode() const { return m_resultCode; }
    int64_t GetStartPosition() const { return m_startPosition; }
    const DownloadResumeRecord& GetResumeRecord() const { return m_record; }
    bool IsTorrentFile() const { return m_torrent; }

    // A name without a separator that is not "." or "..", within kMaxPathLength bytes.
    static bool IsPlainFileName(std::string_view name);
    // The fold of one chunk: the first four bytes of its MD5 digest, little-endian; 0 when
    // the digest cannot be made.
    static uint32_t ChunkChecksum(std::span<const uint8_t> chunk);

private:
    // Moves to `target` when the current state allows it; false otherwise.
    bool StateTransition(int32_t target);
    void Start();
    int64_t LoadResumeFile();
    void MakeFreshRecord();
    bool Initialize(int64_t startPosition);
    void StepInitialized();
    void StepConnecting();
    void StepConnected();
    void StepSendingRequest();
    void StepReceiving();
    void StepClosing();
    void Finish();
    void Step();

    // Appends received body bytes, flushing first when the buffer would overflow or has waited
    // too long.
    void BufferBody(std::span<const uint8_t> data);
    void FlushWriteBuffer();
    bool WriteBlockToFile(int32_t fullSize, int64_t offset, std::span<const uint8_t> bytes);
    void FreeWriteBuffer();
    void SaveResumeRecord();
    void HashNextChunk(int64_t& fileSize);
    // Progress back to 0, and the resume record with it (removed, or rewritten when the
    // accessor cannot remove).
    void ForgetProgress();
    void ReportCompletion(const std::string& fullPath);
    DownloadRecord MakeRecord(int64_t total, int64_t done) const;
    bool IdleTooLong() const;

    // The transfer
    bool OpenTransfer();
    void CloseTransfer();
    // curl_multi_perform and its done message.
    void Perform();
    static size_t OnHeader(char* data, size_t size, size_t count, void* context);
    static size_t OnBody(char* data, size_t size, size_t count, void* context);
    static int OnConnected(void* context, char* primaryAddress, char* localAddress, int primaryPort,
                           int localPort);

    // The request
    std::string m_path;
    std::string m_url;
    std::unique_ptr<FileAccessor> m_files;
    int64_t m_expectedSize;
    uint32_t m_expectedChecksum;
    bool m_restart;
    bool m_torrent;
    DownloadInterface* m_service;  // not owned

    // Progress
    int32_t m_resultCode = kDownloadResultInProgress;
    int32_t m_state = kStarting;
    bool m_stopRequested = false;
    bool m_refused = false;       // the name or the URL was refused: no file is touched
    bool m_recordLoaded = false;  // only a loaded record is saved
    std::string m_resumeName;
    DownloadResumeRecord m_record;
    int64_t m_startPosition = -1;
    std::string m_host;  // with ":port" when the URL names one
    int32_t m_port = 80;

    // The response
    std::string m_header;
    bool m_headerOverflow = false;
    bool m_headerComplete = false;
    DownloadResponseHeader m_response;
    int64_t m_blockStart = 0;

    // The write buffer
    std::vector<uint8_t> m_writeBuffer;
    int64_t m_lastFlush = 0;  // calendar seconds

    // Verification
    int64_t m_checksumPosition = 0;
    uint32_t m_runningChecksum = 0;
    bool m_targetMissing = false;  // the finished target could not be opened or read

    // libcurl's handles (void so that this header needs no curl) and what the callbacks saw.
    void* m_multi = nullptr;
    void* m_easy = nullptr;
    void* m_headerList = nullptr;
    bool m_connectedSeen = false;
    bool m_accepting = false;  // body bytes are taken now, else the transfer pauses
    bool m_paused = false;
    bool m_transferDone = false;
    int32_t m_transferResult = 0;  // CURLcode of the done message
    uint32_t m_lastActivity = 0;   // network clock milliseconds
};
}  // namespace Net
