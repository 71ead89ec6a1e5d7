/*
 * Inflates one zlib stream from memory, a piece at a time, with status_ carrying the outcome from
 * call to call. The constructor starts zlib, and a failure there is what the first Expand returns.
 * Done and error are final, while a full output lets the next call go on from the saved cursor.
 * The one-call form loops over this with a size limit and hands over its result only on success.
 */
#include "engine/filesystem/expander.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace fs
{
namespace
{
constexpr size_t kMaxStep = std::numeric_limits<uInt>::max();
}  // namespace

struct Expander::State
{
    z_stream zs = {};
    bool started = false;
    const Bytef* next = nullptr;
    size_t left = 0;
};

Expander::Expander(const void* source, size_t size) : state_(std::make_unique<State>())
{
    if (source == nullptr && size > 0)
    {
        status_ = StatusError;
        return;
    }
    state_->next = static_cast<const Bytef*>(source);
    state_->left = size;
    if (inflateInit(&state_->zs) != Z_OK)
    {
        status_ = StatusError;
        return;
    }
    state_->started = true;
}

Expander::~Expander()
{
    if (state_->started)
    {
        inflateEnd(&state_->zs);
    }
}

Expander::Status Expander::Expand(void* output, size_t capacity, size_t& produced)
{
    produced = 0;
    if (status_ == StatusError || status_ == StatusDone)
    {
        return status_;
    }
    State& s = *state_;
    Bytef spare = 0;  // zlib wants an output pointer even when there is no room
    Bytef* out = capacity > 0 ? static_cast<Bytef*>(output) : &spare;
    // The loop goes on even with no room left, because zlib may still have to read the checksum
    // behind the last byte: 4096 bytes of data expanded into a capacity of 4096 can then end in
    // StatusDone instead of StatusOutputFull.
    for (;;)
    {
        const size_t inStep = std::min(s.left, kMaxStep);
        const size_t outStep = std::min(capacity, kMaxStep);
        s.zs.next_in = const_cast<Bytef*>(s.next);
        s.zs.avail_in = static_cast<uInt>(inStep);
        s.zs.next_out = out;
        s.zs.avail_out = static_cast<uInt>(outStep);
        const int result = inflate(&s.zs, Z_NO_FLUSH);
        const size_t consumed = inStep - s.zs.avail_in;
        const size_t written = outStep - s.zs.avail_out;
        s.next += consumed;
        s.left -= consumed;
        out += written;
        capacity -= written;
        produced += written;
        if (result == Z_STREAM_END)
        {
            status_ = StatusDone;
            return status_;
        }
        // A stream that asks for a preset dictionary ends here too, as Z_NEED_DICT is neither of
        // these codes.
        if (result != Z_OK && result != Z_BUF_ERROR)
        {
            status_ = StatusError;
            return status_;
        }
        if (written == 0 && consumed == 0)
        {
            // No room left, or the compressed data stops before its end.
            status_ = capacity == 0 ? StatusOutputFull : StatusError;
            return status_;
        }
    }
}

bool Expander::Expand(const void* source, size_t size, std::vector<uint8_t>& out, size_t maxSize)
{
    Expander expander(source, size);
    std::vector<uint8_t> result;
    uint8_t piece[4096];
    for (;;)
    {
        size_t produced = 0;
        // The result never outgrows maxSize, so the subtraction cannot wrap. With maxSize 5000 the
        // rooms are 4096 and then 904; data that still goes on after that is refused.
        const size_t room = std::min(sizeof(piece), maxSize - result.size());
        const Status status = expander.Expand(piece, room, produced);
        result.insert(result.end(), piece, piece + produced);
        if (status == StatusDone)
        {
            out = std::move(result);
            return true;
        }
        if (status == StatusError || (status == StatusOutputFull && result.size() == maxSize))
        {
            return false;
        }
    }
}
}  // namespace fs
