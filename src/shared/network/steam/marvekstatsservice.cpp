/*
 * Ties the statistics jobs to their configuration and to the lifetime of the service. Construction
 * queues the level lookup, and each report becomes a job that the caller receives and has to add
 * to a driver. The static helpers turn the configuration file into a host when a job starts, so a
 * changed file affects later jobs without rebuilding the service.
 */
#include "shared/network/steam/marvekstatsservice.h"

#include <span>

#include "engine/debug/trace.h"
#include "engine/filesystem/filepath.h"
#include "engine/velloc/velloc.h"
#include "engine/velloc/vellocsave.h"
#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/core/httprequestasync.h"
#include "shared/network/steam/marvekstatsjobs.h"
#include "shared/network/steam/servicehttphost.h"

namespace Net
{
MarvekStatsService::MarvekStatsService(Settings settings, const std::string& productName,
                                       LevelSink setStatsLevel)
    : m_settings(std::move(settings)),
      m_levelSink(std::make_shared<LevelSink>(std::move(setStatsLevel)))
{
    // This switch is static and outlives the instance. A replacement service should be built after
    // the old one is destroyed, or the old destructor turns the callbacks off again.
    HttpRequestAsync::SetCallbacksOff(false);
    if (m_settings.httpDriver == nullptr)
    {
        dbTracef("MarvekStatsService - no job driver: the statistics level is not looked up");
        return;
    }
    // The job takes m_levelSink as a weak pointer, so destroying the service releases the sink and
    // a late answer is dropped.
    auto* job = new FetchStatsLevelAsync(m_settings, productName, m_levelSink);
    if (job == nullptr)
    {
        dbTracef("MarvekStatsService - no room for the statistics level lookup");
        return;
    }
    m_settings.httpDriver->AddJob(job);
}

MarvekStatsService::~MarvekStatsService()
{
    HttpRequestAsync::SetCallbacksOff(true);
}

OwnedJob MarvekStatsService::Create_PostStatsAsync(const uint8_t* schema, uint32_t schemaLength,
                                                   const uint8_t* record, uint32_t recordLength,
                                                   const std::string& name, uint32_t version,
                                                   uint32_t crc)
{
    // A null pointer with length 0 is accepted as an empty block; only null with a nonzero length
    // is refused.
    if ((schema == nullptr && schemaLength > 0) || (record == nullptr && recordLength > 0))
    {
        return nullptr;
    }
    return OwnedJob(new MarvekPostStatsAsync(
        m_settings, PostStatsAsync::BytesOf(schema, schemaLength),
        PostStatsAsync::BytesOf(record, recordLength), name, version, crc));
}

std::string MarvekStatsService::ReadServerSetting(const std::string& configFile)
{
    Velloc state("stats");
    std::string value;
    // The order matters: the table is pushed last, so these early returns have nothing to pop.
    if (fs::FilePath::GetFileType(configFile) != fs::FileTypeFile ||
        !VellocSave::LoadLua(state, configFile.c_str(), VellocSave::Mode::Data) ||
        !state.PushTable("StatsServer"))
    {
        return kServiceHost;
    }
    // An empty value counts as missing. The level lookup relies on this, since it takes an empty
    // m_setting to mean "not read yet".
    const bool found = state.GetString("stats_server", value) && !value.empty();
    state.PopTable();
    return found ? value : std::string(kServiceHost);
}

bool MarvekStatsService::ResolveServer(const std::string& setting, std::string& hostPort)
{
    // The two failures differ only in their trace; callers see false for both.
    switch (ResolveServiceHost(setting, hostPort))
    {
        case ServiceHostResolution::Resolved:
            return true;
        case ServiceHostResolution::NotAnnounced:
            dbTracef("MarvekStatsService - the online service announced no statistics server");
            return false;
        case ServiceHostResolution::Malformed:
            break;
    }
    dbTracef("MarvekStatsService - \"stats_server\" is not a host[:port]");
    return false;
}
}  // namespace Net
