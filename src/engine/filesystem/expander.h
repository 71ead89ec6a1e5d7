#pragma once

// zlib decompression of a buffer made by Compressor. Expand may be called again while it
// reports StatusOutputFull to get the rest; it never writes beyond the capacity given.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace fs
{
class Expander
{
public:
    enum Status : int32_t
    {
        StatusOk = 0,          // nothing to report yet (no call made)
        StatusOutputFull = 1,  // the output is full and more data follows
        StatusDone = 2,        // the compressed data ended; all of it was handed out
        StatusError = 3,       // corrupt or truncated compressed data
    };

    // The compressed bytes must stay valid while the expander is used.
    Expander(const void* source, size_t size);
    ~Expander();
    Expander(const Expander&) = delete;
    Expander& operator=(const Expander&) = delete;

    // Writes up to `capacity` bytes of expanded data; `produced` gets the count.
    Status Expand(void* output, size_t capacity, size_t& produced);
    Status GetStatus() const { return status_; }

    // One call: expands into `out`, refusing (false) data that expands beyond `maxSize` bytes
    // or is corrupt.
    static bool Expand(const void* source, size_t size, std::vector<uint8_t>& out, size_t maxSize);

private:
    struct State;
    std::unique_ptr<State> state_;
    Status status_ = StatusOk;
};
}  // namespace fs
