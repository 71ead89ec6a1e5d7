#pragma once

// The game's visual frame in game mode: a pre-frame step before the game session's update and,
// on rendered frames, the frame step after it. The frame step advances the visual clock, which
// follows the lock-step simulation, chooses the visual advance of the frame and hands it and
// the frame time to the collaborators of the visual side in a fixed order. The collaborators
// are the renderer's, the audio library's, the physics visuals' and the cinematics'; each
// call does nothing by default, which is what runs headless. Main thread.

#include <cstdint>

#include "game/game/src/app/visualclock.h"

class MainThreadQueue;

class GameVisFrame
{
public:
    // A visual advance of at most this freezes the rain splashes, shadows and scene.
    static constexpr float kSceneTimeEpsilon = 0.000001f;
    static constexpr const char* kRainIntensityControl = "RainIntensity";

    // The visual side's collaborators, in the order the frame calls them.
    class Services
    {
    public:
        virtual ~Services() = default;
        // Pre-frame
        virtual void ShadowPreFrame() {}
        virtual void EffectsFrameStart() {}
        virtual void DebugRenderFrame() {}
        // Frame
        virtual void ShadowFrameBegin() {}
        virtual void PhysicsPrepareFrame() {}
        virtual bool HasAudioListener() const { return false; }
        virtual void AudioListenerBegin() {}
        virtual void CameraUpdate(float /*dt*/, bool /*paused*/) {}
        virtual void CinematicUpdate(float /*advance*/) {}
        virtual void PhysicsFraction(float /*fraction*/) {}
        virtual bool HasViewManager() const { return false; }
        virtual void ViewManagerAdvance(float /*advance*/) {}
        virtual void RainSplashAdvance(float /*sceneTime*/) {}
        virtual void ShadowsAdvance(float /*sceneTime*/) {}
        virtual void SceneAdvance(float /*sceneTime*/) {}
        virtual float GetRainIntensity() const { return 0.0f; }
        virtual void SetAudioGlobal(const char* /*name*/, float /*value*/) {}
        virtual void CameraToRenderer() {}
        virtual bool CameraMoved() const { return false; }
        virtual void AudioListenerCamera() {}
        virtual void AudioListenerEnd() {}
        virtual void VisualManagerAdvance(float /*advance*/) {}
        virtual bool HasEffectsListener() const { return false; }
        virtual void EffectsListenerCamera() {}
        virtual void ShadowFrameEnd(float /*advance*/) {}

        // The services of a program without a visual side.
        static Services& Null();
    };

    // What the frame reads of the game session.
    struct SessionState
    {
        bool visualSideActive = false;  // the session's visual side exists and is active
        bool paused = false;            // paused or a pause pending
        bool presentationActive = false;
        bool hasCinematicController = false;
        bool cinematicPlayerActive = false;  // a cinematic that runs on its own timer
        float simRate = 0.0f;                // simulation steps a second now
        float ticksPerSecond = 0.0f;         // the world's nominal steps a second
        int32_t ticks = 0;                   // steps simulated (n)
        // The session's queue of main-thread work, run with the frame time after the
        // cinematics; null runs nothing.
        MainThreadQueue* mainThreadQueue = nullptr;
    };

    // What the last frame step decided.
    struct Result
    {
        bool ran = false;  // got past the visual-side flag
        VisualClock::Step clock;
        float advance = 0.0f;
        float sceneTime = 0.0f;
    };

    explicit GameVisFrame(Services& services = Services::Null()) : m_services(&services) {}

    void SetServices(Services& services) { m_services = &services; }
    void PreFrame(bool visualSideActive);
    // `visualSide`: the application's visual-side flag (off: only the frame-begin hooks run).
    Result Frame(bool visualSide, float dt, const SessionState& state);
    // A new visual side starts its clock from 0.
    void Reset() { m_clock = VisualClock(); }
    const VisualClock& GetClock() const { return m_clock; }

private:
    Services* m_services;
    VisualClock m_clock;
};
