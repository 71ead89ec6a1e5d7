// The campaign's small records (notifications, comments, completed-mission history) in their
// profile and binary forms, and the sample campaign's data files.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "campaigntestsupport.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/filesystem/bytestreamadapter.h"
#include "engine/filesystem/ramstream.h"
#include "engine/localizer/localizer.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/campaign/accoladedata.h"
#include "game/gamemod/campaign/campaigncomment.h"
#include "game/gamemod/campaign/campaigndatafile.h"
#include "game/gamemod/campaign/campaigndataloading.h"
#include "game/gamemod/campaign/campaigndescription.h"
#include "game/gamemod/campaign/campaignevent.h"
#include "game/gamemod/campaign/campaigngoal.h"
#include "game/gamemod/campaign/campaignlocation.h"
#include "game/gamemod/campaign/campaignmission.h"
#include "game/gamemod/campaign/campaignnotification.h"
#include "game/gamemod/campaign/campaignplanet.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/campaign/campaigntuning.h"
#include "game/gamemod/campaign/missionhistoryentry.h"
#include "support/contentcapture.h"

namespace
{
using Bytes = std::vector<uint8_t>;

// The generic helpers below reach a record's own WriteBinary only through this wrapper, so one
// helper serves notifications, comments and history entries alike. The tests pass named Writer
// objects rather than bare lambdas, because Record can be deduced from a Writer<Record> but not
// from a lambda's type.
template <class Record>
using Writer = std::function<void(const Record&, fs::ByteStreamAdapter&)>;
// The bool is the reader's verdict: false means the bytes were refused. The truncation and garbage
// tests rest on that result, so a reader that stops early has to report it.
template <class Record>
using Reader = std::function<bool(Record&, fs::ByteStreamAdapter&)>;

// Returns a copy of what was written, cut at the stream's buffer length and not at the 256 passed
// to Open. The copy is needed because the stream is local and the tests go on to compare, slice
// and patch the bytes.
template <class Record>
Bytes WriteRecord(const Record& record, const Writer<Record>& write)
{
    fs::RamStream stream;
    stream.Open(256);
    fs::ByteStreamAdapter adapter(stream);
    write(record, adapter);
    return Bytes(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength());
}

// The stream is attached to the caller's bytes, so they must live until the read is done. A
// temporary passed as the argument does, since it lasts to the end of the full call expression. An
// empty vector is a legitimate input here: it is the prefix of length 0.
template <class Record>
bool ReadRecord(Record& record, const Bytes& bytes, const Reader<Record>& read)
{
    fs::RamStream stream;
    stream.Attach(bytes.data(), bytes.size());
    fs::ByteStreamAdapter adapter(stream);
    return read(record, adapter);
}

// Write, read into a fresh record, write again: equal bytes. Every shorter prefix of the bytes
// is refused and leaves the record it was read into as it was.
template <class Record>
void ExpectRoundTripAndTruncationRefused(const Record& original, const Writer<Record>& write,
                                         const Reader<Record>& read)
{
    const Bytes bytes = WriteRecord(original, write);
    Record copy;
    // An ASSERT, because comparing a copy that failed to load would only add a second, misleading
    // failure. It returns from this helper alone; the calling test carries on.
    ASSERT_TRUE(ReadRecord(copy, bytes, read));
    // Records are compared through their binary form, so no equality operator is needed. Only what
    // the writer emits takes part: a field that neither the writer nor the reader handles would
    // not show up here, and needs a getter check in the test itself.
    EXPECT_EQ(WriteRecord(copy, write), bytes);
    // Lengths run from 0 to size - 1; the full length is left out because it must succeed. A
    // 12-byte record is thus tried with 0 to 11 bytes, which cuts it inside each integer and
    // string as well as between fields.
    for (size_t length = 0; length < bytes.size(); ++length)
    {
        Record target;
        // Taken before the read, from a record in its default state. For the later comparison to
        // hold, a reader must not leave fields half filled when the stream ends in the middle,
        // even if the first fields were read without trouble.
        const Bytes before = WriteRecord(target, write);
        EXPECT_FALSE(ReadRecord(target, Bytes(bytes.begin(), bytes.begin() + length), read))
            << "prefix of " << length << " bytes";
        EXPECT_EQ(WriteRecord(target, write), before) << "prefix of " << length << " bytes";
    }
}

// A data state holding the table `name` built by `text`, entered.
class TableState
{
public:
    // The && keeps PushTable from running after a script that failed. On success the table stays
    // entered, which is what LoadProfile needs, as it reads its keys from the state it is given.
    // Tests must check ok before they use the state.
    TableState(const std::string& text, const char* name)
    {
        ok = state.RunString(text.c_str()) && state.PushTable(name);
    }
    Velloc state{"", false};
    bool ok = false;
};

// Blueprints are compared by address, so two lookups match only if they give the same group. Every
// test that calls this first asserts that the sample data is loaded.
const PropertyBagGroup* Blueprint(const char* name)
{
    return PropertyBagGroupManager::Instance()->GetGroup(name);
}

// Appends the four bytes lowest first: 7200120 is 0x6DDD78 and becomes 78 DD 6D 00. The value is
// made unsigned before the shift, so a negative number is handled as its bit pattern and -1
// becomes FF FF FF FF.
void PutInt32(Bytes& bytes, int32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
    {
        bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> shift));
    }
}

// Writes the length as four bytes and then the characters, with no terminator. "icon" takes 4 + 4
// = 8 bytes, and an empty string is just four zero bytes.
void PutString(Bytes& bytes, const std::string& text)
{
    PutInt32(bytes, static_cast<int32_t>(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
}

// ---------------------------------------------------------------------------------------------
// Notifications

const Writer<CampaignNotification> kWriteNotification =
    [](const CampaignNotification& record, fs::ByteStreamAdapter& out) { record.WriteBinary(out); };
const Reader<CampaignNotification> kReadNotification =
    [](CampaignNotification& record, fs::ByteStreamAdapter& in) { return record.ReadBinary(in); };

TEST(CampaignNotificationTest, ProfileEntryGivesTheTextOfItsIdAndItsIcon)
{
    TableState entry("entry = { loc_id = 7200120, icon = 'campaign/notifications/begin' }",
                     "entry");
    ASSERT_TRUE(entry.ok);
    CampaignNotification notification;
    notification.LoadProfile(entry.state);
    // The id is checked and not the displayed text, so this test needs no string table loaded.
    EXPECT_EQ(notification.GetText().GetID(), 7200120u);
    EXPECT_EQ(notification.GetIcon(), "campaign/notifications/begin");
}

TEST(CampaignNotificationTest, BinaryRoundTripsAndRefusesShortStreamsAndOtherVersions)
{
    CampaignNotification notification;
    notification.SetText(7200120);
    notification.SetIcon("campaign/notifications/begin");
    ExpectRoundTripAndTruncationRefused(notification, kWriteNotification, kReadNotification);

    // Each version number is followed by a text id and a counted icon string. The icon must still
    // be empty afterwards, which shows that nothing from that body reached the record.
    for (int32_t version : {0, 2, -1})
    {
        Bytes bytes;
        PutInt32(bytes, version);
        PutInt32(bytes, 7200120);
        PutString(bytes, "icon");
        CampaignNotification target;
        EXPECT_FALSE(ReadRecord(target, bytes, kReadNotification)) << version;
        EXPECT_TRUE(target.GetIcon().empty());
    }
}

// ---------------------------------------------------------------------------------------------
// Comments

const Writer<CampaignComment> kWriteComment =
    [](const CampaignComment& record, fs::ByteStreamAdapter& out) { record.WriteBinary(out); };
const Reader<CampaignComment> kReadComment = [](CampaignComment& record, fs::ByteStreamAdapter& in)
{ return record.ReadBinary(in); };

// GoogleTest builds a new fixture for each test, so the sample data is set up before the test body
// and stays alive until it ends. Speakers are blueprints, and a speaker name can only be resolved
// while that data is there.
class CampaignCommentTest : public ::testing::Test
{
protected:
    testsupport::SampleCampaignData m_data;
};

TEST_F(CampaignCommentTest, ProfileEntryReadsSpeakerTooltipAndLines)
{
    ASSERT_TRUE(m_data.IsLoaded());
    struct Case
    {
        const char* speaker;  // the "speaker_sbp" value, null for none
        // Whether the name leads to a blueprint. The expected comment list follows from this
        // alone.
        bool resolves;
    };
    // Four backslashes in the source are two in the string, and the script's own escaping turns
    // those into one, giving sbps\ordovar\deepcut_captain. The unknown name and the missing key
    // must end the same way: no speaker, and the NPC list.
    for (const Case& test : {Case{"sbps\\\\ordovar\\\\deepcut_captain", true},
                             Case{"sbps\\\\ordovar\\\\nobody", false}, Case{nullptr, false}})
    {
        // The table is left open here so that the speaker key can be appended; the closing brace
        // is added when the state is built. The three lines cover a full pair, a name without a
        // text id, and numbers in place of a name with one value too many.
        std::string text =
            "entry = { tooltip = 7200045, speech_data = { { 'Captain Orrin', "
            "7200046 }, { 'Breaker Tamsk' }, { 7, 8, 9 } } ";
        if (test.speaker != nullptr)
        {
            text += std::string(", speaker_sbp = '") + test.speaker + "'";
        }
        TableState entry(text + " }", "entry");
        ASSERT_TRUE(entry.ok) << entry.state.GetLastError();
        CampaignComment comment;
        comment.LoadProfile(entry.state);
        SCOPED_TRACE(test.speaker != nullptr ? test.speaker : "no speaker");
        EXPECT_EQ(comment.GetSpeaker() != nullptr, test.resolves);
        // The list depends on whether a speaker was resolved, not on whether the entry had a
        // speaker key. A misspelt blueprint name therefore moves a comment to the NPC list.
        EXPECT_EQ(comment.GetListIndex(), test.resolves ? CampaignComment::kSquadCommentList
                                                        : CampaignComment::kNpcCommentList);
        EXPECT_EQ(comment.GetTooltip(), 7200045);
        ASSERT_EQ(comment.GetLineCount(), 3);
        EXPECT_EQ(CampaignTextView(comment.GetLine(0)->m_SpeakerName), "Captain Orrin");
        EXPECT_EQ(comment.GetLineTextId(0), 7200046);
        EXPECT_EQ(CampaignTextView(comment.GetLine(1)->m_SpeakerName), "Breaker Tamsk");
        EXPECT_EQ(comment.GetLineTextId(1), 0);                               // no text id given
        EXPECT_EQ(CampaignTextView(comment.GetLine(2)->m_SpeakerName), "7");  // a third value
        EXPECT_EQ(comment.GetLineTextId(2), 8);                               // is ignored
        // Three lines have the indices 0 to 2. Index 3 must give null and index -1 a text id of 0,
        // so callers may pass an index out of range to these getters.
        EXPECT_EQ(comment.GetLine(3), nullptr);
        EXPECT_EQ(comment.GetLineTextId(-1), 0);
    }
}

TEST_F(CampaignCommentTest, CommentsFromOneEntryGetDifferentSerials)
{
    TableState entry("entry = { tooltip = 1, speech_data = { { 'Hallen', 2 } } }", "entry");
    ASSERT_TRUE(entry.ok);
    CampaignComment first;
    first.LoadProfile(entry.state);
    CampaignComment second;
    second.LoadProfile(entry.state);
    // Both comments come from the same table, so a serial cannot be derived from the content.
    // Copying is the one case here in which two objects share a serial.
    EXPECT_NE(first.GetSerial(), second.GetSerial());
    EXPECT_EQ(CampaignComment(first).GetSerial(), first.GetSerial());  // a copy is that comment
}

TEST_F(CampaignCommentTest, BinaryWithoutSpeakerWritesAnEmptyNameAndReadsBackWithoutOne)
{
    CampaignComment npc;
    npc.SetTooltip(7200170);
    CommentLine line;
    SetCampaignText(line.m_SpeakerName, "Quartermaster Hallen");
    line.m_TextId = 7200171;
    npc.AddLine(line);
    const Bytes bytes = WriteRecord(npc, kWriteComment);
    // Guards the begin() + 4 below, which would run past the end of a shorter vector.
    ASSERT_GE(bytes.size(), 4u);
    // The binary form opens with the speaker's name and has no version in front of it. Four zero
    // bytes are a string length of 0, which stands for a comment without a speaker.
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), Bytes(4, 0));  // the empty speaker name
    CampaignComment read;
    ASSERT_TRUE(ReadRecord(read, bytes, kReadComment));
    EXPECT_EQ(read.GetSpeaker(), nullptr);
    EXPECT_EQ(read.GetListIndex(), CampaignComment::kNpcCommentList);
    ASSERT_EQ(read.GetLineCount(), 1);
    EXPECT_EQ(CampaignTextView(read.GetLine(0)->m_SpeakerName), "Quartermaster Hallen");
    ExpectRoundTripAndTruncationRefused(npc, kWriteComment, kReadComment);
}

TEST_F(CampaignCommentTest, BinaryWithSpeakerRoundTripsAndGarbageIsRefused)
{
    ASSERT_TRUE(m_data.IsLoaded());
    CampaignComment squad;
    // Two backslashes suffice here, as this name goes straight to the blueprint lookup and not
    // through a script string.
    squad.SetSpeaker(Blueprint("sbps\\ordovar\\deepcut_captain"));
    // Without this check a failed lookup would go unnoticed: the comment would be written with an
    // empty name, and the speaker comparison further down would pass as null against null.
    ASSERT_NE(squad.GetSpeaker(), nullptr);
    squad.SetTooltip(7200045);
    for (int32_t id : {7200046, 7200047})
    {
        CommentLine line;
        SetCampaignText(line.m_SpeakerName, "Captain Orrin");
        line.m_TextId = id;
        squad.AddLine(line);
    }
    ExpectRoundTripAndTruncationRefused(squad, kWriteComment, kReadComment);
    CampaignComment read;
    ASSERT_TRUE(ReadRecord(read, WriteRecord(squad, kWriteComment), kReadComment));
    // The stream holds a name, and reading resolves it again, so the same blueprint address must
    // come back. The round-trip helper keeps its copy to itself, which is why the record is read
    // once more here.
    EXPECT_EQ(read.GetSpeaker(), squad.GetSpeaker());

    // A line count larger than the bytes left could hold, and a name longer than the stream.
    Bytes hugeCount;
    // Laid out as an empty speaker, tooltip 0 and a count of 0x10000000, or 268,435,456 lines,
    // followed by a single line of 4 + 1 + 4 = 9 bytes. The count has to be weighed against the
    // bytes left before it is used to reserve memory or to loop.
    PutString(hugeCount, "");
    PutInt32(hugeCount, 0);
    PutInt32(hugeCount, 0x10000000);
    PutString(hugeCount, "x");
    PutInt32(hugeCount, 1);
    Bytes longName;
    // The largest positive 32-bit length, 2,147,483,647, with no bytes after it. Adding even a
    // small offset to it in 32-bit signed arithmetic would overflow, so a bounds check has to
    // compare it with what is left.
    PutInt32(longName, 0x7FFFFFFF);
    for (const Bytes& garbage : {hugeCount, longName})
    {
        CampaignComment target;
        EXPECT_FALSE(ReadRecord(target, garbage, kReadComment));
        EXPECT_EQ(target.GetLineCount(), 0);
    }
}

// ---------------------------------------------------------------------------------------------
// Completed-mission history

const Writer<MissionHistoryEntry> kWriteHistory =
    [](const MissionHistoryEntry& record, fs::ByteStreamAdapter& out) { record.WriteBinary(out); };
const Reader<MissionHistoryEntry> kReadHistory =
    [](MissionHistoryEntry& record, fs::ByteStreamAdapter& in) { return record.ReadBinary(in); };

// Holds 18 keys, and the test for missing keys counts on that number. In a raw string the doubled
// backslashes reach the script as written, and the script reduces each pair to one, so the names
// match those given to Blueprint below.
constexpr const char* kFullHistoryEntry = R"(entry = {
    id = "cinder_hollow_raid", day_completed_on = 3, completion_seconds = 840, deploy_count = 2,
    location_completed_on = "cinder_hollow", planet_completed_on = "orveth", kill_percent = 75,
    squad_survival_count = 2, squad_count = 3, planet_blip_id = 2,
    enemy_race_image = "data:ui/textures/generic/bridge/planet/race_vendrake",
    mission_tooltip_banner = "campaign/banners/cinder_hollow_raid_tooltip",
    total_army_rewards = 1, xp_awarded = 600,
    armybuilder_wargear = "wargear\\wargear\\ash_charm",
    armybuilder_category_reward = "sbps\\ordovar\\quarry_line",
    armybuilder_global_ability = "ability\\ordovar\\stone_skin",
    armybuilder_reward_chosen = 0,
})";

// The rewards are resolved to blueprints both from a profile entry and from the binary form, so
// these tests need the sample data for as long as they run.
class MissionHistoryEntryTest : public ::testing::Test
{
protected:
    testsupport::SampleCampaignData m_data;
};

TEST_F(MissionHistoryEntryTest, ProfileEntryReadsEveryKeyAndNotesTheMissingOnes)
{
    ASSERT_TRUE(m_data.IsLoaded());
    {
        TableState entry(kFullHistoryEntry, "entry");
        ASSERT_TRUE(entry.ok) << entry.state.GetLastError();
        // Has to exist before LoadProfile runs, since the notes about missing keys are reported
        // during the load. Each block has its own capture, so the counts of the two entries do not
        // add up.
        testsupport::ContentCapture content;
        MissionHistoryEntry history;
        history.LoadProfile(entry.state);
        EXPECT_EQ(content.Count("Missing"), 0u);
        EXPECT_STREQ(history.GetId(), "cinder_hollow_raid");
        EXPECT_EQ(history.GetDayCompletedOn(), 3);
        EXPECT_EQ(history.GetCompletionSeconds(), 840);
        EXPECT_EQ(history.GetDeployCount(), 2);
        EXPECT_EQ(history.GetLocationCompletedOn(), "cinder_hollow");
        EXPECT_EQ(history.GetPlanetCompletedOn(), "orveth");
        EXPECT_EQ(history.GetKillPercentage(), 75);
        EXPECT_EQ(history.GetSquadSurvivalCount(), 2);
        EXPECT_EQ(history.GetSquadCount(), 3);
        EXPECT_EQ(history.GetCompletedBlipID(), 2);
        EXPECT_EQ(history.GetTotalArmyBuilderRewards(), 1);
        EXPECT_EQ(history.GetXPAwarded(), 600);
        EXPECT_EQ(history.GetArmyBuilderReward(MissionHistoryEntry::kRewardWargear),
                  Blueprint("wargear\\wargear\\ash_charm"));
        EXPECT_EQ(history.GetArmyBuilderReward(MissionHistoryEntry::kRewardCategory),
                  Blueprint("sbps\\ordovar\\quarry_line"));
        EXPECT_EQ(history.GetArmyBuilderReward(MissionHistoryEntry::kRewardGlobalAbility),
                  Blueprint("ability\\ordovar\\stone_skin"));
        // Index 3 is one past the three rewards and must give null instead of reading beyond them.
        EXPECT_EQ(history.GetArmyBuilderReward(3), nullptr);
        EXPECT_EQ(history.GetArmyBuilderRewardChosen(), 0);
    }
    {
        TableState entry("entry = { id = 'ash_fields_vigil', armybuilder_wargear = 'nothing' }",
                         "entry");
        ASSERT_TRUE(entry.ok);
        testsupport::ContentCapture content;
        MissionHistoryEntry history;
        history.LoadProfile(entry.state);
        // A missing deploy_count means 1, not 0. The chosen reward defaults to -1 because 0 is a
        // real choice, as the full entry above shows.
        EXPECT_EQ(history.GetDeployCount(), 1);
        EXPECT_EQ(history.GetArmyBuilderRewardChosen(), -1);
        EXPECT_EQ(history.GetCompletedBlipID(), -1);
        // The key is there but names no blueprint. That leaves the reward null and does not count
        // as a missing key.
        EXPECT_EQ(history.GetArmyBuilderReward(MissionHistoryEntry::kRewardWargear), nullptr);
        EXPECT_EQ(content.Count("NOTE [4] campaign.lua: Missing deploy_count in entry"), 1u);
        // 18 keys less the 2 given make 16 notes. A key added to LoadProfile changes this number
        // and has to be added to the full entry too, or the count of 0 in the first block fails.
        EXPECT_EQ(content.Count("Missing"), 16u);  // every key but id and armybuilder_wargear
    }
}

TEST_F(MissionHistoryEntryTest, BinaryRoundTripsAndRefusesShortStreamsAndNewerVersions)
{
    ASSERT_TRUE(m_data.IsLoaded());
    TableState entry(kFullHistoryEntry, "entry");
    ASSERT_TRUE(entry.ok);
    MissionHistoryEntry history;
    history.LoadProfile(entry.state);
    ExpectRoundTripAndTruncationRefused(history, kWriteHistory, kReadHistory);

    Bytes newer = WriteRecord(history, kWriteHistory);
    // The version comes first with its low byte leading, so changing byte 0 alone turns it into 4,
    // one above the highest version read in these tests. The rest is still a complete record,
    // which leaves the version as the ground for refusal.
    newer[0] = 4;
    MissionHistoryEntry target;
    EXPECT_FALSE(ReadRecord(target, newer, kReadHistory));
    // The refused record must write the same bytes as one that was never read into.
    EXPECT_EQ(WriteRecord(target, kWriteHistory),
              WriteRecord(MissionHistoryEntry(), kWriteHistory));

    // A record without rewards read over an entry with rewards leaves it none.
    const Bytes empty = WriteRecord(MissionHistoryEntry(), kWriteHistory);
    // Shows that the entry differs from a default one before the read. If the two were already
    // equal, the last comparison would prove nothing.
    ASSERT_NE(WriteRecord(history, kWriteHistory), empty);
    ASSERT_TRUE(ReadRecord(history, empty, kReadHistory));
    EXPECT_EQ(WriteRecord(history, kWriteHistory), empty);
}

TEST_F(MissionHistoryEntryTest, OlderVersionsKeepTheDefaultsOfLaterFields)
{
    ASSERT_TRUE(m_data.IsLoaded());
    // The fields of every version, then those of version 2 and of version 3.
    Bytes common;
    PutString(common, "ash_fields_vigil");
    // Order matters, since the stream carries no field names. The second value, 700, is checked
    // below as the completion seconds.
    for (int32_t value : {1, 700, 1})
    {
        PutInt32(common, value);
    }
    PutString(common, "ashen_ridge");
    PutString(common, "orveth");
    // The last of these, 400, is checked below as the experience awarded.
    for (int32_t value : {90, 3, 3, 400})
    {
        PutInt32(common, value);
    }
    Bytes second;
    // Version 2 adds the chosen reward and then three blueprint names in the order of the reward
    // indices: one that exists, one left empty and one that is unknown. The last two must both
    // read back as null without the record being refused.
    PutInt32(second, 2);
    PutString(second, "wargear\\wargear\\slate_pauldron");
    PutString(second, "");
    PutString(second, "not\\a\\blueprint");
    Bytes third;
    // Version 3 adds the blip id, two strings and the total number of rewards.
    PutInt32(third, 5);
    PutString(third, "race image");
    PutString(third, "banner");
    PutInt32(third, 1);

    struct Case
    {
        int32_t version;
        int32_t chosen, blip, rewards;
        bool wargearReward;
        const char* image;
    };
    // Each row shows what a version leaves at its default. Version 1 has chosen -1, blip -1 and 0
    // rewards; version 2 brings in the chosen reward 2 and the wargear; version 3 also supplies
    // blip 5, 1 reward and the image.
    for (const Case& test : {Case{1, -1, -1, 0, false, ""}, Case{2, 2, -1, 0, true, ""},
                             Case{3, 2, 5, 1, true, "race image"}})
    {
        Bytes bytes;
        PutInt32(bytes, test.version);
        bytes.insert(bytes.end(), common.begin(), common.end());
        // The tests use >= because versions only append: a version 3 record is the common part,
        // then the second, then the third. A new version would follow the same pattern, with its
        // fields at the end.
        if (test.version >= 2)
        {
            bytes.insert(bytes.end(), second.begin(), second.end());
        }
        if (test.version >= 3)
        {
            bytes.insert(bytes.end(), third.begin(), third.end());
        }
        MissionHistoryEntry history;
        ASSERT_TRUE(ReadRecord(history, bytes, kReadHistory)) << test.version;
        SCOPED_TRACE(test.version);
        EXPECT_STREQ(history.GetId(), "ash_fields_vigil");
        EXPECT_EQ(history.GetCompletionSeconds(), 700);
        EXPECT_EQ(history.GetPlanetCompletedOn(), "orveth");
        EXPECT_EQ(history.GetXPAwarded(), 400);
        EXPECT_EQ(history.GetArmyBuilderRewardChosen(), test.chosen);
        EXPECT_EQ(history.GetCompletedBlipID(), test.blip);
        EXPECT_EQ(history.GetTotalArmyBuilderRewards(), test.rewards);
        EXPECT_EQ(history.GetArmyBuilderReward(0) != nullptr, test.wargearReward);
        // Null for every version: version 1 stores no rewards, and the later two store an empty
        // name at this index.
        EXPECT_EQ(history.GetArmyBuilderReward(1), nullptr);
        EXPECT_EQ(history.GetArmyBuilderReward(2), nullptr);  // an unknown name
        EXPECT_EQ(history.GetEnemyRaceImage(), test.image);
    }
}

TEST(MissionHistoryListTest, LatestIsTheLastEntry)
{
    std::vector<std::unique_ptr<MissionHistoryEntry>> list;
    // An empty list has no last element, so the function must give null here.
    EXPECT_EQ(GetLatestMissionHistory(list), nullptr);
    list.push_back(std::make_unique<MissionHistoryEntry>());
    // With two entries the first and the last are different objects, so returning the first would
    // fail the check.
    list.push_back(std::make_unique<MissionHistoryEntry>());
    EXPECT_EQ(GetLatestMissionHistory(list), list.back().get());
}

// ---------------------------------------------------------------------------------------------
// The sample campaign's files

TEST(SampleCampaignTest, EveryFileRunsAsDataAndHoldsItsTables)
{
    testsupport::SampleCampaignData data;
    ASSERT_TRUE(data.IsLoaded());
    struct Case
    {
        const char* path;
        std::vector<const char*> tables;
    };
    const std::string folder = "data:campaign/xp2_ordovar/";
    const std::vector<Case> cases = {
        {"data:campaign/tuning.lua", {"tuning"}},
        {"campaign_description.lua", {"campaign_description"}},
        {"planets.lua", {"planets"}},
        {"accolades.lua", {"accolades"}},
        {"default_profile/campaign.lua", {"campaign"}},
        {"default_profile/squads.lua", {"squads"}},
        {"default_profile/inventory.lua", {"inventory", "destroyed_inventory"}},
        {"default_profile/notifications.lua", {"notifications"}},
        {"missions/ash_fields_vigil.lua", {"ash_fields_vigil"}},
        {"missions/cinder_hollow_raid.lua", {"cinder_hollow_raid"}},
        {"missions/ember_ford_hold.lua", {"ember_ford_hold"}},
        {"goals/vendrake_hunt.lua", {"vendrake_hunt"}},
        {"events/refugee_column.lua", {"refugee_column"}},
    };
    for (const Case& test : cases)
    {
        // A path that starts with "data:" is used as it is, and the others are put under the
        // campaign folder: "planets.lua" becomes "data:campaign/xp2_ordovar/planets.lua".
        const std::string path =
            std::string(test.path).starts_with("data:") ? test.path : folder + test.path;
        // Each file gets a state of its own. In a shared one, a table left behind by an earlier
        // file could hide the fact that a later file does not define it.
        Velloc state("", false);
        ASSERT_TRUE(LoadCampaignDataFile(state, path.c_str())) << path;
        for (const char* table : test.tables)
        {
            EXPECT_TRUE(state.TableExists(table)) << path << ": " << table;
        }
    }
}

// The whole sample through the campaign's own readers: every file is read without a content
// error, every text it names is in the string table, and the records hold what the files say.
TEST(SampleCampaignTest, LoadsThroughTheReadersWithoutContentErrorsOrMissingTexts)
{
    testsupport::SampleCampaignData data;
    ASSERT_TRUE(data.IsLoaded());
    std::string error;
    // The string table must be loaded before the text checks and before the enemy race's name is
    // read as text further down.
    ASSERT_TRUE(Localizer::ResLoad(testsupport::SampleDataFolder() + "/../Locale/english", &error))
        << error;
    // Set up ahead of the first reader and counted after the last, so that an error from any load
    // in between is caught, even where the loaded record looks right.
    testsupport::ContentCapture content;
    // An id of 0 counts as no text and fails at once, without a lookup. The string found is thrown
    // away, as only its existence matters, and the label tells which text failed.
    const auto expectText = [](const LocString& text, const char* what)
    {
        LocString found;
        EXPECT_TRUE(text.GetID() != 0 && Localizer::GetString(found, text.GetID()))
            << what << " " << text.GetID();
    };

    CampaignTuning tuning("data:campaign/tuning.lua");
    EXPECT_EQ(tuning.GetVyrmidRatingBounds(), (std::vector<int32_t>{10, 25, 45}));
    EXPECT_EQ(tuning.GetDefaultOwner(Blueprint("sbps\\ordovar\\quarry_line")), 2);
    EXPECT_NE(tuning.FindStratagemInfo(Blueprint("ebps\\neutral\\strategic_point")), nullptr);
    EXPECT_NE(tuning.FindStratagemInfo(Blueprint("ebps\\neutral\\mending_post")), nullptr);
    ASSERT_EQ(tuning.GetCompletionMessages().size(), 3u);
    ASSERT_EQ(tuning.GetCorruptionTitles().size(), 3u);
    for (const LocString& title : tuning.GetCorruptionTitles())
    {
        expectText(title, "corruption title");
    }

    // The state is given the address of the tuning, so the tuning has to outlive it. Locals are
    // destroyed in reverse order, which makes the order of these two declarations matter.
    CampaignState state(&tuning, nullptr, true);
    ASSERT_TRUE(state.LoadProfileTables("data:campaign/xp2_ordovar/default_profile/"));
    EXPECT_EQ(state.GetSquadCount(), 3);
    EXPECT_EQ(state.GetPlanetCount(), 2);
    EXPECT_EQ(state.GetGoalCount(), 1);
    EXPECT_EQ(state.GetEventCount(), 1);
    EXPECT_EQ(state.GetNotificationCount(), 1);
    EXPECT_EQ(state.GetCommentCount(CampaignComment::kNpcCommentList), 1);
    EXPECT_EQ(state.GetRaceBlueprint(), Blueprint("racebps\\ordovar"));
    const CampaignDescription* description = state.GetCampaignRecord();
    ASSERT_NE(description, nullptr);
    EXPECT_STREQ(description->GetId(), "xp2_ordovar");
    EXPECT_STREQ(description->GetFirstMission(), "ash_fields_vigil");
    EXPECT_STREQ(description->GetLastMission(), "ember_ford_hold");
    EXPECT_FALSE(description->IsArmyBuilder());
    EXPECT_EQ(description->GetLeaderSquadBlueprint(), Blueprint("sbps\\ordovar\\deepcut_captain"));
    EXPECT_STREQ(description->GetPlayerChapterName(0), "ordovar_iron_guard");
    EXPECT_EQ(description->GetCoopGuestRewards().size(), 2u);
    // The first day: both missions of Orveth on their locations, Dolmara locked and empty.
    ASSERT_NE(state.GetPlanet(0), nullptr);
    // Both planets are checked with ASSERT because the lines below go through these pointers; a
    // null must end the test and not crash it.
    ASSERT_NE(state.GetPlanet(1), nullptr);
    EXPECT_EQ(state.GetPlanet(0)->GetMissionCount(), 2);
    EXPECT_EQ(state.GetPlanet(1)->GetMissionCount(), 0);
    EXPECT_TRUE(state.GetPlanet(1)->IsLocked());
    // Guards the use of locations[0] below, as an out-of-range index on a vector is undefined.
    ASSERT_EQ(state.GetPlanet(0)->locations.size(), 2u);
    EXPECT_STREQ(state.GetPlanet(0)->locations[0]->GetMapPath(),
                 "data:maps/campaign/ash_fields_vigil");
    EXPECT_EQ(state.GetPlanet(0)->locations[0]->GetStratagemCount(), 2);

    struct MissionCase
    {
        const char* name;
        int32_t kind;
    };
    for (const MissionCase& test : {MissionCase{"ash_fields_vigil", Mission_Scripted},
                                    MissionCase{"cinder_hollow_raid", Mission_Assassinate},
                                    MissionCase{"ember_ford_hold", Mission_Defend}})
    {
        // Takes the campaign's id and the mission's name, whereas the goal and event loaders below
        // take a full data path. The caller owns the mission, which is freed at the end of each
        // pass.
        const std::unique_ptr<CampaignMission> mission = LoadMission("xp2_ordovar", test.name);
        ASSERT_NE(mission, nullptr) << test.name;
        EXPECT_EQ(mission->GetKind(), test.kind) << test.name;
        expectText(mission->GetName(), test.name);
        ASSERT_NE(mission->GetEnemyPlayer(), nullptr) << test.name;
        EXPECT_STREQ(mission->GetEnemyPlayer()->race.data(), "vendrake");
        EXPECT_NE(mission->GetArmyBuilderWargearReward(), nullptr) << test.name;

        MissionHistoryEntry history;
        // Fills the history from the mission itself and not from a profile entry, so title, kind
        // and enemy race must agree with their source. The race is stored as the id "vendrake",
        // while the history gives the display name "Vendrake".
        history.CopyFromMission(*mission);
        EXPECT_EQ(history.GetTitle(), mission->GetName());
        EXPECT_EQ(history.GetMissionKind(), test.kind);
        EXPECT_EQ(history.GetEnemyRaceName().GetText(), u"Vendrake");
    }

    const std::unique_ptr<CampaignGoal> goal =
        LoadGoal("data:campaign/xp2_ordovar/goals/vendrake_hunt.lua");
    ASSERT_NE(goal, nullptr);
    EXPECT_EQ(goal->GetEbpFilters().size(), 2u);
    const std::unique_ptr<CampaignEvent> event =
        LoadEvent("data:campaign/xp2_ordovar/events/refugee_column.lua");
    ASSERT_NE(event, nullptr);
    EXPECT_EQ(event->GetMaxRepeatCount(), 2);
    const std::unique_ptr<AccoladeData> accolades = LoadAccolades("xp2_ordovar");
    ASSERT_NE(accolades, nullptr);
    // Every accolade must come with exactly three levels; a level dropped while loading would show
    // here even if no error was reported.
    for (const std::vector<AccoladeLevel>& levels : accolades->levels)
    {
        EXPECT_EQ(levels.size(), 3u);
    }
    EXPECT_EQ(accolades->enemyRaceBags.size(), 1u);

    // The captured lines are printed on failure, since the count alone would not tell which file
    // or key was at fault.
    EXPECT_EQ(content.Count("ERROR"), 0u) << testing::PrintToString(content.Lines());
    // Comes last because the texts checked above are looked up in the loaded table, which the
    // Localizer holds outside this test's own objects.
    Localizer::ResUnload();
}
}  // namespace
