/*
 * Steps two HTTP jobs, a report upload and a level lookup, as state machines whose Process does a
 * little work per call and never blocks. A step starts a request and moves m_step on; later calls
 * return kJobWaiting until the request stops running, then read the answer from m_response. That
 * record is shared by a job's successive requests, so it is read first and reset before the next
 * start. The upload looks its schema up, sends the schema only if the server gave no id for it,
 * then sends the record under the id.
 */
#include "shared/network/steam/marvekstatsjobs.h"

#include <limits>

#include "engine/debug/trace.h"
#include "kits/steam/online/onlineclient.h"
#include "kits/steam/online/onlineservice.h"
#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/core/networkclock.h"

namespace Net
{
namespace
{
constexpr const char* kSchemaLookupPath = "/reports/get_schema_id.php";
constexpr const char* kSchemaUploadPath = "/reports/post_schema.php";
constexpr const char* kReportUploadPath = "/reports/post_report.php";
constexpr const char* kLevelLookupPath = "/reports/get_statslevel.php";
// How long the level lookup waits for the online client's login.
constexpr uint32_t kLoginWaitMs = 180000;

// Reads the answer's headers: true when the server answered and took the request.
bool ReadAcceptedAnswer(HttpResponse& response)
{
    ParseHeaders(response);
    // Status 200 alone is not enough, because the server can refuse a request inside a 200 answer
    // through its failure code. The headers have to be parsed before that code is read.
    return response.succeeded && response.status == 200 && GetFailureCode(response) == 0;
}
}  // namespace

MarvekPostStatsAsync::MarvekPostStatsAsync(MarvekStatsService::Settings settings,
                                           std::span<const uint8_t> schema,
                                           std::span<const uint8_t> record, std::string name,
                                           uint32_t version, uint32_t crc)
    : PostStatsAsync(schema, record, std::move(name), version, crc), m_settings(std::move(settings))
{
}

std::string MarvekPostStatsAsync::SchemaQuery() const
{
    // The leading "?" is part of the result, so callers append it straight to a path. Only the
    // name is free text and needs encoding; version 3 and CRC 10 end the query as
    // "&version=3&crc=10".
    return "?name=" + EncodeQueryValue(GetReportName()) +
           "&version=" + std::to_string(GetVersion()) + "&crc=" + std::to_string(GetCRC());
}

bool MarvekPostStatsAsync::ReadAnswer()
{
    return ReadAcceptedAnswer(m_response);
}

bool MarvekPostStatsAsync::ReadSchemaID(uint32_t& id) const
{
    int64_t value = 0;
    // The header is read as 64 bits so that an oversized id is rejected rather than truncated:
    // 4294967295 passes, while 4294967296 would become 0 in the cast. On false, id is left
    // untouched.
    if (!GetIntHeader(m_response, "schema-id", value) || value <= 0 ||
        value > std::numeric_limits<uint32_t>::max())
    {
        return false;
    }
    id = uint32_t(value);
    return true;
}

// The shared exit for cancellation and for every failed step: it drops the held request and ends
// the job as not accepted, so the owner learns of the failure only through IsAccepted.
JobState MarvekPostStatsAsync::Fail()
{
    m_http.Clear();
    SetAccepted(false);
    return kJobFinished;
}

JobState MarvekPostStatsAsync::Process()
{
    // Tested before the step is chosen, so a cancellation takes effect at the next call whatever
    // the job was waiting for.
    if (IsCancelled())
    {
        return Fail();
    }
    switch (m_step)
    {
        case 0:
            dbTracef(
                "PostStatsAsync::Initialization - Stats Upload "
                "Schema[Name:%s][Version:%u][crc:%u][len:%u] Record[len:%u]",
                GetReportName().c_str(), GetVersion(), GetCRC(), uint32_t(GetSchema().size()),
                uint32_t(GetRecord().size()));
            // The server is resolved once and kept in m_server, so all requests of one upload go
            // to the same host even if the configuration changes meanwhile. Without a server, the
            // short circuit starts no request.
            if (!MarvekStatsService::ResolveServer(
                    MarvekStatsService::ReadServerSetting(m_settings.configFile), m_server) ||
                !m_http.Start(m_settings.httpDriver, m_server,
                              std::string(kSchemaLookupPath) + SchemaQuery(), "GET", {},
                              m_response))
            {
                return Fail();
            }
            m_step = 1;
            return kJobWaiting;
        case 1:
        {
            if (m_http.IsRunning())
            {
                return kJobWaiting;
            }
            m_http.Clear();
            if (!ReadAnswer())
            {
                return Fail();
            }
            uint32_t id = 0;
            // A missing or unusable id in an accepted answer means the schema is unknown and leads
            // to step 2, while a refused answer has already failed the job. With "schema-id" 7 the
            // job skips the schema upload and goes to step 4.
            const bool known = ReadSchemaID(id);
            ResetResponse(m_response);
            if (known)
            {
                m_schemaID = id;
                dbTracef("PostStatsAsync::WaitForGetSchema - schema is id %u", m_schemaID);
                m_step = 4;
            }
            else
            {
                m_step = 2;
            }
            return kJobReady;
        }
        case 2:
            dbTracef("PostStatsAsync::UploadSchema - Uploading schema");
            // Uses the same name, version and CRC as the lookup, so the schema is registered under
            // the key that was asked for.
            if (!m_http.Start(m_settings.httpDriver, m_server,
                              std::string(kSchemaUploadPath) + SchemaQuery(), "PUT", GetSchema(),
                              m_response))
            {
                return Fail();
            }
            m_step = 3;
            return kJobWaiting;
        case 3:
        {
            if (m_http.IsRunning())
            {
                return kJobWaiting;
            }
            m_http.Clear();
            uint32_t id = 0;
            // Unlike in step 1, an answer without an id is a failure here: the schema has just
            // been sent and there is nothing left to try.
            if (!ReadAnswer() || !ReadSchemaID(id))
            {
                return Fail();
            }
            m_schemaID = id;
            dbTracef("PostStatsAsync::WaitForUploadSchema - schema is id %u", m_schemaID);
            ResetResponse(m_response);
            m_step = 4;
            return kJobReady;
        }
        case 4:
            // The report refers to its schema by id alone. Both ways into this step, from 1 and
            // from 3, have stored a nonzero id.
            if (!m_http.Start(
                    m_settings.httpDriver, m_server,
                    std::string(kReportUploadPath) + "?schemaID=" + std::to_string(m_schemaID),
                    "PUT", GetRecord(), m_response))
            {
                return Fail();
            }
            m_step = 6;
            return kJobWaiting;
        case 6:
        {
            if (m_http.IsRunning())
            {
                return kJobWaiting;
            }
            m_http.Clear();
            int64_t completed = 0;
            // ReadAnswer has to come first because it parses the headers that GetIntHeader
            // searches. A missing or zero "completed" leaves the report not accepted even when the
            // status was 200.
            SetAccepted(ReadAnswer() && m_schemaID != 0 &&
                        GetIntHeader(m_response, "completed", completed) && completed != 0);
            return kJobFinished;
        }
        default:
            return Fail();
    }
}

// The sink is held weakly, so a queued or running lookup does not keep the service's callback
// alive.
FetchStatsLevelAsync::FetchStatsLevelAsync(MarvekStatsService::Settings settings, std::string name,
                                           std::weak_ptr<MarvekStatsService::LevelSink> sink)
    : FetchStatsAsync(std::move(name)), m_settings(std::move(settings)), m_sink(std::move(sink))
{
}

JobState FetchStatsLevelAsync::Process()
{
    if (IsCancelled())
    {
        m_http.Clear();
        return kJobFinished;
    }
    if (m_step == 0)
    {
        // The service is built with the network manager, before the online client has logged
        // in: the online service's HTTP side is known only once it has, so the lookup waits
        // for the login (at most kLoginWaitMs) while an online client runs. Logged in, a
        // service that announced no HTTP side fails the lookup at once.
        // The setting is never empty once read (no setting reads as the service host).
        if (m_setting.empty())
        {
            m_setting = MarvekStatsService::ReadServerSetting(m_settings.configFile);
        }
        const std::string& setting = m_setting;
        const SteamKit::Online::OnlineClient* client = SteamKit::Online::GetClient();
        // Only the announced host depends on the login. An explicit host[:port], or the absence of
        // an online client, goes straight on to the request.
        if (setting == MarvekStatsService::kServiceHost && client != nullptr &&
            !client->IsLoggedOn())
        {
            // The start time is taken once; taking it at each call would restart the wait, and the
            // limit would not be reached.
            if (!m_waitingForLogin)
            {
                m_waitingForLogin = true;
                m_waitStart = NetworkClock::Now();
            }
            // At exactly 180000 ms the job still waits; past that it falls through and tries to
            // resolve the server anyway, which decides whether the lookup ends or goes on.
            if (NetworkClock::Now() - m_waitStart <= kLoginWaitMs)
            {
                return kJobWaiting;
            }
        }
        std::string server;
        if (!MarvekStatsService::ResolveServer(setting, server) ||
            !m_http.Start(
                m_settings.httpDriver, server,
                std::string(kLevelLookupPath) + "?name=" + EncodeQueryValue(GetLookupName()), "GET",
                {}, m_response))
        {
            m_http.Clear();
            return kJobFinished;
        }
        m_step = 1;
        return kJobWaiting;
    }
    if (m_http.IsRunning())
    {
        return kJobWaiting;
    }
    m_http.Clear();
    int64_t level = 0;
    // The range test comes before the narrowing cast below, so 0, negative values and values above
    // 32 bits leave the current level alone.
    if (ReadAcceptedAnswer(m_response) && GetIntHeader(m_response, "statslevel", level) &&
        level > 0 && level <= std::numeric_limits<uint32_t>::max())
    {
        // Locking keeps the sink alive for the length of the call and yields null once the service
        // is gone. The second test skips an empty std::function, which would throw when called.
        if (const std::shared_ptr<MarvekStatsService::LevelSink> sink = m_sink.lock();
            sink != nullptr && *sink)
        {
            (*sink)(uint32_t(level));
        }
    }
    ResetResponse(m_response);
    return kJobFinished;
}
}  // namespace Net
