#pragma once

// The scenario's markers: named points of the map that scripts and the game find by name, type
// or id, each with a proximity area (a circle of a radius, or a rectangle). Filled from the
// scenario's marker file when the world loads; one per game world. Simulation thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/vector.h"

namespace fs
{
class Chunky;
}

// One marker, read directly.
struct MarkerObj
{
    static constexpr int32_t kProximityCircle = 0;
    static constexpr int32_t kProximityRectangle = 1;

    uint32_t id = 0;
    std::string name;
    std::string type;
    Math::Vector3f position;
    int32_t proximityType = kProximityCircle;
    float proximityRadius = 0.0f;

    const std::string& GetName() const { return name; }
    const std::string& GetType() const { return type; }
};

class MarkerManager
{
public:
    // The marker list chunk "MRKS" inside the marker file's folder
    static constexpr uint32_t kMarkerListVersion = 1;
    static constexpr size_t kMaxNameLength = 255;
    static constexpr size_t kMaxTypeLength = 63;

    // Reads the marker list chunk at the container's position. `replace` empties the manager
    // first; otherwise the markers read join those held. Throws fs::Chunky::Exception (or the
    // stream's exception) on a missing, truncated or malformed list, on an id held twice, or on
    // a proximity area that is not a known type of a finite, non-negative radius; the manager
    // is then unchanged.
    void LoadMarkers(fs::Chunky& chunky, bool replace);
    // Writes the marker list chunk, the markers in the order held.
    void SaveMarkers(fs::Chunky& chunky) const;

    // Lookups; null when none matches. Names and types compare exactly.
    const MarkerObj* FindMarkerFromName(std::string_view name, std::string_view type) const;
    const MarkerObj* FindAnyMarkerFromName(std::string_view name) const;
    const MarkerObj* FindMarker(uint32_t id) const;

    // Adds a marker; false (nothing added) for an id held already.
    bool AddMarker(const MarkerObj& marker);
    const std::vector<MarkerObj>& GetMarkers() const { return m_markers; }
    void Clear() { m_markers.clear(); }

private:
    std::vector<MarkerObj> m_markers;  // in the order read or added
};
