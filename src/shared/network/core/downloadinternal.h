#pragma once

// The network manager's download object: starts HTTP downloads as DownloadAsync jobs on the
// job driver, stops them by path, and fronts the link to the external downloader (its traffic
// switches, its reported settings, torrent descriptions to fetch, throttling while server
// calls are slow). Main thread.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shared/network/core/downloadevents.h"
#include "shared/network/core/networkmemorypool.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"

namespace Net
{
class AsyncJobDriver;

class DownloadInternal : public DownloadInterface, public NetworkMemoryPool
{
public:
    // The external downloader link's job (torrentdownloadmanager.h).
    class TorrentDownloadManager;

    // What the service is built from: the network manager's drivers and downloader settings.
    struct Setup
    {
        AsyncJobDriver* jobDriver = nullptr;      // runs the downloads; not owned
        AsyncJobDriver* serviceDriver = nullptr;  // steps the link; not owned
        std::u16string downloaderPath;            // empty: no external downloader
        std::string productTag;
        std::u16string applicationName;
        int32_t downloaderGameNumber = 0;
    };

    // Creates the link's job; it is stepped on the service driver only when there is a
    // downloader path.
    explicit DownloadInternal(const Setup& setup);
    // Deletes the link's job.
    ~DownloadInternal() override;
    DownloadInternal(const DownloadInternal&) = delete;
    DownloadInternal& operator=(const DownloadInternal&) = delete;

    // DownloadInterface
    bool GetDownloads(std::vector<DownloadRecord>& out) override;
    void Download(const std::string& url, const std::string& path, int64_t expectedSize,
                  uint32_t expectedChecksum, bool restart) override;
    void DownloadWithAccessor(const std::string& url, const std::string& path, int64_t expectedSize,
                              uint32_t expectedChecksum, bool restart,
                              std::unique_ptr<FileAccessor> accessor) override;
    void SetTrafficDisallowed(bool disallowed) override;
    void SetPeerTraffic(bool on) override;
    bool GetDownloaderSettings(DownloaderSettings& out) override;
    bool StopDownload(const std::string& path) override;
    void AddTorrent(const std::string& fullPath, const std::string& name) override;
    void ReportCallTime(const std::string& callName, uint32_t milliseconds) override;

    TorrentDownloadManager* GetTorrentDownloadManager() const { return m_torrents; }

private:
    AsyncJobDriver* m_jobDriver;
    TorrentDownloadManager* m_torrents = nullptr;  // owned; null when it could not be made
};
}  // namespace Net
