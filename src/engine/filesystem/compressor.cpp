/*
 * Turns a memory buffer into one zlib stream and lets the caller pull the output in pieces. Start
 * sets zlib up and remembers where the source lies; each later call offers zlib what is left and
 * moves the cursor by what zlib took. The one-call form drives the same two steps with a 4096-byte
 * piece and gathers the output in a vector.
 */
#include "engine/filesystem/compressor.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace fs
{
namespace
{
// zlib counts in 32-bit units; larger pieces are fed in steps.
constexpr size_t kMaxStep = std::numeric_limits<uInt>::max();
}  // namespace

// Lives on the heap at a fixed address, since zlib's own state points back to the z_stream it was
// started with.
struct Compressor::State
{
    z_stream zs = {};
    bool started = false;
    bool finished = false;
    const Bytef* next = nullptr;
    size_t left = 0;
};

Compressor::Compressor() : state_(std::make_unique<State>()) {}

Compressor::~Compressor()
{
    if (state_->started)
    {
        deflateEnd(&state_->zs);
    }
}

bool Compressor::Start(const void* source, size_t size, int32_t mode)
{
    // A second Start ends the earlier stream first; overwriting the state without deflateEnd would
    // leak zlib's memory.
    if (state_->started)
    {
        deflateEnd(&state_->zs);
    }
    *state_ = State();
    if (source == nullptr && size > 0)
    {
        return false;
    }
    const int level = mode == ModeFast   ? Z_BEST_SPEED
                      : mode == ModeBest ? Z_BEST_COMPRESSION
                                         : Z_DEFAULT_COMPRESSION;
    if (deflateInit(&state_->zs, level) != Z_OK)
    {
        return false;
    }
    state_->started = true;
    state_->next = static_cast<const Bytef*>(source);
    state_->left = size;
    return true;
}

Compressor::Status Compressor::Compress(void* output, size_t capacity, size_t& produced)
{
    produced = 0;
    State& s = *state_;
    if (!s.started)
    {
        return StatusError;
    }
    if (s.finished)
    {
        return StatusDone;
    }
    Bytef* out = static_cast<Bytef*>(output);
    while (capacity > 0)
    {
        const size_t inStep = std::min(s.left, kMaxStep);
        const size_t outStep = std::min(capacity, kMaxStep);
        s.zs.next_in = const_cast<Bytef*>(s.next);
        s.zs.avail_in = static_cast<uInt>(inStep);
        s.zs.next_out = out;
        s.zs.avail_out = static_cast<uInt>(outStep);
        // Z_FINISH is used once the rest of the source fits in one step. With a 32-bit uInt,
        // 5,000,000,000 bytes begin with Z_NO_FLUSH and switch when at most 4,294,967,295 are
        // left. The rest never grows, so it never switches back, which zlib requires.
        const int flush = inStep == s.left ? Z_FINISH : Z_NO_FLUSH;
        const int result = deflate(&s.zs, flush);
        const size_t consumed = inStep - s.zs.avail_in;
        const size_t written = outStep - s.zs.avail_out;
        s.next += consumed;
        s.left -= consumed;
        out += written;
        capacity -= written;
        produced += written;
        if (result == Z_STREAM_END)
        {
            s.finished = true;
            return StatusDone;
        }
        if (result != Z_OK && result != Z_BUF_ERROR)
        {
            return StatusError;
        }
        if (written == 0 && consumed == 0)
        {
            break;  // the output piece is full
        }
    }
    return StatusOk;
}

bool Compressor::Compress(const void* source, size_t size, std::vector<uint8_t>& out, int32_t mode)
{
    Compressor compressor;
    if (!compressor.Start(source, size, mode))
    {
        return false;
    }
    // Cleared only after Start succeeds, so a refused source leaves `out` as it was.
    out.clear();
    uint8_t piece[4096];
    for (;;)
    {
        size_t produced = 0;
        const Status status = compressor.Compress(piece, sizeof(piece), produced);
        out.insert(out.end(), piece, piece + produced);
        if (status == StatusDone)
        {
            return true;
        }
        if (status == StatusError)
        {
            out.clear();
            return false;
        }
    }
}
}  // namespace fs
