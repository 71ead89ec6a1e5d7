// Fuzz target: a whole cinematic file through LoadCinematic, with every stream kind's factory.
// Bad input is refused (null, nothing kept); what loads has a header within its limits, ids
// below the next stream id, and saves to bytes that load and save again unchanged.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "game/nis/cinematic.h"
#include "game/nis/event.h"
#include "game/nis/streamfactory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
const NIS::StreamFactoryRegistry& Registry()
{
    static NIS::StreamFactoryRegistry registry = []
    {
        NIS::StreamFactoryRegistry made;
        NIS::RegisterStreamFactories(made, nullptr);
        return made;
    }();
    return registry;
}

std::unique_ptr<NIS::Cinematic> Load(const uint8_t* data, size_t size)
{
    fs::RamStream stream;
    if (!stream.Attach(data, size))
    {
        return nullptr;
    }
    return NIS::LoadCinematic(stream, Registry(), NIS::EventIdCounter::Get());
}

std::vector<uint8_t> Save(const NIS::Cinematic& cinematic)
{
    fs::RamStream stream;
    stream.Open(256);
    {
        fs::Chunky chunky(stream);
        if (!cinematic.Save(chunky))
        {
            std::abort();
        }
    }
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
}

bool HeaderHolds(const NIS::CinematicHeader& h)
{
    return h.frameRate >= 1 && h.frameRate <= NIS::kMaxCinematicFrameRate &&
           std::isfinite(h.length) && std::isfinite(h.startTime) && std::isfinite(h.endTime) &&
           h.startTime >= 0.0f && h.startTime <= h.endTime && h.endTime <= h.length;
}

// Every listed stream is indexed under its id, and the next stream id is one more than the
// highest (1 when the highest is the last id there is).
bool IdsHold(const NIS::Cinematic& cinematic)
{
    size_t listed = 0;
    uint32_t highest = 0;
    for (const NIS::Cinematic::KindList& list : cinematic.GetKindLists())
    {
        for (const NIS::Stream* stream : list.second)
        {
            ++listed;
            highest = std::max(highest, stream->GetId());
            if (cinematic.FindStream(stream->GetId()) != stream)
            {
                return false;
            }
        }
    }
    const uint32_t next = highest == UINT32_MAX ? 1 : highest + 1;
    return listed == cinematic.GetStreamCount() && cinematic.GetNextStreamId() == next;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NIS::EventIdCounter::Reset();
    const std::unique_ptr<NIS::Cinematic> loaded = Load(data, size);
    if (loaded == nullptr)
    {
        return 0;
    }
    if (!HeaderHolds(loaded->GetHeader()) || !IdsHold(*loaded))
    {
        std::abort();
    }
    const std::vector<uint8_t> first = Save(*loaded);
    const std::unique_ptr<NIS::Cinematic> again = Load(first.data(), first.size());
    if (again == nullptr || Save(*again) != first)
    {
        std::abort();
    }
    return 0;
}
