#pragma once

// The scenario's markers: named points of the map that scripts and the game find by name, type
// or id, each with a proximity area (a circle of a radius, or a rectangle). Filled from the
// scenario's marker file when the world loads; one per game world. Simulation thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/matrix.h"
#include "engine/math/shapes.h"
#include "engine/math/vector.h"

namespace fs
{
class Chunky;
}

// One marker, read directly. A rectangle marker's area spans `width` along its first
// orientation axis and `length` along its third, each way from its position (half extents).
struct MarkerObj
{
    static constexpr int32_t kProximityCircle = 0;
    static constexpr int32_t kProximityRectangle = 1;

    // A named value of the marker: text or number.
    struct Attr
    {
        enum ValueType : int32_t
        {
            kText = 0,
            kNumber = 1,
        };
        std::string name;
        std::string text;
        float number = 0.0f;
        int32_t valueType = kText;
    };

    uint32_t id = 0;
    std::string name;
    std::string type;
    Math::Vector3f position;
    int32_t proximityType = kProximityCircle;
    float proximityRadius = 0.0f;
    float width = 0.0f;
    float length = 0.0f;
    // The orientation's first and third axes (unit length); the third is the marker's
    // direction.
    Math::Vector3f axisX{1.0f, 0.0f, 0.0f};
    Math::Vector3f axisZ{0.0f, 0.0f, 1.0f};
    std::vector<Attr> attributes;  // names unique, in the order read

    const std::string& GetName() const { return name; }
    const std::string& GetType() const { return type; }
    const Math::Vector3f& GetDirection() const { return axisZ; }
    // The attribute of that name (compared exactly); false when the marker has none.
    bool GetAttr(std::string_view attribute, Attr& out) const;
    // The rectangle on the ground plane: centre (x, z) of the position, the two axes flattened
    // onto the ground and normalised, half extents width and length. False (nothing written)
    // for a marker that is no rectangle or whose axes have no direction on the ground.
    bool GetProximityRectOBB(Math::OBB2f& out) const;
    // The marker's placement: rows axisX, axisZ x axisX, axisZ, then the position.
    Math::Matrix43f GetTransform() const;
};

class MarkerManager
{
public:
    // The marker list chunk "MRKS" inside the marker file's folder; version 1 (no rectangle
    // sizes, orientation or attributes) still reads.
    static constexpr uint32_t kMarkerListVersion = 2;
    static constexpr size_t kMaxNameLength = 255;
    static constexpr size_t kMaxTypeLength = 63;
    static constexpr size_t kMaxAttributeNameLength = 63;
    static constexpr size_t kMaxAttributeTextLength = 255;
    static constexpr size_t kMaxAttributes = 64;

    // Reads the marker list chunk at the container's position. `replace` empties the manager
    // first; otherwise the markers read join those held. Throws fs::Chunky::Exception (or the
    // stream's exception) on a missing, truncated or malformed list, on an id held twice, on
    // a proximity area that is not a known type of a finite, non-negative radius, width and
    // length, on axes that are not finite unit vectors, or on attributes beyond their limits,
    // of an unknown value type, not finite or named twice; the manager is then unchanged.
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
