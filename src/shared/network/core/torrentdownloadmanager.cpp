#include "shared/network/core/torrentdownloadmanager.h"

#include <memory>
#include <utility>

#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/core/posteventasync.h"

namespace Net
{
DownloadInternal::TorrentDownloadManager::TorrentDownloadManager(std::u16string downloaderPath,
                                                                 std::string, std::u16string,
                                                                 int32_t, AsyncJobDriver* jobDriver)
    : AsyncJob("DownloadInternal::TorrentDownloadManager"),
      m_downloaderPath(std::move(downloaderPath)),
      m_jobDriver(jobDriver)
{
}

void DownloadInternal::TorrentDownloadManager::AddDownload(const std::string&,
                                                           const std::string& name)
{
    if (m_jobDriver == nullptr)
    {
        return;
    }
    DownloadRecord record;
    record.path = name;
    m_jobDriver->AddJob(new PostEventAsync(
        "Net::DownloadInternal::TorrentDownloadManager::AddDownload",
        std::unique_ptr<Event>(new DownloadCompleteEvent(false, std::move(record), 0))));
}

void DownloadInternal::TorrentDownloadManager::Stop(const std::string&) {}

void DownloadInternal::TorrentDownloadManager::SetTrafficDisallowed(bool) {}

void DownloadInternal::TorrentDownloadManager::SetPeerTraffic(bool) {}

bool DownloadInternal::TorrentDownloadManager::GetDownloaderSettings(DownloaderSettings&) const
{
    return false;
}

void DownloadInternal::TorrentDownloadManager::ReportCallTime(const std::string&, uint32_t) {}

JobState DownloadInternal::TorrentDownloadManager::Process()
{
    return kJobWaiting;
}
}  // namespace Net
