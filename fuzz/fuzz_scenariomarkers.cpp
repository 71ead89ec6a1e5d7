// Fuzz target: a scenario's marker file (the folder MKRD with its marker list) over arbitrary
// bytes. A refused file must leave the markers held as they were; an accepted one must keep
// the format's limits and write what it read.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "game/gameengine/worldmanager.h"
#include "game/gamemod/mod/markermanager.h"

namespace
{
void Check(bool condition)
{
    if (!condition)
    {
        std::abort();
    }
}

std::vector<uint8_t> Write(const MarkerManager& markers)
{
    fs::RamStream stream;
    Check(stream.Open(1024));
    {
        fs::Chunky writer(stream);
        WorldManager::WriteScenarioMarkers(writer, markers);
    }
    return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength());
}

bool Read(const uint8_t* data, size_t size, MarkerManager& markers)
{
    fs::RamStream stream;
    Check(stream.Attach(data, size));
    try
    {
        fs::Chunky reader(stream);
        WorldManager::ReadScenarioMarkers(reader, markers);
        reader.PopChunk();
        return true;
    }
    catch (const fs::ByteStream::Exception&)
    {
        return false;
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MarkerManager markers;
    MarkerObj held;
    held.id = 12345;
    Check(markers.AddMarker(held));
    if (!Read(data, size, markers))
    {
        Check(markers.GetMarkers().size() == 1 && markers.FindMarker(12345) != nullptr);
        return 0;
    }
    std::set<uint32_t> ids;
    for (const MarkerObj& marker : markers.GetMarkers())
    {
        Check(ids.insert(marker.id).second);
        Check(marker.name.size() <= MarkerManager::kMaxNameLength);
        Check(marker.type.size() <= MarkerManager::kMaxTypeLength);
        Check(marker.proximityType == MarkerObj::kProximityCircle ||
              marker.proximityType == MarkerObj::kProximityRectangle);
        Check(std::isfinite(marker.proximityRadius) && marker.proximityRadius >= 0.0f);
        Check(std::isfinite(marker.position.x) && std::isfinite(marker.position.y) &&
              std::isfinite(marker.position.z));
    }

    // What was read writes back, and that reads and writes the same bytes again.
    const std::vector<uint8_t> first = Write(markers);
    MarkerManager again;
    Check(Read(first.data(), first.size(), again));
    Check(Write(again) == first);
    return 0;
}
