/*
 * Checks playing sounds and group volumes of the audio library. The fixture starts a driver and
 * the library for each test, and time moves only through calls to murmel::update, so cursors and
 * fades can be checked without waiting. Handles from the pool show the state of a sound. The
 * volume manager keeps a level for each pair of layer and group and combines the layers into what
 * is heard.
 */
#include "engine/murmel/containerpool.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/murmel/audiodriver.h"
#include "engine/murmel/murmel.h"
#include "engine/murmel/singleton.h"
#include "engine/murmel/volumemanager.h"

namespace
{
using murmel::VolumeManager;

class ContainerPoolTest : public ::testing::Test
{
protected:
    // The driver is initialised before the library starts, and TearDown undoes the two in reverse
    // order.
    void SetUp() override
    {
        ASSERT_TRUE(murmel::AudioDriver::Create()->init(false, 44100, 32, 16, 2, 0, 0));
        ASSERT_TRUE(murmel::startup(murmel::Setup{}));
    }
    void TearDown() override
    {
        murmel::shutdown();
        murmel::AudioDriver::Release();
    }

    static murmel::ContainerPool& Pool()
    {
        return murmel::Singleton<murmel::ContainerPool>::instance();
    }
    static VolumeManager& Volumes() { return murmel::Singleton<VolumeManager>::instance(); }
};

TEST_F(ContainerPoolTest, ExistsOnlyWhileTheLibraryRuns)
{
    EXPECT_TRUE(murmel::Singleton<murmel::ContainerPool>::valid());
    // TearDown calls shutdown again after this, so here it runs a second time on a stopped
    // library.
    murmel::shutdown();
    EXPECT_FALSE(murmel::Singleton<murmel::ContainerPool>::valid());
}

TEST_F(ContainerPoolTest, PlaysInAGroupAndFollowsTheFrameClockUntilReleased)
{
    murmel::PooledHandle voice;
    murmel::PooledHandle none;
    // An empty sound name, an empty group and a null name are each refused, and the handle passed
    // in stays null.
    EXPECT_FALSE(Pool().play("", "NIS", none));
    EXPECT_FALSE(Pool().play("dev/tone", "", none));
    EXPECT_FALSE(Pool().play(nullptr, "SFX", none));
    EXPECT_EQ(none, nullptr);

    ASSERT_TRUE(Pool().play("dev/tone", "Dialogue", voice));
    EXPECT_EQ(voice->group(), "Dialogue");
    EXPECT_FALSE(voice->positioned());
    EXPECT_EQ(Pool().playingCount(), 1u);
    for (int i = 0; i < 30; ++i)
    {
        // Thirty steps of 1/30 add up to one second, with a little rounding; the cursor reports it
        // as 1000 milliseconds.
        murmel::update(1.0f / 30.0f);
    }
    EXPECT_TRUE(voice->active());
    EXPECT_NEAR(voice->elapsed(), 1.0f, 1e-4f);
    EXPECT_EQ(voice->cursorTime(), 1000);

    // release() clears the handle it is given, so a second one is kept to look at the stopped
    // sound.
    murmel::PooledHandle kept = voice;
    Pool().release(voice, 1);
    EXPECT_EQ(voice, nullptr);
    EXPECT_FALSE(kept->active());
    EXPECT_EQ(Pool().playingCount(), 0u);
    murmel::update(0.5f);
    EXPECT_NEAR(kept->elapsed(), 1.0f, 1e-4f);  // a stopped sound's cursor stays
}

TEST_F(ContainerPoolTest, MusicPlaysInTheMusicGroupUntilStopped)
{
    ASSERT_TRUE(murmel::playMusic("music/intro", 0.5f, 0.0f));
    // The handle is kept because musicContainer() returns null once the music has stopped, while
    // the checks still need the old container.
    const murmel::PooledHandle music = murmel::musicContainer();
    ASSERT_NE(music, nullptr);
    EXPECT_EQ(music->name(), "music/intro");
    EXPECT_EQ(music->group(), VolumeManager::kMusic);
    murmel::update(0.25f);
    EXPECT_EQ(music->cursorTime(), 250);
    ASSERT_TRUE(murmel::stopMusic(2.0f, 0.0f));
    // No update runs between the stop and this check, so the music is inactive at once.
    EXPECT_FALSE(music->active());
    EXPECT_EQ(murmel::musicContainer(), nullptr);
}

TEST_F(ContainerPoolTest, AGroupIsHeardAtTheProductOfItsLayersAndALayerRestores)
{
    // The first argument names the layer, the second the group. A master level in a layer applies
    // to every named group.
    ASSERT_TRUE(Volumes().set("Menu", VolumeManager::kMaster, 0.5f, 0.0f, false));
    ASSERT_TRUE(Volumes().set("Menu", "Dialogue", 0.8f, 0.0f, false));
    ASSERT_TRUE(Volumes().set("NIS", "Dialogue", 0.25f, 0.0f, false));
    ASSERT_TRUE(Volumes().set("NIS", VolumeManager::kSfx, 0.0f, 0.0f, false));

    // Dialogue is 0.5 * 0.8 * 0.25 = 0.1. A group without a level of its own still gets the
    // master's 0.5, but the empty name gets 1, untouched even by the master.
    const struct
    {
        const char* group;
        float level;
    } heard[] = {{"Dialogue", 0.5f * 0.8f * 0.25f},
                 {VolumeManager::kSfx, 0.0f},
                 {VolumeManager::kMaster, 0.5f},
                 {"Unknown", 0.5f},
                 {"", 1.0f}};
    for (const auto& row : heard)
    {
        EXPECT_FLOAT_EQ(Volumes().effectiveLevel(row.group), row.level) << row.group;
    }

    // Forgets the changes made by the setup above, so the count below belongs to setAll alone.
    Volumes().clearChanges();
    ASSERT_TRUE(Volumes().setAll("NIS", 1.0f, 0.0f));
    EXPECT_EQ(Volumes().changes().size(), 2u);  // the two groups of the layer, no other
    EXPECT_FLOAT_EQ(Volumes().effectiveLevel("Dialogue"), 0.5f * 0.8f);
    EXPECT_FLOAT_EQ(Volumes().effectiveLevel(VolumeManager::kSfx), 0.5f);
    EXPECT_FLOAT_EQ(Volumes().get("Menu", "Dialogue"), 0.8f);  // other layers keep theirs

    EXPECT_FALSE(Volumes().setAll("", 1.0f, 0.0f));
    // A NaN level is refused; let in, it would spread through every product it takes part in.
    EXPECT_FALSE(Volumes().setAll("NIS", std::numeric_limits<float>::quiet_NaN(), 0.0f));
    EXPECT_TRUE(Volumes().setAll("LUA", 0.5f, 0.0f));  // a layer without groups: nothing
    // Still the two earlier changes: neither the refused calls nor the layer without groups
    // recorded any.
    EXPECT_EQ(Volumes().changes().size(), 2u);
}
TEST_F(ContainerPoolTest, AFadeRunsWithTheLibrarysUpdates)
{
    ASSERT_TRUE(Volumes().set("NIS", "Dialogue", 0.0f, 1.0f, false));  // 1 -> 0 over 1 s
    EXPECT_EQ(Volumes().get("NIS", "Dialogue"), 0.0f);                 // the level aimed at
    // The fade loses 1 per second: 0.25 s leaves 0.75 and another 0.5 s leaves 0.25. The next 0.5
    // s overshoots the end and must stop at 0, not go negative.
    const struct
    {
        float dt;
        float heard;
    } steps[] = {{0.0f, 1.0f}, {0.25f, 0.75f}, {0.5f, 0.25f}, {0.5f, 0.0f}, {1.0f, 0.0f}};
    for (const auto& step : steps)
    {
        murmel::update(step.dt);
        EXPECT_NEAR(Volumes().effectiveLevel("Dialogue"), step.heard, 1e-5f) << step.dt;
    }
    // A new level with no fade applies at once; a restore fades back up.
    ASSERT_TRUE(Volumes().set("NIS", "Dialogue", 0.5f, 0.0f, false));
    EXPECT_FLOAT_EQ(Volumes().effectiveLevel("Dialogue"), 0.5f);
    // From 0.5 back to 1 over half a second, so half that time gives 0.75.
    ASSERT_TRUE(Volumes().setAll("NIS", 1.0f, 0.5f));
    murmel::update(0.25f);
    EXPECT_NEAR(Volumes().effectiveLevel("Dialogue"), 0.75f, 1e-5f);
    // If the infinite step counted, the fade would be over at once; the level must stay at 0.75
    // and need the last 0.25 s.
    murmel::update(std::numeric_limits<float>::infinity());  // ignored
    EXPECT_NEAR(Volumes().effectiveLevel("Dialogue"), 0.75f, 1e-5f);
    murmel::update(0.25f);
    EXPECT_FLOAT_EQ(Volumes().effectiveLevel("Dialogue"), 1.0f);
}

TEST_F(ContainerPoolTest, AVolumeSetOnEveryFrameKeepsOnlyTheLatestChanges)
{
    for (int i = 0; i < 10000; ++i)
    {
        ASSERT_TRUE(Volumes().set("NIS", "NIS", static_cast<float>(i % 100) / 100.0f, 0.0f, false));
    }
    const auto changes = Volumes().changes();
    // 10000 changes are made but at most 4096 are kept, so a caller that never clears the list
    // cannot make it grow without end.
    EXPECT_LE(changes.size(), 4096u);
    ASSERT_FALSE(changes.empty());
    // The newest change is at the back: the last round is 9999, and 9999 % 100 = 99 gives 0.99.
    EXPECT_FLOAT_EQ(changes.back().level, 0.99f);
}
}  // namespace
