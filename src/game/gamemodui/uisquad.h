#pragma once

// The interface's copy of one simulation squad: id, blueprint, three snapshots of its state,
// its members (all of them, and those spawned, both observed groups), its owner and a cached
// position for the time no member is spawned. Its position comes from its members' visuals.
// Structure changes on the main thread only, while the mirror replays.

#include <array>
#include <cstdint>

#include "engine/base/observable.h"
#include "engine/math/vector.h"
#include "game/gamemodui/uigroups.h"
#include "game/gamemodui/uiobservers.h"
#include "game/gamemodui/uisnapshotslots.h"

class PropertyBagGroup;
class UIPlayer;

// One snapshot of a squad as the interface reads it.
struct UISquadState
{
    uint8_t controllable = 0;
    uint8_t mobile = 0;
    uint8_t capability = 0;
    uint8_t hidden = 0;
    const PropertyBagGroup* uiInfo = nullptr;  // the squad blueprint's UI extension
};

class UISquad : public ast::Observable<IUISquadObserver>
{
public:
    UISquad(uint32_t id, const PropertyBagGroup* blueprint, const UISquadState& state,
            UIPlayer* owner);
    // Tells the observers, then empties both member groups.
    ~UISquad();
    UISquad(const UISquad&) = delete;
    UISquad& operator=(const UISquad&) = delete;

    uint32_t GetID() const { return m_id; }
    const PropertyBagGroup* GetBlueprint() const { return m_blueprint; }

    const UISquadState& GetState() const;
    const UISquadState& GetStateAt(uint32_t slot) const { return m_states[slot % kSlots]; }
    UISquadState& GetWriteState();
    UISquadState& GetWriteStateAt(uint32_t slot) { return m_states[slot % kSlots]; }

    UIPlayer* GetOwner() const { return m_owner; }
    void SetOwner(UIPlayer* owner) { m_owner = owner; }

    const ConstUIEntityGroupObs& GetMembers() const { return m_members; }
    const ConstUIEntityGroupObs& GetSpawnedMembers() const { return m_spawned; }

    // Membership as the replay applies it. Adding sets the entity's squad; removing clears it
    // and tells the observers; both update the cached position first when a spawned member
    // leaves.
    void AddMember(UIEntity* entity, bool spawned);
    void RemoveMember(UIEntity* entity);
    void SpawnMember(UIEntity* entity);
    void DespawnMember(UIEntity* entity);
    // Clears every member's squad and empties both groups.
    void ReleaseMembers();

    // The mean of the spawned members' visual translations; the cached position when none.
    Math::Vector3f GetPosition() const;
    void UpdateCachedPosition();
    const Math::Vector3f& GetCachedPosition() const { return m_cachedPosition; }

private:
    static constexpr uint32_t kSlots = UISnapshotSlots::kSlotCount;

    // The mean over the spawned members; false when there are none.
    bool MeanSpawnedPosition(Math::Vector3f& out) const;

    uint32_t m_id;
    const PropertyBagGroup* m_blueprint;
    std::array<UISquadState, kSlots> m_states;
    UIEntityGroupObs m_spawned;
    UIEntityGroupObs m_members;
    UIPlayer* m_owner;
    Math::Vector3f m_cachedPosition;
};
