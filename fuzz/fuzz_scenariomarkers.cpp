// Fuzz target: a scenario's marker file (the folder MKRD with its marker list and ambient
// actions) over arbitrary bytes. A refused marker list must leave the markers held as they
// were; an accepted file must keep the format's limits, and what it read, saved (the actions
// under fresh instance names), must load and save again to the same bytes.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>

#include "chunkroundtrip.h"
#include "game/gameengine/ambientactionmanager.h"
#include "game/gameengine/worldmanager.h"
#include "game/gamemod/mod/markermanager.h"

namespace
{
constexpr uint32_t kHeldId = 12345;

struct MarkerFile
{
    MarkerManager markers;
    AmbientActionManager actions{nullptr};
};

std::unique_ptr<MarkerFile> Load(fs::Chunky& chunky)
{
    auto file = std::make_unique<MarkerFile>();
    MarkerObj held;
    held.id = kHeldId;
    file->markers.AddMarker(held);
    try
    {
        WorldManager::ReadScenarioMarkers(chunky, file->markers);
    }
    catch (const fs::ByteStream::Exception&)
    {
        if (file->markers.GetMarkers().size() != 1 || file->markers.FindMarker(kHeldId) == nullptr)
        {
            std::abort();
        }
        throw;
    }
    file->actions.Load(chunky);
    chunky.PopChunk();
    return file;
}

bool CheckLimits(const MarkerFile& file)
{
    std::set<uint32_t> ids;
    for (const MarkerObj& marker : file.markers.GetMarkers())
    {
        if (!ids.insert(marker.id).second || marker.name.size() > MarkerManager::kMaxNameLength ||
            marker.type.size() > MarkerManager::kMaxTypeLength ||
            (marker.proximityType != MarkerObj::kProximityCircle &&
             marker.proximityType != MarkerObj::kProximityRectangle) ||
            !std::isfinite(marker.proximityRadius) || marker.proximityRadius < 0.0f ||
            !std::isfinite(marker.position.x) || !std::isfinite(marker.position.y) ||
            !std::isfinite(marker.position.z) || !std::isfinite(marker.width) ||
            marker.width < 0.0f || !std::isfinite(marker.length) || marker.length < 0.0f ||
            marker.attributes.size() > MarkerManager::kMaxAttributes)
        {
            return false;
        }
        std::set<std::string> names;
        for (const MarkerObj::Attr& attribute : marker.attributes)
        {
            if (attribute.name.empty() || !names.insert(attribute.name).second ||
                attribute.name.size() > MarkerManager::kMaxAttributeNameLength ||
                attribute.text.size() > MarkerManager::kMaxAttributeTextLength ||
                !std::isfinite(attribute.number))
            {
                return false;
            }
        }
    }
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzsupport::RoundTrip(
        data, size, Load,
        [](const MarkerFile& file, fs::Chunky& chunky)
        { WorldManager::WriteScenarioMarkers(chunky, file.markers, &file.actions); },
        CheckLimits, 2);
}
