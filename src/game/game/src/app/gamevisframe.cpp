/*
 * Drives the visual services around the session update. PreFrame makes the early calls; Frame
 * leaves early when the visual side is off, then turns the clock's step into one advance value and
 * passes that or the frame time on, in a fixed order.
 */
#include "game/game/src/app/gamevisframe.h"

#include "game/simvis/mainthreadqueue.h"

GameVisFrame::Services& GameVisFrame::Services::Null()
{
    // One shared instance that outlives its users, so the stored pointer is never null by default.
    static Services none;
    return none;
}

void GameVisFrame::PreFrame(bool visualSideActive)
{
    m_services->ShadowPreFrame();
    m_services->EffectsFrameStart();
    if (visualSideActive)
    {
        m_services->DebugRenderFrame();
    }
}

GameVisFrame::Result GameVisFrame::Frame(bool visualSide, float dt, const SessionState& state)
{
    Services& s = *m_services;
    Result result;
    // 1.-3.
    s.ShadowFrameBegin();
    if (!state.visualSideActive)
    {
        return result;
    }
    s.PhysicsPrepareFrame();
    if (!visualSide)
    {
        return result;
    }
    result.ran = true;
    // 4.-5. The clock and the advance of this frame
    m_clock.SetTickCount(state.ticks);
    result.clock = m_clock.Advance(dt, state.simRate, state.ticksPerSecond);
    const bool clamped = state.paused || state.presentationActive;
    // A pause or presentation takes the clamped step, unless a cinematic on its own timer needs
    // the free one.
    result.advance =
        clamped && !state.cinematicPlayerActive ? result.clock.clamped : result.clock.free;
    const float v = result.advance;
    // 6.-11.
    const bool listener = s.HasAudioListener();
    if (listener)
    {
        s.AudioListenerBegin();
    }
    s.CameraUpdate(dt, state.paused);
    if (state.hasCinematicController)
    {
        s.CinematicUpdate(v);
    }
    if (state.mainThreadQueue != nullptr)
    {
        state.mainThreadQueue->Run(dt);
    }
    s.PhysicsFraction(result.clock.fraction);
    if (s.HasViewManager())
    {
        s.ViewManagerAdvance(v);
    }
    // 12.-14.
    result.sceneTime = v <= kSceneTimeEpsilon ? 0.0f : dt;
    s.RainSplashAdvance(result.sceneTime);
    s.ShadowsAdvance(result.sceneTime);
    s.SceneAdvance(result.sceneTime);
    s.SetAudioGlobal(kRainIntensityControl, s.GetRainIntensity());
    s.CameraToRenderer();
    // 15.-17.
    if (listener)
    {
        if (s.CameraMoved())
        {
            s.AudioListenerCamera();
        }
        s.AudioListenerEnd();
    }
    s.VisualManagerAdvance(v);
    if (s.HasEffectsListener())
    {
        s.EffectsListenerCamera();
    }
    s.ShadowFrameEnd(v);
    return result;
}
