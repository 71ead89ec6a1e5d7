#pragma once

// The skeleton of a render model and its markers. A skeleton is a sequence of named bones in
// file order, each with a parent that comes before it (or none), a local transform and the
// world transform and its inverse computed from the chain of parents. A marker is a named frame
// fixed relative to a bone (or to the model when it names none) where effects, weapons and other
// objects attach; a marker group names a set of markers from which one is chosen at random.
//
// Index space of a model: 0 to markers - 1 are markers, markers + i is bone i, -1 is "none"
// (RenderModel::FindMarkerIndex, GetMarkerTransform).
//
// The chunks ('SKEL' with 'INFO' and 'BONE'; 'MRKR', 'MRKS', 'MRKG') are described in
// docs/formats/model.md. Readers throw fs::Chunky::Exception (a std::runtime_error) on malformed
// data: a count the chunk's bytes cannot hold, an unknown version, a short chunk. Names are read
// into fixed buffers (a longer stored name is cut); writers refuse a name that would not fit.
//
// Skeletons and markers are filled while the model file is read and only read afterwards.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/math/matrix.h"
#include "engine/util/dictionary.h"
#include "engine/util/runtimestruct.h"
#include "shared/renderanim/meshloadutil.h"

class Random;

namespace ra
{
class RenderModel;

class Bone
{
public:
    Bone(Dictionary::Key name, int32_t index, Bone* parent);

    CustomAttributeBaseObject& GetAttributes() { return m_attributes; }
    const CustomAttributeBaseObject& GetAttributes() const { return m_attributes; }
    Dictionary::Key GetName() const { return m_name; }
    // The key of "bone:<name>": names the bone's matrix in parameter blocks.
    Dictionary::Key GetMatrixMemberName() const { return m_matrixMemberName; }
    int32_t GetIndex() const { return m_index; }
    const Bone* GetParent() const { return m_parent; }

    const Math::Matrix43f& GetLocalTransform() const { return m_local; }
    void SetLocalTransform(const Math::Matrix43f& local) { m_local = local; }
    // Valid after Skeleton::ComputeWorldTransforms.
    const Math::Matrix43f& GetWorldTransform() const { return m_world; }
    const Math::Matrix43f& GetInverseWorldTransform() const { return m_inverseWorld; }

private:
    friend class Skeleton;

    CustomAttributeBaseObject m_attributes;
    Dictionary::Key m_name;
    Dictionary::Key m_matrixMemberName;
    int32_t m_index;
    Math::Matrix43f m_local;
    Math::Matrix43f m_world;
    Math::Matrix43f m_inverseWorld;
    Bone* m_parent;
};

class Skeleton
{
public:
    Skeleton() = default;
    Skeleton(const Skeleton&) = delete;
    Skeleton& operator=(const Skeleton&) = delete;

    uint32_t GetBoneCount() const { return static_cast<uint32_t>(m_bones.size()); }
    Bone& GetBone(uint32_t index) { return *m_bones[index]; }
    const Bone& GetBone(uint32_t index) const { return *m_bones[index]; }
    // The first bone of that name (linear search), or null / -1.
    const Bone* FindBone(Dictionary::Key name) const;
    int32_t FindBoneIndex(Dictionary::Key name) const;

    void Reserve(uint32_t count) { m_bones.reserve(count); }
    // Appends a bone whose index is the current count; its parent is the bone at parentIndex
    // when that is below the count, otherwise none (a root bone).
    Bone& AddBone(Dictionary::Key name, int32_t parentIndex);

    // For each bone in order: world = local, then the parent's world when it has a parent;
    // components below 1e-10 in magnitude become 0 and a rotation whose determinant is below
    // 1e-5 becomes the identity; the inverse world transform is the inverse of that.
    void ComputeWorldTransforms();

private:
    std::vector<std::unique_ptr<Bone>> m_bones;
};

struct Marker
{
    CustomAttributeBaseObject attributes;
    Dictionary::Key name;
    Dictionary::Key parentName;  // INVALID: attached to the model
    Math::Matrix43f transform;   // relative to the parent bone (or the model)
};

// A marker group: its name and the names of its members, in order.
struct MarkerGroup
{
    Dictionary::Key name;
    std::vector<Dictionary::Key> members;
};

// Chunk versions written and the newest read.
inline constexpr uint32_t kSkeletonVersion = 3;
inline constexpr uint32_t kSkeletonInfoVersion = 1;
inline constexpr uint32_t kBoneVersion = 7;
inline constexpr uint32_t kMarkerVersion = 3;
inline constexpr uint32_t kMarkerDataVersion = 1;
inline constexpr uint32_t kMarkerSetVersion = 1;
inline constexpr uint32_t kMarkerGroupVersion = 1;
inline constexpr uint32_t kMarkerGroupDataVersion = 1;
// Text buffers of the marker chunks, in bytes with the terminating zero.
inline constexpr uint32_t kMarkerNameBuffer = 128;
inline constexpr uint32_t kMarkerGroupMemberBuffer = 260;

// 'SKEL': a new skeleton with its world transforms computed.
std::unique_ptr<Skeleton> ReadSkeletonChunk(fs::Chunky& chunky);
// One 'BONE' chunk (versions 1 to 7) appended to the skeleton.
void ReadBoneChunk(fs::Chunky& chunky, Skeleton& skeleton);
// Writes 'SKEL' with every bone at version 7 (parent index -1 for a root bone).
void WriteSkeletonChunk(fs::Chunky& chunky, const Skeleton& skeleton);

// 'MRKR' (versions 1 to 3): one marker appended (RenderModel::AddMarker).
void ReadMarkerChunk(fs::Chunky& chunky, RenderModel& model);
// 'MRKS': replaces the marker list (RenderModel::ResizeMarkers, then every entry read).
void ReadMarkerSetChunk(fs::Chunky& chunky, RenderModel& model);
// 'MRKG': the named group is found or made, and its members read are appended.
void ReadMarkerGroupChunk(RenderModel& model, fs::Chunky& chunky);
// Writers, each at its newest version.
void WriteMarkerChunk(fs::Chunky& chunky, const Marker& marker);
void WriteMarkerSetChunk(fs::Chunky& chunky, const std::vector<Marker>& markers);
void WriteMarkerGroupChunk(fs::Chunky& chunky, const MarkerGroup& group);

// The transform of a model index for an instance whose bone matrices `block` holds (may be
// null). -1 (or any negative index): the identity, false. A marker: its transform, then its
// bone's matrix from the block when the marker has a bone and the block holds its matrix; true.
// A bone, or an index past the bones: the bone's matrix from the block when there is a skeleton
// and a block that holds it, otherwise the identity; true.
bool GetMarkerTransform(const RunTimeStruct::Buffer* block, const RenderModel& model, int32_t index,
                        Math::Matrix43f& out);

// The presentation generator "random" markers and marker groups draw from (settable seed; never
// the simulation's). Main thread.
Random& GetMarkerRandom();
}  // namespace ra
