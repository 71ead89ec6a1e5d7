// The team-colour manager's badges: custom badges of the badge folder, the paths their copies
// take on the other machines, and the exchange of a custom badge between two managers over a
// small message network, with the message's reader and writer.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <deque>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/crc.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/filesystem/filepath.h"
#include "engine/prismel/pngfile.h"
#include "game/gamemod/mod/custombadgemessage.h"
#include "game/gamemod/mod/teamcolourmanager.h"
#include "game/gamemod/simulation/animator/modactor.h"
#include "support/tempfolder.h"
#include "support/tracecapture.h"

namespace
{
using Services = TeamColourManager::BadgeServices;

constexpr uint64_t kHostID = 1001;
constexpr uint64_t kJoinerID = 76561198000000002ull;
constexpr uint64_t kHostStation = 11;
constexpr uint64_t kJoinerStation = 12;
constexpr uint64_t kMatchID = 0x1122334455667788ull;

std::string Bytes(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// A PNG picture of the size, padded with a private chunk to `fileBytes` bytes when given.
std::vector<uint8_t> MakePng(int32_t width, int32_t height, size_t fileBytes = 0)
{
    const std::vector<uint32_t> pixels(static_cast<size_t>(width * height), 0xFF3366CCu);
    std::vector<uint8_t> png = pm::EncodePNG(pixels.data(), width, height);
    if (fileBytes == 0 || png.size() + 12 > fileBytes)
    {
        return png;
    }
    const size_t padding = fileBytes - png.size() - 12;
    std::vector<uint8_t> chunk = {static_cast<uint8_t>(padding >> 24),
                                  static_cast<uint8_t>(padding >> 16),
                                  static_cast<uint8_t>(padding >> 8),
                                  static_cast<uint8_t>(padding),
                                  'p',
                                  'a',
                                  'D',
                                  'x'};
    chunk.resize(chunk.size() + padding, 0x5A);
    const uint32_t crc = CRC32Update(0, chunk.data() + 4, chunk.size() - 4);
    for (const int shift : {24, 16, 8, 0})
    {
        chunk.push_back(static_cast<uint8_t>(crc >> shift));
    }
    png.insert(png.end() - 12, chunk.begin(), chunk.end());  // before IEND
    return png;
}

std::string Lower(std::string text)
{
    for (char& c : text)
    {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

uint32_t Crc(const std::vector<uint8_t>& bytes)
{
    return CRC32Update(0, bytes.data(), bytes.size());
}

// A slot's published record as the fake services read it: "<badge path>|<crc>".
std::vector<uint8_t> SlotRecord(const std::string& path, uint32_t crc)
{
    const std::string text = path + "|" + std::to_string(crc);
    return std::vector<uint8_t>(text.begin(), text.end());
}

struct Network;

class FakeServices final : public Services
{
public:
    FakeServices(Network& network, uint64_t userID, uint64_t station, bool host)
        : m_network(network), m_userID(userID), m_station(station), m_host(host)
    {
    }
    bool GetMatchInfo(MatchState& out) const override;
    bool GetLocalPlayerID(uint64_t& out) const override
    {
        out = m_userID;
        return true;
    }
    bool IsMatchHost() const override { return m_host; }
    bool GetStationOfUser(uint64_t userID, uint64_t& stationID) const override;
    bool SendToStation(uint64_t stationID, const std::vector<uint8_t>& payload) override;
    bool AllowCustomBadges() const override { return allow; }
    bool ParseColourRecord(const std::vector<uint8_t>& metaData, ArmyColours& out) const override
    {
        const std::string text = Bytes(metaData);
        const size_t bar = text.rfind('|');
        if (bar == std::string::npos)
        {
            return false;
        }
        out.badgeName = text.substr(0, bar);
        out.value = static_cast<int32_t>(std::stoul(text.substr(bar + 1)));
        return true;
    }
    bool ReadPictureSize(const uint8_t* bytes, size_t size, int32_t& width,
                         int32_t& height) const override
    {
        const std::optional<pm::PNGImage> image = pm::ReadPNG(bytes, size);
        if (!image)
        {
            return false;
        }
        width = image->width;
        height = image->height;
        return true;
    }
    std::vector<uint8_t> GetRaceIDs() const override { return {0, 1}; }

    bool allow = true;
    // Payloads sent, by type, for the checks.
    std::vector<CustomBadgeMessage> sent;

private:
    Network& m_network;
    uint64_t m_userID;
    uint64_t m_station;
    bool m_host;
};

// Two machines' managers, the match they share and the messages in flight.
struct Network
{
    Services::MatchState match;
    std::map<uint64_t, uint64_t> stations = {{kHostID, kHostStation}, {kJoinerID, kJoinerStation}};
    struct InFlight
    {
        uint64_t from;
        uint64_t to;
        std::vector<uint8_t> payload;
    };
    std::deque<InFlight> inFlight;
    std::map<uint64_t, TeamColourManager*> managers;

    // Hands every message to its station's manager, those sent meanwhile too.
    void Deliver()
    {
        while (!inFlight.empty())
        {
            const InFlight message = inFlight.front();
            inFlight.pop_front();
            if (const auto found = managers.find(message.to); found != managers.end())
            {
                found->second->OnMessageEvent(message.from, message.payload);
            }
        }
    }
};

bool FakeServices::GetMatchInfo(MatchState& out) const
{
    out = m_network.match;
    return true;
}

bool FakeServices::GetStationOfUser(uint64_t userID, uint64_t& stationID) const
{
    const auto found = m_network.stations.find(userID);
    if (found == m_network.stations.end())
    {
        return false;
    }
    stationID = found->second;
    return true;
}

bool FakeServices::SendToStation(uint64_t stationID, const std::vector<uint8_t>& payload)
{
    CustomBadgeMessage message;
    EXPECT_TRUE(message.Read(payload));
    sent.push_back(message);
    m_network.inFlight.push_back({m_station, stationID, payload});
    return true;
}

// The badge folder "badges:" over a temporary folder, the joiner's badge "eagle.png" in it,
// and the host's and the joiner's managers in a match of three slots: the host, the joiner,
// and a computer player of the host.
class BadgeExchangeTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fs::FilePath::AddAlias("badges", "test", m_folder.Path(), 100));
        m_eagle = MakePng(32, 32);
        WriteBadge("eagle.png", m_eagle);
        for (TeamColourManager* manager : {&m_host, &m_joiner})
        {
            manager->SetBadgeServices(manager == &m_host ? &m_hostServices : &m_joinerServices);
            manager->LoadCustomBadges();
        }
        m_network.managers = {{kHostStation, &m_host}, {kJoinerStation, &m_joiner}};
        m_network.match.matchID = kMatchID;
        m_network.match.hostUserID = kHostID;
        m_network.match.matchType = 1;
        m_network.match.slots = {
            {0, kHostID, u"host", SlotRecord("data:art\\badges\\units\\nobadge", 0)},
            {0, kJoinerID, u"joiner", SlotRecord("badges:eagle.png", Crc(m_eagle))},
            {2, 0, u"computer", SlotRecord("data:art\\badges\\units\\nobadge", 0)},
        };
    }
    void TearDown() override { fs::FilePath::RemoveAlias("badges", "test"); }

    void WriteBadge(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        m_folder.Write(name, Bytes(bytes));
    }
    // Where the host keeps the joiner's copy.
    std::string CopyOnDisk(const std::string& name = "eagle.png") const
    {
        return m_folder.File(std::to_string(kJoinerID) + "/" + name);
    }
    size_t Requests(const FakeServices& services) const
    {
        size_t count = 0;
        for (const CustomBadgeMessage& message : services.sent)
        {
            count += message.type == CustomBadgeMessage::kTypeRequest ? 1 : 0;
        }
        return count;
    }

    testsupport::TempFolder m_folder;
    Network m_network;
    FakeServices m_hostServices{m_network, kHostID, kHostStation, true};
    FakeServices m_joinerServices{m_network, kJoinerID, kJoinerStation, false};
    TeamColourManager m_host;
    TeamColourManager m_joiner;
    std::vector<uint8_t> m_eagle;
};

// Files of the badge folder: PNG pictures of at most 128 x 128 pixels and 57344 bytes are
// custom badges, with the CRC of the whole file; anything else is refused with its trace.
TEST(CustomBadgeFolderTest, OnlySmallPngPicturesAreCustomBadges)
{
    testsupport::TempFolder folder;
    ASSERT_TRUE(fs::FilePath::AddAlias("badges", "test", folder.Path(), 100));
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* refusal;  // null: accepted
    };
    const std::vector<Case> cases = {
        {"atlimit.png", MakePng(128, 128, 57344), nullptr},
        {"Small.PNG", MakePng(16, 8), nullptr},
        {"overlimit.png", MakePng(128, 128, 57345), "is too big[57345]. max[57344]"},
        {"wide.png", MakePng(129, 128), "failed to load texture[badges:wide.png]"},
        {"tall.png", MakePng(64, 129), "failed to load texture[badges:tall.png]"},
        {"notapicture.png", std::vector<uint8_t>(100, 7),
         "failed to load texture[badges:notapicture.png]"},
        {"eagle.dds", MakePng(16, 16), "failed to load texture[badges:eagle.dds]"},
        {"empty.png", {}, "failed to load texture[badges:empty.png]"},
    };
    for (const Case& entry : cases)
    {
        folder.Write(entry.name, Bytes(entry.bytes));
    }
    ASSERT_EQ(cases[0].bytes.size(), 57344u);
    ASSERT_EQ(cases[2].bytes.size(), 57345u);
    Network network;
    FakeServices services(network, kHostID, kHostStation, true);
    TeamColourManager manager;
    manager.LoadConfiguration("none.lua", "none.lua", nullptr);
    manager.SetBadgeServices(&services);
    testsupport::TraceCapture traces("Badge::LoadCustom -- ");
    EXPECT_EQ(manager.LoadCustomBadges(), 2u);
    EXPECT_EQ(manager.GetMaxBadgesPerRace(), 2);
    for (const Case& entry : cases)
    {
        const std::string path = std::string("badges:") + entry.name;
        const Badge badge = manager.GetBadge(path);
        if (entry.refusal == nullptr)
        {
            EXPECT_EQ(badge.path, Lower(path)) << entry.name;
            EXPECT_EQ(badge.crc, Crc(entry.bytes)) << entry.name;
            EXPECT_EQ(badge.name, std::u16string(entry.name, entry.name + strlen(entry.name)));
            EXPECT_TRUE(badge.IsUsableByRace(0) && badge.IsUsableByRace(1));
            EXPECT_FALSE(badge.IsUsableByRace(2));
        }
        else
        {
            EXPECT_EQ(badge.path, "data:art\\badges\\units\\nobadge") << entry.name;
            EXPECT_EQ(traces.Count(entry.refusal), 1u) << entry.name;
        }
    }
    EXPECT_EQ(traces.Count(), 6u);
    // Listing again replaces the list.
    EXPECT_EQ(manager.LoadCustomBadges(), 2u);
    EXPECT_EQ(manager.GetCustomBadges().size(), 2u);
    EXPECT_EQ(manager.GetMaxBadgesPerRace(), 2);
    fs::FilePath::RemoveAlias("badges", "test");
}

// The copy of an owner's badge always lies in the owner's folder of the badge folder under
// the owner's file name; a published path that would put it anywhere else is refused.
TEST(CustomBadgeFolderTest, RemotePathsLieInTheOwnersFolder)
{
    struct Case
    {
        std::string ownerPath;
        uint64_t owner;
        const char* expected;  // null: refused, traced
    };
    const std::vector<Case> cases = {
        {"badges:eagle.png", kJoinerID, "badges:76561198000000002/eagle.png"},
        {"badges:hawk.png", kJoinerID, "badges:76561198000000002/hawk.png"},  // beside it
        {"BADGES:Sub\\Eagle.PNG", 7, "badges:7/eagle.png"},  // the folder is the owner's
        {"badges:..\\..\\eagle.png", 7, "badges:7/eagle.png"},
        {"badges:eagle.png", ~uint64_t{0}, "badges:-1/eagle.png"},  // signed decimal
        {"badges:" + std::string(250, 'a') + ".png", 7, nullptr},   // the copy's path too long
        {"badges:" + std::string(252, 'a') + ".png", 7, nullptr},   // a 256-byte name
        {"data:art\\badges\\eagle.png", 7, nullptr},
        {"c:\\windows\\eagle.png", 7, nullptr},
        {"/etc/eagle.png", 7, nullptr},
        {"badges:eagle.dds", 7, nullptr},
        {"badges:eagle.png.exe", 7, nullptr},
        {"badges:.png", 7, nullptr},
        {"badges:ea\x01gle.png", 7, nullptr},
        {"badges:sub\\", 7, nullptr},
        {"", 7, nullptr},
    };
    for (const Case& entry : cases)
    {
        testsupport::TraceCapture traces("TeamColourManager -- refused the custom badge path");
        std::string out = "unchanged";
        const bool made = TeamColourManager::MakeRemoteBadgePath(entry.ownerPath, entry.owner, out);
        if (entry.expected != nullptr)
        {
            EXPECT_TRUE(made) << entry.ownerPath;
            EXPECT_EQ(out, entry.expected);
            EXPECT_EQ(traces.Count(), 0u);
        }
        else
        {
            EXPECT_FALSE(made) << entry.ownerPath;
            EXPECT_EQ(out, "unchanged");
            EXPECT_EQ(traces.Count(), 1u) << entry.ownerPath;
        }
    }
    // A 204-character name still fits.
    std::string out;
    EXPECT_TRUE(
        TeamColourManager::MakeRemoteBadgePath("badges:" + std::string(200, 'b') + ".png", 7, out));
}

// The joiner's badge reaches the host: the host asks the owner's station once, the owner
// answers with the file, and the copy lies in the owner's folder with the published CRC.
// Later requests find it there and ask nothing.
TEST_F(BadgeExchangeTest, TheJoinersBadgeArrivesOnceInTheOwnersFolder)
{
    testsupport::TraceCapture traces("TeamColourManager");
    m_host.RequestPlayerBadges();
    ASSERT_EQ(m_hostServices.sent.size(), 1u);  // the local and the computer slot ask nothing
    const CustomBadgeMessage& request = m_hostServices.sent[0];
    EXPECT_EQ(request.type, CustomBadgeMessage::kTypeRequest);
    EXPECT_EQ(request.matchID, kMatchID);
    EXPECT_EQ(request.ownerID, kJoinerID);
    EXPECT_EQ(request.path, "badges:eagle.png");
    EXPECT_EQ(m_network.inFlight.front().to, kJoinerStation);
    const std::string copy = "badges:76561198000000002/eagle.png";
    EXPECT_TRUE(m_host.IsBadgePending(copy));

    // Asking again while the request is out sends nothing new.
    m_host.RequestPlayerBadges();
    EXPECT_EQ(m_hostServices.sent.size(), 1u);

    // The joiner's scheme in the match uses the copy; until it arrives units show no badge.
    ArmyColours published;
    published.badgeName = "badges:eagle.png";
    published.value = static_cast<int32_t>(Crc(m_eagle));
    m_host.OnSimStart({{Player::Base_PlayerID + 1, 1, &published, 3, kJoinerID}}, nullptr, 0x100);
    const Chapter scheme = m_host.GetPlayerChapter(Player::Base_PlayerID + 1, 1);
    EXPECT_EQ(scheme.badgePath, copy);
    Entity entity(42, nullptr);
    ModActor actor(nullptr, entity);
    m_host.ApplyChapterToActor(actor, scheme);
    ASSERT_NE(actor.FindKeyVariable("badge"), nullptr);
    EXPECT_EQ(*actor.FindKeyVariable("badge"), "data:art\\badges\\units\\nobadge");

    m_network.Deliver();
    ASSERT_EQ(m_joinerServices.sent.size(), 1u);
    EXPECT_EQ(m_joinerServices.sent[0].type, CustomBadgeMessage::kTypeBadge);
    EXPECT_EQ(m_joinerServices.sent[0].data, m_eagle);
    EXPECT_EQ(testsupport::ReadFile(CopyOnDisk()), Bytes(m_eagle));
    EXPECT_FALSE(m_host.IsBadgePending(copy));
    EXPECT_EQ(m_host.GetPendingBadgeCount(), 0u);
    m_host.ApplyChapterToActor(actor, scheme);
    EXPECT_EQ(*actor.FindKeyVariable("badge"), copy);
    EXPECT_EQ(traces.Count("SendBadgeRequest : ownerID[76561198000000002], "
                           "badgePath[badges:eagle.png]"),
              1u);
    EXPECT_EQ(traces.Count("SendCustomBadge : matchID[1234605616436508552], "
                           "owerID[76561198000000002], path[badges:eagle.png]"),
              1u);
    // No temporary file is left beside the copy.
    size_t files = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(m_folder.File(std::to_string(kJoinerID))))
    {
        static_cast<void>(entry);
        ++files;
    }
    EXPECT_EQ(files, 1u);

    m_host.RequestPlayerBadges();
    EXPECT_EQ(m_hostServices.sent.size(), 1u);
    EXPECT_EQ(traces.Count("already have remoteBadge for user[joiner], path[" + copy + "]"), 1u);
    m_host.SimShutdown();
}

// Which slots ask whom: an empty computer slot asks the host for its badge, the local user's
// slot and slots without a custom badge of the badge folder never ask; a slot that changed
// its badge drops the old pending badge.
TEST_F(BadgeExchangeTest, SlotsAskTheirOwners)
{
    struct Case
    {
        const char* name;
        Services::Slot slot;
        uint64_t expectedOwner;  // 0: no request
        const char* expectedPath;
    };
    const uint32_t crc = Crc(m_eagle);
    const std::vector<Case> cases = {
        {"computer slot of the host",
         {2, 0, u"cpu", SlotRecord("badges:hawk.png", 5)},
         kHostID,
         "badges:hawk.png"},
        {"joiner's own slot",
         {0, kJoinerID, u"me", SlotRecord("badges:eagle.png", crc)},
         0,
         nullptr},
        {"host's player slot",
         {0, kHostID, u"host", SlotRecord("badges:lion.png", 9)},
         kHostID,
         "badges:lion.png"},
        {"status 3",
         {3, kHostID, u"x", SlotRecord("badges:lion.png", 9)},
         kHostID,
         "badges:lion.png"},
        {"observer slot", {5, kHostID, u"x", SlotRecord("badges:lion.png", 9)}, 0, nullptr},
        {"closed slot", {1, kHostID, u"x", SlotRecord("badges:lion.png", 9)}, 0, nullptr},
        {"open player slot", {0, 0, u"", SlotRecord("badges:lion.png", 9)}, 0, nullptr},
        {"default badge",
         {0, kHostID, u"host", SlotRecord("data:art\\badges\\units\\x", 0)},
         0,
         nullptr},
        {"no metadata", {0, kHostID, u"host", {}}, 0, nullptr},
        {"unreadable metadata", {0, kHostID, u"host", {'x'}}, 0, nullptr},
        {"unsafe path", {0, kHostID, u"host", SlotRecord("badges:lion.dds", 9)}, 0, nullptr},
    };
    for (const Case& entry : cases)
    {
        m_joinerServices.sent.clear();
        m_joiner.ClearPendingBadges();
        m_network.match.slots = {entry.slot};
        m_joiner.RequestPlayerBadges();
        if (entry.expectedOwner == 0)
        {
            EXPECT_TRUE(m_joinerServices.sent.empty()) << entry.name;
            EXPECT_EQ(m_joiner.GetPendingBadgeCount(), 0u) << entry.name;
            continue;
        }
        ASSERT_EQ(m_joinerServices.sent.size(), 1u) << entry.name;
        EXPECT_EQ(m_joinerServices.sent[0].ownerID, entry.expectedOwner) << entry.name;
        EXPECT_EQ(m_joinerServices.sent[0].path, entry.expectedPath) << entry.name;
        EXPECT_EQ(m_network.inFlight.back().to, kHostStation) << entry.name;
    }

    // The slot changes its badge: the new one is asked for, the old one is no longer pending.
    m_joiner.ClearPendingBadges();
    m_network.match.slots = {{0, kHostID, u"host", SlotRecord("badges:lion.png", 9)}};
    m_joiner.RequestPlayerBadges();
    EXPECT_TRUE(m_joiner.IsBadgePending("badges:1001/lion.png"));
    m_network.match.slots = {{0, kHostID, u"host", SlotRecord("badges:bear.png", 9)}};
    m_joiner.RequestPlayerBadges();
    EXPECT_FALSE(m_joiner.IsBadgePending("badges:1001/lion.png"));
    EXPECT_TRUE(m_joiner.IsBadgePending("badges:1001/bear.png"));
    EXPECT_EQ(m_joiner.GetPendingBadgeCount(), 1u);
    m_joiner.SimShutdown();  // the pending list lives for one match
    EXPECT_EQ(m_joiner.GetPendingBadgeCount(), 0u);
}

// What the receiver refuses: a CRC other than the published one, bytes that are no PNG
// picture of the limits, a badge nobody asked for, another match, the option off. Nothing is
// written, each refusal traced; the owner refuses requests that are not for his badges.
TEST_F(BadgeExchangeTest, RefusedBadgesAreNotWritten)
{
    const std::vector<uint8_t> big = MakePng(129, 16);
    const std::vector<uint8_t> notPng(64, 0x42);
    WriteBadge("big.png", big);        // not a custom badge of the joiner: refused at load
    WriteBadge("notpng.png", notPng);  // neither
    struct Case
    {
        const char* name;
        CustomBadgeMessage message;
        uint32_t publishedCrc;
        bool allow;
        const char* trace;
    };
    const auto badge = [](const char* path, std::vector<uint8_t> data, uint64_t match = kMatchID)
    {
        CustomBadgeMessage message;
        message.type = CustomBadgeMessage::kTypeBadge;
        message.matchID = match;
        message.ownerID = kJoinerID;
        message.path = path;
        message.data = std::move(data);
        return message;
    };
    const std::vector<Case> cases = {
        {"wrong crc", badge("badges:eagle.png", m_eagle), Crc(m_eagle) + 1, true,
         "ignored. crc is different."},
        {"too wide", badge("badges:eagle.png", big), Crc(big), true, "is no PNG picture"},
        {"not png", badge("badges:eagle.png", notPng), Crc(notPng), true, "is no PNG picture"},
        {"not pending", badge("badges:other.png", m_eagle), Crc(m_eagle), true,
         "It's not one of pending custom badges."},
        {"unsafe path", badge("badges:eagle.dds", m_eagle), Crc(m_eagle), true,
         "failed to get remote badge path."},
        {"other match", badge("badges:eagle.png", m_eagle, 5), Crc(m_eagle), true,
         "ignored due to different matchID[5]. mine[1234605616436508552]"},
        {"option off", badge("badges:eagle.png", m_eagle), Crc(m_eagle), false,
         "ignored. Remote Custom Badge option is off."},
    };
    for (const Case& entry : cases)
    {
        m_network.match.slots[1].metaData = SlotRecord("badges:eagle.png", entry.publishedCrc);
        m_host.ClearPendingBadges();
        m_host.RequestPlayerBadges();
        m_network.inFlight.clear();
        m_hostServices.allow = entry.allow;
        testsupport::TraceCapture traces("TeamColourManager::OnRecvCustomBadge -- ");
        std::vector<uint8_t> payload;
        ASSERT_TRUE(entry.message.Write(payload));
        m_host.OnMessageEvent(kJoinerStation, payload);
        EXPECT_EQ(traces.Count(entry.trace), 1u) << entry.name;
        EXPECT_FALSE(std::filesystem::exists(CopyOnDisk())) << entry.name;
        m_hostServices.allow = true;
    }

    // The owner serves only his own custom badges of this match.
    struct Request
    {
        const char* name;
        uint64_t matchID;
        uint64_t ownerID;
        const char* path;
        const char* trace;
    };
    const std::vector<Request> requests = {
        {"other match", 9, kJoinerID, "badges:eagle.png", "matchID is different from mine"},
        {"other owner", kMatchID, kHostID, "badges:eagle.png", "is not the owner."},
        {"unknown badge", kMatchID, kJoinerID, "badges:big.png",
         "failed to find the custom badge."},
        {"not a badge", kMatchID, kJoinerID, "settings:playercfg.lua",
         "failed to find the custom badge."},
    };
    for (const Request& entry : requests)
    {
        testsupport::TraceCapture traces("TeamColourManager::OnRequestCustomBadge -- ");
        m_joinerServices.sent.clear();
        CustomBadgeMessage message;
        message.matchID = entry.matchID;
        message.ownerID = entry.ownerID;
        message.path = entry.path;
        std::vector<uint8_t> payload;
        ASSERT_TRUE(message.Write(payload));
        m_joiner.OnMessageEvent(kHostStation, payload);
        EXPECT_TRUE(m_joinerServices.sent.empty()) << entry.name;
        EXPECT_EQ(traces.Count(entry.trace), 1u) << entry.name;
    }
}

// The option off asks nothing; a match event asks only for an unranked match in set-up.
TEST_F(BadgeExchangeTest, MatchEventsAndTheOptionDecideWhetherToAsk)
{
    struct Case
    {
        int32_t eventType;
        int32_t matchType;
        uint32_t state;
        bool rated;
        bool allow;
        bool asks;
    };
    const std::vector<Case> cases = {
        {4, 1, 0, false, true, true}, {4, 0, 0, false, true, false}, {4, 1, 1, false, true, false},
        {4, 1, 0, true, true, false}, {3, 1, 0, false, true, false}, {4, 1, 0, false, false, false},
    };
    for (const Case& entry : cases)
    {
        m_hostServices.sent.clear();
        m_host.ClearPendingBadges();
        m_hostServices.allow = entry.allow;
        Services::MatchState match = m_network.match;
        match.matchType = entry.matchType;
        match.matchState = entry.state;
        match.rated = entry.rated;
        testsupport::TraceCapture traces("Remote Custom Badge option is off.");
        m_host.OnMatchEvent(entry.eventType, match);
        EXPECT_EQ(m_hostServices.sent.size(), entry.asks ? 1u : 0u)
            << entry.eventType << " " << entry.matchType << " " << entry.state;
        EXPECT_EQ(traces.Count(), entry.allow || entry.eventType != 4 ? 0u : 1u);
    }
}

// The message's reader stops at a length above 0xFFFF or past the payload; such a message is
// ignored, as is a short one or one of another type.
TEST(CustomBadgeMessageTest, TheReaderStopsAtBadLengths)
{
    CustomBadgeMessage badge;
    badge.type = CustomBadgeMessage::kTypeBadge;
    badge.matchID = 0x0102030405060708ull;
    badge.ownerID = kJoinerID;
    badge.path = "badges:eagle.png";
    badge.data = {1, 2, 3};
    std::vector<uint8_t> whole;
    ASSERT_TRUE(badge.Write(whole));
    ASSERT_EQ(whole.size(), 24u + 16u + 4u + 3u);
    EXPECT_EQ(std::vector<uint8_t>(whole.begin(), whole.begin() + 12),
              (std::vector<uint8_t>{1, 0, 0, 0, 8, 7, 6, 5, 4, 3, 2, 1}));

    const auto patched = [&whole](size_t offset, uint32_t value)
    {
        std::vector<uint8_t> bytes = whole;
        for (size_t i = 0; i < 4; ++i)
        {
            bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
        }
        return bytes;
    };
    struct Case
    {
        const char* name;
        std::vector<uint8_t> payload;
        bool reads;
    };
    std::vector<uint8_t> request;
    CustomBadgeMessage asked = badge;
    asked.type = CustomBadgeMessage::kTypeRequest;
    ASSERT_TRUE(asked.Write(request));
    const std::vector<Case> cases = {
        {"whole badge", whole, true},
        {"whole request", request, true},
        {"empty", {}, false},
        {"type only", {1}, false},
        {"no ids", {1, 0, 0, 0}, false},
        {"half an id", std::vector<uint8_t>(whole.begin(), whole.begin() + 8), false},
        {"no path length", std::vector<uint8_t>(whole.begin(), whole.begin() + 20), false},
        {"path past the end", std::vector<uint8_t>(whole.begin(), whole.begin() + 30), false},
        {"path length 0x10000", patched(20, 0x10000), false},
        {"path length past the end", patched(20, 0xFFFF), false},
        {"no data length", std::vector<uint8_t>(whole.begin(), whole.begin() + 40), false},
        {"data length 0x10000", patched(40, 0x10000), false},
        {"data past the end", std::vector<uint8_t>(whole.begin(), whole.end() - 1), false},
        {"type 2", patched(0, 2), false},
    };
    for (const Case& entry : cases)
    {
        CustomBadgeMessage read;
        EXPECT_EQ(read.Read(entry.payload), entry.reads) << entry.name;
        if (entry.reads)
        {
            CustomBadgeMessage expected = badge;
            if (entry.payload != whole)
            {
                expected.type = CustomBadgeMessage::kTypeRequest;
                expected.data.clear();
            }
            EXPECT_EQ(read, expected);
        }
    }
    // Fields a short message does not reach stay unset.
    CustomBadgeMessage part;
    EXPECT_FALSE(part.Read(std::vector<uint8_t>(whole.begin(), whole.begin() + 16)));
    EXPECT_EQ(part.type, 1u);
    EXPECT_EQ(part.matchID, badge.matchID);
    EXPECT_EQ(part.ownerID, 0u);
    EXPECT_TRUE(part.path.empty());

    // A writer that meets a length over 0xFFFF writes 0 in its place and fails.
    CustomBadgeMessage huge = badge;
    huge.data.assign(0x10000, 1);
    std::vector<uint8_t> payload;
    EXPECT_FALSE(huge.Write(payload));
    ASSERT_EQ(payload.size(), 44u);
    EXPECT_EQ(std::vector<uint8_t>(payload.end() - 4, payload.end()),
              (std::vector<uint8_t>{0, 0, 0, 0}));
}

// A match player's badge: the published path for the local player, the copy in the owner's
// folder for a remote one, the host's copy for a computer player of another machine's match;
// in a replay only files with the published CRC.
TEST_F(BadgeExchangeTest, MatchPlayersResolveTheirBadges)
{
    const std::string none = "data:art\\badges\\units\\nobadge";
    const std::string own = "badges:eagle.png";
    const std::string hostCopy = "badges:1001/eagle.png";
    const std::string joinerCopy = "badges:76561198000000002/eagle.png";
    constexpr uint32_t kSkirmish = 0x2;       // one of the single-player game types
    constexpr uint32_t kMultiplayer = 0x100;  // a network game type
    struct Case
    {
        TeamColourManager* manager;
        int32_t kind;
        uint64_t userID;
        uint32_t gameType;
        bool allow;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {&m_joiner, 0, kJoinerID, kMultiplayer, false, own},
        {&m_host, 3, kJoinerID, kMultiplayer, true, joinerCopy},
        {&m_host, 3, kJoinerID, kMultiplayer, false, none},
        {&m_host, 1, 0, kMultiplayer, true, own},         // the host's own computer player
        {&m_joiner, 4, 0, kMultiplayer, true, hostCopy},  // the host's computer on the joiner
        {&m_joiner, 1, 0, kSkirmish, true, own},
        {&m_joiner, 4, 0, kMultiplayer, false, none},
        {&m_host, 2, kJoinerID, kMultiplayer, true, none},
    };
    for (const Case& entry : cases)
    {
        m_hostServices.allow = entry.allow;
        m_joinerServices.allow = entry.allow;
        EXPECT_EQ(entry.manager->ResolveSetupBadge(entry.kind, entry.userID, own, entry.gameType),
                  entry.expected)
            << entry.kind;
    }
    m_hostServices.allow = true;
    m_joinerServices.allow = true;
    // An unsafe published path of a remote player shows the empty badge.
    EXPECT_EQ(m_host.ResolveSetupBadge(3, kJoinerID, "badges:..\\x.dds", kMultiplayer), none);

    // Playback: the joiner's copy is on the host's disk, the host's is nowhere.
    m_folder.Write(std::to_string(kJoinerID) + "/eagle.png", Bytes(m_eagle));
    const uint32_t crc = Crc(m_eagle);
    const std::vector<std::pair<int32_t, uint64_t>> players = {{0, kHostID}, {3, kJoinerID}};
    struct Playback
    {
        int32_t kind;
        uint64_t userID;
        std::string path;
        uint32_t crc;
        std::string expected;
    };
    const std::vector<Playback> playbacks = {
        {0, kHostID, own, crc, own},
        {0, kHostID, own, crc + 1, none},
        {3, kJoinerID, own, crc, joinerCopy},
        {3, kJoinerID, own, crc + 1, none},
        {3, kHostID, own, crc, none},
        {1, 0, "badges:missing.png", crc, none},
        {4, 0, own, crc, own},
        {5, kJoinerID, own, crc, none},
    };
    for (const Playback& entry : playbacks)
    {
        EXPECT_EQ(m_host.ResolvePlaybackSetupBadge(entry.kind, entry.userID, entry.path, entry.crc,
                                                   players),
                  entry.expected)
            << entry.kind << " " << entry.path;
    }
    // A computer player whose badge is only found as a remote human's copy.
    std::filesystem::remove(m_folder.File("eagle.png"));
    EXPECT_EQ(m_host.ResolvePlaybackSetupBadge(4, 0, own, crc, players), joinerCopy);
}

// A chapter with a custom badge publishes the badge's CRC, keeps the badge as a user chapter
// of any race, and its path counts as a known badge for the match set-up.
TEST_F(BadgeExchangeTest, ChaptersCarryTheCustomBadgeAndItsCrc)
{
    Chapter chapter;
    chapter.keyName = u"b_eagle";
    chapter.badgePath = "badges:eagle.png";
    chapter.SetUsableRace(1);
    EXPECT_TRUE(m_joiner.AddUserChapter(chapter));
    EXPECT_EQ(m_joiner.GetChapterAt(1, 0).badgePath, "badges:eagle.png");
    const ArmyColours record = m_joiner.ToColourRecord(m_joiner.GetChapterAt(1, 0));
    EXPECT_EQ(record.badgeName, "badges:eagle.png");
    EXPECT_EQ(static_cast<uint32_t>(record.value), Crc(m_eagle));
    EXPECT_TRUE(m_host.IsKnownBadge("Badges:76561198000000002/eagle.png"));

    chapter.badgePath = "badges:unknown.png";  // not in the folder
    chapter.keyName = u"b_unknown";
    EXPECT_TRUE(m_joiner.AddUserChapter(chapter));
    EXPECT_EQ(m_joiner.GetChapterAt(1, 1).badgePath, "data:art\\badges\\units\\nobadge");
}
}  // namespace
