#pragma once

// The session's owner of the in-game cinematics. It loads cinematic files by name into the
// cinematic player, plays one (or an ambient one, or one followed by another), pauses, stops
// and skips it, blends the game camera into the cinematic's first camera and back out of its
// last one, and pins its own camera on the camera stack while a cinematic runs. The player is
// stepped from `Update` with the visual frame step's clock. A cinematic file is
// "data:Maps\<name>.nis" (layout in docs/formats/cinematic.md). Presentation only: nothing here
// reaches the simulation. Main thread.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/camera.h"
#include "engine/math/matrix.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector.h"
#include "game/game/src/gameobj/gamenisactorworld.h"
#include "game/game/src/gameobj/gamenisfx.h"
#include "game/game/src/gameobj/gamenisvisuals.h"
#include "game/nis/executors/streamexecutor.h"
#include "game/nis/player.h"

class AnimatorDispatchExecutor;
class EGroupManager;
class GameNISAtmosphere;
class GameNISMovies;
class GameNISScreenOverlay;
class GameNISSound;
class ScreenOverlays;
class World;

namespace fs
{
class ByteStream;
}
namespace NIS
{
class Cinematic;
class StreamFactoryRegistry;
}  // namespace NIS

class GameNIS;

// The application's frame time while a cinematic with a timing sound plays: the sound's play
// position minus the player's position, so the cinematic advances in step with its sound.
class NISAppTimer
{
public:
    explicit NISAppTimer(NIS::Player& player) : m_player(player) {}
    // `seconds` comes in as the frame clock's own time of the frame and goes out as the frame
    // time to use. False while the timing sound does not play or once its cursor has stood
    // still for a second (the application keeps its own frame time).
    bool GetFrameTime(float& seconds);

private:
    NIS::Player& m_player;
};

// Where the actors and squads that outlast a cinematic are handed at its end. The match makes
// its remaining squads inside the simulation from the file's data, never from visuals, so no
// visual is taken over here: the actors' visuals go with the cinematic.
class NISRemainAtEndImp final : public NIS::RemainInterface
{
public:
    void RemainAtEnd(const std::vector<NIS::ActorRemainRecord>& actors,
                     const std::vector<NIS::RemainSquadEntry>& squads,
                     std::vector<uint32_t>& taken) override;
};

class GameNIS final : public NIS::PlayerServices
{
public:
    // The playback states
    enum State : int32_t
    {
        kIdle = 0,
        kStarting = 1,  // take over the camera
        kBlendingIn = 2,
        kPlaying = 3,
        kPlayingAmbient = 4,
        kBlendingOut = 5,
        kEnding = 6,  // give the camera and input back
    };

    // The camera transition's blend modes
    enum BlendMode : int32_t
    {
        kBlendNone = 0,
        kBlendIn = 1,
        kBlendOut = 2,
        kBlendDone = 3,
    };

    // The two cameras a blend runs between, with their positions and orientations.
    struct BlendPair
    {
        Math::Camera from;
        Math::Camera to;
        Math::Vector3f fromPosition;
        Math::Vector3f toPosition;
        Math::Quaternionf fromOrientation;
        Math::Quaternionf toOrientation;
        static BlendPair Make(const Math::Camera& from, const Math::Camera& to);
        // Position, orientation, field of view, near and far at t (clamped to 0..1) into
        // `camera`; its other settings stay.
        void Apply(float t, Math::Camera& camera) const;
    };

    struct Transition
    {
        float inDuration = 0.0f;
        float outDuration = 0.0f;
        BlendMode mode = kBlendNone;
        float duration = 0.0f;
        bool outCameraSet = false;
        Math::Camera outCamera;
        Math::Camera gameCamera;  // at the last in-blend start
        float remaining = 0.0f;
        std::unique_ptr<BlendPair> pair;
        // One step of the running blend into `camera`; true when the blend is done.
        bool Step(float seconds, Math::Camera& camera);
    };

    // What the last cinematic that started playback showed.
    struct PlayRecord
    {
        std::string name;
        float length = 0.0f;
        uint32_t frameRate = 0;
        uint32_t frames = 0;  // the cinematic's frame count
        uint32_t actors = 0;  // actor streams
        uint32_t sounds = 0;  // sound and music events
        uint32_t cuts = 0;
        uint32_t fades = 0;
        uint32_t cards = 0;
        uint32_t pinnedFrames = 0;  // frames played with the view pinned
        bool ended = false;         // played or skipped to its end
    };

    // Cinematics last at most one hour.
    static constexpr float kMaxLength = 3600.0f;
    // Names are keyed by their first 259 characters.
    static constexpr size_t kMaxKeyLength = 259;
    // The fade slot a skip blacks out: the last one, drawn over the others.
    static constexpr int32_t kSkipFadeSlot = 3;
    static constexpr float kSkipFadeBackSeconds = 2.0f;

    GameNIS();
    ~GameNIS() override;
    GameNIS(const GameNIS&) = delete;
    GameNIS& operator=(const GameNIS&) = delete;

    // The key of a cinematic name: its first 259 characters, lower case, brackets converted.
    static std::string NormaliseName(std::string_view name);
    // The file of a cinematic name; "" for a name that is not a plain file name.
    static std::string MakePath(std::string_view name);
    // The length in seconds (end time minus start time) of the cinematic file at `path`, from
    // its header alone; nothing when the file is missing or damaged, when its header is
    // refused or when the length exceeds kMaxLength.
    static std::optional<float> ReadLength(const std::string& path);
    static std::optional<float> ReadLength(fs::ByteStream& stream);
    // Creates the player and its factories (done by the constructor; again does nothing).
    void Init();
    // The screen overlay of the game view (not owned; may be null): the cinematic's fades and
    // cards and the skip's black fade go there.
    void SetScreenOverlays(ScreenOverlays* overlays);
    // Where the application takes its frame time from while a timing sound paces a cinematic:
    // called with the timer at the start of playback and with null at the finish.
    void SetAppTimerHook(std::function<void(NISAppTimer*)> hook) { m_timerHook = std::move(hook); }
    // The session's animator executor the cinematic's actor visuals live in (not owned; null
    // before a visual layer runs and at its end: the actors' visuals made so far go first).
    void SetVisualExecutor(AnimatorDispatchExecutor* executor);
    // The match the actors designate entities of and snap to (none owned; null: none), read
    // only while `readable` answers true.
    void SetActorWorld(const World* world, const EGroupManager* groups,
                       std::function<bool()> readable);
    // The command-line switch "dev": ambient cinematics can be skipped only with it.
    void SetDevSwitch(bool on) { m_devSwitch = on; }
    // The update that starts playback advances the player no further, so the cinematic's first
    // frame is shown as it stands (as while a timing sound paces it).
    void SetHoldFirstFrame(bool hold) { m_holdFirstFrame = hold; }

    // Loading: false, traced "NIS file '%s' could not be loaded", when the file does not read.
    bool Load(const std::string& name);
    bool IsLoaded(const std::string& name) const;

    // Playback of a loaded cinematic; false when it is not loaded.
    bool Play(const std::string& name);
    bool PlayAmbient(const std::string& name);
    // Plays `first`, then `next` when `first` ends; false when either name is empty.
    bool PlayAndQueue(const std::string& first, const std::string& next);
    void Pause();
    State Stop();
    // Jumps to the out-blend with the screen black at once; false when nothing was skipped.
    bool Skip();
    State Finish();
    // Moves the playback to `seconds` and refreshes it.
    void SetTime(float seconds);
    // Advances the state and the playback by a frame of `dt` seconds.
    void Update(float dt);

    // Settings
    void SetRootTransform(const Math::Matrix43f& transform) { m_rootTransform = transform; }
    void SetUseGameCamera(bool use) { m_noViewPin = use; }
    void SetDebugDisplay(bool on);
    void SetInTransitionTime(float seconds);
    void SetOutTransitionTime(float seconds);
    // Takes the out-transition camera (the camera the next out-blend ends at) from the first
    // camera of a loaded cinematic; false when it is not loaded or shows no camera.
    bool SetOutTransitionNis(const std::string& name);

    // Queries
    bool IsPlaying() const { return m_state >= kStarting && m_state <= kBlendingOut; }
    State GetState() const { return m_state; }
    bool IsPaused() const;
    bool WasSkipped() const { return m_skipped; }
    bool IsAmbient() const { return m_devOnlySkip; }
    bool IsOutCameraKnown() const { return m_outCameraKnown; }
    bool IsViewPinned() const { return m_viewsPinned; }
    bool IsPlayerActive() const;
    const std::string& GetCurrentName() const { return m_currentName; }
    const std::optional<std::string>& GetQueued() const { return m_queued; }
    // The playback time from the cinematic's start.
    float GetTime() const;
    float GetLength() const;
    const Math::Matrix43f& GetRootTransform() const { return m_rootTransform; }
    bool GetUseGameCamera() const { return m_noViewPin; }
    bool GetDebugDisplay() const;
    float GetInTransitionTime() const { return m_transition.inDuration; }
    float GetOutTransitionTime() const { return m_transition.outDuration; }
    const Transition& GetTransition() const { return m_transition; }
    // The view of the cinematic (pinned while one runs).
    const Math::Camera& GetCamera() const { return m_camera; }
    NIS::Player* GetPlayer() const { return m_player.get(); }
    // What the sound, movie and atmosphere streams play through.
    GameNISSound& GetSound() const { return *m_sound; }
    GameNISMovies& GetMovies() const { return *m_movies; }
    GameNISAtmosphere& GetAtmosphere() const { return *m_atmosphere; }

    // NIS::PlayerServices
    void CaptureAtmosphere() override;
    void RestoreAtmosphere() override;
    // The animator's sound-follow command functions off and the "NIS" volume layer back to
    // full.
    void EndSound() override;
    // The actors' per-frame visual work.
    void AdvanceVisuals(float dt) override { m_visuals.Advance(dt); }
    // Empty name before any playback.
    const PlayRecord& GetPlayRecord() const { return m_record; }

private:
    // The cinematic camera's listener: every camera it shows goes into `camera`.
    static void OnCinematicCamera(void* object, const Math::Camera& camera);
    const NIS::Cinematic* GetCurrentCinematic() const;
    Math::Camera GetGameCamera() const;
    void Pin();
    void Release();
    // `pinned`: the view was pinned when the update began.
    void RunStateMachine(float& dt, bool pinned);
    void StartInTransition();
    void StartPlayback(float& dt);
    void StartOutTransition();

    // Declared before the player, which reaches them until it goes.
    NISRemainAtEndImp m_remain;
    GameNISVisuals m_visuals;
    GameNISActorWorld m_actorWorld;
    GameNISEffects m_effects;
    std::unique_ptr<GameNISScreenOverlay> m_overlay;
    std::unique_ptr<GameNISSound> m_sound;
    std::unique_ptr<GameNISMovies> m_movies;
    std::unique_ptr<GameNISAtmosphere> m_atmosphere;
    std::unique_ptr<NIS::StreamFactoryRegistry> m_registry;
    std::unique_ptr<NIS::Player> m_player;
    std::unique_ptr<NISAppTimer> m_timer;
    // The sync tone every playback starts (a short 440 Hz pop to line pictures up with sound).
    static constexpr const char* kSyncTone = "dev/440hz";
    uint32_t m_syncTone = 0;  // GameNISSound's handle, 0 while none plays
    std::map<std::string, std::unique_ptr<NIS::Cinematic>> m_loaded;
    Transition m_transition;
    PlayRecord m_record;
    ScreenOverlays* m_overlays = nullptr;
    std::function<void(NISAppTimer*)> m_timerHook;
    State m_state = kIdle;
    uint32_t m_furthestFrame = 0;  // the furthest frame the playback reached
    Math::Camera m_camera;
    std::string m_currentName;
    std::optional<std::string> m_queued;
    Math::Matrix43f m_rootTransform;
    bool m_noViewPin = false;
    bool m_devOnlySkip = false;
    bool m_devSwitch = false;
    bool m_holdFirstFrame = false;
    bool m_outCameraKnown = false;
    bool m_pinAfterEnd = false;
    bool m_skipped = false;
    bool m_viewsPinned = false;
    bool m_timerInstalled = false;
};
