#pragma once

// The news service of the Steam service set: the news cache's fetch job downloads the RSS feed
// named by the news object's feed address over HTTP and hands its items to the cache. Tips and
// online statistics are not supported here (the base answers no job).
//
// The feed address is host and path without a scheme ("afl2online/news/rss.xml"), split at its
// first "/"; the host kServiceHost means the HTTP side the online service announced at login
// (servicehttphost.h). The feed is read with expat within limits: at most kMaxFeedBytes of the
// body (a longer body is read as cut there), kMaxFeedItems items (later ones are dropped),
// kMaxFeedTextBytes of text per element (the rest is dropped) and elements nested kMaxFeedDepth
// deep (a feed that opens one deeper is read no further). No entity is declared or loaded:
// a feed that declares one is refused from there on. A feed that breaks off or is malformed
// keeps the items completed before the fault. Main thread.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "shared/network/core/httprequestasync.h"
#include "shared/network/core/httpresponse.h"
#include "shared/network/core/serviceinterface.h"
#include "shared/network/internal/interfaces/newsrecords.h"
#include "shared/network/steam/steamcacheasyncjob.h"

namespace Net
{
inline constexpr size_t kMaxFeedBytes = size_t{256} * 1024;
inline constexpr size_t kMaxFeedItems = 64;
inline constexpr size_t kMaxFeedTextBytes = 4096;
inline constexpr size_t kMaxFeedDepth = 32;

// What a feed gave: its items in feed order and the channel's date.
struct NewsFeed
{
    std::vector<NewsItem> items;
    std::u16string channelDate;
};

// Reads `body` into `feed` (emptied first); true when the whole body read without a fault and
// within the limits.
bool ParseNewsFeed(std::string_view body, NewsFeed& feed);
// An item's kind by its category, compared exactly: "update", "scrolling", "marketing", else
// other.
int32_t GetNewsKind(std::string_view category);
// The host is the text before the first "/", the path the rest with its "/" ("/" when none).
void SplitFeedAddress(std::u16string_view address, std::u16string& host, std::u16string& path);

class SteamNewsService : public NewsService
{
public:
    using AddressSource = std::function<std::u16string()>;

    struct Settings
    {
        AsyncJobDriver* httpDriver = nullptr;  // runs the downloads; not owned
        AddressSource feedAddress;             // read when a fetch starts; none: no feed
    };

    explicit SteamNewsService(Settings settings) : m_settings(std::move(settings)) {}
    // The network manager's job driver and its news object's feed address.
    static Settings FromNetworkManager();

    // A SteamGetNewsAsync over the request; no job for another kind of request.
    OwnedJob CreateGetNewsJob(OwnedRequest request) override;

private:
    Settings m_settings;
};

// The news cache's fetch job. Step 0 reads the feed address and starts the download (an empty
// or unusable address ends the job without data), step 1 waits for it and hands the feed to
// the cache; a download that failed leaves the cache's items as they were.
class SteamGetNewsAsync : public SteamCacheAsyncJob
{
public:
    static constexpr int32_t kStepStart = 0;
    static constexpr int32_t kStepDownloading = 1;
    static constexpr int32_t kStepDone = 2;

    SteamGetNewsAsync(CacheFetchRequest& request, SteamNewsService::Settings settings);

    JobState Process() override;
    int32_t GetStep() const { return m_step; }

private:
    // Starts the download of the address; false (traced) when it cannot.
    bool StartDownload(const std::u16string& address);
    // The feed to the cache under the request key.
    void Deliver(NewsFeed feed);
    JobState End();

    SteamNewsService::Settings m_settings;
    uint64_t m_requestKey = 0;
    HeldHttpRequest m_download;
    HttpResponse m_response;
    int32_t m_step = kStepStart;
};
}  // namespace Net
