#pragma once

// The game's actor of an entity: what the simulation tells the entity's visual (its number
// and key variables, its events and its placement) goes to the animator hand-off, and the
// variables and placement are kept here; the simulation never reads a visual back. The animator
// factory of the visual layer is absent in a headless run, and the actor then only keeps what it
// was told.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "engine/corvane/entity/entityactor.h"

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
    // variables in name order. Load replaces both; it throws fs::Chunky::Exception on a damaged
    // chunk, leaving the actor unchanged.
    void Save(fs::Chunky& chunky) const;
    void Load(fs::Chunky& chunky);

private:
    AnimatorFactoryInterface* m_animator;
    uint32_t m_entityID;
    std::map<std::string, float, std::less<>> m_variables;
    std::map<std::string, std::string, std::less<>> m_keyVariables;
    Math::Vector3f m_position;
    Math::Vector3f m_heading{0.0f, 0.0f, 1.0f};
};
