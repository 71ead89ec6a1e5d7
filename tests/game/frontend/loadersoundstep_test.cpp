// The game load's sound step, which gives every sound back when a game has loaded, and the
// reset of a player's entry in the saved replay panel's details.

#include <gtest/gtest.h>

#include <string>

#include "engine/murmel/audiodriver.h"
#include "engine/murmel/murmel.h"
#include "engine/murmel/pooledcontainer.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper.h"
#include "game/game/src/gameobj/gameobjloader.h"

namespace
{
// Without the audio library the step is done and touches nothing; with it, muted and paused
// sounds are given back (also when they were not held), and the step is done.
TEST(LoaderSoundStep, ALoadWithoutTheAudioLibraryCompletesTheSoundStep)
{
    struct Case
    {
        const char* what;
        bool library;
        bool mutedBefore;
        bool pausedBefore;
        bool mutedAfter;
        bool pausedAfter;
    };
    const Case cases[] = {
        {"no audio library", false, true, true, true, true},
        {"muted and paused", true, true, true, false, false},
        {"nothing held", true, false, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.library)
        {
            ASSERT_TRUE(murmel::AudioDriver::Create()->init(false, 44100, 80, 16, 2, 0, 0));
            ASSERT_TRUE(murmel::startup(murmel::Setup{}));
        }
        ASSERT_EQ(murmel::initialized(), c.library);
        murmel::muteAllSounds(c.mutedBefore);
        murmel::pauseAllSounds(c.pausedBefore);
        const std::unique_ptr<InitList::Entry> step = GameObjLoader::LoaderSoundInitialization();
        EXPECT_EQ(step->Load(), InitList::Done);
        EXPECT_EQ(murmel::allSoundsMuted(), c.mutedAfter);
        EXPECT_EQ(murmel::soundsPaused(), c.pausedAfter);
        murmel::muteAllSounds(false);
        murmel::pauseAllSounds(false);
        if (c.library)
        {
            murmel::shutdown();
            murmel::AudioDriver::Release();
        }
    }
}

// A muted sound plays on at gain 0; given back it is heard at its volume again.
TEST(LoaderSoundStep, MutedSoundsAreHeardAtGainZero)
{
    ASSERT_TRUE(murmel::AudioDriver::Create()->init(false, 44100, 80, 16, 2, 0, 0));
    ASSERT_TRUE(murmel::startup(murmel::Setup{}));
    murmel::PooledHandle handle;
    ASSERT_TRUE(murmel::play("ui/fe/x_x_ui_button_click", handle, 0));
    ASSERT_NE(handle, nullptr);
    handle->setVolume(0.5f);
    EXPECT_FLOAT_EQ(handle->heardGain(), 0.5f);
    murmel::muteAllSounds(true);
    EXPECT_FLOAT_EQ(handle->heardGain(), 0.0f);
    EXPECT_EQ(GameObjLoader::LoaderSoundInitialization()->Load(), InitList::Done);
    EXPECT_FLOAT_EQ(handle->heardGain(), 0.5f);
    murmel::free(handle, 0);
    murmel::shutdown();
    murmel::AudioDriver::Release();
}

// An entry is reset before it is filled: the user id stays 0 for players of kinds other than
// 0 and 3.
TEST(ReplaySlotEntry, OnlyKindsZeroAndThreeKeepTheirUserId)
{
    FEHelper::ReplaySlotEntry entry;
    entry.Fill(3, 76561198000000001ull, u"Iri", 2);
    entry.Reset();
    EXPECT_EQ(entry.kind, 0);
    EXPECT_EQ(entry.userId, 0u);
    EXPECT_TRUE(entry.name.empty());
    EXPECT_EQ(entry.value, 255);
    struct Case
    {
        int32_t kind;
        uint64_t userId;
    };
    const Case cases[] = {
        {0, 76561198000000002ull}, {1, 0}, {2, 0}, {3, 76561198000000002ull}, {4, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        entry.Fill(3, 76561198000000009ull, u"Old", 9);
        entry.Fill(c.kind, 76561198000000002ull, u"Kael", 4);
        EXPECT_EQ(entry.kind, c.kind);
        EXPECT_EQ(entry.userId, c.userId);
        EXPECT_EQ(entry.name, u"Kael");
        EXPECT_EQ(entry.value, 4);
    }
}
}  // namespace
