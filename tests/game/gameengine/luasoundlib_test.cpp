// The sound Lua library over the silent audio library: handles, slots and ambient audio.
#include "game/gameengine/luasoundlib.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/murmel/audiodriver.h"
#include "engine/murmel/murmel.h"
#include "engine/murmel/pooledcontainer.h"
#include "engine/velloc/velloc.h"
#include "support/tempfolder.h"

namespace
{
// The sound slots and handle counter are static, so each test ends by resetting them; otherwise
// the next test would begin with this one's handles.
class LuaSoundLibTest : public testing::Test
{
protected:
    void TearDown() override
    {
        LuaSoundLib::Reset();
        murmel::shutdown();
        murmel::AudioDriver::Release();
    }
    // Starts the silent library (plays succeed) or leaves it stopped (plays fail).
    void StartAudio()
    {
        murmel::AudioDriver* driver = murmel::AudioDriver::Create();
        // A driver that is already initialized is used as it is, because the first test comes here
        // again after murmel::shutdown without having released the driver.
        ASSERT_TRUE(driver->isInitialized() || driver->init(false, 44100, 80, 16, 2, 0, 0));
        ASSERT_TRUE(murmel::startup(murmel::Setup{}));
    }
};

// The handle counts every play call, whether audio works or not; a failed play's handle stops
// nothing; the twenty-first sound takes slot 0 and stops its sound first.
TEST_F(LuaSoundLibTest, HandlesDoNotDependOnAudio)
{
    for (const bool audio : {false, true})
    {
        // Resetting puts the handle counter back to its start, so both rounds expect the same
        // handles 1, 2 and 3.
        LuaSoundLib::Reset();
        if (audio)
        {
            StartAudio();
        }
        Velloc state("sound");
        ASSERT_TRUE(LuaSoundLib::Instance().Register(state));
        // The script's variables are globals, which is what lets GetNumber fetch them by name
        // afterwards.
        ASSERT_TRUE(state.RunString(
            "a = Sound_Play2D('click') b = Sound_PlayAtLocation('boom', {x=1,y=2,z=3})"
            " c = Sound_PlayStreamed('speech')"));
        double a = 0;
        double b = 0;
        double c = 0;
        state.GetNumber("a", a);
        state.GetNumber("b", b);
        state.GetNumber("c", c);
        EXPECT_EQ(a, 1.0);
        EXPECT_EQ(b, 2.0);
        EXPECT_EQ(c, 3.0);
        // With audio, the first play puts handle 1 into slot 0. Without it the slot keeps 0, the
        // value for no sound, although the script was still given handle 1.
        EXPECT_EQ(LuaSoundLib::GetSlotHandle(0), audio ? 1u : 0u);
        EXPECT_EQ(LuaSoundLib::IsSlotActive(1), audio);
        // Handle 2 sits in slot 1, so just that slot goes quiet. Handles 0 and 99 belong to no
        // sound and the second Stop(2) finds nothing left, and none of these may raise a script
        // error.
        ASSERT_TRUE(state.RunString("Sound_Stop(0) Sound_Stop(2) Sound_Stop(2) Sound_Stop(99)"));
        EXPECT_FALSE(LuaSoundLib::IsSlotActive(1));
        EXPECT_EQ(LuaSoundLib::IsSlotActive(0), audio);
        LuaSoundLib::Instance().Unregister(state);
        murmel::shutdown();
    }

    StartAudio();
    LuaSoundLib::Reset();
    // Handles run from 1 while slots run from 0, so handle 1 fills slot 0 and handle 20 fills slot
    // 19, leaving no slot free.
    for (uint32_t i = 1; i <= 20; ++i)
    {
        EXPECT_EQ(LuaSoundLib::Play2D("loop"), i);
    }
    // Taken right before the play, so the difference of one belongs to that play alone.
    const int32_t frees = murmel::getFreeCount();
    EXPECT_EQ(LuaSoundLib::Play2D("twentyfirst"), 21u);
    EXPECT_EQ(LuaSoundLib::GetSlotHandle(0), 21u);
    EXPECT_EQ(murmel::getFreeCount(), frees + 1);  // slot 0's sound was stopped first
    // Stop goes by handle, not by slot: slot 0 now holds 21, so stopping 1 must leave it playing.
    LuaSoundLib::Stop(1);                          // gone with its slot
    EXPECT_TRUE(LuaSoundLib::IsSlotActive(0));
    LuaSoundLib::StopAllScriptSounds();
    for (size_t slot = 0; slot < LuaSoundLib::kSlotCount; ++slot)
    {
        EXPECT_FALSE(LuaSoundLib::IsSlotActive(slot));
    }
}

TEST_F(LuaSoundLibTest, AmbientAudio)
{
    StartAudio();
    testsupport::TempFolder folder;
    struct Case
    {
        const char* text;  // null: no file
        bool loads;
        std::vector<std::string> names;
    };
    // Strings are kept in lower case, while the number, the boolean and the nested table are
    // skipped. A script that runs but has no AmbientAudio table counts as loaded with an empty
    // list; a syntax error or a missing file does not.
    const Case cases[] = {
        {"AmbientAudio = { 'Wind_Loop', 12, true, 'birds', { 'x' } }",
         true,
         {"wind_loop", "birds"}},
        {"Other = { 'wind' }", true, {}},
        {"AmbientAudio = {", false, {}},
        {nullptr, false, {}},
    };
    // The list is carried from case to case, so the first load must drop "old" and the second must
    // drop the two names of the first.
    std::vector<LuaSoundLib::AmbientSound> list{{"old", 0}};
    for (const Case& c : cases)
    {
        const std::string path =
            c.text != nullptr ? folder.Write("ambient.lua", c.text) : folder.File("missing.lua");
        EXPECT_EQ(LuaSoundLib::LoadAmbientAudio(path, list), c.loads) << path;
        std::vector<std::string> names;
        names.reserve(list.size());
        for (const LuaSoundLib::AmbientSound& sound : list)
        {
            names.push_back(sound.name);
        }
        EXPECT_EQ(names, c.names);
        LuaSoundLib::PlayAmbientAudio(list);
    }
    ASSERT_TRUE(LuaSoundLib::LoadAmbientAudio(
        folder.Write("ambient.lua", "AmbientAudio = {'a','b'}"), list));
    // Loading alone precaches the sounds, since this list has not been played yet.
    EXPECT_TRUE(murmel::isPrecached("a"));
    LuaSoundLib::PlayAmbientAudio(list);
    // Playing stores each sound's handle in its list entry, and stopping sets it back to 0.
    ASSERT_NE(list[1].handle, 0u);
    LuaSoundLib::StopAmbientAudio(list);
    EXPECT_EQ(list[1].handle, 0u);
    // All slots are checked, so a sound left over from the earlier cases would fail here too.
    for (size_t slot = 0; slot < LuaSoundLib::kSlotCount; ++slot)
    {
        EXPECT_FALSE(LuaSoundLib::IsSlotActive(slot));
    }
}
}  // namespace
