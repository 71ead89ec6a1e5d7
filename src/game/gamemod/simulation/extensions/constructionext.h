#pragma once

// How much of an entity's construction is left (on every entity with "construction_ext"): 0
// for a finished entity, up to 1 for one just placed; and whether its impassability is final
// ("ImpassTypeFinalized"): until it is, only light crushers are stopped by it (see
// ModGatherCollisionAttributes); whether builders may add work ("ConstructionEnabled"); and the
// strategic point the structure was built onto, when it is an add-on of one. Saved in its own
// chunk "CNST".
//
// Building progress, builders and the construction states arrive with the construction issue
// behind this interface.

#include <cstdint>
#include <memory>

#include "engine/corvane/controller/entityextension.h"
#include "game/gamemod/simulation/extensionentry.h"

class ConstructionExt : public EntityExtension
{
public:
    explicit ConstructionExt(EntityController& controller);
    static std::unique_ptr<Extension> Make(EntityController& controller,
                                           const EntityExtensionEntry& entry);

    int32_t GetExtensionID() const override;
    const char* GetName() const override { return "ConstructionExt"; }
    // The base's entries, then "Type: ConstructionExt": "ConstructionLeft".
    void GetSyncToken(CRCBlock& block) const override;
    void SaveExt(fs::Chunky& chunky) const override;
    bool LoadExt(fs::Chunky& chunky, uint32_t version) override;

    float GetConstructionLeft() const { return m_constructionLeft; }
    // Clamped to 0 .. 1.
    void SetConstructionLeft(float left);
    bool HasConstructionLeft() const { return m_constructionLeft > 0.0f; }
    // Builders may add work only while construction is enabled (from its start to its end).
    bool IsConstructionEnabled() const { return m_constructionEnabled; }
    void SetConstructionEnabled(bool enabled) { m_constructionEnabled = enabled; }

    // The strategic point this structure is an add-on of; null when none or once it is gone.
    const Entity* GetTiedEntity() const;
    void SetTiedEntity(const Entity* point);

    // An entity made whole starts final; a building placed for construction clears it until
    // its footprint is settled. A change refreshes the entity's collision proxy.
    bool IsImpassTypeFinalized() const { return m_impassTypeFinalized; }
    void SetImpassTypeFinalized(bool finalized);

private:
    float m_constructionLeft = 0.0f;
    bool m_impassTypeFinalized = true;
    bool m_constructionEnabled = false;
    uint32_t m_tiedEntityID = 0;  // Entity::InvalidID when tied to nothing
};

// The entity's ConstructionExt, or null.
const ConstructionExt* GetEntityConstructionExt(const Entity& entity);
// True when the entity's ConstructionExt has construction left; false without one.
bool IsEntityUnderConstruction(const Entity& entity);
// True when the entity has a ConstructionExt whose impassability is not final yet.
bool IsEntityImpassPending(const Entity& entity);
