#pragma once

// The job that performs one HTTP request over plain http on libcurl's multi interface: it
// connects, sends the request with an optional body, reads the status code, the header text
// and the whole body into a response record that its creator owns, and finishes. The
// web-service jobs (statistics reports, the statistics level) create it and hand it to a job
// driver. Every step calls curl_multi_perform without waiting, so the driver never blocks;
// the body goes out in pieces of at most kBodyPieceBytes, one piece per step.
//
// Each waiting state fails the request once kStateWaitMilliseconds have passed on the network
// clock since it began. The answer kept (body, and header text) is bounded by
// kMaxAnswerBytes: a larger answer fails the request.
//
// libcurl calls the job's callbacks only from curl_multi_perform, that is inside Process on the
// driver's thread. The process-wide list of live requests and the "callbacks off" flag are
// guarded by one recursive mutex, which Process holds for its whole step; a callback whose
// request is not live, or that comes while callbacks are off, does nothing. Setting callbacks
// off removes and cleans every live request's transfer: nothing is called back after, and the
// requests fail after the wait of the state they are in.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shared/network/core/asyncjob.h"
#include "shared/network/core/httpresponse.h"

namespace Net
{
class AsyncJobDriver;

class HttpRequestAsync : public AsyncJob
{
public:
    static constexpr uint32_t kBodyPieceBytes = 1024;
    static constexpr uint32_t kStateWaitMilliseconds = 180'000;
    static constexpr size_t kMaxAnswerBytes = 1u << 20;
    static constexpr const char* kAgentName = "Vantor Online NetLib";

    // `server` is host[:port] (port 80 when none); `object` the path and query. `body` (not
    // owned, may be null when `bodyLength` is 0) must outlive the job; so must `result`.
    HttpRequestAsync(std::string server, std::string object, std::string verb, const uint8_t* body,
                     uint32_t bodyLength, HttpResponse* result);
    // Leaves the live list, then closes the transfer as Finish does.
    ~HttpRequestAsync() override;

    // One step of the request; waiting, or finished once Finish has run.
    JobState Process() override;
    // Closes the transfer; the result's `succeeded` takes the flag. Answers finished.
    JobState Finish(bool succeeded);

    // Process-wide: switching callbacks off (true) removes and cleans every live request's
    // transfer; false lets requests made from then on run again.
    static void SetCallbacksOff(bool off);
    static bool AreCallbacksOff();

    int32_t GetState() const { return m_state; }
    // The sizes of the body pieces handed to the transfer, in order.
    const std::vector<uint32_t>& GetBodyPieces() const { return m_bodyPieces; }

private:
    // Waiting states: the step time is when they began.
    static bool IsWaitState(int32_t state);
    bool Open();
    void CloseTransfer();
    // curl_multi_perform and the done message; false when the transfer ended with an error.
    bool Perform();
    bool WaitedTooLong() const;

    // libcurl's callbacks; `context` is the request.
    static size_t ReadBody(char* buffer, size_t size, size_t count, void* context);
    static size_t WriteBody(char* data, size_t size, size_t count, void* context);
    static size_t WriteHeader(char* data, size_t size, size_t count, void* context);
    static int BeforeRequest(void* context, char* primaryAddress, char* localAddress,
                             int primaryPort, int localPort);
    // The request behind a callback's context, when it is live and callbacks are on.
    static HttpRequestAsync* FromCallback(void* context);

    std::string m_server;
    std::string m_object;
    std::string m_verb;
    const uint8_t* m_body;
    uint32_t m_bodyLength;
    HttpResponse* m_result;  // not owned

    uint32_t m_bytesWritten = 0;
    uint32_t m_lastWrite = 0;
    std::vector<uint32_t> m_bodyPieces;

    // The transfer: libcurl's multi and easy handles (void so this header needs no curl).
    void* m_multi = nullptr;
    void* m_easy = nullptr;
    void* m_headerList = nullptr;
    // What the callbacks saw.
    bool m_connected = false;
    bool m_headersDone = false;
    bool m_transferDone = false;
    bool m_transferFailed = false;
    size_t m_bytesRead = 0;  // body bytes read since the last read step

    uint32_t m_stepTime = 0;  // network clock milliseconds
    int32_t m_state = 0;
    bool m_finished = false;
};

// One HTTP request at a time in a driver, owned here: the driver only steps it, so the answer
// record the owner holds never outlives the job that writes it.
class HeldHttpRequest
{
public:
    // Starts a request to `server` (host[:port]); false when it could not be made or held.
    bool Start(AsyncJobDriver* driver, const std::string& server, const std::string& object,
               const char* verb, std::span<const uint8_t> body, HttpResponse& response);
    // Whether the request is still in its driver and not finished.
    bool IsRunning() const;
    // Lets the finished (or any) request go.
    void Clear() { m_request.reset(); }

private:
    std::unique_ptr<HttpRequestAsync> m_request;
};

// `value` percent-encoded for a URL's query (every byte but the unreserved A-Z a-z 0-9 - . _ ~).
std::string EncodeQueryValue(std::string_view value);
}  // namespace Net
