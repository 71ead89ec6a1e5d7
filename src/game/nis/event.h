#pragma once

// The base of everything a cinematic schedules on its time line: an event has an id, unique
// while the program runs, and a time in seconds from the start of the cinematic. Curve keys
// are events too. The event ids come from one process-wide counter.

#include <cstdint>
#include <memory>

namespace fs
{
class ByteStreamAdapter;
class Chunky;
}  // namespace fs

namespace NIS
{
// Event kinds (what `Event::GetType` answers).
enum EventKind : int32_t
{
    kEventAnimCmd = 2,
    kEventCameraCut = 3,
    kEventCurveKey = 4,
    kEventBool = 5,
    kEventCameraFade = 6,
    kEventTrigger = 7,
    kEventSound = 8,
    kEventDialogue = 9,
    kEventSimTrigger = 10,
    kEventKeyValue = 11,
    kEventCameraCard = 12,
    kEventSimPointTrigger = 13,
    kEventVesk = 14,
    kEventExplosion = 15,
    kEventAnimation = 16,
    kEventMovie = 17,
    kEventFog = 18,
};

// The latest time a loaded event or key may have (the float of bits 0x44AAA955).
inline constexpr float kMaxEventTime = 1365.2916f;

class Event
{
public:
    Event(int32_t id, float time) : id_(id), time_(time) {}
    virtual ~Event() = default;
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    virtual int32_t GetType() const = 0;
    // Copies the fields of the derived class (not id, not time) when `other` has the same
    // kind; does nothing otherwise.
    virtual void CopyFrom(const Event& other) = 0;
    // Writes the event's folder chunk.
    virtual void Save(fs::Chunky& chunky) const = 0;
    // A new event of the same class with `id`, this event's time and derived fields.
    virtual std::unique_ptr<Event> Clone(int32_t id) const = 0;

    int32_t GetId() const { return id_; }
    float GetTime() const { return time_; }
    void SetTime(float time) { time_ = time; }

private:
    int32_t id_;
    float time_;
};

// A copy of `event` with the given id (its own id when the caller keeps ids, a fresh
// `EventIdCounter` value otherwise); null for a null event.
std::unique_ptr<Event> CloneEvent(const Event* event, int32_t id);

// The process-wide event id counter. Whoever makes an event takes the counter's value as the
// id and increments it; loaders are handed a pointer to it.
class EventIdCounter
{
public:
    // Sets the counter to 1 (done when the cinematic system is built).
    static void Reset();
    // The counter itself, for the loaders.
    static int32_t* Get();
    // The current value, then increments the counter.
    static int32_t Next();
};

// The next id from `counter` (incremented); 0 when there is no counter.
int32_t TakeEventId(int32_t* counter);

// Reads an event or key time from a chunk: a time that is not finite refuses the chunk
// (fs::Chunky::Exception), a time above kMaxEventTime becomes kMaxEventTime.
float ReadEventTime(fs::ByteStreamAdapter& adapter);
}  // namespace NIS
