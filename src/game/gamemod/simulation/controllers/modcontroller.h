#pragma once

// The game's controller of an entity: the game's entity controller base (the entity's
// dynamics) with the extensions its blueprint asks for (built from the entity extension
// registry in id order) and the game's command filter.

#include <cstdint>
#include <memory>
#include <vector>

#include "game/gamemod/simulation/controllers/simcontroller.h"

class ModController : public SimController
{
public:
    // Entity state ids the controller looks for.
    static constexpr int32_t kStateDead = 1;
    static constexpr int32_t kStateKnockback = 15;

    ModController(Entity& entity, std::unique_ptr<EntityDynamics> dynamics);
    ~ModController() override;

    // In a match of the owner-filtered game types a command from a player that neither owns
    // nor is allied to the entity is dropped (answered as handled); an entity not yet in the
    // world takes nothing; then the core's receivers; CMD_Destroy refunds its owner
    // (destroyrefund.h) and kills the entity.
    bool AcceptCommand(const WorldCommand& command) override;
    // Killed: the dead state takes commands and is due, the death command goes out unless a
    // knock-back runs (which then owes the death), the death flags are cleared (a strategic
    // point with a hold keeps them and its point), the collision proxy follows. Owner changed
    // (not while loading): the collision proxy follows. Owner notice 18: game event
    // GE_OwnerNotice; 19: the owner's team colours on the actor, then GE_OwnerNoticeApplied.
    void OnEvent(const SimEvent& event) override;
    // The entity command prioritiser's idle state; none while the entity has no idle state.
    BaseState* GetDefaultState() override;
    // Clears the selectable and alive flags of a killed entity.
    virtual void ClearDeathFlags();

private:
    bool IsRefusedByOwner(const WorldCommand& command) const;
    void OnKilled(const SimEvent& event);
    void SendEntityGameEvent(int32_t code, uint32_t value) const;
};

// CMD_InstantDeath when `instant`, else CMD_Death, from the entity's owner to the entity.
std::unique_ptr<WorldCommand> CreateDeathCommand(const Entity& entity, bool instant);

// Kill by order (the destroy command, scripts): nothing for an entity that is not alive, has no
// health extension or lies unconscious. A spawned entity, or any when `deleteIfUnready` is
// false, dies through its health extension (the reason, no killer); an entity not yet spawned
// with `deleteIfUnready` is deleted at once, without dying. A structure still under
// construction whose data has "instant_death_on_cancel" dies instantly (IsCancelledInstantly).
void KillEntityByCommand(Entity* entity, int32_t killReason, bool deleteIfUnready);
// An order to die cancels the entity's construction at once: it has construction left and its
// construction data sets "instant_death_on_cancel".
bool IsCancelledInstantly(const Entity& entity);
// The same for every member in order, over the ids taken before the first death.
void KillEntityGroupByCommand(const std::vector<uint32_t>& entityIds, int32_t killReason,
                              bool deleteIfUnready);
