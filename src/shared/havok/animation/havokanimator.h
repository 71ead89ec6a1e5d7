#pragma once

// The animation data of a render model: key-framed animations by group, the definitions of
// discontinuous animations, segmented animations, the physics rig and the extra matrix members
// a model's parameter block carries. One `Havok::HavokAnimator` resource per model, named after
// the model and filled from the model file's 'HAVA' chunk (docs/formats/animation.md) or from
// its clip files (docs/formats/animationclip.md, havokanimatorload.h). Groups made from clip
// files also hold their skeleton, its bone entries, segment lists and ragdoll. The animator
// also keeps the ragdoll table (which ragdoll goes with which animation), the ragdoll
// blueprints by group and the bones rigid bodies are bound to.
//
// Key frames are sampled at 30 per second: key f of a track holds its local rotation and
// translation at f / 30 seconds. Each animation maps its tracks to skeleton bone indices.
//
// Tables are sorted by key (repeated keys dropped, the first kept) by SortTables, which the
// reader calls; lookups are binary searches and assume sorted tables. Presentation only.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/math/matrix.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector.h"
#include "engine/util/dcakey.h"
#include "engine/util/dictionary.h"
#include "engine/util/resource/namedresource.h"
#include "engine/util/resource/refbase.h"
#include "engine/util/resource/resourcetypeinfo.h"
#include "shared/renderanim/dcakeypair.h"

namespace Phy
{
class RagdollNode;
}  // namespace Phy

namespace Havok
{
// Rate of the key frames, per second.
inline constexpr float kKeyFrameRate = 30.0f;

// One key of one track.
struct TrackKey
{
    Math::Quaternionf rotation;
    Math::Vector3f translation;
};

// One key-framed animation.
struct Animation
{
    dca::Key name;
    float length = 0.0f;  // seconds
    uint32_t frameCount = 0;
    std::vector<uint16_t> trackToBone;  // one skeleton bone index per track
    std::vector<TrackKey> keys;         // frame-major: keys[frame * trackCount + track]

    uint32_t GetTrackCount() const { return static_cast<uint32_t>(trackToBone.size()); }
    const TrackKey& GetKey(uint32_t frame, uint32_t track) const
    {
        return keys[static_cast<size_t>(frame) * trackToBone.size() + track];
    }
};

class HavokPhyBluePrint;

// A pose over a skeleton for the layers that write one (ragdolls, bone overrides): per bone
// its transform local to the parent and in model space, and a flag byte (kModelSet: the model
// transform was written directly and the local one is derived from it).
struct SkeletonPose
{
    static constexpr uint8_t kModelSet = 0x01;
    // The parent's model transform was written and this bone's model one follows it.
    static constexpr uint8_t kParentChanged = 0x02;

    std::vector<Math::Matrix43f> local;
    std::vector<Math::Matrix43f> model;
    std::vector<uint8_t> flags;

    uint32_t GetBoneCount() const { return static_cast<uint32_t>(model.size()); }
};

// A bone's transform local to its parent: translation, rotation and scale.
struct BoneTransform
{
    Math::Vector3f translation{0.0f, 0.0f, 0.0f};
    Math::Quaternionf rotation;
    Math::Vector3f scale{1.0f, 1.0f, 1.0f};
};

// A skeleton as a clip file stores it: per bone its name, its parent (-1 or a lower index) and
// its reference-pose local transform.
struct ClipSkeleton
{
    std::vector<std::string> boneNames;
    std::vector<int32_t> parents;
    std::vector<BoneTransform> reference;

    uint32_t GetBoneCount() const { return static_cast<uint32_t>(boneNames.size()); }
};

// One bone of a skeleton as parameter blocks see it: its name, the key of its matrix member
// ("bone:<name>"), its index, its parent's entry (an index into the same list, -1 for a root)
// and its reference-pose model matrix.
struct BoneEntry
{
    Dictionary::Key name = Dictionary::Key::INVALID;
    Dictionary::Key boneKey = Dictionary::Key::INVALID;
    int32_t index = -1;
    int32_t parent = -1;
    Math::Matrix43f referenceModel;
};

// One animation of a segment list: the animation and where it starts on the file's time line.
struct SegmentListEntry
{
    dca::Key animation;
    float startTime = 0.0f;  // seconds
};
struct SegmentList
{
    dca::Key file;
    std::vector<SegmentListEntry> entries;
};

// What the model file says of an animation: the ragdoll group that goes with it (invalid when
// none) and its flag.
struct RagdollRecord
{
    dca::Key ragdoll = dca::Key::INVALID;
    uint8_t flag = 1;
};

// A ragdoll blueprint of a group: the physics blueprint and its ragdoll node.
struct RagdollBlueprint
{
    Inv::Ref<HavokPhyBluePrint> blueprint;
    const Phy::RagdollNode* ragdoll = nullptr;
};

// The animations of one group, sorted by name, and, for a group made from clip files, its
// skeleton and what is built on it.
struct AnimationGroup
{
    AnimationGroup() = default;
    AnimationGroup(dca::Key groupKey, std::vector<Animation> groupAnimations)
        : group(groupKey), animations(std::move(groupAnimations))
    {
    }

    dca::Key group;
    std::vector<Animation> animations;

    // Set when the group was made on a skeleton (clip files, ragdolls).
    bool hasSkeleton = false;
    ClipSkeleton skeleton;
    // One per bone in skeleton order.
    std::vector<BoneEntry> bones;
    // (bone name, bone index), sorted by name.
    std::vector<std::pair<Dictionary::Key, int32_t>> boneIndexMap;
    // Bone indices whose override has not been applied yet, sorted by bone name.
    std::vector<int32_t> pendingOverrides;
    // Sorted by file key.
    std::vector<SegmentList> segmentLists;
    // One bone index (or -1) per member of the layout bound last.
    std::vector<int32_t> layoutBinding;
    // Made on first use (empty until then).
    SkeletonPose pose;
    // The ragdoll blueprint that fits the skeleton (none when it holds no record).
    Inv::Ref<HavokPhyBluePrint> ragdoll;

    // The bone index of that name, or -1.
    int32_t FindBoneIndex(Dictionary::Key name) const;
    // The segment list of that file, or null.
    const SegmentList* FindSegmentList(dca::Key file) const;

    // The animation of that name, or null.
    const Animation* FindAnimation(dca::Key name) const;
};

// A discontinuous animation: other animations of its group placed on one time line.
struct DiscontinuousEntry
{
    dca::Key animation;
    float startTime = 0.0f;  // seconds
};
struct DiscontinuousDefinition
{
    dca::Key name;
    std::vector<DiscontinuousEntry> entries;
};
struct DiscontinuousGroup
{
    dca::Key group;
    std::vector<DiscontinuousDefinition> definitions;  // in file order
};

// An animation made of segments, each an action played for a time.
struct AnimationSegment
{
    dca::Key action;
    float playTime = 0.0f;  // seconds
};
struct SegmentedAnimation
{
    dca::Key name;
    std::vector<AnimationSegment> segments;
};
struct SegmentedGroup
{
    dca::Key group;
    std::vector<SegmentedAnimation> animations;  // in file order
};

// The bones one group of the physics rig drives.
struct RigGroup
{
    dca::Key group;
    std::vector<Dictionary::Key> bones;
};

class HavokAnimator : public Inv::NamedResource
{
public:
    using GroupIterator = std::vector<AnimationGroup>::const_iterator;

    using Inv::NamedResource::NamedResource;
    ~HavokAnimator() override = default;

    // Key-framed animations, sorted by group key.
    const std::vector<AnimationGroup>& GetGroups() const { return m_groups; }
    std::vector<AnimationGroup>& EditGroups() { return m_groups; }
    // The group of that key, or GetGroups().end().
    GroupIterator FindGroup(dca::Key group) const;
    // The length of the group's animation of that key; 0 when the group has none.
    static float GetAnimationLength(const AnimationGroup& group, dca::Key animation);

    // Definitions in file order (no sorting: they are built group by group as stored).
    const std::vector<DiscontinuousGroup>& GetDiscontinuousGroups() const
    {
        return m_discontinuous;
    }
    std::vector<DiscontinuousGroup>& EditDiscontinuousGroups() { return m_discontinuous; }
    const std::vector<SegmentedGroup>& GetSegmentedGroups() const { return m_segmented; }
    std::vector<SegmentedGroup>& EditSegmentedGroups() { return m_segmented; }
    const std::vector<RigGroup>& GetRigGroups() const { return m_rig; }
    std::vector<RigGroup>& EditRigGroups() { return m_rig; }
    // Names of further Math::Matrix43f members of the model's parameter block.
    const std::vector<Dictionary::Key>& GetMatrixMembers() const { return m_matrixMembers; }
    std::vector<Dictionary::Key>& EditMatrixMembers() { return m_matrixMembers; }

    // The group of that key, or null.
    AnimationGroup* EditGroup(dca::Key group);

    // Bones of the model that rigid bodies are bound to (appended by the physics binding).
    const std::vector<BoneEntry>& GetBoundBones() const { return m_boundBones; }
    void AddBoundBone(const BoneEntry& entry) { m_boundBones.push_back(entry); }

    // The ragdoll table: what the model file says per animation key. Setting a key again
    // replaces its record.
    void SetRagdollRecord(dca::Key animation, const RagdollRecord& record);
    // The record of that animation, or null (sorts lazily).
    const RagdollRecord* FindRagdollRecord(dca::Key animation) const;
    size_t GetRagdollRecordCount() const { return GetRagdollRecords().size(); }
    // Every record by animation key (sorts lazily).
    const std::vector<std::pair<dca::Key, RagdollRecord>>& GetRagdollRecords() const;

    // Ragdoll blueprints by ragdoll (group) key. Setting a key again replaces its entry.
    void SetRagdollBlueprint(dca::Key group, RagdollBlueprint blueprint);
    // The entry of that key, or null (sorts lazily).
    const RagdollBlueprint* FindRagdollBlueprint(dca::Key group) const;
    size_t GetRagdollBlueprintCount() const { return m_ragdollBlueprints.size(); }

    // Sorts the groups and each group's animations by key, dropping repeated keys.
    void SortTables();
    // Replaces every table by the other's (the reader fills a fresh one and swaps).
    void SwapData(HavokAnimator& other);

private:
    std::vector<AnimationGroup> m_groups;
    std::vector<DiscontinuousGroup> m_discontinuous;
    std::vector<SegmentedGroup> m_segmented;
    std::vector<RigGroup> m_rig;
    std::vector<Dictionary::Key> m_matrixMembers;
    std::vector<BoneEntry> m_boundBones;
    // Vectors kept sorted by key, re-sorted before a lookup when dirty.
    mutable std::vector<std::pair<dca::Key, RagdollRecord>> m_ragdollTable;
    mutable bool m_ragdollTableDirty = false;
    mutable std::vector<std::pair<dca::Key, RagdollBlueprint>> m_ragdollBlueprints;
    mutable bool m_ragdollBlueprintsDirty = false;
};

// The warehouse kind of animation data: a load makes an animator of that name from its clip
// files (LoadHavokAnimator, havokanimatorload.h; none found leaves it empty), which the model
// file's 'HAVA' chunk may fill too.
class HavokAnimatorTypeInfo : public Inv::ResourceTypeInfo
{
public:
    static constexpr uint32_t kTypeId = 0x48415641u;  // 'HAVA'
    static constexpr int32_t kTypeCategory = 1;
    static HavokAnimatorTypeInfo& Instance();

    uint32_t GetTypeId() const override;
    int32_t GetTypeCategory() const { return kTypeCategory; }
    // The name cut to 259 characters, every '/' made '\' (as the physics blueprints' names).
    std::string TranslateName(const char* name) const override;
    bool QueryTypeFlag() const override { return false; }
    bool CanDeferLoading() const override { return true; }
    // A new empty animator.
    HavokAnimator* CreateEmpty() const { return new HavokAnimator(); }
    Inv::NamedResource* LoadResource(const char* name) override;
};

// The chunk versions: 1 is written for data without ragdoll records, 2 (the newest read) adds
// the ragdoll table after the matrix members.
inline constexpr uint32_t kHavokAnimatorChunkVersion = 1;
inline constexpr uint32_t kHavokAnimatorRagdollChunkVersion = 2;
// Text buffer of every name in the chunk, in bytes with the terminating zero.
inline constexpr uint32_t kHavokNameBuffer = 1024;
// Limits of one animation.
inline constexpr uint32_t kMaxAnimationTracks = 65535;

// Reads the 'HAVA' data chunk that comes next into the animator, replacing its data (the
// ragdoll table's records are added). A malformed chunk throws std::runtime_error naming
// `streamName` and leaves the animator unchanged.
void ReadHavokAnimatorChunk(fs::Chunky& chunky, const char* streamName, HavokAnimator& animator);
void WriteHavokAnimatorChunk(fs::Chunky& chunky, const HavokAnimator& animator);

// (animation key, group key) of an animation path "<folders>\<group>\<name>.<ext>": the key of
// the file name without folder and extension, and the key of the directory's last folder, with
// its leading backslash when the directory has two or more levels ("art\units\run.anim" gives
// "run" and "\units"), the whole directory otherwise ("units\run.anim": "units"). An empty path
// gives two invalid keys. Only the backslash separates folders.
DcaKeyPair AnimationKeysFromPath(const char* path);

// Keeps the pair (first: animation, second: group) when the animator holds that animation in
// that group; otherwise both become dca::Key::INVALID. A null animator holds nothing.
void ValidateAnimationKeys(const HavokAnimator* animator, DcaKeyPair& keys);
// The length in seconds of the pair's animation; 0 when the group or the animation is missing.
float GetAnimationLength(const HavokAnimator* animator, const DcaKeyPair& keys);
// The entries of the physics rig over all its groups.
uint32_t CountRigEntries(const HavokAnimator& animator);

// The ragdoll key the ragdoll table gives the animation, or dca::Key::INVALID.
dca::Key GetHavokRagdollKey(const HavokAnimator& animator, dca::Key animation);
// True when the ragdoll table names a group whose ragdoll reference is valid, not the
// default, and whose blueprint holds a ragdoll.
bool HasHavokRagdoll(const HavokAnimator& animator, dca::Key animation);
// The ragdoll blueprint of a group: its physics blueprint (null when none) and its ragdoll node
// (null when the blueprint holds none).
HavokPhyBluePrint* GetHavokRagdollBlueprint(const HavokAnimator& animator, dca::Key group);
const Phy::RagdollNode* GetHavokRagdollNode(const HavokAnimator& animator, dca::Key group);
}  // namespace Havok
