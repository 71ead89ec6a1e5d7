/*
 * Remembers what the simulation tells an entity's visual and passes variables and events to the
 * one ActorAnimator under the entity's id. Variables are both stored and passed on, events are
 * passed on without a record, and the placement is only stored here.
 */
#include "game/gamemod/simulation/modactor.h"

#include "engine/corvane/entity/entity.h"
#include "game/gamemod/simulation/actoranimator.h"

ModActor::ModActor(AnimatorFactoryInterface* animator, const Entity& entity)
    : m_animator(animator), m_entityID(entity.GetID())
{
}

void ModActor::SetVariable(std::string_view name, float value)
{
    // A later value replaces the earlier one under the same name.
    m_variables.insert_or_assign(std::string(name), value);
    ActorAnimator::Instance().SetVariable(m_entityID, name, value);
}

void ModActor::SetKeyVariable(std::string_view name, std::string_view value)
{
    m_keyVariables.insert_or_assign(std::string(name), std::string(value));
    ActorAnimator::Instance().SetTextVariable(m_entityID, name, value);
}

void ModActor::FireEvent(std::string_view name)
{
    ActorAnimator::Instance().FireEvent(m_entityID, name);
}

void ModActor::UpdateTransform(const Math::Vector3f& position, const Math::Vector3f& heading)
{
    m_position = position;
    m_heading = heading;
}

const float* ModActor::FindVariable(std::string_view name) const
{
    // The map's transparent comparison finds a string_view without building a string. The returned
    // pointer shows later changes of that variable too.
    auto at = m_variables.find(name);
    return at != m_variables.end() ? &at->second : nullptr;
}

const std::string* ModActor::FindKeyVariable(std::string_view name) const
{
    auto at = m_keyVariables.find(name);
    return at != m_keyVariables.end() ? &at->second : nullptr;
}
