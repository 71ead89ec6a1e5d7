#pragma once

// The sound executor: plays a sound stream's sound events (or, in the group "Music", its music
// events) as the frames pass, and drives the stream's group in the "NIS" volume layer from its
// "Volume" curve, with the fades of its start and end. It also starts the master sound a
// cinematic's clock follows. The audio library is reached through `SoundServices`.

#include <cstdint>

#include "game/nis/executors/streamexecutor.h"
#include "game/nis/soundsync.h"

namespace NIS
{
class FloatController;
class Player;
class SoundInstance;
class SoundServices;
class SoundStreamInfo;

class SoundExecutor final : public StreamExecutor, public MasterSoundSource
{
public:
    // `sounds` is not owned and may be null (nothing plays).
    SoundExecutor(Player& player, SoundServices* sounds) : player_(player), sounds_(sounds) {}

    void InitInstance(StreamInstance& instance) override;
    // A seek starts nothing: the instances' sounds were stopped by their release.
    void SetTime(float time, StreamInstance& instance) override;
    // The volume on every step; the sound events of the window on a new frame.
    void Update(const UpdateInfo& info, StreamInstance& instance) override;
    // Stops every sound at once.
    void SkipToEnd(float from, float to, StreamInstance& instance) override;

    // MasterSoundSource
    void StartMasterSound(uint32_t streamId, int32_t eventId) override;
    bool GetPlayCursor(const StreamInstance& instance, int32_t eventId,
                       float& seconds) const override;

    // Sounds are stopped with their fade (when their event asks for it); music is kept.
    void SetStopWithFade(bool on) { stopWithFade_ = on; }
    bool GetStopWithFade() const { return stopWithFade_; }

    // The group's level at `time` of a cinematic from `start` to `end`, for an instance
    // volume `base` (below 0: no fades), clamped to 0..1.
    static float GroupLevel(const SoundStreamInfo& info, const FloatController& volume, float start,
                            float end, float base, float time);

private:
    SoundInstance* Bind(StreamInstance& instance) const;

    Player& player_;
    SoundServices* sounds_;
    bool stopWithFade_ = true;
};
}  // namespace NIS
