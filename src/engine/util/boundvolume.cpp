/*
 * Answers ray and sphere queries against an oriented box and stores that box in a chunk. A
 * validity flag guards the queries, so an empty volume reports no hit whatever its box holds. Save
 * and Load share one fixed order of values and must be changed together.
 */
#include "engine/util/boundvolume.h"

#include "engine/filesystem/chunky.h"
#include "engine/math/intersection3.h"
#include "engine/math/scalar.h"

namespace
{
constexpr uint32_t kBoundVolumeVersion = 1;
constexpr fs::ChunkId kBoundVolumeChunk("BVOL");
// Valid flag, then centre, half extents and the three axes.
constexpr size_t kBoxFloats = 15;
}  // namespace

// The box is taken unchecked; the calculations below expect unit axes at right angles and half
// extents that are not negative.
void BoundVolume::Set(const Math::OBBf& box)
{
    m_box = box;
    m_valid = true;
}

void BoundVolume::Clear()
{
    *this = BoundVolume();
}

// The radius reaches the corners: half extents of 3, 4 and 12 give 13.
Math::Spheref BoundVolume::GetSphere() const
{
    if (!m_valid)
    {
        return {m_box.centre, 0.0f};
    }
    const Math::Vector3f extents{m_box.extents[0], m_box.extents[1], m_box.extents[2]};
    return {m_box.centre, Math::Length(extents)};
}

// While the volume is empty the test stops at the flag and `hit` is left untouched.
bool BoundVolume::Intersect(const Math::Rayf& ray, Math::Vector3f& hit) const
{
    return m_valid && m_box.IntersectRay(ray, hit);
}

bool BoundVolume::Intersect(const Math::Spheref& sphere, Math::Vector3f& hit) const
{
    if (!m_valid || !Math::OBBIntersectsSphere(m_box, sphere))
    {
        return false;
    }
    const Math::Vector3f offset = sphere.centre - m_box.centre;
    Math::Vector3f closest = m_box.centre;
    for (int i = 0; i < 3; ++i)
    {
        // With unit axes the dot product is the distance along that axis. For half extents 1, 2, 3
        // and an offset of (4, 1, 0) in box axes, the clamped distances are 1, 1 and 0. A centre
        // inside the box is its own closest point.
        const float d =
            Math::ClampF(Math::Dot(offset, m_box.axes[i]), -m_box.extents[i], m_box.extents[i]);
        closest = closest + m_box.axes[i] * d;
    }
    hit = closest;
    return true;
}

namespace BoundVolumeIO
{
void Save(fs::Chunky& writer, const BoundVolume& volume)
{
    const Math::OBBf& box = volume.GetOBB();
    float values[kBoxFloats] = {box.centre.x,   box.centre.y,   box.centre.z,  box.extents[0],
                                box.extents[1], box.extents[2], box.axes[0].x, box.axes[0].y,
                                box.axes[0].z,  box.axes[1].x,  box.axes[1].y, box.axes[1].z,
                                box.axes[2].x,  box.axes[2].y,  box.axes[2].z};
    writer.WriteDataChunk(kBoundVolumeChunk, kBoundVolumeVersion);
    fs::ByteStreamAdapter& out = writer.GetAdapter();
    // An empty volume writes its box as well, so the layout does not depend on the flag.
    out.WriteUInt8(volume.IsValid() ? 1 : 0);
    out.WriteArray(values, kBoxFloats);
    writer.PopChunk();
}

void Load(fs::Chunky& reader, BoundVolume& volume)
{
    reader.ReadDataChunk(kBoundVolumeChunk, kBoundVolumeVersion);
    fs::ByteStreamAdapter& in = reader.GetAdapter();
    const bool valid = in.ReadUInt8() != 0;
    float values[kBoxFloats];
    in.ReadArray(values, kBoxFloats);
    reader.PopChunk();

    // Everything has been read by now, so an exception while reading leaves `volume` as it was.
    Math::OBBf box;
    box.centre = {values[0], values[1], values[2]};
    for (int i = 0; i < 3; ++i)
    {
        box.extents[i] = values[3 + i];
        // Axis i starts at 6 + 3 * i, after the centre and extents: axis 1 takes values 9 to 11.
        box.axes[i] = {values[6 + 3 * i], values[7 + 3 * i], values[8 + 3 * i]};
    }
    if (valid)
    {
        volume.Set(box);
    }
    else
    {
        volume.Clear();
    }
}
}  // namespace BoundVolumeIO
