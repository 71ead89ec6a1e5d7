#pragma once

// A small match for the game's controllers: the corvane test world with players 1000, 1001
// and 1002 (1000 and 1001 allied), the game's factories, the extension registry, blueprints
// built in code, recorded game events and settable match rules.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "../../../engine/corvane/testworld.h"
#include "engine/corvane/collision/simterrain.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squad.h"
#include "game/gamemod/simulation/controllers/entityfactoryimp.h"
#include "game/gamemod/simulation/controllers/squadfactoryimp.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/events/modgameevents.h"
#include "game/gamemod/simulation/extensions/extensionregistry.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemod/simulation/states/statecreators.h"
#include "testblueprints.h"

namespace simtest
{
constexpr uint32_t kPlayerA = 1000;
constexpr uint32_t kAllyOfA = 1001;
constexpr uint32_t kEnemy = 1002;

class AlliedWorld : public corvanetest::TestWorld
{
public:
    AlliedWorld() : TestWorld(3) {}
    int32_t QueryRelationship(const Player& a, const Player& b) const override
    {
        auto side = [](uint32_t id) { return id == kEnemy ? 1 : 0; };
        return side(a.GetID()) == side(b.GetID()) ? 1 : 0;
    }
    // Every entity is visible but those in `hidden`.
    bool IsEntityVisible(const Entity& entity, const Player& /*player*/) const override
    {
        return hidden.count(entity.GetID()) == 0;
    }
    std::set<uint32_t> hidden;
    // The entities taken out of pathfinding, in order.
    void RemoveFromPathfinding(Entity& entity) override
    {
        unpathed.push_back(entity.GetID());
        if (followsPathfinding && pathed.erase(entity.GetID()) != 0)
        {
            entity.GetController()->OnRemoveFromPathfinding();
        }
    }
    std::vector<uint32_t> unpathed;
    // With this set, spawning an entity and putting it back into pathfinding reach its
    // dynamics as in the game's world: an entity with the obstacle flag joins the maps once,
    // and leaves them when taken out.
    bool followsPathfinding = false;
    void CheckPathfinding(Entity& entity) override
    {
        if (followsPathfinding && entity.HasEntityFlag(Entity::EF_PathfindingObstacle) &&
            entity.GetController() != nullptr && pathed.insert(entity.GetID()).second)
        {
            entity.GetController()->OnAddToPathfinding();
        }
    }
    std::set<uint32_t> pathed;
    bool IsInPathfinding(const Entity& entity) const override
    {
        return pathed.count(entity.GetID()) != 0;
    }
};

// A listener on the world's own GameEventSys that keeps what it hears.
class RecordingEvents : public GameEventSys::Listener
{
public:
    struct Record
    {
        int32_t id = 0;
        uint32_t squadID = 0;
        uint32_t entityID = 0;
        uint32_t value = 0;
        float amount = 0.0f;  // a damage kicker's, a levelling event's experience
    };
    void OnGameEvent(const GameEventSys::Event& event) override
    {
        Record record;
        record.id = event.code;
        if (const auto* squad = dynamic_cast<const SquadGameEvent*>(&event))
        {
            record.squadID = squad->squadID;
            record.entityID = squad->entityID;
        }
        else if (const auto* retreat = dynamic_cast<const SquadRetreatEvent*>(&event))
        {
            record.squadID = retreat->squadID;
        }
        else if (const auto* entity = dynamic_cast<const EntityGameEvent*>(&event))
        {
            record.entityID = entity->entityID;
            record.value = entity->value;
        }
        else if (const auto* leveling = dynamic_cast<const LevelingGameEvent*>(&event))
        {
            record.entityID = leveling->objectID;
            record.value = leveling->level;
            record.amount = leveling->experience;
        }
        else if (const auto* objects = dynamic_cast<const ObjectsGameEvent*>(&event))
        {
            record.entityID = objects->firstID;
            record.value = objects->secondID;
        }
        else if (const auto* kicker = dynamic_cast<const DamageKickerEvent*>(&event))
        {
            record.entityID = kicker->entityID;
            record.amount = kicker->damage;
        }
        events.push_back(record);
    }
    size_t Count(int32_t id) const
    {
        size_t n = 0;
        for (const Record& event : events)
        {
            n += event.id == id ? 1 : 0;
        }
        return n;
    }
    std::vector<Record> events;
};

class TestRules : public ModMatchRules
{
public:
    uint32_t GetGameType() const override { return gameType; }
    void AddResources(uint32_t playerID, const ResourceAmount& amount) const override
    {
        paid.emplace_back(playerID, amount);
    }
    float GetDamageReceivedMultiplier(uint32_t) const override { return damageReceived; }
    // The team the test gave the player, else its own id.
    int32_t GetGameTeamID(uint32_t playerID) const override
    {
        auto at = teams.find(playerID);
        return at != teams.end() ? at->second : static_cast<int32_t>(playerID);
    }
    std::map<uint32_t, int32_t> teams;
    float GetPlayerHealthMultiplier(uint32_t playerID) const override
    {
        auto at = healthMultipliers.find(playerID);
        return at != healthMultipliers.end() ? at->second : 1.0f;
    }
    bool IsPlayerSelfInvulnerable(uint32_t playerID) const override
    {
        return selfInvulnerable.count(playerID) > 0;
    }
    // (killer player, victim entity) of each retreating-kill achievement check.
    void CheckRetreatingKillAchievement(uint32_t killerPlayerID,
                                        const Entity& victim) const override
    {
        retreatingKills.emplace_back(killerPlayerID, victim.GetID());
    }
    bool IsBoringMeleeMode() const override { return boringMelee; }
    bool IsSurvivalModeActive() const override { return survival; }
    // The entities coloured and the squads announced to their owners, in order.
    void ApplyEntityTeamColours(const Entity& entity) const override
    {
        coloured.push_back(entity.GetID());
    }
    void NotifySquadAdded(Squad& squad) const override { announced.push_back(squad.GetID()); }
    mutable std::vector<uint32_t> coloured;
    mutable std::vector<uint32_t> announced;
    // The requisition every player holds.
    bool CanPlayerAfford(uint32_t, const ResourceAmount& cost) const override
    {
        return cost.requisition <= requisition;
    }
    float requisition = 1.0e9f;
    uint32_t gameType = 0;
    float damageReceived = 1.0f;
    bool boringMelee = false;
    bool survival = false;
    mutable std::vector<std::pair<uint32_t, uint32_t>> retreatingKills;
    mutable std::vector<std::pair<uint32_t, ResourceAmount>> paid;
    std::map<uint32_t, float> healthMultipliers;
    std::set<uint32_t> selfInvulnerable;
};

class SimWorld
{
public:
    SimWorld()
    {
        RegisterExtensionCreators();
        RegisterStateCreators();
        GameEventSys::SetInstance(&eventSys);
        eventSys.AddListener(&events);
        ModMatchRules::SetInstance(&rules);
        world.SetEntityFactory(&entityFactory);
        world.SetSquadFactory(&squadFactory);
    }
    ~SimWorld()
    {
        world.DestroyWorld();
        ModMatchRules::SetInstance(nullptr);
        GameEventSys::SetInstance(nullptr);
        UnregisterStateCreators();
        UnregisterExtensionCreators();
    }

    const PropertyBagGroup* SquadBlueprint(const std::string& name,
                                           std::vector<std::string> extra = {})
    {
        extra.insert(extra.end(), {"squad_loadout_ext", "squad_ui_ext", "squad_formation_ext"});
        return blueprints.Make(name, extra);
    }
    // A spawned entity of the blueprint owned by `owner`, at (x, 0, z).
    Entity* Spawn(const PropertyBagGroup* blueprint, uint32_t owner, float x, float z)
    {
        Entity* entity = world.CreateEntity(blueprint, owner, {x, 0.0f, z});
        entity->SetEntityFlag(Entity::EF_Alive);
        world.SpawnEntity(*entity, {x, 0.0f, z});
        return entity;
    }
    // A squad of `count` spawned members placed `spacing` apart along x from (x, z).
    Squad* SpawnSquad(const PropertyBagGroup* squadBlueprint,
                      const PropertyBagGroup* entityBlueprint, uint32_t owner, int count, float x,
                      float z, float spacing = 1.0f)
    {
        Squad* squad = world.CreateSquad(squadBlueprint, owner);
        for (int i = 0; i < count; ++i)
        {
            squad->AddEntity(
                *Spawn(entityBlueprint, owner, x + spacing * static_cast<float>(i), z));
        }
        return squad;
    }

    // The ground becomes the world's terrain (kept here, so that it outlives the world's use).
    void UseTerrain(std::unique_ptr<SimTerrain> ground)
    {
        world.World::SetTerrain(ground.get());
        terrain = std::move(ground);
    }

    // The controllers send only from simulation code; the whole test counts as that.
    GameEventSys::SimulationScope simulation;
    TestBlueprints blueprints;
    GameEventSys eventSys;
    RecordingEvents events;
    TestRules rules;
    EntityFactoryImp entityFactory;
    SquadFactoryImp squadFactory;
    std::unique_ptr<SimTerrain> terrain;
    AlliedWorld world;
};
}  // namespace simtest
