#pragma once

// Entity state 11, the least form a repair station's engineers need: the engineer asks its
// RepairEngineerExt for the next damaged allied vehicle near the station, walks up to it and
// restores its "repair_rate" hit points each step until the vehicle is whole or no longer
// qualifies, then looks for the next. It never ends by itself; an exit request ends it. Its
// sync token writes "RepairTarget" after the core part.

#include <cstdint>
#include <memory>

#include "game/gamemod/simulation/states/modentitystate.h"
#include "game/gamemod/simulation/states/stateids.h"

class EntityController;

class StateRepairEngineer : public ModEntityState
{
public:
    static constexpr int32_t kStateID = ESID_RepairEngineer;
    static constexpr int32_t STATE_DEFAULT = 0;
    // How close the engineer works: this far beyond the vehicle's larger half extent.
    static constexpr float kReach = 1.5f;

    explicit StateRepairEngineer(EntityController& controller);
    static std::unique_ptr<BaseState> Create(EntityController& controller);

    // Entered by the station directly; it takes no orders.
    bool AcceptsCommand(const WorldCommand*) const override { return false; }
    int32_t Begin(const WorldCommand* command) override;
    void GetSyncToken(CRCBlock& block) const override;

    uint32_t GetMovingTo() const { return m_movingTo; }

private:
    int32_t OnDefault(const Event& event);
    void Work();

    uint32_t m_movingTo = 0;  // the vehicle the last move was asked towards
};
