/*
 * Carries out one HTTP request over libcurl without blocking, as a state machine that Process
 * moves by at most one state per call. In the waiting states Process runs the transfer, libcurl
 * calls back into the static callbacks, and these leave marks (connected, bytes written, headers
 * done, bytes read) that Process then reads to move on. One recursive mutex guards the requests,
 * the list of live ones and the callbacks-off switch; a callback checks that list before it
 * touches its request. HeldHttpRequest keeps a request together with its registration at a job
 * driver.
 */
#include "shared/network/core/httprequestasync.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "engine/platform/recursivemutex.h"
#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/core/curltransfer.h"
#include "shared/network/core/networkclock.h"

namespace Net
{
namespace
{
// The steps of a request. The waiting states (2, 11, 14, 18) move on when the transfer has
// got that far; the others do their step at once.
enum RequestState : int32_t
{
    // The states run upwards with two loops: 10 to 12 repeat for each piece of the body, 17 to 19
    // for each wait that brought answer bytes.
    kOpen = 0,
    kConnect = 1,
    kWaitConnect = 2,
    kConnected = 3,
    kOpenRequest = 4,
    kRequestOpened = 6,
    kSendRequest = 7,
    kRequestSent = 9,
    kWriteBody = 10,
    kWaitWrite = 11,
    kBodyWritten = 12,
    kEndRequest = 13,
    kWaitHeaders = 14,
    kHeadersRead = 15,
    kQueryStatus = 16,
    kRead = 17,
    kWaitRead = 18,
    kReadDone = 19,
    kComplete = 20,
};

// The live requests and the callbacks-off flag, guarded by LiveMutex.
Plat::RecursiveMutex& LiveMutex()
{
    // Must be recursive: Process holds it while libcurl calls the callbacks, which lock it again
    // on the same thread.
    static Plat::RecursiveMutex mutex;
    return mutex;
}

std::vector<HttpRequestAsync*>& LiveRequests()
{
    static std::vector<HttpRequestAsync*> requests;
    return requests;
}

bool s_callbacksOff = false;

// Compares addresses only and never looks into the request, so it can be asked about one that has
// been destroyed. The caller holds LiveMutex.
bool IsLive(const HttpRequestAsync* request)
{
    const std::vector<HttpRequestAsync*>& live = LiveRequests();
    return std::find(live.begin(), live.end(), request) != live.end();
}

}  // namespace

// Neither the body nor the result is copied; both must outlive the request. From here on callbacks
// accept it as live.
HttpRequestAsync::HttpRequestAsync(std::string server, std::string object, std::string verb,
                                   const uint8_t* body, uint32_t bodyLength, HttpResponse* result)
    : AsyncJob("HttpRequestAsync"),
      m_server(std::move(server)),
      m_object(std::move(object)),
      m_verb(std::move(verb)),
      m_body(body),
      m_bodyLength(bodyLength),
      m_result(result)
{
    std::lock_guard lock(LiveMutex());
    LiveRequests().push_back(this);
}

// Leaves the live list before the transfer is closed, so a callback raised by the closing finds no
// live request and gives up.
HttpRequestAsync::~HttpRequestAsync()
{
    std::lock_guard lock(LiveMutex());
    std::vector<HttpRequestAsync*>& live = LiveRequests();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    CloseTransfer();
}

// Switching off closes the transfers of the live requests at once. Switching on again reopens none
// of them, as a transfer is opened only in the first state.
void HttpRequestAsync::SetCallbacksOff(bool off)
{
    std::lock_guard lock(LiveMutex());
    s_callbacksOff = off;
    if (off)
    {
        for (HttpRequestAsync* request : LiveRequests())
        {
            request->CloseTransfer();
        }
    }
}

bool HttpRequestAsync::AreCallbacksOff()
{
    std::lock_guard lock(LiveMutex());
    return s_callbacksOff;
}

bool HttpRequestAsync::IsWaitState(int32_t state)
{
    return state == kWaitConnect || state == kWaitWrite || state == kWaitHeaders ||
           state == kWaitRead;
}

JobState HttpRequestAsync::Process()
{
    std::lock_guard lock(LiveMutex());
    // A finished request can be polled again without its result being written a second time.
    if (m_finished)
    {
        return kJobFinished;
    }

    if (IsWaitState(m_state))
    {
        // With callbacks off nothing moves a waiting request on: it waits out its time.
        if (!s_callbacksOff && m_easy != nullptr && !Perform())
        {
            return Finish(false);
        }
        if (!s_callbacksOff)
        {
            // The marks are tested before m_transferDone, because a short exchange can be over
            // within one Perform. The request then still walks through its remaining states, one
            // per call, instead of failing as closed early.
            if (m_state == kWaitConnect && m_connected)
            {
                m_state = kConnected;
            }
            else if (m_state == kWaitWrite && m_lastWrite > 0)
            {
                m_state = kBodyWritten;
            }
            else if (m_state == kWaitHeaders && m_headersDone)
            {
                m_state = kHeadersRead;
            }
            else if (m_state == kWaitRead && (m_bytesRead > 0 || m_transferDone))
            {
                m_state = kReadDone;
            }
            else if (m_transferDone)
            {
                // The transfer ended before this step could complete (the server closed early).
                return Finish(false);
            }
        }
        // The state is tested again because a step completed just now has no wait left to time
        // out. The time runs from m_stepTime, which is set anew on entering each wait.
        if (IsWaitState(m_state) && WaitedTooLong())
        {
            return Finish(false);
        }
        return kJobWaiting;
    }

    switch (m_state)
    {
        case kOpen:
            if (!Open())
            {
                return Finish(false);
            }
            m_state = kConnect;
            break;
        case kConnect:
            // The connection itself begins with the first Perform in the next state; Open only
            // prepared the handle.
            m_stepTime = NetworkClock::Now();
            m_state = kWaitConnect;
            break;
        case kConnected:
            m_state = kOpenRequest;
            break;
        case kOpenRequest:
            // The transfer carries the verb and the object from the start.
            m_state = kRequestOpened;
            break;
        case kRequestOpened:
            m_state = kSendRequest;
            break;
        case kSendRequest:
            // The request line and headers left with the connection.
            m_state = kRequestSent;
            break;
        case kRequestSent:
            m_bytesWritten = 0;
            m_lastWrite = 0;
            m_state = kWriteBody;
            break;
        // A request without a body skips the wait and reaches kBodyWritten with 0 bytes of 0.
        case kWriteBody:
            if (m_body != nullptr && m_bytesWritten < m_bodyLength)
            {
                // These must be set before the upload is resumed: ReadBody gives out a piece only
                // in kWaitWrite with m_lastWrite at 0, and otherwise pauses the upload again.
                m_lastWrite = 0;
                m_stepTime = NetworkClock::Now();
                m_state = kWaitWrite;
                // The read callback paused the upload until this step asks for a piece.
                if (m_easy != nullptr && !s_callbacksOff)
                {
                    curl_easy_pause(static_cast<CURL*>(m_easy), CURLPAUSE_CONT);
                }
            }
            else
            {
                m_state = kBodyWritten;
            }
            break;
        case kBodyWritten:
            m_bytesWritten += m_lastWrite;
            m_lastWrite = 0;
            if (m_bytesWritten > m_bodyLength)
            {
                return Finish(false);
            }
            // With a body of 10 bytes and pieces of at most 4, the total goes 4, 8, 10: twice back
            // to kWriteBody, then on to kEndRequest.
            m_state = m_bytesWritten == m_bodyLength ? kEndRequest : kWriteBody;
            break;
        case kEndRequest:
            m_stepTime = NetworkClock::Now();
            m_state = kWaitHeaders;
            break;
        case kHeadersRead:
            m_state = kQueryStatus;
            break;
        case kQueryStatus:
        {
            // libcurl stores the response code through a pointer to long, so it cannot be read
            // straight into the int32_t status.
            long status = 0;
            if (m_easy == nullptr || curl_easy_getinfo(static_cast<CURL*>(m_easy),
                                                       CURLINFO_RESPONSE_CODE, &status) != CURLE_OK)
            {
                return Finish(false);
            }
            m_result->status = int32_t(status);
            m_state = kRead;
            break;
        }
        case kRead:
            // Body bytes that came in while the headers were awaited are already in the result's
            // text, so clearing the counter loses nothing; it counts only what the coming wait
            // brings.
            m_bytesRead = 0;
            m_stepTime = NetworkClock::Now();
            m_state = kWaitRead;
            break;
        case kReadDone:
            // The end shows as a wait that closes with no new bytes. Waits bringing 500 and 300
            // bytes lead back to kRead, and the next one, ended by m_transferDone with 0, leads to
            // kComplete.
            m_state = m_bytesRead > 0 ? kRead : kComplete;
            break;
        case kComplete:
            // Only 200 counts as success; a 204 or 404 fails the request, but its status, headers
            // and text stay in the result.
            return Finish(m_result->status == 200);
        default:
            return Finish(false);
    }
    return kJobWaiting;
}

JobState HttpRequestAsync::Finish(bool succeeded)
{
    std::lock_guard lock(LiveMutex());
    CloseTransfer();
    // A request without a result is refused in Open and also ends here, hence the check.
    if (m_result != nullptr)
    {
        m_result->succeeded = succeeded;
    }
    m_finished = true;
    return kJobFinished;
}

// Checks the arguments and prepares the transfer without sending anything. The result is known to
// be set after this, so the later states and the callbacks use it unchecked.
bool HttpRequestAsync::Open()
{
    if (m_result == nullptr || (m_bodyLength > 0 && m_body == nullptr) || m_server.empty())
    {
        return false;
    }
    if (s_callbacksOff)
    {
        // No transfer: the request waits out its time.
        return true;
    }
    if (!OpenCurlTransfer(m_multi, m_easy))
    {
        return false;
    }
    CURL* easy = static_cast<CURL*>(m_easy);
    const std::string url = "http://" + m_server + m_object;
    // No "Expect: 100-continue" round trip before the body.
    curl_slist* headers = curl_slist_append(nullptr, "Expect:");
    // libcurl does not copy a header list, so it has to last as long as the transfer. It is stored
    // before the second append so that CloseTransfer gets it when that fails.
    m_headerList = headers;
    if (headers == nullptr || curl_slist_append(headers, "Pragma: no-cache") == nullptr)
    {
        CloseTransfer();
        return false;
    }

    // The chain stops at the first option that is refused. The callbacks receive this pointer, so
    // the request must stay at its address while the transfer is open.
    bool ok =
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str()) == CURLE_OK &&
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http") == CURLE_OK &&
        curl_easy_setopt(easy, CURLOPT_USERAGENT, kAgentName) == CURLE_OK &&
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers) == CURLE_OK &&
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpRequestAsync::WriteBody) == CURLE_OK &&
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, this) == CURLE_OK &&
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HttpRequestAsync::WriteHeader) ==
            CURLE_OK &&
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, this) == CURLE_OK &&
        curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &HttpRequestAsync::BeforeRequest) ==
            CURLE_OK &&
        curl_easy_setopt(easy, CURLOPT_PREREQDATA, this) == CURLE_OK;
    // CURLOPT_UPLOAD alone would send PUT; the custom request puts m_verb in its place. The known
    // size lets libcurl announce the length of the body.
    if (ok && m_bodyLength > 0)
    {
        ok =
            curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, curl_off_t(m_bodyLength)) ==
                CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_READFUNCTION, &HttpRequestAsync::ReadBody) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_READDATA, this) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, m_verb.c_str()) == CURLE_OK;
    }
    else if (ok && m_verb != "GET")
    {
        // Another verb without a body still says so (a length of 0).
        ok = curl_easy_setopt(easy, CURLOPT_POSTFIELDS, "") == CURLE_OK &&
             curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, 0L) == CURLE_OK &&
             curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, m_verb.c_str()) == CURLE_OK;
    }
    if (!ok || curl_multi_add_handle(static_cast<CURLM*>(m_multi), easy) != CURLM_OK)
    {
        CloseTransfer();
        return false;
    }
    return true;
}

// Runs again in the destructor after Finish has called it, so it is also reached with the transfer
// already closed.
void HttpRequestAsync::CloseTransfer()
{
    CloseCurlTransfer(m_multi, m_easy, m_headerList);
}

// Moves the transfer on as far as it goes without waiting, with the callbacks run from inside,
// then collects the end messages. A transfer that ended well still answers true and shows only in
// m_transferDone; a failure, once noted, stays.
bool HttpRequestAsync::Perform()
{
    CURLM* multi = static_cast<CURLM*>(m_multi);
    int running = 0;
    if (curl_multi_perform(multi, &running) != CURLM_OK)
    {
        m_transferFailed = true;
    }
    int queued = 0;
    while (m_multi != nullptr)
    {
        const CURLMsg* message = curl_multi_info_read(multi, &queued);
        if (message == nullptr)
        {
            break;
        }
        if (message->msg == CURLMSG_DONE)
        {
            m_transferDone = true;
            m_transferFailed = m_transferFailed || message->data.result != CURLE_OK;
        }
    }
    return !m_transferFailed;
}

bool HttpRequestAsync::WaitedTooLong() const
{
    // The difference is cut to 32 bits, so it survives a wrap of the clock: from 0xFFFFFFF0 to
    // 0x00000010 makes 32 milliseconds.
    return uint32_t(NetworkClock::Now() - m_stepTime) > kStateWaitMilliseconds;
}

// Turns the context of a callback back into its request, or null when the callback must abort. The
// caller already holds LiveMutex, so the request cannot be destroyed between this check and its
// use.
HttpRequestAsync* HttpRequestAsync::FromCallback(void* context)
{
    std::lock_guard lock(LiveMutex());
    auto* request = static_cast<HttpRequestAsync*>(context);
    // The order matters: m_finished may be read only once IsLive has found the request.
    if (s_callbacksOff || !IsLive(request) || request->m_finished)
    {
        return nullptr;
    }
    return request;
}

size_t HttpRequestAsync::ReadBody(char* buffer, size_t size, size_t count, void* context)
{
    std::lock_guard lock(LiveMutex());
    HttpRequestAsync* request = FromCallback(context);
    if (request == nullptr)
    {
        return CURL_READFUNC_ABORT;
    }
    // One piece per writing step; until the next step asks, the upload waits.
    if (request->m_state != kWaitWrite || request->m_lastWrite != 0)
    {
        return CURL_READFUNC_PAUSE;
    }
    const uint32_t left = request->m_bodyLength - request->m_bytesWritten;
    // The smallest of the piece limit, libcurl's buffer and the rest of the body. With 300 bytes
    // left and more room in both others, the piece is 300. Some body is left whenever kWaitWrite
    // is entered, which matters because a 0 would tell libcurl that the body has ended.
    const uint32_t piece =
        uint32_t(std::min<size_t>({size_t(kBodyPieceBytes), size * count, size_t(left)}));
    std::memcpy(buffer, request->m_body + request->m_bytesWritten, piece);
    request->m_lastWrite = piece;
    request->m_bodyPieces.push_back(piece);
    return piece;
}

size_t HttpRequestAsync::WriteBody(char* data, size_t size, size_t count, void* context)
{
    std::lock_guard lock(LiveMutex());
    HttpRequestAsync* request = FromCallback(context);
    const size_t bytes = size * count;
    // The limit is on the whole text gathered so far, not on the single chunk.
    if (request == nullptr || request->m_result->text.size() + bytes > kMaxAnswerBytes)
    {
        // Anything but `bytes` ends the transfer with an error.
        return 0;
    }
    request->m_result->text.append(data, bytes);
    request->m_bytesRead += bytes;
    return bytes;
}

// libcurl hands over one complete header line per call, so the status line and the closing blank
// line can be recognised by themselves.
size_t HttpRequestAsync::WriteHeader(char* data, size_t size, size_t count, void* context)
{
    std::lock_guard lock(LiveMutex());
    HttpRequestAsync* request = FromCallback(context);
    const size_t bytes = size * count;
    if (request == nullptr)
    {
        return 0;
    }
    const std::string_view line(data, bytes);
    std::string& headerText = request->m_result->headerText;
    if (line.rfind("HTTP/", 0) == 0)
    {
        // A new answer's headers (after an interim 1xx answer): only the last are kept.
        headerText.clear();
        request->m_headersDone = false;
    }
    if (headerText.size() + bytes > kMaxAnswerBytes)
    {
        return 0;
    }
    headerText.append(line);
    if (line == "\r\n" || line == "\n")
    {
        long status = 0;
        curl_easy_getinfo(static_cast<CURL*>(request->m_easy), CURLINFO_RESPONSE_CODE, &status);
        // The blank line after an interim 100 leaves the mark false, and the wait goes on; the one
        // after the 200 that follows sets it.
        request->m_headersDone = status >= 200;
    }
    return bytes;
}

// libcurl calls this once the connection stands and before the request is sent, which is what
// kWaitConnect waits for.
int HttpRequestAsync::BeforeRequest(void* context, char* /*primaryAddress*/, char* /*localAddress*/,
                                    int /*primaryPort*/, int /*localPort*/)
{
    std::lock_guard lock(LiveMutex());
    HttpRequestAsync* request = FromCallback(context);
    if (request == nullptr)
    {
        return CURL_PREREQFUNC_ABORT;
    }
    request->m_connected = true;
    return CURL_PREREQFUNC_OK;
}

// Keeps letters, digits and "-._~" and writes each other byte as % with two hex digits, so "a b&c"
// becomes "a%20b%26c". It works on bytes: a UTF-8 character of two bytes gives two escapes.
std::string EncodeQueryValue(std::string_view value)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(value.size());
    for (const char c : value)
    {
        // Unsigned, since a negative char would make the shift below index outside kHex.
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
            (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' ||
            byte == '~')
        {
            encoded.push_back(c);
        }
        else
        {
            encoded.push_back('%');
            encoded.push_back(kHex[byte >> 4]);
            encoded.push_back(kHex[byte & 0x0f]);
        }
    }
    return encoded;
}

// Body and response are only pointed to and must outlive the held request. An earlier request is
// dropped first, even when the start then fails.
bool HeldHttpRequest::Start(AsyncJobDriver* driver, const std::string& server,
                            const std::string& object, const char* verb,
                            std::span<const uint8_t> body, HttpResponse& response)
{
    m_request.reset();
    if (driver == nullptr)
    {
        return false;
    }
    m_request.reset(new HttpRequestAsync(server, object, verb, body.empty() ? nullptr : body.data(),
                                         uint32_t(body.size()), &response));
    if (m_request == nullptr)
    {
        return false;
    }
    driver->RegisterJob(m_request.get());
    // Whether the driver accepted the job is read from the job itself, which then names that
    // driver.
    return m_request->GetDriver() == driver;
}

// Asks the driver whether it still has the job, because the request object stays held here after
// it has finished.
bool HeldHttpRequest::IsRunning() const
{
    AsyncJobDriver::JobEntry entry;
    return m_request != nullptr && m_request->GetDriver() != nullptr &&
           m_request->GetDriver()->FindJob(m_request.get(), entry);
}
}  // namespace Net
