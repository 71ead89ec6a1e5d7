#pragma once

// Entity state 11: the whole life of a repair engineer that a repair station trains. It idles
// at the station it belongs to for now (its idle point), walks to the damaged allied vehicles the
// station's search finds, repairs them within reach (2 m) by its "repair_rate" each tick, and
// walks back to idle. An engineer whose station is gone looks for another allied station within
// 200 m and deletes itself when there is none; the deletion goes through the world's deferred
// deletion, so the entity and this state stay valid until the step's walk is over. An engineer
// that is not spawned when the state begins waits for good. It takes no orders.
//
// Sync token: section "StateRepairEngineer": the core part.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/math/vector.h"
#include "game/gamemod/simulation/states/modentitystate.h"
#include "game/gamemod/simulation/states/stateids.h"

class Entity;
class EntityController;

class StateRepairEngineer : public ModEntityState
{
public:
    static constexpr int32_t kStateID = ESID_RepairEngineer;
    enum InternalState : int32_t
    {
        STATE_MOVE_TO_IDLEPOINT = 0,
        STATE_IDLING = 1,
        STATE_WAIT_FOR_DEATH = 2,
        STATE_MOVE_TO_VEHICLE = 3,
        STATE_REPAIR_VEHICLE = 4,
        STATE_RETURN_TO_REPAIR_STATION = 5,
    };
    // Squared reach of the repair.
    static constexpr float kReachSqr = 4.0f;
    // Where another station is looked for, and the collision mask of that search.
    static constexpr float kStationSearchRadius = 200.0f;
    static constexpr uint32_t kStationSearchMask = 0x7FFFFF;

    explicit StateRepairEngineer(EntityController& controller);
    static std::unique_ptr<BaseState> Create(EntityController& controller);

    // Entered by the station directly; it takes no orders.
    bool AcceptsCommand(const WorldCommand*) const override { return false; }
    int32_t Begin(const WorldCommand* command) override;
    void GetSyncToken(CRCBlock& block) const override;
    // A saved game: the owner and the idle point.
    std::vector<uint8_t> SaveMembers() const override;
    bool RestoreMembers(std::span<const uint8_t> bytes) override;

    // The first entity, in id order, within 200 m of the engineer that is an alive, spawned
    // repair station of an ally of (or of) its owner; null when none.
    static Entity* FindRepairStation(const Entity& engineer);

    // Queries
    uint32_t GetOwnerPlayer() const { return m_ownerPlayer; }
    Entity* GetIdlePoint() const;
    // Whether the engineer asked the world to delete it.
    bool HasDeletedItself() const { return m_deleted; }

private:
    // The internal states' handlers.
    int32_t OnWaitForDeath(const Event& event);
    int32_t OnMoveToIdlePoint(const Event& event);
    int32_t OnIdling(const Event& event);
    int32_t OnMoveToVehicle(const Event& event);
    int32_t OnRepairVehicle(const Event& event);
    int32_t OnReturnToRepairStation(const Event& event);

    // The decisions; kNothing (END_STATE) stands for "nothing to change".
    static constexpr int32_t kNothing = END_STATE;
    void MoveToPosition(const Math::Vector3f& position);
    void MoveToIdlePoint();
    int32_t SeekDamagedVehicle();
    int32_t SeekRepairStation();
    bool HasValidRepairStation() const;
    int32_t CheckRepairStation();
    void DeleteSelf();
    void SetBlowtorch(bool active) const;

    uint32_t m_ownerPlayer = 0;
    uint32_t m_idlePoint = 0;  // the station entity, 0: none
    bool m_deleted = false;
};
