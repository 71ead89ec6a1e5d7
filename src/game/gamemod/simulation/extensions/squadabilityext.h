#pragma once

// The abilities of a squad (squad extension 3, on every squad): the ability blueprints of its
// blueprint's "squad_ability_ext" list, the squad's ability container (where its members'
// initial recharges and most timers live too), its limit-break points, the recharge timer the
// squad keeps between uses, and the abilities waiting to be used. Each step, while a member
// lives, the container is stepped; the first such step starts the always-on abilities and
// registers the initial recharges. A squad that dies out clears its container.
//
// A saved game keeps the extension whole (the container with its running and recharging
// abilities, the flags, timers and waiting lists), so a loaded game goes on as the saved one;
// the save changes nothing of the saving game.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/controller/squadextension.h"
#include "game/gamemod/simulation/abilities/abilitycontainer.h"
#include "game/gamemod/simulation/extensions/extensionentry.h"

class SquadAbilityExt : public SquadExtension
{
public:
    explicit SquadAbilityExt(SquadController& controller);
    static std::unique_ptr<Extension> Make(SquadController& controller,
                                           const SquadExtensionEntry& entry);

    int32_t GetExtensionID() const override;
    const char* GetName() const override { return "SquadAbilityExt"; }
    void OnEvent(const SimEvent& event) override;
    // The squad ability command (53 with custom data 25).
    bool PerformCommand(const WorldCommand& command) override;
    // "Type: SquadAbilityExt": the container, "Initialized", "LimitBreakPoints".
    void GetSyncToken(CRCBlock& block) const override;
    std::string GetDebugString() const override;
    // 2000: "SAEX" (the toggled abilities that run, by name), then "SACT" 2 (ours: the
    // initialised flag, the limit-break points, the container's timers and initial
    // recharges, the flags and stored timers, the granted, waiting and starting blueprints
    // and the container's abilities); "SACT" 1 (up to the initial recharges), a folder without
    // "SACT" and 1 (nothing) still load. Every count and length is checked against the chunk;
    // a name without a blueprint is skipped. The remembered toggles are only reported: the
    // abilities themselves come back running.
    static constexpr uint32_t kSaveVersion = 2000;
    uint32_t GetSaveVersion() const override { return kSaveVersion; }
    void SaveExt(fs::Chunky& chunky) const override;
    bool LoadExt(fs::Chunky& chunky, uint32_t version) override;
    // The toggles that ran when the loaded game was saved.
    const std::vector<const PropertyBagGroup*>& GetRememberedToggles() const
    {
        return m_rememberedToggles;
    }

    AbilityContainer& GetAbilities() { return m_abilities; }
    const AbilityContainer& GetAbilities() const { return m_abilities; }
    const std::vector<const PropertyBagGroup*>& GetAbilityBlueprints() const
    {
        return m_blueprints;
    }
    bool ListsAbility(const PropertyBagGroup* blueprint) const;
    // Abilities granted by actions: GrantAbility lists the blueprint (an always-on one starts
    // once the extension is initialised) and keeps it among the granted, false when it is
    // granted already; RevokeAbility takes it off both lists and removes its ability unless
    // that runs.
    bool GrantAbility(const PropertyBagGroup* blueprint);
    void RevokeAbility(const PropertyBagGroup* blueprint);
    const std::vector<const PropertyBagGroup*>& GetGrantedAbilities() const { return m_granted; }
    bool IsInitialized() const { return m_initialized; }

    // Lists the abilities of the squad's blueprint that the extension lacks.
    void RecreateBlueprintAbilities();
    // One step (see the top).
    void Update();
    // Selects the casters (SelectAbilityCasters, aimed at the squad, the skip value for cost
    // and requirements) and has them cast: a squad-cast blueprint on the squad's container,
    // a member-cast one through the entity ability command (13, the blueprint and the skip
    // byte) to the chosen members, carried out at once. False when no caster was found.
    bool Cast(const PropertyBagGroup* blueprint, bool skipCost, bool ownerCheck);
    // Cast with the ownership check, and without it when that found no caster.
    bool CastWithOrWithoutOwnership(const PropertyBagGroup* blueprint, bool skipCost);
    bool CastFromCasters(const PropertyBagGroup* blueprint, const std::vector<uint32_t>& casters,
                         bool squadCasts, bool skipCost);

    // State the abilities drive
    bool IsBusy() const { return m_busy; }
    void SetBusy(bool busy) { m_busy = busy; }
    bool IsResetDeferred() const { return m_resetDeferred; }
    bool IsUseWaiting() const { return m_useWaiting; }
    void SetUseWaiting(bool waiting) { m_useWaiting = waiting; }
    bool IsPending() const { return m_pending; }
    void SetPending(bool pending) { m_pending = pending; }
    int32_t GetStoredTimer() const { return m_storedTimer; }
    void SetStoredTimer(int32_t ticks) { m_storedTimer = ticks; }
    int32_t GetCurrentTimer() const { return m_currentTimer; }
    void SetCurrentTimer(int32_t ticks) { m_currentTimer = ticks; }
    // The points that abilities with a limit break cost spend.
    float GetLimitBreakPoints() const { return m_limitBreakPoints; }
    void SetLimitBreakPoints(float points) { m_limitBreakPoints = points; }
    // The sum, kept between 0 and GetMaxLimitBreakCost.
    void AddLimitBreakPoints(float amount);
    // The largest limit-break cost of the squad's and its members' ability lists (0 for none).
    float GetMaxLimitBreakCost() const;
    std::vector<const PropertyBagGroup*>& GetQueuedAbilities() { return m_queued; }
    std::vector<const PropertyBagGroup*>& GetStartingAbilities() { return m_starting; }

private:
    std::vector<const PropertyBagGroup*> m_blueprints;
    std::vector<const PropertyBagGroup*> m_granted;
    std::vector<const PropertyBagGroup*> m_rememberedToggles;
    AbilityContainer m_abilities;
    bool m_initialized = false;
    bool m_busy = false;
    bool m_resetDeferred = false;
    bool m_useWaiting = false;
    bool m_pending = false;
    int32_t m_storedTimer = 0;
    int32_t m_currentTimer = 0;
    float m_limitBreakPoints = 0.0f;
    std::vector<const PropertyBagGroup*> m_queued;    // waiting for the squad to be free
    std::vector<const PropertyBagGroup*> m_starting;  // being handed to the members
};
