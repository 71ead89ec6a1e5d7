#pragma once

// Applies the modifiers of an entity's "modifier_apply_ext" to the entity itself (entity
// extension 9): once it is in the world and no longer under construction, and afresh when it
// passes to no player in a running game. Each step takes back the applications whose validity
// test (the one of their own target) no longer holds; leaving the world takes back all.

#include <cstdint>
#include <memory>

#include "engine/corvane/controller/entityextension.h"
#include "game/gamemod/simulation/extensions/extensionentry.h"
#include "game/gamemod/simulation/modifiers/appliedmodifierset.h"

class ModifierApplyExt : public EntityExtension
{
public:
    explicit ModifierApplyExt(EntityController& controller);
    // Drops the applications without taking them back, as the entity's tables go with it.
    ~ModifierApplyExt() override = default;
    static std::unique_ptr<Extension> Make(EntityController& controller,
                                           const EntityExtensionEntry& entry);

    int32_t GetExtensionID() const override;
    const char* GetName() const override { return "ModifierApplyExt"; }
    void OnEvent(const SimEvent& event) override;
    // "MAPX": whether the modifiers were applied and their applications, so that a resumed
    // game neither applies them twice nor loses the means to take them back.
    uint32_t GetSaveVersion() const override;
    void SaveExt(fs::Chunky& chunky) const override;
    bool LoadExt(fs::Chunky& chunky, uint32_t version) override;

    // Nothing once applied, or while the entity is under construction.
    void ApplyOwnModifiers();
    bool IsApplied() const { return m_applied; }
    size_t GetAppliedCount() const { return m_modifiers != nullptr ? m_modifiers->GetCount() : 0; }

private:
    void ClearOwnModifiers();

    bool m_applied = false;
    std::unique_ptr<AppliedModifierSet> m_modifiers;
};
