#pragma once

// Entity state 10: a hold (a building or transport with a HoldExt) lets the squads it holds out,
// one squad at a time, pausing between squads (CMD_UnloadSquads). The order names every squad of
// the command's player inside (no payload, or a position), one squad (a squad target) or a
// position and a squad (dual targets); squads of other players stay inside. The named squads'
// members are marked leaving at once (they leave their windows); a squad leaves when it
// qualifies: not running its ability state, held since before this tick and all its spawned
// members still marked leaving; a squad that does not qualify yet is tried again after each
// pause. The hold lets the squad out and orders it out (HoldExt::UnloadSquad). The pause after a
// squad: 10 ticks for a shared hold or a squad member that is neither posture nor structure, else 6
// per entity of the squad that left.
//
// Sync token: section "StateHoldUnload": the core part, the target's token, "Num Unload Squads",
// "Num Waiting Squads", "Tick to Wait".

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "engine/corvane/target/groupobs.h"
#include "engine/corvane/target/target.h"
#include "game/gamemod/simulation/states/modentitystate.h"
#include "game/gamemod/simulation/states/stateids.h"

class EntityController;
class Hold;
class HoldExt;
class Squad;

class StateHoldUnload : public ModEntityState
{
public:
    static constexpr int32_t kStateID = ESID_HoldUnload;
    static constexpr int32_t STATE_UNLOAD_SLOT_SQUADS = 0;
    // The pause after a squad leaves a shared hold or a squad-member hold that is neither
    // posture nor structure; per entity of the squad that left otherwise.
    static constexpr int32_t kSharedPauseTicks = 10;
    static constexpr int32_t kPauseTicksPerEntity = 6;

    explicit StateHoldUnload(EntityController& controller);
    static std::unique_ptr<BaseState> Create(EntityController& controller);

    bool AcceptsCommand(const WorldCommand* command) const override;
    int32_t Begin(const WorldCommand* command) override;
    void GetSyncToken(CRCBlock& block) const override;
    // A saved game: the flag, the target, both squad lists and the pause.
    std::vector<uint8_t> SaveMembers() const override;
    bool RestoreMembers(std::span<const uint8_t> bytes) override;

    // Whether the order may start an unload: none under way, the entity a hold, and the order
    // naming a held squad (or, with no squad named, the hold holding any).
    virtual bool CanUnload(const WorldCommand& command) const;

    // Queries
    bool IsSharedHold() const { return m_sharedHold; }
    const Target& GetTarget() const { return m_target; }
    const std::vector<uint32_t>& GetSquadsToUnload() const { return m_toUnload.GetIDs(); }
    const std::vector<uint32_t>& GetWaitingSquads() const { return m_waiting.GetIDs(); }
    int32_t GetTicksToWait() const { return m_ticksToWait; }

private:
    int32_t OnUnloadSlotSquads(const Event& event);
    // Lets the next qualifying waiting squad out; false when none qualifies.
    bool UnloadNextSquad();
    bool IsStillInHold(const Squad& squad) const;
    bool Qualifies(const Squad& squad, const HoldExt& ext) const;

    bool m_sharedHold = false;
    Target m_target;
    SquadGroupObs m_toUnload;
    SquadGroupObs m_waiting;
    int32_t m_ticksToWait = 0;
};
