// Fuzz target: the frame reader the online service and the Steam kit's client both cut their
// TCP streams with. The input's first byte gives how many of the next bytes are read sizes
// (none: the stream arrives in one read); the rest is the stream, fed in reads of those sizes in
// turn. Every frame given re-encodes to exactly the bytes it was read from, a refused length
// takes nothing more, and the reads' sizes never change what the stream yields.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "kits/steam/protocol/frame.h"
#include "kits/steam/protocol/framereader.h"

namespace
{
using namespace SteamKit::Protocol;

struct Event
{
    FrameStatus status;
    FrameError error;
    uint32_t callId;
    uint64_t consumed;
    bool operator==(const Event&) const = default;
};

void Check(bool condition)
{
    if (!condition)
    {
        __builtin_trap();
    }
}

// Takes every frame the reader has, checking each against the stream.
void Drain(FrameReader& reader, std::span<const uint8_t> stream, std::vector<Event>& events)
{
    Frame frame;
    for (;;)
    {
        const uint64_t before = reader.GetConsumedBytes();
        const FrameStatus status = reader.Next(frame);
        if (status == FrameStatus::NeedMore)
        {
            return;
        }
        const uint64_t after = reader.GetConsumedBytes();
        if (status == FrameStatus::Frame)
        {
            std::vector<uint8_t> encoded;
            Check(WriteFrame(encoded, frame.kind, frame.callId, frame.body));
            Check(after - before == encoded.size() && after <= stream.size());
            Check(std::equal(encoded.begin(), encoded.end(),
                             stream.begin() + static_cast<ptrdiff_t>(before)));
            events.push_back({status, FrameError::None, frame.callId, after});
            continue;
        }
        events.push_back({status, reader.GetError(), reader.GetRefusedCallId(), after});
        if (reader.IsStreamLost())
        {
            Check(after == before && reader.Next(frame) == FrameStatus::Refused);
            Check(reader.GetConsumedBytes() == after);
            return;
        }
        Check(reader.GetError() == FrameError::UnknownKind && after > before);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
    {
        return 0;
    }
    const size_t splits = std::min<size_t>(data[0] % 8, size - 1);
    const std::span<const uint8_t> sizes(data + 1, splits);
    const std::span<const uint8_t> stream(data + 1 + splits, size - 1 - splits);

    std::vector<Event> whole;
    FrameReader once;
    once.Append(stream);
    Drain(once, stream, whole);

    std::vector<Event> pieces;
    FrameReader reader;
    size_t at = 0;
    for (size_t turn = 0; at < stream.size() && !reader.IsStreamLost(); ++turn)
    {
        const size_t count =
            sizes.empty() ? stream.size()
                          : std::min<size_t>(sizes[turn % sizes.size()] + 1u, stream.size() - at);
        reader.Append(stream.subspan(at, count));
        at += count;
        Drain(reader, stream, pieces);
    }
    Check(pieces == whole);
    Check(reader.GetConsumedBytes() == once.GetConsumedBytes());
    return 0;
}
