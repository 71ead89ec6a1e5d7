#pragma once

// The statistics service of the Steam service set: it posts match statistics reports to the
// statistics server over HTTP, registering the report's schema first when the server does not
// know it, and at start asks the server for the statistics level. The server answers in header
// fields ("schema-id", "completed", "statslevel", "Failure-Code").
//
// The server's host comes from the configuration file kConfigFile (table "StatsServer", key
// "stats_server", read as data whenever a request starts): kServiceHost, which is also the
// default when the file, the table or the key is missing, means the HTTP side the online
// service announced at login; any other value is host[:port] over plain http. Every request of
// the service goes to that host; without one (no online service) its job fails.
//
// The HTTP requests run in the job driver given at construction; the report jobs in whatever
// driver their owner adds them to. Main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "shared/network/core/serviceinterface.h"
#include "shared/network/steam/servicehttphost.h"

namespace Net
{
class AsyncJobDriver;

class MarvekStatsService : public StatsService
{
public:
    static constexpr const char* kConfigFile = "data:config\\onlineconfig\\stats.lua";
    static constexpr const char* kServiceHost = Net::kServiceHost;
    using LevelSink = std::function<void(uint32_t)>;

    // Where the service's requests go and what they need: the driver of the HTTP requests and
    // the configuration file.
    struct Settings
    {
        AsyncJobDriver* httpDriver = nullptr;  // not owned
        std::string configFile = kConfigFile;
    };

    // Starts the statistics level lookup for `productName` in the HTTP driver; a level other
    // than 0 that the server answers goes to `setStatsLevel` (never after the service is gone).
    // Lets HTTP requests run again if a service before this one switched their callbacks off.
    MarvekStatsService(Settings settings, const std::string& productName, LevelSink setStatsLevel);
    // Switches the HTTP requests' callbacks off.
    ~MarvekStatsService() override;
    MarvekStatsService(const MarvekStatsService&) = delete;
    MarvekStatsService& operator=(const MarvekStatsService&) = delete;

    // A MarvekPostStatsAsync over copies of the bytes; null when the pool has no room.
    OwnedJob Create_PostStatsAsync(const uint8_t* schema, uint32_t schemaLength,
                                   const uint8_t* record, uint32_t recordLength,
                                   const std::string& name, uint32_t version,
                                   uint32_t crc) override;

    // The "stats_server" value of the configuration file, kServiceHost when missing.
    static std::string ReadServerSetting(const std::string& configFile);
    // The host[:port] a setting names: the online service's announced HTTP side for
    // kServiceHost; false (traced) when there is none or the value is not a host[:port].
    static bool ResolveServer(const std::string& setting, std::string& hostPort);

private:
    Settings m_settings;
    // Shared with the level job, which calls it only while the service lives.
    std::shared_ptr<LevelSink> m_levelSink;
};
}  // namespace Net
