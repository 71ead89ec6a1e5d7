#pragma once

// How much of an entity's construction is left (on every entity with "construction_ext"): 0
// for a finished entity, up to 1 for one just placed. Saved in its own chunk "CNST".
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

private:
    float m_constructionLeft = 0.0f;
};

// True when the entity's ConstructionExt has construction left; false without one.
bool IsEntityUnderConstruction(const Entity& entity);
