#pragma once

// Squad state 19: the squad walks in a formation to a target (SCMD_Worship with worship data,
// kind 45: the target, the formation blueprint's index, the can-interrupt flag), its members
// turn to the target, and every member that has arrived switches its animator state
// "ability_worship" on until the state is left. The squad blueprint's "squad_worship_ext" runs
// its start actions when worship starts and its completion actions when it ends.
//
// A worship that cannot be interrupted absorbs move, attack-move, load and worship orders and
// ignores exit requests until its target goes or it is ended (SetDone): for that time the
// squad's player cannot stop it. Worship without a formation, or of a target without an object or
// position, ends at its first update.
//
// A saved game keeps a running worship: its target, flags and formation, the destination,
// facing and animating sub-states and the processor.
//
// Sync token: section "SquadStateWorship": the core part, the processor's token, "Done",
// "CanInterrupt", section "Target", "Current FormationBag ID" (the fixed id of the formation
// bag type while a formation is set, else 0).

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/corvane/target/target.h"
#include "game/gamemod/simulation/states/animatingstate.h"
#include "game/gamemod/simulation/states/destinationformationstate.h"
#include "game/gamemod/simulation/states/facetostate.h"
#include "game/gamemod/simulation/states/modsquadparallelstateprocessor.h"
#include "game/gamemod/simulation/states/modsquadstate.h"
#include "game/gamemod/simulation/states/stateids.h"

class FormationBag;
class PropertyBagGroup;

class SquadStateWorship : public ModSquadState
{
public:
    static constexpr int32_t kStateID = SSID_Worship;
    static constexpr int32_t STATE_WORSHIP = 0;
    // The fixed identifier of the formation-bag type ("Current FormationBag ID").
    static constexpr uint32_t kFormationBagTypeID = 0x46524D42u;  // 'FRMB'

    explicit SquadStateWorship(SquadController& controller);
    static std::unique_ptr<BaseState> Create(SquadController& controller);

    bool AcceptsCommand(const WorldCommand* command) const override;
    bool HandleCommand(const WorldCommand& command, bool queued) override;
    int32_t Begin(const WorldCommand* command) override;
    void AppendDebugString(std::string& text) const override;
    void GetSyncToken(CRCBlock& block) const override;
    std::vector<uint8_t> SaveMembers() const override;
    bool RestoreMembers(std::span<const uint8_t> bytes) override;

    const Target& GetTarget() const { return m_target; }
    bool IsDone() const { return m_done; }
    // Ends the worship at the state's next update (interruptible or not).
    void SetDone() { m_done = true; }
    bool CanInterrupt() const { return m_canInterrupt; }
    const AnimatingState& GetAnimating() const { return m_animating; }
    const DestinationFormationState& GetDestination() const { return m_destination; }
    // Worships begun (a squad set up before its target) in this process, for the run's summary.
    static uint32_t GetBegunCount();

private:
    void SetUp();
    void RunWorshipActions(bool start);
    int32_t OnWorship(const Event& event);
    void WriteMembers(WorldCommandWriteStream& stream) const;
    uint32_t FormationID() const { return m_formation != nullptr ? kFormationBagTypeID : 0u; }

    Target m_target;
    bool m_resetupPending = false;
    bool m_done = true;
    const FormationBag* m_formation = nullptr;
    const PropertyBagGroup* m_formationGroup = nullptr;  // the formation's blueprint
    bool m_canInterrupt = false;
    DestinationFormationState m_destination;
    FaceToState m_facing;
    AnimatingState m_animating;
    ModSquadParallelStateProcessor m_processor;
};
