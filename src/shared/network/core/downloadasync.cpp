/*
 * Downloads one file over plain HTTP in small steps and keeps a resume record beside it, so that a
 * later job can go on from the bytes already stored. Process runs one Step per call; the step does
 * the work of the current state and asks StateTransition for the next. The libcurl callbacks run
 * inside Perform or curl_easy_pause and leave flags, header text and body bytes for the steps.
 * Body bytes pass through BufferBody and FlushWriteBuffer to WriteBlockToFile, whose writes move
 * the record's position. Endings lead through Stop, StepClosing and Finish, where the file is
 * hashed and the outcome reported.
 */
#include "shared/network/core/downloadasync.h"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <utility>

#include "engine/base/asciicase.h"
#include "engine/base/bytereader.h"
#include "engine/base/bytewriter.h"
#include "engine/debug/trace.h"
#include "shared/network/core/curltransfer.h"
#include "shared/network/core/listener.h"
#include "shared/network/core/networkclock.h"
#include "shared/network/internal/interfaces/onlinehelpers.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"

namespace Net
{
namespace
{
// Part of the resume file's layout: Write pads the URL to this width and Read takes exactly as
// many bytes, so a change here alters how resume files already on disk are read.
constexpr size_t kUrlFieldBytes = 513;
constexpr size_t kMaxRequestUrlLength = 511;
// A path must be longer than this suffix to count as a torrent, so a file named just ".torrent" is
// handled as a plain download.
constexpr std::string_view kTorrentSuffix = ".torrent";
constexpr std::string_view kHttpPrefix = "http://";
// A destructor's closing steps end long before this; it only guards against a fault.
constexpr int32_t kMaxClosingSteps = 1 << 20;

// The size test has to come first: for a text shorter than the suffix the subtraction would wrap
// to a huge offset.
bool EndsWithIgnoringCase(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() &&
           base::EqualsNoCase(text.substr(text.size() - suffix.size()), suffix);
}

// A decimal number that is not negative and fits 32 bits, after optional blanks; `text` moves
// past it.
bool ParseCount(std::string_view& text, int32_t& value)
{
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t'))
    {
        ++at;
    }
    int64_t number = 0;
    const size_t first = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9')
    {
        number = number * 10 + (text[at] - '0');
        // Tested after each digit, so the 64-bit number cannot overflow however long the digits
        // run: "2147483647" passes and "2147483648" is refused.
        if (number > INT32_MAX)
        {
            return false;
        }
        ++at;
    }
    if (at == first)
    {
        return false;
    }
    value = int32_t(number);
    // Reached only on success; a false return leaves both `text` and `value` as they were. From
    // "500-999/1000" the value is 500 and "-999/1000" remains, which lets callers test the
    // separator themselves.
    text.remove_prefix(at);
    return true;
}

// The value after "Name:" on the first line that starts with that name; false when there is
// none.
bool FindField(std::string_view header, std::string_view name, std::string_view& value)
{
    size_t lineStart = 0;
    while (lineStart < header.size())
    {
        size_t lineEnd = header.find('\n', lineStart);
        if (lineEnd == std::string_view::npos)
        {
            lineEnd = header.size();
        }
        std::string_view line = header.substr(lineStart, lineEnd - lineStart);
        // Lines may end in "\r\n" or in a bare "\n"; the value handed back carries neither.
        if (!line.empty() && line.back() == '\r')
        {
            line.remove_suffix(1);
        }
        // The line must be longer than the name before the character behind it is read. Asking for
        // the colon there keeps a longer field name that merely begins with this one from
        // matching.
        if (line.size() > name.size() && line.compare(0, name.size(), name) == 0 &&
            line[name.size()] == ':')
        {
            // A view into `header`, valid only as long as that text is. The blank after the colon
            // is still in it: ParseCount skips it, other callers use TrimBlanks.
            value = line.substr(name.size() + 1);
            return true;
        }
        lineStart = lineEnd + 1;
    }
    return false;
}

std::string_view TrimBlanks(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
    {
        text.remove_suffix(1);
    }
    return text;
}

// "http://host[:port]" and a path; false for anything else. The host keeps its port.
bool SplitUrl(std::string_view url, std::string& host, int32_t& port)
{
    if (url.size() > kMaxRequestUrlLength || url.compare(0, kHttpPrefix.size(), kHttpPrefix) != 0)
    {
        return false;
    }
    // Blanks, control bytes and anything outside ASCII are refused, so no line break can get into
    // the request built from this URL.
    for (const char c : url)
    {
        if (static_cast<unsigned char>(c) <= ' ' || static_cast<unsigned char>(c) >= 0x7f)
        {
            return false;
        }
    }
    const std::string_view rest = url.substr(kHttpPrefix.size());
    // Without a slash, find gives npos and substr takes the whole rest as host and port, so a URL
    // with no path passes too.
    const size_t slash = rest.find('/');
    const std::string_view authority = rest.substr(0, slash);
    const size_t colon = authority.find(':');
    const std::string_view name = authority.substr(0, colon);
    if (name.empty())
    {
        return false;
    }
    // Only letters, digits, dots and hyphens pass, which also refuses "user@host", a bracketed
    // IPv6 address and a query placed straight after the host.
    for (const char c : name)
    {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-')
        {
            return false;
        }
    }
    port = 80;
    if (colon != std::string_view::npos)
    {
        std::string_view digits = authority.substr(colon + 1);
        int32_t value = 0;
        // ParseCount stops at the first character that is not a digit, so anything left over makes
        // the port invalid: ":8080" gives 8080, while ":80x", ":0" and ":65536" are refused.
        if (digits.empty() || digits[0] < '0' || digits[0] > '9' || !ParseCount(digits, value) ||
            !digits.empty() || value < 1 || value > 65535)
        {
            return false;
        }
        port = value;
    }
    host = std::string(authority);
    return true;
}
}  // namespace

// ---- The resume record ----

void DownloadResumeRecord::Write(std::vector<uint8_t>& out) const
{
    // The output has one fixed size: 36 bytes of numbers and zeros, the 513-byte URL field and 3
    // closing zeros, 552 in all. Read takes the fields in the same order, so the two must change
    // together.
    out.clear();
    base::ByteWriter writer(out);
    writer.WriteI64(completeSize);
    writer.WriteU32(checksum);
    writer.WriteU32(reserved);
    writer.WriteZeros(8);
    writer.WriteI64(position);
    writer.WriteU32(loadCount);
    // A longer URL is cut, not refused. LoadResumeFile cuts the requested URL to the same length
    // before it compares the two.
    const size_t urlLength = std::min(url.size(), kMaxUrlLength);
    writer.WriteBytes(std::span(reinterpret_cast<const uint8_t*>(url.data()), urlLength));
    // Fills the rest of the URL field and the 3 bytes behind it. For a URL of 100 characters that
    // is 513 - 100 + 3 = 416 zeros, the first of which ends the string for Read.
    writer.WriteZeros(kUrlFieldBytes - urlLength + 3);
}

// Fills a local record and moves it into place at the end, so a refused input leaves this object
// unchanged. Bytes beyond kBytes are ignored.
bool DownloadResumeRecord::Read(std::span<const uint8_t> bytes)
{
    if (bytes.size() < kBytes)
    {
        return false;
    }
    base::ByteReader reader(bytes.first(kBytes));
    DownloadResumeRecord record;
    std::span<const uint8_t> urlField;
    reader.ReadI64(record.completeSize);
    reader.ReadU32(record.checksum);
    reader.ReadU32(record.reserved);
    reader.Skip(8);
    reader.ReadI64(record.position);
    reader.ReadU32(record.loadCount);
    reader.Take(kUrlFieldBytes, urlField);
    // Guarantees 0 <= position <= completeSize. Start depends on it: it converts completeSize -
    // position to an unsigned number, which a negative difference would turn into an enormous
    // demand for disk space.
    if (reader.HasFailed() || record.completeSize < 0 || record.position < 0 ||
        record.position > record.completeSize)
    {
        return false;
    }
    const auto end = std::find(urlField.begin(), urlField.end(), uint8_t(0));
    // A URL field with no zero in it cannot have come from Write with its padding, so the record
    // counts as damaged.
    if (end == urlField.end())
    {
        return false;
    }
    record.url.assign(urlField.begin(), end);
    *this = std::move(record);
    return true;
}

// ---- The response header ----

bool DownloadResponseHeader::Parse(std::string_view header)
{
    // Collected in a local and copied over only when the whole header has been accepted; a failed
    // parse keeps the earlier values.
    DownloadResponseHeader parsed;
    const size_t statusAt = header.find("HTTP/");
    if (statusAt == std::string_view::npos)
    {
        dbTracef("DownloadAsync::ParseHeader - error, invalid HTTP response header.");
        return false;
    }
    // "HTTP/major.minor status reason"; the reason may be empty.
    std::string_view line = header.substr(statusAt + 5);
    // For "HTTP/1.1 200 OK" the steps are 1, ".", 1, a blank, then 200. ParseCount skips the blank
    // before the status, and the reason text is not looked at.
    int32_t major = 0;
    int32_t minor = 0;
    if (!ParseCount(line, major) || line.empty() || line[0] != '.')
    {
        return false;
    }
    line.remove_prefix(1);
    if (!ParseCount(line, minor) || line.empty() || line[0] != ' ' ||
        !ParseCount(line, parsed.status))
    {
        return false;
    }

    std::string_view value;
    if (FindField(header, "Accept-Ranges", value))
    {
        value = TrimBlanks(value);
        if (value.empty())
        {
            return false;
        }
        parsed.supportRanges = value == "bytes";
    }
    // Optional field. "bytes 500-999/1000" gives rangeStart 500, rangeEnd 999 and fullSize 1000; a
    // total given as "*" is not a number and fails the parse.
    if (FindField(header, "Content-Range", value))
    {
        value = TrimBlanks(value);
        if (value.compare(0, 6, "bytes ") != 0)
        {
            return false;
        }
        value.remove_prefix(6);
        if (!ParseCount(value, parsed.rangeStart) || value.empty() || value[0] != '-')
        {
            return false;
        }
        value.remove_prefix(1);
        if (!ParseCount(value, parsed.rangeEnd) || value.empty() || value[0] != '/')
        {
            return false;
        }
        value.remove_prefix(1);
        if (!ParseCount(value, parsed.fullSize))
        {
            return false;
        }
    }
    // Required, because StepReceiving compares the bytes received with this length to tell a
    // finished body from one cut short. As ParseCount stops at 2147483647, an answer with a longer
    // body is refused.
    if (!FindField(header, "Content-Length", value))
    {
        dbTracef(
            "DownloadAsync::ParseHeader - error, cannot find [Content-Length] in response "
            "header.");
        return false;
    }
    if (!ParseCount(value, parsed.contentLength))
    {
        return false;
    }
    // Without a Content-Range total the body is taken to be the whole file: a Content-Length of
    // 1000 gives a full size of 1000.
    if (parsed.fullSize == 0)
    {
        parsed.fullSize = parsed.contentLength;
    }
    *this = parsed;
    return true;
}

// ---- The job ----

DownloadAsync::DownloadAsync(std::string url, std::string path, int64_t expectedSize,
                             uint32_t expectedChecksum, bool restart,
                             std::unique_ptr<FileAccessor> files, DownloadInterface* service)
    : AsyncJob("DownloadAsync"),
      m_path(std::move(path)),
      m_url(std::move(url)),
      m_files(std::move(files)),
      m_expectedSize(expectedSize),
      m_expectedChecksum(expectedChecksum),
      m_restart(restart),
      m_torrent(m_path.size() > kTorrentSuffix.size() &&
                EndsWithIgnoringCase(m_path, kTorrentSuffix)),
      m_service(service)
{
}

// Carries an unfinished job to its end on the spot, so the buffered bytes are written, the resume
// record is saved and listeners hear of the outcome. Because ReportCompletion can run here, the
// service passed to the constructor has to outlive the job.
DownloadAsync::~DownloadAsync()
{
    if (m_state != kDone)
    {
        // Close whatever state the job is in: through 18 where the table allows it, else as a
        // failure, so that the steps below save the record and report.
        if (m_state == kInitialized)
        {
            Stop();
        }
        else if (m_state != kFailed && m_state != kClosing && m_state != kFinishing &&
                 !StateTransition(kClosedComplete))
        {
            StateTransition(kFailed);
        }
        int32_t steps = 0;
        // The step comes before the test because the job may be in kFailed already, a state at
        // which the loop stops. From there the steps run Stop, StepClosing and then Finish, once
        // for each chunk to hash.
        do
        {
            Step();
        } while (m_state != kDone && m_state != kFailed && ++steps < kMaxClosingSteps);
    }
    FreeWriteBuffer();
    CloseTransfer();
    m_files.reset();
}

// kFailed ends the job's processing although its closing steps have not run yet; the destructor
// runs them. A job that closes normally goes on to kDone, with its report made in Finish.
JobState DownloadAsync::Process()
{
    Step();
    return m_state == kDone || m_state == kFailed ? kJobFinished : kJobWaiting;
}

// The failed state and both closed states take the same way out, through Stop. Which one it was
// does not settle the result: SaveResumeRecord works that out from the record's position.
void DownloadAsync::Step()
{
    switch (m_state)
    {
        case kInitialized:
            StepInitialized();
            break;
        case kConnecting:
            StepConnecting();
            break;
        case kFailed:
        case kClosedComplete:
        case kClosedIncomplete:
            Stop();
            break;
        case kClosing:
            StepClosing();
            break;
        case kStarting:
            Start();
            break;
        case kConnected:
            StepConnected();
            break;
        case kSendingRequest:
            StepSendingRequest();
            break;
        case kReceiving:
            StepReceiving();
            break;
        case kFinishing:
            Finish();
            break;
        default:
            break;
    }
}

// The one place where steps change the state. Each case lists the numeric values of the states
// from which the target may be entered; a refused move returns false and leaves the state alone.
// Stop and the destructor count on refusals to choose another way, so a new state or edge has to
// be added with their behaviour in mind.
bool DownloadAsync::StateTransition(int32_t target)
{
    const int32_t from = m_state;
    // Values with no place in the table. They are turned away before any row is consulted, so a
    // job holding one of them cannot move at all.
    if (from == 2 || (from >= 10 && from <= 15) || from > 20 || from < 0)
    {
        dbTracef("DownloadAsync::StateTransition - error, object is in invalid state.");
        return false;
    }
    auto among = [from](std::initializer_list<int32_t> states)
    { return std::find(states.begin(), states.end(), from) != states.end(); };
    bool allowed = false;
    switch (target)
    {
        case kDone:
            allowed = among({6, 7, 8, 20});
            break;
        case kInitialized:
            allowed = among({6, 7, 8, 18, 19});
            break;
        case kConnecting:
            allowed = among({3});
            break;
        case kFailed:
            allowed = among({1, 4, 5, 8, 9, 16, 17, 18, 19});
            break;
        case kClosing:
            allowed = among({3, 5, 6, 9, 16, 17, 18, 19});
            break;
        case kConnected:
            allowed = among({3, 4});
            break;
        case kSendingRequest:
            allowed = among({9});
            break;
        case kReceiving:
            allowed = among({16});
            break;
        case kClosedComplete:
            allowed = among({8, 17});
            break;
        case kClosedIncomplete:
            allowed = among({16, 17});
            break;
        case kFinishing:
            allowed = among({7});
            break;
        default:
            break;
    }
    if (allowed)
    {
        m_state = target;
    }
    return allowed;
}

// Refuses separators and the two dot names, so that the name has no directory part. An embedded
// zero is refused because the name is later passed on with c_str(), which would end at it.
bool DownloadAsync::IsPlainFileName(std::string_view name)
{
    return !name.empty() && name.size() <= kMaxPathLength && name != "." && name != ".." &&
           name.find('/') == std::string_view::npos && name.find('\\') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

uint32_t DownloadAsync::ChunkChecksum(std::span<const uint8_t> chunk)
{
    // The fold checks a download against corruption and truncation, not against a hostile
    // server: 32 bits of MD5 are easily matched on purpose. Downloads never carry code.
    std::array<uint8_t, 16> digest{};
    if (!Md5Digest(chunk, digest))
    {
        return 0;
    }
    // The first four digest bytes, lowest first: a digest that begins 01 02 03 04 gives
    // 0x04030201. Expected checksums have to be built in the same order.
    return uint32_t(digest[0]) | uint32_t(digest[1]) << 8 | uint32_t(digest[2]) << 16 |
           uint32_t(digest[3]) << 24;
}

// ---- Starting ----

void DownloadAsync::Start()
{
    // Checked before anything touches the accessor, which may be null here. SplitUrl also fills in
    // m_host and m_port.
    if (!IsPlainFileName(m_path) || !SplitUrl(m_url, m_host, m_port) || m_files == nullptr ||
        m_expectedSize < 0)
    {
        dbTracef(
            "DownloadAsync::Start - error, refused: the target must be a plain file name, the "
            "URL \"http://host[:port]/path\" and the size not negative [%s].",
            m_url.c_str());
        // Keeps the closing steps from writing a resume file or hashing a target for a job that
        // was turned down. The result is set here because SaveResumeRecord replaces only an
        // in-progress code.
        m_refused = true;
        m_resultCode = kDownloadResultIncomplete;
        StateTransition(kClosedComplete);
        return;
    }
    const int64_t start = LoadResumeFile();
    // The record says that all bytes are on disk, so no transfer is opened and the job goes
    // straight to closing. Finish still hashes the file before it reports success.
    if (m_record.completeSize > 0 && m_record.position == m_record.completeSize)
    {
        FreeWriteBuffer();
        StateTransition(kClosedComplete);
        return;
    }
    // Only the missing part is asked for: with 1000 bytes in all and 600 stored, room for 400 is
    // enough.
    if (!m_files->IsSpaceAvailable(uint64_t(m_record.completeSize - m_record.position)))
    {
        m_resultCode = kDownloadResultNoDiskSpace;
        FreeWriteBuffer();
        StateTransition(kClosedComplete);
        return;
    }
    Initialize(start);
}

void DownloadAsync::MakeFreshRecord()
{
    m_record = DownloadResumeRecord();
    m_record.completeSize = m_expectedSize;
    m_record.checksum = m_expectedChecksum;
    m_record.url = m_url.substr(0, DownloadResumeRecord::kMaxUrlLength);
}

// Returns the position to resume from, or -1 when the record had to be made anew. Both -1 and 0
// lead to a request without a range.
int64_t DownloadAsync::LoadResumeFile()
{
    m_resumeName = m_path + ".resume";
    // Set even when the file cannot be opened, since m_record and m_resumeName are usable from
    // here on. SaveResumeRecord relies on this flag before it uses either.
    m_recordLoaded = true;
    if (!m_files->Open(m_resumeName.c_str(), FileAccessor::kModeUpdateAtEnd))
    {
        dbTracef("DownloadAsync::LoadResumeFile - error, cannot open [%s]; starting afresh.",
                 m_resumeName.c_str());
        MakeFreshRecord();
        return -1;
    }
    m_files->Seek(FileAccessor::kOriginEnd, 0);
    const int64_t size = std::max<int64_t>(m_files->Tell(), 0);
    m_files->Seek(FileAccessor::kOriginStart, 0);
    bool readable = true;
    // An empty resume file is no error. The fresh record matches the request in the test below, so
    // loadCount becomes 1 and the start position is 0.
    if (size == 0)
    {
        MakeFreshRecord();
    }
    else
    {
        std::vector<uint8_t> bytes;
        const uint64_t wanted = uint64_t(std::min<int64_t>(size, DownloadResumeRecord::kBytes));
        const uint64_t count = m_files->Read(bytes, wanted);
        readable = count == wanted &&
                   m_record.Read(std::span(bytes.data(), std::min<size_t>(count, bytes.size())));
    }
    m_files->Close();

    // A record belongs to this download only if URL, size and checksum all agree. Resuming under
    // another size or checksum would join the pieces of two different files.
    if (readable && m_record.url == m_url.substr(0, DownloadResumeRecord::kMaxUrlLength) &&
        m_record.completeSize == m_expectedSize && m_record.checksum == m_expectedChecksum)
    {
        ++m_record.loadCount;
        if (m_restart)
        {
            m_record.position = 0;
        }
        else if (m_record.position < m_record.completeSize)
        {
            // Steps back a little so that the last stored bytes are fetched and written again; a
            // position smaller than the step becomes 0. A complete record skips this, otherwise
            // Start could not recognise it as complete.
            m_record.position = std::max<int64_t>(m_record.position - kResumeBackBytes, 0);
        }
        dbTracef(
            "DownloadAsync::LoadResumeFile - info, partial download found, resume position "
            "[%lld].",
            static_cast<long long>(m_record.position));
        return m_record.position;
    }
    dbTracef(
        "DownloadAsync::LoadResumeFile - error, requested URL, complete size and/or checksum do "
        "not match corresponding value in resume file.");
    MakeFreshRecord();
    return -1;
}

bool DownloadAsync::Initialize(int64_t startPosition)
{
    // Reserved once at full size, as BufferBody flushes before the contents would pass this
    // length.
    m_writeBuffer.reserve(kWriteBufferBytes);
    m_writeBuffer.clear();
    m_lastFlush = NetworkClock::CalendarNow();
    m_startPosition = startPosition;
    dbTracef(
        "DownloadAsync::Initialize - info, initializing HTTP download session, URL= [%s], "
        "starting position= [%lld].",
        m_url.c_str(), static_cast<long long>(startPosition));
    if (!OpenTransfer())
    {
        dbTracef("DownloadAsync::Initialize - error, unable to start a transfer to [%s].",
                 m_host.c_str());
        FreeWriteBuffer();
        StateTransition(kClosedComplete);
        return false;
    }
    return StateTransition(kInitialized);
}

// ---- The connection ----

void DownloadAsync::StepInitialized()
{
    // A stop asked for while the state did not allow closing was only noted in m_stopRequested;
    // this is where it takes effect.
    if (m_stopRequested)
    {
        Stop();
        return;
    }
    dbTracef("DownloadAsync::StateInitialized - info, connecting to [%s], port [%d].",
             m_host.c_str(), m_port);
    if (curl_multi_add_handle(static_cast<CURLM*>(m_multi), static_cast<CURL*>(m_easy)) != CURLM_OK)
    {
        Stop();
        return;
    }
    // Starts the idle limit for the connection attempt. Later the callbacks renew it as headers,
    // body bytes or the connection arrive.
    m_lastActivity = NetworkClock::Now();
    StateTransition(kConnecting);
    Perform();
}

void DownloadAsync::StepConnecting()
{
    Perform();
    // Looked at before m_transferDone: with a quick server the whole exchange can be over after
    // one Perform, and its answer still has to be read by the later steps.
    if (m_connectedSeen)
    {
        StateTransition(kConnected);
    }
    else if (m_transferDone || IdleTooLong())
    {
        dbTracef("DownloadAsync::StateConnecting - error, cannot connect to [%s] (%d).",
                 m_host.c_str(), m_transferResult);
        StateTransition(kFailed);
    }
}

void DownloadAsync::StepConnected()
{
    if (m_stopRequested)
    {
        Stop();
        return;
    }
    dbTracef(
        "DownloadAsync::StateConnected - info, connected to [%s], sending HTTP GET request "
        "for [%s]%s.",
        m_host.c_str(), m_url.c_str(), m_startPosition > 0 ? " with a range" : "");
    // The header is not cleared here: on a near server the whole answer may have come within
    // the step that saw the connection, and OnHeader starts afresh at each status line anyway.
    StateTransition(kSendingRequest);
    Perform();
}

void DownloadAsync::StepSendingRequest()
{
    if (m_stopRequested)
    {
        Stop();
        return;
    }
    Perform();
    // A complete header is handled before the end of the transfer, because an answer without a
    // body may have both flags set after the same Perform.
    if (m_headerComplete)
    {
        if (m_headerOverflow || !m_response.Parse(m_header))
        {
            dbTracef(
                "DownloadAsync::StateSendingHTTPGetRequest - error, unreadable response "
                "header.");
            StateTransition(kFailed);
            return;
        }
        dbTracef(
            "DownloadAsync::StateSendingHTTPGetRequest - info, HTTP server response, "
            "status= [%d], content length= [%d] bytes, full size= [%d] bytes, support "
            "ranges= [%s].",
            m_response.status, m_response.contentLength, m_response.fullSize,
            m_response.supportRanges ? "yes" : "no");
        if (m_response.status == 200)
        {
            // A whole file, whatever was asked: it is written from its start.
            m_blockStart = 0;
            StateTransition(kReceiving);
        }
        else if (m_response.status == 206)
        {
            // The server's own start counts, not the requested one. If it lies beyond the stored
            // position, WriteBlockToFile will not place the block.
            m_blockStart = m_response.rangeStart;
            StateTransition(kReceiving);
        }
        else
        {
            StateTransition(kFailed);
        }
    }
    else if (m_transferDone)
    {
        // With these results the connection ended before a usable answer came, so the job closes
        // as incomplete. Other codes count as a failure of the transfer.
        if (m_transferResult == CURLE_OK || m_transferResult == CURLE_GOT_NOTHING ||
            m_transferResult == CURLE_PARTIAL_FILE)
        {
            dbTracef(
                "DownloadAsync::StateSendingHTTPGetRequest - error, HTTP server connection "
                "closed.");
            StateTransition(kClosedIncomplete);
        }
        else
        {
            dbTracef(
                "DownloadAsync::StateSendingHTTPGetRequest - error, server socket error, "
                "errno= [%d].",
                m_transferResult);
            StateTransition(kFailed);
        }
    }
    else if (IdleTooLong())
    {
        dbTracef("DownloadAsync::StateSendingHTTPGetRequest - error, no answer for %u ms.",
                 kIdleMilliseconds);
        StateTransition(kFailed);
    }
}

void DownloadAsync::StepReceiving()
{
    if (m_stopRequested)
    {
        Stop();
        return;
    }
    // Must be set before curl_easy_pause, which can call OnBody at once; with the flag still off,
    // OnBody would pause the transfer again.
    m_accepting = true;
    if (m_paused)
    {
        // The bytes held back while the header was read come now, through OnBody.
        m_paused = false;
        curl_easy_pause(static_cast<CURL*>(m_easy), CURLPAUSE_CONT);
    }
    Perform();
    m_accepting = false;
    if (m_transferDone)
    {
        if (m_transferResult == CURLE_OK || m_transferResult == CURLE_PARTIAL_FILE)
        {
            dbTracef("DownloadAsync - server connection closed, file position= [%lld].",
                     static_cast<long long>(m_blockStart + int64_t(m_writeBuffer.size())));
            // Has to come before the length test below, because m_blockStart counts only bytes
            // that have left the buffer. For a range starting at 500 with 500 bytes of content it
            // must stand at 1000 afterwards; at 900 the body was cut short.
            FlushWriteBuffer();
            const bool short_ =
                m_response.contentLength != 0 &&
                int64_t(m_response.rangeStart) + m_response.contentLength != m_blockStart;
            StateTransition(short_ ? kClosedIncomplete : kClosedComplete);
        }
        else
        {
            dbTracef("DownloadAsync - socket error, errno= [%d].", m_transferResult);
            StateTransition(kFailed);
        }
    }
    else if (IdleTooLong())
    {
        dbTracef("DownloadAsync - error, no data for %u ms; the download stops and can resume.",
                 kIdleMilliseconds);
        StateTransition(kFailed);
    }
}

// Moves to closing where the table allows it, writing what is buffered before the buffer is
// released. Elsewhere, as while connecting, it leaves a note that a later step acts on.
void DownloadAsync::Stop()
{
    if (StateTransition(kClosing))
    {
        FlushWriteBuffer();
        CloseTransfer();
        FreeWriteBuffer();
    }
    else
    {
        m_stopRequested = true;
    }
}

void DownloadAsync::StepClosing()
{
    CloseTransfer();
    // Saved before Finish runs, since Finish needs the result code settled here to know whether
    // there is a complete file to verify.
    SaveResumeRecord();
    StateTransition(kFinishing);
}

bool DownloadAsync::IdleTooLong() const
{
    // The difference is taken modulo 2^32, so it survives a wrap of the clock: from 0xFFFFFFF0 to
    // 0x00000010 it is 32 ms.
    return uint32_t(NetworkClock::Now() - m_lastActivity) > kIdleMilliseconds;
}

// ---- The write buffer ----

void DownloadAsync::BufferBody(std::span<const uint8_t> data)
{
    while (!data.empty())
    {
        const size_t piece = std::min(data.size(), kHeaderBytes);
        const int64_t now = NetworkClock::CalendarNow();
        // Flushes when the buffer is too full for the next piece, and also after kFlushSeconds, so
        // that a slow download does not hold its bytes in memory for long. The time is checked
        // only when data arrives.
        if (now - m_lastFlush > kFlushSeconds || m_writeBuffer.size() + piece > kWriteBufferBytes)
        {
            FlushWriteBuffer();
            m_lastFlush = now;
        }
        m_writeBuffer.insert(m_writeBuffer.end(), data.begin(), data.begin() + piece);
        data = data.subspan(piece);
        if (!m_torrent)
        {
            ListenerRegistry::Dispatch(DownloadProgressEvent(MakeRecord(
                m_record.completeSize, m_record.position + int64_t(m_writeBuffer.size()))));
        }
    }
}

void DownloadAsync::FlushWriteBuffer()
{
    if (m_writeBuffer.empty())
    {
        return;
    }
    WriteBlockToFile(m_response.fullSize, m_blockStart, m_writeBuffer);
    // Moves on whether or not the write succeeded. After a failed write the record's position
    // stays behind, so later blocks look like a gap and are not placed; the file is not extended
    // past a hole.
    m_blockStart += int64_t(m_writeBuffer.size());
    m_writeBuffer.clear();
}

void DownloadAsync::FreeWriteBuffer()
{
    m_writeBuffer.clear();
    // clear() alone keeps the capacity; this asks for the memory back.
    m_writeBuffer.shrink_to_fit();
}

bool DownloadAsync::WriteBlockToFile(int32_t fullSize, int64_t offset,
                                     std::span<const uint8_t> bytes)
{
    if (m_files == nullptr || bytes.empty())
    {
        return false;
    }
    // The server's size replaces the expected one. If they differ, the saved record no longer
    // matches the same request in LoadResumeFile, and the next job starts afresh.
    if (fullSize != 0 && fullSize != m_record.completeSize)
    {
        m_record.completeSize = fullSize;
    }
    if (!m_files->Open(m_path.c_str(), FileAccessor::kModeUpdateAtEnd))
    {
        dbTracef(
            "DownloadAsync::WriteBlockToFile - error, cannot write to file, perhaps disk is "
            "full.");
        return false;
    }
    // The position marks the end of the bytes stored without a hole. With 4000 stored, a block at
    // 5000 is left out, while one at 3500 overwrites what is there.
    if (m_record.position < offset)
    {
        // A gap before this block: it cannot be placed, the download ends incomplete.
        m_files->Close();
        return true;
    }
    // Set back before writing, so that a failed write does not leave the record claiming bytes
    // that may have been partly overwritten. It moves past the block only after success.
    m_record.position = offset;
    const bool written = m_files->Seek(FileAccessor::kOriginStart, offset) &&
                         m_files->Write(bytes.data(), bytes.size());
    m_files->Close();
    if (!written)
    {
        dbTracef(
            "DownloadAsync::WriteBlockToFile - error, cannot write to file, perhaps disk is "
            "full.");
        return false;
    }
    if (!m_torrent)
    {
        ListenerRegistry::Dispatch(
            DownloadProgressEvent(MakeRecord(m_record.completeSize, m_record.position)));
    }
    m_record.position += int64_t(bytes.size());
    return true;
}

void DownloadAsync::SaveResumeRecord()
{
    // Without a loaded record there is no resume name to write to, and a refused job may not even
    // have an accessor.
    if (m_recordLoaded && !m_refused)
    {
        m_files->Close();
        if (m_files->Open(m_resumeName.c_str(), FileAccessor::kModeUpdateFromStart))
        {
            std::vector<uint8_t> bytes;
            m_record.Write(bytes);
            m_files->Seek(FileAccessor::kOriginStart, 0);
            m_files->Write(bytes.data(), bytes.size());
            m_files->Close();
        }
    }
    // A verdict reached earlier, such as too little disk space, is kept. The m_recordLoaded test
    // matters because an untouched record has position 0 and size 0, which would pass for
    // complete.
    if (m_resultCode == kDownloadResultInProgress)
    {
        m_resultCode = m_recordLoaded && m_record.position == m_record.completeSize
                           ? kDownloadResultComplete
                           : kDownloadResultIncomplete;
    }
}

// ---- Finishing ----

void DownloadAsync::HashNextChunk(int64_t& fileSize)
{
    fileSize = 0;
    if (!m_files->Open(m_path.c_str(), FileAccessor::kModeRead))
    {
        m_targetMissing = true;
        return;
    }
    m_files->Seek(FileAccessor::kOriginEnd, 0);
    fileSize = std::max<int64_t>(m_files->Tell(), 0);
    const int64_t before = m_checksumPosition;
    const uint64_t length =
        uint64_t(std::min<int64_t>(int64_t(kChecksumChunkBytes), fileSize - before));
    std::vector<uint8_t> chunk;
    const uint64_t count = length > 0 ? m_files->ReadAt(before, chunk, length) : 0;
    m_checksumPosition += int64_t(count);
    if (count > 0)
    {
        // Chunk checksums are combined by exclusive or, so the result depends on where the chunks
        // are cut: changing kChecksumChunkBytes changes the checksum of any file longer than one
        // chunk.
        m_runningChecksum ^= ChunkChecksum(std::span(chunk.data(), size_t(count)));
    }
    else if (before < fileSize)
    {
        // An unreadable file ends the hashing; what was hashed cannot match.
        m_checksumPosition = fileSize;
        m_targetMissing = true;
    }
    if (!m_torrent)
    {
        ListenerRegistry::Dispatch(DownloadChecksumProgressEvent(MakeRecord(fileSize, before)));
    }
    m_files->Close();
}

void DownloadAsync::Finish()
{
    int64_t fileSize = 0;
    const bool verify = !m_refused && m_resultCode == kDownloadResultComplete &&
                        m_record.position == m_record.completeSize;
    if (verify)
    {
        HashNextChunk(fileSize);
        // Stays in kFinishing until the last chunk is hashed. A file of two and a half chunks
        // takes three steps, and the third goes on to the report.
        if (m_checksumPosition != fileSize)
        {
            return;
        }
    }
    std::string fullPath;
    if (m_files != nullptr)
    {
        // GetPath takes no name, so it is asked while the target is still the last file opened, by
        // HashNextChunk, and before ForgetProgress opens the resume file.
        m_files->GetPath(fullPath);
    }
    if (verify && (m_targetMissing || fileSize != m_record.completeSize))
    {
        // The record said complete but the file is gone or has another size: fetch it again.
        dbTracef("DownloadAsync::Finish - error, [%s] is missing or has the wrong size.",
                 m_path.c_str());
        m_resultCode = kDownloadResultIncomplete;
        ForgetProgress();
    }
    else if (verify && m_runningChecksum != 0 && m_runningChecksum != m_record.checksum)
    {
        dbTracef(
            "DownloadAsync::Finish - error, checksum [%08x] of [%s] differs from the "
            "expected [%08x].",
            m_runningChecksum, m_path.c_str(), m_record.checksum);
        // Remove takes no name either; opening and closing the target first makes it the
        // accessor's current file.
        if (m_files->Open(m_path.c_str(), FileAccessor::kModeRead))
        {
            m_files->Close();
            m_files->Remove();
        }
        // A damaged file is deleted and its progress dropped, since resuming would keep the bad
        // bytes and fail in the same way again.
        m_resultCode = kDownloadResultChecksumMismatch;
        ForgetProgress();
    }
    ReportCompletion(fullPath);
    StateTransition(kDone);
}

void DownloadAsync::ForgetProgress()
{
    m_record.position = 0;
    if (m_files->Open(m_resumeName.c_str(), FileAccessor::kModeRead))
    {
        m_files->Close();
        if (m_files->Remove())
        {
            return;
        }
    }
    // An accessor that cannot remove keeps a record that starts from the beginning.
    SaveResumeRecord();
}

void DownloadAsync::ReportCompletion(const std::string& fullPath)
{
    const DownloadRecord record = MakeRecord(m_refused ? m_expectedSize : m_record.completeSize,
                                             m_refused ? 0 : m_record.position);
    // Success needs every condition. After ForgetProgress the position is 0, so a download that
    // failed verification is also reported with nothing done.
    const bool succeeded = m_recordLoaded && !m_refused &&
                           m_resultCode == kDownloadResultComplete && record.done == record.total;
    // A finished torrent file goes to the service instead of raising the completion event. A
    // failed one, or one without a service, is reported like any other download.
    if (m_torrent && succeeded && m_service != nullptr)
    {
        m_service->AddTorrent(fullPath, m_path);
        return;
    }
    ListenerRegistry::Dispatch(DownloadCompleteEvent(succeeded, record, m_resultCode));
}

DownloadRecord DownloadAsync::MakeRecord(int64_t total, int64_t done) const
{
    DownloadRecord record;
    record.path = m_path;
    record.url = m_url;
    record.total = total;
    record.done = done;
    return record;
}

// ---- The transfer ----

bool DownloadAsync::OpenTransfer()
{
    if (!OpenCurlTransfer(m_multi, m_easy))
    {
        return false;
    }
    curl_slist* headers = curl_slist_append(nullptr, "Accept: */*");
    // Kept in a member because libcurl does not copy the list, which has to exist as long as the
    // transfer uses it. Later appends return the same head, so the pointer stays valid.
    m_headerList = headers;
    // Resuming at 4096 gives "Range: bytes=4096-", meaning from there to the end. It is added only
    // for a start above 0.
    const std::string range = "Range: bytes=" + std::to_string(m_startPosition) + "-";
    if (headers == nullptr || curl_slist_append(headers, "Connection: close") == nullptr ||
        (m_startPosition > 0 && curl_slist_append(headers, range.c_str()) == nullptr))
    {
        CloseTransfer();
        return false;
    }
    // The callbacks receive `this`, so the handles must be closed before the job goes away; the
    // destructor does so. Redirects are not followed, as libcurl leaves that off by default, and
    // StepSendingRequest treats such a status as a failure.
    CURL* easy = static_cast<CURL*>(m_easy);
    // libcurl sends the path in the request line and "Host: host[:port]".
    const bool ok =
        curl_easy_setopt(easy, CURLOPT_URL, m_url.c_str()) == CURLE_OK &&
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http") == CURLE_OK &&
        curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_0)) == CURLE_OK &&
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers) == CURLE_OK &&
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &DownloadAsync::OnHeader) == CURLE_OK &&
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, this) == CURLE_OK &&
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &DownloadAsync::OnBody) == CURLE_OK &&
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, this) == CURLE_OK &&
        curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &DownloadAsync::OnConnected) == CURLE_OK &&
        curl_easy_setopt(easy, CURLOPT_PREREQDATA, this) == CURLE_OK;
    if (!ok)
    {
        CloseTransfer();
    }
    return ok;
}

void DownloadAsync::CloseTransfer()
{
    CloseCurlTransfer(m_multi, m_easy, m_headerList);
}

void DownloadAsync::Perform()
{
    // Does nothing once the transfer has ended, so steps may call it freely and then read the
    // flags left by an earlier call.
    if (m_multi == nullptr || m_transferDone)
    {
        return;
    }
    CURLM* multi = static_cast<CURLM*>(m_multi);
    int running = 0;
    if (curl_multi_perform(multi, &running) != CURLM_OK)
    {
        m_transferDone = true;
        // Stands for any error of the multi handle. It is not among the codes the steps treat as a
        // closed connection, so the job fails.
        m_transferResult = CURLE_RECV_ERROR;
        return;
    }
    int queued = 0;
    while (const CURLMsg* message = curl_multi_info_read(multi, &queued))
    {
        if (message->msg == CURLMSG_DONE)
        {
            m_transferDone = true;
            m_transferResult = int32_t(message->data.result);
        }
    }
}

size_t DownloadAsync::OnHeader(char* data, size_t size, size_t count, void* context)
{
    auto* job = static_cast<DownloadAsync*>(context);
    const size_t bytes = size * count;
    const std::string_view line(data, bytes);
    job->m_lastActivity = NetworkClock::Now();
    // libcurl hands over one header line per call, so a status line is recognised by its
    // beginning.
    if (line.rfind("HTTP/", 0) == 0)
    {
        // A new answer's header (after an interim answer): only the last one counts.
        job->m_header.clear();
        job->m_headerOverflow = false;
        job->m_headerComplete = false;
    }
    if (line == "\r\n" || line == "\n")
    {
        long status = 0;
        curl_easy_getinfo(static_cast<CURL*>(job->m_easy), CURLINFO_RESPONSE_CODE, &status);
        // An interim answer such as 100 also ends with a blank line but does not complete the
        // header; only the final status does.
        job->m_headerComplete = status >= 200;
        return bytes;
    }
    if (job->m_header.size() + bytes > kHeaderBytes)
    {
        // The line is dropped but still counted as taken, since returning fewer bytes would make
        // libcurl abort. StepSendingRequest sees the flag and fails the job.
        job->m_headerOverflow = true;
    }
    else
    {
        job->m_header.append(line);
    }
    return bytes;
}

size_t DownloadAsync::OnBody(char* data, size_t size, size_t count, void* context)
{
    auto* job = static_cast<DownloadAsync*>(context);
    // Until StepReceiving runs, the body stays with libcurl. The body of an answer with a status
    // other than 200 or 206 therefore never reaches the file.
    if (!job->m_accepting)
    {
        // Held by libcurl until the receiving step takes it.
        job->m_paused = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    const size_t bytes = size * count;
    job->m_lastActivity = NetworkClock::Now();
    job->BufferBody(std::span(reinterpret_cast<const uint8_t*>(data), bytes));
    return bytes;
}

// libcurl calls this once the connection stands and before the request is sent, which is how
// StepConnecting learns of it. Any result other than CURL_PREREQFUNC_OK would abort the transfer.
int DownloadAsync::OnConnected(void* context, char*, char*, int, int)
{
    auto* job = static_cast<DownloadAsync*>(context);
    job->m_connectedSeen = true;
    job->m_lastActivity = NetworkClock::Now();
    return CURL_PREREQFUNC_OK;
}
}  // namespace Net
