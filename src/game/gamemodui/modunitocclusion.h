#pragma once

// Tells every entity's visual which role it plays in the see-through drawing of units behind
// buildings: an occluder ("environment"), a unit that may be hidden ("self", "ally", "enemy"),
// or none. The role comes from the blueprint's "occlusion_state" and, for units, from the
// owner's relationship to the local player, and is decided when an entity appears, changes
// owner, enters or leaves a hold or changes wargear.
//
// The role depends on who watches, so it never enters the simulation: the decisions are made
// where the simulation tells (its stepping thread, or the main thread while no step runs) and
// queued by entity id; Update, on the main thread, hands them to the presentation side's
// animator visual of each entity (found through the interface's mirror): the visual's action
// variable "mode" and the actions "system/set_unit_occlusion" or
// "system/remove_unit_occlusion". The simulation's actors and animators are never touched, so
// every machine keeps the same saved state. A change waits while its entity has no visual
// yet; the newest change of an entity replaces an older one still waiting.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "engine/corvane/entity/iworldentityobserver.h"
#include "engine/util/dcakey.h"
#include "game/gamemod/mod/imodplayerobserver.h"

class AnimatorVisual;
class Entity;
class ModPlayer;
class ModWorld;
class UIWorld;

class ModUnitOcclusion : public IWorldEntityObserver, public IModPlayerObserver
{
public:
    // The observer tags: 'MUOW' on the world, 'MUOP' on every player.
    static constexpr uint32_t kWorldTag = 0x4D554F57;
    static constexpr uint32_t kPlayerTag = 0x4D554F50;

    // Observes the world and every player of it, then decides the role of every entity of the
    // world (applied at the next Update). Main thread, while no step runs.
    ModUnitOcclusion(ModWorld& world, UIWorld& mirror);
    // Removes the role of every entity (at once, on the visuals the mirror knows), then stops
    // observing. Main thread, while no step runs.
    ~ModUnitOcclusion() override;
    ModUnitOcclusion(const ModUnitOcclusion&) = delete;
    ModUnitOcclusion& operator=(const ModUnitOcclusion&) = delete;

    // IWorldEntityObserver: entities without owner appearing and leaving.
    void OnWorldEntityCreated(Entity& entity) override;
    void OnWorldEntityDeleted(Entity& entity) override;
    // IModPlayerObserver: the player's entities appearing and leaving.
    void OnPlayerNotify6(ModPlayer& player, Entity& entity) override;
    void OnPlayerNotify7(ModPlayer& player, Entity& entity) override;

    // Decisions, queued for Update (where the simulation is read safely: its stepping thread,
    // or the main thread while no step runs). Update: removed while the entity's squad is
    // garrisoned, else applied. Apply: the role by the blueprint and the owner's relationship
    // to the local player; nothing when there is none. Remove: a structure alive and spawned
    // keeps its role.
    void UpdateUnitOcclusion(const Entity& entity);
    void ApplyUnitOcclusion(const Entity& entity);
    void RemoveUnitOcclusion(const Entity& entity);

    // Main thread: hands the queued changes to the entities' visuals.
    void Update();

    bool IsSuspended() const { return m_suspended.load(); }
    // Changes still waiting (for Update or for their entity's visual).
    size_t GetPendingCount() const;

    // The role an apply gives the entity with this local player: the invalid key for none.
    static dca::Key ChooseMode(const ModWorld& world, const Entity& entity,
                               const ModPlayer* localPlayer);
    // The entity's squad sits in the hold its squad names.
    static bool IsGarrisoned(const Entity& entity);
    // The presentation side's animator visual of the entity: that of its mirrored entity, else
    // the one registered for its id; null when it has none (main thread). Other presentation
    // code that tells a unit's visual something (the game-event handler's signals) finds it
    // the same way.
    static AnimatorVisual* FindAnimatorVisual(UIWorld& mirror, uint32_t entityID);

private:
    // A change for one entity: set with a mode, or remove (the invalid key).
    struct Change
    {
        dca::Key mode;
    };

    void Queue(uint32_t entityID, dca::Key mode);
    // False when the entity has no animator visual yet.
    bool Deliver(uint32_t entityID, const Change& change) const;
    const ModPlayer* GetLocalPlayer() const;
    void Resume();
    void Suspend();

    ModWorld& m_world;
    UIWorld& m_mirror;
    std::vector<ModPlayer*> m_players;  // the players observed
    std::atomic<bool> m_suspended{true};
    mutable std::mutex m_mutex;            // guards m_pending
    std::map<uint32_t, Change> m_pending;  // by entity id
};
