#pragma once

// An entity's hit points (on every entity with "health_ext"): the health, between 0 and the
// maximum, which is the blueprint's "hitpoints" through entity modifier 0 (health_maximum; never
// below 0.000001), and the under-construction mark. Saved in its own chunk "HLTH".
//
// Damage, death, regeneration, repair, levelling and the actor's health variables arrive with
// the health issue behind this interface.

#include <cstdint>
#include <memory>

#include "engine/corvane/controller/entityextension.h"
#include "game/gamemod/simulation/extensionentry.h"
#include "game/gamemod/simulation/extensions/damageresistances.h"

class HealthExt : public EntityExtension
{
public:
    // The cached maximum before it was computed.
    static constexpr float kMaxHealthNotCached = -3.4028235e38f;

    explicit HealthExt(EntityController& controller);
    static std::unique_ptr<Extension> Make(EntityController& controller,
                                           const EntityExtensionEntry& entry);

    int32_t GetExtensionID() const override;
    const char* GetName() const override { return "HealthExt"; }
    // The base's entries, then "Type: HealthExt": "Health", "UnderConstruction".
    void GetSyncToken(CRCBlock& block) const override;
    void SaveExt(fs::Chunky& chunky) const override;
    bool LoadExt(fs::Chunky& chunky, uint32_t version) override;

    float GetHealth() const { return m_health; }
    // Clamped to 0 .. GetMaxHealth.
    void SetHealth(float health);
    // Computed once and kept until InvalidateCaches.
    float GetMaxHealth() const;
    // kMaxHealthNotCached until GetMaxHealth was first asked.
    float GetCachedMaxHealth() const { return m_cachedMaxHealth; }
    // Computes the maximum anew (after its modifiers changed); the health stays as it is.
    void InvalidateCaches();

    bool IsUnderConstruction() const { return m_underConstruction; }
    void BeginUnderConstruction() { m_underConstruction = true; }
    void EndUnderConstruction() { m_underConstruction = false; }

    // The resistance totals per weapon damage bag that hits are scaled by.
    DamageResistances& GetDamageResistances() { return m_damageResistances; }
    const DamageResistances& GetDamageResistances() const { return m_damageResistances; }

private:
    mutable float m_cachedMaxHealth = kMaxHealthNotCached;  // before m_health, which reads it
    float m_health;
    bool m_underConstruction = false;
    DamageResistances m_damageResistances;
};
