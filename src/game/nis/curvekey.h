#pragma once

// A key of a curve channel: a value at a time with a tangent handle on each side. The in-handle
// is stored pointing backward in time (its time component is normally negative).
//
// Chunk: FOLD 'CKEY' 2000 { DATA 'DATA' 2000: float time, float value, float inDt, float inDv,
// float outDt, float outDv, byte flag, int32 inMode, int32 outMode }.

#include <cstdint>
#include <memory>

#include "engine/math/vector.h"
#include "game/nis/event.h"

namespace NIS
{
// How a key's tangent follows when the segment beside it changes.
enum TangentMode : int32_t
{
    TangentSmooth = 0,  // keeps its direction, length 0.3 times the segment's chord
    TangentLinear = 1,  // becomes the segment's chord
    TangentStep = 2,    // out side: (0, 0), the segment holds the key's value; in side: kept
};

class EventCurveKey final : public Event
{
public:
    EventCurveKey(int32_t id, float time) : Event(id, time) {}

    int32_t GetType() const override { return kEventCurveKey; }
    void CopyFrom(const Event& other) override;
    void Save(fs::Chunky& chunky) const override;
    std::unique_ptr<Event> Clone(int32_t id) const override;

    // Reads a 'CKEY' folder; the id is taken from `counter`. A time, value or tangent that is
    // not a finite number refuses the chunk.
    static std::unique_ptr<Event> Load(fs::Chunky& chunky, int32_t* counter);

    float value = 0.0f;
    Math::Vector2f inTangent{-1.0f, 0.0f};  // (dt, dv)
    Math::Vector2f outTangent{1.0f, 0.0f};  // (dt, dv)
    uint8_t flag = 0;                       // stored and copied, not interpreted
    int32_t inMode = TangentSmooth;
    int32_t outMode = TangentSmooth;
};
}  // namespace NIS
