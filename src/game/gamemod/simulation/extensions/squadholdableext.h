#pragma once

// Where a squad is held (squad extension 11, on squads whose blueprint has
// "squad_holdable_ext"): the hold entity it is loading into, sits in or unloads from, and its
// holdable state.
//
// Loading, unloading and the hold's slots arrive with the hold issue behind this interface.

#include <cstdint>

#include "engine/corvane/controller/squadextension.h"

class SquadHoldableExt : public SquadExtension
{
public:
    enum HoldableState : int32_t
    {
        HS_None = 0,
        HS_Loading = 1,
        HS_Held = 2,
        HS_Unloading = 3,
    };

    explicit SquadHoldableExt(SquadController& controller);

    int32_t GetExtensionID() const override;
    const char* GetName() const override { return "SquadHoldableExt"; }

    uint32_t GetHoldEntityID() const { return m_holdEntityID; }  // 0: no hold entity
    bool HasHoldEntity() const { return m_holdEntityID != 0; }
    int32_t GetHoldableState() const { return m_state; }
    void SetHold(uint32_t holdEntityID, int32_t state);

private:
    uint32_t m_holdEntityID = 0;
    int32_t m_state = HS_None;
};

// The squad's SquadHoldableExt, or null (null squad, no controller, no extension).
const SquadHoldableExt* GetSquadHoldableExt(const Squad* squad);
