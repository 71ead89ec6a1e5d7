// The version record for the online layer, the rating region, invitation replies and the
// lookups over the match description.
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <system_error>

#include "engine/base/asciicase.h"
#include "engine/base/crc.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/filepath.h"
#include "game/game/src/app/appswitches.h"
#include "game/game/src/app/gameapp.h"
#include "game/game/src/app/gameappdata.h"
#include "kits/steam/steamutils.h"
#include "shared/network/core/invitationevents.h"
#include "shared/network/internal/interfaces/networkmanager.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"

namespace
{
constexpr const char* kBuild = "6123";
// Goes into the record's appBinaryCRC field as a plain number; no checksum of the program is
// taken.
constexpr uint32_t kVersion = 19;
constexpr const char* kEngineLibrary = "Corvane.dll";

// The CRC-32 of a file in the program's folder; 0 when it cannot be read.
uint32_t CalculateFileCrc(const char* fileName)
{
    std::error_code error;
    // The link gives the program's own path, so the result does not depend on the working
    // directory. If it cannot be read, the folder is empty and the name is looked up relative to
    // the working directory.
    std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe", error);
    folder = error ? std::filesystem::path() : folder.parent_path();
    const std::string path = (folder / fileName).string();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
    {
        dbTracef("CalculateFileCrc - error, couldn't open file [%s] for read.", path.c_str());
        return 0;
    }
    CRC state;
    const bool read = CRCAddFile(state, file);
    std::fclose(file);
    // A read that breaks off also gives 0, so a partial checksum is never returned.
    return read ? state.crc : 0;
}

// The checksum of the files matching the patterns, in the sorted order of their paths: each
// path (lower case) and then its bytes.
uint32_t CalculateFilesCrc(std::initializer_list<const char*> patterns)
{
    // One running value passes through all patterns, so their order in the list affects the
    // result. If nothing matches, it stays 0.
    uint32_t crc = 0;
    for (const char* pattern : patterns)
    {
        const fs::FilePath::FileSet files = fs::FilePath::FindFiles(pattern, false);
        for (const std::string& path : files.GetFullPaths())
        {
            const std::string lower = base::ToLowerAscii(path);
            // With the path included, renaming or moving a file changes the checksum even when its
            // bytes do not. Lowering it keeps a mere difference in case from mattering.
            crc = CRC32Update(crc, lower.data(), lower.size());
            fs::ByteStreamProxy stream = fs::FilePath::OpenStream(path, fs::ByteStream::ModeRead);
            char buffer[4096];
            size_t read = 0;
            // A file that cannot be opened skips this loop and contributes its path alone.
            while (stream && (read = stream.Read(buffer, sizeof(buffer))) > 0)
            {
                crc = CRC32Update(crc, buffer, read);
            }
        }
    }
    return crc;
}

// The content checksum of a mode: the data that machines playing a match of that mode must
// agree on.
uint32_t ContentChecksum(int32_t mode)
{
    // The modes are those of VersionModeOf: 0 takes the campaign data and 2 the survival data. Any
    // other value, such as 1, falls through to the last line.
    if (mode == 0)
    {
        return CalculateFilesCrc({"data:campaign\\*.*", "data:simulation\\vesk\\*.*"});
    }
    if (mode == 2)
    {
        return CalculateFilesCrc({"data:simulation\\vesk\\survive\\*.*"});
    }
    return CalculateFilesCrc({"data:maps\\pvp\\_cameras\\*.*"});
}
}  // namespace

// Nothing is cached: each call reads the matching content files and the library from disk again,
// so its cost grows with the size of the data.
Net::StringTriple GameApp::MakeVersionRecord(int32_t mode)
{
    Net::StringTriple record;
    record.modVersion = kBuild;
    record.dataCRC = ContentChecksum(mode);
    record.appBinaryCRC = kVersion;
    record.modDllCRC = CalculateFileCrc(kEngineLibrary);
    record.isDevMode = AppSwitches::Exist("dev");
    return record;
}

void GameApp::SetVersionInfo(int32_t mode)
{
    // Without a network manager there is nobody to tell, and no checksum is computed.
    if (Net::NetworkManager* network = Net::NetworkManager::Get())
    {
        if (Net::AdvertisementInterface* advertisement = network->GetAdvertisementInterface())
        {
            advertisement->SetCompatibilityInfo(MakeVersionRecord(mode));
        }
        // Sent even when there is no advertisement interface to take the version record.
        network->SetTransportParameter(
            static_cast<int32_t>(m_data->contentManager.GetCinematicVolumeOffset()));
    }
}

void GameApp::OnInvitationEvent(const Net::InvitationEvent& event)
{
    // The kind is compared before the event is converted, so any other invitation event gives null
    // and is ignored.
    const Net::ReplyToInvitationEvent* reply =
        event.kindType == Net::ReplyToInvitationEvent::kType
            ? Net::EventAs<Net::ReplyToInvitationEvent>(event)
            : nullptr;
    if (reply == nullptr)
    {
        return;
    }
    // For type 1 the answer is itself the mode. For type 2 it is translated: an answer of 1
    // selects mode 2, and any other answer mode 1. Other invitation types leave the version record
    // alone.
    if (reply->invitationType == 1)
    {
        SetVersionInfo(reply->answer);
    }
    else if (reply->invitationType == 2)
    {
        SetVersionInfo(reply->answer == 1 ? 2 : 1);
    }
}

int32_t GameApp::GetRatingRegionForCountry(const char* country)
{
    // "UK" and "ML" are not country codes: Great Britain is "GB" and the Netherlands "NL".
    static constexpr const char* kRegion1[] = {"AT", "BE", "BG", "CY", "CZ", "DK", "EE", "FI",
                                               "FR", "GR", "HU", "IS", "IE", "IT", "LV", "LT",
                                               "LU", "MT", "NL", "NO", "PL", "PT", "RO", "RU",
                                               "SK", "SI", "ZA", "ES", "SE", "CH", "GB"};
    // A null country becomes an empty code, which equals no entry and so ends as region 0.
    const std::string_view code = country != nullptr ? country : "";
    for (const char* member : kRegion1)
    {
        // Case is ignored, so "fr" and "FR" both give region 1.
        if (base::EqualsNoCase(code, member))
        {
            return 1;
        }
    }
    struct Region
    {
        const char* country;
        int32_t region;
    };
    static constexpr Region kRegions[] = {{"AU", 3}, {"NZ", 4}, {"DE", 2}, {"KR", 5}, {"CN", 6}};
    for (const Region& entry : kRegions)
    {
        if (base::EqualsNoCase(code, entry.country))
        {
            return entry.region;
        }
    }
    // Any country outside both tables, "US" among them, belongs to region 0.
    return 0;
}

int32_t GameApp::GetRatingRegion() const
{
    // Used when Steam is not available; it leads to region 0.
    const char* country = "US";
    if (ISteamUtils* utils = SteamUtils())
    {
        country = utils->GetIPCountry();
    }
    // The switch is looked at last, so it overrides the country from Steam. An empty value is
    // ignored.
    if (const char* test = AppSwitches::Get("testRegion"); test != nullptr && *test != '\0')
    {
        country = test;
    }
    return GetRatingRegionForCountry(country);
}

std::u16string GameApp::GetPlayerNameByAddress(uint64_t stationAddress) const
{
    const GameInfo& info = m_data->gameInfo;
    // Only slots held by a person are searched. The address must belong to one: an unknown address
    // gives -1, which as a size_t lies beyond any slot count, so GetPlayer raises its fatal error.
    // The other lookups below that go through an index work the same way.
    return info.GetPlayer(static_cast<size_t>(info.FindPlayerIndexByAddress(stationAddress))).name;
}

int32_t GameApp::GetPlayerIdByAddress(uint64_t stationAddress) const
{
    const GameInfo& info = m_data->gameInfo;
    return info.GetPlayer(static_cast<size_t>(info.FindPlayerIndexByAddress(stationAddress)))
        .playerId;
}

uint8_t GameApp::GetPlayerRaceById(int32_t playerId) const
{
    const GameInfo& info = m_data->gameInfo;
    // The search by player ID covers slots of any kind, so computer players are found too. A slot
    // that was only reset gives 255.
    return info.GetPlayer(static_cast<size_t>(info.FindPlayerIndexById(playerId))).raceId;
}

int32_t GameApp::GetPlayerKindById(int32_t playerId) const
{
    const GameInfo& info = m_data->gameInfo;
    return info.GetPlayer(static_cast<size_t>(info.FindPlayerIndexById(playerId))).kind;
}

uint64_t GameApp::GetPlayerAddressById(int32_t playerId) const
{
    const GameInfo& info = m_data->gameInfo;
    return info.GetPlayer(static_cast<size_t>(info.FindPlayerIndexById(playerId))).stationAddress;
}

int32_t GameApp::GetPlayerIdByUserId(uint64_t userId) const
{
    const GameInfo& info = m_data->gameInfo;
    return info.GetPlayer(static_cast<size_t>(info.FindPlayerIndexByUserId(userId))).playerId;
}

bool GameApp::WasPlayerRandomBySetupPosition(int32_t setupPosition) const
{
    const GameInfo& info = m_data->gameInfo;
    // The setup position is a stored field and need not equal the slot index, hence the search.
    // The first match decides, and an unknown position counts as not random.
    for (size_t i = 0; i < info.GetPlayerCount(); ++i)
    {
        if (info.GetPlayer(i).setupPosition == setupPosition)
        {
            return info.GetPlayer(i).wasRandom;
        }
    }
    return false;
}
