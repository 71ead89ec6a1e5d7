#pragma once

// A bounding volume: an oriented box, or nothing (a new volume is empty and answers no query).
// Its sphere is the one around the box (the box centre, radius the length of the half
// extents). BoundVolumeIO stores a volume as one data chunk "BVOL" (docs/formats/model.md).

#include "engine/math/obb.h"
#include "engine/math/shapes.h"
#include "engine/math/vector.h"

namespace fs
{
class Chunky;
}

class BoundVolume
{
public:
    BoundVolume() = default;
    explicit BoundVolume(const Math::OBBf& box) { Set(box); }

    void Set(const Math::OBBf& box);
    // Back to empty.
    void Clear();
    bool IsValid() const { return m_valid; }

    // The box (the default box while empty).
    const Math::OBBf& GetOBB() const { return m_box; }
    // The sphere around the box (radius 0 while empty).
    Math::Spheref GetSphere() const;

    // The ray against the box (Math::OBBf::IntersectRay, which writes the hit point); false
    // while empty.
    bool Intersect(const Math::Rayf& ray, Math::Vector3f& hit) const;
    // Whether the sphere overlaps the box; the hit point is the box's point closest to the
    // sphere centre. False while empty.
    bool Intersect(const Math::Spheref& sphere, Math::Vector3f& hit) const;

private:
    Math::OBBf m_box;
    bool m_valid = false;
};

namespace BoundVolumeIO
{
// Writes the volume as one data chunk "BVOL" inside the chunk open in the writer.
void Save(fs::Chunky& writer, const BoundVolume& volume);
// Reads the next chunk, which must be "BVOL"; throws the container's exception otherwise
// (the volume unchanged).
void Load(fs::Chunky& reader, BoundVolume& volume);
}  // namespace BoundVolumeIO
