#pragma once

// The master sound of a cinematic: the first sound stream of the "NIS" group whose first
// event starts at 0. While there is one, the cinematic glue paces the game clock by that
// sound's play position, so the picture follows the sound.

#include <cstdint>

namespace NIS
{
class Player;
class StreamInstance;

// What the sound executor offers the sync.
class MasterSoundSource
{
public:
    virtual ~MasterSoundSource() = default;
    // The master's stream and event, given at every `Play`.
    virtual void StartMasterSound(uint32_t streamId, int32_t eventId) = 0;
    // The play position of the event's sound in `instance`; false when it is not playing.
    virtual bool GetPlayCursor(const StreamInstance& instance, int32_t eventId,
                               float& seconds) const = 0;
};

class SoundSync
{
public:
    explicit SoundSync(Player* player) : player_(player) {}

    // Looks for the master in the player's current cinematic (at every start).
    void FindMasterSound();
    // Hands a known master to the sound executor when it is a `MasterSoundSource`.
    void ApplyToExecutor();
    // Reads the master's play position; false without a master or while it does not play.
    bool Refresh();
    bool HasMaster() const { return masterStreamId_ != 0 && masterEventId_ != 0; }
    // Forgets the sound time.
    void Reset();
    // Forgets the sound time and the master (at an end).
    void Clear();

    // A master whose cursor stands still this long on the frame clock is given up.
    static constexpr float kStallSeconds = 1.0f;
    // The frame time that keeps the cinematic on its master sound: the sound's position minus
    // the player's, never negative. `clockSeconds` is the frame clock's own time for this
    // frame. False, so that the frame clock applies, without a master, while it does not play,
    // and from the frame its cursor has stood still for kStallSeconds until the next start
    // (traced once): a stalled device never holds the cinematic.
    bool FollowMaster(float clockSeconds, float& seconds);
    bool HasStalled() const { return stalled_; }

    uint32_t GetMasterStreamId() const { return masterStreamId_; }
    int32_t GetMasterEventId() const { return masterEventId_; }
    float GetSoundTime() const { return soundTime_; }
    bool IsSoundTimeValid() const { return soundTimeValid_; }

private:
    Player* player_;
    uint32_t masterStreamId_ = 0;
    int32_t masterEventId_ = 0;
    float soundTime_ = -1.0f;
    bool soundTimeValid_ = false;
    // The stall watch, reset at every start.
    float lastCursor_ = -1.0f;
    float standingFor_ = 0.0f;
    bool stalled_ = false;
};
}  // namespace NIS
