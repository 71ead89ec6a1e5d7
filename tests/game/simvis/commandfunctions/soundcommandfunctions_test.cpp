// "sound_attach" and "marker_remember" over the silent Murmel: what plays and what is bound, the
// positions the playing sound is given as its marker moves, the fog-of-war fade, the binding of
// looping sounds, the content messages and the bindings' pool.
#include "game/simvis/commandfunctions/soundcommandfunctions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/filesystem/filepath.h"
#include "engine/murmel/audiodriver.h"
#include "engine/murmel/murmel.h"
#include "game/simvis/animatordcacontext.h"
#include "game/simvis/animatorvisual.h"
#include "shared/dataconditionaction/commandbpdatabase.h"
#include "shared/dataconditionaction/dcaaction.h"
#include "support/contentcapture.h"
#include "support/dcacommands.h"
#include "support/fatalmessage.h"

namespace
{
// A visual without attachments whose marker "muzzle" stands where the test puts it.
class MovingVisual final : public AnimatorVisual
{
public:
    MovingVisual() : AnimatorVisual(-1, Inv::RefBase(), Math::Matrix43f::Identity(), 1u) {}
    // The handle 5 ties the two overrides together: it is what "muzzle" resolves to and the one
    // handle GetMarkerTransform accepts. Other names give -1, for which there is no transform.
    int32_t FindMarker(const char* name) const override
    {
        return std::string(name) == "muzzle" ? 5 : -1;
    }
    bool GetMarkerTransform(int32_t handle, Math::Matrix43f& out) const override
    {
        if (handle != 5)
        {
            return false;
        }
        out = Math::Matrix43f::Identity();
        // Row 3 of the matrix holds the translation, so the position a sound is given can be
        // compared directly with this member.
        out.SetRow(3, position);
        return true;
    }
    Math::Vector3f position{1.0f, 2.0f, 3.0f};
};

// Brings up the audio driver, the sound system, the command data and the two commands in that
// order, and takes them down in reverse. The commands must be registered because the actions the
// tests start find "sound_attach" through the database.
class SoundCommandTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(murmel::AudioDriver::Create()->init(false, 44100, 80, 16, 2, 0, 0));
        ASSERT_TRUE(murmel::startup(murmel::Setup{}));
        // The sound loops, and the order of its control names fixes their indices: "sound_fow" is
        // read as control 0 and "rpm" as control 1.
        murmel::defineSound("engine_loop", {true, {"sound_fow", "rpm"}});
        const char* source = std::getenv("AFL2_SOURCE_DIR");
        ASSERT_NE(source, nullptr);
        ASSERT_TRUE(fs::FilePath::AddAlias("SNDTEST", "sound commands",
                                           std::string(source) + "/data/GameAssets/Data", 0));
        ASSERT_TRUE(CommandBPDatabase::Create("SNDTEST:"));
        ASSERT_TRUE(SimVis::RegisterSoundCommandFunction());
        ASSERT_TRUE(SimVis::RegisterMarkerCommandFunction());
    }
    void TearDown() override
    {
        SimVis::UnregisterSoundCommandFunction();
        SimVis::UnregisterMarkerCommandFunction();
        CommandBPDatabase::Release();
        fs::FilePath::RemoveAlias("SNDTEST", "sound commands");
        // Lifts a pause that a test may have left behind when an assertion ended it early.
        murmel::pauseSounds(false);
        murmel::clearSoundDefinitions();
        murmel::shutdown();
        murmel::AudioDriver::Release();
    }

    // Runs an action of one "sound_attach" in the visual's context, from a sustained instance
    // when asked.
    void Play(const char* patch, bool sustained = true)
    {
        m_action = testsupport::MakeAction(
            "play", {testsupport::MakeCommand("sound_attach", {patch, "muzzle"})});
        AnimatorDCAContext& context = m_visual.GetDCAContext();
        context.SetSustained(sustained);
        context.StartActionInstance(m_action, nullptr, 0.0f);
        context.SetSustained(false);
    }
    // The binding of the sound playing in the visual's context; null when none.
    SimVis::SoundUpdate* Binding()
    {
        for (dca::ActionInstance* instance : m_visual.GetDCAContext().GetRunning())
        {
            for (dca::Context::UpdateBinding* binding : instance->bindings)
            {
                if (auto* sound = dynamic_cast<SimVis::SoundUpdate*>(binding))
                {
                    return sound;
                }
            }
        }
        return nullptr;
    }

    MovingVisual m_visual;
    dca::Action m_action;
};

TEST_F(SoundCommandTest, PausedInaudibleOrSuppressedPlaysNothing)
{
    enum Block
    {
        Paused,
        Inaudible,
        Suppressed
    };
    for (const Block block : {Paused, Inaudible, Suppressed})
    {
        SCOPED_TRACE(static_cast<int>(block));
        // This is the object registered in the database, the same one the action will run, so an
        // option set on it takes effect in Play and stays until it is set back.
        auto* function = dynamic_cast<SimVis::SoundPlayFunction*>(
            CommandBPDatabase::Instance()->FindFunction("sound_attach"));
        ASSERT_NE(function, nullptr);
        murmel::pauseSounds(block == Paused);
        m_visual.GetDCAContext().SetAudible(block != Inaudible);
        function->SetByteOption(block == Suppressed ? 1 : 0);
        const int32_t plays = murmel::getPlayCount();
        Play("engine_loop");
        // A blocked command leaves nothing behind: no play is counted, no binding is made and the
        // action does not keep running.
        EXPECT_EQ(murmel::getPlayCount(), plays);
        EXPECT_EQ(Binding(), nullptr);
        EXPECT_EQ(m_visual.GetDCAContext().GetRunningCount(), 0u);
        // The three blocks are lifted before the next round, so each round tests its own block
        // alone.
        murmel::pauseSounds(false);
        m_visual.GetDCAContext().SetAudible(true);
        function->SetByteOption(0);
    }
    // Unblocked, the same command plays and binds, and is counted.
    const uint64_t counted = SimVis::GetSoundAttachCount();
    Play("engine_loop");
    EXPECT_NE(Binding(), nullptr);
    EXPECT_EQ(SimVis::GetSoundAttachCount(), counted + 1);
}

TEST_F(SoundCommandTest, RecordedPositionsFollowTheMarker)
{
    Play("engine_loop");
    SimVis::SoundUpdate* binding = Binding();
    ASSERT_NE(binding, nullptr);
    const murmel::PooledHandle container = binding->GetContainer();
    ASSERT_NE(container, nullptr);
    const std::vector<Math::Vector3f> path = {
        {2.0f, 2.0f, 3.0f}, {4.0f, 2.0f, 3.0f}, {4.0f, 0.0f, -1.0f}};
    for (const Math::Vector3f& at : path)
    {
        // The marker moves before the update, so the update of that frame must already report the
        // new place.
        m_visual.position = at;
        m_visual.GetDCAContext().Update(0.1f);
    }
    // The play position, the binding's first update (dt 0) at the same place, then each frame.
    const std::vector<murmel::Vector3>& calls = container->positionCalls();
    // Three path points give four entries: entry 0 is the place where the sound started, and entry
    // i + 1 belongs to frame i. The second point, for example, is in entry 2.
    ASSERT_EQ(calls.size(), path.size() + 1);
    EXPECT_EQ(calls[0].x, 1.0f);
    for (size_t i = 0; i < path.size(); ++i)
    {
        EXPECT_EQ(calls[i + 1].x, path[i].x) << i;
        EXPECT_EQ(calls[i + 1].y, path[i].y) << i;
        EXPECT_EQ(calls[i + 1].z, path[i].z) << i;
    }
    // Stopping the action stops the sound and frees it once the binding goes.
    const int32_t frees = murmel::getFreeCount();
    // The handle taken earlier still lets the test ask whether the sound is active, though the
    // binding is gone by then and must not be read.
    m_visual.GetDCAContext().KillAllActions();
    EXPECT_FALSE(container->active());
    EXPECT_GT(murmel::getFreeCount(), frees);
}

TEST_F(SoundCommandTest, FogOfWarFadeTakesFiveSeconds)
{
    Play("engine_loop");
    SimVis::SoundUpdate* binding = Binding();
    ASSERT_NE(binding, nullptr);
    murmel::ControlSource* controls = binding->GetContainer()->controlSource();
    AnimatorDCAContext& context = m_visual.GetDCAContext();
    EXPECT_EQ(binding->GetFade(), 0.0f);
    m_visual.SetVisible(false);
    // The fade moves by 0.2 a second. Nine frames of 0.5 s are 4.5 s and give 0.9; the tenth
    // reaches 1.0, and the eleventh must not go beyond it.
    for (int i = 0; i < 9; ++i)
    {
        context.Update(0.5f);
    }
    EXPECT_NEAR(binding->GetFade(), 0.9f, 1e-5f);
    context.Update(0.5f);
    EXPECT_NEAR(binding->GetFade(), 1.0f, 1e-5f);
    context.Update(0.5f);
    // The sums before this are compared with a tolerance because of float rounding; here the value
    // has been clamped and must be exactly 1.
    EXPECT_EQ(binding->GetFade(), 1.0f);
    EXPECT_EQ(controls->data(0), 1.0f);  // "sound_fow" is the first control
    // Seen again it fades back; a frame of no time jumps to the end.
    m_visual.SetVisible(true);
    // One second takes 0.2 off, from 1.0 to 0.8, and the control must carry the same value as the
    // binding.
    context.Update(1.0f);
    EXPECT_NEAR(binding->GetFade(), 0.8f, 1e-5f);
    EXPECT_NEAR(controls->data(0), 0.8f, 1e-5f);
    context.Update(0.0f);
    EXPECT_EQ(binding->GetFade(), 0.0f);
    m_visual.SetVisible(false);
    context.Update(0.0f);
    EXPECT_EQ(binding->GetFade(), 1.0f);
}

TEST_F(SoundCommandTest, LoopingSoundNeedsASustainedInstance)
{
    testsupport::ContentCapture content;
    Play("engine_loop", false);
    // The message carries the sound's name and its looping flag. A looping sound has no end of its
    // own, so it is refused when the instance would not stay to stop it.
    EXPECT_EQ(content.Count("Failed to bind sound [engine_loop]. Looping [true]."), 1u);
    EXPECT_EQ(Binding(), nullptr);
    // A one-shot sound binds to any executing instance and ends with its sound.
    Play("click", false);
    SimVis::SoundUpdate* binding = Binding();
    ASSERT_NE(binding, nullptr);
    murmel::PooledHandle container = binding->GetContainer();
    // Freeing the sound from outside stands for its natural end. The next update notices this and
    // drops the binding, so the earlier pointer is dead from there on.
    murmel::free(container, 1);
    m_visual.GetDCAContext().Update(0.1f);
    EXPECT_EQ(Binding(), nullptr);
    // The count is still the one from the looping sound, so the one-shot sound was bound without
    // complaint.
    EXPECT_EQ(content.Count("Failed to bind sound"), 1u);
}

TEST_F(SoundCommandTest, PrecacheAndParameterNames)
{
    testsupport::ContentCapture content;
    SimVis::SoundPlayFunction sound;
    // An empty sound name fails the precache and names the animator in the message, while an empty
    // marker below is accepted.
    EXPECT_FALSE(sound.Precache(testsupport::MakeCommand("sound_attach", {"", "muzzle"}), "tank"));
    EXPECT_EQ(content.Count("Animator <tank> has an empty audio hook-up - this is REALLY BAD!"),
              1u);
    EXPECT_TRUE(sound.Precache(testsupport::MakeCommand("sound_attach", {"click", ""}), "tank"));
    EXPECT_STREQ(sound.GetParameterName(1), "marker");
    // The command has two parameters, so index 2 is the first one outside. Here a bad index is a
    // fatal error, unlike the physics commands, which return an invalid name.
    EXPECT_EQ(testsupport::FatalMessageOf([&] { sound.GetParameterName(2); }),
              "Invalid parameter index [2] for 'sound_play'");
    SimVis::MarkerRememberFunction marker;
    EXPECT_STREQ(marker.GetParameterName(0), "remember");
    EXPECT_EQ(testsupport::FatalMessageOf([&] { marker.GetParameterName(-1); }),
              "Invalid parameter index in marker_remember::GetParameterName()");
}

TEST(SoundUpdatePool, AddsABlockOf512WhenFull)
{
    const size_t blocks = SimVis::SoundUpdatePool::GetBlockCount();
    const size_t inUse = SimVis::SoundUpdatePool::GetSlotsInUse();
    // The pool is shared by the whole program, so the test starts from whatever earlier tests
    // left. With one block and no slot in use, 512 updates fill it and the 513th brings the second
    // block.
    const size_t free = blocks * SimVis::SoundUpdatePool::kSlotsPerBlock - inUse;
    std::vector<SimVis::SoundUpdate*> made;
    for (size_t i = 0; i < free; ++i)
    {
        made.push_back(new SimVis::SoundUpdate(-1, nullptr, {}, 0));
    }
    EXPECT_EQ(SimVis::SoundUpdatePool::GetBlockCount(), blocks);
    made.push_back(new SimVis::SoundUpdate(-1, nullptr, {}, 0));
    EXPECT_EQ(SimVis::SoundUpdatePool::GetBlockCount(), blocks + 1);
    EXPECT_EQ(SimVis::SoundUpdatePool::GetSlotsInUse(), inUse + made.size());
    for (SimVis::SoundUpdate* update : made)
    {
        // Deleting gives the slots back to the pool, which the count below confirms.
        delete update;
    }
    EXPECT_EQ(SimVis::SoundUpdatePool::GetSlotsInUse(), inUse);
    EXPECT_EQ(SimVis::SoundUpdatePool::GetBlockCount(), blocks + 1);  // blocks stay
}
}  // namespace

namespace
{
TEST_F(SoundCommandTest, ContactControlsReadTheLastOpenedChannelWhileItIsOpen)
{
    // The control names are in an order of their own here, so the three contact values are read at
    // indices 0 to 2 and "sound_fow" moves to 3.
    murmel::defineSound("scrape_loop",
                        {true, {"scrape_velocity", "impact_impulse", "contact_mass", "sound_fow"}});
    AnimatorDCAContext& context = m_visual.GetDCAContext();
    // The first channel is opened but given no values. If the sound read this one, the numbers
    // expected below would not appear.
    context.OpenChannel();
    const int32_t channel = context.OpenChannel();  // the last opened one counts
    ASSERT_NE(channel, 0);
    context.SetChannelValue(channel, 0, 2.5f);
    context.SetChannelValue(channel, 1, 40.0f);
    context.SetChannelValue(channel, 2, 900.0f);
    Play("scrape_loop");
    SimVis::SoundUpdate* binding = Binding();
    ASSERT_NE(binding, nullptr);
    murmel::ControlSource* controls = binding->GetContainer()->controlSource();
    // The controls are written during an update, so one is needed after the values are set and
    // another after the channel closes.
    context.Update(0.1f);
    EXPECT_EQ(controls->data(0), 2.5f);
    EXPECT_EQ(controls->data(1), 40.0f);
    EXPECT_EQ(controls->data(2), 900.0f);
    // Once the channel closes the names read the visual's variables (none here: 0).
    context.CloseChannel(channel);
    context.Update(0.1f);
    EXPECT_EQ(controls->data(0), 0.0f);
    EXPECT_EQ(controls->data(1), 0.0f);
    EXPECT_EQ(controls->data(2), 0.0f);
}
}  // namespace
