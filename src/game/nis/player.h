#pragma once

// The cinematic player: plays one loaded cinematic at a time on the cinematic's frame grid.
// It owns one executor per stream kind, makes one instance per stream of the current
// cinematic through the kinds' factories, and cuts the elapsed time of every `Update` into
// steps of at most one frame, each handed to every executor as an `UpdateInfo`. It also
// seeks, pauses, skips to the end and ends. What lies outside the cinematic's own objects
// (the cinematic camera, the atmosphere, animator visuals, sound, statistics) it reaches
// through `PlayerServices`, which the cinematic glue implements.
//
// Runs on the thread of the glue's per-frame update; only `FrameSyncBlock` is read elsewhere.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/util/dictionary.h"

namespace NIS
{
class Cinematic;
class CinematicCamera;
class CinematicVisualList;
class Player;
class RemainHandler;
class RemainInterface;
class SoundSync;
class StreamExecutor;
class StreamFactoryRegistry;
class StreamInstance;

enum class PlaybackState : int32_t
{
    NothingPlayed = -1,
    Starting = 0,
    Playing = 1,
    Positioned = 2,  // paused or after a seek
    Ended = 3,
};

// The player's cinematic clock as the visuals read it: the player writes the fraction of each
// step, then sets the flag on every new frame (and at every seek) with an atomic exchange. The
// player never clears the flag; its reader takes it.
class FrameSyncBlock
{
public:
    void Publish(float fraction, bool newFrame);
    // Answers the flag and clears it.
    bool TakeNewFrame();
    bool HasNewFrame() const { return newFrame_.load() != 0; }
    float GetFraction() const { return fraction_.load(std::memory_order_acquire); }

private:
    std::atomic<int32_t> newFrame_{0};
    std::atomic<float> fraction_{0.0f};
};

// The player's way out to the rest of the game; every hook defaults to nothing.
class PlayerServices
{
public:
    virtual ~PlayerServices() = default;
    // After the player's cinematic camera has followed its camera instances to `time`.
    virtual void UpdateCamera(Player& /*player*/, float /*time*/, bool /*applyShadows*/) {}
    // Keeps the world's atmosphere at a start and puts it back at the end.
    virtual void CaptureAtmosphere() {}
    virtual void RestoreAtmosphere() {}
    // Moves the cinematic's own animator visuals on by `dt` seconds.
    virtual void AdvanceVisuals(float /*dt*/) {}
    // At an end: the animator's sound-follow command functions off and the "NIS" volume layer
    // back to full.
    virtual void EndSound() {}
    // The time last handed to the executors, for the statistics channel "nis_lastrendertime".
    virtual void SubmitRenderTime(float /*milliseconds*/) {}
};

class Player
{
public:
    explicit Player(const StreamFactoryRegistry* registry);
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // Set-up by the cinematic glue; none of these is owned.
    void SetRemainInterface(RemainInterface* remain);
    void SetRemainHandler(RemainHandler* handler);
    void SetServices(PlayerServices* services);
    // Takes the kind's executor, replacing (and deleting) one already registered.
    void RegisterExecutor(Dictionary::Key kind, std::unique_ptr<StreamExecutor> executor);

    // Makes `cinematic` (not owned; may be null) current: the instances are cleared and the
    // cinematic's streams precached. The state is kept.
    void SetCinematic(Cinematic* cinematic);
    Cinematic* GetCinematic() const;
    // The camera the view renders through, following the camera instances after every step
    // and seek (before the services' UpdateCamera).
    CinematicCamera& GetCamera();
    SoundSync& GetSoundSync();
    FrameSyncBlock& GetFrameSync();
    // The animator visuals the cinematic made of its own; every update advances them by its
    // elapsed time (before the steps).
    CinematicVisualList& GetVisualList();

    // Playback. Without a current cinematic each does nothing (`Update` answers the state).
    void Play();
    void Pause();
    // Advances playback by `dt` seconds, never beyond the end, and answers the state.
    PlaybackState Update(float dt);
    // Seeks: every instance is left as if played from the beginning to `time`.
    void SetTime(float time);
    // Ends at once from the current frame, firing what lies between it and the end.
    void SkipToEnd();
    void End();

    PlaybackState GetState() const;
    void SetDebugDisplay(bool on);
    bool GetDebugDisplay() const;
    // The current time minus the start time; 0 without a cinematic.
    float GetElapsedTime() const;
    // The cinematic's frame rate; 0 without a cinematic.
    float GetFrameRate() const;
    float GetCurrentTime() const;
    uint32_t GetFrameIndex() const;
    int32_t GetCinematicModeCount() const;
    // The key-value events "nismode": "on" raises the count to 1 when it is 0, "off" lowers it
    // by one when it is above 0.
    void RaiseCinematicMode();
    void LowerCinematicMode();

    // For the executors.
    StreamExecutor* GetExecutor(Dictionary::Key kind) const;
    StreamInstance* GetInstance(Dictionary::Key kind, uint32_t streamId) const;
    // The first instance with `streamId` in any kind, kinds in registration order.
    StreamInstance* FindInstance(uint32_t streamId) const;
    // Appends every instance of `kind` in increasing stream id.
    void GetInstances(Dictionary::Key kind, std::vector<StreamInstance*>& out) const;

private:
    struct State;
    std::unique_ptr<State> state_;
};
}  // namespace NIS
