#pragma once

// Entity state 5: the entity stands at a strategic point with its weapons off until its team
// owns the point. The squad capture state gives the order (CMD_Capture aimed at the point);
// entering the state offers the entity's squad to the point as a capturer. Only members of a
// squad with a SquadCaptureExt take the order. The state ends at the first update after the
// point's owner team becomes the entity's, when the point is gone or when its exit is asked.
// Its sync token writes "Capture Target" after the core part, with no section of its own. A
// saved game keeps the point's id while the state runs.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "game/gamemod/simulation/states/modentitystate.h"
#include "game/gamemod/simulation/states/stateids.h"

class EntityController;

class StateCapture : public ModEntityState
{
public:
    static constexpr int32_t kStateID = ESID_Capture;
    static constexpr int32_t STATE_DEFAULT = 0;

    explicit StateCapture(EntityController& controller);
    static std::unique_ptr<BaseState> Create(EntityController& controller);

    // CMD_Capture with single-target data naming an entity whose blueprint has
    // "strategic_point_ext", for a member of a squad that may capture.
    bool AcceptsCommand(const WorldCommand* command) const override;
    int32_t Begin(const WorldCommand* command) override;
    void GetSyncToken(CRCBlock& block) const override;
    std::vector<uint8_t> SaveMembers() const override;
    bool RestoreMembers(std::span<const uint8_t> bytes) override;

    // The point, null once it is gone.
    Entity* GetCaptureTarget() const;

private:
    int32_t OnDefault(const Event& event);
    void SetWeaponsOff(bool off) const;

    uint32_t m_targetID = 0;  // 0 when none
};
