/*
 * Checks how sounds and time depend on each other during playback. The first tests move the
 * recorded cursor of a master sound by hand and ask the player's SoundSync for a frame time,
 * covering the normal, stalled and stopped cases. The others drive the player directly and compare
 * the sounds, music calls and group levels that reached the recording services.
 */
#include "game/nis/executors/soundexecutor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/nis/soundsync.h"
#include "game/nis/streams/soundinstance.h"
#include "scenetestcinematic.h"

namespace
{
using nistest::AddSound;
using nistest::SceneTestCinematic;

// Any id would do, as long as adding the stream and looking up its instance use the same one.
constexpr uint32_t kStream = 5;

// A cinematic of 4 s whose "NIS" sound stream starts its master at 0 and a bell at 1 s.
struct MasterCinematic : SceneTestCinematic
{
    MasterCinematic()
    {
        // The group matters: in this test set a sound at 0 in "NIS" becomes the master and starts
        // within Start, while one in "SFX" waits for the first Update.
        NIS::SoundStreamInfo& info = AddSoundStream(kStream, "NIS");
        masterEvent = AddSound(info, 0.0f, "nis/intro");
        AddSound(info, 1.0f, "nis/bell");
    }
    // Entry 1 is the first sound started, which is the master.
    void SetCursor(float seconds) { sounds.sounds[1].cursor = seconds; }
    int32_t masterEvent = 0;
};

TEST(SoundExecutorTest, TheMasterSoundsCursorDrivesTheFrameTime)
{
    MasterCinematic c;
    NIS::Player& player = c.Start();
    NIS::SoundSync& sync = player.GetSoundSync();
    ASSERT_TRUE(sync.HasMaster());
    ASSERT_EQ(c.sounds.Started(), std::vector<std::string>{"nis/intro"});

    struct Step
    {
        float cursor;
        float frameTime;  // what the sync gives
        size_t started;   // sounds started once the player has moved on
    };
    // The frame time is the new cursor less the time already played: 1.25 - 0.5 = 0.75. That step
    // passes 1 s, so the bell starts and the count becomes 2. A cursor that stays at 1.25 gives a
    // frame of 0.
    const Step steps[] = {
        {0.0f, 0.0f, 1},  {0.5f, 0.5f, 1},  {1.25f, 0.75f, 2},
        {1.25f, 0.0f, 2}, {2.0f, 0.75f, 2}, {3.0f, 1.0f, 2},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.cursor);
        c.SetCursor(step.cursor);
        // A value no step expects, so an output left unwritten shows up.
        float frameTime = -1.0f;
        // The clock's 0.1 s appears in none of the expected frame times: while the master is
        // followed, only its cursor counts.
        ASSERT_TRUE(sync.FollowMaster(0.1f, frameTime));
        EXPECT_FLOAT_EQ(frameTime, step.frameTime);
        player.Update(frameTime);
        EXPECT_FLOAT_EQ(player.GetElapsedTime(), step.cursor);
        // The master is never started again by the event walk; the bell once.
        EXPECT_EQ(c.sounds.sounds.size(), step.started);
    }
    EXPECT_EQ(c.sounds.Started(), (std::vector<std::string>{"nis/intro", "nis/bell"}));
}

TEST(SoundExecutorTest, AStalledCursorFallsBackToTheFrameClockUntilTheNextStart)
{
    MasterCinematic c;
    NIS::Player& player = c.Start();
    NIS::SoundSync& sync = player.GetSoundSync();
    struct Step
    {
        float clock;
        float cursor;
        bool follows;
    };
    // Standing time adds up from the clock: 0.6 s at cursor 0.1 is still tolerated, the move to
    // 0.2 clears it, then 0.6 + 0.4 reaches 1 s and the sync gives up. Without the clearing, the
    // fourth step would already fail at 1.2 s.
    const Step steps[] = {
        {0.1f, 0.1f, true},  {0.6f, 0.1f, true},  {0.3f, 0.2f, true},  // moved: watch restarts
        {0.6f, 0.2f, true},  {0.4f, 0.2f, false},                      // 1 s standing
        {0.1f, 0.9f, false},                                           // stays on the clock
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.clock);
        c.SetCursor(step.cursor);
        float frameTime = -1.0f;
        EXPECT_EQ(sync.FollowMaster(step.clock, frameTime), step.follows);
        EXPECT_EQ(sync.HasStalled(), !step.follows);
    }
    player.End();
    player.Play();
    c.SetCursor(0.0f);
    // The second Play can give the master a new entry at the end, so the last entry is reset as
    // well as entry 1.
    c.sounds.sounds.rbegin()->second.cursor = 0.0f;
    float frameTime = -1.0f;
    EXPECT_TRUE(sync.FollowMaster(0.1f, frameTime));
    EXPECT_FALSE(sync.HasStalled());
}

TEST(SoundExecutorTest, AMasterThatStoppedPlayingLeavesTheFrameClockWithoutAStall)
{
    MasterCinematic c;
    c.Start();
    c.sounds.ReturnSound(1, NIS::SoundServices::kStopAtOnce);
    float frameTime = -1.0f;
    EXPECT_FALSE(c.player->GetSoundSync().FollowMaster(0.1f, frameTime));
    // FollowMaster answers false both here and after a stall; HasStalled is what tells the two
    // apart.
    EXPECT_FALSE(c.player->GetSoundSync().HasStalled());
}

TEST(SoundExecutorTest, TheGroupLevelFollowsTheCurveWithTheFadesOfStartAndEnd)
{
    SceneTestCinematic c;
    NIS::SoundStreamInfo& info = c.AddSoundStream(kStream, "SFX", 0.5f, 2.0f, 1.0f);
    const auto& volume = dynamic_cast<const NIS::FloatController&>(*info.GetController(1));
    struct Case
    {
        float base;
        float time;
        float level;
    };
    // The fade-in lasts 2 s and the fade-out 1 s, between the base level and the curve's 0.5. With
    // base 1, time 1.0 is halfway in: 1 + (0.5 - 1) * 0.5 = 0.75, and 3.5 is halfway out with the
    // same result. A base of -1 gives the plain curve value, even inside a fade.
    const Case cases[] = {
        {1.0f, 0.0f, 1.0f},  {1.0f, 1.0f, 0.75f}, {1.0f, 2.0f, 0.5f},
        {1.0f, 2.5f, 0.5f},  {1.0f, 3.5f, 0.75f}, {1.0f, 4.0f, 1.0f},
        {-1.0f, 1.0f, 0.5f}, {-1.0f, 3.5f, 0.5f}, {0.0f, 1.0f, 0.25f},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.time);
        EXPECT_FLOAT_EQ(NIS::SoundExecutor::GroupLevel(info, volume, 0.0f, 4.0f, k.base, k.time),
                        k.level);
    }

    // Played: every step sets the group in the "NIS" layer at once.
    NIS::Player& player = c.Start();
    player.Update(1.0f);
    ASSERT_FALSE(c.sounds.volumeCalls.empty());
    EXPECT_EQ(c.sounds.volumeCalls.front().group, "SFX");
    // The fade-in begins at the base level of 1; the last call, at 1 s, is the 0.75 of the table.
    EXPECT_FLOAT_EQ(c.sounds.volumeCalls.front().level, 1.0f);
    EXPECT_EQ(c.sounds.volumeCalls.back().group, "SFX");
    EXPECT_FLOAT_EQ(c.sounds.volumeCalls.back().level, 0.75f);
    EXPECT_FLOAT_EQ(c.sounds.volumeCalls.back().fade, 0.0f);
}

TEST(SoundExecutorTest, EventsPlayInTheirFrameASeekStartsNoneAndASkipStopsAll)
{
    struct Case
    {
        const char* group;
        std::vector<std::string> sounds;
        size_t musicCalls;
    };
    // The same events run through both groups. Up to 1 s "a" and "b" are due: in "SFX" they become
    // two sounds, in "Music" two music calls and no sound.
    const Case cases[] = {
        {"SFX", {"a", "b"}, 0},
        {"Music", {}, 2},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.group);
        SceneTestCinematic c;
        NIS::SoundStreamInfo& info = c.AddSoundStream(kStream, k.group);
        AddSound(info, 0.0f, "a");  // on the first frame
        AddSound(info, 0.5f, "b");
        AddSound(info, 2.0f, "c");
        AddSound(info, 3.0f, "../d");  // refused
        NIS::Player& player = c.Start();
        player.Update(1.0f);
        EXPECT_EQ(c.sounds.Started(), k.sounds);
        EXPECT_EQ(c.sounds.musicCalls.size(), k.musicCalls);

        // The seek jumps over "c" at 2.0, which must stay silent although its time has passed.
        player.SetTime(2.5f);  // stops what plays, starts nothing
        EXPECT_EQ(c.sounds.Started(), k.sounds);
        EXPECT_EQ(c.sounds.ActiveCount(), 0u);
        player.Play();
        player.Update(1.0f);  // 3.5: "../d" never plays
        EXPECT_EQ(c.sounds.Started(), k.sounds);

        player.SetTime(0.0f);
        player.Play();
        // Only "a" lies in the first 0.25 s, so one sound is active for the skip to stop.
        player.Update(0.25f);
        EXPECT_EQ(c.sounds.ActiveCount(), k.sounds.empty() ? 0u : 1u);  // "a" again
        player.SkipToEnd();
        EXPECT_EQ(c.sounds.ActiveCount(), 0u);
    }
}

TEST(SoundExecutorTest, ADisabledStreamOrOneWithoutVolumePlaysNothing)
{
    SceneTestCinematic c;
    NIS::SoundStreamInfo& info = c.AddSoundStream(kStream, "SFX");
    AddSound(info, 0.0f, "a");
    NIS::Player& player = c.Start();
    auto& instance = dynamic_cast<NIS::SoundInstance&>(
        *player.GetInstance(NIS::StreamKindKey(NIS::StreamKind::Sound), kStream));
    // Must come before the first Update: Start has sent nothing for this stream yet, so both
    // records can be expected to stay empty.
    instance.enabled = 0;
    player.Update(0.5f);
    EXPECT_TRUE(c.sounds.sounds.empty());
    EXPECT_TRUE(c.sounds.volumeCalls.empty());
}
}  // namespace
