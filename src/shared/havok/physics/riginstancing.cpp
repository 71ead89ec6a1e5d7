// The physics world's rig instancing: turning a blueprint's rig into entities and constraints
// of one instance, taking them out again, moving them between instances.

#include <algorithm>

#include "engine/util/resource/refbase.h"
#include "shared/havok/phyblueprint.h"
#include "shared/havok/phyentity.h"
#include "shared/havok/physics/animatordata.h"
#include "shared/havok/physics/phyworld.h"

namespace Phy
{
namespace
{
// The rig of a valid blueprint reference; null when there is none.
const RigNode* FindRigOf(Dictionary::Key rig, const Inv::RefBase& blueprint)
{
    // A blueprint that is valid but holds another kind of resource also ends in null, because the
    // cast below fails. Callers treat null as nothing to do and leave the instance unchanged.
    if (!blueprint.IsValid() || !rig.IsValid())
    {
        return nullptr;
    }
    const auto* data = dynamic_cast<const PhyBluePrint*>(blueprint.GetResourceData());
    return data != nullptr ? data->FindRig(rig) : nullptr;
}

// Takes the constraint at the position out of the list, the last one moving into its place.
Constraint* TakeConstraintAt(std::vector<Constraint*>& list, size_t at)
{
    // The position must be below the list's size. Taking the last element just shortens the list.
    // The order of the list is not kept, so positions found earlier may be stale after a call.
    Constraint* taken = list[at];
    list[at] = list.back();
    list.pop_back();
    return taken;
}

// Takes the node's entity out of the instance (its instance field cleared); null for none.
Entity* TakeEntity(AnimatorData& instance, const RigidBodyNode& node)
{
    // The entity is only detached here, not destroyed. The caller must put it into an instance or
    // queue it in m_scratchEntities, or nobody holds it any more.
    Entity* entity = nullptr;
    if (!instance.GetEntities().Remove(node.GetSlot(), entity))
    {
        return nullptr;
    }
    if (entity != nullptr)
    {
        entity->SetInstance(nullptr);
    }
    return entity;
}
}  // namespace

// Makes the entities queued in m_bodiesToCreate and enters them in the instance, all of them or
// none. Returns the entity count before and after, so equal numbers mean nothing was added: an
// instance with 3 entities gives {3, 5} when 2 are made and {3, 3} when one insert is refused.
// Both member lists are left empty for the next call.
World::EntityCounts World::CreateAndRegisterEntities(const Math::Matrix43f& transform,
                                                     AnimatorData& instance)
{
    const size_t before = instance.GetEntityCount();
    CreateEntities(m_bodiesToCreate, transform, true, m_scratchEntities);
    if (!m_scratchEntities.empty())
    {
        size_t inserted = 0;
        // Entity i is paired with queued body i by position alone, so a result of a different
        // length can't be matched to nodes. Then inserted stays 0 and the whole batch is destroyed
        // below.
        if (m_scratchEntities.size() == m_bodiesToCreate.size())
        {
            for (; inserted < m_scratchEntities.size(); ++inserted)
            {
                Entity* entity = m_scratchEntities[inserted];
                const RigidBodyNode* node = m_bodiesToCreate[inserted].node;
                if (entity == nullptr || node == nullptr ||
                    !instance.GetEntities().Insert(entity, node->GetSlot()))
                {
                    break;
                }
                // Set only after the insert succeeded, so the rollback has to undo just the first
                // `inserted` entries.
                entity->SetInstance(&instance);
            }
            if (inserted < m_scratchEntities.size())
            {
                // All or none: take back what went in.
                for (size_t i = 0; i < inserted; ++i)
                {
                    TakeEntity(instance, *m_bodiesToCreate[i].node);
                }
                inserted = 0;
            }
        }
        // Reached with 0 by a length mismatch or a rollback. By now no entity of the batch is
        // listed in the instance, so destroying them leaves no dangling pointer there.
        if (inserted == 0)
        {
            DestroyEntities(m_scratchEntities);
        }
    }
    m_scratchEntities.clear();
    m_bodiesToCreate.clear();
    return {before, instance.GetEntityCount()};
}

// Makes the constraints queued in m_constraintsToCreate and lists them in the instance. One
// refusal undoes the whole batch, while constraints the instance had before stay. The entities the
// queue points to must already exist, so this runs after CreateAndRegisterEntities.
void World::CreateAndRegisterConstraints(AnimatorData& instance)
{
    CreateConstraints(m_constraintsToCreate, m_scratchConstraints);
    if (!m_scratchConstraints.empty())
    {
        bool failed = m_scratchConstraints.size() != m_constraintsToCreate.size();
        size_t added = 0;
        for (; !failed && added < m_scratchConstraints.size(); ++added)
        {
            if (!instance.AddConstraintOnce(m_scratchConstraints[added]))
            {
                failed = true;
                break;
            }
        }
        if (failed)
        {
            std::vector<Constraint*>& list = instance.GetConstraints();
            // The break skips the increment, so `added` counts only the accepted ones: if the
            // third of three is refused, added is 2 and entries 0 and 1 are taken out again. The
            // refused one was not listed by this call, but is destroyed with the rest.
            for (size_t i = 0; i < added; ++i)
            {
                list.erase(std::remove(list.begin(), list.end(), m_scratchConstraints[i]),
                           list.end());
            }
            DestroyConstraints(m_scratchConstraints);
        }
    }
    m_scratchConstraints.clear();
    m_constraintsToCreate.clear();
}

// Moves each constraint that has lost an entity from the instance's list to m_scratchConstraints;
// empty entries are dropped. Nothing is destroyed yet, so the caller must follow with
// DestroyMarked or destroy the scratch list itself.
void World::MarkBrokenConstraints(AnimatorData& instance)
{
    std::vector<Constraint*>& list = instance.GetConstraints();
    for (size_t i = 0; i < list.size();)
    {
        const Constraint* constraint = list[i];
        // Only pointers are compared: an entity that went may no longer exist.
        if (constraint != nullptr && instance.HoldsEntity(constraint->GetFirstEntity()) &&
            instance.HoldsEntity(constraint->GetSecondEntity()))
        {
            ++i;
            continue;
        }
        // The index is not advanced, because the last constraint now sits at this position and
        // still needs checking. With {A, B, C} and B broken, C moves to position 1 and is looked
        // at next.
        Constraint* taken = TakeConstraintAt(list, i);
        if (taken != nullptr)
        {
            m_scratchConstraints.push_back(taken);
        }
    }
}

// Constraints go before entities, since a constraint still refers to the two entities it joins.
// Clearing both lists keeps the next operation from destroying the same pointers again.
void World::DestroyMarked()
{
    DestroyConstraints(m_scratchConstraints);
    DestroyEntities(m_scratchEntities);
    m_scratchConstraints.clear();
    m_scratchEntities.clear();
}

// Adds only what the instance lacks, so a repeated call makes no second copy of a body or joint it
// can already find. For a rig of 3 bodies with 1 already present as the only entity, the result is
// {1, 3}.
World::EntityCounts World::InstantiateRig(Dictionary::Key rig, const Inv::RefBase& blueprint,
                                          const Math::Matrix43f& transform, AnimatorData& instance)
{
    const size_t n = instance.GetEntityCount();
    const RigNode* node = FindRigOf(rig, blueprint);
    if (node == nullptr)
    {
        return {n, n};
    }
    for (const RigNode::ResolvedBody& body : node->resolvedBodies)
    {
        Entity* existing = instance.FindEntityForNode(body.node);
        if (existing != nullptr)
        {
            // A body already present keeps its place and its collision group; only its motion mode
            // is brought in line with the rig.
            if (existing->GetMotionMode() != body.motionMode)
            {
                SetMotionMode(existing, body.motionMode);
            }
            continue;
        }
        m_bodiesToCreate.push_back({body.node, body.collisionGroup, body.motionMode});
    }
    const EntityCounts counts = CreateAndRegisterEntities(transform, instance);
    if (instance.GetEntityCount() == 0)
    {
        return counts;
    }
    // Joints are looked up even if no body was added, so a joint missing between two existing
    // bodies is made as well. A joint with only one of its bodies present is passed over.
    for (const RigNode::ResolvedConstraint& joint : node->resolvedConstraints)
    {
        Entity* a = instance.FindEntityForNode(joint.firstBody);
        Entity* b = instance.FindEntityForNode(joint.secondBody);
        if (a == nullptr || b == nullptr)
        {
            continue;
        }
        const size_t at = instance.FindConstraintBetween(joint.constraint, a, b);
        // A position at or past the end of the list means not found. An empty entry counts as not
        // found too, and the joint is then queued.
        if (at < instance.GetConstraints().size() && instance.GetConstraints()[at] != nullptr)
        {
            continue;
        }
        m_constraintsToCreate.push_back({joint.constraint, a, b});
    }
    CreateAndRegisterConstraints(instance);
    return counts;
}

// Bodies are taken out first, which is what makes their constraints count as broken. Everything is
// only collected on the way and destroyed at the end, so the entities still exist while
// constraints are being sorted out.
void World::RemoveRig(Dictionary::Key rig, const Inv::RefBase& blueprint, AnimatorData& instance)
{
    const RigNode* node = FindRigOf(rig, blueprint);
    if (node == nullptr)
    {
        return;
    }
    for (const RigNode::ResolvedBody& body : node->resolvedBodies)
    {
        if (body.node == nullptr)
        {
            continue;
        }
        if (Entity* entity = TakeEntity(instance, *body.node))
        {
            m_scratchEntities.push_back(entity);
        }
    }
    std::vector<Constraint*>& list = instance.GetConstraints();
    // With no entity left no constraint can be intact, so the whole list is taken without checking
    // each one.
    if (instance.GetEntityCount() == 0)
    {
        for (Constraint* constraint : list)
        {
            if (constraint != nullptr)
            {
                m_scratchConstraints.push_back(constraint);
            }
        }
        list.clear();
    }
    else
    {
        MarkBrokenConstraints(instance);
    }
    for (const RigNode::ResolvedConstraint& joint : node->resolvedConstraints)
    {
        const size_t at = instance.FindConstraintBetween(
            joint.constraint, instance.FindEntityForNode(joint.firstBody),
            instance.FindEntityForNode(joint.secondBody));
        if (at < list.size())
        {
            if (Constraint* taken = TakeConstraintAt(list, at))
            {
                m_scratchConstraints.push_back(taken);
            }
        }
    }
    DestroyMarked();
}

// Hands the same entity and constraint objects from source to target; nothing is created. Bodies
// move first, then the joints between them, and what can't be moved is destroyed at the end.
void World::TransferRig(Dictionary::Key rig, const Inv::RefBase& blueprint, AnimatorData& source,
                        AnimatorData& target)
{
    const RigNode* node = FindRigOf(rig, blueprint);
    if (node == nullptr || &source == &target)
    {
        return;
    }
    for (const RigNode::ResolvedBody& body : node->resolvedBodies)
    {
        if (body.node == nullptr)
        {
            continue;
        }
        Entity* entity = TakeEntity(source, *body.node);
        if (entity == nullptr)
        {
            continue;
        }
        // The moved body takes the collision group and motion mode the rig describes, whatever it
        // had in the source.
        entity->SetCollisionGroup(body.collisionGroup);
        entity->CancelDeactivationRequest(true);
        SetMotionMode(entity, body.motionMode);
        if (target.GetEntities().Insert(entity, body.node->GetSlot()))
        {
            entity->SetInstance(&target);
        }
        else
        {
            // A body the target refuses belongs to neither instance now, so it is queued for
            // destruction. Its constraints stay behind in the source and are collected there as
            // broken.
            m_scratchEntities.push_back(entity);
        }
    }
    std::vector<Constraint*>& from = source.GetConstraints();
    for (const RigNode::ResolvedConstraint& joint : node->resolvedConstraints)
    {
        Entity* a = target.FindEntityForNode(joint.firstBody);
        Entity* b = target.FindEntityForNode(joint.secondBody);
        if (a == nullptr || b == nullptr)
        {
            continue;
        }
        // The entities were found in the target but are searched for in the source's constraints.
        // That works because the bodies moved as the same pointers while their joints are still
        // listed in the source.
        const size_t at = source.FindConstraintBetween(joint.constraint, a, b);
        if (at >= from.size())
        {
            continue;
        }
        Constraint* taken = TakeConstraintAt(from, at);
        if (taken == nullptr)
        {
            continue;
        }
        // A joint the target has already (made from the same node between the same two
        // entities) is a duplicate and goes; the very joint it lists already stays there.
        const std::vector<Constraint*>& to = target.GetConstraints();
        if (std::find(to.begin(), to.end(), taken) != to.end())
        {
            continue;
        }
        if (target.FindConstraintBetween(joint.constraint, a, b) < to.size())
        {
            m_scratchConstraints.push_back(taken);
            continue;
        }
        target.AddConstraintOnce(taken);
    }
    // Must come after the joints have moved, or they would all be taken as broken, their bodies
    // having left the source. What it finds now includes joints between a moved body and one that
    // stayed.
    MarkBrokenConstraints(source);
    DestroyMarked();
}

// Destroys only constraints; m_scratchEntities is not touched.
void World::RemoveBrokenConstraints(AnimatorData& instance)
{
    MarkBrokenConstraints(instance);
    DestroyConstraints(m_scratchConstraints);
    m_scratchConstraints.clear();
}

void World::RemoveAllInstanceBodies(AnimatorData& instance)
{
    for (Constraint* constraint : instance.GetConstraints())
    {
        if (constraint != nullptr)
        {
            m_scratchConstraints.push_back(constraint);
        }
    }
    // The list is emptied before anything is destroyed, so the instance never lists a constraint
    // that is gone. The entities below are handled the same way.
    instance.GetConstraints().clear();
    for (Entity* entity : instance.GetEntities().GetItems())
    {
        if (entity != nullptr)
        {
            entity->SetInstance(nullptr);
            m_scratchEntities.push_back(entity);
        }
    }
    instance.GetEntities().Clear();
    DestroyMarked();
}

// Copies what the source holds now, with its current collision groups and motion modes, so no
// blueprint is needed. The source is left unchanged.
World::EntityCounts World::InstantiateFromInstance(const AnimatorData& source,
                                                   const Math::Matrix43f& transform,
                                                   AnimatorData& target)
{
    if (&source == &target)
    {
        const size_t n = target.GetEntityCount();
        return {n, n};
    }
    for (const Entity* entity : source.GetEntities().GetItems())
    {
        m_bodiesToCreate.push_back(
            {entity->GetOwner(), entity->GetCollisionGroup(), entity->GetMotionMode()});
    }
    const EntityCounts counts = CreateAndRegisterEntities(transform, target);
    // Entities are added all or none, so equal counts mean there are no new bodies to join.
    if (counts.first == counts.second)
    {
        return counts;
    }
    // The copy is joined as the source is: each source constraint between the copies of its
    // two entities.
    for (const Constraint* constraint : source.GetConstraints())
    {
        const Entity* a = constraint != nullptr ? constraint->GetFirstEntity() : nullptr;
        const Entity* b = constraint != nullptr ? constraint->GetSecondEntity() : nullptr;
        // Checked before the owners are read below: an entity the source no longer holds may be
        // gone, and its pointer must not be followed.
        if (!source.HoldsEntity(a) || !source.HoldsEntity(b))
        {
            continue;
        }
        // The owner node links the two instances: the copy was entered under the slot of the same
        // node as its original.
        Entity* copyA = target.FindEntityForNode(a->GetOwner());
        Entity* copyB = target.FindEntityForNode(b->GetOwner());
        if (copyA == nullptr || copyB == nullptr)
        {
            continue;
        }
        const ConstraintNode* joint = constraint->GetConstraintNode();
        const size_t at = target.FindConstraintBetween(joint, copyA, copyB);
        if (at < target.GetConstraints().size())
        {
            continue;
        }
        m_constraintsToCreate.push_back({joint, copyA, copyB});
    }
    CreateAndRegisterConstraints(target);
    return counts;
}
}  // namespace Phy
