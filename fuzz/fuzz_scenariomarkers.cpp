// Fuzz target: a scenario's marker file (the folder MKRD with its marker list and ambient
// actions) over arbitrary bytes. A refused marker list must leave the markers held as they
// were; an accepted file must keep the format's limits, and what it read, written (the actions
// under fresh instance names), must read and write again to the same bytes.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "game/gameengine/ambientactionmanager.h"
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

struct MarkerFile
{
    MarkerManager markers;
    AmbientActionManager actions{nullptr};
};

std::vector<uint8_t> Write(const MarkerFile& file)
{
    fs::RamStream stream;
    Check(stream.Open(1024));
    {
        fs::Chunky writer(stream);
        WorldManager::WriteScenarioMarkers(writer, file.markers, &file.actions);
    }
    return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength());
}

// Reads the file; false when it was refused. `markersRead` tells whether the marker list was
// taken before the refusal.
bool Read(const uint8_t* data, size_t size, MarkerFile& file, bool& markersRead)
{
    fs::RamStream stream;
    Check(stream.Attach(data, size));
    markersRead = false;
    try
    {
        fs::Chunky reader(stream);
        WorldManager::ReadScenarioMarkers(reader, file.markers);
        markersRead = true;
        file.actions.Load(reader);
        reader.PopChunk();
        return true;
    }
    catch (const fs::ByteStream::Exception&)
    {
        return false;
    }
}

bool Read(const std::vector<uint8_t>& bytes, MarkerFile& file)
{
    bool markersRead = false;
    return Read(bytes.data(), bytes.size(), file, markersRead);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MarkerFile file;
    MarkerObj held;
    held.id = 12345;
    Check(file.markers.AddMarker(held));
    bool markersRead = false;
    const bool read = Read(data, size, file, markersRead);
    if (!markersRead)
    {
        Check(!read);
        Check(file.markers.GetMarkers().size() == 1 && file.markers.FindMarker(12345) != nullptr);
        return 0;
    }
    std::set<uint32_t> ids;
    for (const MarkerObj& marker : file.markers.GetMarkers())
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
    if (!read)
    {
        return 0;
    }

    // What was read writes back under fresh action names, and that reads and writes the same
    // bytes again.
    MarkerFile renamed;
    Check(Read(Write(file), renamed));
    const std::vector<uint8_t> first = Write(renamed);
    MarkerFile again;
    Check(Read(first, again));
    Check(Write(again) == first);
    return 0;
}
