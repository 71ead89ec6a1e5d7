#pragma once

// The movie kit: our video layer over FFmpeg (libavformat, libavcodec, libswscale), with the
// calls the movie player makes. A file is opened into a handle (1, 2, ...; 0 is never a
// handle), tells its content (size, frame rate, frame count), and decodes on demand: going to a
// time seeks to the keyframe at or before that frame and decodes forward to it (a frame that is
// already decoded is not decoded again); `DivxDoFrame` then writes it as 32-bit pixels into the
// buffer set with `DivxSetVideoBuffer` (width x 4 bytes per row, top row first). Every call
// returns 0 on success; on failure the handle's last error (or the kit's, for handle 0) holds a
// code and `DivxFormatErrorMessage` a text. Handles are used on one thread at a time; the kit's
// own table of handles is locked.

#include <cstddef>
#include <cstdint>

namespace movie
{
// Error codes (DivxGetLastError). kNoError is what a handle reads when nothing failed.
enum ErrorCode : int32_t
{
    kNoError = 1000,
    kBadHandle = 1001,    // no open file has this handle
    kBadArgument = 1002,  // a null pointer, an unknown mode or format, a negative time
    kOpenFailed = 1003,   // the file is missing, unreadable or not a container FFmpeg knows
    kNoVideo = 1004,      // the file has no video stream the kit can decode
    kBadContent = 1005,   // a width, height, frame rate or frame count out of bounds
    kSeekFailed = 1006,
    kDecodeFailed = 1007,
    kNoBuffer = 1008,       // DivxDoFrame before DivxSetVideoBuffer
    kNotPositioned = 1009,  // DivxDoFrame before DivxGotoFrameEx
};

// Output pixel formats (DivxSetOutputVideoFormat).
enum OutputFormat : int32_t
{
    kOutputBGRA = 4,  // bytes B, G, R, A: the 32-bit value 0xAARRGGBB on little-endian
    kOutputRGBA = 6,  // bytes R, G, B, A: 0xAABBGGRR
};

// Playback modes (DivxModeSet).
enum Mode : int32_t
{
    kModeFrameControl = 1,  // frames decoded on demand; the only mode the kit has
};

// Bounds the kit accepts from a file.
constexpr int32_t kMaxDimension = 8192;
constexpr uint32_t kMaxFrameCount = 10u * 1000u * 1000u;
}  // namespace movie

// What DivxGetContentInfo fills: the first 20 bytes are read by the player.
struct DivxContentInfo
{
    int32_t width = 0;        // pixels
    int32_t height = 0;       // pixels
    double frameRate = 0.0;   // frames per second, > 0
    uint32_t frameCount = 0;  // > 0
    uint8_t reserved[36] = {};
};
static_assert(sizeof(DivxContentInfo) == 56, "the content record is 56 bytes");

using DivxDecodeCallback = void (*)(void* user);

// Buffers of the library: accepted for any positive counts (the kit has no pool of its own).
int32_t DivxSetNumAudVidBuffers(int32_t audio, int32_t video, int32_t subtitles);

// Opens a file by operating-system path; 0 on failure (the kit's last error says why).
uint32_t OpenDivxFile(const char* path);
int32_t CloseDivxFile(uint32_t handle);

int32_t DivxGetContentInfo(uint32_t handle, DivxContentInfo* info);
int32_t DivxModeSet(uint32_t handle, int32_t mode);
int32_t DivxSetOutputVideoFormat(uint32_t handle, int32_t format);
// Only null (blocking decoding) is accepted.
int32_t DivxSetCallBackFn(uint32_t handle, DivxDecodeCallback callback);

// Goes to the frame shown at `milliseconds` (floor(ms x rate / 1000), clamped to the last
// frame) and reports its index.
int32_t DivxGotoFrameEx(uint32_t handle, int32_t milliseconds, int32_t* frameIndex);
// The buffer the next DivxDoFrame writes: width x height 32-bit pixels, kept by the caller.
int32_t DivxSetVideoBuffer(uint32_t handle, void* pixels);
// Writes the frame of the last DivxGotoFrameEx into the video buffer.
int32_t DivxDoFrame(uint32_t handle);

// The last error of a handle, or of the kit itself for handle 0 (kNoError when none).
int32_t DivxGetLastError(uint32_t handle, int32_t* code);
// A text for a code, cut to `size` bytes with its terminator.
int32_t DivxFormatErrorMessage(uint32_t handle, int32_t code, char* buffer, int32_t size);

// How many frames the kit has decoded since the process started (the "not decoded again" rule
// is checked with it).
uint64_t DivxDecodedFrameCount();
