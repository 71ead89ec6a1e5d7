#pragma once

// The download events (listener kind 13): progress, checksum progress and completion of an HTTP
// download or of a torrent the external downloader fetches, and the downloader's settings.
// Raised on the thread that steps the job driver.

#include <cstdint>
#include <string>

#include "shared/network/core/event.h"

namespace Net
{
// One download as the events report it. For the external downloader `path` is the torrent's
// name and `url` the full path of its description.
struct DownloadRecord
{
    std::string path;  // the target path the download was asked for
    std::string url;
    int64_t total = 0;  // complete size in bytes
    int64_t done = 0;   // bytes written (or hashed, for checksum progress)
};

// The external downloader's settings, as it reported them.
struct DownloaderSettings
{
    bool peerTraffic = false;
    int32_t uploadLimit = -1;
    int32_t seedRatio = -1;
};

inline constexpr int32_t kDownloadEventProgress = 0;
inline constexpr int32_t kDownloadEventComplete = 1;
inline constexpr int32_t kDownloadEventChecksumProgress = 2;
inline constexpr int32_t kDownloadEventVariables = 3;

// The result codes of a completed download.
inline constexpr int32_t kDownloadResultComplete = 0;
inline constexpr int32_t kDownloadResultNoDiskSpace = 1;
inline constexpr int32_t kDownloadResultIncomplete = 2;
inline constexpr int32_t kDownloadResultChecksumMismatch = 3;
inline constexpr int32_t kDownloadResultInProgress = 4;  // never reported

class DownloadProgressEvent : public DownloadEvent
{
public:
    explicit DownloadProgressEvent(DownloadRecord downloadRecord)
        : DownloadEvent(kDownloadEventProgress, 1), record(std::move(downloadRecord))
    {
    }

    DownloadRecord record;
};

class DownloadCompleteEvent : public DownloadEvent
{
public:
    DownloadCompleteEvent(bool downloadSucceeded, DownloadRecord downloadRecord, int32_t code)
        : DownloadEvent(kDownloadEventComplete, downloadSucceeded ? 1 : 0),
          record(std::move(downloadRecord)),
          resultCode(code)
    {
    }

    DownloadRecord record;
    int32_t resultCode;
};

class DownloadChecksumProgressEvent : public DownloadEvent
{
public:
    explicit DownloadChecksumProgressEvent(DownloadRecord downloadRecord)
        : DownloadEvent(kDownloadEventChecksumProgress, 1), record(std::move(downloadRecord))
    {
    }

    DownloadRecord record;
};

// Succeeded when the downloader reported all three settings.
class DownloadVariablesEvent : public DownloadEvent
{
public:
    DownloadVariablesEvent(bool allReported, bool peer, int32_t upload, int32_t ratio)
        : DownloadEvent(kDownloadEventVariables, allReported ? 1 : 0),
          peerTraffic(peer),
          uploadLimit(upload),
          seedRatio(ratio)
    {
    }

    bool peerTraffic;
    int32_t uploadLimit;
    int32_t seedRatio;
};
}  // namespace Net
