#pragma once

// The game's actor of an entity: what the simulation tells the entity's visual (its number
// and key variables, its events, its placement and its visibility) goes to the animator
// hand-off, and the variables and placement are kept here; the simulation never reads a
// visual back. Every actor owns its entity's EntityAnimator, made by the animator factory on
// every machine, whether or not anything is drawn.
//
// The visual's life: it begins when the entity is spawned (VisualCreate from the blueprint's
// art name, with the entity's transform and half extents) and ends when the entity is
// despawned or its actor goes (VisualDestroy; VisualOrphan once the entity has died, so that
// its body outlives it). Each step the entity moved, its new transform is sent (interpolated
// over one step); its visibility (a hidden flag and the players who see it) is sent when it
// changes.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/corvane/entity/entityactor.h"
#include "engine/math/matrix.h"
#include "game/gamemod/simulation/animator/entityanimator.h"

class AnimatorFactoryInterface;
class Entity;
class PropertyBagGroup;
class World;

namespace fs
{
class Chunky;
}

class ModActor : public EntityActor
{
public:
    // Null: the process-wide animator factory.
    ModActor(AnimatorFactoryInterface* factory, const Entity& entity);
    // Releases the animator through the factory: orphaned when its release mode is set (the
    // entity died), else destroyed.
    ~ModActor() override;
    ModActor(const ModActor&) = delete;
    ModActor& operator=(const ModActor&) = delete;

    // The entity's actor; null when it has none or another kind.
    static ModActor* Of(const Entity& entity);

    // The animator
    // The entity's animator (it always has one).
    EntityAnimator* GetAnimator() { return m_animator; }
    const EntityAnimator* GetAnimator() const { return m_animator; }
    // Takes the animator over (a cinematic's, which the entity now shows): the previous one
    // is destroyed through the factory; the new one is told the entity's id, transform and
    // hit material. Null keeps the animator there is.
    void BindAnimator(EntityAnimator* animator);
    // Begins the visual of a spawned entity from its blueprint's art name when it has none.
    void CreateAnimator(bool persist);
    // The blueprint's art name; false (and `out` empty) when it names none.
    static bool GetAnimatorName(const PropertyBagGroup* blueprint, std::string& out);
    // The key of the hit material the entity's hit-object data names; INVALID when none.
    static dca::Key GetEntityMaterialId(const Entity* entity);

    // Actions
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
    // The persistent action a blueprint runs on the entity: a blueprint's earlier one is
    // stopped first. False (and the blueprint forgotten) when nothing started.
    bool StartBlueprintAction(const PropertyBagGroup* blueprint, dca::Key action);
    // Switches the named attachment of the visual on or off; false for the invalid key or
    // when nothing started.
    bool SetAttachmentEnabled(dca::Key attachment, bool enable);

    // Told to the visual
    void SetVariable(std::string_view name, float value);
    void SetKeyVariable(std::string_view name, std::string_view value);
    void FireEvent(std::string_view name);
    void UpdateTransform(const Math::Vector3f& position, const Math::Vector3f& heading) override;
    void OnSpawned() override;
    void OnDespawned() override;
    void OnKilled() override;
    // Hidden on request (a script's): the visual stays hidden whoever sees the entity.
    void SetHidden(bool hidden);
    bool IsHidden() const { return m_hidden; }
    // Sends the hidden flag (hidden on request, or the entity not visible or not spawned) and
    // the mask of the world's players (bit = index in its player list) who see the entity,
    // when the pair changed.
    void UpdateVisibility(const World& world);
    // Before the first step: the visibility, then the animator's PreFirstSimulate.
    void PreFirstSimulate(const World& world);
    // The step's end: the transform when the entity moved, then the visibility.
    void UpdateLook(const World& world);

    // What it was told; null when never set.
    const float* FindVariable(std::string_view name) const;
    const std::string* FindKeyVariable(std::string_view name) const;
    const Math::Vector3f& GetPosition() const { return m_position; }
    const Math::Vector3f& GetHeading() const { return m_heading; }
    AnimatorFactoryInterface* GetAnimatorFactory() const { return m_factory; }
    uint32_t GetEntityID() const { return m_entityID; }

    // Persistence: the folder "MOAF" holding the data chunk "MOAR" (the hidden flag), then the
    // data chunk "MACT" with the variables and the key variables in name order and the
    // animator's data (a "MACT" of the older version without it leaves the animator as it is;
    // a save without "MOAF" loads as not hidden). Load replaces what it reads; it throws
    // fs::Chunky::Exception on a damaged chunk, leaving the actor unchanged.
    void Save(fs::Chunky& chunky) const;
    void Load(fs::Chunky& chunky);

private:
    // Hidden on request or not shown by the entity.
    bool IsHiddenNow() const;

    AnimatorFactoryInterface* m_factory;
    const Entity* m_entity;
    uint32_t m_entityID;
    std::map<std::string, float, std::less<>> m_variables;
    std::map<std::string, std::string, std::less<>> m_keyVariables;
    Math::Vector3f m_position;
    Math::Vector3f m_heading{0.0f, 0.0f, 1.0f};
    EntityAnimator* m_animator;  // owned; released through m_factory
    bool m_hidden = false;
    std::vector<std::pair<uint32_t, uint32_t>> m_taggedActions;  // (tag, handle), started order
    // (blueprint, handle) of StartBlueprintAction, started order.
    std::vector<std::pair<const PropertyBagGroup*, uint32_t>> m_blueprintActions;
};
