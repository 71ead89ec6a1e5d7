#pragma once

// Entity state 6: one entity uses a targeted ability, ordered with CMD_Ability and ability data
// of kinds 26 to 29 (the squad ability state hands these to its casters; players may give them
// directly). The entity closes in on the target when the ability asks for a final close-in
// distance, turns to the target or the ordered direction, starts the ability through the
// container that owns it (its own or its squad's), keeps its weapons quiet while the ability
// runs when the ability disables combat, and cancels a running ability when the state is left
// early. A finished ability leaves the state waiting until it is replaced or asked to end.
//
// An order is refused when its ability is unknown or not targeted, its first target is empty,
// an id names nothing in the world, a number is not finite, or (outside campaign matches) it
// comes from a player who does not own the entity; positions outside the world are moved
// inside and the skip-cost flag is dropped unless cheats are allowed. A refused order is traced
// with the command, the ability and the receiver, and charges nothing.
//
// Sync token "StateAbility": the core part; for each of the five slots the primary and the
// secondary target; "Ability ID", "Directional", "SkipCost", "AbilityActivated",
// "CanEvacuate", "Player ID".

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/corvane/target/target.h"
#include "game/gamemod/simulation/abilities/abilitypayload.h"
#include "game/gamemod/simulation/states/modentitystate.h"
#include "game/gamemod/simulation/states/stateids.h"

class AbilityBag;
class AbilityContainer;
class EntityController;
class PropertyBagGroup;
class WorldCommand;

class StateAbility : public ModEntityState
{
public:
    static constexpr int32_t kStateID = ESID_Ability;
    enum InternalState : int32_t
    {
        STATE_ABILITY = 1,
        STATE_MOVE = 2,
        STATE_FACE = 3,
    };
    // Facing a target closer than this is never needed.
    static constexpr float kFacingSkipDistance = 0.001f;

    explicit StateAbility(EntityController& controller);
    static std::unique_ptr<BaseState> Create(EntityController& controller);

    // Reads CMD_Ability with data of kinds 26 to 29 (the rules above); false for anything else.
    static bool DecodeAbilityOrder(const WorldCommand& command, AbilityOrder& out);

    bool AcceptsCommand(const WorldCommand* command) const override;
    bool HandleCommand(const WorldCommand& command, bool queued) override;
    int32_t Begin(const WorldCommand* command) override;
    void AppendDebugString(std::string& text) const override;
    void GetSyncToken(CRCBlock& block) const override;
    // While it runs: the order (the ability's id, the five primary and secondary targets, its
    // four flags), the player to credit and the activated and can-evacuate flags. An ability
    // id the database lacks refuses the record.
    std::vector<uint8_t> SaveMembers() const override;
    bool RestoreMembers(std::span<const uint8_t> bytes) override;

    // Stops a running ability as interrupted (refunded by its rules) and gives the weapons
    // back when the ability had silenced them.
    void CancelAbility();
    // While the state closes in or turns; in the ability phase, while the ability's instance
    // has not finished.
    bool IsAbilityRunning() const;

    const PropertyBagGroup* GetAbility() const { return m_order.ability; }
    const AbilityOrder& GetOrder() const { return m_order; }
    bool IsAbilityActivated() const { return m_activated; }
    uint32_t GetPlayerToCredit() const { return m_playerToCredit; }

    // The entity needs to turn to face the target before using the ability.
    static bool AbilityNeedsFacing(const Entity& entity, const AbilityBag& bag,
                                   const Target& target);

private:
    // The command's player when it is not the owner, is still in the match and may control the
    // entity (a hold carrying its squads); else 0, and the owner pays.
    uint32_t CreditedPlayer(uint32_t playerID) const;
    const AbilityBag* GetBag() const;
    bool NeedsCloseIn() const;
    int32_t NextAfterMove() const;
    Target FacingTarget() const;
    AbilityContainer* GetAbilityContainer() const;
    void SetWeaponsActive(bool active) const;
    int32_t OnAbility(const Event& event);
    int32_t OnMove(const Event& event);
    int32_t OnFace(const Event& event);
    bool CanMoveOrTurn() const;

    AbilityOrder m_order;
    uint32_t m_playerToCredit = 0;  // 0 none
    bool m_activated = false;
    bool m_canEvacuate = false;
};
