#include "shared/network/steam/marvekstatsservice.h"

#include <span>

#include "engine/debug/trace.h"
#include "engine/filesystem/filepath.h"
#include "engine/velloc/velloc.h"
#include "engine/velloc/vellocsave.h"
#include "kits/steam/online/onlineservice.h"
#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/core/httprequestasync.h"
#include "shared/network/steam/marvekstatsjobs.h"

namespace Net
{
namespace
{
constexpr size_t kMaxHostLength = 253;

bool IsHostCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-';
}

// A host name or IPv4 address, then an optional ":port" (1 to 65535); nothing that could
// change what the URL names (no path, user, query or blank).
bool IsHostPort(const std::string& text)
{
    const size_t colon = text.find(':');
    const std::string host = text.substr(0, colon);
    if (host.empty() || host.size() > kMaxHostLength)
    {
        return false;
    }
    for (const char c : host)
    {
        if (!IsHostCharacter(c))
        {
            return false;
        }
    }
    if (colon == std::string::npos)
    {
        return true;
    }
    const std::string port = text.substr(colon + 1);
    if (port.empty() || port.size() > 5)
    {
        return false;
    }
    uint32_t value = 0;
    for (const char c : port)
    {
        if (c < '0' || c > '9')
        {
            return false;
        }
        value = value * 10 + uint32_t(c - '0');
    }
    return value >= 1 && value <= 65535;
}
}  // namespace

MarvekStatsService::MarvekStatsService(Settings settings, const std::string& productName,
                                       LevelSink setStatsLevel)
    : m_settings(std::move(settings)),
      m_levelSink(std::make_shared<LevelSink>(std::move(setStatsLevel)))
{
    HttpRequestAsync::SetCallbacksOff(false);
    if (m_settings.httpDriver == nullptr)
    {
        dbTracef("MarvekStatsService - no job driver: the statistics level is not looked up");
        return;
    }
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
    if (fs::FilePath::GetFileType(configFile) != fs::FileTypeFile ||
        !VellocSave::LoadLua(state, configFile.c_str(), VellocSave::Mode::Data) ||
        !state.PushTable("StatsServer"))
    {
        return kServiceHost;
    }
    const bool found = state.GetString("stats_server", value) && !value.empty();
    state.PopTable();
    return found ? value : std::string(kServiceHost);
}

bool MarvekStatsService::ResolveServer(const std::string& setting, std::string& hostPort)
{
    if (setting == kServiceHost)
    {
        std::string host;
        uint16_t port = 0;
        if (!SteamKit::Online::GetServiceHttpEndpoint(host, port) || host.empty() || port == 0)
        {
            dbTracef("MarvekStatsService - the online service announced no statistics server");
            return false;
        }
        hostPort = host + ":" + std::to_string(port);
        return true;
    }
    if (!IsHostPort(setting))
    {
        dbTracef("MarvekStatsService - \"stats_server\" is not a host[:port]");
        return false;
    }
    hostPort = setting;
    return true;
}
}  // namespace Net
