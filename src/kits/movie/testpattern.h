#pragma once

// The test pattern clips: colour bars with each frame's number written as eight blocks, and
// the reader of that number and of the bars from a decoded frame. `moviemake`, the tests, the
// benchmark and rendershot use it.
//
// A frame of width W and height H: the rows [0, 3H/4) hold eight vertical bars, each W/8 wide,
// in the order of kBarColours; the rows [3H/4, H) hold eight blocks, each W/8 wide, bit 7 of
// the frame number first (left): white (255, 255, 255) for 1, black for 0. W is a multiple of
// 8 and H of 4 (both at least 16 and at most 4096).

#include <cstdint>
#include <string>

namespace movie
{
struct Rgb
{
    uint8_t r;
    uint8_t g;
    uint8_t b;
};

// White, yellow, cyan, green, magenta, red, blue, black, at 75 % where not black or white
// (the colours survive MPEG-4 compression within a few levels).
extern const Rgb kBarColours[8];

struct PatternClip
{
    int32_t width = 320;
    int32_t height = 180;
    int32_t framesPerSecond = 30;
    int32_t frameCount = 90;  // at most 256 (the number has eight bits)
};

// Writes an AVI file of MPEG-4 Part 2 video (libavcodec's "mpeg4" encoder, every 15th frame a
// keyframe) to `path` through a temporary file renamed over it. False with `error` set on a bad
// clip or any FFmpeg failure.
bool WriteTestPattern(const std::string& path, const PatternClip& clip, std::string* error);

// The frame number the blocks of a decoded frame show, or -1 when a block is neither near
// black nor near white (or the frame is out of those bounds). `pixels` are 32-bit BGRA values
// (kOutputBGRA), `pitch` bytes per row.
int32_t ReadFrameNumber(const void* pixels, int32_t width, int32_t height, int32_t pitch);
// The largest difference per channel between the bars of a decoded frame (sampled at each
// bar's centre, a 5 x 5 average) and kBarColours; 256 when the frame is smaller than 16 x 16,
// larger than 4096 x 4096 or its pitch shorter than a row.
int32_t BarError(const void* pixels, int32_t width, int32_t height, int32_t pitch);
}  // namespace movie
