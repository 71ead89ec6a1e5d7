/*
 * Evaluates, copies, saves and loads noise functions of time, and reads the folder that holds a
 * list of them. The list reader takes each entry's type, looks up its creator in a small table and
 * lets that creator read the function's own folder. A chunk of another version throws before its
 * payload is read. Chunks nest, so each one opened is popped before its parent, which leaves the
 * stream at the next entry.
 */
#include "game/nis/timevaluefunctions.h"

#include <cmath>
#include <string>

#include "engine/filesystem/chunky.h"
#include "engine/math/scalar.h"
#include "engine/util/random.h"
#include "game/nis/curvesegment.h"

namespace
{
constexpr uint32_t kVersion = 1000;

// Every chunk of the table is of our one version; another one is refused, never read with
// this layout.
void Expect(const fs::Chunky::ChunkHeader& header, const char* what)
{
    if (header.GetVersion() != kVersion)
    {
        throw fs::Chunky::Exception(std::string(what) + ": unknown version");
    }
}

bool NextIsFolder(fs::Chunky& chunky, fs::ChunkId id)
{
    fs::Chunky::ChunkHeader header;
    return chunky.PeekNextChunk(header) && header.IsFolder() && header.GetId() == id;
}

// The generator of every function noise, re-seeded and re-positioned on each evaluation.
Random& FunctionNoiseGenerator()
{
    static Random generator(0);
    return generator;
}
}  // namespace

namespace NIS
{
// Splits t into a knot number and a fraction, then blends two random draws by that fraction. With
// period 0.05, t = 0.125 gives c = 2.5, so knot 2, fraction 0.5, weight 0.5 and the mean of both
// draws. A t of -0.025 gives knot -1, whose index wraps to 0xFFFFFFFF.
float FunctionNoise::Evaluate(float t) const
{
    const float c = t / period;
    const float knot = std::floor(c);
    // The knot's number as a 64-bit integer, of which the low 32 bits index the generator; a
    // position that is not finite (period 0) or too far for it uses knot 0.
    const bool inRange = std::isfinite(knot) && std::fabs(knot) < 9.0e18f;
    const auto index = static_cast<uint32_t>(inRange ? static_cast<int64_t>(knot) : 0);
    Random& generator = FunctionNoiseGenerator();
    // The generator is shared, so seed and index are set on each call; otherwise the result would
    // depend on whichever noise was evaluated before.
    generator.SetSeed(seed);
    generator.SetIndex(index);
    const float r0 = 2.0f * generator.GetUnitInclusive() - 1.0f;
    const float r1 = 2.0f * generator.GetUnitInclusive() - 1.0f;
    // When knot 0 was forced, fraction 0 gives weight 0: the first draw is used alone and no
    // infinity or NaN reaches the cosine.
    const float fraction = inRange ? c - knot : 0.0f;
    // The half cosine is flat at fractions 0 and 1, so the blend has no kink where two knots meet.
    const float w = (1.0f - Math::CosF(Math::kPi * fraction)) * 0.5f;
    const float noise = r0 * (1.0f - w) + r1 * w;
    return EvaluateCurve(amplitude, t) * noise;
}

std::unique_ptr<TimeValueFunction> FunctionNoise::Clone() const
{
    auto copy = std::make_unique<FunctionNoise>();
    copy->CopyFrom(*this);
    return copy;
}

void FunctionNoise::CopyFrom(const TimeValueFunction& other)
{
    // The type id is what makes the static_cast below valid.
    if (other.GetTypeId() != kTypeId || &other == this)
    {
        return;
    }
    const auto& noise = static_cast<const FunctionNoise&>(other);
    seed = noise.seed;
    period = noise.period;
    amplitude.bezierMode = noise.amplitude.bezierMode;
    amplitude.constant = noise.amplitude.constant;
    amplitude.clipBefore = noise.amplitude.clipBefore;
    amplitude.clipAfter = noise.amplitude.clipAfter;
    amplitude.CopyFrom(noise.amplitude, false);
}

void FunctionNoise::Save(fs::Chunky& chunky) const
{
    chunky.WriteFolderChunk("NOIZ", kVersion);
    chunky.WriteDataChunk("DATA", kVersion);
    chunky.GetAdapter().WriteUInt32(seed);
    chunky.GetAdapter().WriteFloat(period);
    chunky.PopChunk();
    amplitude.Save(chunky);
    chunky.PopChunk();
}
}  // namespace NIS

std::unique_ptr<NIS::TimeValueFunction> ReadFunctionNoise(fs::Chunky& chunky)
{
    // Peeking first lets the caller go on with the same chunk when it is something else.
    if (!NextIsFolder(chunky, "NOIZ"))
    {
        return nullptr;
    }
    auto noise = std::make_unique<NIS::FunctionNoise>();
    Expect(chunky.ReadFolderChunk("NOIZ", kVersion), "NOIZ");
    Expect(chunky.ReadDataChunk("DATA", kVersion), "NOIZ DATA");
    noise->seed = chunky.GetAdapter().ReadUInt32();
    noise->period = chunky.GetAdapter().ReadFloat();
    chunky.PopChunk();
    NIS::LoadChannel(chunky, noise->amplitude, NIS::EventIdCounter::Get());
    chunky.PopChunk();
    return noise;
}

const std::array<TimeValueFunctionCreator, 2>& GetTimeValueFunctionCreators()
{
    // Built on the first call and kept until the program ends, so pointers to its rows stay valid.
    static const std::array<TimeValueFunctionCreator, 2> table = {
        TimeValueFunctionCreator{NIS::FunctionNoise::kTypeId, &ReadFunctionNoise},
        TimeValueFunctionCreator{},
    };
    return table;
}

const TimeValueFunctionCreator* FindTimeValueFunctionCreator(uint32_t type)
{
    for (const TimeValueFunctionCreator& entry : GetTimeValueFunctionCreators())
    {
        // A row placed after the marker would not be found, so new rows go before it.
        if (entry.type == 0 || !entry.create)
        {
            break;  // the end marker
        }
        if (entry.type == type)
        {
            return &entry;
        }
    }
    return nullptr;
}

std::vector<std::unique_ptr<NIS::TimeValueFunction>> ReadTimeValueFunctions(fs::Chunky& chunky)
{
    std::vector<std::unique_ptr<NIS::TimeValueFunction>> functions;
    Expect(chunky.ReadFolderChunk("FCON", kVersion), "FCON");
    // Peeking keeps a chunk of another kind unread when the loop ends.
    while (NextIsFolder(chunky, "TVFN"))
    {
        Expect(chunky.ReadFolderChunk("TVFN", kVersion), "TVFN");
        Expect(chunky.ReadDataChunk("HEAD", kVersion), "TVFN HEAD");
        const uint32_t type = chunky.GetAdapter().ReadUInt32();
        chunky.PopChunk();
        if (const TimeValueFunctionCreator* creator = FindTimeValueFunctionCreator(type))
        {
            if (std::unique_ptr<NIS::TimeValueFunction> made = creator->create(chunky))
            {
                functions.push_back(std::move(made));
            }
        }
        chunky.PopChunk();  // an unknown type's content is passed over
    }
    chunky.PopChunk();
    return functions;
}
