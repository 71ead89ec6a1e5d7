#pragma once

// A squad's move type (squad extension 10, on every squad): its own, which the set-move-type
// command changes, and a list of overrides by priority, the highest first, which blueprint
// actions push and take back. The current move type is the first override's, else the
// squad's own; when it changes, the actions of the old one are stopped and the new one's
// "actions_performed_on_set" run on the squad (and its "actions_performed_on_move" while the
// squad moves). The extension's action updater advances at every step of the squad.
//
// Sync token: the base's entries, then "Type: SquadMoveTypeExt" with "MoveType" (the squad's
// own) and "MoveTypeOverrides" holding one section per override, named by its index, with
// "MoveType" and "Priority". Saved in the data chunk "SQMT" (version 1): the squad's own move
// type and the moving mark; the overrides belong to running actions, which a saved game does
// not keep either.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/corvane/controller/squadextension.h"
#include "game/gamemod/simulation/actions/core/actionupdater.h"

class Squad;
struct SquadExtensionEntry;

class MoveTypeBag;

class SquadMoveTypeExt : public SquadExtension
{
public:
    static constexpr uint32_t kNoMoveType = 0xFFFFFFFF;
    struct Override
    {
        uint32_t moveType;
        float priority;
    };

    explicit SquadMoveTypeExt(SquadController& controller);
    static std::unique_ptr<Extension> Make(SquadController& controller,
                                           const SquadExtensionEntry& entry);
    // The pathfinding tuning's "default_move_type"; kNoMoveType without one.
    static uint32_t GetDefaultMoveType();
    // The bag of the move-type group of that id, or null.
    static const MoveTypeBag* FindMoveTypeBag(uint32_t moveType);

    int32_t GetExtensionID() const override;
    const char* GetName() const override { return "SquadMoveTypeExt"; }
    // The squad's update advances the action updater.
    void OnEvent(const SimEvent& event) override;
    // SCMD_SetMoveType with flag data: the squad's own move type.
    bool PerformCommand(const WorldCommand& command) override;
    void GetSyncToken(CRCBlock& block) const override;
    uint32_t GetSaveVersion() const override { return kSaveVersion; }
    void SaveExt(fs::Chunky& chunky) const override;
    // Refuses a move type that names no move-type blueprint.
    bool LoadExt(fs::Chunky& chunky, uint32_t version) override;

    uint32_t GetBaseMoveType() const { return m_baseMoveType; }
    // The squad's own move type (a "move_type_bag" group id); a change applies at once while
    // no override rules.
    void SetBaseMoveType(uint32_t moveType);
    uint32_t GetCurrentMoveType() const;
    const std::vector<Override>& GetOverrides() const { return m_overrides; }
    // Adds an override, keeping the list by priority (equal priorities in the order added).
    void AddOverride(float priority, uint32_t moveType);
    // Removes the first override of that move type and priority; nothing when there is none.
    void RemoveOverride(float priority, uint32_t moveType);

    // A move begins or ends: the on-move actions of the current move type run while it lasts.
    void SetMoving(bool moving);
    bool IsMoving() const { return m_moving; }
    const ActionUpdater& GetActions() const { return m_actions; }

    // The squad's extension, else null.
    static SquadMoveTypeExt* OfSquad(const Squad* squad);

private:
    static constexpr uint32_t kSaveVersion = 1;

    // Stops the running move type's actions and starts the current one's.
    void ApplyMoveType();
    void ApplyOnMoveActions();
    // Runs the current move type's on-set or on-move list on the squad; its group handle, -1
    // when nothing runs (no move type, no bag, no owner).
    int32_t RunOnSquad(bool onMove);
    void StopGroup(int32_t& handle);

    bool m_moving = false;
    uint32_t m_baseMoveType = kNoMoveType;
    std::vector<Override> m_overrides;
    ActionUpdater m_actions;
    int32_t m_onSet = -1;
    int32_t m_onMove = -1;
};
