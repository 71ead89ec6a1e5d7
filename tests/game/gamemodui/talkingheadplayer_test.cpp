// The talking-head player: the word-gap estimate and its bounds, the speech timing file, the
// speech cache (the later of two paths of one number, every damaged form ignored with a
// content message), sticky lines replayed every 10 s while the next waits, voice-only lines
// with their closing countdown, a line that does not queue behind dropping the queue, requests
// while a cinematic is skipped, the input release and the texts shown in the intel-events
// panel.
#include "game/gamemodui/talkingheadplayer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/utf.h"
#include "engine/filesystem/filepath.h"
#include "engine/localizer/localizer.h"
#include "engine/localizer/stringtablesource.h"
#include "engine/murmel/pooledcontainer.h"
#include "engine/platform/options.h"
#include "game/gamemodui/panels/inteleventspanel.h"
#include "game/scaleform/sfdivxmovie.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/sfwidget.h"
#include "kits/gfx/recordingmovieview.h"
#include "speechtesting.h"

namespace
{
// Each number serves both as a text id in the test's string table and as the trailing number of a
// voice path. kName has a text but no voice, and kUnknown has neither.
constexpr int32_t kShort = 7400001;   // "a b c"
constexpr int32_t kLong = 7400002;    // 80 words
constexpr int32_t kMedium = 7400003;  // 20 words
constexpr int32_t kName = 7400010;
constexpr int32_t kUnknown = 7400099;

// Joins the words with single spaces, so a text of n words has n - 1 gaps: Words(20) gives 19, and
// at 0.25 s per gap that is the 4.75 s expected for kMedium.
std::string Words(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
    {
        text += i == 0 ? "word" : " word";
    }
    return text;
}

// The cache's bytes for these paths (docs/formats/speechcache.md).
std::vector<uint8_t> CacheBytes(const std::vector<std::string>& paths)
{
    // A record is a four-byte count followed by that many path bytes, with no terminator and no
    // header before the first record. The path "ab" becomes 02 00 00 00 61 62, and an empty list
    // gives an empty buffer.
    std::vector<uint8_t> bytes;
    for (const std::string& path : paths)
    {
        const uint32_t length = static_cast<uint32_t>(path.size());
        // The low byte goes first, so a length of 16 is written as 10 00 00 00 whatever the byte
        // order of the machine.
        for (int shift = 0; shift < 32; shift += 8)
        {
            bytes.push_back(static_cast<uint8_t>(length >> shift));
        }
        bytes.insert(bytes.end(), path.begin(), path.end());
    }
    return bytes;
}

// Drives a player by hand-fed frame times against a recording movie and logged services. The
// speech timing, the string table and the play counts are shared by the whole process, so SetUp
// and TearDown bring them back to a known state around each test.
class TalkingHeadPlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The timing is static in the player class, so values loaded by an earlier test would
        // otherwise change the estimates here. The defaults give a 2.5 s minimum, a 14 s maximum
        // and 0.25 s per gap.
        TalkingHeadPlayer::SetTiming({});
        std::vector<uint8_t> bytes;
        std::string error;
        // One entry per line, the id and the text split by a tab. Entry 43350 is the text shown
        // for an id that has none, with the id put in place of %1%.
        const std::string table = std::to_string(kShort) + "\ta b c\n" + std::to_string(kLong) +
                                  "\t" + Words(80) + "\n" + std::to_string(kMedium) + "\t" +
                                  Words(20) + "\n" + std::to_string(kName) +
                                  "\tSergeant Vell\n43350\tMissing text #%1%\n";
        ASSERT_TRUE(loc::StringTableSource::Compile(table, bytes, &error)) << error;
        ASSERT_TRUE(Localizer::ResLoadFromMemory(bytes, "talkinghead", &error)) << error;
        // Play counts are kept by path name outside the player, so they are cleared for the tests
        // that compare them with absolute numbers.
        murmel::clearPlayedNames();
    }
    void TearDown() override
    {
        Localizer::ResUnload("talkinghead");
        TalkingHeadPlayer::SetTiming({});
    }

    // An in-game player on the intel-events panel, with the test's services.
    std::unique_ptr<TalkingHeadPlayer> MakePlayer(bool inGame = true)
    {
        // The lambdas capture the fixture rather than copies of its flags, so a test can flip
        // paused or skipping after the player is built and the next query sees it.
        TalkingHeadPlayer::Services services;
        services.isPaused = [this]() { return paused; };
        services.isSkipping = [this]() { return skipping; };
        // Logs the request and then really plays it, so a test can check the order of paths in
        // voices, the play count by name and the state of the sound handle.
        services.playVoice = [this](const char* path, bool positional, murmel::PooledHandle& h)
        {
            voices.push_back(path);
            positionalVoices += positional ? 1 : 0;
            return murmel::playStreamed(path, h, TalkingHeadPlayer::kVoiceChannel);
        };
        services.releaseInput = [this]() { ++inputReleases; };
        services.scriptLog = [this](const char* text) { scriptLog.push_back(text); };
        auto player = std::make_unique<TalkingHeadPlayer>(inGame, TalkingHeadPlayer::kInGameSlot,
                                                          services, &panel);
        // Only kShort and kMedium get a voice; a line with kLong or kUnknown runs without one.
        // EXPECT is used because ASSERT returns without a value and cannot stand in a function
        // that returns a pointer.
        EXPECT_TRUE(player->LoadSpeechCacheBytes(
            CacheBytes({"streamed_speech/sp/vell_" + std::to_string(kShort) + ".bsc",
                        "streamed_speech/sp/vell_" + std::to_string(kMedium) + ".bsc"}),
            "test"));
        return player;
    }

    // The serial set by MakeLine is what the tests use to recognise a line in the queue. With the
    // duration left at 0 and no voice to play, the player falls back on its estimate.
    TalkingHeadPlayer::Line Line(int32_t locId, float duration = 0.0f)
    {
        TalkingHeadPlayer::Line line = TalkingHeadPlayer::MakeLine(locId);
        line.actor = "vell";
        line.duration = duration;
        return line;
    }

    SFWidget* Clip(const char* path) const { return panel.FindWidget(path); }

    // The order of these members matters: the view is created from the definition and the panel
    // from the view. Destruction runs the other way, so the panel goes first and the audio last.
    speechtest::AudioRunning audio;
    GFxPtr<RecordingMovieDef> definition{
        GFxNew<RecordingMovieDef>("intel_events_panel.uid", 800.0f, 240.0f)};
    GFxPtr<GFxMovieView> view{definition->CreateInstance(true)};
    IntelEventsPanel panel{view.Get()};
    bool paused = false;
    bool skipping = false;
    std::vector<std::string> voices;
    int positionalVoices = 0;
    int inputReleases = 0;
    std::vector<std::string> scriptLog;
};

TEST_F(TalkingHeadPlayerTest, WordGapsGiveTheEstimateBetweenTheBounds)
{
    // The expected counts follow a flag that a space sets and the next character, space or not,
    // counts and clears. In "a b c" both b and c find it set, giving 2; in "a " nothing follows to
    // take it, giving 0.
    const struct
    {
        const char16_t* text;
        int32_t gaps;
    } gaps[] = {
        {u"a b c", 2}, {u"word", 0}, {u"", 0}, {u" a", 1},
        {u"a ", 0},    {u"a  b", 1},  // the second space takes the count, the word finds it clear
        {u"a   b", 2},                // the third space arms the count again, the word takes it
    };
    for (const auto& c : gaps)
    {
        EXPECT_EQ(TalkingHeadPlayer::CountWordGaps(c.text), c.gaps) << base::Utf16ToUtf8(c.text);
    }
    // The estimate is the gap count times the seconds per word, held between the two bounds: 79
    // gaps make 19.75 s, cut to 14, and 2 gaps make 0.5 s, raised to 2.5. An id without a text
    // gets a fixed 5 s.
    const struct
    {
        int32_t locId;
        float seconds;
    } estimates[] = {
        {kShort, 2.5f},    // three one-letter words: 2 gaps, 0.5 s, the minimum
        {kMedium, 4.75f},  // 19 gaps
        {kLong, 14.0f},    // 79 gaps: the maximum
        {kUnknown, 5.0f},  // no text
        {-4, 5.0f},
    };
    for (const auto& c : estimates)
    {
        EXPECT_FLOAT_EQ(TalkingHeadPlayer::EstimateSpeechDuration(c.locId), c.seconds) << c.locId;
    }

    // The timing file: a missing key keeps its value, a file that does not run keeps all.
    ASSERT_TRUE(TalkingHeadPlayer::LoadSpeechTimingText(
        "PHS_minSpeechTime = 1.0\nPHS_secsPerWord = 0.5\nPHS_maxSpeechTime = 'long'\n", "t"));
    EXPECT_FLOAT_EQ(TalkingHeadPlayer::GetTiming().minSpeechTime, 1.0f);
    // The file gave a string where a number belongs, so the maximum stays at its earlier value.
    EXPECT_FLOAT_EQ(TalkingHeadPlayer::GetTiming().maxSpeechTime, 14.0f);
    // The new rate applies at once: 19 gaps at 0.5 s give 9.5 s, which lies between the bounds of
    // 1 and 14.
    EXPECT_FLOAT_EQ(TalkingHeadPlayer::EstimateSpeechDuration(kMedium), 9.5f);
    // Neither a script that fails to parse nor a path that cannot be opened may touch the timing,
    // so the values from the first load must still be there afterwards.
    EXPECT_FALSE(TalkingHeadPlayer::LoadSpeechTimingText("PHS_minSpeechTime = ", "broken"));
    EXPECT_FALSE(TalkingHeadPlayer::LoadSpeechTiming("DATA:simulation/no_such_file.lua"));
    EXPECT_FLOAT_EQ(TalkingHeadPlayer::GetTiming().minSpeechTime, 1.0f);
    EXPECT_FLOAT_EQ(TalkingHeadPlayer::GetTiming().secsPerWord, 0.5f);
}

TEST_F(TalkingHeadPlayerTest, TheCacheMapsNumbersToPathsTheLaterWinning)
{
    auto player = MakePlayer();
    ASSERT_TRUE(player->LoadSpeechCacheBytes(CacheBytes({
                                                 "sp/first_17.bsc",
                                                 "sp\\other\\second_17.bsc",
                                                 "sp/no_number.bsc",
                                                 "sp/zero_0.bsc",
                                                 "sp/m_kell_42",
                                             }),
                                             "two"));
    // Loading replaces the map rather than adding to it: the two paths from MakePlayer are gone,
    // the two numbered 17 share one entry, and the paths without a usable number are not stored.
    EXPECT_EQ(player->GetSoundPathCount(), 2u);
    EXPECT_STREQ(player->FindSpeechSoundPath(17), "sp\\other\\second_17.bsc");
    EXPECT_STREQ(player->FindSpeechSoundPath(42), "sp/m_kell_42");
    // Zero means "no number", so a path ending in _0 cannot be looked up.
    EXPECT_EQ(player->FindSpeechSoundPath(0), nullptr);
    // A buffer of no bytes is a valid cache with no paths: the load succeeds and empties the map,
    // unlike a damaged one, which reports failure.
    EXPECT_TRUE(player->LoadSpeechCacheBytes({}, "empty"));
    EXPECT_EQ(player->GetSoundPathCount(), 0u);

    // The number is the run of digits that ends the file name once directory and extension are
    // taken off, either after the last underscore or as the whole name. A letter among the digits
    // spoils it, and an underscore in a directory does not count.
    const struct
    {
        const char* path;
        int32_t locId;
    } names[] = {
        {"a/b/name_123.bsc", 123},
        {"name_123", 123},
        {"x:name_7.wav", 7},
        {"123.bsc", 123},
        {"name_12a.bsc", 0},
        {"name_.bsc", 0},
        {"", 0},
        {"n_9999999999.bsc", 0},  // beyond a text id
        {"dir_5/name.bsc", 0},
    };
    for (const auto& c : names)
    {
        EXPECT_EQ(TalkingHeadPlayer::LocIdOfSoundPath(c.path), c.locId) << c.path;
    }
}

TEST_F(TalkingHeadPlayerTest, ADamagedCacheIsIgnoredWithAMessageAndLinesPlayByTheirEstimate)
{
    // The first path has 16 characters, so its record fills bytes 0 to 19. The second count starts
    // at byte 20 and its 11 characters end the buffer at 35 bytes; the edits below rely on these
    // offsets.
    const std::vector<uint8_t> good =
        CacheBytes({"sp/a_" + std::to_string(kShort) + ".bsc", "sp/b_17.bsc"});
    std::vector<uint8_t> lengthBeyond = good;
    lengthBeyond[20] = 0xF0;  // the second path's count
    std::vector<uint8_t> hugeCount = good;
    // Byte 3 is the top byte of the first count, which turns 16 into 0xFF000010, or 4278190096. A
    // reader has to compare such a count with the bytes left without letting the sum wrap round.
    hugeCount[3] = 0xFF;
    std::vector<uint8_t> lengthZero = CacheBytes({"sp/a_1.bsc", ""});
    std::vector<uint8_t> trailing = good;
    // Three bytes are one short of a count, so the reader must fail on a third record even though
    // both paths before it were whole.
    trailing.insert(trailing.end(), {1, 0, 0});
    std::vector<uint8_t> zeroByte = good;
    // Byte 6 is the third character of the first path. The record's length still fits, so only a
    // check of the characters themselves can find this damage.
    zeroByte[6] = 0;
    const struct
    {
        const char* what;
        std::vector<uint8_t> bytes;
        const char* reason;
    } cases[] = {
        {"count cut", std::vector<uint8_t>(good.begin(), good.begin() + 2),
         "path 0: byte count cut off"},
        {"length beyond", lengthBeyond, "path 1: 240 bytes beyond the 11 left"},
        {"huge count", hugeCount, "path 0: 4278190096 bytes beyond"},
        {"path cut", std::vector<uint8_t>(good.begin(), good.end() - 1), "path 1: 11 bytes beyond"},
        {"length 0", lengthZero, "path 1: 0 bytes outside 1..259"},
        {"too long", CacheBytes({std::string(260, 'a')}), "path 0: 260 bytes outside 1..259"},
        {"trailing", trailing, "path 2: byte count cut off"},
        {"zero byte", zeroByte, "path 0: a zero byte"},
    };
    auto player = MakePlayer();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A good cache is loaded before each damaged one, so a count of 0 afterwards proves that
        // the failed load dropped the old paths and did not merely leave an empty map alone.
        ASSERT_TRUE(player->LoadSpeechCacheBytes(good, "good"));
        ASSERT_EQ(player->GetSoundPathCount(), 2u);
        // The capture starts after the good load, so the single line expected below can come only
        // from the damaged one.
        speechtest::TraceLines trace("CONTENT --");
        EXPECT_FALSE(player->LoadSpeechCacheBytes(c.bytes, "bad.cache"));
        EXPECT_EQ(player->GetSoundPathCount(), 0u);
        ASSERT_EQ(trace.Count(), 1u);
        EXPECT_NE(trace.Lines()[0].find("Speech cache 'bad.cache' is damaged"), std::string::npos)
            << trace.Lines()[0];
        EXPECT_NE(trace.Lines()[0].find(c.reason), std::string::npos) << trace.Lines()[0];
    }

    // Without its voice the line runs on its estimate.
    speechtest::TraceLines trace("GAME --");
    // The last damaged load left no paths, so this line has no voice and runs on the 2.5 s minimum
    // for its three short words.
    player->PlaySpeech(Line(kShort), false);
    player->Update(0.0f);
    EXPECT_TRUE(voices.empty());
    EXPECT_EQ(trace.Count("Using placeholder speech time (2.50 secs) for textID 7400001"), 1u);
    EXPECT_EQ(scriptLog[0], "Subtitle: No sound containers exists matching loc id #7400001");
    // The zero-length frame started the line without using up time: after 2.4 s it is still
    // running, and at 2.6 s it has passed its 2.5 s.
    player->Update(2.4f);
    EXPECT_TRUE(player->IsPlaying());
    player->Update(0.2f);
    EXPECT_FALSE(player->HasQueuedSpeech());
}

TEST_F(TalkingHeadPlayerTest, TwoStickyLinesTheFirstReplayedEveryTenSeconds)
{
    auto player = MakePlayer();
    TalkingHeadPlayer::Line first = Line(kShort, 1.0f);
    first.sticky = true;
    TalkingHeadPlayer::Line second = Line(kMedium, 1.0f);
    // Where the first line uses sticky, the second uses hold; the end of the test shows that this
    // flag also keeps a finished line in place.
    second.hold = true;
    player->PlaySpeech(first, true);
    player->PlaySpeech(second, true);
    const std::string firstVoice = "streamed_speech/sp/vell_7400001.bsc";
    const std::string secondVoice = "streamed_speech/sp/vell_7400003.bsc";

    // Frame steps of 0.5 s: the line starts at 0 and ends at 1 (its voice has no wave data, so
    // its time decides); 10 s held, it plays again at 10.5 and ends at 11.5.
    const struct
    {
        float until;
        size_t firstPlays;
        bool held;
    } steps[] = {
        {0.0f, 1, false},  {0.5f, 1, false}, {1.0f, 1, true},   {10.0f, 1, true},  // held 9.5 s
        {10.5f, 2, false},  // held 10 s: played again
        {11.5f, 2, true},  {20.5f, 2, true}, {21.0f, 3, false},
    };
    // The clock starts one step early so that the first Update, which starts the line, lands on
    // time 0. The frame that ends the line already counts as 0.5 s of holding, which is why 10 s
    // are reached at 10.5 and not at 11.
    float now = -0.5f;
    for (const auto& step : steps)
    {
        while (now < step.until)
        {
            player->Update(0.5f);
            now += 0.5f;
        }
        SCOPED_TRACE(now);
        // The count goes up with each replay, so it shows that the voice was requested again and
        // not just that the line stayed on screen.
        EXPECT_EQ(murmel::getPlayCount(firstVoice.c_str()), static_cast<int32_t>(step.firstPlays));
        EXPECT_EQ(player->IsHoldStarted(), step.held);
        EXPECT_EQ(murmel::getPlayCount(secondVoice.c_str()), 0) << "the second waits";
        ASSERT_EQ(player->GetQueue().size(), 2u);
        // A held line keeps its place at the front with its own serial; a replay does not put it
        // at the back or make a new entry.
        EXPECT_EQ(player->GetQueue().front().serial, first.serial);
        EXPECT_TRUE(Clip("/container_mc/intel_event")->IsVisible());
    }
    // Every replay counts as a start of its own: one line played at 0, 10.5 and 21 s gives three.
    EXPECT_EQ(player->GetStats().linesStarted, 3u);
    EXPECT_EQ(player->GetStats().linesShown, 3u);
    EXPECT_EQ(player->GetStats().voicesPlayed, 3u);
    EXPECT_EQ(player->GetStats().portraitsShown, 0u) << "no video without the movie manager";
    // The script ends the first; the second starts with the next frame and holds in its turn.
    player->SkipCurrent();
    player->Update(0.5f);
    EXPECT_EQ(murmel::getPlayCount(secondVoice.c_str()), 1);
    EXPECT_EQ(player->GetQueue().front().serial, second.serial);
    // Five seconds take the second line past its 1 s and into its hold, well short of a replay. A
    // held line still counts as playing.
    for (int i = 0; i < 10; ++i)
    {
        player->Update(0.5f);
    }
    EXPECT_TRUE(player->IsHoldStarted());
    EXPECT_TRUE(player->IsPlaying());
}

TEST_F(TalkingHeadPlayerTest, AVoiceOnlyLineArmsTheClosingCountdownAndShowsNothing)
{
    auto player = MakePlayer();
    TalkingHeadPlayer::Line line = Line(kShort, 1.0f);
    line.showText = false;
    line.positional = true;
    player->PlaySpeech(line, false);
    // PlaySpeech only queues. The line starts, and with it the closing countdown, in the next
    // Update.
    EXPECT_FALSE(player->IsClosing());
    player->Update(0.0f);
    EXPECT_TRUE(player->IsClosing());
    EXPECT_FLOAT_EQ(player->GetClosingTime(), 0.25f);
    EXPECT_EQ(voices, std::vector<std::string>{"streamed_speech/sp/vell_7400001.bsc"});
    // The line's positional flag has to reach the voice service, which counts it here.
    EXPECT_EQ(positionalVoices, 1);
    EXPECT_FALSE(Clip("/container_mc/intel_event")->IsVisible());
    EXPECT_TRUE(
        static_cast<SFText*>(Clip("/container_mc/intel_event/text/subtitle"))->GetText().IsEmpty());
    // The countdown is 0.25 s: 0.2 s leave it running, and the next 0.1 s take it past its end.
    player->Update(0.2f);
    EXPECT_TRUE(player->IsClosing());
    player->Update(0.1f);
    EXPECT_FALSE(player->IsClosing());
    EXPECT_TRUE(player->IsPlaying()) << "the voice goes on after the panel closed";
    EXPECT_EQ(player->GetStats().linesStarted, 1u);
    EXPECT_EQ(player->GetStats().linesShown, 0u);
    EXPECT_EQ(player->GetStats().voicesPlayed, 1u);
    // With the 0.3 s already spent this makes 1.1 s, past the line's 1 s, so it leaves the queue.
    player->Update(0.8f);
    EXPECT_FALSE(player->HasQueuedSpeech());

    // A sticky voice-only line is removed at its end instead of being held.
    line.sticky = true;
    player->PlaySpeech(line, false);
    player->Update(0.0f);
    // One frame passes the whole 1 s. Were the line held, it would still be in the queue here.
    player->Update(1.5f);
    EXPECT_FALSE(player->HasQueuedSpeech());
}

TEST_F(TalkingHeadPlayerTest, ALineWithoutQueueBehindStopsTheCurrentOneAndDropsTheQueue)
{
    auto player = MakePlayer();
    const TalkingHeadPlayer::Line a = Line(kShort, 3.0f);
    const TalkingHeadPlayer::Line b = Line(kMedium, 3.0f);
    const TalkingHeadPlayer::Line c = Line(kLong, 3.0f);
    const struct
    {
        const char* what;
        bool queueBehind;
        size_t queued;
    } cases[] = {
        {"behind", true, 3},
        {"not behind", false, 1},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.what);
        // Empties the queue left by the previous case, so the same three lines, with the same
        // serials, can be queued afresh.
        player->StopAll();
        EXPECT_TRUE(player->PlaySpeech(a, true));
        player->Update(0.0f);
        ASSERT_TRUE(player->IsPlaying());
        // The handle is taken while the first line still plays, so the same voice can be asked
        // below whether the third line stopped it.
        const murmel::PooledHandle voice = player->GetSound();
        ASSERT_NE(voice, nullptr);
        EXPECT_TRUE(player->PlaySpeech(b, true));
        // The set of queued ids changes inside PlaySpeech, before any Update, so a caller can see
        // a line that has not started yet.
        EXPECT_TRUE(player->GetQueuedLocIds()->Contains(kMedium)) << "seen at once";
        EXPECT_TRUE(player->PlaySpeech(c, k.queueBehind));
        // Queued behind, c joins a and b for three entries. Otherwise a is stopped, b is dropped
        // unheard, and c is alone.
        EXPECT_EQ(player->GetQueue().size(), k.queued);
        EXPECT_EQ(player->GetQueue().back().serial, c.serial);
        EXPECT_EQ(player->IsSpeechQueued(a.serial), k.queueBehind);
        EXPECT_EQ(player->IsSpeechQueued(b.serial), k.queueBehind);
        EXPECT_EQ(player->GetQueuedLocIds()->Contains(kShort), k.queueBehind);
        EXPECT_EQ(voice->active(), k.queueBehind) << "the current voice stops";
        // After the current line is stopped nothing plays until the next Update, since the new
        // line is only queued.
        EXPECT_EQ(player->IsPlaying(), k.queueBehind);
    }
    // The next frame starts the new line.
    player->Update(0.0f);
    // The last case left only c in the queue, so the line now playing must be c.
    EXPECT_TRUE(player->IsPlaying());
    EXPECT_EQ(player->GetQueue().front().serial, c.serial);
}

TEST_F(TalkingHeadPlayerTest, RequestsWhileACinematicIsSkippedAreDroppedButAccepted)
{
    // Skipping matters only to an in-game player; a front-end player queues both lines all the
    // same. In the middle case the second request does not ask to queue behind, yet the first
    // survives because it has not started.
    const struct
    {
        const char* what;
        bool inGame;
        bool skipping;
        size_t queued;
    } cases[] = {
        {"in-game, skipping", true, true, 0},
        {"in-game", true, false, 2},  // nothing plays yet: nothing to stop
        {"front end, skipping", false, true, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        skipping = c.skipping;
        auto player = MakePlayer(c.inGame);
        // The request returns true even when the line is thrown away, so a caller cannot tell from
        // the result whether it will be heard.
        EXPECT_TRUE(player->PlaySpeech(Line(kShort), true));
        EXPECT_TRUE(player->PlaySpeech(Line(kMedium), false));
        EXPECT_EQ(player->GetQueue().size(), c.queued);
        player.reset();
    }
}

TEST_F(TalkingHeadPlayerTest, ThePauseHoldsTheLineAndStoppingReleasesTheInputBlock)
{
    auto player = MakePlayer();
    TalkingHeadPlayer::Line line = Line(kShort, 1.0f);
    line.blockInput = true;
    line.sticky = true;
    player->PlaySpeech(line, false);
    player->Update(0.0f);
    // Comparing rfind from position 0 with 0 tests that the log line begins with this text and
    // leaves its ending open.
    EXPECT_EQ(scriptLog.front().rfind("Subtitle: blocking input and using sticky subtitle", 0), 0u);
    paused = true;
    // Five seconds would end the 1 s line many times over; during the pause none of it may be
    // taken off.
    player->Update(5.0f);
    EXPECT_FLOAT_EQ(player->GetRemaining(), 1.0f);
    paused = false;
    player->Update(0.5f);
    EXPECT_FLOAT_EQ(player->GetRemaining(), 0.5f);
    EXPECT_EQ(inputReleases, 0);
    // Held and played again after 10 s, the line still blocks the input.
    const int32_t plays = murmel::getPlayCount("streamed_speech/sp/vell_7400001.bsc");
    // These 12 s cover the remaining 0.5 s, the 10 s hold and one replay. They end before a second
    // hold runs out, so the count rises by exactly one.
    for (int i = 0; i < 24; ++i)
    {
        player->Update(0.5f);
    }
    EXPECT_EQ(murmel::getPlayCount("streamed_speech/sp/vell_7400001.bsc"), plays + 1);
    EXPECT_EQ(inputReleases, 0);
    // Stopping releases the block that the line took when it started. The second call finds no
    // line left and must not release again, or the releases would outnumber the blocks.
    player->StopAll();
    EXPECT_EQ(inputReleases, 1);
    player->StopAll();
    EXPECT_EQ(inputReleases, 1) << "one level per line";
}

TEST_F(TalkingHeadPlayerTest, TheSubtitleAndTheNameReachThePanel)
{
    auto player = MakePlayer();
    auto* subtitle = static_cast<SFText*>(Clip("/container_mc/intel_event/text/subtitle"));
    auto* name = static_cast<SFText*>(Clip("/container_mc/intel_event/text/actor_name"));
    EXPECT_FALSE(Clip("/container_mc/intel_event")->IsVisible()) << "hidden when bound";
    // In the second case the fallback text carries the id with thousands separators, and a name id
    // of -1 leaves the name empty. That also proves the previous speaker's name is cleared.
    const struct
    {
        int32_t locId;
        int32_t nameId;
        const char16_t* subtitle;
        const char16_t* name;
    } cases[] = {
        {kShort, kName, u"a b c", u"Sergeant Vell"},
        {kUnknown, -1, u"Missing text #7,400,099", u""},
    };
    for (const auto& c : cases)
    {
        TalkingHeadPlayer::Line line = Line(c.locId, 1.0f);
        line.actorNameId = c.nameId;
        // The second line does not queue behind, so it replaces the first, which still has its
        // full second to run.
        player->PlaySpeech(line, false);
        player->Update(0.0f);
        EXPECT_EQ(subtitle->GetText().GetText(), c.subtitle);
        EXPECT_EQ(name->GetText().GetText(), c.name);
        EXPECT_TRUE(Clip("/container_mc/intel_event")->IsVisible());
        EXPECT_TRUE(Clip("/container_mc/intel_event/subtitle_background_mc")->IsVisible());
        // No portrait plays without the movie manager: the clip is hidden.
        EXPECT_FALSE(Clip("/container_mc/intel_event/portrait")->IsVisible());
    }
    EXPECT_EQ(scriptLog.back(), "LocID: 7400099\tsubtitle: Missing text #7,400,099");
    // The last line ends: the panel closes 0.25 s later.
    player->Update(0.99f);
    EXPECT_FALSE(player->IsClosing());
    // This brings the line to 1.01 s of its 1 s. It leaves the queue and the closing countdown
    // starts in the same frame, while the panel is still up.
    player->Update(0.02f);
    EXPECT_FALSE(player->HasQueuedSpeech());
    EXPECT_TRUE(player->IsClosing());
    player->Update(0.25f);
    EXPECT_FALSE(Clip("/container_mc/intel_event")->IsVisible());
}
TEST_F(TalkingHeadPlayerTest, TheWarRoomPanelSlidesInBeforeTheLineAndClosesAfterIt)
{
    // The cast holds because the fixture's definition creates recording views; the test needs one
    // to read the calls made into the movie and to raise commands from it.
    auto& recording = static_cast<RecordingMovieView&>(*view);
    panel.AddWidget(new SFWidget(&panel, "/container_mc"));
    // Only the voice service is set, so the player also has to run without a pause query, a skip
    // query, an input release or a script log.
    TalkingHeadPlayer::Services services;
    services.playVoice = [this](const char* path, bool, murmel::PooledHandle& h)
    {
        voices.push_back(path);
        return murmel::playStreamed(path, h, -1);
    };
    TalkingHeadPlayer player(false, TalkingHeadPlayer::kWarRoomSlot, services, &panel);
    // Gives the frame label last sent to the container clip, or an empty string if the call was
    // not made or went to another clip.
    auto lastLabel = [&recording]()
    {
        const auto* args = recording.LastInvokeArgs("Receive_SetFrame");
        return args != nullptr && args->size() == 3 && (*args)[0].GetString() == "/container_mc"
                   ? (*args)[1].GetString()
                   : std::string();
    };
    player.PlaySpeech(Line(kShort, 1.0f), false);
    // The first frame starts the slide-in, not the line. The panel state goes from 0, closed, to
    // 1, opening, and reaches 2 once the movie reports back.
    player.Update(0.1f);
    EXPECT_EQ(player.GetPanelState(), 1);
    EXPECT_EQ(lastLabel(), "opening");
    EXPECT_FALSE(player.IsPlaying()) << "the line waits for the slide-in";
    EXPECT_TRUE(Clip("/container_mc/intel_event")->IsVisible());
    player.Update(0.1f);
    EXPECT_EQ(recording.InvokeCount("Receive_SetFrame"), 1u) << "opened once";

    // The movie's own command, not elapsed time, ends the slide-in. Without it the line would go
    // on waiting.
    recording.RaiseFSCommand("OnSlideInComplete", "");
    EXPECT_EQ(player.GetPanelState(), 2);
    player.Update(0.1f);
    EXPECT_TRUE(player.IsPlaying());
    EXPECT_EQ(voices.size(), 0u) << "no cache entry was loaded for this player";
    // With no voice path found, the line's own 1 s decides its end.
    player.Update(1.1f);
    EXPECT_FALSE(player.HasQueuedSpeech());
    // Longer than the 0.25 s countdown, so the panel is told to close, its state returns to 0 and
    // the subtitle is emptied.
    player.Update(0.3f);
    EXPECT_EQ(lastLabel(), "closing");
    EXPECT_EQ(player.GetPanelState(), 0);
    EXPECT_TRUE(
        static_cast<SFText*>(Clip("/container_mc/intel_event/text/subtitle"))->GetText().IsEmpty());

    // Without its movie the War Room's lines still run on their time.
    TalkingHeadPlayer bare(false, TalkingHeadPlayer::kWarRoomSlot, services, nullptr);
    bare.PlaySpeech(Line(kShort, 1.0f), false);
    // Without a panel there is no slide-in to wait for, so the line starts in the first frame and
    // the state stays 0.
    bare.Update(0.1f);
    EXPECT_TRUE(bare.IsPlaying());
    EXPECT_EQ(bare.GetPanelState(), 0);
    bare.Update(1.1f);
    EXPECT_FALSE(bare.HasQueuedSpeech());
}
// The sample files through the file system: the timing, the cache of Sergeant Vell's two lines
// and the option that skips the cache.
TEST_F(TalkingHeadPlayerTest, TheSampleTimingAndCacheLoadAndTheOptionSkipsTheCache)
{
    // The sample data is found from the source root named by this variable; the test stops here
    // when it is not set.
    const char* root = std::getenv("AFL2_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    const std::string data = std::string(root) + "/data/GameAssets/Data";
    ASSERT_TRUE(fs::FilePath::AddAlias("DATA", "talkinghead-data", data, 0));
    ASSERT_TRUE(fs::FilePath::AddAlias("sound", "talkinghead-sound", data, 0));
    // Values unlike those in the file, so the checks below can pass only if all three were read
    // from it.
    TalkingHeadPlayer::SetTiming({1.0f, 2.0f, 3.0f});
    EXPECT_TRUE(TalkingHeadPlayer::LoadSpeechTiming());
    EXPECT_FLOAT_EQ(TalkingHeadPlayer::GetTiming().minSpeechTime, 2.5f);
    EXPECT_FLOAT_EQ(TalkingHeadPlayer::GetTiming().maxSpeechTime, 14.0f);
    EXPECT_FLOAT_EQ(TalkingHeadPlayer::GetTiming().secsPerWord, 0.25f);

    const struct
    {
        const char* option;
        size_t paths;
    } cases[] = {{nullptr, 2}, {"-nospeechcache", 0}};
    for (const auto& c : cases)
    {
        std::vector<const char*> argv = {"afl2"};
        if (c.option != nullptr)
        {
            argv.push_back(c.option);
        }
        // The command line has to be set before the player is built, because the constructor
        // itself loads the cache and looks at the option.
        Plat::Options::SetCommandLine(static_cast<int>(argv.size()), argv.data());
        TalkingHeadPlayer player(true, TalkingHeadPlayer::kInGameSlot, {}, nullptr);
        EXPECT_EQ(player.GetSoundPathCount(), c.paths) << (c.option ? c.option : "no option");
        if (c.paths != 0)
        {
            // These cached paths have no extension; the number is still found at the end of the
            // name.
            EXPECT_STREQ(player.FindSpeechSoundPath(7410001), "streamed_speech/sp/vell_7410001");
            EXPECT_STREQ(player.FindSpeechSoundPath(7410002), "streamed_speech/sp/vell_7410002");
        }
    }
    const char* none[] = {"afl2"};
    // The options and the path aliases outlast the test, so they are put back for whatever runs
    // next in the process.
    Plat::Options::SetCommandLine(1, none);
    fs::FilePath::RemoveAlias("sound", "talkinghead-sound");
    fs::FilePath::RemoveAlias("DATA", "talkinghead-data");
}
}  // namespace
