#pragma once

// The job of the link to the external downloader. Until the link itself is built this is its
// least form: the link is always disabled, so a torrent handed to it fails at once and no
// settings are ever reported.

#include <cstdint>
#include <string>

#include "shared/network/core/asyncjob.h"
#include "shared/network/core/downloadinternal.h"

namespace Net
{
class DownloadInternal::TorrentDownloadManager : public AsyncJob
{
public:
    TorrentDownloadManager(std::u16string downloaderPath, std::string productTag,
                           std::u16string applicationName, int32_t gameNumber,
                           AsyncJobDriver* jobDriver);

    // Fails the torrent of `name` through a posted completion event.
    void AddDownload(const std::string& fullPath, const std::string& name);
    void Stop(const std::string& name);
    void SetTrafficDisallowed(bool disallowed);
    void SetPeerTraffic(bool on);
    bool GetDownloaderSettings(DownloaderSettings& out) const;
    void ReportCallTime(const std::string& callName, uint32_t milliseconds);
    JobState Process() override;

private:
    std::u16string m_downloaderPath;
    AsyncJobDriver* m_jobDriver;  // not owned; where the posted events go
};
}  // namespace Net
