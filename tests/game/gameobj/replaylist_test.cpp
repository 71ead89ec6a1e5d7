/*
 * Exercises listing, saving and naming of replays against the scratch "playback:" folder of the
 * fixture. A test puts files there, by recording a match into temp.rec or from bytes built in
 * memory, then calls the list, save or naming function and reads the result back through the
 * replay header and its records. Names and dates come from the fixture's virtual clock, which
 * moves only when a test advances it, so an expected name or date must be computed before the
 * clock moves on. The date text has its own table test, which needs neither folder nor clock.
 */
#include "game/game/src/gameobj/replay/replaylist.h"

#include <gtest/gtest.h>

#include "engine/base/utf.h"
#include "engine/corvane/tracecapture.h"
#include "engine/localizer/localizer.h"
#include "game/gameobj/replaytestsupport.h"

namespace
{
using corvanetest::TraceCapture;
using namespace replaytest;

// Re-encodes the records of a replay so that two files can be compared by their records alone;
// their headers may differ in session name and date. The result has one element per record, so its
// size is also the record count.
std::vector<std::vector<uint8_t>> EncodedRecords(const std::string& path)
{
    GameInfo info;
    uint32_t frameCount = 0;
    uint64_t firstRecord = 0;
    // EXPECT is used because the ASSERT macros return without a value and so cannot stand in a
    // function that returns one.
    EXPECT_TRUE(ReadReplayHeader(path, info, frameCount, firstRecord));
    fs::ByteStreamProxy file = fs::FilePath::OpenStream(path, fs::ByteStream::ModeRead);
    // ReadRecords starts at the current stream position, so the header and chunks must be skipped
    // first; the header reader has supplied the offset.
    file.Seek(static_cast<int64_t>(firstRecord));
    ReplayRecordQueue records;
    ReplayFile::ReadRecords(file, records);
    std::vector<std::vector<uint8_t>> encoded;
    for (const std::unique_ptr<ReplayRecord>& record : records)
    {
        encoded.emplace_back();
        // AppendRecord adds to the end of the bytes it is given, hence a fresh vector for each
        // record.
        ReplayFile::AppendRecord(*record, encoded.back());
    }
    return encoded;
}

// The date text a replay written now carries, on the fixture's fixed clock.
std::u16string DateTextNow()
{
    return ReplayFile::MakeDateText(Plat::Time::TimeNow());
}

std::string ExpectedName(const char* scenario)
{
    // Reads the clock at the call, so the name fits a saved file only while the test has not
    // advanced the clock since saving.
    const Plat::Time::DateTime now = Plat::Time::TimeNow();
    char name[128];
    // Fields are padded with zeros: ashen_ridge on 2 January 2026 at 03:04:05 gives
    // "playback:ashen_ridge.2026-01-02.03-04-05.rec". The fixed parts take 33 characters, which
    // leaves 94 for the scenario before the buffer would cut the name.
    std::snprintf(name, sizeof(name), "playback:%s.%04d-%02d-%02d.%02d-%02d-%02d.rec", scenario,
                  now.year, now.month, now.day, now.hour, now.minute, now.second);
    return name;
}

class ReplayListTest : public ReplayTest
{
};

// The copies of temp.rec all hold the same valid replay, so only their names can decide whether
// they are listed.
TEST_F(ReplayListTest, ListsSavedReplaysButNotTheTempReplayOrOtherGameData)
{
    RecordTemp(5);
    const std::vector<uint8_t> temp = ReadFileBytes(Disk("temp.rec"));
    // The temp replay is left out by name whatever its letter case.
    WriteFileBytes(Disk("TEMP.REC"), temp);
    WriteFileBytes(Disk("Temp.rec2"), temp);
    WriteFileBytes(Disk("kept.rec"), temp);
    WriteFileBytes(Disk("notes.txt"), temp);
    WriteFileBytes(Disk("junk.rec"), {1, 2, 3});
    // The checksum is switched only while other.rec is built, so that its header carries a foreign
    // value, and is set back before the list is made.
    g_dataChecksum = kOtherDataChecksum;
    WriteFileBytes(Disk("other.rec"), BuildReplay(SinglePlayerInfo(), 0, {}));
    g_dataChecksum = kDataChecksum;

    TraceCapture trace;
    // Starts with three default entries to show that the list is replaced, not appended to.
    std::vector<ReplayListEntry> list(3);
    BuildReplayList(list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE(fs::FilePath::ArePathsEqual(list[0].filePath, "playback:kept.rec"));
    // Two error lines, one each for junk.rec and other.rec: files passed over because of their
    // name are not reported.
    EXPECT_EQ(trace.Count("GAME -- Error reading header for recorded game "), 2u);
    EXPECT_EQ(trace.Count("other.rec"), 1u);
    EXPECT_EQ(trace.Count("junk.rec"), 1u);
}

// A replay of three slots, slot 1 open: the open slot has only its team and the empty name;
// slots past the count keep their defaults.
TEST_F(ReplayListTest, AnEntryCarriesTheHeaderAndTheSlotsOfTheDescription)
{
    GameInfo info =
        MakeGameInfo(GT_MULTIPLAYER_SKIRMISH, {{GameInfo::LocalHuman, kStationA, 1000},
                                               {GameInfo::Open, 0, 0},
                                               {GameInfo::RemoteComputer, kStationB, 1001}});
    info.GetPlayer(0).onlineLevel = 12;
    info.GetPlayer(0).colours.value = 77;
    WriteFileBytes(Disk("three.rec"), BuildReplay(info, 0, {}));

    std::vector<ReplayListEntry> list;
    BuildReplayList(list);
    ASSERT_EQ(list.size(), 1u);
    const ReplayListEntry& entry = list[0];
    EXPECT_EQ(entry.sessionName, u"Recorded match");
    EXPECT_EQ(entry.scenario.GetPath(), kScenarioPath);
    EXPECT_EQ(entry.buildNumber, ReplayFile::kBuildNumber);
    EXPECT_EQ(entry.dataChecksum, kDataChecksum);
    EXPECT_EQ(entry.dateText, DateTextNow());
    EXPECT_EQ(entry.playerCount, 3);

    const ReplayListEntry::Slot& first = entry.slots[0];
    EXPECT_EQ(first.name, u"Player A");
    EXPECT_EQ(first.kind, GameInfo::LocalHuman);
    EXPECT_EQ(first.userId, 7000u);
    EXPECT_EQ(first.raceName, "ordovars");
    EXPECT_EQ(first.raceId, 3);
    EXPECT_EQ(first.onlineLevel, 12);
    EXPECT_EQ(first.colours.value, 77);
    // MakeGameInfo also gave this slot the name "Player B", a race and user id 7001; the entry
    // drops all of these because the slot is open, and keeps team 1.
    const ReplayListEntry::Slot& open = entry.slots[1];
    EXPECT_EQ(open.team, 1u);
    EXPECT_TRUE(open.name.empty());
    EXPECT_EQ(open.kind, GameInfo::Open);
    EXPECT_TRUE(open.raceName.empty());
    EXPECT_EQ(open.userId, 0u);
    EXPECT_EQ(entry.slots[2].kind, GameInfo::RemoteComputer);
    EXPECT_EQ(entry.slots[2].team, 2u);
    for (size_t i = 3; i < entry.slots.size(); ++i)
    {
        EXPECT_TRUE(entry.slots[i].name.empty() && entry.slots[i].team == 0 &&
                    entry.slots[i].kind == GameInfo::Open && entry.slots[i].raceId == 255)
            << "slot " << i;
    }
}

TEST_F(ReplayListTest, SavesACopyNamedAfterTheScenarioAndTheTimeOfSaving)
{
    std::vector<ScheduledEvent> events;
    // An event before frame 3 puts a recorded event among the frames, so the comparison below
    // covers both kinds of record.
    events.push_back({3, std::make_unique<RecordedKillPlayerCmd>(1001, 1)});
    RecordTemp(12, SinglePlayerInfo(), events);
    // The clock advances in microseconds: 3 * 3600 + 61 is 10861 seconds, or 3:01:01.
    m_clock.Advance(int64_t{3 * 3600 + 61} * 1000000);  // saved later: another date text

    std::string path;
    ASSERT_TRUE(SaveReplay(m_recorder, u"Our best match", nullptr, path));
    EXPECT_EQ(path, ExpectedName("ashen_ridge"));
    // The records are copied unchanged; the session name and the date are what the saved header
    // has anew.
    EXPECT_EQ(EncodedRecords(path), EncodedRecords(GameRecorder::kTempReplayPath));

    GameInfo saved;
    uint32_t savedFrames = 0;
    uint64_t firstRecord = 0;
    std::u16string savedDate;
    ASSERT_TRUE(
        ReadReplayHeader(path, saved, savedFrames, firstRecord, nullptr, nullptr, &savedDate));
    GameInfo temp;
    uint32_t tempFrames = 0;
    std::u16string tempDate;
    ASSERT_TRUE(ReadReplayHeader(GameRecorder::kTempReplayPath, temp, tempFrames, firstRecord,
                                 nullptr, nullptr, &tempDate));
    EXPECT_EQ(savedFrames, 12u);
    EXPECT_EQ(tempFrames, 12u);
    EXPECT_EQ(saved.GetSessionName(), u"Our best match");
    EXPECT_EQ(temp.GetSessionName(), u"Recorded match");
    EXPECT_EQ(savedDate, DateTextNow());
    EXPECT_NE(savedDate, tempDate);

    // The same scenario twice within one second: the name is taken.
    std::string second = "stale";
    // The failed save must also clear the path, which is why it starts as "stale".
    EXPECT_FALSE(SaveReplay(m_recorder, u"Again", nullptr, second));
    EXPECT_TRUE(second.empty());
    // The name resolves time to one second, so one second later it is free again.
    m_clock.Advance(1000000);
    EXPECT_TRUE(SaveReplay(m_recorder, u"Again", nullptr, second));
    EXPECT_NE(second, path);

    // A name longer than 47 characters is kept cut to 47.
    m_clock.Advance(1000000);
    const std::u16string longName(60, u'n');
    ASSERT_TRUE(SaveReplay(m_recorder, longName, nullptr, second));
    ASSERT_TRUE(ReadReplayHeader(second, saved, savedFrames, firstRecord));
    EXPECT_EQ(saved.GetSessionName(), longName.substr(0, 47));
}

TEST_F(ReplayListTest, SavingClosesARunningRecordingFirst)
{
    const GameInfo info = SinglePlayerInfo();
    // Opened directly because RecordTemp would close the recorder, and this test needs it still
    // running when SaveReplay is called.
    ASSERT_TRUE(m_recorder.OpenForWrite(GameRecorder::kTempReplayPath, info));
    RecordSinglePlayer(m_recorder, info, 5);
    std::string path;
    ASSERT_TRUE(SaveReplay(m_recorder, u"Running", nullptr, path));
    EXPECT_FALSE(m_recorder.IsRecording());
    // Five frames without scheduled events give five records, so nothing of the running match is
    // lost in the copy.
    EXPECT_EQ(EncodedRecords(path).size(), 5u);
}

TEST_F(ReplayListTest, SavingFailsWithoutAValidTempReplayOrWhenTheFileToRemoveStays)
{
    std::string path = "stale";
    EXPECT_FALSE(SaveReplay(m_recorder, u"Nothing", nullptr, path));  // no temp.rec
    EXPECT_TRUE(path.empty());
    WriteFileBytes(Disk("temp.rec"), {0, 1, 2});
    EXPECT_FALSE(SaveReplay(m_recorder, u"Broken", nullptr, path));

    RecordTemp(3);
    const std::string missing = "playback:gone.rec";
    // The file to replace does not exist, so it cannot be removed and the whole save fails.
    EXPECT_FALSE(SaveReplay(m_recorder, u"Replace", &missing, path));
    WriteFileBytes(Disk("old.rec"), {1});
    const std::string old = "playback:old.rec";
    // Succeeds within the same second as the failed attempt, so that attempt left no file under
    // this name. The replaced file need not be a replay; here it is a single byte.
    ASSERT_TRUE(SaveReplay(m_recorder, u"Replace", &old, path));
    EXPECT_FALSE(std::filesystem::exists(Disk("old.rec")));
}

TEST_F(ReplayListTest, TheScenarioFileNameIsReducedToPlainCharacters)
{
    struct Case
    {
        const char* name;
        const char* plain;
    };
    // Letters, digits, "_" and "-" stay, and each other byte becomes one "_". An accented letter
    // of two UTF-8 bytes therefore gives two, and an empty name falls back to "replay".
    const Case cases[] = {
        {"ashen_ridge", "ashen_ridge"}, {"Ashen-Ridge2", "Ashen-Ridge2"},         {"..", "__"},
        {"a/b\\c:d", "a_b_c_d"},        {"name with blanks", "name_with_blanks"}, {"", "replay"},
        {"\xC3\xA9t\xC3\xA9", "__t__"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(MakePlainFileName(c.name), c.plain) << c.name;
    }
    // Long names are cut to 200 characters.
    EXPECT_EQ(MakePlainFileName(std::string(300, 'x')).size(), 200u);

    // A known scenario whose file name has other characters still gives a plain name.
    ScenarioInfo odd = TestScenario();
    odd.SetPath("Data:Maps/PvP/ridge of ash (v2)");
    WorldManager::Instance()->AddScenario(WorldManager::ScenarioList::Multiplayer, odd);
    GameInfo info = SinglePlayerInfo();
    info.SetScenario(odd);
    RecordTemp(2, info);
    std::string path;
    ASSERT_TRUE(MakeReplayFileName(GameRecorder::kTempReplayPath, path));
    // The blanks and both brackets each turn into "_", so " (" gives the double one before "v2".
    EXPECT_EQ(path, ExpectedName("ridge_of_ash__v2_"));
}
}  // namespace

// Without string tables the date text is the date, a blank and the time, each as the
// localiser formats it.
TEST(ReplayDateTextTest, IsTheDateAndTheTimeOfTheGivenMoment)
{
    struct Case
    {
        Plat::Time::DateTime when;
        const char16_t* text;
    };
    // Hours are on the twelve-hour clock, month, day and hour have no leading zero, and seconds
    // are dropped: 22:13:20 reads "10:13 PM".
    const Case cases[] = {
        {{2023, 11, 14, 22, 13, 20}, u"11/14/2023 10:13 PM"},
        {{2026, 1, 2, 3, 4, 5}, u"1/2/2026 3:04 AM"},
        {{1999, 12, 31, 23, 59, 59}, u"12/31/1999 11:59 PM"},
    };
    for (const Case& c : cases)
    {
        const std::u16string text = ReplayFile::MakeDateText(c.when);
        EXPECT_EQ(text, c.text) << base::Utf16ToUtf8(text);
        EXPECT_LE(text.size(), ReplayFile::kDateTextLength);
    }
}
