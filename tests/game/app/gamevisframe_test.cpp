// The game's visual frame: the fixed order of its collaborators' calls (a call recorder), the
// early stops of an inactive visual side and of the visual-side flag, the visual advance while
// paused or under a cinematic, and the frozen scene of a frame that advances nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/game/src/app/gamevisframe.h"
#include "game/simvis/mainthreadqueue.h"

namespace
{
// Drives GameVisFrame against a recording implementation of its Services, so that the tests can
// compare the calls it makes and the values it passes with what a frame should do. The recorder
// answers the Has queries from one flag and appends the name of each action to a shared list,
// which gathers the calls of several frames unless a test clears it in between. Playing builds the
// session state that goes into Frame; the returned Result and the frame's clock then show how far
// the visual time went.
class CallRecorder : public GameVisFrame::Services
{
public:
    void ShadowPreFrame() override { calls.emplace_back("ShadowPreFrame"); }
    void EffectsFrameStart() override { calls.emplace_back("EffectsFrameStart"); }
    void DebugRenderFrame() override { calls.emplace_back("DebugRenderFrame"); }
    void ShadowFrameBegin() override { calls.emplace_back("ShadowFrameBegin"); }
    void PhysicsPrepareFrame() override { calls.emplace_back("PhysicsPrepareFrame"); }
    bool HasAudioListener() const override { return all; }
    void AudioListenerBegin() override { calls.emplace_back("AudioListenerBegin"); }
    void CameraUpdate(float dt, bool paused) override
    {
        calls.emplace_back("CameraUpdate");
        cameraDt = dt;
        cameraPaused = paused;
    }
    void CinematicUpdate(float) override { calls.emplace_back("CinematicUpdate"); }
    void PhysicsFraction(float fraction) override
    {
        calls.emplace_back("PhysicsFraction");
        lastFraction = fraction;
    }
    bool HasViewManager() const override { return all; }
    void ViewManagerAdvance(float) override { calls.emplace_back("ViewManagerAdvance"); }
    void RainSplashAdvance(float t) override
    {
        calls.emplace_back("RainSplashAdvance");
        sceneTime = t;
    }
    void ShadowsAdvance(float) override { calls.emplace_back("ShadowsAdvance"); }
    void SceneAdvance(float) override { calls.emplace_back("SceneAdvance"); }
    float GetRainIntensity() const override { return 0.25f; }
    void SetAudioGlobal(const char* name, float value) override
    {
        // The name is logged with the call, so the expected entry "SetAudioGlobal RainIntensity"
        // also checks which global was set.
        calls.emplace_back(std::string("SetAudioGlobal ") + name);
        rain = value;
    }
    void CameraToRenderer() override { calls.emplace_back("CameraToRenderer"); }
    bool CameraMoved() const override { return all; }
    void AudioListenerCamera() override { calls.emplace_back("AudioListenerCamera"); }
    void AudioListenerEnd() override { calls.emplace_back("AudioListenerEnd"); }
    void VisualManagerAdvance(float v) override
    {
        calls.emplace_back("VisualManagerAdvance");
        advance = v;
    }
    bool HasEffectsListener() const override { return all; }
    void EffectsListenerCamera() override { calls.emplace_back("EffectsListenerCamera"); }
    void ShadowFrameEnd(float) override { calls.emplace_back("ShadowFrameEnd"); }

    bool all = true;  // every optional collaborator exists
    std::vector<std::string> calls;
    // The recorded numbers start at -1, which no test expects, so a hook that was never called
    // cannot pass for one that was given 0, the value a frozen scene expects.
    float cameraDt = -1.0f;
    bool cameraPaused = false;
    float lastFraction = -1.0f;
    float sceneTime = -1.0f;
    float rain = -1.0f;
    float advance = -1.0f;
};

// Gives a state that gets past the stop for an inactive visual side and allows the cinematic
// update. With both rates at 10, n ticks stand for n x 0.1 s of simulation: Playing(2) puts the
// limit of the visual time at 0.2 s.
GameVisFrame::SessionState Playing(int32_t ticks)
{
    GameVisFrame::SessionState state;
    state.visualSideActive = true;
    state.hasCinematicController = true;
    state.simRate = 10.0f;
    state.ticksPerSecond = 10.0f;
    state.ticks = ticks;
    return state;
}
}  // namespace

// Whole logs of Frame are compared, so a call that is missing, repeated or moved fails the test.
TEST(GameVisFrameTest, CallsItsCollaboratorsInTheFixedOrder)
{
    CallRecorder recorder;
    GameVisFrame frame(recorder);
    frame.PreFrame(true);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"ShadowPreFrame", "EffectsFrameStart",
                                                        "DebugRenderFrame"}));
    recorder.calls.clear();
    frame.PreFrame(false);
    EXPECT_EQ(recorder.calls.size(), 2u);

    // The session's main-thread queue runs in its place among them.
    MainThreadQueue queue;
    // The posted function writes to the recorder's own log, which shows where in the frame the
    // queue is run. It captures by reference, so the recorder has to live until the queue has run
    // it.
    const auto postMark = [&queue, &recorder]
    { queue.Post([&recorder] { recorder.calls.emplace_back("MainThreadQueue"); }); };
    recorder.calls.clear();
    GameVisFrame::SessionState playing = Playing(5);
    playing.mainThreadQueue = &queue;
    postMark();
    const GameVisFrame::Result result = frame.Frame(true, 0.05f, playing);
    EXPECT_TRUE(result.ran);
    EXPECT_EQ(
        recorder.calls,
        (std::vector<std::string>{
            "ShadowFrameBegin", "PhysicsPrepareFrame", "AudioListenerBegin", "CameraUpdate",
            "CinematicUpdate", "MainThreadQueue", "PhysicsFraction", "ViewManagerAdvance",
            "RainSplashAdvance", "ShadowsAdvance", "SceneAdvance", "SetAudioGlobal RainIntensity",
            "CameraToRenderer", "AudioListenerCamera", "AudioListenerEnd", "VisualManagerAdvance",
            "EffectsListenerCamera", "ShadowFrameEnd"}));
    EXPECT_FLOAT_EQ(recorder.cameraDt, 0.05f);
    EXPECT_FLOAT_EQ(recorder.rain, 0.25f);
    EXPECT_FLOAT_EQ(recorder.sceneTime, 0.05f);

    // Without the optional collaborators their calls are left out.
    recorder.all = false;
    recorder.calls.clear();
    GameVisFrame::SessionState state = Playing(6);
    state.hasCinematicController = false;
    state.mainThreadQueue = &queue;
    postMark();
    frame.Frame(true, 0.05f, state);
    // Twelve of the full frame's eighteen entries remain. The queue's mark appears once, so the
    // first frame had taken its own mark off the queue.
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{
                                  "ShadowFrameBegin", "PhysicsPrepareFrame", "CameraUpdate",
                                  "MainThreadQueue", "PhysicsFraction", "RainSplashAdvance",
                                  "ShadowsAdvance", "SceneAdvance", "SetAudioGlobal RainIntensity",
                                  "CameraToRenderer", "VisualManagerAdvance", "ShadowFrameEnd"}));
}

TEST(GameVisFrameTest, StopsEarlyWithoutAnActiveVisualSideOrTheVisualSideFlag)
{
    CallRecorder recorder;
    GameVisFrame frame(recorder);
    // The two stops lie at different points: an inactive side ends the frame after its first call,
    // while a false first argument of Frame still lets it reach PhysicsPrepareFrame.
    GameVisFrame::SessionState inactive = Playing(3);
    inactive.visualSideActive = false;
    EXPECT_FALSE(frame.Frame(true, 0.1f, inactive).ran);
    EXPECT_EQ(recorder.calls, (std::vector<std::string>{"ShadowFrameBegin"}));
    recorder.calls.clear();
    EXPECT_FALSE(frame.Frame(false, 0.1f, Playing(3)).ran);
    EXPECT_EQ(recorder.calls,
              (std::vector<std::string>{"ShadowFrameBegin", "PhysicsPrepareFrame"}));
    EXPECT_FLOAT_EQ(frame.GetClock().GetVisualTime(), 0.0f);  // the clock did not move
}

// Paused (or with the presentation flag) the visual advance is the clamped one, so it stops at
// the last simulated tick and freezes the scene; a cinematic on its own timer keeps the
// free-running advance; the visual time never passes n x s nor falls a tick behind.
TEST(GameVisFrameTest, TheVisualAdvanceFollowsTheSimulation)
{
    struct Case
    {
        const char* what;
        bool paused;
        bool presentation;
        bool cinematic;
        // The advance of the twentieth frame, when the visual time has had a full second to reach
        // its limit.
        float expectedLastAdvance;
        float expectedSceneTime;
    };
    const Case cases[] = {
        {"running", false, false, false, 0.05f, 0.05f},
        {"paused", true, false, false, 0.0f, 0.0f},
        {"presentation flag", false, true, false, 0.0f, 0.0f},
        {"paused under a cinematic", true, false, true, 0.05f, 0.05f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CallRecorder recorder;
        GameVisFrame frame(recorder);
        GameVisFrame::SessionState state = Playing(2);
        state.paused = c.paused;
        state.presentationActive = c.presentation;
        state.cinematicPlayerActive = c.cinematic;
        GameVisFrame::Result result;
        // The tick count stays at 2 for the whole loop, so the bounds must hold while the frames
        // ask for five times the simulated time.
        for (int i = 0; i < 20; ++i)  // 1 s of frames against 0.2 s of simulation
        {
            result = frame.Frame(true, 0.05f, state);
            const float upper = 0.2f;
            EXPECT_LE(frame.GetClock().GetVisualTime(), upper + 1e-6f);
            // One tick is 0.1 s, so the visual time has to lie between 0.1 and 0.2 s. This holds
            // from the first frame on, where a plain step of 0.05 s from zero would fall short.
            EXPECT_GE(frame.GetClock().GetVisualTime(), upper - 0.1f - 1e-6f);
            EXPECT_GE(result.clock.fraction, 0.0f);
            EXPECT_LE(result.clock.fraction, 1.0f);
        }
        // In the running case the advance is still 0.05 although the visual time may not pass 0.2
        // s, so the two are bounded separately; in the paused case the clamped advance has come
        // down to 0.
        EXPECT_NEAR(result.advance, c.expectedLastAdvance, 1e-6f);
        EXPECT_FLOAT_EQ(result.sceneTime, c.expectedSceneTime);
        EXPECT_FLOAT_EQ(recorder.sceneTime, c.expectedSceneTime);
        EXPECT_NEAR(recorder.advance, c.expectedLastAdvance, 1e-6f);
        // The camera is told of the pause even where a cinematic keeps the scene running.
        EXPECT_EQ(recorder.cameraPaused, c.paused);
        EXPECT_FLOAT_EQ(recorder.cameraDt, 0.05f);  // the camera always gets the frame time
    }
}
