#pragma once

// The jobs of the statistics service (marvekstatsservice.h): the report upload and the
// statistics level lookup. Each runs its HTTP requests one at a time in the service's HTTP
// driver and waits, step by step, until the request has left that driver. A job owns its
// running request (the driver only steps it), so the request's answer record never outlives
// the job that reads it.

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "shared/network/core/asyncjob.h"
#include "shared/network/core/httprequestasync.h"
#include "shared/network/core/httpresponse.h"
#include "shared/network/core/poststatsasync.h"
#include "shared/network/steam/marvekstatsservice.h"

namespace Net
{
// The report upload. Steps: 0 schema lookup, 1 its answer, 2 schema upload, 3 its answer,
// 4 report upload, 6 its answer; then the job ends, IsAccepted telling the outcome.
class MarvekPostStatsAsync : public PostStatsAsync
{
public:
    MarvekPostStatsAsync(MarvekStatsService::Settings settings, std::span<const uint8_t> schema,
                         std::span<const uint8_t> record, std::string name, uint32_t version,
                         uint32_t crc);

    JobState Process() override;
    uint32_t GetSchemaID() const { return m_schemaID; }
    int32_t GetStep() const { return m_step; }

private:
    // The query of the schema requests: name, version and CRC.
    std::string SchemaQuery() const;
    // The answer of the request just done: parsed; false unless it succeeded (status 200)
    // without a failure code.
    bool ReadAnswer();
    // A "schema-id" other than 0 that fits 32 bits.
    bool ReadSchemaID(uint32_t& id) const;
    JobState Fail();

    MarvekStatsService::Settings m_settings;
    std::string m_server;  // host[:port], resolved at the first step
    HeldHttpRequest m_http;
    HttpResponse m_response;
    uint32_t m_schemaID = 0;
    int32_t m_step = 0;
};

// A job that looks something up on the statistics server by name.
class FetchStatsAsync : public AsyncJob
{
public:
    explicit FetchStatsAsync(std::string name)
        : AsyncJob("FetchStatsAsync"), m_lookupName(std::move(name))
    {
    }
    const std::string& GetLookupName() const { return m_lookupName; }

private:
    std::string m_lookupName;
};

// The statistics level lookup: step 0 sends it, step 1 reads "statslevel" and hands a level
// other than 0 to the sink (when the service still lives); the job ends either way.
class FetchStatsLevelAsync : public FetchStatsAsync
{
public:
    FetchStatsLevelAsync(MarvekStatsService::Settings settings, std::string name,
                         std::weak_ptr<MarvekStatsService::LevelSink> sink);

    JobState Process() override;

private:
    MarvekStatsService::Settings m_settings;
    std::weak_ptr<MarvekStatsService::LevelSink> m_sink;
    HeldHttpRequest m_http;
    HttpResponse m_response;
    int32_t m_step = 0;
    std::string m_setting;  // the "stats_server" setting, read once at the first step (never empty)
    bool m_waitingForLogin = false;
    uint32_t m_waitStart = 0;  // network clock, ms
};
}  // namespace Net
