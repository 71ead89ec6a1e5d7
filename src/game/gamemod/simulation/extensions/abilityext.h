#pragma once

// The abilities of an entity (extension 10, on entities with "ability_ext"): the ability
// blueprints its blueprint lists, the entity's own ability container, the pending flag of an
// ability about to be used, and the progress bar a delayed action shows. Each step (and at
// spawn) the container is stepped; the first step of a living, built entity starts its
// always-on abilities and registers the initial recharges in its shared container. Death or
// leaving play clears the container, stopping running abilities silently.
//
// A saved game keeps the container whole (its running and recharging abilities, timers and
// initial recharges) with the granted blueprints, so a loaded game goes on as the saved one.
//
// A running ability may set the munition the entity's hit effects show ("incoming munition
// type override"); it is presentation's alone: outside the sync token and saved games, and set
// again by the running abilities once a saved game is loaded.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/controller/entityextension.h"
#include "engine/util/dcakey.h"
#include "game/gamemod/simulation/abilities/abilitycontainer.h"
#include "game/gamemod/simulation/actions/core/actionprogressbar.h"
#include "game/gamemod/simulation/extensions/extensionentry.h"

class AbilityExt : public EntityExtension, public ActionProgressBar
{
public:
    explicit AbilityExt(EntityController& controller);
    static std::unique_ptr<Extension> Make(EntityController& controller,
                                           const EntityExtensionEntry& entry);

    int32_t GetExtensionID() const override;
    const char* GetName() const override { return "AbilityExt"; }
    void OnEvent(const SimEvent& event) override;
    // The entity ability command (13 with custom data 25).
    bool PerformCommand(const WorldCommand& command) override;
    // "Type: AbilityExt": the container, then "Initialized".
    void GetSyncToken(CRCBlock& block) const override;
    std::string GetDebugString() const override;
    // 3: "AEXC" 3, the initialised and pending flags, the granted blueprints, the container's
    // timers, initial recharges and abilities; 2 (without the pending flag, the granted
    // blueprints and the abilities) and 1 (nothing) still load.
    uint32_t GetSaveVersion() const override { return kSaveVersion; }
    void SaveExt(fs::Chunky& chunky) const override;
    bool LoadExt(fs::Chunky& chunky, uint32_t version) override;
    static constexpr uint32_t kSaveVersion = 3;

    AbilityContainer& GetAbilities() { return m_abilities; }
    const AbilityContainer& GetAbilities() const { return m_abilities; }
    // The blueprints the entity may use, in list order.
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
    // False (nothing added) for none or one listed already.
    bool AddAbilityBlueprint(const PropertyBagGroup* blueprint);
    bool IsInitialized() const { return m_initialized; }
    bool IsPending() const { return m_pending; }
    void SetPending(bool pending) { m_pending = pending; }
    // Invalid while no running ability sets one.
    dca::Key GetMunitionOverride() const { return m_munitionOverride; }
    void SetMunitionOverride(dca::Key key) { m_munitionOverride = key; }

    // Lists every blueprint of the entity blueprint's list it lacks, in list order; always-on
    // ones are started when the extension is initialised already.
    void RecreateBlueprintAbilities();
    // One step: clears when the entity is gone, dead or being built; else initialises once,
    // stops abilities that end on retreat while the squad retreats, and steps the container.
    void Update();

private:
    void StartAlwaysOn(const PropertyBagGroup* blueprint);

    std::vector<const PropertyBagGroup*> m_blueprints;
    std::vector<const PropertyBagGroup*> m_granted;
    AbilityContainer m_abilities;
    bool m_initialized = false;
    bool m_pending = false;
    dca::Key m_munitionOverride = dca::Key::INVALID;
};

// The blueprint lists the entity's and the squad's ability extensions keep alike.
// Grants the blueprint once (false when it is null or granted already) and lists it unless it
// is listed; `startAlwaysOn` tells whether it joined the list as an always-on ability.
bool GrantAbilityBlueprint(const PropertyBagGroup* blueprint,
                           std::vector<const PropertyBagGroup*>& granted,
                           std::vector<const PropertyBagGroup*>& blueprints, bool& startAlwaysOn);
// "<name>: \n", then a line "    <file name>\n" per listed blueprint ("<uninitialized>" for each
// until the extension is initialised).
std::string DescribeAbilityBlueprints(const char* name,
                                      const std::vector<const PropertyBagGroup*>& blueprints,
                                      bool initialized);
