// Fuzz target: the walkable surface file reader. The input is a walkable surface file (text, or
// binary when it starts like one). Whatever the input, a model read has no more parts than the
// limit, each within its ranges, and a failed read changes nothing and says why. Its first line
// is also tried as an art name: an accepted one stays inside "DATA:" and within the path's
// length.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "artfilepath.h"
#include "game/gamemod/simulation/propertybags/walkablesurfacefile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
void Check(bool condition)
{
    if (!condition)
    {
        __builtin_trap();
    }
}

bool Within(float value, float low, float high)
{
    return value >= low && value <= high;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string path;
    std::string reason;
    if (MakeWalkableSurfacePath(text.substr(0, std::min(text.find('\n'), size_t{300})), path,
                                reason))
    {
        CheckAcceptedArtFilePath(path, kMaxWalkableSurfacePathLength);
    }
    else
    {
        Check(!reason.empty());
    }

    WalkableSurfaceModel model(1);
    model[0].height = -1000.0f;  // a value no read can give
    uint32_t checksum = 0x12345678u;
    std::string error;
    if (!ReadWalkableSurfaceBytes(std::span<const uint8_t>(data, size), "fuzz", model, checksum,
                                  error))
    {
        Check(model.size() == 1 && model[0].height == -1000.0f && checksum == 0x12345678u &&
              !error.empty());
        return 0;
    }
    Check(model.size() <= WalkableSurfaceSystem::kMaxParts);
    for (const WalkableSurfaceSystem::ModelPart& part : model)
    {
        Check(Within(part.offset.x, -1000.0f, 1000.0f) && Within(part.offset.y, -1000.0f, 1000.0f));
        Check(Within(part.halfExtents.x, 0.05f, 256.0f) &&
              Within(part.halfExtents.y, 0.05f, 256.0f));
        Check(Within(part.height, -100.0f, 100.0f));
        Check(part.lostAtLevel >= 1 && part.lostAtLevel <= WalkableSurfaceSystem::kNeverLost);
    }
    return 0;
}
