#pragma once

// The controller of one squad: its extensions and states (ControllerBase). Its part of the
// step: the execution event, then state processing.

#include <cstdint>

#include "engine/corvane/controller/controllerbase.h"

class Squad;

class SquadController : public ControllerBase
{
public:
    explicit SquadController(Squad& squad);
    ~SquadController() override;

    Squad& GetSquad() const { return m_squad; }

    // WorldCommandReceiver
    Type GetType() const override { return RT_Squad; }
    uint32_t GetID() const override;

    // Leaves the running state and runs `state` (with no command).
    void SetActiveState(BaseState* state);

    // The section "SquadController": the shared entries.
    void GetSyncToken(CRCBlock& block) const override;

private:
    Squad& m_squad;
};
