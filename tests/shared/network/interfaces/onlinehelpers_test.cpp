// The online helper operations: the platform id rule, the build checksum, the trace forms of
// ids, and the overlay requests (which our Steam layer only records).

#include "shared/network/internal/interfaces/onlinehelpers.h"

#include <gtest/gtest.h>

#include <string>

#include "kits/steam/steamfriends.h"
#include "kits/steam/steamoffline.h"
#include "kits/steam/steamutils.h"
#include "shared/network/internal/interfaces/matchplayerinfo.h"
#include "shared/network/internal/interfaces/networkmanager.h"
#include "shared/network/internal/interfaces/nomatch.h"
#include "shared/network/internal/interfaces/stringtriple.h"

namespace
{
// Packs a 64-bit platform id: universe from bit 56, type from bit 52, instance from bit 32,
// account in the low 32 bits. Nothing is masked, so a type above 15 or an instance above 0xFFFFF
// would spill into the field above it. Id(1, 1, 1, 42) gives 0x011000010000002A.
constexpr uint64_t Id(uint32_t universe, uint32_t type, uint32_t instance, uint32_t account)
{
    // Each field is widened before its shift, because shifting a 32-bit value by 32 or more is
    // undefined.
    return (uint64_t{universe} << 56) | (uint64_t{type} << 52) | (uint64_t{instance} << 32) |
           account;
}

TEST(OnlineHelpersTest, PlatformIdValidity)
{
    struct Case
    {
        const char* what;
        uint64_t id;
        bool valid;
    };
    // Most rows change one field of an accepted id, so a failing row points at one rule. The
    // instance rule depends on the type: type 1 needs a nonzero instance, type 7 needs zero. The
    // pairs 5/6 and 0/11 probe the ends of the universe and type ranges.
    const Case cases[] = {
        {"zero", 0, false},
        {"all ones", ~uint64_t{0}, false},
        {"individual", Id(1, 1, 1, 42), true},
        {"individual instance 0", Id(1, 1, 0, 42), false},
        {"individual account 0", Id(1, 1, 1, 0), false},
        {"group", Id(1, 7, 0, 42), true},
        {"group with an instance", Id(1, 7, 1, 42), false},
        {"lobby", Id(1, 8, 0x40000, 42), true},
        {"universe 5", Id(5, 1, 1, 42), true},
        {"universe 6", Id(6, 1, 1, 42), false},
        {"type 0", Id(1, 0, 0, 42), false},
        {"type 11", Id(1, 11, 0, 42), false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Net::IsValidPlatformID(c.id), c.valid) << c.what;
    }
}

// The zlib form of CRC-32, bit by bit, chained from `crc`.
uint32_t ReferenceCrc(uint32_t crc, const std::string& bytes)
{
    // Inverting on entry and again on exit is what makes chaining work: the CRC of "ab" equals the
    // CRC of "b" started from the CRC of "a".
    crc = ~crc;
    for (const char c : bytes)
    {
        // Without the cast, a char of 0x80 or above could sign-extend and disturb the upper 24
        // bits.
        crc ^= static_cast<uint8_t>(c);
        for (int bit = 0; bit < 8; ++bit)
        {
            // The subtraction yields a mask of all ones when the low bit is set and zero
            // otherwise, so the polynomial is applied just when a 1 is shifted out.
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
        }
    }
    return ~crc;
}

TEST(OnlineHelpersTest, BuildChecksum)
{
    Net::StringTriple empty;
    empty.appBinaryCRC = 0x12345678;
    empty.isDevMode = true;
    // The binary's CRC is the starting value and not part of the bytes. The 12 zero bytes are the
    // 4-byte lengths of three empty strings, and the last byte is the dev mode flag.
    EXPECT_EQ(Net::ComputeBuildChecksum(empty),
              ReferenceCrc(0x12345678, std::string(12, '\0') + std::string(1, '\1')));

    Net::StringTriple build;
    build.modName = "ashfall";
    build.modVersion = "2.1";
    build.modDllFile = "afl2mod";
    build.dataCRC = 99;  // not part of the checksum
    // The explicit length 4 keeps the zero bytes, which would otherwise end the literal after its
    // first character.
    const std::string bytes = std::string("\7\0\0\0", 4) + "ashfall" + std::string("\3\0\0\0", 4) +
                              "2.1" + std::string("\7\0\0\0", 4) + "afl2mod" + std::string(1, '\0');
    EXPECT_EQ(Net::ComputeBuildChecksum(build), ReferenceCrc(0, bytes));
}

TEST(OnlineHelpersTest, TraceForms)
{
    EXPECT_EQ(Net::IdToText((uint64_t{1} << 32) | 2), u"[1:2]");
    EXPECT_EQ(Net::NamedIdToText((uint64_t{0xAB} << 32) | 0xCD, u"Ana"),
              u"[000000ab:000000cd Ana]");
    Net::MatchPlayerInfo player;
    player.stationID = (uint64_t{1} << 32) | 0x1F;
    player.userID = (uint64_t{3} << 32) | 4;
    player.name = u"Bo";
    EXPECT_EQ(Net::MatchPlayerToText(player), u"[sid 00000001:0000001f, pid 3:4, Bo]");
    // A long name is cut so that the whole text, brackets and ids included, stops at 1024
    // characters.
    player.name = std::u16string(2000, u'x');
    EXPECT_EQ(Net::MatchPlayerToText(player).size(), 1024u);
}

// Counts how often the overlay asks the match for its state.
class CountingMatch : public Net::NoMatch
{
public:
    bool IsConnected() const override
    {
        ++asked;
        return false;
    }
    // Mutable because IsConnected is const.
    mutable int asked = 0;
};

class OneMatchManager : public Net::NetworkManager
{
public:
    Net::MatchInterface* GetMatchInterface() override { return &match; }
    CountingMatch match;
};

class OverlayTest : public ::testing::Test
{
protected:
    // The recorded requests outlive a single test, so they are reset first; the request count of 2
    // expected below depends on it.
    OverlayTest()
    {
        SteamKit::ResetOfflineFriends();
        SteamKit::SetFriendsForTesting(&friends);
        SteamKit::SetUtilsForTesting(&utils);
        Net::NetworkManager::InstallForTests(&manager);
    }
    // The members are destroyed after this body runs, so the global pointers to them are cleared
    // here first.
    ~OverlayTest() override
    {
        Net::NetworkManager::InstallForTests(nullptr);
        SteamKit::SetUtilsForTesting(nullptr);
        SteamKit::SetFriendsForTesting(nullptr);
    }

    SteamKit::OfflineFriends friends;
    SteamKit::OfflineUtils utils;
    OneMatchManager manager;
};

TEST_F(OverlayTest, InviteDialogForTheGivenLobby)
{
    const uint64_t lobby = Id(1, 8, 0x40000, 77);
    Net::OpenInviteOverlay(1, lobby);
    EXPECT_EQ(SteamKit::GetLastOfflineOverlayRequest().dialog, "invite");
    EXPECT_EQ(SteamKit::GetLastOfflineOverlayRequest().steamID, lobby);
    // With a lobby given, the dialog is chosen without consulting the match.
    EXPECT_EQ(manager.match.asked, 0);
}

TEST_F(OverlayTest, GeneralInviteWithoutMatchOrParty)
{
    Net::OpenInviteOverlay(0, Id(1, 8, 0x40000, 77));  // scope 0 ignores the id
    EXPECT_EQ(SteamKit::GetLastOfflineOverlayRequest().dialog, "LobbyInvite");
    // Scope 0 does ask the match, once; its answer of false leads to the general dialog.
    EXPECT_EQ(manager.match.asked, 1);
    Net::OpenUserOverlay(5);
    EXPECT_EQ(SteamKit::GetLastOfflineOverlayRequest().dialog, "steamid");
    EXPECT_EQ(SteamKit::GetOfflineOverlayRequestCount(), 2);
}

TEST_F(OverlayTest, NotificationCorners)
{
    // Codes 1 and 2 share a corner, as do 3 and 6, while 4 and -1 both land at the bottom right.
    const std::pair<int32_t, SteamNotificationPosition> cases[] = {
        {0, SteamNotificationPosition::TopLeft},     {1, SteamNotificationPosition::TopRight},
        {2, SteamNotificationPosition::TopRight},    {3, SteamNotificationPosition::BottomLeft},
        {6, SteamNotificationPosition::BottomLeft},  {4, SteamNotificationPosition::BottomRight},
        {-1, SteamNotificationPosition::BottomRight}};
    for (const auto& [code, corner] : cases)
    {
        Net::SetOverlayNotificationCorner(code);
        EXPECT_EQ(SteamKit::GetOfflineNotificationPosition(), corner) << code;
    }
}

TEST_F(OverlayTest, NoProfileNoPartySlot)
{
    // With no party present, the search gives -1 and the idle check holds trivially.
    EXPECT_EQ(Net::FindLocalUserPartySlot(0x50525459), -1);
    EXPECT_TRUE(Net::AllPartiesIdle());
    EXPECT_FALSE(Net::LeaveAllParties());
    EXPECT_FALSE(Net::IsLocalUserID(0));
}
}  // namespace
