#pragma once

// Entity state 9: carries one member of a squad into a hold, keeps it there, moves it between
// the hold's combat slots and brings it out again. Inside, the member is in limbo (parked at the
// hold's position, weapons off) or in a combat slot (at the slot, weapons on). Near and inside
// the hold the state's GarrisonDynamicsOverride moves it; the walk up to the hold and away from
// it afterwards is the nested move state.
//
// Orders: CMD_Load, CMD_InstantLoad and CMD_Unload with garrison load data (kind 22) from the
// squad's load and unload states; CMD_MoveToSlot and CMD_MoveAwayFromSlot with slot data (kind
// 23) from the member's HoldableExt. The state takes any command whose payload is one of those
// two kinds, whatever its id. The last internal state outlives a run: it stays limbo (7) or in
// slot (8) while the member is inside, so the next order resumes there.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/math/vector.h"
#include "game/gamemod/simulation/states/garrisondynamicsoverride.h"
#include "game/gamemod/simulation/states/modentitystate.h"
#include "game/gamemod/simulation/states/stateids.h"

class Entity;
class EntityController;
class HoldSlot;
struct GarrisonLoadData;
struct SlotData;

class StateGarrison : public ModEntityState
{
public:
    static constexpr int32_t kStateID = ESID_Garrison;
    enum InternalState : int32_t
    {
        STATE_MOVE = 0,
        STATE_LOAD = 1,
        STATE_LOADING = 2,
        STATE_UNLOAD = 3,
        STATE_UNLOADING = 4,
        STATE_MOVETOSLOT = 5,
        STATE_MOVEFROMSLOT = 6,
        STATE_LIMBO = 7,
        STATE_INSLOT = 8,
    };
    enum LoadOperation : int32_t
    {
        LO_Load = 0,
        LO_Unload = 1,
        LO_None = 2,
    };
    // How far around the destination the unload looks for a free cell.
    static constexpr int32_t kFreeCellRings = 3;

    explicit StateGarrison(EntityController& controller);
    ~StateGarrison() override;
    static std::unique_ptr<BaseState> Create(EntityController& controller);

    // ModState
    bool AcceptsCommand(const WorldCommand* command) const override;
    bool HandleCommand(const WorldCommand& command, bool queued) override;
    int32_t Begin(const WorldCommand* command) override;
    void AppendDebugString(std::string& text) const override;
    // The core part, then "StateGarrison": "hold id", "ticksleft", "speed multiplier", "use
    // teleport", "combatslotid", "m_posUnload", "m_posIntermediate", "m_posMoveTo",
    // "m_pNextCombatSlot", "m_pCurrentCombatSlot", "m_LastKnownState", "m_bTeleport",
    // "m_loadOperation".
    void GetSyncToken(CRCBlock& block) const override;
    // A saved game: the order's values, the slots, the operation, the last internal state and
    // the override's path; a restored state puts its override back where it had one.
    std::vector<uint8_t> SaveMembers() const override;
    bool RestoreMembers(std::span<const uint8_t> bytes) override;
    void OnRestored() override;

    // Orders (true: taken)
    bool HandleLoadCommand(const GarrisonLoadData& data, uint32_t commandID);
    bool HandleSlotCommand(const SlotData& data, uint32_t commandID);

    // For the squad states and the hold
    void AbortGarrison();
    void ResetGarrison();
    bool IsInLimboOrSlot() const;
    bool HasGarrisonOverrideInstalled() const;

    // Queries
    Entity* GetHold() const;
    int32_t GetLastKnownState() const { return m_lastKnownState; }
    int32_t GetLoadOperation() const { return m_loadOperation; }
    int32_t GetTicksLeft() const { return m_ticksLeft; }
    int32_t GetCombatSlotID() const { return m_combatSlotID; }
    HoldSlot* GetNextSlot() const;
    HoldSlot* GetCurrentSlot() const;
    bool GetSlotCommandFlag() const { return m_slotCommandFlag; }
    const GarrisonDynamicsOverride& GetOverride() const { return m_override; }
    const Math::Vector3f& GetMoveTo() const { return m_posMoveTo; }

    // The entity's garrison state, else null.
    static StateGarrison* Of(const Entity* entity);

private:
    // The handlers of the internal states.
    int32_t OnMove(const Event& event);
    int32_t OnLoad(const Event& event);
    int32_t OnLoading(const Event& event);
    int32_t OnUnload(const Event& event);
    int32_t OnUnloading(const Event& event);
    int32_t OnMoveToSlot(const Event& event);
    int32_t OnMoveFromSlot(const Event& event);
    int32_t OnLimbo(const Event& event);
    int32_t OnInSlot(const Event& event);

    // Helpers
    bool HoldHasExt() const;
    bool IsInHold(const Entity& hold) const;
    void InstallOverride();
    void RemoveOverride();
    void RemoveAnyOverride() const;
    void SetWeapons(bool on) const;
    void ParkAtHold();
    float MoveSpeed() const;
    int32_t TicksFor(const Math::Vector3f& from, const Math::Vector3f& to, float speed) const;

    uint32_t m_holdID = 0;  // the hold entity, resolved through the world (0: none)
    int32_t m_combatSlotID = -1;
    Math::Vector3f m_posUnload{0.0f, 0.0f, 0.0f};
    Math::Vector3f m_posIntermediate{0.0f, 0.0f, 0.0f};
    Math::Vector3f m_posMoveTo{0.0f, 0.0f, 0.0f};
    int32_t m_ticksLeft = 0;
    float m_speedMultiplier = 1.0f;
    bool m_useTeleport = false;
    bool m_slotCommandFlag = false;
    int32_t m_nextSlotID = -1;     // the slot to move to (its id in the hold), -1 none
    int32_t m_currentSlotID = -1;  // the slot occupied, -1 none
    int32_t m_loadOperation = LO_None;
    GarrisonDynamicsOverride m_override;
    int32_t m_lastKnownState = STATE_MOVE;
    bool m_teleport = false;
};
