#pragma once

// The checks world for units that act on their own: the game's extensions and states
// registered (and, when asked, the action templates), game events on, the mod's entity and
// squad factories in the world and a 64 x 64 play area, over the sample mod or a copy of its
// blueprints the test altered.

#include <filesystem>

#include "checksworld.h"
#include "engine/corvane/entity/entity.h"
#include "game/gamemod/simulation/actions/actiontemplatetable.h"
#include "game/gamemod/simulation/controllers/entityfactoryimp.h"
#include "game/gamemod/simulation/controllers/squadfactoryimp.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/extensions/extensionregistry.h"
#include "game/gamemod/simulation/states/statecreators.h"

namespace checkstest
{
class StatesWorld : public ChecksWorld
{
protected:
    void StartStates(const std::filesystem::path& attrib = {}, bool actions = false)
    {
        RegisterExtensionCreators();
        RegisterStateCreators();
        if (actions)
            ActionTemplateTable::RegisterAll();
        GameEventSys::SetInstance(&m_events);
        StartWithSampleMod(attrib);
        m_world->GetCollisionSystem().SetPlayArea(64.0f, 64.0f);
        m_world->SetEntityFactory(&m_entityFactory);
        m_world->SetSquadFactory(&m_squadFactory);
    }
    void TearDown() override
    {
        ChecksWorld::TearDown();
        GameEventSys::SetInstance(nullptr);
        UnregisterStateCreators();
        UnregisterExtensionCreators();
    }

    Entity* SpawnAt(const char* blueprint, uint32_t owner, float x, float z)
    {
        Entity* entity = m_world->CreateEntity(Group(blueprint), owner, {x, 0.0f, z});
        entity->SetEntityFlag(Entity::EF_Alive);
        m_world->SpawnEntity(*entity, {x, 0.0f, z});
        return entity;
    }
    Entity* SpawnAt(const char* blueprint, float x, float z)
    {
        return SpawnAt(blueprint, kVendrake, x, z);
    }

    GameEventSys m_events;
    GameEventSys::SimulationScope m_simulation;
    EntityFactoryImp m_entityFactory;
    SquadFactoryImp m_squadFactory;
};
}  // namespace checkstest
