#pragma once

// Playback of a model's key-framed animations on its skeleton.
//
// `PhysicsAnimationSet` is the view of a model's animation data that playback asks: whether an
// animation key is known, and the animations of each group with their lengths.
//
// `SkeletonBinding` (one per animation group) holds 48 control slots. A slot is found by a
// 32-bit identity (a play state keeps its slot from frame to frame), marked used by each pose
// that drives it, and holds the animation bound to it, the key pair last bound, its local time
// and one weight byte per track. `RetireUnusedSlots` drops the controls of the slots no pose
// used since the last call. The pose samples every bound control at its local time (slerp of
// the rotations and lerp of the translations between the two keys around it), sums the weighted
// local transforms per bone, normalises them, takes the reference pose for a bone no control
// weights, and chains the bones to model space; with no active control it is the reference
// pose.
//
// `SkeletonBindingSet` keeps the bindings of one model instance by group key.
//
// Presentation only: nothing here reaches simulation state. Main thread.

#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/math/matrix.h"
#include "engine/util/dictionary.h"
#include "engine/util/runtimestruct.h"
#include "shared/havok/animation/havokanimator.h"

namespace Havok
{
// The skeleton as playback needs it: per bone its parent (-1 or a lower index), its reference
// local transform and the name of its matrix member in parameter blocks.
struct ReferencePose
{
    std::vector<int32_t> parents;
    std::vector<Math::Matrix43f> local;
    std::vector<Dictionary::Key> memberNames;

    uint32_t GetBoneCount() const { return static_cast<uint32_t>(parents.size()); }
};

// From any skeleton type with GetBoneCount, GetBone(i) and, per bone, GetParent (null or a bone
// with GetIndex), GetLocalTransform and GetMatrixMemberName (ra::Skeleton).
template <class SkeletonT>
ReferencePose MakeReferencePose(const SkeletonT& skeleton)
{
    ReferencePose pose;
    const uint32_t count = skeleton.GetBoneCount();
    pose.parents.reserve(count);
    pose.local.reserve(count);
    pose.memberNames.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        const auto& bone = skeleton.GetBone(i);
        pose.parents.push_back(bone.GetParent() != nullptr ? bone.GetParent()->GetIndex() : -1);
        pose.local.push_back(bone.GetLocalTransform());
        pose.memberNames.push_back(bone.GetMatrixMemberName());
    }
    return pose;
}

class PhysicsAnimationSet
{
public:
    explicit PhysicsAnimationSet(const HavokAnimator* animator) : m_animator(animator) {}

    // The key when some group holds an animation of it, else dca::Key::INVALID.
    dca::Key ResolveAnimation(dca::Key animation) const;
    // The animation of the pair (first: animation, second: group), or null.
    const Animation* FindAnimation(const DcaKeyPair& keys) const;
    // The groups with their animations and lengths; empty without data.
    const std::vector<AnimationGroup>& GetGroups() const;
    const HavokAnimator* GetAnimator() const { return m_animator; }

private:
    const HavokAnimator* m_animator;
};

// The binding's held pose (SkeletonPose, havokanimator.h) is sized to the skeleton and set to
// the reference pose when the binding is made.
class SkeletonBinding
{
public:
    static constexpr int32_t kControlSlotCount = 48;

    explicit SkeletonBinding(std::shared_ptr<const ReferencePose> pose);

    int32_t GetControlSlotCount() const { return kControlSlotCount; }
    uint32_t GetBoneCount() const { return m_pose->GetBoneCount(); }

    // The slot that holds this identity, else a free slot (which takes it), else -1.
    int32_t FindControlSlot(uint32_t identity);
    // The slot that holds this identity, else -1 (no slot takes it).
    int32_t FindAssignedSlot(uint32_t identity) const;
    void MarkSlotUsed(int32_t slot);
    bool IsSlotUsed(int32_t slot) const;
    // The key pair last bound to the slot (invalid keys while it has no control).
    const DcaKeyPair& GetBoundKeys(int32_t slot) const;
    // Binds the animation (null unbinds) with its key pair; every track weight becomes 0.
    void BindAnimation(int32_t slot, const Animation* animation, const DcaKeyPair& keys);
    const Animation* GetBoundAnimation(int32_t slot) const;
    void SetLocalTime(int32_t slot, float seconds);
    float GetLocalTime(int32_t slot) const;
    // One weight byte per track of the bound animation (255: full weight).
    std::vector<uint8_t>& TrackWeights(int32_t slot);
    // The bound animation's track-to-bone map; empty without one.
    const std::vector<uint16_t>& GetTrackToBoneMap(int32_t slot) const;
    // Slots with a bound animation.
    int32_t CountActiveControls() const;
    // The animation a slot taken by FindEntitySlot starts on (the group's first; may be null).
    void SetDefaultAnimation(const Animation* animation) { m_defaultAnimation = animation; }
    const Animation* GetDefaultAnimation() const { return m_defaultAnimation; }

    // Slots not used since the last call lose their control and identity; every used bit is
    // cleared.
    void RetireUnusedSlots();

    // Model-space transforms, one per bone (rotation and translation, scale 1).
    void ComputeReferencePose(std::vector<Math::Matrix43f>& modelSpace) const;
    void ComputeSampledPose(std::vector<Math::Matrix43f>& modelSpace) const;

    // Per member of the layout: the bone whose matrix member it is, or -1.
    std::vector<int32_t> BuildMemberBoneMap(const RunTimeStruct::Layout& layout) const;

    const ReferencePose& GetReferencePose() const { return *m_pose; }
    // The held pose (the reference pose until a layer writes it).
    SkeletonPose& GetPose() { return m_heldPose; }
    const SkeletonPose& GetPose() const { return m_heldPose; }
    // The held pose's model transforms recomputed from its local ones (flags cleared).
    void RefreshPoseModelSpace();

private:
    struct ControlSlot
    {
        uint32_t identity = 0;
        bool assigned = false;
        const Animation* animation = nullptr;
        DcaKeyPair keys;
        float localTime = 0.0f;
        std::vector<uint8_t> trackWeights;
    };
    void ChainToModelSpace(std::vector<Math::Matrix43f>& local) const;

    std::shared_ptr<const ReferencePose> m_pose;
    SkeletonPose m_heldPose;
    const Animation* m_defaultAnimation = nullptr;
    // Bones whose pose sums the sampled pose holds without allocating.
    static constexpr size_t kInlinePoseBones = 80;

    std::array<ControlSlot, kControlSlotCount> m_slots;
    uint64_t m_usedBits = 0;
    // Slots holding an identity; slots that may differ from a fresh slot (every assigned slot
    // among them): the scans visit only these.
    uint64_t m_assignedBits = 0;
    uint64_t m_occupiedBits = 0;
};

// The slot accessors a pose asks of every layer each frame.

inline int32_t SkeletonBinding::FindAssignedSlot(uint32_t identity) const
{
    for (uint64_t bits = m_assignedBits; bits != 0; bits &= bits - 1)
    {
        const int32_t i = std::countr_zero(bits);
        if (m_slots[static_cast<size_t>(i)].identity == identity)
            return i;
    }
    return -1;
}

inline void SkeletonBinding::MarkSlotUsed(int32_t slot)
{
    if (slot < 0 || slot >= kControlSlotCount)
        return;
    m_usedBits |= uint64_t{1} << slot;
}

inline const DcaKeyPair& SkeletonBinding::GetBoundKeys(int32_t slot) const
{
    return m_slots.at(static_cast<size_t>(slot)).keys;
}

inline const Animation* SkeletonBinding::GetBoundAnimation(int32_t slot) const
{
    return m_slots.at(static_cast<size_t>(slot)).animation;
}

inline void SkeletonBinding::SetLocalTime(int32_t slot, float seconds)
{
    m_slots.at(static_cast<size_t>(slot)).localTime = seconds;
    m_occupiedBits |= uint64_t{1} << slot;
}

inline std::vector<uint8_t>& SkeletonBinding::TrackWeights(int32_t slot)
{
    std::vector<uint8_t>& weights = m_slots.at(static_cast<size_t>(slot)).trackWeights;
    m_occupiedBits |= uint64_t{1} << slot;
    return weights;
}

// The per-group table of animation slots that entities share, under its animation kit's name.
using HavokEntitySlotTable = SkeletonBinding;
// The key pair of a slot an entity has just taken (also the answer for a slot out of range).
inline const DcaKeyPair kFreshSlotKeys{dca::Key::INVALID, dca::Key::INVALID};

class SkeletonBindingSet
{
public:
    // One binding per animation group of the data (none without data).
    SkeletonBindingSet(ReferencePose pose, const HavokAnimator* animator);
    // The same on a pose shared with other sets (a model's, for each of its instances).
    SkeletonBindingSet(std::shared_ptr<const ReferencePose> pose, const HavokAnimator* animator);
    SkeletonBindingSet(const SkeletonBindingSet& other);
    SkeletonBindingSet& operator=(const SkeletonBindingSet&) = delete;
    ~SkeletonBindingSet();

    // Sorts lazily; null when no binding has that group key.
    SkeletonBinding* FindBinding(dca::Key group);
    const PhysicsAnimationSet& GetAnimationSet() const { return m_animationSet; }
    const ReferencePose& GetReferencePose() const { return *m_pose; }
    size_t GetBindingCount() const { return m_bindings.size(); }
    // The default group: the first group of the data by key (dca::Key::INVALID without data).
    dca::Key GetDefaultGroup();
    // Every binding's RetireUnusedSlots.
    void RetireUnusedSlots();

private:
    std::shared_ptr<const ReferencePose> m_pose;
    PhysicsAnimationSet m_animationSet;
    std::vector<std::pair<dca::Key, std::unique_ptr<SkeletonBinding>>> m_bindings;
    bool m_sorted = false;
    // The binding FindBinding found last (poses ask for the same group many times a frame).
    dca::Key m_lastGroup = dca::Key::INVALID;
    SkeletonBinding* m_lastBinding = nullptr;
};

// Bone members: one Math::Matrix43f member per bone (its matrix member name), then one per
// further matrix member name of the data (null: none); names the layout has already are kept
// once. The layout is not finished.
void AddBoneMembers(const ReferencePose& pose, const HavokAnimator* animator,
                    RunTimeStruct::Layout& layout);
// Each bone's world transform (the reference pose chained to model space) into its matrix
// member of the block, when the block has one: components below 1e-6 in magnitude become 0
// and a rotation whose determinant is below 1e-4 becomes the identity.
void FillBoneParameterBlock(const ReferencePose& pose, RunTimeStruct::Buffer& block);

// The same on a skeleton (see MakeReferencePose).
template <class SkeletonT>
void AddBoneMembers(const SkeletonT& skeleton, const HavokAnimator* animator,
                    RunTimeStruct::Layout& layout)
{
    AddBoneMembers(MakeReferencePose(skeleton), animator, layout);
}
template <class SkeletonT>
void FillBoneParameterBlock(const SkeletonT& skeleton, RunTimeStruct::Buffer& block)
{
    FillBoneParameterBlock(MakeReferencePose(skeleton), block);
}
}  // namespace Havok
