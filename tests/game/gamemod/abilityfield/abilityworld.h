#pragma once

// A small match over blueprints written by the test: the game's extension and state creators,
// the effect actions and the game's entity and squad factories, on the checks world of both
// races. Commands go through the world's command path, as a player's would.

#include <memory>
#include <string>

#include "../mod/checksworld.h"
#include "engine/corvane/worldcommand.h"
#include "game/gamemod/simulation/actions/registereffectactions.h"
#include "game/gamemod/simulation/controllers/entityfactoryimp.h"
#include "game/gamemod/simulation/controllers/squadfactoryimp.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/extensions/extensionregistry.h"
#include "game/gamemod/simulation/states/statecreators.h"

namespace abilitytest
{
constexpr const char* kNoRequirements =
    "requirements = {}, requirements_to_reveal = {}, requirements_to_sustain = {}, "
    "requirements_on_target_to_sustain = {}";

class AbilityWorld : public checkstest::ChecksWorld
{
protected:
    void SetUp() override
    {
        RegisterExtensionCreators();
        RegisterStateCreators();
        GameActions::RegisterEffectActionCreators();
        GameEventSys::SetInstance(&m_events);
    }
    void TearDown() override
    {
        ChecksWorld::TearDown();
        GameEventSys::SetInstance(nullptr);
        UnregisterStateCreators();
        UnregisterExtensionCreators();
    }
    // Loads what the test wrote (with `attributes` added to the attributes file), makes the
    // world with the game's factories.
    void Begin(const std::string& attributes = "")
    {
        m_folder.Write("attributes.attr", "type_construction_menu = { \"core\" }\n" + attributes);
        Start();
        m_world->SetEntityFactory(&m_entityFactory);
        m_world->SetSquadFactory(&m_squadFactory);
        m_world->GetCollisionSystem().SetPlayArea(64.0f, 64.0f);
    }
    void WriteAbility(const char* name, const std::string& body)
    {
        m_folder.Write(std::string("Ability/") + name + ".attr",
                       "ability_bag = { " + body + ", " + kNoRequirements + " }");
    }
    Entity* SpawnAt(const char* blueprint, uint32_t owner, float x, float z)
    {
        Entity* entity = m_world->CreateEntity(Group(blueprint), owner, {x, 0.0f, z});
        entity->SetEntityFlag(Entity::EF_Alive);
        m_world->SpawnEntity(*entity, {x, 0.0f, z});
        return entity;
    }
    void Step(int ticks)
    {
        for (int i = 0; i < ticks; ++i)
        {
            m_world->Simulate();
        }
    }

    GameEventSys m_events;
    GameEventSys::SimulationScope m_simulation;
    EntityFactoryImp m_entityFactory;
    SquadFactoryImp m_squadFactory;
};
}  // namespace abilitytest
