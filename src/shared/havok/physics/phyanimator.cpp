/*
 * Ties physics bodies to skeleton bones and moves transforms between the two. Binding first stores
 * a bone index and matrix references in each named body node, then builds dependency records that
 * link bodies to the bodies and body-less bones below them. Each animator owns an instance of
 * entities in the world and places them from bone matrices combined with its own transform. The
 * update pass drives keyframed bodies towards those targets, and the pose pass writes simulated
 * bodies back as model-space matrices. Cached mode flags choose what a pass does, so they are
 * refreshed after bodies or their modes change.
 */
#include "shared/havok/physics/phyanimator.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/debug/content.h"
#include "engine/math/transform.h"
#include "engine/math/vector.h"
#include "shared/havok/animation/havokanimator.h"
#include "shared/havok/phyblueprint.h"
#include "shared/havok/phyentity.h"
#include "shared/havok/physics/phyworld.h"
#include "shared/renderanim/meshloadutil.h"
#include "shared/renderanim/rendermodel.h"
#include "shared/renderanim/skeleton.h"

namespace Phy
{
namespace
{
constexpr int kMessageType = dbContent::MT_Error;
constexpr int kAnimationContent = 1;  // animation data
constexpr int kPhysicsContent = 10;   // ragdoll, physics and binding problems
// Limits linear and angular speed alike, each on its own, for animators with no keyframed body and
// no constraints.
constexpr float kMaxFreeSpeed = 10.0f;

// `first` then `second` in the row-vector convention.
Math::Matrix43f Then(const Math::Matrix43f& first, const Math::Matrix43f& second)
{
    // The multiply takes its operands the other way round. Swapping them here would turn
    // bone-to-world products into wrong placements throughout the animator.
    return Math::Matrix43Multiply(second, first);
}

const RunTimeStruct::TypeInfo* MatrixType()
{
    return RunTimeStruct::GetTypeInfo_Math_Matrix43f();
}

RunTimeStruct::Ref BoneRef(Dictionary::Key memberName)
{
    // The count of 1 matters: WriteMatrix refuses a reference that names any other number of
    // matrices.
    return RunTimeStruct::Ref(memberName, 1, MatrixType());
}

// The buffer's one matrix the reference names; null when it has none.
const Math::Matrix43f* ReadMatrix(const RunTimeStruct::Buffer& buffer,
                                  const RunTimeStruct::Ref& ref)
{
    if (ref.IsEmpty() || ref.GetType() != MatrixType())
    {
        return nullptr;
    }
    return static_cast<const Math::Matrix43f*>(buffer.GetVoidPtr(ref));
}

bool WriteMatrix(RunTimeStruct::Buffer& buffer, const RunTimeStruct::Ref& ref,
                 const Math::Matrix43f& value)
{
    // Type and count are checked before the raw copy, so exactly one matrix is written and only
    // over a matrix member.
    if (ref.IsEmpty() || ref.GetType() != MatrixType() || ref.GetCount() != 1)
    {
        return false;
    }
    void* at = buffer.GetVoidPtr(ref);
    if (at == nullptr)
    {
        return false;
    }
    std::memcpy(at, &value, sizeof value);
    return true;
}

void ClearBinding(RigidBodyNode& node)
{
    // Index -1 with empty references is the unbound state. ComputeBodyTarget and the pose write
    // test for it before they touch a bone.
    node.boneRef = RunTimeStruct::Ref();
    node.parentBoneRef = RunTimeStruct::Ref();
    node.boneIndex = -1;
}

std::vector<RigidBodyNode*> BodiesOfBone(const PhyBluePrint& blueprint, int32_t bone)
{
    std::vector<RigidBodyNode*> bodies;
    blueprint.CollectRigidBodiesForBone(bodies, bone);
    return bodies;
}

// Walks the skeleton's bones and hands out the bones and children of the dependency records.
class DependencyBuilder
{
public:
    DependencyBuilder(PhyBluePrint& blueprint, const ra::Skeleton& skeleton)
        : m_blueprint(blueprint), m_skeleton(skeleton), m_visited(skeleton.GetBoneCount(), false)
    {
    }

    void Run()
    {
        // The visited marks let a bone reached on a walk from below be skipped later. In the chain
        // 0-1-2-3 with bodies on 0 and 3, bone 3 becomes a child of 0, bone 2 collects 2 and 1 for
        // 0, and bones 1 and 0 are then skipped.
        for (int32_t bone = static_cast<int32_t>(m_skeleton.GetBoneCount()) - 1; bone >= 0; --bone)
        {
            if (m_visited[static_cast<size_t>(bone)])
            {
                continue;
            }
            m_visited[static_cast<size_t>(bone)] = true;
            if (!BodiesOfBone(m_blueprint, bone).empty())
            {
                HandleBodyBone(bone, true);
            }
            else
            {
                CollectUpwards(bone);
            }
        }
    }

private:
    PhyBluePrint::Dependency* DependencyOf(const RigidBodyNode* node)
    {
        // A record sits in the same slot as its body node, so the node's slot handle finds both.
        return m_blueprint.GetDependencies().FindItem(node->GetSlot());
    }
    int32_t ParentOf(int32_t bone) const
    {
        const ra::Bone* parent = m_skeleton.GetBone(static_cast<uint32_t>(bone)).GetParent();
        return parent != nullptr ? parent->GetIndex() : -1;
    }

    // The bodies of the bone take it as theirs and become children of the nearest bodies
    // above; at bone 0 (when asked) they are also the blueprint's root bodies.
    void HandleBodyBone(int32_t bone, bool rootRule)
    {
        const std::vector<RigidBodyNode*> bodies = BodiesOfBone(m_blueprint, bone);
        for (RigidBodyNode* body : bodies)
        {
            if (PhyBluePrint::Dependency* dependency = DependencyOf(body))
            {
                dependency->bone = bone;
            }
        }
        // The climb passes over body-less bones and ends at the first bone that has bodies, so a
        // body is linked to its nearest level above and not to higher ones.
        for (int32_t up = ParentOf(bone); up >= 0; up = ParentOf(up))
        {
            const std::vector<RigidBodyNode*> above = BodiesOfBone(m_blueprint, up);
            if (above.empty())
            {
                continue;
            }
            for (RigidBodyNode* parentBody : above)
            {
                PhyBluePrint::Dependency* dependency = DependencyOf(parentBody);
                if (dependency == nullptr)
                {
                    continue;
                }
                // Bones may carry several bodies: two on the lower bone and two on the upper one
                // give each upper record both lower slots.
                for (RigidBodyNode* body : bodies)
                {
                    const SlotHandle slot = body->GetSlot();
                    // A handle is the same only when index and counter both match. The check keeps
                    // a child from being listed twice in one record.
                    const bool listed =
                        std::any_of(dependency->slots.begin(), dependency->slots.end(),
                                    [&slot](const SlotHandle& s)
                                    { return s.index == slot.index && s.counter == slot.counter; });
                    if (!listed)
                    {
                        dependency->slots.push_back(slot);
                    }
                }
            }
            break;
        }
        // Only bone 0 supplies root bodies, and only when the caller asks for it.
        if (rootRule && bone == 0)
        {
            m_blueprint.CollectRigidBodiesForBone(m_blueprint.GetRootBoneRigidBodies(), 0);
        }
    }

    // A body-less bone: it and the body-less bones above it join the first body found above,
    // or the record that already holds a visited bone; none when the walk passes the root.
    void CollectUpwards(int32_t bone)
    {
        std::vector<int32_t> collected{bone};
        for (int32_t up = ParentOf(bone); up >= 0; up = ParentOf(up))
        {
            if (m_visited[static_cast<size_t>(up)])
            {
                // The bone above was already walked, so its owner is found through the records.
                // With a body on 0, bone 1 under it, and 2 and 3 under 1, bone 3 first gives 0 the
                // list 3, 1; bone 2 then meets visited bone 1 and the list becomes 3, 1, 2.
                JoinOwnerOf(up, collected);
                return;
            }
            m_visited[static_cast<size_t>(up)] = true;
            const std::vector<RigidBodyNode*> bodies = BodiesOfBone(m_blueprint, up);
            if (!bodies.empty())
            {
                for (RigidBodyNode* body : bodies)
                {
                    if (PhyBluePrint::Dependency* dependency = DependencyOf(body))
                    {
                        // The whole run of bones goes to every body on this bone, lowest bone
                        // first.
                        dependency->bones.insert(dependency->bones.end(), collected.begin(),
                                                 collected.end());
                    }
                }
                // The bone is now marked visited and Run will skip it, so its own bodies must be
                // linked to those above here.
                HandleBodyBone(up, false);
                return;
            }
            collected.push_back(up);
        }
    }

    void JoinOwnerOf(int32_t bone, const std::vector<int32_t>& collected)
    {
        SlotContainer<PhyBluePrint::Dependency>& records = m_blueprint.GetDependencies();
        const int32_t* counter = records.GetCounter();
        for (size_t slot = 0; slot < records.GetSlotCount(); ++slot)
        {
            PhyBluePrint::Dependency* record =
                records.FindItem({static_cast<int32_t>(slot), counter});
            if (record == nullptr)
            {
                continue;
            }
            // A record owns a bone either as its body's bone or as one of the bones collected for
            // it. If no record owns it, the collected bones are left out.
            const bool owns =
                record->bone == bone ||
                std::find(record->bones.begin(), record->bones.end(), bone) != record->bones.end();
            if (owns)
            {
                record->bones.insert(record->bones.end(), collected.begin(), collected.end());
                return;
            }
        }
    }

    PhyBluePrint& m_blueprint;
    const ra::Skeleton& m_skeleton;
    std::vector<bool> m_visited;
};
}  // namespace

// Works in two stages: the loop fills the nodes and gathers bone entries on the side, and only a
// complete success passes those entries to the model's animator and builds the records.
bool BindRenderModelToPhysics(PhyBluePrint& blueprint, const ra::RenderModel& model)
{
    const ra::Skeleton* skeleton = model.GetSkeleton();
    const Dictionary::Key rootKey = Dictionary::Instance().GetKey("bone:root");
    // The bound bones join the model's animation data only once the whole binding holds.
    std::vector<Havok::BoneEntry> boundBones;
    bool bound = true;
    for (const auto& entry : blueprint.GetRigidBodies().GetEntries())
    {
        RigidBodyNode& node = *entry.second;
        // Old bindings go first, so a node bound to another model earlier keeps nothing from it.
        ClearBinding(node);
        // A nameless body is allowed: it stays unbound and does not fail the binding.
        if (node.GetName()[0] == '\0')
        {
            continue;
        }
        // Tested inside the loop, so a model without a skeleton fails only when some body has a
        // name to bind.
        if (skeleton == nullptr)
        {
            dbContent::LogMessage(kMessageType, kPhysicsContent, model.GetName(),
                                  "ERROR --- RM binding to physics: rendermodel [%s] has no "
                                  "skeleton.",
                                  model.GetName());
            bound = false;
            break;
        }
        const int32_t index =
            skeleton->FindBoneIndex(Dictionary::Instance().GetKey(node.GetName()));
        if (index < 0)
        {
            dbContent::LogMessage(kMessageType, kPhysicsContent, model.GetName(),
                                  "Bone missing for Rigid Body <%s>", node.GetName());
            bound = false;
            break;
        }
        const ra::Bone& bone = skeleton->GetBone(static_cast<uint32_t>(index));
        node.boneIndex = index;
        node.boneRef = BoneRef(bone.GetMatrixMemberName());
        const ra::Bone* parent = bone.GetParent();
        Havok::BoneEntry boundBone;
        boundBone.name = bone.GetName();
        boundBone.boneKey = bone.GetMatrixMemberName();
        boundBone.index = index;
        boundBone.parent = parent != nullptr ? parent->GetIndex() : -1;
        boundBone.referenceModel = bone.GetWorldTransform();
        boundBones.push_back(boundBone);
        // A parent that is the root bone leaves the parent reference empty, and ComputeBodyTarget
        // then doesn't look for it in the pose.
        if (parent != nullptr && parent->GetMatrixMemberName() != rootKey)
        {
            node.parentBoneRef = BoneRef(parent->GetMatrixMemberName());
        }
    }
    if (!bound)
    {
        // A failed binding leaves the blueprint unbound, not bound in part.
        for (const auto& entry : blueprint.GetRigidBodies().GetEntries())
        {
            ClearBinding(*entry.second);
        }
        return false;
    }
    const Inv::RefBase& animatorRef = model.GetPhysicsAnimatorRef();
    if (animatorRef.IsValid() && !animatorRef.IsDefault())
    {
        // The model may hold another kind of animator resource; the cast then gives null and the
        // bound bones are not passed on.
        if (auto* animator = dynamic_cast<Havok::HavokAnimator*>(animatorRef.GetResourceData()))
        {
            for (const Havok::BoneEntry& boundBone : boundBones)
            {
                animator->AddBoundBone(boundBone);
            }
        }
    }
    const ra::CustomAttributeList& values = model.GetAttributes().GetCustomAttributes();
    const auto orphanFlags =
        ra::FindCustomAttribute(values, Dictionary::Instance().GetKey("phy_orphan_flags"));
    // An attribute of any other type is ignored and the blueprint keeps its orphan flags.
    if (orphanFlags != values.end() && orphanFlags->type == ra::CustomAttribute::kTypeInt)
    {
        blueprint.SetOrphanFlags(orphanFlags->GetInt());
    }
    // Must follow the loop above, since the records are built from the bone indices it stored.
    BuildBodyDependencies(blueprint, model);
    return true;
}

void BuildBodyDependencies(PhyBluePrint& blueprint, const ra::RenderModel& model)
{
    // The records are made anew, so binding the pair again gives the same records.
    blueprint.GetDependencies().SetUpDense(blueprint.GetSlotCounter(), PhyBluePrint::Dependency());
    // Emptied before the skeleton check, so a model without one ends with fresh records and no
    // root bodies.
    blueprint.GetRootBoneRigidBodies().clear();
    const ra::Skeleton* skeleton = model.GetSkeleton();
    if (skeleton == nullptr)
    {
        return;
    }
    DependencyBuilder(blueprint, *skeleton).Run();
}

std::shared_ptr<const PhyAnimatorBoneList> MakePhyAnimatorBoneList(const ra::Skeleton& skeleton)
{
    auto bones = std::make_shared<PhyAnimatorBoneList>();
    bones->reserve(skeleton.GetBoneCount());
    for (uint32_t i = 0; i < skeleton.GetBoneCount(); ++i)
    {
        // Position in the list equals bone index, which is why a node's boneIndex can be used to
        // look up its rest matrix directly.
        bones->push_back(skeleton.GetBone(i).GetWorldTransform());
    }
    return bones;
}

// Construction and destruction

PhyAnimator::PhyAnimator(World& world, const Inv::RefBase& blueprint,
                         std::shared_ptr<const PhyAnimatorBoneList> bones,
                         const PhyAnimatorDataSettings& settings, const Math::Matrix43f& transform)
    : m_world(world), m_blueprint(blueprint), m_settings(settings), m_bones(std::move(bones))
{
    // The instance must exist before any bodies are made, because CreateAnimatorBodies reads it at
    // once.
    m_data = MakeData();
    const PhyBluePrint* data = GetBluePrint();
    if (data != nullptr && data->GetDefaultRig().IsValid())
    {
        // No pose is given, so the new bodies start at the rest pose under the transform.
        CreateAnimatorBodies(data->GetDefaultRig(), transform, nullptr);
    }
}

PhyAnimator::PhyAnimator(const PhyAnimator& source, World& world,
                         std::shared_ptr<const PhyAnimatorBoneList> bones,
                         const PhyAnimatorDataSettings& settings)
    : m_world(world),
      m_blueprint(source.m_blueprint),
      m_settings(settings),
      m_transform(source.m_transform),
      m_bones(std::move(bones))
{
    // Copied before the test below, which reads this animator's own option, not the source's.
    m_options[0] = source.m_options[0];
    m_options[1] = source.m_options[1];
    m_data = MakeData();
    if (GetCopyBodiesOption())
    {
        m_world.InstantiateFromInstance(*source.m_data, m_transform, *m_data);
        // The mode flags start at zero; without this the passes would treat the copied bodies as
        // absent.
        RefreshAnimatorFlags();
    }
}

PhyAnimator::~PhyAnimator()
{
    // Runs while the instance is still alive, as members are destroyed only after this body. The
    // world is held by reference and must outlive the animator.
    m_world.RemoveAllInstanceBodies(*m_data);
}

PhyBluePrint* PhyAnimator::GetBluePrint() const
{
    // The instance's blueprint is preferred; the resource itself is read only while no instance
    // exists. The result can be null, and callers check for it.
    return m_data != nullptr ? m_data->GetBlueprintData()
                             : dynamic_cast<PhyBluePrint*>(m_blueprint.GetResourceData());
}

std::unique_ptr<AnimatorData> PhyAnimator::MakeData() const
{
    return std::make_unique<AnimatorData>(m_blueprint, m_settings.userValue, m_settings.callback);
}

// Bodies

bool PhyAnimator::CreateAnimatorBodies(Dictionary::Key rig, const Math::Matrix43f& transform,
                                       const RunTimeStruct::Buffer* pose)
{
    if (!rig.IsValid())
    {
        return false;
    }
    // Set before anything is placed, since ComputeBodyTarget combines bone matrices with this
    // member.
    m_transform = transform;
    if (m_data->GetEntityCount() > 0 || !m_data->GetConstraints().empty())
    {
        // Bodies of this rig carry over; whatever else the old instance held goes.
        std::unique_ptr<AnimatorData> fresh = MakeData();
        // The order matters: the rig's bodies move to the fresh instance first, then the old one
        // is emptied. The other way round would destroy the bodies meant to carry over.
        m_world.TransferRig(rig, m_blueprint, *m_data, *fresh);
        m_world.RemoveAllInstanceBodies(*m_data);
        m_data = std::move(fresh);
        RefreshAnimatorFlags();
    }
    // A copy, not a reference, because the next call adds to the same list. It tells new bodies
    // from those carried over, which keep their transforms.
    const std::vector<Entity*> before = m_data->GetEntities().GetItems();
    const World::EntityCounts counts = m_world.InstantiateRig(rig, m_blueprint, transform, *m_data);
    for (Entity* body : m_data->GetEntities().GetItems())
    {
        if (std::find(before.begin(), before.end(), body) != before.end())
        {
            continue;
        }
        Math::Matrix43f target;
        // A body without a usable bone stays where the world instantiated it.
        if (ComputeBodyTarget(*body, pose, target))
        {
            body->SetTransform(target);
        }
        if (body->GetMotionMode() == kMotionDynamic)
        {
            // Marks the new dynamic body for one more placement by KeyframeBody. Until then
            // PlaceDynamicChildren leaves it alone.
            body->SetFlags(body->GetFlags() | kEntityPlaceAgain);
            m_placed = 1;
        }
    }
    RefreshAnimatorFlags();
    if (counts.first < counts.second)
    {
        // Stays raised until ReplaceBodiesOutOfWorld runs, the one place that clears it.
        m_pending = 1;
    }
    return true;
}

void PhyAnimator::RemoveAnimatorBodies(Dictionary::Key rig)
{
    m_world.RemoveRig(rig, m_blueprint, *m_data);
    RefreshAnimatorFlags();
}

bool PhyAnimator::ComputeBodyTarget(const Entity& body, const RunTimeStruct::Buffer* pose,
                                    Math::Matrix43f& out) const
{
    const RigidBodyNode* node = body.GetOwner();
    // Covers bodies without a node, unbound nodes and a bone list shorter than the index; callers
    // then leave the body's transform as it is.
    if (m_bones == nullptr || node == nullptr || node->boneIndex < 0 ||
        static_cast<size_t>(node->boneIndex) >= m_bones->size())
    {
        return false;
    }
    if (pose == nullptr)
    {
        // With a rest matrix moved by (0, 1, 0) and an animator at (5, 0, 0), both unrotated, the
        // body lands at (5, 1, 0).
        out = Then((*m_bones)[static_cast<size_t>(node->boneIndex)], m_transform);
        return true;
    }
    const Math::Matrix43f* boneMatrix = ReadMatrix(*pose, node->boneRef);
    if (boneMatrix == nullptr)
    {
        return false;
    }
    // A pose holds model-space bone matrices (as the rest block and WritePhysicsPose write them),
    // so the bone's own matrix places the body; composing the parent's on top of it counted the
    // parent twice. A pose without the parent bone is still reported as a content fault.
    if (!node->parentBoneRef.IsEmpty())
    {
        // The parent lookup only decides whether a message is logged; the target below is the same
        // either way.
        if (ReadMatrix(*pose, node->parentBoneRef) == nullptr)
        {
            const PhyBluePrint* blueprint = GetBluePrint();
            dbContent::LogMessage(kMessageType, kAnimationContent,
                                  blueprint != nullptr ? blueprint->GetName() : nullptr,
                                  "Attempted to get parent bone <%s> from pose but couldn't!",
                                  Dictionary::Instance().GetString(node->boneRef.GetName()));
        }
    }
    out = Then(*boneMatrix, m_transform);
    return true;
}

Entity* PhyAnimator::FindAnimatorRootBody() const
{
    const PhyBluePrint* blueprint = GetBluePrint();
    if (blueprint != nullptr)
    {
        // Blueprint order decides, not the order in which the bodies were made. Nodes without a
        // body in this instance are passed over.
        for (const auto& entry : blueprint->GetRigidBodies().GetEntries())
        {
            if (Entity* body = m_data->FindEntityForNode(entry.second.get()))
            {
                return body;
            }
        }
    }
    const std::vector<Entity*>& bodies = GetBodies();
    if (!GetCopyBodiesOption() && !bodies.empty())
    {
        return bodies.front();
    }
    return nullptr;
}

// Passes

void PhyAnimator::UpdatePhyAnimator(float time)
{
    // One keyframed body is enough to send all bodies through KeyframeBody, which itself skips
    // those with nothing to do. The speed limit below is then not applied.
    if ((m_modeFlags & kHasKeyframed) != 0)
    {
        for (Entity* body : GetBodies())
        {
            KeyframeBody(*body, time);
        }
    }
    else if ((m_modeFlags & kHasDynamic) != 0 && m_data->GetConstraints().empty())
    {
        for (Entity* body : GetBodies())
        {
            Math::Vector3f velocity;
            body->GetAngularVelocity(velocity);
            float length = Math::Length(velocity);
            if (length > kMaxFreeSpeed)
            {
                // Scaling keeps the direction: at length 25 the factor is 10 / 25 = 0.4, which
                // brings it to 10. The length is above 10 here, so the division cannot be by zero.
                body->SetAngularVelocity(velocity * (kMaxFreeSpeed / length));
            }
            body->GetLinearVelocity(velocity);
            length = Math::Length(velocity);
            if (length > kMaxFreeSpeed)
            {
                body->SetLinearVelocity(velocity * (kMaxFreeSpeed / length));
            }
        }
    }
    m_placed = 0;
}

void PhyAnimator::KeyframeBody(Entity& body, float time)
{
    const int32_t mode = body.GetMotionMode();
    // Lets a dynamic body through once after creation; a fixed body is not moved even when
    // flagged.
    const bool placeAgain = body.HasFlag(kEntityPlaceAgain) && mode != kMotionFixed;
    if (mode != kMotionKeyframed && !placeAgain)
    {
        return;
    }
    // Cleared before the target is computed, so the request is used up even if no target is found.
    body.SetFlags(body.GetFlags() & ~kEntityPlaceAgain);
    Math::Matrix43f target;
    if (!ComputeBodyTarget(body, nullptr, target))
    {
        return;
    }
    if (IsEnabled())
    {
        // The target time counts from the last physics step, not from now: world time 1.02, step
        // time 1.00 and a pass of 0.03 give 0.05. A step time ahead of the world time counts as
        // zero.
        const float sinceStep = std::max(0.0f, m_world.GetWorldTime() - m_world.GetStepTime());
        body.SetKeyframeTarget(target, sinceStep + time);
    }
    else
    {
        body.SetTransform(target);
        // Setting the transform alone would leave the old velocity, and the body would drift off
        // its target.
        body.Stop();
        PlaceDynamicChildren(body, target);
    }
}

void PhyAnimator::PlaceDynamicChildren(const Entity& body, const Math::Matrix43f& transform)
{
    PhyBluePrint* blueprint = GetBluePrint();
    const RigidBodyNode* node = body.GetOwner();
    if (blueprint == nullptr || node == nullptr)
    {
        return;
    }
    const PhyBluePrint::Dependency* dependency =
        blueprint->GetDependencies().FindItem(node->GetSlot());
    if (dependency == nullptr)
    {
        return;
    }
    for (const SlotHandle& slot : dependency->slots)
    {
        Entity* child = nullptr;
        // The records belong to the blueprint, so a listed child may have no body in this
        // instance. The test against the body itself prevents endless recursion.
        if (!m_data->GetEntities().Find(slot, child) || child == nullptr || child == &body)
        {
            continue;
        }
        // Keyframed children get their own targets, and flagged ones are still waiting for their
        // own placement.
        if (child->GetMotionMode() != kMotionDynamic || child->HasFlag(kEntityPlaceAgain))
        {
            continue;
        }
        child->SetTransform(transform);
        child->Stop();
        // Records list only the nearest bodies below, so deeper ones are reached by recursion. It
        // ends because every link leads further down the skeleton.
        PlaceDynamicChildren(*child, transform);
    }
}

int32_t PhyAnimator::WritePhysicsPose(RunTimeStruct::Buffer& pose)
{
    // Keyframed bodies follow the animation, so with nothing but those there is nothing to write
    // back.
    if (!IsEnabled() || (m_modeFlags & (kHasFixed | kHasDynamic)) == 0)
    {
        return 0;
    }
    const std::vector<Entity*>& bodies = GetBodies();
    if ((m_modeFlags & kHasKeyframed) == 0 && !bodies.empty())
    {
        if (const Entity* root = FindAnimatorRootBody())
        {
            // With no keyframed body, physics leads: the animator's transform is taken from the
            // root body, and the matrices below are relative to it.
            root->GetTransform(m_transform);
        }
        if (bodies.size() == 1)
        {
            const RigidBodyNode* node = bodies.front()->GetOwner();
            if (node != nullptr)
            {
                const int32_t bone = node->boneIndex;
                if (m_bones != nullptr && bone >= 0 && static_cast<size_t>(bone) < m_bones->size())
                {
                    // A lone body's movement is already in the animator's transform, so its bone
                    // gets the rest matrix and not the body's own.
                    WriteMatrix(pose, node->boneRef, (*m_bones)[static_cast<size_t>(bone)]);
                }
                else if (bone == -1 && node->boneRef.GetType() != nullptr)
                {
                    WriteMatrix(pose, node->boneRef, Math::Matrix43f::Identity());
                }
            }
            return 1;
        }
    }
    Math::Matrix43f toModel = m_transform;
    // Inverted only after the transform may have been replaced above; an earlier inverse would
    // relate the bodies to the old place.
    toModel.Invert();
    int32_t answer = 1;
    for (const Entity* body : bodies)
    {
        const RigidBodyNode* node = body->GetOwner();
        // Keyframed bodies are skipped so the animation's own matrices stay. The read tests that
        // the pose has this bone before the write.
        if (node == nullptr || body->GetMotionMode() == kMotionKeyframed || node->boneIndex < 0 ||
            ReadMatrix(pose, node->boneRef) == nullptr)
        {
            continue;
        }
        Math::Matrix43f world;
        body->GetTransform(world);
        // World to model space: a body at (5, 1, 0) under an animator at (5, 0, 0), both
        // unrotated, writes (0, 1, 0).
        WriteMatrix(pose, node->boneRef, Then(world, toModel));
        if (body->GetMotionMode() == kMotionDynamic)
        {
            answer = 2;
        }
    }
    return answer;
}

void PhyAnimator::ReplaceBodiesOutOfWorld()
{
    // Found afresh on each call. It stays raised if any body was out at the time, even one moved
    // back here, so a later call has to confirm the return.
    m_pending = 0;
    for (Entity* body : GetBodies())
    {
        if (body->IsInWorld())
        {
            continue;
        }
        m_pending = 1;
        Math::Matrix43f target;
        if (ComputeBodyTarget(*body, nullptr, target))
        {
            body->SetTransform(target);
            body->Stop();
        }
    }
}

// Settings

void PhyAnimator::SetPhyAnimatorEnabled(bool on)
{
    // Asking for the current state again must not re-place or stop any body.
    if (on == IsEnabled())
    {
        return;
    }
    for (Entity* body : GetBodies())
    {
        if (on)
        {
            // Still counted as disabled: keyframed bodies are put at their targets, stopped.
            KeyframeBody(*body, 0.0f);
            body->SetFlags(body->GetFlags() & ~kEntityHeldByDisabledAnimator);
        }
        else
        {
            if (body->GetMotionMode() == kMotionKeyframed)
            {
                // A keyframed body may still carry the velocity towards its last target; stopping
                // it keeps it where it is while disabled.
                body->Stop();
            }
            body->SetFlags(body->GetFlags() | kEntityHeldByDisabledAnimator);
        }
    }
    // Changed last, because KeyframeBody above reads it to choose immediate placement over a timed
    // target.
    m_enabled = on ? 1 : 0;
}

void PhyAnimator::SetAnimatorMotionMode(Dictionary::Key body, int32_t mode)
{
    for (Entity* entity : GetBodies())
    {
        if (!body.IsValid())
        {
            m_world.SetMotionMode(entity, mode);
            continue;
        }
        const RigidBodyNode* node = entity->GetOwner();
        if (node != nullptr && node->GetNameKey() == body)
        {
            m_world.SetMotionMode(entity, mode);
            // Only the first body with the key changes, whereas an invalid key goes through the
            // whole list.
            break;
        }
    }
    // The passes read cached flags, so a mode change would go unnoticed without this.
    RefreshAnimatorFlags();
}

void PhyAnimator::RefreshAnimatorFlags()
{
    // Mode flags are rebuilt from zero, but the pending flag is only ever raised here, so a
    // refresh cannot lose an earlier request.
    m_modeFlags = 0;
    for (const Entity* body : GetBodies())
    {
        switch (body->GetMotionMode())
        {
            case kMotionFixed:
                m_modeFlags |= kHasFixed;
                break;
            case kMotionKeyframed:
                m_modeFlags |= kHasKeyframed;
                break;
            case kMotionDynamic:
                m_modeFlags |= kHasDynamic;
                break;
            default:
                break;
        }
        if (!body->IsInWorld())
        {
            m_pending = 1;
        }
    }
}
}  // namespace Phy
