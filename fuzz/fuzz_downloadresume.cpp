// Fuzz target: what a download reads from outside, its ".resume" record (a file beside the
// target) and the header of the server's answer. A record that reads is written back to 552
// bytes that read to the same record; one that does not leaves the record as it was. A header
// that parses has no negative number, a full size that is the content length when no
// Content-Range names one, and parses the same a second time.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "fuzzcheck.h"
#include "shared/network/core/downloadasync.h"

using fuzzsupport::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
bool SameRecord(const Net::DownloadResumeRecord& a, const Net::DownloadResumeRecord& b)
{
    return a.completeSize == b.completeSize && a.checksum == b.checksum &&
           a.reserved == b.reserved && a.position == b.position && a.loadCount == b.loadCount &&
           a.url == b.url;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> bytes(data, size);

    Net::DownloadResumeRecord record;
    record.url = "kept";
    record.position = 7;
    if (record.Read(bytes))
    {
        Check(size >= Net::DownloadResumeRecord::kBytes);
        Check(record.position >= 0 && record.position <= record.completeSize);
        Check(record.url.size() <= Net::DownloadResumeRecord::kMaxUrlLength);
        std::vector<uint8_t> written;
        record.Write(written);
        Check(written.size() == Net::DownloadResumeRecord::kBytes);
        Net::DownloadResumeRecord again;
        Check(again.Read(written) && SameRecord(again, record));
    }
    else
    {
        Check(record.url == "kept" && record.position == 7);
    }

    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Net::DownloadResponseHeader header;
    if (header.Parse(text))
    {
        Check(header.status >= 0 && header.contentLength >= 0 && header.rangeStart >= 0 &&
              header.rangeEnd >= 0 && header.fullSize >= 0);
        Check(text.find("Content-Range:") != std::string_view::npos ||
              header.fullSize == header.contentLength);
        Net::DownloadResponseHeader second;
        Check(second.Parse(text) && second.status == header.status &&
              second.contentLength == header.contentLength &&
              second.rangeStart == header.rangeStart && second.fullSize == header.fullSize &&
              second.supportRanges == header.supportRanges);
    }
    return 0;
}
