/*
 * Reads and writes skeletons, markers and marker groups as chunks, and resolves names and indexes
 * to transforms for a render model. Reading a skeleton adds its bones in file order, parents
 * first, and then computes the world transforms in one pass. Markers refer to bones by name; the
 * model caches the bone positions beside them and must rebuild that cache when markers are resized
 * or the skeleton changes. Lookups share one index space, markers first and bones after, which
 * FindMarkerIndex produces and GetMarkerTransform consumes.
 */
#include "shared/renderanim/skeleton.h"

#include <strings.h>
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "engine/debug/fatal.h"
#include "engine/math/scalar.h"
#include "engine/math/transform.h"
#include "engine/util/random.h"
#include "shared/renderanim/rendermodel.h"
#include "shared/renderanim/trianglemesh.h"

namespace ra
{
namespace
{
const fs::ChunkId kSkeletonChunk("SKEL");
const fs::ChunkId kInfoChunk("INFO");
const fs::ChunkId kBoneChunk("BONE");
const fs::ChunkId kMarkerChunk("MRKR");
const fs::ChunkId kMarkerSetChunk("MRKS");
const fs::ChunkId kMarkerGroupChunk("MRKG");
const fs::ChunkId kDataChunk("DATA");

constexpr size_t kMatrixFloats = 12;
// The fewest payload bytes of a 'BONE' chunk: parent index, the unused word, the transform.
constexpr uint64_t kMinBoneBytes = 2 * sizeof(uint32_t) + kMatrixFloats * sizeof(float);
// The fewest bytes of one 'MRKS' entry: two text lengths, the transform, an attribute count.
constexpr uint64_t kMinMarkerSetEntryBytes = 3 * sizeof(uint32_t) + kMatrixFloats * sizeof(float);
// The fewest bytes of one group member: its text length.
constexpr uint64_t kMinGroupMemberBytes = sizeof(uint32_t);

constexpr float kSmallComponent = 1e-10f;
// The comparison with this limit is signed, so a mirrored rotation, with a determinant near -1,
// counts as degenerate too.
constexpr float kMinDeterminant = 1e-5f;
constexpr float kUnitTolerance = 2e-6f;
constexpr uint32_t kFirstCorrectedVersion = 6;  // from here the transform is taken as read

constexpr uint32_t kMarkerRandomSeed = 0x4d524b52u;

void ReadTransform(fs::ByteStreamAdapter& in, Math::Matrix43f& matrix)
{
    in.ReadArray(&matrix.m[0][0], kMatrixFloats);
}

void WriteTransform(fs::ByteStreamAdapter& out, const Math::Matrix43f& matrix)
{
    out.WriteArray(&matrix.m[0][0], kMatrixFloats);
}

float RotationDeterminant(const Math::Matrix43f& matrix)
{
    return Math::Matrix33Determinant(matrix.Get33());
}

// A rotation part whose determinant is below the limit becomes the identity (position kept).
void ReplaceDegenerateRotation(Math::Matrix43f& matrix)
{
    if (RotationDeterminant(matrix) < kMinDeterminant)
    {
        matrix.Set33(Math::Matrix33f::Identity());
    }
}

bool HasFiniteRotation(const Math::Matrix43f& matrix)
{
    for (int i = 0; i < 3; ++i)
    {
        for (int j = 0; j < 3; ++j)
        {
            if (!std::isfinite(matrix.m[i][j]))
            {
                return false;
            }
        }
    }
    return true;
}

// A name key of a text (INVALID for the empty text).
Dictionary::Key NameKey(const char* text)
{
    return Dictionary::Instance().GetKey(text);
}

// Gives "" and not null for an invalid or unknown key, so callers can build a string_view from the
// result directly.
const char* KeyText(Dictionary::Key key)
{
    const char* text = key.IsValid() ? Dictionary::Instance().GetString(key) : nullptr;
    return text != nullptr ? text : "";
}

// The buffer is only scratch space: the key is taken before returning, so one buffer can serve
// several names in turn.
Dictionary::Key ReadNameKey(fs::ByteStreamAdapter& in, char* buffer, size_t bufferSize)
{
    in.ReadString(buffer, bufferSize);
    return NameKey(buffer);
}

// Writes the key's text, which must fit a reader's buffer of `bufferSize` bytes.
void WriteNameKey(fs::ByteStreamAdapter& out, Dictionary::Key key, size_t bufferSize,
                  const char* what)
{
    const std::string_view text = KeyText(key);
    // The reader's buffer also needs room for the terminating zero, hence >=: a 64-byte buffer
    // takes at most 63 characters. Throwing here stops a name from being written that could not be
    // read back whole.
    if (text.size() >= bufferSize)
    {
        throw fs::Chunky::Exception(std::string(what) + " '" + std::string(text) +
                                    "' is longer than its " + std::to_string(bufferSize) +
                                    "-byte buffer");
    }
    out.WriteString(text);
}

void CheckVersion(const fs::Chunky::ChunkHeader& header, uint32_t newest, const char* what)
{
    if (header.GetVersion() < 1 || header.GetVersion() > newest)
    {
        throw fs::Chunky::Exception(std::string(what) + " chunk of unknown version " +
                                    std::to_string(header.GetVersion()));
    }
}
}  // namespace

// Bones and skeletons

Bone::Bone(Dictionary::Key name, int32_t index, Bone* parent)
    : m_name(name),
      m_matrixMemberName(FormatDictionaryKey("bone:%s", KeyText(name))),
      m_index(index),
      m_parent(parent)
{
}

const Bone* Skeleton::FindBone(Dictionary::Key name) const
{
    const int32_t index = FindBoneIndex(name);
    return index >= 0 ? m_bones[static_cast<size_t>(index)].get() : nullptr;
}

// A linear search in which the first match wins, so of two bones with the same name the later one
// cannot be found by name.
int32_t Skeleton::FindBoneIndex(Dictionary::Key name) const
{
    for (size_t i = 0; i < m_bones.size(); ++i)
    {
        if (m_bones[i]->m_name == name)
        {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// A parent has to be added before its children. An index of -1, the bone's own index or a later
// one makes the bone a root. The bones are allocated singly, so parent pointers and the returned
// reference survive growth of the list.
Bone& Skeleton::AddBone(Dictionary::Key name, int32_t parentIndex)
{
    const auto count = static_cast<int32_t>(m_bones.size());
    Bone* parent = parentIndex >= 0 && parentIndex < count
                       ? m_bones[static_cast<size_t>(parentIndex)].get()
                       : nullptr;
    m_bones.push_back(std::make_unique<Bone>(name, count, parent));
    return *m_bones.back();
}

// One pass is enough because AddBone accepts only earlier bones as parents, so a parent's world
// transform is ready before its children need it. Call it again after changing a local transform.
void Skeleton::ComputeWorldTransforms()
{
    for (const std::unique_ptr<Bone>& bone : m_bones)
    {
        Math::Matrix43f world = bone->m_local;
        if (bone->m_parent != nullptr)
        {
            // The local transform, then the parent's world transform.
            world = Math::Matrix43Multiply(bone->m_parent->m_world, world);
        }
        Matrix43fZeroSmallValues(world, kSmallComponent);
        // Done before the inverse is taken, since a rotation with a determinant of 0 has none.
        // Children build on the cleaned transform as well.
        ReplaceDegenerateRotation(world);
        bone->m_world = world;
        bone->m_inverseWorld = world;
        bone->m_inverseWorld.Invert();
    }
}

std::unique_ptr<Skeleton> ReadSkeletonChunk(fs::Chunky& chunky)
{
    const fs::Chunky::ChunkHeader folder = chunky.ReadFolderChunk(kSkeletonChunk, kSkeletonVersion);
    chunky.ReadDataChunk(kInfoChunk, kSkeletonInfoVersion);
    // The count is stored apart from the bones, so it is checked against the folder's size before
    // Reserve uses it. With at least 8 + 48 = 56 payload bytes per bone, a folder of 560 bytes
    // cannot hold more than 10.
    const uint32_t count = chunky.GetAdapter().ReadUInt32();
    chunky.PopChunk();
    // Each bone is a chunk of its own inside the folder.
    fs::Chunky::CheckCount(count, folder.GetSize(), kMinBoneBytes, "bone");

    auto skeleton = std::make_unique<Skeleton>();
    skeleton->Reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        ReadBoneChunk(chunky, *skeleton);
    }
    chunky.PopChunk();
    // Has to wait until the bones are read and their local transforms corrected.
    skeleton->ComputeWorldTransforms();
    return skeleton;
}

// Reads one bone in the layout of its version. After the parent index, a word and the transform,
// version 2 has six floats and a word, version 3 six floats, version 4 nothing, version 5 or 6 one
// float, and version 7 one float and the custom attributes. Version 1 is like 2 with three more
// integers before the transform. Values without a use are still read, because the fields after
// them depend on the stream position.
void ReadBoneChunk(fs::Chunky& chunky, Skeleton& skeleton)
{
    const fs::Chunky::ChunkHeader header = chunky.ReadDataChunk(kBoneChunk, kBoneVersion);
    CheckVersion(header, kBoneVersion, "BONE");
    const uint32_t version = header.GetVersion();
    fs::ByteStreamAdapter& in = chunky.GetAdapter();

    const int32_t parentIndex = in.ReadInt32();
    // The bone's name comes from the chunk header, not from the payload. The bone is added before
    // its transform is read, which fixes its index to the file order.
    Bone& bone = skeleton.AddBone(NameKey(header.GetName().c_str()), parentIndex);
    in.ReadUInt32();  // unused
    if (version == 1)
    {
        for (int i = 0; i < 3; ++i)
        {
            in.ReadInt32();  // unused
        }
    }

    Math::Matrix43f local;
    ReadTransform(in, local);
    if (version < kFirstCorrectedVersion)
    {
        Matrix43fZeroSmallValues(local, kSmallComponent);
        ReplaceDegenerateRotation(local);
    }
    // Unit axes alone do not prove a rotation: two unit axes 60 degrees apart, with the third
    // perpendicular to both, give a determinant of about 0.866. The second test catches such skew
    // as well as mirroring.
    if (!local.HasUnitAxes() || Math::FabsF(RotationDeterminant(local) - 1.0f) > kUnitTolerance)
    {
        local.Orthonormalize();
        // A rotation too degenerate to orthonormalise (possible from version 6 on, where it is
        // not replaced first) would leave no finite axes: the identity takes its place.
        if (!HasFiniteRotation(local))
        {
            local.Set33(Math::Matrix33f::Identity());
        }
    }
    bone.SetLocalTransform(local);

    if (version <= 3)
    {
        float unused[6];
        in.ReadArray(unused, 6);
    }
    if (version <= 2)
    {
        in.ReadUInt32();
    }
    if (version >= 5)
    {
        in.ReadFloat();
    }
    if (version >= 7)
    {
        ReadCustomAttributes(chunky, bone.GetAttributes().GetCustomAttributes());
    }
    chunky.PopChunk();
}

// Writes the bones in index order, which keeps parents ahead of their children as AddBone needs.
// World and inverse transforms are not stored; ReadSkeletonChunk computes them again.
void WriteSkeletonChunk(fs::Chunky& chunky, const Skeleton& skeleton)
{
    chunky.WriteFolderChunk(kSkeletonChunk, kSkeletonVersion);
    chunky.WriteDataChunk(kInfoChunk, kSkeletonInfoVersion);
    chunky.GetAdapter().WriteUInt32(skeleton.GetBoneCount());
    chunky.PopChunk();
    for (uint32_t i = 0; i < skeleton.GetBoneCount(); ++i)
    {
        const Bone& bone = skeleton.GetBone(i);
        chunky.WriteDataChunk(kBoneChunk, kBoneVersion, fs::Chunky::kAnyReader,
                              KeyText(bone.GetName()));
        fs::ByteStreamAdapter& out = chunky.GetAdapter();
        // -1 marks a root, which AddBone turns back into a null parent.
        out.WriteInt32(bone.GetParent() != nullptr ? bone.GetParent()->GetIndex() : -1);
        // This zero and the 0.0f after the transform fill fields that ReadBoneChunk reads and
        // discards; leaving them out would shift what follows.
        out.WriteUInt32(0);
        WriteTransform(out, bone.GetLocalTransform());
        out.WriteFloat(0.0f);
        WriteCustomAttributes(bone.GetAttributes().GetCustomAttributes(), chunky);
        chunky.PopChunk();
    }
    chunky.PopChunk();
}

// Marker chunks

void ReadMarkerChunk(fs::Chunky& chunky, RenderModel& model)
{
    const fs::Chunky::ChunkHeader folder = chunky.ReadFolderChunk(kMarkerChunk, kMarkerVersion);
    CheckVersion(folder, kMarkerVersion, "MRKR");
    Marker marker;
    marker.name = NameKey(folder.GetName().c_str());

    chunky.ReadDataChunk(kDataChunk, kMarkerDataVersion);
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    char parent[kMarkerNameBuffer];
    marker.parentName = ReadNameKey(in, parent, sizeof parent);
    ReadTransform(in, marker.transform);
    // Version 1 has no attributes, version 2 has them in an older form with its own reader, and
    // later versions use the common one.
    if (folder.GetVersion() == 2)
    {
        ReadCustomAttributesV2(chunky, marker.attributes.GetCustomAttributes());
    }
    else if (folder.GetVersion() >= 3)
    {
        ReadCustomAttributes(chunky, marker.attributes.GetCustomAttributes());
    }
    // The bone is looked up at this moment, so the model's skeleton should already be set;
    // otherwise the cached index is -1 until RebuildMarkerBoneIndices runs.
    model.AddMarker(std::move(marker));
    // Closes the inner DATA chunk, then the folder around it.
    chunky.PopChunk();
    chunky.PopChunk();
}

void ReadMarkerSetChunk(fs::Chunky& chunky, RenderModel& model)
{
    const fs::Chunky::ChunkHeader header = chunky.ReadDataChunk(kMarkerSetChunk, kMarkerSetVersion);
    CheckVersion(header, kMarkerSetVersion, "MRKS");
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    // An entry takes at least 12 + 48 = 60 bytes, which bounds the count before the markers are
    // resized.
    const uint32_t count = chunky.ReadCount(kMinMarkerSetEntryBytes, "marker");
    // This clears the cached bone indexes, and nothing in this function fills them again. Until
    // RebuildMarkerBoneIndices is called, GetMarkerTransform treats these markers as having no
    // bone.
    model.ResizeMarkers(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        Marker& marker = model.GetMarker(static_cast<int32_t>(i));
        char text[kMarkerNameBuffer];
        marker.name = ReadNameKey(in, text, sizeof text);
        marker.parentName = ReadNameKey(in, text, sizeof text);
        ReadTransform(in, marker.transform);
        ReplaceDegenerateRotation(marker.transform);
        ReadCustomAttributes(chunky, marker.attributes.GetCustomAttributes());
    }
    chunky.PopChunk();
}

void ReadMarkerGroupChunk(RenderModel& model, fs::Chunky& chunky)
{
    const fs::Chunky::ChunkHeader folder =
        chunky.ReadFolderChunk(kMarkerGroupChunk, kMarkerGroupVersion);
    CheckVersion(folder, kMarkerGroupVersion, "MRKG");
    // A group that exists already is extended, not replaced. The reference holds only until
    // another group is inserted, which may move the groups in memory.
    MarkerGroup& group = model.FindOrAddMarkerGroup(NameKey(folder.GetName().c_str()));

    chunky.ReadDataChunk(kDataChunk, kMarkerGroupDataVersion);
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    const uint32_t count = chunky.ReadCount(kMinGroupMemberBytes, "marker group member");
    group.members.reserve(group.members.size() + count);
    for (uint32_t i = 0; i < count; ++i)
    {
        char member[kMarkerGroupMemberBuffer];
        group.members.push_back(ReadNameKey(in, member, sizeof member));
    }
    chunky.PopChunk();
    chunky.PopChunk();
}

// The name goes into the folder header, where ReadMarkerChunk looks for it; the parent name must
// fit that reader's kMarkerNameBuffer.
void WriteMarkerChunk(fs::Chunky& chunky, const Marker& marker)
{
    chunky.WriteFolderChunkName(kMarkerChunk, kMarkerVersion, KeyText(marker.name));
    chunky.WriteDataChunk(kDataChunk, kMarkerDataVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    WriteNameKey(out, marker.parentName, kMarkerNameBuffer, "marker parent");
    WriteTransform(out, marker.transform);
    WriteCustomAttributes(marker.attributes.GetCustomAttributes(), chunky);
    chunky.PopChunk();
    chunky.PopChunk();
}

// Unlike a single marker chunk, an entry here carries its own name in the payload. The order of
// the fields must match ReadMarkerSetChunk.
void WriteMarkerSetChunk(fs::Chunky& chunky, const std::vector<Marker>& markers)
{
    chunky.WriteDataChunk(kMarkerSetChunk, kMarkerSetVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteUInt32(static_cast<uint32_t>(markers.size()));
    for (const Marker& marker : markers)
    {
        WriteNameKey(out, marker.name, kMarkerNameBuffer, "marker");
        WriteNameKey(out, marker.parentName, kMarkerNameBuffer, "marker parent");
        WriteTransform(out, marker.transform);
        WriteCustomAttributes(marker.attributes.GetCustomAttributes(), chunky);
    }
    chunky.PopChunk();
}

void WriteMarkerGroupChunk(fs::Chunky& chunky, const MarkerGroup& group)
{
    chunky.WriteFolderChunkName(kMarkerGroupChunk, kMarkerGroupVersion, KeyText(group.name));
    chunky.WriteDataChunk(kDataChunk, kMarkerGroupDataVersion);
    fs::ByteStreamAdapter& out = chunky.GetAdapter();
    out.WriteUInt32(static_cast<uint32_t>(group.members.size()));
    for (const Dictionary::Key member : group.members)
    {
        // Checked against the member buffer of ReadMarkerGroupChunk, which has its own size
        // constant, separate from that for marker names.
        WriteNameKey(out, member, kMarkerGroupMemberBuffer, "marker group member");
    }
    chunky.PopChunk();
    chunky.PopChunk();
}

// The model's skeleton and markers

void RenderModel::SetSkeleton(std::unique_ptr<Skeleton> skeleton)
{
    m_skeleton = std::move(skeleton);
    m_referencePose.reset();  // until the post-load step makes the new skeleton's
    m_boneMatrixRefs.clear();
    if (m_skeleton == nullptr)
    {
        return;
    }
    m_boneMatrixRefs.reserve(m_skeleton->GetBoneCount());
    for (uint32_t i = 0; i < m_skeleton->GetBoneCount(); ++i)
    {
        // One reference per bone, in bone order, so GetMarkerTransform can use a bone index
        // directly. A bone named "head" is looked up as the member "bone:head".
        m_boneMatrixRefs.emplace_back(m_skeleton->GetBone(i).GetMatrixMemberName(), 1,
                                      RunTimeStruct::GetTypeInfo_Math_Matrix43f());
    }
}

// Accepts marker positions only. An index from FindMarkerIndex may point past the markers to a
// bone and belongs in GetMarkerTransform.
Marker& RenderModel::GetMarker(int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_markers.size())
    {
        dbFatalf("Invalid Marker index.");
    }
    return m_markers[static_cast<size_t>(index)];
}

const Marker& RenderModel::GetMarker(int32_t index) const
{
    // Shares the range check with the other overload, which modifies nothing, so casting const
    // away causes no write.
    return const_cast<RenderModel*>(this)->GetMarker(index);
}

namespace
{
// The position of the bone the marker hangs from, or -1 (no skeleton, no parent, no such bone).
int32_t MarkerBoneIndex(const Skeleton* skeleton, const Marker& marker)
{
    if (skeleton == nullptr || !marker.parentName.IsValid())
    {
        return -1;
    }
    return skeleton->FindBoneIndex(marker.parentName);
}
}  // namespace

void RenderModel::AddMarker(Marker marker)
{
    // Computed before the marker is moved from. The two lists stay parallel only if they had equal
    // lengths before, so after ResizeMarkers the indexes must be rebuilt first.
    m_markerBoneIndices.push_back(MarkerBoneIndex(m_skeleton.get(), marker));
    m_markers.push_back(std::move(marker));
}

void RenderModel::ResizeMarkers(uint32_t count)
{
    m_markers.resize(count);
    m_markerBoneIndices.clear();
}

// Needed after ResizeMarkers has been filled in or the skeleton replaced. Starting from -1 gives
// each marker an entry, so the list matches the markers again.
void RenderModel::RebuildMarkerBoneIndices()
{
    m_markerBoneIndices.assign(m_markers.size(), -1);
    for (size_t i = 0; i < m_markers.size(); ++i)
    {
        m_markerBoneIndices[i] = MarkerBoneIndex(m_skeleton.get(), m_markers[i]);
    }
}

namespace
{
bool GroupKeyLess(const MarkerGroup& group, Dictionary::Key name)
{
    return group.name < name;
}
}  // namespace

const MarkerGroup* RenderModel::FindMarkerGroup(Dictionary::Key name) const
{
    const auto at =
        std::lower_bound(m_markerGroups.begin(), m_markerGroups.end(), name, GroupKeyLess);
    return at != m_markerGroups.end() && at->name == name ? &*at : nullptr;
}

MarkerGroup& RenderModel::FindOrAddMarkerGroup(Dictionary::Key name)
{
    const auto at =
        std::lower_bound(m_markerGroups.begin(), m_markerGroups.end(), name, GroupKeyLess);
    if (at != m_markerGroups.end() && at->name == name)
    {
        return *at;
    }
    // lower_bound gave the place that keeps the groups sorted by key, which both group searches
    // depend on. Adding a group anywhere else would make lookups miss.
    return *m_markerGroups.insert(at, MarkerGroup{name, {}});
}

// The size of the shared index space: with 3 markers and 5 bones it is 8, where 0 to 2 are
// markers, 3 is the first bone and 7 the last.
uint32_t RenderModel::GetIndexCount() const
{
    const uint32_t bones = m_skeleton != nullptr ? m_skeleton->GetBoneCount() : 0;
    return GetMarkerCount() + bones;
}

// Tries the special words, then markers, bones and groups, so an earlier kind hides a later one of
// the same name. "random" and group names draw from the shared generator, so repeated calls may
// give different results and a caller that needs a steady one should keep the index.
int32_t RenderModel::FindMarkerIndex(const char* name) const
{
    if (name == nullptr || name[0] == '\0')
    {
        return -1;
    }
    const auto markers = static_cast<int32_t>(m_markers.size());
    const uint32_t bones = m_skeleton != nullptr ? m_skeleton->GetBoneCount() : 0;
    if (strcasecmp(name, "random") == 0)
    {
        return bones > 0 ? markers + static_cast<int32_t>(GetMarkerRandom().GetMax(bones)) : -1;
    }
    if (strcasecmp(name, "none") == 0)
    {
        return -1;
    }
    if (strcasecmp(name, "root_bone") == 0)
    {
        // Picks the second bone, so a skeleton of one bone has no answer. With 3 markers the
        // result is 3 + 1 = 4.
        return bones >= 2 ? markers + 1 : -1;
    }

    // A name the dictionary does not hold names nothing here.
    Dictionary::Key key;
    if (!Dictionary::Instance().FindKey(name, key))
    {
        return -1;
    }
    for (int32_t i = 0; i < markers; ++i)
    {
        if (m_markers[static_cast<size_t>(i)].name == key)
        {
            return i;
        }
    }
    if (m_skeleton != nullptr)
    {
        const int32_t bone = m_skeleton->FindBoneIndex(key);
        if (bone >= 0)
        {
            return markers + bone;
        }
    }
    const MarkerGroup* group = FindMarkerGroup(key);
    if (group == nullptr || group->members.empty())
    {
        return -1;
    }
    const Dictionary::Key member =
        group->members[GetMarkerRandom().GetMax(static_cast<uint32_t>(group->members.size()))];
    // Groups do not nest: drawing a member that names a group gives -1. This also ends the
    // recursion below, as a group that contained itself could otherwise repeat without limit.
    if (FindMarkerGroup(member) != nullptr)
    {
        return -1;
    }
    return FindMarkerIndex(KeyText(member));
}

// Returns false only for a negative index, with the identity in out. For other indexes out is
// filled and the result is true, even when a fallback was used: the marker's own transform for a
// marker, the identity for a bone. True therefore does not prove that a bone matrix was found.
bool GetMarkerTransform(const RunTimeStruct::Buffer* block, const RenderModel& model, int32_t index,
                        Math::Matrix43f& out)
{
    if (index < 0)
    {
        out = Math::Matrix43f::Identity();
        return false;
    }
    const std::vector<RunTimeStruct::Ref>& refs = model.GetBoneMatrixRefs();
    const auto markers = static_cast<int32_t>(model.GetMarkerCount());
    Math::Matrix43f boneMatrix;
    if (index < markers)
    {
        const Marker& marker = model.GetMarker(index);
        const std::vector<int32_t>& boneIndices = model.GetMarkerBoneIndices();
        // The cached list may be shorter than the markers, since ResizeMarkers empties it; a
        // missing entry counts as no bone.
        const int32_t bone = static_cast<size_t>(index) < boneIndices.size()
                                 ? boneIndices[static_cast<size_t>(index)]
                                 : -1;
        if (bone < 0 || block == nullptr || static_cast<size_t>(bone) >= refs.size() ||
            !RunTimeStructGetMatrix43f(boneMatrix, refs[static_cast<size_t>(bone)], *block))
        {
            out = marker.transform;
        }
        else
        {
            // The marker's transform, then the bone's matrix.
            out = Math::Matrix43Multiply(boneMatrix, marker.transform);
        }
        return true;
    }
    // Past the markers the index counts bones: with 3 markers, index 5 is bone 2. An index beyond
    // the last bone fails the size test and ends in the identity.
    const auto bone = static_cast<size_t>(index - markers);
    if (model.GetSkeleton() != nullptr && bone < refs.size() && block != nullptr &&
        RunTimeStructGetMatrix43f(boneMatrix, refs[bone], *block))
    {
        out = boneMatrix;
        return true;
    }
    out = Math::Matrix43f::Identity();
    return true;
}

Random& GetMarkerRandom()
{
    // Created on the first call and shared by the lookups that draw at random, so each draw moves
    // the sequence on for the others. The seed is a constant, not taken from the clock.
    static Random random(kMarkerRandomSeed);
    return random;
}
}  // namespace ra
