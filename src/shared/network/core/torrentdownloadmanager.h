#pragma once

// The link to the external downloader, a separate program that fetches large content (patches)
// from torrent descriptions. RemoteDLManager is the connection: the client end of a
// SOCK_SEQPACKET Unix socket "downloadManagerPipe" in the user storage folder, which the
// downloader creates (mode 0600) and serves; when there is none the link starts the program
// itself (posix_spawn, no shell) with the application name as its one argument. The program
// comes only from the network manager's downloader path (configuration); with an empty path, as
// the application gives it, the link stays disabled. The socket is used only when it is a
// socket owned by this user and closed to group and others, and the peer runs as this user.
//
// Every message is one socket message of UTF-16 text ending in a 0 unit; the downloader's are
// read within PipeReader's bound, and those whose words cannot be split, or whose status
// records are not numbers, are refused.
//
// TorrentDownloadManager is the job that keeps the torrent downloads and the requests awaiting
// an answer, relays the downloader's reports as download events, and asks it to slow down while
// server calls are slow. Main thread; stepped by the service driver.

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shared/network/core/asyncjob.h"
#include "shared/network/core/downloadevents.h"
#include "shared/network/core/downloadinternal.h"
#include "shared/network/internal/interfaces/onlinehelpers.h"

namespace Net
{
class AsyncJobDriver;

// Splits a downloader message into words at single spaces; a word that starts with a double
// quote runs to the next double quote, without the quotes. False for a quote left open or a
// closing quote not followed by a space or the end.
bool SplitDownloaderWords(const std::string& text, std::vector<std::string>& words);

// The torrent status words, any case: "queued" 0 ... "error" 9; any other word 10.
int32_t GetTorrentStatusCode(const std::string& word);

class RemoteDLManager
{
public:
    static constexpr int32_t kMaxSpawns = 5;
    static constexpr int64_t kConnectSeconds = 5;
    static constexpr const char* kPipeName = "downloadManagerPipe";

    // Send's answers.
    static constexpr int32_t kSendFailed = 0;
    static constexpr int32_t kSendAccepted = 1;
    static constexpr int32_t kSendNotConnected = 2;

    using Callback = std::function<void(const std::string& text)>;

    RemoteDLManager(std::u16string downloaderPath, std::string productTag, std::u16string arguments,
                    std::string gameNumber, Callback callback);
    ~RemoteDLManager();
    RemoteDLManager(const RemoteDLManager&) = delete;
    RemoteDLManager& operator=(const RemoteDLManager&) = delete;

    // Opens the socket, starting the program when it is not there (at most kMaxSpawns times);
    // gives up (disabled) when a started program has not opened its socket within
    // kConnectSeconds. Inside a Poll the attempt waits until the poll has ended.
    bool Connect();
    // kSendAccepted, kSendFailed, or kSendNotConnected when no socket was opened.
    int32_t Send(const std::string& text);
    // Hands every message that has arrived to the callback; false when the socket failed.
    bool Poll();

    bool IsReadPending() const { return m_pipe != nullptr && m_pipe->IsReadIssued(); }
    bool IsDisabled() const { return m_disabled; }
    void SetDisabled(bool disabled) { m_disabled = disabled; }
    void SetAllowTraffic(bool allow) { m_allowTraffic = allow; }
    const std::u16string& GetDownloaderPath() const { return m_downloaderPath; }
    const std::string& GetProductTag() const { return m_productTag; }
    int32_t GetSpawnCount() const { return m_spawnCount; }
    // The started program, -1 before the first start.
    pid_t GetProcessID() const { return m_process; }

    // The socket's path in the user storage folder; empty without the folder.
    static std::string GetPipePath();

private:
    bool OpenPipe();
    bool StartProgram();
    bool HasProgramExited();

    bool m_disabled = false;
    std::u16string m_downloaderPath;
    std::string m_productTag;
    std::u16string m_arguments;
    std::string m_gameNumber;
    pid_t m_processID;  // this process
    int32_t m_spawnCount = 0;
    pid_t m_process = -1;
    bool m_processReaped = false;
    int64_t m_spawnTime = 0;  // calendar seconds; 0 once connected
    std::unique_ptr<PipeReader> m_pipe;
    Callback m_callback;
    bool m_allowTraffic = true;
    bool m_polling = false;
    bool m_connectWanted = false;  // a Connect asked for during a Poll
};

class DownloadInternal::TorrentDownloadManager : public AsyncJob
{
public:
    enum EntryState : int32_t
    {
        kEntryAdded = 0,
        kEntryStarted = 1,
        kEntryReporting = 2,
        kEntryCompleted = 3,
        kEntryFailed = 5,
    };
    enum RequestType : int32_t
    {
        kRequestAdd = 0,
        kRequestStatus = 1,
    };
    static constexpr int64_t kRequestSeconds = 5;
    static constexpr int32_t kPassesPerCheck = 100;

    struct Entry
    {
        std::string name;
        std::string fullPath;
        int32_t state = kEntryAdded;
    };
    struct Request
    {
        std::string text;
        int32_t type = kRequestAdd;
        std::vector<std::string> words;
        std::string item;  // the download's name; empty for the status of all
        int32_t awaited = 0;
        int64_t deadline = 0;  // calendar seconds
        bool sent = false;
    };

    // Connects at once unless `downloaderPath` is empty; `jobDriver` takes the posted events.
    TorrentDownloadManager(std::u16string downloaderPath, std::string productTag,
                           std::u16string applicationName, int32_t gameNumber,
                           AsyncJobDriver* jobDriver);

    void AddDownload(const std::string& fullPath, const std::string& name);
    void Stop(const std::string& name);
    void SetTrafficDisallowed(bool disallowed);
    void SetPeerTraffic(bool on);
    // False until the downloader has reported its settings.
    bool GetDownloaderSettings(DownloaderSettings& out) const;
    // Asks the downloader for a hard throttle while a call takes over 2,000 ms, a soft one over
    // 800 ms.
    void ReportCallTime(const std::string& callName, uint32_t milliseconds);
    JobState Process() override;

    // One message of the downloader (the link's callback).
    void OnMessage(const std::string& text);

    RemoteDLManager& GetLink() { return m_link; }
    const RemoteDLManager& GetLink() const { return m_link; }
    const std::vector<Entry>& GetEntries() const { return m_downloads; }
    const std::vector<Request>& GetRequests() const { return m_requests; }
    // Fuzzing and tests: an entry as if added.
    void InsertEntryForTests(const std::string& name, const std::string& fullPath, int32_t state);

private:
    struct StatusRecord
    {
        std::string name;
        int32_t status = 10;
        int64_t done = 0;
        int64_t total = 0;
    };

    std::string GameMessage(const std::string& words) const;
    void SendOrReconnect(const std::string& text);
    void RequestStatus(const std::string& item);
    void AddRequest(const std::string& text, int32_t type, const std::string& item, bool sent);
    void CheckDeadlines();
    void FailDownload(const std::string& name);
    void FailAll();
    void Post(const char* label, const std::string& name);
    Entry* FindEntry(const std::string& name);

    void OnAck(const std::vector<std::string>& words);
    void OnRequestFailed(const std::vector<std::string>& words);
    // The record of 8 words at `first`; false (traced) when it has fewer or bad numbers.
    bool ReadStatusRecord(const std::vector<std::string>& words, size_t first, StatusRecord& out);
    void OnStatusRecord(const StatusRecord& record);
    void DropStatusRequests(const std::string& item);
    void OnVersion(const std::vector<std::string>& words);

    RemoteDLManager m_link;
    std::vector<Entry> m_downloads;
    std::vector<Request> m_requests;
    bool m_peerTraffic = false;
    int32_t m_uploadLimit = -1;
    int32_t m_seedRatio = -1;
    bool m_settingsKnown = false;
    uint32_t m_lastThrottle = 0;  // milliseconds
    bool m_softThrottled = false;
    AsyncJobDriver* m_jobDriver;  // not owned
};
}  // namespace Net
