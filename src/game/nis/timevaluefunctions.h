#pragma once

// The time-value functions that a cinematic's older stream chunks carry: the function noise
// (random knots every `period` seconds from `seed`, scaled by an amplitude curve), the creator
// table the cinematic reader scans by type, and that reader's loop over a function container.
//
// Layout: FOLD 'FCON' 1000 { FOLD 'TVFN' 1000 { DATA 'HEAD' 1000: uint32 type; the function's
// own folder } ... }; a function noise is FOLD 'NOIZ' 1000 { DATA 'DATA' 1000: uint32 seed,
// float period; the amplitude curve's 'CUCH' folder }. Loader thread of the cinematics.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "game/nis/curvechannel.h"

namespace fs
{
class Chunky;
}

namespace NIS
{
// A function of time, known by a four-letter type (the first letter in the high byte).
class TimeValueFunction
{
public:
    virtual ~TimeValueFunction() = default;
    virtual const char* GetName() const = 0;
    virtual uint32_t GetTypeId() const = 0;
    virtual float Evaluate(float t) const = 0;
    virtual std::unique_ptr<TimeValueFunction> Clone() const = 0;
    // Copies `other` when it has the same type; does nothing otherwise.
    virtual void CopyFrom(const TimeValueFunction& other) = 0;
    virtual void Save(fs::Chunky& chunky) const = 0;
};

class FunctionNoise final : public TimeValueFunction
{
public:
    static constexpr uint32_t kTypeId = 0x4E6F697A;  // 'Noiz'

    FunctionNoise() : amplitude(0.0f, 1000.0f) {}

    const char* GetName() const override { return "Noise"; }
    uint32_t GetTypeId() const override { return kTypeId; }
    // The amplitude at t times a smooth blend of the two random knots around t; depends only
    // on seed, period, the amplitude and t. Not reentrant (one shared generator).
    float Evaluate(float t) const override;
    // Copies of the amplitude keys take fresh ids.
    std::unique_ptr<TimeValueFunction> Clone() const override;
    void CopyFrom(const TimeValueFunction& other) override;
    void Save(fs::Chunky& chunky) const override;

    uint32_t seed = 0;
    float period = 0.05f;  // seconds
    CurveChannel amplitude;
};
}  // namespace NIS

// Reads one function noise from the next chunk when that is a 'NOIZ' folder; null (nothing
// read) otherwise. A damaged folder throws fs::ByteStream::Exception.
std::unique_ptr<NIS::TimeValueFunction> ReadFunctionNoise(fs::Chunky& chunky);

// One row of the creator table: a type and the creator that reads a function of that type.
struct TimeValueFunctionCreator
{
    uint32_t type = 0;
    std::function<std::unique_ptr<NIS::TimeValueFunction>(fs::Chunky&)> create;
};

// 'Noiz' with ReadFunctionNoise, then the end marker (type 0, no creator).
const std::array<TimeValueFunctionCreator, 2>& GetTimeValueFunctionCreators();

// The creator of `type`, found by walking the table up to its end marker; null when no row
// before the marker holds the type.
const TimeValueFunctionCreator* FindTimeValueFunctionCreator(uint32_t type);

// Reads an 'FCON' folder and every 'TVFN' folder that follows inside it; a type no creator
// holds, or a creator that makes nothing, adds nothing. The walk ends at the first chunk that is
// not a 'TVFN' folder. Damaged input throws fs::ByteStream::Exception and returns nothing, so a
// caller's own list is never half filled.
std::vector<std::unique_ptr<NIS::TimeValueFunction>> ReadTimeValueFunctions(fs::Chunky& chunky);
