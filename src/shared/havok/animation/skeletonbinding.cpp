/*
 * Plays key-framed animations on a skeleton: animations are bound to numbered slots, sampled at
 * each slot's time, blended by track weight and chained into model-space bone matrices. A caller
 * claims a slot by identity, marks it used, binds an animation and sets its time and weights
 * before asking for the sampled pose; the retire pass then frees the slots left unmarked. Bit
 * masks record which slots are used, assigned or occupied, and the scans follow them, so code that
 * changes a slot must keep its occupied bit set. Slots hold raw animation pointers, so the
 * animation data must outlive them.
 */
#include "shared/havok/animation/skeletonbinding.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/base/smallvector.h"
#include "engine/math/rotation.h"
#include "engine/math/transform.h"

namespace Havok
{
namespace
{
// Returned by reference when there is no data, so they have to be objects that outlive the call,
// not temporaries.
const std::vector<AnimationGroup> kNoGroups;
const std::vector<uint16_t> kNoTracks;

// Expands the 3x3 part along its first row; the result is negative for a mirrored matrix.
float Determinant(const Math::Matrix43f& m)
{
    return m.m[0][0] * (m.m[1][1] * m.m[2][2] - m.m[1][2] * m.m[2][1]) -
           m.m[0][1] * (m.m[1][0] * m.m[2][2] - m.m[1][2] * m.m[2][0]) +
           m.m[0][2] * (m.m[1][0] * m.m[2][1] - m.m[1][1] * m.m[2][0]);
}
}  // namespace

// ---- PhysicsAnimationSet

dca::Key PhysicsAnimationSet::ResolveAnimation(dca::Key animation) const
{
    // A hit in one group is enough, so a resolved key can still give null from FindAnimation when
    // it is paired with another group.
    for (const AnimationGroup& group : GetGroups())
    {
        if (group.FindAnimation(animation) != nullptr)
            return animation;
    }
    return dca::Key::INVALID;
}

const Animation* PhysicsAnimationSet::FindAnimation(const DcaKeyPair& keys) const
{
    if (m_animator == nullptr)
        return nullptr;
    auto group = m_animator->FindGroup(keys.second);
    return group != m_animator->GetGroups().end() ? group->FindAnimation(keys.first) : nullptr;
}

const std::vector<AnimationGroup>& PhysicsAnimationSet::GetGroups() const
{
    return m_animator != nullptr ? m_animator->GetGroups() : kNoGroups;
}

// ---- SkeletonBinding

SkeletonBinding::SkeletonBinding(std::shared_ptr<const ReferencePose> pose)
    : m_pose(std::move(pose))
{
    // Reads m_pose because the pose parameter has been moved from by now; a null pose is not
    // allowed here, and SkeletonBindingSet replaces one before it makes its bindings.
    m_heldPose.local = m_pose->local;
    m_heldPose.model.resize(m_pose->local.size());
    m_heldPose.flags.assign(m_pose->local.size(), 0);
    RefreshPoseModelSpace();
}

void SkeletonBinding::RefreshPoseModelSpace()
{
    SkeletonPose& pose = m_heldPose;
    // Chaining overwrites its input, so it runs on a copy and the local transforms stay relative
    // to their parents.
    pose.model = pose.local;
    ChainToModelSpace(pose.model);
    pose.flags.assign(pose.model.size(), 0);
}

int32_t SkeletonBinding::FindControlSlot(uint32_t identity)
{
    // Looking for a held slot first keeps one identity from taking two slots. The assigned bits
    // decide what is held, so identity 0 works like any other value.
    if (const int32_t held = FindAssignedSlot(identity); held >= 0)
        return held;
    // The count of trailing ones is the index of the lowest free slot: assigned bits 0b0111 give
    // 3. With the low 48 bits set it gives 48, which is out of range and becomes -1. MarkSlotUsed
    // ignores a -1, but the accessors that index with at() throw on it.
    const int32_t free = std::countr_one(m_assignedBits);
    if (free >= kControlSlotCount)
        return -1;
    m_slots[static_cast<size_t>(free)].assigned = true;
    m_slots[static_cast<size_t>(free)].identity = identity;
    m_assignedBits |= uint64_t{1} << free;
    // Taking a slot does not mark it used; unless MarkSlotUsed follows, the next RetireUnusedSlots
    // takes it away again.
    m_occupiedBits |= uint64_t{1} << free;
    return free;
}

bool SkeletonBinding::IsSlotUsed(int32_t slot) const
{
    // The range is tested before the shift, since shifting by a negative count or by 64 and more
    // is undefined.
    return slot >= 0 && slot < kControlSlotCount && ((m_usedBits >> slot) & 1u) != 0;
}

void SkeletonBinding::BindAnimation(int32_t slot, const Animation* animation,
                                    const DcaKeyPair& keys)
{
    // A negative slot turns into a huge index, so at() throws before the shift below can see it.
    ControlSlot& control = m_slots.at(static_cast<size_t>(slot));
    m_occupiedBits |= uint64_t{1} << slot;
    control.animation = animation;
    control.keys = keys;
    // With every weight at 0 a newly bound animation adds nothing to the pose until the caller
    // writes TrackWeights. The slot's local time is left as it was, so it has to be set
    // separately.
    control.trackWeights.assign(animation != nullptr ? animation->GetTrackCount() : 0, 0);
}

float SkeletonBinding::GetLocalTime(int32_t slot) const
{
    return m_slots.at(static_cast<size_t>(slot)).localTime;
}

const std::vector<uint16_t>& SkeletonBinding::GetTrackToBoneMap(int32_t slot) const
{
    const Animation* animation = m_slots.at(static_cast<size_t>(slot)).animation;
    return animation != nullptr ? animation->trackToBone : kNoTracks;
}

int32_t SkeletonBinding::CountActiveControls() const
{
    int32_t count = 0;
    // Clearing the lowest set bit each round visits the occupied slots in rising order: 0b1010
    // gives slot 1, then slot 3. BindAnimation sets the occupied bit, so no bound slot is missed.
    for (uint64_t bits = m_occupiedBits; bits != 0; bits &= bits - 1)
        count += m_slots[static_cast<size_t>(std::countr_zero(bits))].animation != nullptr ? 1 : 0;
    return count;
}

void SkeletonBinding::RetireUnusedSlots()
{
    // Occupied but unused slots go back to their initial state. With occupied 0b0111 and used
    // 0b0101, slot 1 is reset and occupied becomes 0b0101. The used bits are cleared last because
    // both masks above them still need them; a slot must be marked again before the next call to
    // survive it.
    for (uint64_t bits = m_occupiedBits & ~m_usedBits; bits != 0; bits &= bits - 1)
        m_slots[static_cast<size_t>(std::countr_zero(bits))] = ControlSlot{};
    m_occupiedBits &= m_usedBits;
    m_assignedBits &= m_usedBits;
    m_usedBits = 0;
}

void SkeletonBinding::ChainToModelSpace(std::vector<Math::Matrix43f>& local) const
{
    // Works in place and relies on parents coming first: when bone i is reached, its parent's
    // entry is already in model space. For parents -1, 0, 1 the third bone becomes (local0 *
    // local1) * local2. A bone whose parent index is not lower than its own is treated as a root.
    for (size_t i = 0; i < local.size(); ++i)
    {
        const int32_t parent = m_pose->parents[i];
        if (parent >= 0 && static_cast<size_t>(parent) < i)
            local[i] = Math::Matrix43Multiply(local[static_cast<size_t>(parent)], local[i]);
    }
}

void SkeletonBinding::ComputeReferencePose(std::vector<Math::Matrix43f>& modelSpace) const
{
    modelSpace = m_pose->local;
    ChainToModelSpace(modelSpace);
}

void SkeletonBinding::ComputeSampledPose(std::vector<Math::Matrix43f>& modelSpace) const
{
    struct Sum
    {
        // Starts at zero, not at the identity, because it is a running sum; an identity start
        // would pull each blend towards no rotation.
        Math::Quaternionf rotation{0.0f, 0.0f, 0.0f, 0.0f};
        Math::Vector3f translation;
        float weight = 0.0f;
    };
    const uint32_t bones = GetBoneCount();
    ast::smallvector<Sum, kInlinePoseBones> sums;
    sums.resize(bones);
    for (uint64_t bits = m_occupiedBits; bits != 0; bits &= bits - 1)
    {
        const ControlSlot& slot = m_slots[static_cast<size_t>(std::countr_zero(bits))];
        const Animation* animation = slot.animation;
        // An animation without frames has no last key, and frameCount - 1 would wrap around.
        if (animation == nullptr || animation->frameCount == 0)
            continue;
        // Each track's key at the slot's time: clamped to the first and last key, else the
        // rotations slerped and the translations lerped between the two keys around it. Where
        // the time falls is found once for every track.
        const uint32_t tracks = std::min<uint32_t>(animation->GetTrackCount(),
                                                   static_cast<uint32_t>(slot.trackWeights.size()));
        // Callers can resize the weight vector through TrackWeights, so the smaller of both counts
        // keeps the reads inside it.
        if (tracks == 0)
            continue;
        const uint32_t last = animation->frameCount - 1;
        const float position = slot.localTime * kKeyFrameRate;
        uint32_t frame = 0;
        float t = 0.0f;
        bool between = false;
        // Written as a negated test so that a NaN time also lands on the first key instead of
        // reaching the integer cast below.
        if (!(position > 0.0f))
            frame = 0;
        else if (position >= static_cast<float>(last))
            frame = last;
        else
        {
            // Here the position lies strictly between 0 and the last frame, so frame + 1 exists.
            // Position 2.25 gives frame 2 and t 0.25.
            frame = static_cast<uint32_t>(position);
            t = position - static_cast<float>(frame);
            between = true;
        }
        const size_t stride = animation->GetTrackCount();
        // Keys are stored frame by frame with one key per track, so a step of one stride leads to
        // the same track in the next frame.
        const TrackKey* a = animation->keys.data() + static_cast<size_t>(frame) * stride;
        const TrackKey* b = between ? a + stride : a;
        const uint16_t* trackToBone = animation->trackToBone.data();
        const uint8_t* bytes = slot.trackWeights.data();
        for (uint32_t track = 0; track < tracks; ++track)
        {
            const uint16_t bone = trackToBone[track];
            const uint8_t byte = bytes[track];
            // Skips tracks mapped to a bone this skeleton does not have, and tracks without
            // weight.
            if (bone >= bones || byte == 0)
                continue;
            const float w = static_cast<float>(byte) / 255.0f;
            TrackKey key;
            if (between)
            {
                const TrackKey& ka = a[track];
                const TrackKey& kb = b[track];
                Math::QuaternionSlerp(key.rotation, ka.rotation, kb.rotation, t);
                key.translation = {ka.translation.x + (kb.translation.x - ka.translation.x) * t,
                                   ka.translation.y + (kb.translation.y - ka.translation.y) * t,
                                   ka.translation.z + (kb.translation.z - ka.translation.z) * t};
            }
            else
                key = a[track];
            Sum& sum = sums[bone];
            // Keep the rotations of one bone in one hemisphere so that they add up.
            const float dot = sum.rotation.x * key.rotation.x + sum.rotation.y * key.rotation.y +
                              sum.rotation.z * key.rotation.z + sum.rotation.w * key.rotation.w;
            // A quaternion and its negative are the same rotation, but summed they would cancel.
            // Only the rotation takes the flipped sign; the translation and the weight total use w
            // itself. The first key meets a zero sum, so its dot is 0 and it goes in unflipped.
            const float sign = dot < 0.0f ? -w : w;
            sum.rotation.x += key.rotation.x * sign;
            sum.rotation.y += key.rotation.y * sign;
            sum.rotation.z += key.rotation.z * sign;
            sum.rotation.w += key.rotation.w * sign;
            sum.translation.x += key.translation.x * w;
            sum.translation.y += key.translation.y * w;
            sum.translation.z += key.translation.z * w;
            sum.weight += w;
        }
    }

    // Each bone's local transform (the reference one where no control weights it), chained to
    // its parent's model-space transform in the same pass: parents come first.
    modelSpace.resize(bones);
    const std::vector<int32_t>& parents = m_pose->parents;
    const std::vector<Math::Matrix43f>& reference = m_pose->local;
    for (uint32_t bone = 0; bone < bones; ++bone)
    {
        Sum& sum = sums[bone];
        const float lengthSquared =
            sum.rotation.x * sum.rotation.x + sum.rotation.y * sum.rotation.y +
            sum.rotation.z * sum.rotation.z + sum.rotation.w * sum.rotation.w;
        Math::Matrix43f local;
        // Both negated tests also catch NaN, and they keep the division and the normalisation
        // below from a zero divisor.
        if (!(sum.weight > 0.0f) || !(lengthSquared > 0.0f))
            local = reference[bone];
        else
        {
            Math::QuaternionNormalize(sum.rotation);
            // Dividing by the weight total makes this an average: x of 2 at byte 255 and x of 8 at
            // byte 51 give (2 + 1.6) / 1.2 = 3. A bone driven by a single control therefore takes
            // that control's full pose even at a low weight, with no share of the reference pose.
            const float inverse = 1.0f / sum.weight;
            local = Math::Matrix43FromQuaternion(
                sum.rotation, {sum.translation.x * inverse, sum.translation.y * inverse,
                               sum.translation.z * inverse});
        }
        const int32_t parent = parents[bone];
        modelSpace[bone] =
            parent >= 0 && static_cast<uint32_t>(parent) < bone
                ? Math::Matrix43Multiply(modelSpace[static_cast<size_t>(parent)], local)
                : local;
    }
}

std::vector<int32_t> SkeletonBinding::BuildMemberBoneMap(const RunTimeStruct::Layout& layout) const
{
    std::vector<int32_t> map(layout.GetMemberCount(), -1);
    for (uint32_t bone = 0; bone < GetBoneCount(); ++bone)
    {
        const int32_t member = layout.FindMember(m_pose->memberNames[bone]);
        // The first bone wins when several share a member name, and a member of another type keeps
        // -1 so that no matrix is written over it.
        if (member >= 0 && map[static_cast<size_t>(member)] < 0 &&
            layout.GetMember(static_cast<size_t>(member)).type ==
                RunTimeStruct::GetTypeInfo_Math_Matrix43f())
            map[static_cast<size_t>(member)] = static_cast<int32_t>(bone);
    }
    return map;
}

// ---- SkeletonBindingSet

SkeletonBindingSet::SkeletonBindingSet(ReferencePose pose, const HavokAnimator* animator)
    : SkeletonBindingSet(std::make_shared<const ReferencePose>(std::move(pose)), animator)
{
}

SkeletonBindingSet::SkeletonBindingSet(std::shared_ptr<const ReferencePose> pose,
                                       const HavokAnimator* animator)
    : m_pose(pose != nullptr ? std::move(pose) : std::make_shared<const ReferencePose>()),
      m_animationSet(animator)
{
    // Bindings start in the order of the data; FindBinding sorts them when first needed.
    for (const AnimationGroup& group : m_animationSet.GetGroups())
        m_bindings.emplace_back(group.group, std::make_unique<SkeletonBinding>(m_pose));
}

SkeletonBindingSet::SkeletonBindingSet(const SkeletonBindingSet& other)
    : m_pose(other.m_pose), m_animationSet(other.m_animationSet), m_sorted(other.m_sorted)
{
    // The pose is shared, while each binding is copied with its slots and held pose. The cached
    // last binding is deliberately left at null, since a copied pointer would lead into the other
    // set. The order is copied too, so the sorted flag still holds.
    m_bindings.reserve(other.m_bindings.size());
    for (const auto& [group, binding] : other.m_bindings)
        m_bindings.emplace_back(group, std::make_unique<SkeletonBinding>(*binding));
}

SkeletonBindingSet::~SkeletonBindingSet() = default;

dca::Key SkeletonBindingSet::GetDefaultGroup()
{
    if (m_bindings.empty())
        return dca::Key::INVALID;
    // The lookup is made for its sorting: before it, the front entry is merely the first in the
    // data. A cached answer skips the sort, but the cache is filled only after sorting.
    FindBinding(m_bindings.front().first);  // sorts
    return m_bindings.front().first;
}

void SkeletonBindingSet::RetireUnusedSlots()
{
    for (auto& entry : m_bindings) entry.second->RetireUnusedSlots();
}

SkeletonBinding* SkeletonBindingSet::FindBinding(dca::Key group)
{
    // The cached pointer stays good because the vector holds owning pointers: sorting moves those,
    // not the bindings themselves.
    if (m_lastBinding != nullptr && group == m_lastGroup)
        return m_lastBinding;
    if (!m_sorted)
    {
        // A stable sort keeps groups with equal keys in data order, and lower_bound then finds the
        // first of them.
        std::stable_sort(m_bindings.begin(), m_bindings.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        m_sorted = true;
    }
    auto it = std::lower_bound(m_bindings.begin(), m_bindings.end(), group,
                               [](const auto& entry, dca::Key key) { return entry.first < key; });
    if (it == m_bindings.end() || it->first != group)
        return nullptr;
    m_lastGroup = group;
    m_lastBinding = it->second.get();
    return m_lastBinding;
}

// ---- Parameter blocks

void AddBoneMembers(const ReferencePose& pose, const HavokAnimator* animator,
                    RunTimeStruct::Layout& layout)
{
    const RunTimeStruct::TypeInfo* type = RunTimeStruct::GetTypeInfo_Math_Matrix43f();
    for (Dictionary::Key name : pose.memberNames)
    {
        // Asked before each add, so it also sees members added by this loop, and bones with the
        // same name share one member.
        if (layout.FindMember(name) < 0)
            layout.AddMember(name, type, 1);
    }
    if (animator == nullptr)
        return;
    for (Dictionary::Key name : animator->GetMatrixMembers())
    {
        if (layout.FindMember(name) < 0)
            layout.AddMember(name, type, 1);
    }
}

void FillBoneParameterBlock(const ReferencePose& pose, RunTimeStruct::Buffer& block)
{
    const RunTimeStruct::Layout* layout = block.GetLayout();
    if (layout == nullptr)
        return;
    // A temporary binding on a copy of the pose, made only to reuse its chaining to model space.
    SkeletonBinding binding(std::make_shared<const ReferencePose>(pose));
    std::vector<Math::Matrix43f> world;
    binding.ComputeReferencePose(world);
    const RunTimeStruct::TypeInfo* type = RunTimeStruct::GetTypeInfo_Math_Matrix43f();
    for (uint32_t bone = 0; bone < pose.GetBoneCount(); ++bone)
    {
        Math::Matrix43f m = world[bone];
        for (auto& row : m.m)
        {
            for (float& v : row)
            {
                if (v > -1e-6f && v < 1e-6f)
                    v = 0.0f;
            }
        }
        // A uniform scale of 0.04 has determinant 0.000064 and is replaced, while 0.05 gives
        // 0.000125 and stays. Mirrored matrices are negative and are replaced too. The translation
        // is not part of this test.
        if (Determinant(m) < 1e-4f)
            m.Set33(Math::Matrix33f::Identity());
        void* at = block.GetVoidPtr(RunTimeStruct::Ref(pose.memberNames[bone], 1, type));
        if (at != nullptr)
            std::memcpy(at, &m, sizeof m);
    }
}
}  // namespace Havok
