/*
 * Runs HTTP downloads as jobs and passes torrent work on to the link object. Each download becomes
 * a DownloadAsync on the job driver and carries a pointer back to this object, so a finished
 * torrent description returns through AddTorrent and goes on to the link. No list of running
 * downloads is kept here: StopDownload and the destructor ask the driver for its jobs at the
 * moment they need them.
 */
#include "shared/network/core/downloadinternal.h"

#include <utility>

#include "engine/debug/trace.h"
#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/core/downloadasync.h"
#include "shared/network/core/fileaccessor.h"
#include "shared/network/core/torrentdownloadmanager.h"

namespace Net
{
DownloadInternal::DownloadInternal(const Setup& setup) : m_jobDriver(setup.jobDriver)
{
    m_torrents =
        new TorrentDownloadManager(setup.downloaderPath, setup.productTag, setup.applicationName,
                                   setup.downloaderGameNumber, setup.jobDriver);
    // Without a path or a service driver the link object still exists and takes the forwarded
    // calls below; it is just not registered to be stepped.
    if (m_torrents != nullptr && !setup.downloaderPath.empty() && setup.serviceDriver != nullptr)
    {
        setup.serviceDriver->RegisterJob(m_torrents);
    }
}

DownloadInternal::~DownloadInternal()
{
    // Downloads still running outlive the service: they must not hand it a torrent.
    if (m_jobDriver != nullptr)
    {
        // This must come before the link is deleted, because a job's AddTorrent call would pass
        // through this object to m_torrents.
        AsyncJobDriver::JobList jobs;
        m_jobDriver->CollectJobs(jobs, "DownloadAsync");
        for (const AsyncJobDriver::JobEntry& entry : jobs)
        {
            if (auto* download = dynamic_cast<DownloadAsync*>(entry.job))
            {
                download->SetService(nullptr);
            }
        }
    }
    delete m_torrents;  // leaves its driver
}

bool DownloadInternal::GetDownloads(std::vector<DownloadRecord>& out)
{
    out.clear();
    return true;
}

void DownloadInternal::Download(const std::string& url, const std::string& path,
                                int64_t expectedSize, uint32_t expectedChecksum, bool restart)
{
    DownloadWithAccessor(url, path, expectedSize, expectedChecksum, restart,
                         std::make_unique<StandardFileAccessor>());
}

void DownloadInternal::DownloadWithAccessor(const std::string& url, const std::string& path,
                                            int64_t expectedSize, uint32_t expectedChecksum,
                                            bool restart, std::unique_ptr<FileAccessor> accessor)
{
    // With no driver nothing is started, and the accessor, taken by value, is destroyed on return.
    if (m_jobDriver == nullptr)
    {
        dbTracef("DownloadInternal::DownloadWithAccessor - error, no job driver.");
        return;
    }
    auto* job = new DownloadAsync(url, path, expectedSize, expectedChecksum, restart,
                                  std::move(accessor), this);
    if (job == nullptr)
    {
        // The accessor was not taken: it goes with this call.
        dbTracef("DownloadInternal::DownloadWithAccessor - error, out of memory.");
        return;
    }
    m_jobDriver->AddJob(job);
}

void DownloadInternal::SetTrafficDisallowed(bool disallowed)
{
    if (m_torrents != nullptr)
    {
        m_torrents->SetTrafficDisallowed(disallowed);
    }
}

void DownloadInternal::SetPeerTraffic(bool on)
{
    if (m_torrents != nullptr)
    {
        m_torrents->SetPeerTraffic(on);
    }
}

// Also false when there is no link; out is then left as it was.
bool DownloadInternal::GetDownloaderSettings(DownloaderSettings& out)
{
    return m_torrents != nullptr && m_torrents->GetDownloaderSettings(out);
}

// The path must equal the string the download was started with, character for character. Every job
// with that path is told to stop, so two downloads to "a.bin" both end. The result is true even
// when nothing matched.
bool DownloadInternal::StopDownload(const std::string& path)
{
    AsyncJobDriver::JobList jobs;
    if (m_jobDriver != nullptr)
    {
        m_jobDriver->CollectJobs(jobs, "DownloadAsync");
    }
    if (m_torrents != nullptr)
    {
        m_torrents->Stop(path);
    }
    for (const AsyncJobDriver::JobEntry& entry : jobs)
    {
        // The driver hands out jobs by their base type; the checked cast skips one that is not a
        // DownloadAsync.
        auto* download = dynamic_cast<DownloadAsync*>(entry.job);
        if (download != nullptr && download->GetPath() == path)
        {
            download->Stop();
        }
    }
    return true;
}

void DownloadInternal::AddTorrent(const std::string& fullPath, const std::string& name)
{
    if (m_torrents != nullptr)
    {
        m_torrents->AddDownload(fullPath, name);
    }
}

void DownloadInternal::ReportCallTime(const std::string& callName, uint32_t milliseconds)
{
    if (m_torrents != nullptr)
    {
        m_torrents->ReportCallTime(callName, milliseconds);
    }
}
}  // namespace Net
