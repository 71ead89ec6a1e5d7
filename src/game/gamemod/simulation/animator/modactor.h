#pragma once

// The game's actor of an entity: what the simulation tells the entity's visual (its number
// and key variables, its events and its placement) goes to the animator hand-off, and the
// variables and placement are kept here; the simulation never reads a visual back. The animator
// factory of the visual layer is absent in a headless run, and the actor then only keeps what it
// was told. Every actor owns its entity's EntityAnimator, on every machine.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/corvane/entity/entityactor.h"
#include "game/gamemod/simulation/animator/entityanimator.h"

class AnimatorFactoryInterface;
class Entity;

namespace fs
{
class Chunky;
}

class ModActor : public EntityActor
{
public:
    ModActor(AnimatorFactoryInterface* animator, const Entity& entity);

    // The entity's actor; null when it has none or another kind.
    static ModActor* Of(const Entity& entity);

    // The entity's animator (it always has one).
    EntityAnimator* GetAnimator() { return &m_entityAnimator; }
    const EntityAnimator* GetAnimator() const { return &m_entityAnimator; }
    // The animator's StartAction with the entity's owner; the handle, 0 when nothing started.
    uint32_t StartAction(dca::Key action, int32_t persist, float delaySeconds);
    uint32_t StartAction(dca::Key allyAction, dca::Key enemyAction, int32_t persist,
                         float delaySeconds);
    void StopAction(uint32_t handle);
    // Binds the other actor's animator under the name on this one.
    void SetTargetVisual(std::string_view name, const ModActor& other);
    // A start that is not kept (persist 0); false when nothing started.
    bool TryStartAction(dca::Key allyAction, dca::Key enemyAction, float delaySeconds);
    // Actions kept under a tag (the fog of war's reveal marker): a start replaces the action
    // running under the tag, a stop ends it and forgets the tag. Not saved, as running actions
    // are not: a load starts them again.
    void StartTaggedAction(uint32_t tag, dca::Key action);
    void StopTaggedAction(uint32_t tag);
    bool HasTaggedAction(uint32_t tag) const;

    // Told to the visual
    void SetVariable(std::string_view name, float value);
    void SetKeyVariable(std::string_view name, std::string_view value);
    void FireEvent(std::string_view name);
    void UpdateTransform(const Math::Vector3f& position, const Math::Vector3f& heading) override;

    // What it was told; null when never set.
    const float* FindVariable(std::string_view name) const;
    const std::string* FindKeyVariable(std::string_view name) const;
    const Math::Vector3f& GetPosition() const { return m_position; }
    const Math::Vector3f& GetHeading() const { return m_heading; }
    AnimatorFactoryInterface* GetAnimatorFactory() const { return m_animator; }
    uint32_t GetEntityID() const { return m_entityID; }

    // Persistence of what it was told: the data chunk "MACT" with the variables and the key
    // variables in name order, then the animator's data (a chunk of the older version without
    // it leaves the animator as it is). Load replaces both; it throws fs::Chunky::Exception on a
    // damaged chunk, leaving the actor unchanged.
    void Save(fs::Chunky& chunky) const;
    void Load(fs::Chunky& chunky);

private:
    AnimatorFactoryInterface* m_animator;
    const Entity* m_entity;
    uint32_t m_entityID;
    std::map<std::string, float, std::less<>> m_variables;
    std::map<std::string, std::string, std::less<>> m_keyVariables;
    Math::Vector3f m_position;
    Math::Vector3f m_heading{0.0f, 0.0f, 1.0f};
    EntityAnimator m_entityAnimator;
    std::vector<std::pair<uint32_t, uint32_t>> m_taggedActions;  // (tag, handle), started order
};
