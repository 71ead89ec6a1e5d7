#pragma once

// The abilities of an entity (extension 10, on entities with "ability_ext"): the ability
// blueprints its blueprint lists, held in an ability container, and the pending flag of an
// ability about to be used, and the progress bar a delayed action shows. Made with the abilities
// of its blueprint.
//
// A world save clears the abilities (without deactivating them) before it writes the
// entities and recreates them afterwards, so the saved entities carry no running abilities.

#include <cstdint>
#include <memory>

#include "engine/corvane/controller/entityextension.h"
#include "game/gamemod/simulation/abilitycontainer.h"
#include "game/gamemod/simulation/actions/actionprogressbar.h"
#include "game/gamemod/simulation/extensionentry.h"

class AbilityExt : public EntityExtension, public ActionProgressBar
{
public:
    explicit AbilityExt(EntityController& controller);
    static std::unique_ptr<Extension> Make(EntityController& controller,
                                           const EntityExtensionEntry& entry);

    int32_t GetExtensionID() const override;
    const char* GetName() const override { return "AbilityExt"; }

    AbilityContainer& GetAbilities() { return m_abilities; }
    const AbilityContainer& GetAbilities() const { return m_abilities; }
    bool IsPending() const { return m_pending; }
    void SetPending(bool pending) { m_pending = pending; }

    // Adds every ability the blueprint's list names that the extension does not hold, in list
    // order.
    void RecreateBlueprintAbilities();
    // Before a save: the abilities go without being deactivated; the pending flag is reset.
    void ClearForSave();

private:
    AbilityContainer m_abilities;
    bool m_pending = false;
};
