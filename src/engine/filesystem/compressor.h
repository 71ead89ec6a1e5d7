#pragma once

// zlib compression of a buffer, handed out in pieces of the caller's size: Start over the
// source, then call Compress until it reports StatusDone. Compress (one call) does it whole.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace fs
{
class Compressor
{
public:
    enum Status : int32_t
    {
        StatusOk = 0,     // output produced; more follows
        StatusDone = 2,   // the last output has been handed out
        StatusError = 3,  // not started, or zlib failed
    };
    enum Mode : int32_t
    {
        ModeFast = 0,
        ModeNormal = 1,
        ModeBest = 2,
    };

    Compressor();
    ~Compressor();
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;

    // The source must stay valid until StatusDone. False when zlib cannot start.
    bool Start(const void* source, size_t size, int32_t mode = ModeNormal);
    // Writes up to `capacity` bytes of compressed output; `produced` gets the count.
    Status Compress(void* output, size_t capacity, size_t& produced);

    // One call: the whole compressed form of `source` into `out`.
    static bool Compress(const void* source, size_t size, std::vector<uint8_t>& out,
                         int32_t mode = ModeNormal);

private:
    struct State;
    std::unique_ptr<State> state_;
};
}  // namespace fs
