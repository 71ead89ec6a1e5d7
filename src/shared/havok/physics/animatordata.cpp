/*
 * Keeps one blueprint instance's entities by slot and its constraints in a plain list, and routes
 * contacts to the instance's callback. The blueprint's slot counter is read once, at construction,
 * and ties the entity container to that numbering. A contact goes from the world through the
 * installed dispatch to NotifyCollision, which finds the instances through the entities' own
 * instance pointers, so an entity without one has no callback to reach.
 */
#include "shared/havok/physics/animatordata.h"

#include <algorithm>

#include "shared/havok/phyblueprint.h"
#include "shared/havok/phyentity.h"
#include "shared/havok/physics/phyworld.h"

namespace Phy
{
AnimatorData::AnimatorData(const Inv::RefBase& blueprint, intptr_t userValue,
                           CollisionCallback callback)
    : m_blueprint(blueprint), m_userValue(userValue), m_callback(std::move(callback))
{
    const PhyBluePrint* data = GetBlueprintData();
    m_entities.SetUpSparse(data != nullptr ? data->GetSlotCounter() : nullptr);
}

AnimatorData::~AnimatorData()
{
    // Entities left behind must not point at a freed instance (the filter reads it).
    for (Entity* entity : m_entities.GetItems())
    {
        // An entity that has since been given to another instance keeps that pointer.
        if (entity != nullptr && entity->GetInstance() == this)
        {
            entity->SetInstance(nullptr);
        }
    }
}

PhyBluePrint* AnimatorData::GetBlueprintData() const
{
    // The cast gives null for data of another type as well as for no data.
    return dynamic_cast<PhyBluePrint*>(m_blueprint.GetResourceData());
}

bool AnimatorData::AddConstraintOnce(Constraint* constraint)
{
    if (constraint == nullptr ||
        std::find(m_constraints.begin(), m_constraints.end(), constraint) != m_constraints.end())
    {
        return false;
    }
    m_constraints.push_back(constraint);
    return true;
}

Entity* AnimatorData::FindEntityForNode(const RigidBodyNode* node) const
{
    Entity* entity = nullptr;
    if (node == nullptr || !m_entities.Find(node->GetSlot(), entity))
    {
        return nullptr;
    }
    return entity;
}

size_t AnimatorData::FindConstraintBetween(const ConstraintNode* node, const Entity* a,
                                           const Entity* b) const
{
    if (node == nullptr)
    {
        // The list's size means not found, so a caller must compare against it before indexing.
        return m_constraints.size();
    }
    for (size_t i = 0; i < m_constraints.size(); ++i)
    {
        const Constraint* constraint = m_constraints[i];
        const ConstraintNode* made =
            constraint != nullptr ? constraint->GetConstraintNode() : nullptr;
        if (made == nullptr || made->GetNameKey() != node->GetNameKey())
        {
            continue;
        }
        const Entity* first = constraint->GetFirstEntity();
        const Entity* second = constraint->GetSecondEntity();
        // Null entities compare like any others: passing null for b finds a constraint whose
        // second entity is null.
        if ((first == a && second == b) || (first == b && second == a))
        {
            return i;
        }
    }
    return m_constraints.size();
}

bool AnimatorData::HoldsEntity(const Entity* entity) const
{
    const std::vector<Entity*>& items = m_entities.GetItems();
    // Null is ruled out first because the list may hold null entries, which a search for null
    // would match.
    return entity != nullptr && std::find(items.begin(), items.end(), entity) != items.end();
}

bool AnimatorData::IsSameBlueprint(const Entity& a, const Entity& b)
{
    const AnimatorData* first = a.GetInstance();
    const AnimatorData* second = b.GetInstance();
    // Two instances whose references are both invalid do not count as sharing a blueprint.
    return first != nullptr && second != nullptr && first->m_blueprint.IsValid() &&
           second->m_blueprint.IsValid() && first->m_blueprint == second->m_blueprint;
}

void AnimatorData::NotifyCollision(const Entity* a, const Entity* b, const ContactReport& context)
{
    const AnimatorData* first = a != nullptr ? a->GetInstance() : nullptr;
    const AnimatorData* second = b != nullptr ? b->GetInstance() : nullptr;
    // B's instance takes precedence, and A's callback is not tried even when B has none. With user
    // values 7 for A and 9 for B, B's callback gets 9, then 7.
    if (second != nullptr)
    {
        if (!second->m_callback)
        {
            return;
        }
        // A zero as the third argument tells the callback that the other party has no instance,
        // which is why an instance whose user value is 0 is not reported.
        if (first == nullptr)
        {
            second->m_callback(context, second->m_userValue, 0);
        }
        else if (first->m_userValue != 0)
        {
            second->m_callback(context, second->m_userValue, first->m_userValue);
        }
        return;
    }
    if (first != nullptr && first->m_callback)
    {
        first->m_callback(context, first->m_userValue, 0);
    }
}

void InstallInstanceCollisionDispatch(World& world)
{
    // The lambda captures nothing, so the world can keep it beyond the life of any instance.
    world.SetContactDispatch([](const ContactReport& report, Entity* a, Entity* b)
                             { AnimatorData::NotifyCollision(a, b, report); });
}
}  // namespace Phy
