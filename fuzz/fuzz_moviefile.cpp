// Fuzz target: a fuzzed movie file opened and decoded through the movie kit. Whatever the file
// holds, it is refused with an error code or it opens with its content in bounds, every time
// goes to a frame inside the clip or fails with a code, and decoding writes only the buffer.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzzcheck.h"
#include "fuzzinputfile.h"
#include "kits/movie/moviekit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
// Frames larger than this are opened and positioned but not converted (memory of the run).
constexpr int64_t kMaxConvertedPixels = int64_t{1024} * 1024;

using fuzzsupport::Check;

// A failed call returns its code and leaves it as the handle's last error.
void CheckFailure(uint32_t handle, int32_t result)
{
    if (result == 0)
    {
        return;
    }
    int32_t code = 0;
    Check(DivxGetLastError(handle, &code) == 0);
    Check(code == result && code != movie::kNoError);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const FuzzInputFile input("moviefile", ".avi");
    const std::string& path = input.Write(data, size);
    const uint32_t handle = OpenDivxFile(path.c_str());
    if (handle == 0)
    {
        int32_t code = 0;
        Check(DivxGetLastError(0, &code) == 0);
        Check(code != movie::kNoError);
        return 0;
    }
    DivxContentInfo info;
    Check(DivxGetContentInfo(handle, &info) == 0);
    Check(info.width >= 1 && info.width <= movie::kMaxDimension);
    Check(info.height >= 1 && info.height <= movie::kMaxDimension);
    Check(info.frameRate > 0.0 && info.frameCount >= 1 && info.frameCount <= movie::kMaxFrameCount);

    const int64_t pixels = int64_t{info.width} * info.height;
    std::vector<uint32_t> buffer;
    if (pixels <= kMaxConvertedPixels)
    {
        // A guard row on each side catches a write outside the frame.
        buffer.assign(static_cast<size_t>(pixels + int64_t{2} * info.width), 0x5a5a5a5au);
        Check(DivxSetVideoBuffer(handle, buffer.data() + info.width) == 0);
    }
    const double durationMs = info.frameCount * 1000.0 / info.frameRate;
    const double clamped = durationMs < 2.0e9 ? durationMs : 2.0e9;
    const int32_t times[] = {0, static_cast<int32_t>(clamped / 2), static_cast<int32_t>(clamped), 0,
                             1};
    int32_t format = movie::kOutputBGRA;
    for (const int32_t milliseconds : times)
    {
        int32_t frame = -1;
        const int32_t result = DivxGotoFrameEx(handle, milliseconds, &frame);
        CheckFailure(handle, result);
        if (result != 0)
        {
            continue;
        }
        Check(frame >= 0 && static_cast<uint32_t>(frame) < info.frameCount);
        if (!buffer.empty())
        {
            CheckFailure(handle, DivxDoFrame(handle));
            format = format == movie::kOutputBGRA ? movie::kOutputRGBA : movie::kOutputBGRA;
            Check(DivxSetOutputVideoFormat(handle, format) == 0);
        }
    }
    for (size_t i = 0; !buffer.empty() && i < static_cast<size_t>(info.width); ++i)
    {
        Check(buffer[i] == 0x5a5a5a5au && buffer[buffer.size() - 1 - i] == 0x5a5a5a5au);
    }
    Check(CloseDivxFile(handle) == 0);
    return 0;
}
