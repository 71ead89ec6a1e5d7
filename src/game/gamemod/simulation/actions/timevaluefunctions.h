#pragma once

// The time-value functions that a cinematic's older stream chunks carry, as far as the game
// reads them: the function noise (its seed and period; the amplitude curve that follows in its
// folder is passed over), the creator table the cinematic reader scans by type, and that
// reader's loop over a function container.
//
// Layout: FOLD 'FCON' 1000 { FOLD 'TVFN' 1000 { DATA 'HEAD' 1000: uint32 type; the function's
// own folder } ... }; a function noise is FOLD 'NOIZ' 1000 { DATA 'DATA' 1000: uint32 seed,
// float period; the amplitude curve }. Loader thread of the cinematics.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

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
    virtual uint32_t GetTypeId() const = 0;
};

// Random knots every `period` seconds from `seed`, scaled by an amplitude curve.
class FunctionNoise final : public TimeValueFunction
{
public:
    static constexpr uint32_t kTypeId = 0x4E6F697A;  // 'Noiz'

    uint32_t GetTypeId() const override { return kTypeId; }

    uint32_t seed = 0;
    float period = 0.05f;  // seconds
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
