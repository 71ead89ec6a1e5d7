// Fuzz target: the cover box file reader. The input is a cover box file (text, or binary when it
// starts like one). Whatever the input, a box read lies within its ranges, and a failed read
// changes nothing and says why. Its first line is also tried as an art name: an accepted one
// stays inside "DATA:" and within the path's length.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "artfilepath.h"
#include "game/gamemod/simulation/propertybags/coverboxfile.h"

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

void CheckArtName(std::string_view name)
{
    std::string path;
    std::string reason;
    if (!MakeCoverBoxPath(name, path, reason))
    {
        Check(!reason.empty());
        return;
    }
    CheckAcceptedArtFilePath(path, kMaxCoverBoxPathLength);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    CheckArtName(text.substr(0, std::min(text.find('\n'), size_t{300})));

    CoverBox box;
    box.scale[0] = -1.0f;  // a value no read can give
    uint32_t checksum = 0x12345678u;
    std::string error;
    if (!ReadCoverBoxBytes(std::span<const uint8_t>(data, size), "fuzz", box, checksum, error))
    {
        Check(box.scale[0] == -1.0f && checksum == 0x12345678u && !error.empty());
        return 0;
    }
    for (int i = 0; i < 2; ++i)
    {
        Check(box.scale[i] >= 0.01f && box.scale[i] <= 64.0f);
        Check(box.offset[i] >= -1000.0f && box.offset[i] <= 1000.0f);
    }
    return 0;
}
