#pragma once

// The content catalog: settings of the online game shipped in the control file "content.bin"
// of the working folder (a Lua table file read in data mode, at most kMaxControlFileSize
// bytes): rating parameters of automatch, public chat channels, quick-match maps, news feeds,
// reference checksums of the game data, online connection settings, the release-notes flag,
// the cinematic volume offset and the statistics version. Keys that are missing or of another
// type keep their defaults.
//
// The control file is read only after the signed catalog "content.cat" of the same folder
// checks out (docs/formats/contentcatalog.md): every member's length and SHA-256 match and an
// Ed25519 signature over the member list verifies with the public key configured with the
// build; "content.bin" must be a member. The application embeds one manager and loads it at
// start-up. Main thread.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "shared/network/internal/interfaces/automatchtuning.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"

class Velloc;

// The automatch rating parameters of one match type: the network's tuning record.
using RatingParameters = Net::AutomatchTuning;

class ContentManager
{
public:
    static constexpr const char* kControlFile = "content.bin";
    static constexpr const char* kCatalogFile = "content.cat";
    static constexpr uint32_t kDefaultCinematicVolumeOffset = 500;
    static constexpr size_t kMaxControlFileSize = 1u << 20;
    static constexpr size_t kPublicKeySize = 32;
    using PublicKey = std::array<uint8_t, kPublicKeySize>;

    // Content kinds whose list the network services are given.
    static constexpr int32_t kContentKinds[] = {1, 2, 3, 5, 6};

    struct QuickMatchMap
    {
        std::u16string name;
        int32_t modeType = 0;
    };

    // The public key configured with the build.
    static const PublicKey& BuildPublicKey();

    // Start-up: checks the catalog of the working folder with the build's key, then reads
    // its "content.bin". False (traced, every value at its default) when the check fails or
    // the control file is missing or does not load.
    bool LoadContent();
    // The same for the catalog of `directory` and the given key.
    bool LoadContent(const std::string& directory, const PublicKey& publicKey);
    // Reads a control file without the catalog check (tools and tests).
    bool ReadControlFile(const std::string& path);
    bool ReadControlText(std::string_view text);
    bool IsLoaded() const { return m_loaded; }
    // Told the control file's configuration after each successful read, for the tables other
    // parts of the program keep (the rank tables); null: nobody.
    using ConfigurationReader = void (*)(Velloc& config);
    static void SetConfigurationReader(ConfigurationReader reader);

    // Checks the catalog of `directory`; on success `controlText` (when given) holds the
    // verified bytes of "content.bin".
    static bool VerifyContentCatalog(const std::string& directory, const PublicKey& publicKey,
                                     std::string* controlText = nullptr);
    // The catalog check over texts in memory: `readMember` gives a member's bytes by name
    // (false when it cannot be read).
    template <typename ReadMember>
    static bool VerifyCatalogText(std::string_view catalog, const PublicKey& publicKey,
                                  ReadMember&& readMember);

    // Writing a catalog (tools and tests): the catalog text over `members` (name and bytes, in
    // the given order) signed with the Ed25519 private key `privateKey` (its raw 32 bytes);
    // false when signing fails. Names are written as given: the reader refuses any that is
    // not a plain file name.
    using PrivateKey = std::array<uint8_t, 32>;
    static bool SignCatalog(const std::vector<std::pair<std::string, std::string>>& members,
                            const PrivateKey& privateKey, std::string& catalog);
    static bool PublicKeyOf(const PrivateKey& privateKey, PublicKey& publicKey);

    // Automatch type 4 gives the survival-mode parameters, every other type the ranked ones.
    const RatingParameters& GetRatingParameters(int32_t automatchType) const;
    // The automatch type ids the catalog gives a tuning to: the ranked types and the survival
    // type (4), which takes the "SteamBastion" row.
    static constexpr uint32_t kQuickMatchTypes[] = {1, 2, 3, 4, 5, 6};
    // Hands the tuning of every automatch type to the quick match (no fixed rating).
    void ApplyQuickMatchTuning(Net::QuickMatchInterface& quickMatch) const;
    // The quick-match maps of one automatch type as a search's map list (preference neutral),
    // appended to `out` in catalog order.
    void GetQuickMatchMapList(uint32_t matchTypeID, std::vector<Net::QuickMatchMap>& out) const;
    // The URL of the last feed of `language` (no case); false and empty when none.
    bool GetNewsFeedURL(std::string_view language, std::u16string& url) const;
    // Hands the feed of `language` to the news interface as its feed address (empty when the
    // catalog has none: no news is fetched).
    void ApplyNewsFeed(Net::NewsInterface& news, std::string_view language) const;

    uint32_t GetCinematicVolumeOffset() const { return m_cinematicVolumeOffset; }
    uint32_t GetDataCRC() const { return m_dataCRC; }
    uint32_t GetBastionDataCRC() const { return m_bastionDataCRC; }
    uint32_t GetMultiplayerDataCRC() const { return m_multiplayerDataCRC; }
    bool IsOnlineEnabled() const { return m_onlineEnabled; }
    uint32_t GetReconnectAttempts() const { return m_reconnectAttempts; }
    float GetUsersDisconnected() const { return m_usersDisconnected; }
    uint32_t GetTimeOut() const { return m_timeOut; }
    uint32_t GetPollPeriod() const { return m_pollPeriod; }
    bool GetReleaseNotesCharsetEncoding() const { return m_releaseNotesCharsetEncoding; }
    uint32_t GetPVPStatTargetVersion() const { return m_pvpStatTargetVersion; }
    uint32_t GetPVPRestBonusStartDate() const { return m_pvpRestBonusStartDate; }
    const std::vector<std::u16string>& GetPublicChatChannels() const
    {
        return m_publicChatChannels;
    }
    const std::vector<QuickMatchMap>& GetQuickMatchMaps() const { return m_quickMatchMaps; }
    const std::vector<std::pair<std::string, std::u16string>>& GetNewsFeeds() const
    {
        return m_newsFeeds;
    }

    // "%d-%d-%d %d:%d:%d %d" (year, month, day, hour, minute, second, daylight-saving flag)
    // as local time in seconds since 1970; false for text that does not parse, a field out
    // of range or a moment outside 32 bits.
    static bool ParseRestBonusDate(const std::string& text, uint32_t& out);

private:
    // The check of one catalog text against its members; `readMember` as above.
    static bool CheckCatalog(std::string_view catalog, const PublicKey& publicKey,
                             const void* context,
                             bool (*readMember)(const void*, const std::string&, std::string&));

    void ResetToDefaults();

    bool m_loaded = false;
    std::vector<std::u16string> m_publicChatChannels;
    std::vector<std::pair<std::string, std::u16string>> m_newsFeeds;
    std::vector<QuickMatchMap> m_quickMatchMaps;
    RatingParameters m_pvpRating;
    RatingParameters m_bastionRating;
    float m_usersDisconnected = 0.5f;
    uint32_t m_reconnectAttempts = 3;
    uint32_t m_timeOut = 1800;
    uint32_t m_pollPeriod = 30;
    bool m_onlineEnabled = false;
    bool m_releaseNotesCharsetEncoding = false;
    uint32_t m_dataCRC = 0;
    uint32_t m_bastionDataCRC = 0;
    uint32_t m_multiplayerDataCRC = 0;
    uint32_t m_pvpStatTargetVersion = 0;
    uint32_t m_pvpRestBonusStartDate = 0;
    uint32_t m_cinematicVolumeOffset = kDefaultCinematicVolumeOffset;
};

template <typename ReadMember>
bool ContentManager::VerifyCatalogText(std::string_view catalog, const PublicKey& publicKey,
                                       ReadMember&& readMember)
{
    return CheckCatalog(catalog, publicKey, &readMember,
                        [](const void* context, const std::string& name, std::string& out)
                        {
                            using Reader = std::remove_reference_t<ReadMember>;
                            return (*static_cast<const Reader*>(context))(name, out);
                        });
}
