/*
 * Checks how match options travel between their text form, the player profile and the options
 * panel, on a fake match instead of a real network. A choice enters as a movie command or a direct
 * call, the panel writes the match's options text, map or slots, and the tests read back the fake
 * match, the profile and the calls recorded on the movie. The fixture installs the world, mod and
 * network objects that the panel and the free functions look up globally, so they must be in place
 * before a panel is initialized. The tests of the bare options record need no fixture.
 */
#include "game/game/src/frontend/scaleformfrontend/forms/panels/gameoptionspanel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/base/utf.h"
#include "engine/filesystem/filepath.h"
#include "engine/localizer/localizer.h"
#include "engine/localizer/stringtablesource.h"
#include "formtestsupport.h"
#include "game/game/src/app/profile/playerprofile.h"
#include "game/game/src/app/profile/playerprofileman.h"
#include "game/game/src/frontend/scaleformfrontend/femessageboxmanager.h"
#include "game/game/src/frontend/scaleformfrontend/formscreenmovie.h"
#include "game/gameengine/worldmanager.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/uicontract.h"
#include "kits/gfx/uidesc/uidescription.h"
#include "lobbytestsupport.h"
#include "shared/network/internal/interfaces/advertisementinfo.h"
#include "shared/network/internal/interfaces/match/matchevents.h"
#include "support/tempfolder.h"
#include "support/tracecapture.h"
#include "support/wincondition.h"

namespace
{
using formtest::RecordedMovie;
using testsupport::TraceCapture;

constexpr uint64_t kHostUser = 0x1100000001ull;

// The match of a test that takes the host's writes.
class HostedMatch : public lobbytest::FakeMatch
{
public:
    // Reports a number the test sets instead of counting occupied slots, so a test can claim six
    // players without seating them.
    uint32_t GetPlayerCount() const override { return playerCount; }
    // Counts every call, even one that repeats the current name, so a test can tell a skipped
    // write from a repeated one. SetOptions does the same.
    void SetMapName(const std::u16string& name) override
    {
        match.mapName = name;
        ++mapWrites;
    }
    void SetOptions(const std::string& options) override
    {
        match.options = options;
        ++optionWrites;
    }
    // Keeps only the status and the team; the remaining arguments are ignored. A slot index
    // outside the match makes at() throw, which fails the test.
    int32_t SetSlot(int32_t slot, int32_t status, uint8_t team, uint8_t, uint8_t, uint8_t,
                    const std::vector<uint8_t>*, bool, bool) override
    {
        Net::MatchSlotInfo& entry = match.slots.at(static_cast<size_t>(slot));
        entry.status = status;
        // 255 means that the team stays as it is: a slot on team 1 that is written with team 255
        // gets the new status and remains on team 1.
        if (team != 255)
        {
            entry.teamID = team;
        }
        return status;
    }
    void ReportTimePerFrame(uint16_t milliseconds) override { frameTime = milliseconds; }

    uint32_t playerCount = 1;
    int mapWrites = 0;
    int optionWrites = 0;
    // Stays -1 until a time is reported. A reported time is an unsigned 16-bit number, so any
    // value from 0 up shows that the call was made.
    int32_t frameTime = -1;
};

class GameOptionsPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WorldManager::Create();
        WorldManager& world = *WorldManager::Instance();
        // The tests address the multiplayer maps by their place in the list: ashen_ridge is 0 (8
        // players), six_wells 1 (6 players) and twin_peaks 2 (4 players). Adding or reordering
        // scenarios here shifts those numbers and the expected list lengths of three maps and one
        // map.
        world.AddScenario(WorldManager::ScenarioList::Multiplayer,
                          lobbytest::MakeScenario("optionsmaps:pvp/ashen_ridge", 8));
        world.AddScenario(WorldManager::ScenarioList::Multiplayer,
                          lobbytest::MakeScenario("optionsmaps:pvp/six_wells", 6));
        world.AddScenario(WorldManager::ScenarioList::Multiplayer,
                          lobbytest::MakeScenario("optionsmaps:pvp/twin_peaks", 4));
        world.AddScenario(WorldManager::ScenarioList::FreeForAll,
                          lobbytest::MakeScenario("optionsmaps:ffa/crucible", 6));
        // Added in the order of the victory condition indexes that the tests use: annihilation 0,
        // ffa_solo 1, ffa_team 2 and points 3.
        for (const char* name : {"annihilation", "ffa_solo", "ffa_team", "points"})
        {
            m_mod.AddWinCondition(testsupport::WinCondition(1, name, u"Condition"));
        }
        ModSetup::SetInstance(&m_mod);
        Net::NetworkManager::InstallForTests(&m_network);
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(loc::StringTableSource::Compile(kTexts, bytes, &error)) << error;
        ASSERT_TRUE(Localizer::ResLoadFromMemory(bytes, "optionstest", &error)) << error;

        // The starting match belongs to the local user, who sits in slot 0. The other seven player
        // slots have user 0, and slots 0 to 3 are on team 0, slots 4 to 7 on team 1.
        match.host = true;
        match.localUser = kHostUser;
        match.match.mapName = u"ashen_ridge";
        for (uint8_t i = 0; i < 8; ++i)
        {
            match.AddSlot(Net::kSlotPlayer, i == 0 ? kHostUser : 0, i < 4 ? 0 : 1);
        }
        // The first name is the panel's path in the movie. It prefixes the functions the panel
        // invokes and the commands it hears, so LastArgs and the raised commands must use the same
        // "_root.opts.".
        panel.SetNames("_root.opts", "forms/game_options_panel.swf", "game_options_panel");
    }
    // The mod and the fake network are members of the fixture, so the global pointers to them are
    // cleared here, before the members are destroyed. The profile manager is destroyed even though
    // only some tests create one.
    void TearDown() override
    {
        PlayerProfileMan::Destroy();
        Localizer::ResUnload("optionstest");
        Net::NetworkManager::InstallForTests(nullptr);
        ModSetup::SetInstance(nullptr);
        WorldManager::Destroy();
    }

    // Creates the profile manager in the temporary folder and makes one profile current. A test
    // that does not call this runs without a profile and sees the fallback values. The reference
    // is good until TearDown destroys the manager.
    PlayerProfile& MakeProfile()
    {
        EXPECT_TRUE(PlayerProfileMan::Create(m_folder.Path() + "/"));
        PlayerProfileMan::Instance()->AddProfile(u"Lyra");
        EXPECT_TRUE(PlayerProfileMan::Instance()->SetCurrentProfile(u"Lyra"));
        return *PlayerProfileMan::Instance()->GetCurrentProfile();
    }
    // Writes into the fake match directly, not through SetOptions, so optionWrites does not count
    // it. The text holds tickets 1 and starting location 0 but no starting resources; tests use
    // that gap as their case of an absent entry.
    void SetOptionsText(int32_t victory)
    {
        GameOptionsRecord options;
        options.winConditionIndex = victory;
        options.options = {{kOptionTickets, 1}, {kOptionStartingLocation, 0}};
        match.match.options = options.ToText();
    }
    std::vector<int32_t> Statuses() const
    {
        std::vector<int32_t> statuses;
        for (const Net::MatchSlotInfo& slot : match.match.slots)
        {
            statuses.push_back(slot.status);
        }
        return statuses;
    }
    std::vector<int32_t> Teams() const
    {
        std::vector<int32_t> teams;
        for (const Net::MatchSlotInfo& slot : match.match.slots)
        {
            teams.push_back(slot.teamID);
        }
        return teams;
    }
    // Finds only the last call of a function, made under the fixture panel's path. Where several
    // drop-downs are filled through the same function, a test has to walk the journal instead.
    const std::vector<GFxStoredValue>* LastArgs(const std::string& function) const
    {
        return movie.Recording().LastInvokeArgs(("_root.opts." + function).c_str());
    }

    // Each line is a string id, a tab and the text. The map list test compares the title "Map"
    // literally.
    static constexpr const char* kTexts =
        "9089293\tVictory\n9098815\tMap\n9114759\tTickets\n9105648\tSmaller map\n"
        "9105649\tSome players lose their places. Change the map?\n";

    testsupport::TempFolder m_folder;
    ModSetup m_mod;
    // Declaration order matters: m_network is built from match and panel from movie. Members are
    // destroyed in reverse order, so the panel and the network go before the objects they were
    // given.
    HostedMatch match;
    lobbytest::FakeNetwork m_network{match};
    RecordedMovie movie;
    GameOptionsPanel panel{&movie.movie};
};

// The options text: the accepted example and its damaged forms; a refused text leaves the
// record as it was.
TEST(GameOptionsRecordTest, TheReaderTakesOnlyAWholeBoundedText)
{
    // Reading from the left: win condition 3, second value 0, a count of 2, then two pairs of id
    // and value, a last number and a closing blank. 1448105035 is 0x5650544B, the tickets id, with
    // value 1; 1397509955 is 0x534C4F43, the starting location id, with value 0.
    const std::string accepted = "3 0 2 1448105035 1 1397509955 0 0 ";
    GameOptionsRecord record;
    ASSERT_TRUE(record.Parse(accepted));
    EXPECT_EQ(record.winConditionIndex, 3);
    EXPECT_EQ(record.secondValue, 0);
    EXPECT_EQ(record.GetOptionValue(kOptionTickets), 1);
    EXPECT_EQ(record.GetOptionValue(kOptionStartingLocation), 0);
    EXPECT_EQ(record.GetOptionValue(kOptionStartingResources), 0);  // absent
    EXPECT_EQ(record.ToText(), accepted);

    // 65 entries: one more than the record holds.
    std::string tooMany = "0 -1 65 ";
    for (int i = 0; i < 65; ++i)
    {
        tooMany += "1 0 ";
    }
    // The last number completes the text, so its count of 65 is the only reason left to refuse it.
    tooMany += "1 ";
    // Most rows bend one rule of the accepted form. 2147483648 is one more than a signed 32-bit
    // value can hold, and 4294967295 would turn into -1 if the count were read as signed. In the
    // row with too few entries, three numbers follow a count of 2 where five are needed. The
    // padded number has twelve characters, while the longest one needed, -2147483648, has eleven.
    const struct
    {
        const char* what;
        std::string text;
    } refused[] = {
        {"a further number", accepted + "7 "},
        {"more entries than the record holds", tooMany},
        {"a count of all ones", "0 -1 4294967295 1 "},
        {"fewer entries than the count", "0 -1 2 1448105035 1 1 "},
        {"a word", "3 0 2 1448105035 one 1397509955 0 0 "},
        {"a value beyond 32 bits", "3 0 1 1448105035 2147483648 0 "},
        {"a negative id", "3 0 1 -5 1 0 "},
        {"two blanks", "3  0 0 0 "},
        {"no final blank", "3 0 0 0"},
        {"another final character", "3 0 0 0;"},
        {"a leading blank", " 3 0 0 0 "},
        {"an empty text", ""},
        {"a number padded beyond eleven characters", "3 0 1 1448105035 000000000001 0 "},
        {"a negative count", "0 -1 -1 1 "},
        {"a text over the length bound", "0 -1 0 " + std::string(2100, '1') + " "},
    };
    for (const auto& c : refused)
    {
        SCOPED_TRACE(c.what);
        // The copy already holds accepted values, so a failing Parse that had stored even its
        // first fields would show up in the comparison.
        GameOptionsRecord kept = record;
        EXPECT_FALSE(kept.Parse(c.text));
        EXPECT_EQ(kept, record);
    }
    // The boundary itself reads.
    std::string full = "0 -1 64 ";
    for (int i = 0; i < 64; ++i)
    {
        // The lowest 32-bit value takes the full eleven characters, so this covers the longest
        // permitted number as well as the highest permitted count.
        full += std::to_string(i) + " -2147483648 ";
    }
    full += "1 ";
    EXPECT_TRUE(record.Parse(full));
    EXPECT_EQ(record.options.size(), GameOptionsRecord::kMaxOptions);

    // SetOptionValue changes an entry that exists and does not add one. The panel test for options
    // absent from the text rests on this: such a choice is handed on, yet the text still lacks the
    // entry.
    GameOptionsRecord fresh;
    EXPECT_FALSE(fresh.SetOptionValue(kOptionTickets, 2));  // nothing to set
    EXPECT_TRUE(fresh.options.empty());
    // The text of a reset record: win condition 0, second value -1, no entries and a last number
    // of 1.
    EXPECT_EQ(fresh.ToText(), "0 -1 0 1 ");
}

// Write, read, write gives the same text and the same record; the value of an id also tells
// where its first entry lies.
TEST(GameOptionsRecordTest, WriteReadWriteGivesEqualText)
{
    GameOptionsRecord full;
    for (uint32_t i = 0; i < GameOptionsRecord::kMaxOptions; ++i)
    {
        // Ids count down from the top of the unsigned range while the values alternate between the
        // two ends of the signed one: the first pair is 4294967295 and -2147483648, the second
        // 4294967294 and 2147483647. With 64 such entries the text is long, which gives the length
        // check below something to measure.
        full.options.emplace_back(0xFFFFFFFFu - i, i % 2 == 0 ? INT32_MIN : INT32_MAX);
    }
    GameOptionsRecord table;
    table.winConditionIndex = 3;
    table.options = {{0x41494446, 3}, {0x52535354, 1}, {0x4C4B544D, 1},    {0x43484541, 0},
                     {0x534C4F43, 1}, {0x47535044, 4}, {kOptionTickets, 5}};
    GameOptionsRecord odd;
    odd.winConditionIndex = -7;
    odd.secondValue = 2;
    odd.startingWave = -1;
    odd.options = {{kOptionTickets, 2}, {kOptionTickets, 4}};  // the first entry counts
    const struct
    {
        const char* what;
        GameOptionsRecord record;
    } cases[] = {{"the reset record", GameOptionsRecord()},
                 {"every option of the table", table},
                 {"the most entries at the ends of the range", full},
                 {"a repeated id and negative values", odd}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string written = c.record.ToText();
        EXPECT_LE(written.size(), GameOptionsRecord::kMaxTextLength);
        GameOptionsRecord read;
        ASSERT_TRUE(read.Parse(written));
        EXPECT_EQ(read, c.record);
        EXPECT_EQ(read.ToText(), written);
    }
    // Starts at 9, which none of the lookups below should give, so an untouched position would be
    // noticed.
    int32_t position = 9;
    EXPECT_EQ(odd.GetOptionValue(kOptionTickets, &position), 2);
    EXPECT_EQ(position, 0);
    EXPECT_EQ(table.GetOptionValue(kOptionTickets, &position), 5);
    EXPECT_EQ(position, 6);
    // An absent id gives 0, just as a stored 0 would. Only the position, -1 here, tells the two
    // apart.
    EXPECT_EQ(table.GetOptionValue(0x58595A57, &position), 0);
    EXPECT_EQ(position, -1);
    GameOptionsRecord reset = table;
    reset.Reset();
    EXPECT_EQ(reset, GameOptionsRecord());
    EXPECT_EQ(reset.secondValue, -1);
}

// The game mod's option table: per option its id (in table order), name, default and values;
// a value is valid below the value count; an unknown id is traced with its four characters.
TEST(MatchOptionTableTest, TheTableHoldsTheSevenOptions)
{
    // The id is the name's four ASCII letters with the first in the highest byte: A, I, D, F are
    // 0x41, 0x49, 0x44, 0x46 and give 0x41494446. GSPD has five values but only four texts, as its
    // last two share 40623.
    const struct
    {
        const char* name;
        uint32_t id;
        uint32_t title;
        uint32_t defaultValue;
        std::vector<uint32_t> values;
    } rows[] = {
        {"AIDF", 0x41494446, 40502, 0, {40530, 40531, 40532, 40533}},
        {"RSST", 0x52535354, 40505, 0, {40560, 40561}},
        {"LKTM", 0x4C4B544D, 40506, 0, {40570, 40571}},
        {"CHEA", 0x43484541, 40507, 1, {40590, 40591}},
        {"SLOC", 0x534C4F43, 40508, 1, {40610, 40611}},
        {"GSPD", 0x47535044, 40509, 2, {40620, 40621, 40622, 40623, 40623}},
        {"VPTK", 0x5650544B, 9114759, 1, {40640, 40641, 40642, 9134069, 9134070, 9134071}},
    };
    // Each text is its own id, so that the table's string ids can be read back.
    std::set<uint32_t> ids;
    for (const auto& row : rows)
    {
        ids.insert(row.title);
        ids.insert(row.values.begin(), row.values.end());
    }
    std::string texts;
    for (const uint32_t id : ids)
    {
        texts += std::to_string(id) + "\t" + std::to_string(id) + "\n";
    }
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(loc::StringTableSource::Compile(texts, bytes, &error)) << error;
    ASSERT_TRUE(Localizer::ResLoadFromMemory(bytes, "optiontabletest", &error)) << error;
    // Turns a displayed text back into the string id it was made from. std::stoul throws when the
    // text does not begin with a number, so a text from elsewhere cannot pass unnoticed as an id.
    const auto textOf = [](const LocString& text)
    { return std::stoul(base::Utf16ToUtf8(text.GetText())); };
    ASSERT_EQ(ModSetup::GetOptionCount(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i)
    {
        const auto& row = rows[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ModSetup::GetOptionID(i), row.id);
        LocString title;
        ModSetup::GetOptionTitle(title, row.id);
        EXPECT_EQ(textOf(title), row.title);
        EXPECT_EQ(ModSetup::GetOptionDefault(row.id), row.defaultValue);
        const auto count = static_cast<int32_t>(row.values.size());
        EXPECT_EQ(ModSetup::GetOptionValueCount(row.id), row.values.size());
        for (int32_t value = 0; value < count; ++value)
        {
            LocString text;
            ModSetup::GetOptionValueText(text, row.id, value);
            EXPECT_EQ(textOf(text), row.values[static_cast<size_t>(value)]);
            EXPECT_TRUE(ModSetup::IsOptionValueValid(row.id, value));
        }
        // Valid values run from 0 to the count less one: for RSST, with two values, 0 and 1 are
        // accepted while 2 and -1 are refused.
        EXPECT_FALSE(ModSetup::IsOptionValueValid(row.id, count));
        EXPECT_FALSE(ModSetup::IsOptionValueValid(row.id, -1));
    }
    Localizer::ResUnload("optiontabletest");
    TraceCapture traces;
    EXPECT_FALSE(ModSetup::IsOptionValueValid(0x4B545056, 0));  // the tickets id reversed
    // The trace prints the id from its highest byte down: 0x4B, 0x54, 0x50, 0x56 read as K, T, P,
    // V.
    EXPECT_EQ(traces.Count("Warning: option ID not found (KTPV)"), 1u);
}

TEST(GameOptionsRecordTest, AnUnreadableAdvertisementHasVictoryConditionZero)
{
    Net::AdvertisementInfo advertisement;
    advertisement.options = "2 -1 0 1 ";
    EXPECT_EQ(GetVictoryConditionFromAdvertisement(advertisement), 2);
    // The surplus 7 makes the whole text unreadable, so the 2 in front of it is not used either.
    // The result 0 is also a real victory condition; a caller cannot tell the two cases apart by
    // it.
    advertisement.options = "2 -1 0 1 7 ";
    EXPECT_EQ(GetVictoryConditionFromAdvertisement(advertisement), 0);
}

TEST_F(GameOptionsPanelTest, TheLastUsedVictoryConditionIsZeroToThree)
{
    EXPECT_EQ(GetLastUsedVictoryCondition(), 3);  // no profile
    SaveLastUsedVictoryCondition(1);              // nowhere to go
    PlayerProfile& profile = MakeProfile();
    EXPECT_EQ(GetLastUsedVictoryCondition(), 3);  // nothing stored
    const struct
    {
        int32_t stored;
        int32_t expected;
    } cases[] = {{4, 3}, {-1, 3}, {0, 0}, {2, 2}, {3, 3}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.stored);
        profile.SetSettingInt("live", "LastUsedVictoryCondition", c.stored);
        EXPECT_EQ(GetLastUsedVictoryCondition(), c.expected);
    }
    // Of these three saves only the first may take effect. The final read would return the
    // fallback 3, not 1, if 4 or -1 had been stored.
    SaveLastUsedVictoryCondition(1);
    SaveLastUsedVictoryCondition(4);  // not stored
    SaveLastUsedVictoryCondition(-1);
    EXPECT_EQ(GetLastUsedVictoryCondition(), 1);
}

TEST_F(GameOptionsPanelTest, TheLastUsedOptionValueIsTheStoredOneWhenTheModAcceptsIt)
{
    // Without a profile the answer is plain 0, not the mod's default, which is 1 for the tickets.
    // The default is used only once a profile exists and its stored value is missing or invalid.
    EXPECT_EQ(GetLastUsedOptionValue(kOptionTickets), 0);  // no profile
    PlayerProfile& profile = MakeProfile();
    const int32_t ticketsDefault = static_cast<int32_t>(ModSetup::GetOptionDefault(kOptionTickets));
    EXPECT_EQ(GetLastUsedOptionValue(kOptionTickets), ticketsDefault);
    profile.SetSettingInt("live", "LastUsedNumberOfTickets", 5);
    EXPECT_EQ(GetLastUsedOptionValue(kOptionTickets), 5);
    EXPECT_EQ(GetLastUsedOptionValue(0x41424344), 5);             // an unknown id is the tickets
    profile.SetSettingInt("live", "LastUsedNumberOfTickets", 6);  // the option has six values
    EXPECT_EQ(GetLastUsedOptionValue(kOptionTickets), ticketsDefault);
    profile.SetSettingInt("live", "LastUsedStartingResources", 1);
    EXPECT_EQ(GetLastUsedOptionValue(kOptionStartingResources), 1);
}

// Team mode: each team keeps the first half of the map's player count as player slots (a match
// of fewer than eight slots: its halves are the teams). Free-for-all: six players on their
// teams, two observers, whatever the count.
TEST_F(GameOptionsPanelTest, RelayoutFollowsTheMapAndTheMode)
{
    // One-letter names keep each row of eight slots readable. A bare 1 among the statuses is a
    // closed slot.
    constexpr int32_t P = Net::kSlotPlayer;
    constexpr int32_t C = Net::kSlotComputer;
    constexpr int32_t O = Net::kSlotObserver;
    constexpr int32_t X = Net::kSlotClosedObserver;
    // For the 4-player map each team plays with 4 / 2 = 2 slots: 0 and 1, 4 and 5. Slots 2, 3, 6
    // and 7 become observers; slot 3 has a user and stays an open observer, the empty ones are
    // closed. The computer in slot 5 is kept. In a free-for-all, slots 0 to 5 all play, so the
    // observer in slot 3 becomes a player again, and only 6 and 7 are left closed.
    const struct
    {
        const char* what;
        int32_t victory;
        int32_t slotCount;
        // The second argument of RelayoutSlots. In a team mode 0 opens the closed slots 1 and 4
        // again and 1 leaves them closed. The team free-for-all row passes 1 and still expects
        // them open.
        int32_t reset;
        std::vector<int32_t> statuses;
        std::vector<int32_t> teams;
    } cases[] = {
        {"an 8-player map", 0, 8, 0, {P, P, P, P, P, C, P, P}, {0, 0, 0, 0, 1, 1, 1, 1}},
        {"a 4-player map", 0, 4, 0, {P, P, X, O, P, C, X, X}, {0, 0, 0, 0, 1, 1, 1, 1}},
        {"a 4-player map, players kept",
         0,
         4,
         1,
         {P, 1, X, O, 1, C, X, X},
         {0, 0, 0, 0, 1, 1, 1, 1}},
        {"solo free-for-all", 1, 4, 0, {P, P, P, P, P, C, X, X}, {0, 1, 2, 3, 4, 5, 1, 1}},
        {"team free-for-all", 2, 8, 1, {P, P, P, P, P, C, X, X}, {0, 0, 1, 1, 2, 2, 1, 1}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Slot 1 and 4 closed, slot 3 an observer with a user, slot 5 a computer.
        for (size_t i = 0; i < 8; ++i)
        {
            match.match.slots[i].status = P;
            match.match.slots[i].teamID = i < 4 ? 0 : 1;
        }
        match.match.slots[1].status = 1;
        match.match.slots[4].status = 1;
        match.match.slots[3].userID = 7;
        match.match.slots[3].status = O;
        match.match.slots[5].status = C;
        SetOptionsText(c.victory);
        RelayoutSlots(c.slotCount, c.reset);
        EXPECT_EQ(Statuses(), c.statuses);
        EXPECT_EQ(Teams(), c.teams);
    }

    // A match of one slot a map place (as one hosted from the game list) holds its two teams
    // in its halves, every slot a player slot.
    const struct
    {
        int32_t places;
        std::vector<int32_t> statuses;
        std::vector<int32_t> teams;
    } smaller[] = {{2, {P, C}, {0, 1}}, {4, {P, P, P, C}, {0, 0, 1, 1}}};
    for (const auto& c : smaller)
    {
        SCOPED_TRACE(c.places);
        // With two places the halves are slot 0 and slot 1, with four they are slots 0 to 1 and 2
        // to 3. Splitting at slot 4, as in a match of eight, would put everyone on team 0.
        match.match.slots.resize(static_cast<size_t>(c.places));
        for (Net::MatchSlotInfo& slot : match.match.slots)
        {
            // Starts from closed observers on team 0, so the expected player slots and the second
            // team can only come from the relayout.
            slot.status = X;
            slot.teamID = 0;
        }
        match.match.slots.back().status = C;
        SetOptionsText(0);
        RelayoutSlots(c.places, 0);
        EXPECT_EQ(Statuses(), c.statuses);
        EXPECT_EQ(Teams(), c.teams);
    }

    // A client changes nothing.
    match.host = false;
    // A host's relayout with 0 would open this slot again, as the first case shows, so the
    // unchanged 1 means that nothing was written.
    match.match.slots[0].status = 1;
    RelayoutSlots(8, 0);
    EXPECT_EQ(match.match.slots[0].status, 1);
}

// The host's option choice: the value already set sends nothing, another value is written
// (an entry the text lacks stays absent, the text is still handed on) and remembered only
// when the option has that value.
TEST_F(GameOptionsPanelTest, AnOptionChoiceIsSentOnceAndRememberedWhenValid)
{
    PlayerProfile& profile = MakeProfile();
    // No case chooses -9, so finding it afterwards means the panel left the key alone.
    constexpr int32_t kUnset = -9;
    const struct
    {
        const char* what;
        // An index into kGameOptionEntries, not an option id: 0 is the tickets, 1 the starting
        // location, 2 the starting resources, and 3 lies past the end.
        int32_t entry;
        int32_t value;
        // Sending and remembering are decided separately. Tickets 7 differs from the current 1, so
        // it is sent, but valid values end at 5, so it is not remembered. Starting resources 1
        // differs from the 0 an absent entry reads as, so the text is handed on still without the
        // entry; the value is valid, so it is remembered.
        int writes;
        int32_t sent;  // the option's value in the text handed on
        const char* key;
        int32_t remembered;
    } cases[] = {
        {"the tickets already at 1", 0, 1, 0, 1, "LastUsedNumberOfTickets", kUnset},
        {"tickets 5", 0, 5, 1, 5, "LastUsedNumberOfTickets", 5},
        {"tickets 7: the option has six values", 0, 7, 1, 7, "LastUsedNumberOfTickets", kUnset},
        {"the starting location already at 0", 1, 0, 0, 0, "LastUsedStartingLocation", kUnset},
        {"the starting location 1", 1, 1, 1, 1, "LastUsedStartingLocation", 1},
        {"starting resources, absent from the text", 2, 1, 1, 0, "LastUsedStartingResources", 1},
        {"starting resources 2: the option has two values", 2, 2, 1, 0, "LastUsedStartingResources",
         kUnset},
        {"no such option", 3, 1, 0, 0, "LastUsedNumberOfTickets", kUnset},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetOptionsText(0);  // tickets 1, starting location 0, no starting resources
        for (const GameOptionEntry& entry : kGameOptionEntries)
        {
            profile.SetSettingInt("live", entry.profileKey, kUnset);
        }
        // The counter runs on through all the cases, so each one compares against its own starting
        // value.
        const int writes = match.optionWrites;
        panel.SetOption(c.entry, c.value);
        EXPECT_EQ(match.optionWrites - writes, c.writes);
        // The case with entry 3 must stay out of this block, because at() would throw for an index
        // past the table's end.
        if (c.writes != 0)
        {
            EXPECT_EQ(GameOptionsRecord::Of(match.match.options)
                          .GetOptionValue(kGameOptionEntries.at(static_cast<size_t>(c.entry)).id),
                      c.sent);
        }
        int32_t remembered = 0;
        EXPECT_TRUE(profile.ReadSettingInt("live", c.key, remembered));
        EXPECT_EQ(remembered, c.remembered);
    }
    // Only the panel's three options have a profile key; a client writes nothing.
    RememberMatchOption(0x41494446, 1);
    int32_t tickets = 0;
    EXPECT_TRUE(profile.ReadSettingInt("live", "LastUsedNumberOfTickets", tickets));
    EXPECT_EQ(tickets, kUnset);
    match.host = false;
    const int writes = match.optionWrites;
    // The text still holds tickets 1, so on the host this 2 would be a write; the client's role
    // alone stops it.
    panel.SetOption(0, 2);
    EXPECT_EQ(match.optionWrites, writes);
}

// A win condition lays the slots out: six free-for-all players on their own, three teams of
// two, or the player count of the match's map. Drop-down 0 then lists the maps of the mode,
// and 0 to 3 are remembered.
TEST_F(GameOptionsPanelTest, TheWinConditionLaysOutTheSlots)
{
    PlayerProfile& profile = MakeProfile();
    // A refresh of the map list can select the map the profile names. Naming the 4-player map here
    // keeps the match on the map that the team rows' slot layouts are worked out for.
    profile.SetString("live", "LastUsedMapName", "twin_peaks");  // the host's map
    // Gives the mod a condition with index 4, which can be chosen but lies outside the remembered
    // range of 0 to 3.
    m_mod.AddWinCondition(testsupport::WinCondition(1, "extra", u"Condition"));
    constexpr int32_t P = Net::kSlotPlayer;
    constexpr int32_t X = Net::kSlotClosedObserver;
    constexpr int32_t kUnset = -9;
    const struct
    {
        const char* what;
        int32_t victory;
        std::vector<int32_t> statuses;
        std::vector<int32_t> teams;
        // The free-for-all list holds one map and the multiplayer list three, so this number also
        // shows which list was used.
        size_t maps;  // entries of drop-down 0
        int32_t remembered;
    } cases[] = {
        {"solo free-for-all", 1, {P, P, P, P, P, P, X, X}, {0, 1, 2, 3, 4, 5, 1, 1}, 1, 1},
        {"team free-for-all", 2, {P, P, P, P, P, P, X, X}, {0, 0, 1, 1, 2, 2, 1, 1}, 1, 2},
        {"a team match on the 4-player map",
         0,
         {P, P, X, X, P, P, X, X},
         {0, 0, 0, 0, 1, 1, 1, 1},
         3,
         0},
        {"condition 4: laid out, not remembered",
         4,
         {P, P, X, X, P, P, X, X},
         {0, 0, 0, 0, 1, 1, 1, 1},
         3,
         kUnset},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Set again for each case, because choosing a free-for-all condition can move the match to
        // the free-for-all map.
        match.match.mapName = u"twin_peaks";
        SetOptionsText(0);
        for (size_t i = 0; i < 8; ++i)
        {
            match.match.slots[i].status = P;
            match.match.slots[i].teamID = i < 4 ? 0 : 1;
        }
        profile.SetSettingInt("live", "LastUsedVictoryCondition", kUnset);
        const int writes = match.optionWrites;
        panel.SetWinCondition(c.victory);
        // A lower bound only, so further option writes during the same change are allowed; the
        // record read next shows the final state.
        EXPECT_GE(match.optionWrites, writes + 1);
        EXPECT_EQ(GameOptionsRecord::Of(match.match.options).winConditionIndex, c.victory);
        EXPECT_EQ(Statuses(), c.statuses);
        EXPECT_EQ(Teams(), c.teams);
        const std::vector<GFxStoredValue>* maps = LastArgs("Receive_PopulateDropDownListEx");
        ASSERT_NE(maps, nullptr);
        EXPECT_EQ(maps->at(0).GetNumber(), 0.0);
        // Three maps make 2 + 3 * 2 = 8 arguments, and (8 - 2) / 2 gives 3 again.
        EXPECT_EQ((maps->size() - 2) / 2, c.maps);  // the drop-down and title, then pairs
        int32_t remembered = 0;
        EXPECT_TRUE(profile.ReadSettingInt("live", "LastUsedVictoryCondition", remembered));
        EXPECT_EQ(remembered, c.remembered);
    }
}

// The show step restores the remembered win condition and options: a victory condition
// outside 0 to 3 and an option value the option lacks give their defaults.
TEST_F(GameOptionsPanelTest, TheShowStepRestoresOnlyValidRememberedChoices)
{
    const int32_t ticketsDefault = static_cast<int32_t>(ModSetup::GetOptionDefault(kOptionTickets));
    // Stored 4 and 7 are both out of range and become condition 3 and the tickets default; -1 and
    // 6 lie just outside the other ends and do the same. 0 with 2 and 3 with 5 are accepted as
    // stored, and both ends of the condition range are covered.
    const struct
    {
        int32_t storedVictory;
        int32_t storedTickets;
        int32_t victory;
        int32_t tickets;
    } cases[] = {{4, 7, 3, ticketsDefault}, {-1, 6, 3, ticketsDefault}, {0, 2, 0, 2}, {3, 5, 3, 5}};
    PlayerProfile& profile = MakeProfile();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.storedVictory);
        profile.SetSettingInt("live", "LastUsedVictoryCondition", c.storedVictory);
        profile.SetSettingInt("live", "LastUsedNumberOfTickets", c.storedTickets);
        match.match.mapName = u"ashen_ridge";
        match.match.options = DefaultMatchOptions(0).ToText();  // as the host's match starts
        // The restoring happens in Initialize, so each case initializes a panel of its own, and no
        // selection from the case before is carried over.
        GameOptionsPanel shown{&movie.movie};
        shown.SetNames("_root.opts", "forms/game_options_panel.swf", "game_options_panel");
        shown.Initialize({"game_options_panel", "", nullptr});
        const GameOptionsRecord published = GameOptionsRecord::Of(match.match.options);
        EXPECT_EQ(published.winConditionIndex, c.victory);
        EXPECT_EQ(published.GetOptionValue(kOptionTickets), c.tickets);
        int32_t stored = 0;
        EXPECT_TRUE(profile.ReadSettingInt("live", "LastUsedVictoryCondition", stored));
        EXPECT_EQ(stored, c.victory);  // the condition used is remembered in its place
    }
}

// Drop-down 0: one enabled entry per map of the mode, under the map title; editable only on
// the host's panel that is not view-only.
TEST_F(GameOptionsPanelTest, TheMapDropDownListsEveryMapAndIsEnabledForTheHostOnly)
{
    SetOptionsText(0);
    const struct
    {
        const char* what;
        bool host;
        uint8_t viewOnly;
        bool enabled;
    } cases[] = {{"the host", true, 0, true},
                 {"a client", false, 0, false},
                 {"the host, view-only", true, 1, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        match.host = c.host;
        GameOptionsPanel shown{&movie.movie};
        shown.SetNames("_root.opts", "forms/game_options_panel.swf", "game_options_panel");
        shown.Initialize(
            {"game_options_panel", "", std::make_shared<GameOptionsPanel::InitData>(c.viewOnly)});
        // Fills the map list once more so that the last recorded calls belong to drop-down 0;
        // LastArgs would otherwise return whatever Initialize did last.
        shown.InvokePopulateMapList();
        // Eight values: the drop-down's number, its title, then a text and an enabled flag for
        // each of the three multiplayer maps. The flags are true for a client too; it is the
        // drop-down as a whole that gets disabled.
        std::vector<GFxStoredValue> expected{GFxStoredValue::Number(0),
                                             GFxStoredValue::StringW(u"Map")};
        for (size_t i = 0; i < 3; ++i)
        {
            expected.push_back(GFxStoredValue::StringW(u""));
            expected.push_back(GFxStoredValue::Bool(true));
        }
        EXPECT_EQ(*LastArgs("Receive_PopulateDropDownListEx"), expected);
        EXPECT_EQ(*LastArgs("Receive_SetDropDownEnabled"),
                  (std::vector<GFxStoredValue>{GFxStoredValue::Number(0),
                                               GFxStoredValue::Bool(c.enabled)}));
    }
}

// Six players on a 6-player map: a 4-player map asks first and stays pending; the second
// button keeps the old map, the first applies the new one.
TEST_F(GameOptionsPanelTest, ASmallerMapAsksTheHostFirst)
{
    // The message boxes get a movie view of their own, so their calls and button commands stay
    // apart from those of the panel's movie.
    GFxPtr<GFxMovieView> boxView{movie.definition->CreateInstance(true)};
    auto& boxRecording = static_cast<RecordingMovieView&>(*boxView);
    // The recorded movie answers the creation of a box with this id. The button commands below
    // pass the same "mb_1", which ties them to the box that is open.
    boxRecording.SetAnswer("Receive_CreateMessageBox", GFxStoredValue::String("mb_1"));
    FEMessageBoxManager boxes(boxView.Get(), nullptr);
    MessageBoxManager::SetFrontEnd(&boxes);
    match.match.mapName = u"six_wells";
    SetOptionsText(0);
    panel.Initialize({"game_options_panel", "", nullptr});
    ASSERT_EQ(panel.GetMapList().size(), 3u);
    // Places in the multiplayer map list, in the order in which SetUp added the maps.
    const int32_t sixWells = 1;
    const int32_t twinPeaks = 2;
    // Six players fit the current map exactly, but twin_peaks has only four places, so the change
    // would cost two of them theirs. That is what makes the panel ask.
    match.playerCount = 6;
    const int mapWritesBefore = match.mapWrites;

    // The argument is the drop-down's number and the chosen entry, separated by a semicolon: "0;2"
    // picks entry 2 of the map list, twin_peaks.
    movie.Recording().RaiseFSCommand("_root.opts.OnSelectDropDownItem", "0;2");
    // Until a button is pressed the choice lives only in the panel as the pending map; the match
    // has not been written.
    EXPECT_EQ(panel.GetPendingMap(), twinPeaks);
    EXPECT_EQ(match.match.mapName, u"six_wells");
    EXPECT_EQ(match.mapWrites, mapWritesBefore);
    EXPECT_EQ(boxes.GetBoxCount(), 1u);
    // The drop-down shows the match's map again.
    EXPECT_EQ(
        *LastArgs("Receive_SetDropDownSelection"),
        (std::vector<GFxStoredValue>{GFxStoredValue::Number(0), GFxStoredValue::Number(sixWells)}));

    boxRecording.RaiseFSCommand("OnButton2", "mb_1");
    // -1 means that no map is waiting for an answer.
    EXPECT_EQ(panel.GetPendingMap(), -1);
    EXPECT_EQ(match.match.mapName, u"six_wells");

    movie.Recording().RaiseFSCommand("_root.opts.OnSelectDropDownItem", "0;2");
    boxRecording.RaiseFSCommand("OnButton1", "mb_1");
    EXPECT_EQ(match.match.mapName, u"twin_peaks");
    EXPECT_EQ(panel.GetSelectedMap(), twinPeaks);
    // Four players leave two slots per team, 0 and 1 for the first, so slot 2 is no longer a
    // player slot.
    EXPECT_EQ(Statuses()[2], Net::kSlotClosedObserver);  // laid out for four players

    // A larger map, or a smaller one with the host alone, is taken at once.
    movie.Recording().RaiseFSCommand("_root.opts.OnSelectDropDownItem", "0;0");
    // Still six players, but this map has eight places, so nobody loses one and no question is
    // needed.
    EXPECT_EQ(match.match.mapName, u"ashen_ridge");
    // With the host alone, even the step from eight places down to four displaces nobody.
    match.playerCount = 1;
    movie.Recording().RaiseFSCommand("_root.opts.OnSelectDropDownItem", "0;2");
    EXPECT_EQ(match.match.mapName, u"twin_peaks");
    // Shows both that the last two changes opened no box and that the two earlier boxes went away
    // when answered.
    EXPECT_EQ(boxes.GetBoxCount(), 0u);
    // The manager is a local object, so the global pointer to it must be cleared before it goes
    // out of scope.
    MessageBoxManager::SetFrontEnd(nullptr);
}

// Drop-down 2 (tickets) is shown only for victory conditions 1 to 3.
TEST_F(GameOptionsPanelTest, TheTicketsDropDownIsHiddenForVictoryConditionZero)
{
    const struct
    {
        int32_t victory;
        bool visible;
    } cases[] = {{0, false}, {1, true}, {2, true}, {3, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.victory);
        SetOptionsText(c.victory);
        panel.ShowMatchSettings(match.match);
        EXPECT_EQ(*LastArgs("Receive_SetDropDownVisible"),
                  (std::vector<GFxStoredValue>{GFxStoredValue::Number(2),
                                               GFxStoredValue::Bool(c.visible)}));
        // The free-for-all flags follow the index: 1 is solo and 2 is teams. Condition 3 shows the
        // tickets as well, yet it is neither of the two.
        EXPECT_EQ(panel.GetVictoryCondition(), c.victory);
        EXPECT_EQ(panel.IsFreeForAllSoloChosen(), c.victory == 1);
        EXPECT_EQ(panel.IsFreeForAllTeamChosen(), c.victory == 2);
    }
    // An unreadable text shows the reset record: condition 0, every option 0.
    match.match.options = "1 -1 0 1 7 ";
    // The text starts with condition 1, which would show the tickets. The surplus 7 makes it
    // unreadable, so condition 0 applies and the drop-down is hidden.
    panel.ShowMatchSettings(match.match);
    EXPECT_EQ(panel.GetVictoryCondition(), 0);
    EXPECT_EQ(
        *LastArgs("Receive_SetDropDownVisible"),
        (std::vector<GFxStoredValue>{GFxStoredValue::Number(2), GFxStoredValue::Bool(false)}));
}

// The tickets drop-down offers the first three values in a team mode and all six in a
// free-for-all mode, each time starting from the mode's default.
TEST_F(GameOptionsPanelTest, TeamModesOfferThreeTicketValues)
{
    const struct
    {
        int32_t victory;
        size_t values;
    } cases[] = {{0, 3}, {1, 6}, {2, 6}, {3, 3}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.victory);
        SetOptionsText(c.victory);
        GameOptionsRecord options = GameOptionsRecord::Of(match.match.options);
        // 4 is not the default, so finding the default afterwards proves that the refresh put it
        // back. In the modes that offer three values, 4 is not even on the list.
        options.SetOptionValue(kOptionTickets, 4);
        match.match.options = options.ToText();
        panel.SetWinConditionAndRefresh(c.victory);
        size_t entries = 0;
        // Several drop-downs are filled through this function, so the journal is searched for
        // number 2. It also holds the calls of earlier cases; each match overwrites the count, and
        // the latest one remains.
        movie.Recording().Journal().ForEach(
            [&entries](const GFxJournalEntry& entry)
            {
                if (entry.kind == GFxJournalKind::Invoke &&
                    entry.name == "_root.opts.Receive_PopulateDropDownList" &&
                    entry.args.at(0).GetNumber() == 2.0)
                {
                    // This function takes one argument per entry, not a pair as the map list's
                    // does: five arguments mean three ticket values.
                    entries = entry.args.size() - 2;  // the drop-down and the title first
                }
            });
        EXPECT_EQ(entries, c.values);
        EXPECT_EQ(GameOptionsRecord::Of(match.match.options).GetOptionValue(kOptionTickets),
                  static_cast<int32_t>(ModSetup::GetOptionDefault(kOptionTickets)));
    }
}

// The host's show step publishes the profile's victory condition and options; a client's
// panel mirrors match updates and writes nothing; a view-only panel hears nothing.
TEST_F(GameOptionsPanelTest, TheHostPublishesItsLastChoicesAndAClientOnlyMirrors)
{
    PlayerProfile& profile = MakeProfile();
    profile.SetSettingInt("live", "LastUsedVictoryCondition", 2);
    profile.SetSettingInt("live", "LastUsedStartingLocation", 1);
    match.match.options = DefaultMatchOptions(0).ToText();
    panel.Initialize({"game_options_panel", "", nullptr});
    GameOptionsRecord published;
    ASSERT_TRUE(published.Parse(match.match.options));
    EXPECT_EQ(published.winConditionIndex, 2);
    EXPECT_EQ(published.GetOptionValue(kOptionStartingLocation), 1);
    // All three panel options must be in the published text, because setting an absent entry has
    // no effect. The starting resources choice further down depends on its entry being here.
    EXPECT_EQ(published.options.size(), 3u);
    EXPECT_TRUE(panel.IsFreeForAllTeamChosen());
    EXPECT_EQ(panel.GetMapList().size(), 1u);  // the free-for-all maps
    // The match began on ashen_ridge, which is not a free-for-all map, so restoring condition 2
    // also moved it to the one map of that list. The team numbers below are the three pairs, with
    // the two observer slots on team 1.
    EXPECT_EQ(match.match.mapName, u"crucible");
    EXPECT_EQ(Teams(), (std::vector<int32_t>{0, 0, 1, 1, 2, 2, 1, 1}));
    EXPECT_GE(match.frameTime, 0);

    // The host's option choice is published once; the value already set sends nothing.
    int optionWrites = match.optionWrites;
    // Drop-down 4 holds the starting resources; entry 1 is its second value.
    movie.Recording().RaiseFSCommand("_root.opts.OnSelectDropDownItem", "4;1");
    EXPECT_EQ(match.optionWrites, optionWrites + 1);
    EXPECT_EQ(GameOptionsRecord::Of(match.match.options).GetOptionValue(kOptionStartingResources),
              1);
    int32_t remembered = -1;
    EXPECT_TRUE(profile.ReadSettingInt("live", "LastUsedStartingResources", remembered));
    EXPECT_EQ(remembered, 1);
    movie.Recording().RaiseFSCommand("_root.opts.OnSelectDropDownItem", "4;1");
    movie.Recording().RaiseFSCommand("_root.opts.OnSelectDropDownItem", "9;1");  // no drop-down
    movie.Recording().RaiseFSCommand("_root.opts.OnSelectDropDownItem", "4");    // unreadable
    EXPECT_EQ(match.optionWrites, optionWrites + 1);

    // A client: the update is mirrored, nothing is written.
    match.host = false;
    optionWrites = match.optionWrites;
    const int mapWrites = match.mapWrites;
    // The event carries the new and the previous state, so the previous one is copied before the
    // match is altered.
    Net::MatchInfo before = match.match;
    SetOptionsText(3);
    match.match.mapName = u"twin_peaks";
    panel.OnMatchEvent(Net::MatchInfoUpdatedEvent(match.match, before));
    EXPECT_EQ(panel.GetVictoryCondition(), 3);
    EXPECT_FALSE(panel.IsFreeForAllSetup());
    EXPECT_EQ(panel.GetSelectedMap(), 2);
    // The panel was initialized as the host's. It must therefore go by the match's current role
    // when a command arrives, not by the role it started with.
    movie.Recording().RaiseFSCommand("_root.opts.OnSelectDropDownItem", "0;0");
    movie.Recording().RaiseFSCommand("_root.opts.OnSelectDropDownItem", "1;0");
    movie.Recording().RaiseFSCommand("_root.opts.OnSelectDropDownItem", "2;0");
    EXPECT_EQ(match.optionWrites, optionWrites);
    EXPECT_EQ(match.mapWrites, mapWrites);
    // The mirrored update also disabled the drop-downs; the last such call was for number 4.
    EXPECT_EQ(
        *LastArgs("Receive_SetDropDownEnabled"),
        (std::vector<GFxStoredValue>{GFxStoredValue::Number(4), GFxStoredValue::Bool(false)}));

    // A co-operative campaign match is not shown.
    TraceCapture traces;
    Net::MatchInfo coop = match.match;
    // A host setting of 0 marks the co-operative match. Its options name condition 1, so the panel
    // still showing 3 proves that the update was ignored and not merely equal.
    coop.hostSetting = 0;
    SetOptionsText(1);
    coop.options = match.match.options;
    panel.OnMatchEvent(Net::MatchInfoUpdatedEvent(coop, before));
    EXPECT_EQ(panel.GetVictoryCondition(), 3);
    EXPECT_EQ(traces.Count("GameOptionsPanel::OnMatchEvent -- MET_MatchInfoUpdated, We're in a "
                           "co-op game, did we get an invite? Ignoring update."),
              1u);

    // While not listening nothing is heard.
    panel.SetInteractive(false);
    // This match is an ordinary one and its text now holds condition 1, so a listening panel would
    // have changed from 3 to 1.
    panel.OnMatchEvent(Net::MatchInfoUpdatedEvent(match.match, before));
    EXPECT_EQ(panel.GetVictoryCondition(), 3);

    GameOptionsPanel viewOnly{&movie.movie};
    viewOnly.SetNames("_root.view", "forms/game_options_panel.swf", "game_options_panel");
    viewOnly.Initialize(
        {"game_options_panel", "", std::make_shared<GameOptionsPanel::InitData>(uint8_t{1})});
    EXPECT_FALSE(viewOnly.IsInteractive());
}

// The host's first map refresh selects the profile's last map; after the host moved to this
// machine the match's map is kept.
TEST_F(GameOptionsPanelTest, TheHostRestoresItsLastMapUnlessItTookOverTheMatch)
{
    PlayerProfile& profile = MakeProfile();
    profile.SetString("live", "LastUsedMapName", "twin_peaks");
    SetOptionsText(0);
    {
        TraceCapture traces;
        panel.Initialize({"game_options_panel", "", nullptr});
        // Entry 2 is twin_peaks. The trace shows that the map was chosen through the host's own
        // selection and not just mirrored from the match.
        EXPECT_GE(traces.Count("GameOptionsPanel::PopulateMapListInternal OnSelectMap(2) ("), 1u);
    }
    EXPECT_EQ(match.match.mapName, u"twin_peaks");
    EXPECT_EQ(panel.GetSelectedMap(), 2);

    // Differs from the profile's twin_peaks, so a second restoring of the last map would be
    // visible in the match.
    match.match.mapName = u"ashen_ridge";  // the former host's choice
    TraceCapture traces;
    panel.OnMatchEvent(Net::HostMigrationEvent(1, 2, Net::StationInfo()));
    EXPECT_EQ(match.match.mapName, u"ashen_ridge");
    EXPECT_EQ(panel.GetSelectedMap(), 0);
    // Entry 0 is selected in the panel only; no map selection ran, so the new host did not impose
    // its own map on the players.
    EXPECT_EQ(traces.Count("OnSelectMap("), 0u);

    // A parent that hides the options stops the panel's listening; showing them again
    // resumes it.
    BaseForm parent{&movie.movie};
    parent.SetNames("_root", "forms/matchmaking.swf", "matchmaking");
    parent.AddChild(&panel);
    parent.SetOptionsVisible(false);
    EXPECT_FALSE(panel.IsInteractive());
    parent.SetOptionsVisible(true);
    EXPECT_TRUE(panel.IsInteractive());
    // The panel belongs to the fixture and outlives this local parent, so the link between them is
    // taken apart first.
    parent.RemoveChild(&panel);
}

// A map without a front-end thumbnail uses its "_mm" one (the missing file is reported); a
// map with neither, or no map, shows the generic picture.
TEST_F(GameOptionsPanelTest, ThumbnailsFallBackToTheGenericPicture)
{
    // Makes the scenarios' "optionsmaps:" paths lead to the temporary folder, where the next lines
    // create one thumbnail of each kind. twin_peaks gets neither.
    ASSERT_TRUE(fs::FilePath::AddAlias("optionsmaps", "test", m_folder.Path(), 0));
    m_folder.Write("pvp/ashen_ridge_fe.dds", "x");
    m_folder.Write("pvp/six_wells_mm.dds", "x");
    // The panel is not initialized in this test, so its map list has to be filled before
    // SelectMapEntry and GetMapList can use it.
    panel.RefreshMapList();
    const struct
    {
        // The upper-case name must find ashen_ridge: map names are matched without regard to case.
        const char16_t* map;
        std::string picture;
        // Counts only the trace for a map that ends up with the generic picture. six_wells has 0
        // here although its first file is missing; that fallback has a trace of its own, checked
        // after the loop.
        size_t missingTraces;
    } cases[] = {
        {u"ASHEN_RIDGE", "img://optionsmaps:pvp/ashen_ridge_fe.dds", 0},
        {u"six_wells", "img://optionsmaps:pvp/six_wells_mm.dds", 0},
        {u"twin_peaks", "img://DATA:ui/textures/generic/fe/game_setup/game_map", 1},
        {u"nowhere", "img://DATA:ui/textures/generic/fe/game_setup/game_map", 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.picture);
        TraceCapture traces;
        panel.SelectMapEntry(c.map);
        EXPECT_EQ(*LastArgs("Receive_SetMapThumbnail"),
                  std::vector<GFxStoredValue>{GFxStoredValue::String(c.picture.c_str())});
        EXPECT_EQ(traces.Count("Thumbnail texture not found for map"), c.missingTraces);
    }
    std::string path;
    TraceCapture traces;
    // Entry 1 is six_wells. The result is true because its "_mm" file serves instead, and the
    // missing first file is still reported once.
    EXPECT_TRUE(GetMapThumbnailPath(path, panel.GetMapList()[1]));
    EXPECT_EQ(traces.Count("Map thumbnail is missing"), 1u);
    fs::FilePath::RemoveAlias("optionsmaps");
}
}  // namespace

namespace
{
// Every root function of the screen the panel calls, once each, in call order.
std::vector<std::string> ScreenCalls(const GFxMovieView& view)
{
    std::vector<std::string> calls;
    view.GetJournal().ForEach(
        [&calls](const GFxJournalEntry& entry)
        {
            // Searching the list keeps the names in the order of their first call, which a sorted
            // set would lose; the caller checks which call came first.
            if (entry.kind == GFxJournalKind::Invoke &&
                std::find(calls.begin(), calls.end(), entry.name) == calls.end())
            {
                calls.push_back(entry.name);
            }
        });
    return calls;
}

// The host's panel on its screen movie: the calls it makes there are answered by the
// committed description, and a choice in a screen drop-down reaches the match.
TEST_F(GameOptionsPanelTest, TheScreenKeepsThePanelsContractAndItsChoicesReachTheMatch)
{
    SFMovieManager::Create();
    GFxPtr<RecordingMovieDef> definition{
        GFxNew<RecordingMovieDef>("game_options_panel.uid", 1024.0f, 768.0f)};
    GFxPtr<GFxMovieView> view{definition->CreateInstance(true)};
    // The movie is created here and handed to the manager; the test does not delete it.
    SFMovieManager::Instance()->AddMovie(new FormScreenMovie(view.Get(), GameOptionsPanel::kFormId),
                                         FormScreenMovie::kLayer);
    SFMovieManager::Instance()->Update(0.0f);
    // The screen movie has been added by now, so the panel's calls to it are journaled from the
    // first one on. The check of the first call relies on that.
    panel.Initialize({"game_options_panel", "", nullptr});

    UIContract contract;
    contract.calls = ScreenCalls(*view);
    for (int32_t dropDown = 0; dropDown < GameOptionsPanel::kDropDownCount; ++dropDown)
    {
        const std::string path = GameOptionsPanel::ScreenDropDownPath(dropDown);
        contract.widgetPaths.push_back(path);
        // The event name is the prefix joined to the widget's path: drop-down 0 gives
        // "Send_OnDropDownBoxSelectItem/dropdown_0", the command raised at the end of the test.
        contract.events.push_back("Send_OnDropDownBoxSelectItem" + path);
    }
    // A drop-down box has to be created before titles or entries can be sent to it.
    EXPECT_EQ(contract.calls.front(), "Receive_CreateDropDownBox");
    EXPECT_NE(std::find(contract.calls.begin(), contract.calls.end(), "Receive_SetDropDownTitle4"),
              contract.calls.end());
    // From here on this name means the loaded description and hides the fixture's recorded movie.
    GFxMovieData movie;
    std::string error;
    ASSERT_TRUE(LoadUIDescriptionFile(
        std::string(AFL2_SAMPLE_DATA) + "/UI/movies/front_end/game_options_panel.uid", movie,
        error))
        << error;
    // Calls with these two prefixes are declared native to the check, so the description is not
    // asked to provide them.
    const UINativeCallTest native = [](std::string_view name)
    {
        return name.starts_with("Receive_CreateDropDownBox") ||
               name.starts_with("Receive_DropDownBox");
    };
    // Comparing with an empty list, instead of testing for emptiness, makes a failure print the
    // entries that the check returned.
    EXPECT_EQ(CheckUIContract(movie, contract, native), std::vector<std::string>{});

    // The third map of the screen's map box.
    static_cast<RecordingMovieView&>(*view).RaiseFSCommand(
        "Send_OnDropDownBoxSelectItem/dropdown_0", "2");
    // No question is asked on the way to the 4-player map, because the fake match reports a single
    // player.
    EXPECT_EQ(match.match.mapName, u"twin_peaks");
    // The unload comes first, while the screen movie still exists. The panel is a member of the
    // fixture and outlives the manager destroyed on the next line.
    panel.OnUnload();
    SFMovieManager::Destroy();
}
}  // namespace
